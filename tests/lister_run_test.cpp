// The real vantorun on small BBS trees: C: is mapped to <tree>/C, the run
// starts in <tree> with no terminal, and files and console lines are compared
// byte for byte.
#include <fcntl.h>
#include <locale.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lister/run.h"
#include "lister/screens.h"
#include "support/child_process.h"
#include "support/expected_pages.h"
#include "support/latin1_locale.h"
#include "support/thread_locale.h"
#include "support/lister_here.h"
#include "support/saved_record.h"
#include "support/signal_name.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::string_literals;
using testing::ThreadLocale;

using testing::ChildOptions;
using testing::ChildResult;
using testing::savedRecord;
using testing::dosLines;
using testing::JOHN_SMITH_LOG;
using testing::toDos;

const std::string LOG = "C/WC30/ACTIVITY.001";
const std::string BULLETIN = "C/WC30/DISP/HELLO9.BBS";
const std::string CONSOLE = "Argc is 3\nArgv is 001\n";
const std::string OLD_BULLETIN = "THE EARLIER BULLETIN\r\n";
const std::string LOCK_FILE = ".HELLO9.BBS.lock";

std::string dropLines(int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += "14:" + std::to_string(10 + i % 50) + " DROPPING CARRIER\r\n";
  return log;
}

class ListerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("VANTOSET.001", testing::recordBytes(savedRecord()));
    tree_.makeDir("C/WC30/DISP");
  }

  ChildResult run(const std::vector<std::string>& arguments = {"001", "F"},
                  ChildOptions options = {}, const std::string& program = VANTORUN_PATH) {
    return startRun(arguments, options, program)->wait();
  }

  // A run started and not waited for, so that several may overlap.
  std::unique_ptr<testing::RunningChild> startRun(
      const std::vector<std::string>& arguments = {"001", "F"}, ChildOptions options = {},
      const std::string& program = VANTORUN_PATH) {
    options.directory = tree_.path();
    options.environment.emplace_back("VANTOREL_DRIVE_C", tree_.file("C"));
    return std::make_unique<testing::RunningChild>(program, arguments, options);
  }

  // The names in a directory of the tree, to see that nothing was left behind
  // (but the lock file that stays beside a bulletin once a run has used it).
  std::set<std::string> entries(const std::string& directory = "C/WC30/DISP") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.file(directory))) {
      names.insert(entry.path().filename().string());
    }
    names.erase(LOCK_FILE);
    return names;
  }

  // The line a run that wrote the bulletin adds on standard error when its
  // standard output is not a terminal.
  std::string summary(const std::string& node, const std::string& counts,
                      const std::string& bulletin = BULLETIN) const {
    return "vantorun: node " + node + ": " + counts + ", " + tree_.file(bulletin) + "\n";
  }

  mode_t modeOf(const std::string& relative) const {
    struct stat info {};
    EXPECT_EQ(stat(tree_.file(relative).c_str(), &info), 0) << relative;
    return info.st_mode & 07777;
  }

  testing::TempDir tree_;
};

// The drop times of the detail lines of a bulletin whose log had no sign-ons:
// with an empty name, each time stands at column 39 of its line.
std::vector<std::string> dropTimes(const std::string& bulletin) {
  std::vector<std::string> times;
  std::size_t from = 0;
  for (std::size_t end = bulletin.find("\r\n"); end != std::string::npos;
       end = bulletin.find("\r\n", from)) {
    const std::string line = bulletin.substr(from, end - from);
    if (line.rfind("@0F@ ", 0) == 0 || line.rfind("@09@ ", 0) == 0 || line.rfind("@0B@ ", 0) == 0) {
      times.push_back(line.substr(39, 5));
    }
    from = end + 2;
  }
  return times;
}

// Without any argument the program prints its usage text on standard
// output, nothing on standard error, touches no file and exits with 2; a node
// id that cannot be one is a single line on standard error, also exit 2.
TEST_F(ListerRun, BadArgumentsPrintTheUsageTextExactly) {
  const std::string usage =
      "\nSyntax:  VANTORUN  [nnn] - where nnn is node id to be processed\n\n"
      "\t example VANTORUN 001 \n\n";
  const auto notANodeId = [](const std::string& id) {
    return "vantorun: \"" + id +
           "\" is not a node id: one to three characters, no / or \\; try 'vantorun --help'\n";
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {{}, usage, ""},
      {{""}, "", notANodeId("")},
      {{"1234"}, "", notANodeId("1234")},
      {{"12/"}, "", notANodeId("12/")},
      {{"1\\2"}, "", notANodeId("1\\2")},
      {{"12/", "F"}, "", notANodeId("12/")},
      {{"\x1b[2J"}, "", notANodeId("?[2J")},
      {{"-x", "F"}, "", "vantorun: unknown option -x; try 'vantorun --help'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments: " + std::to_string(c.arguments.size()) +
                 (c.arguments.empty() ? "" : ", first \"" + c.arguments[0] + "\""));
    // Standard error goes to a file of its own; standard output alone is
    // what the child result holds.
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>stderr.txt", VANTORUN_PATH};
    shell.insert(shell.end(), c.arguments.begin(), c.arguments.end());
    const ChildResult result = run(shell, {}, "/bin/sh");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(tree_.read("stderr.txt"), c.error);
    EXPECT_EQ(entries(), std::set<std::string>{});
  }
}

TEST_F(ListerRun, OneDropWritesItsPageAndConsoleLines) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  tree_.write(BULLETIN, OLD_BULLETIN);
  const ChildResult result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, CONSOLE + summary("001", "3 lines read, 1 drop listed, 1 page"));
  EXPECT_EQ(tree_.read(BULLETIN), toDos(testing::JOHN_SMITH_PAGE));
  EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
}

// Without a terminal on standard output (cron, systemd) a run that wrote its
// bulletin ends with one line on standard error for the journal; its page
// count is the number of pages in the bulletin.
TEST_F(ListerRun, ARunWithoutATerminalSumsItselfUpOnStandardError) {
  struct Case {
    std::string log;
    std::string counts;
    int pages;
  };
  const Case cases[] = {
      {dropLines(1), "1 line read, 1 drop listed, 1 page", 1},
      {dropLines(17), "17 lines read, 17 drops listed, 1 page", 1},
      {dropLines(18), "18 lines read, 18 drops listed, 2 pages", 2},
      {dropLines(37) + "14:59 nothing of interest\r\n", "38 lines read, 37 drops listed, 3 pages", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    tree_.write(LOG, c.log);
    // Standard output to a file, standard error to another.
    const ChildResult result =
        run({"-c", "exec \"$0\" 001 F >stdout.txt 2>stderr.txt", VANTORUN_PATH}, {}, "/bin/sh");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(tree_.read("stdout.txt"), CONSOLE);
    EXPECT_EQ(tree_.read("stderr.txt"), summary("001", c.counts));
    const std::string bulletin = tree_.read(BULLETIN);
    const std::string footer = toDos(testing::FOOTER);
    int footers = 0;
    for (std::size_t at = bulletin.find(footer); at != std::string::npos;
         at = bulletin.find(footer, at + 1)) {
      ++footers;
    }
    EXPECT_EQ(footers, c.pages);
  }
}

TEST_F(ListerRun, EmptyLogGivesOnePageOfEmptyLines) {
  tree_.write(LOG, "");
  const ChildResult result = run({"001"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Argc is 2\nArgv is 001\n" + summary("001", "0 lines read, 0 drops listed, 1 page"));
  EXPECT_EQ(tree_.read(BULLETIN),
            toDos(testing::FIRST_HEADER + std::string(18, '\n') + testing::FOOTER));
}

TEST_F(ListerRun, OnlyAnUpperCaseAAppends) {
  struct Case {
    char overlay;
    bool appends;
  };
  for (const Case test : {Case{'A', true}, Case{'a', false}, Case{'O', false}, Case{' ', false},
                          Case{'\0', false}}) {
    SCOPED_TRACE(std::string("addOverlay '") + test.overlay + "'");
    tree_.write("VANTOSET.001", testing::recordBytes(savedRecord("001", test.overlay)));
    tree_.write(LOG, JOHN_SMITH_LOG);
    tree_.write(BULLETIN, OLD_BULLETIN);
    ASSERT_EQ(run().exitCode, 0);
    ASSERT_EQ(run().exitCode, 0);
    const std::string page = toDos(testing::JOHN_SMITH_PAGE);
    EXPECT_EQ(tree_.read(BULLETIN), test.appends ? OLD_BULLETIN + page + page : page);
  }
}

TEST_F(ListerRun, OneCharacterNodeIsUsedAsTyped) {
  tree_.write("VANTOSET.1", testing::recordBytes(savedRecord("1")));
  tree_.write("C/WC30/ACTIVITY.1", JOHN_SMITH_LOG);
  const ChildResult result = run({"1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Argc is 2\nArgv is 1\n" + summary("1", "3 lines read, 1 drop listed, 1 page"));
  // The header shows the record's node id, blank-padded to four.
  EXPECT_NE(tree_.read(BULLETIN).find(" Node    1    \xBA"), std::string::npos);
}

TEST_F(ListerRun, UnusableNodeIdIsRefusedAndTouchesNothing) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  tree_.write(BULLETIN, OLD_BULLETIN);
  tree_.write("VANTOSET.a/b", "");
  const std::vector<std::vector<std::string>> cases = {
      {}, {""}, {"0001"}, {"a/b"}, {"a\\b"}, {"../"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE("arguments: " + (arguments.empty() ? "(none)" : "\"" + arguments[0] + "\""));
    const ChildResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output,
              arguments.empty()
                  ? "\n" + std::string(USAGE_TEXT) + "\n"
                  : "vantorun: \"" + arguments[0] +
                        "\" is not a node id: one to three characters, no / or \\; try 'vantorun --help'\n");
    EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
}

TEST_F(ListerRun, FileThatCannotBeOpenedIsNamedAndTheOldBulletinStays) {
  struct Case {
    std::string name;
    std::string record;  // the bytes of VANTOSET.001
    std::vector<std::string> arguments;
    std::string output;
  };
  ConfigRecord noDirectory = savedRecord();
  testing::setFormField(noDirectory.bulletinPath, "C:\\WC30\\NODIR\\HELLO9.BBS", 43);
  ConfigRecord bulletinIsDirectory = savedRecord();
  testing::setFormField(bulletinIsDirectory.bulletinPath, "C:\\WC30\\DISP", 43);
  ConfigRecord noLog = savedRecord();
  testing::setFormField(noLog.logDir, "C:\\WC31", 43);
  ConfigRecord unmappedDrive = savedRecord();
  testing::setFormField(unmappedDrive.logDir, "D:\\WC30", 43);
  const std::string saved = testing::recordBytes(savedRecord());
  const std::string c = tree_.file("C");
  const std::string missing = ": No such file or directory\n";
  // The fixed line on standard output, then on standard error the host path
  // tried and the reason, and the variable to set for a drive without one.
  const std::vector<Case> cases = {
      {"no configuration file", "", {"002"},
       "Unable to open VANTOSET.002\nvantorun: VANTOSET.002" + missing},
      {"node not written as the editor wrote it", saved, {"1"},
       "Unable to open VANTOSET.1\nvantorun: VANTOSET.1" + missing},
      {"no activity log", testing::recordBytes(noLog), {"001"},
       "Unable to open C:\\WC31\\ACTIVITY.001\n"
       "vantorun: C:\\WC31\\ACTIVITY.001: " + c + "/WC31/ACTIVITY.001" + missing},
      {"drive not mapped", testing::recordBytes(unmappedDrive), {"001"},
       "Unable to open D:\\WC30\\ACTIVITY.001\n"
       "vantorun: D:\\WC30\\ACTIVITY.001: /WC30/ACTIVITY.001" + missing +
       "vantorun: D:\\WC30\\ACTIVITY.001: drive D: is not mapped; set VANTOREL_DRIVE_D or mount it "
       "in the DOSBox configuration (vantorun --drives)\n"},
      {"no bulletin directory", testing::recordBytes(noDirectory), {"001"},
       "Unable to open C:\\WC30\\NODIR\\HELLO9.BBS\n"
       "vantorun: C:\\WC30\\NODIR\\HELLO9.BBS: " + c + "/WC30/NODIR/HELLO9.BBS" + missing},
      {"bulletin is a directory", testing::recordBytes(bulletinIsDirectory), {"001"},
       "Unable to open C:\\WC30\\DISP\n"
       "vantorun: C:\\WC30\\DISP: " + c + "/WC30/DISP: Is a directory\n"},
      // An empty record names the log in the root directory.
      {"empty record", "", {"001"},
       "Unable to open \\ACTIVITY.001\nvantorun: \\ACTIVITY.001: /ACTIVITY.001" + missing},
      // A record that ends after logDir has an empty bulletin name.
      {"short record", saved.substr(0, 112), {"001"},
       "Unable to open \nvantorun: the record names no bulletin\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write("VANTOSET.001", test.record);
    tree_.write(LOG, JOHN_SMITH_LOG);
    tree_.write(BULLETIN, OLD_BULLETIN);
    const ChildResult result = run(test.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, test.output);
    EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
}

TEST_F(ListerRun, ReadOnlyBulletinCannotBeOpened) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  tree_.write(BULLETIN, OLD_BULLETIN);
  ASSERT_EQ(chmod(tree_.file(BULLETIN).c_str(), 0444), 0);
  // Everything else is open to the child, the bulletin's directory included,
  // so that only the bulletin's own mode stands in the way. Root ignores
  // permission bits: the child then runs as an unprivileged user.
  for (const char* directory : {"", "C", "C/WC30", "C/WC30/DISP"}) {
    ASSERT_EQ(chmod(tree_.file(directory).c_str(), 0777), 0) << directory;
  }
  for (const std::string& file : {std::string("VANTOSET.001"), LOG}) {
    ASSERT_EQ(chmod(tree_.file(file).c_str(), 0644), 0) << file;
  }
  // The child runs a copy of the program inside the tree, so that the
  // directories above the build tree (a checkout in a home directory that
  // others cannot enter) do not matter.
  const std::string program = tree_.file("vantorun");
  std::filesystem::copy_file(VANTORUN_PATH, program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  if (!testing::unprivilegedUserCanRun(program)) {
    GTEST_SKIP() << "an unprivileged user cannot reach " << tree_.path()
                 << " (a temporary directory inside one that others cannot enter: set TMPDIR)";
  }
  ChildOptions options;
  options.asUnprivilegedUser = true;
  const ChildResult result = run({"001", "F"}, options, program);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "Unable to open C:\\WC30\\DISP\\HELLO9.BBS\nvantorun: C:\\WC30\\DISP\\HELLO9.BBS: " +
                               tree_.file(BULLETIN) + ": Permission denied\n");
  EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
}

TEST_F(ListerRun, LongerRecordFileIsReadForItsFirst205Bytes) {
  tree_.write("VANTOSET.001",
              testing::recordBytes(savedRecord()) + std::string(95, '\x01') + "junk");
  tree_.write(LOG, JOHN_SMITH_LOG);
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(tree_.read(BULLETIN), toDos(testing::JOHN_SMITH_PAGE));
}

TEST_F(ListerRun, RecordWithoutAnyNulEndsEveryFieldAtItsSlotsEdge) {
  std::string record(RECORD_SIZE, 'X');
  auto put = [&](std::size_t offset, const std::string& text) { record.replace(offset, text.size(), text); };
  put(0, std::string(25, 'N'));
  put(25, std::string(16, 'F'));
  put(41, std::string(26, 'L'));
  put(67, "C:\\WC30" + std::string(38, ' '));
  put(112, "C:\\WC30\\DISP\\HELLO9.BBS" + std::string(22, ' '));
  put(157, "@78@HH");
  put(169, "@0F@11");
  put(187, "@0C@SS");
  put(193, "0019");
  tree_.write("VANTOSET.001", record);
  tree_.write(LOG, JOHN_SMITH_LOG);
  const ChildResult result = run();
  ASSERT_EQ(result.exitCode, 0);
  const std::string bulletin = tree_.read(BULLETIN);
  // Header and heading codes are copied into rooms of five.
  EXPECT_NE(bulletin.find("   @78@H\xBA The list of Carrier Droppings for" + std::string(25, 'N') +
                          " Node 0019    \xBA@07@ \r\n"),
            std::string::npos);
  EXPECT_NE(bulletin.find("@0F@11      JOHN SMITH"), std::string::npos);
  // The sysop line has room for 59 characters.
  const std::string sysopLine = "@0C@SS  SysOp " + std::string(16, 'F') + " " + std::string(26, 'L') + "@0";
  EXPECT_NE(bulletin.find("   " + sysopLine + " \r\n"), std::string::npos);
}

TEST_F(ListerRun, OddLogLinesAreReadAsDosTextPieces) {
  struct Case {
    std::string name;
    std::string log;
    std::vector<std::string> times;
  };
  const std::vector<Case> cases = {
      {"a NUL ends the line", "14:31 DROPPING\0 CARRIER\r\n14:32 DROPPING CARRIER\0x\r\n"s,
       {"14:32"}},
      // 499 characters, then a piece of its own that starts with a time.
      {"a line of 600 characters", std::string(499, 'x') + "14:33 DROPPING CARRIER" +
                                       std::string(78, 'y') + "\r\n",
       {"14:33"}},
      {"a Ctrl-Z ends the log", "14:34 DROPPING CARRIER\r\n\x1A" "14:35 DROPPING CARRIER\r\n",
       {"14:34"}},
      {"no newline at the end", "14:36 DROPPING CARRIER\r\n14:37 DROPPING CARRIER", {"14:36", "14:37"}},
      {"a lone CR is kept", "14:38 DROPPING\rCARRIER\r\n14:39 DROPPING CARRIER\r\r\n", {"14:39"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(LOG, test.log);
    const ChildResult result = run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output.substr(0, CONSOLE.size() + 20), CONSOLE + "vantorun: node 001: ");
    EXPECT_TRUE(result.output.ends_with(" listed, 1 page, " + tree_.file(BULLETIN) + "\n"))
        << result.output;
    EXPECT_EQ(dropTimes(tree_.read(BULLETIN)), test.times);
  }
}

TEST_F(ListerRun, SignOnWithoutSpeedStopsAndLeavesTheOldBulletin) {
  tree_.write(LOG, JOHN_SMITH_LOG + dosLines({"14:40 MARY JONES [1] at fast bps on 1, 01-15-93",
                                                  "14:41 DROPPING CARRIER"}));
  tree_.write(BULLETIN, OLD_BULLETIN);
  const ChildResult result = run();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            CONSOLE + "Could not figure out 14:40 MARY JONES [1] at fast bps on 1, 01-15-93\n\n");
  EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
  EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
}

// The line comes from the log, where a caller's name may hold anything: the
// bytes a terminal would act on (here a title, a cleared screen, a colour,
// a bell, a lone CR and a DEL) are shown as '?', the rest as they are.
// The code page 437 letters are written in the locale's encoding: here
// ASCII, where the nearest letter stands in.
TEST_F(ListerRun, TheLineThatStopsTheRunReachesTheTerminalWithoutItsControlBytes) {
  tree_.write(LOG, JOHN_SMITH_LOG + dosLines({"14:40 EVIL\x1b]2;OWNED\x07\x1b[2J\x1b[31mM\x9aLLER\rX\x7f"
                                              "\x9b\x90 [1] at fast bps on 1, 01-15-93"}));
  ChildOptions options;
  options.environment = {{"LC_ALL", "C"}};
  const ChildResult result = run({"001", "F"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, CONSOLE +
                               "Could not figure out 14:40 EVIL?]2;OWNED??[2J?[31mMULLER?X?cE"
                               " [1] at fast bps on 1, 01-15-93\n\n");
}

// In a UTF-8 locale a caller's letters and the record's are shown as the
// screens show them; 0x9B and 0x90 are letters (the cent sign and E acute),
// never the C1 controls CSI and DCS.
TEST_F(ListerRun, ConsoleLinesShowCallersAndRecordsLettersInTheLocalesEncoding) {
  ConfigRecord umlautPath = savedRecord();
  testing::setFormField(umlautPath.bulletinPath, "C:\\WC30\\M\x81LL\x1b[2J\\HELLO9.BBS", 43);
  struct Case {
    std::string name;
    std::string record;
    std::string log;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"a sign-on without a speed", testing::recordBytes(savedRecord()),
       JOHN_SMITH_LOG + dosLines({"14:40 HANS M\x81LLER\x9b\x90 [1] at fast bps on 1, 01-15-93"}),
       CONSOLE + "Could not figure out 14:40 HANS M\u00fcLLER\u00a2\u00c9 [1] at fast bps on 1, "
                 "01-15-93\n\n"},
      {"a bulletin that cannot be opened", testing::recordBytes(umlautPath), JOHN_SMITH_LOG,
       "Unable to open C:\\WC30\\M\u00fcLL?[2J\\HELLO9.BBS\nvantorun: C:\\WC30\\M\u00fcLL?[2J\\HELLO9.BBS: " +
           tree_.file("C/WC30/M\u00fcLL?[2J/HELLO9.BBS") + ": No such file or directory\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write("VANTOSET.001", test.record);
    tree_.write(LOG, test.log);
    ChildOptions options;
    options.environment = {{"LC_ALL", "C.UTF-8"}};
    const ChildResult result = run({"001", "F"}, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, test.output);
  }
}

TEST(ConsoleText, IsCodePage437InTheLocalesEncodingWithoutControlBytes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string ascii, utf8, latin1;
  };
  const std::vector<Case> cases = {
      {"printable ASCII", "JOHN @0C@ ~", "JOHN @0C@ ~", "JOHN @0C@ ~", "JOHN @0C@ ~"},
      {"control bytes and DEL", "\x1b[2J\a\r\n\x01\x1f\x7f", "?[2J??????", "?[2J??????",
       "?[2J??????"},
      {"a letter Latin-1 has", "M\x81LLER", "MuLLER", "M\u00fcLLER", "M\xfcLLER"},
      {"the bytes of the C1 controls", "\x9b\x90\x9f", "cEf", "\u00a2\u00c9\u0192",
       "\xa2\xc9" "f"},
      {"line drawing and Greek", "\xc9\xe0", "+a", "\u2554\u03b1", "+a"},
      {"the last byte", "\xff", " ", "\u00a0", "\xa0"},
  };
  std::string why;
  const std::string& latin1Dir = testing::latin1LocaleDir(&why);
  ASSERT_FALSE(latin1Dir.empty()) << why;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    {
      ThreadLocale c("C");
      ASSERT_TRUE(c.loaded());
      EXPECT_EQ(consoleText(test.bytes), test.ascii);
    }
    {
      ThreadLocale utf8("C.UTF-8");
      ASSERT_TRUE(utf8.loaded());
      EXPECT_EQ(consoleText(test.bytes), test.utf8);
    }
    {
      ThreadLocale latin1(testing::LATIN1_LOCALE, latin1Dir);
      ASSERT_TRUE(latin1.loaded());
      EXPECT_EQ(consoleText(test.bytes), test.latin1);
    }
  }
}

TEST_F(ListerRun, FailedWriteLeavesTheOldBulletin) {
  const std::string bigOld(5000, 'o');
  struct Case {
    std::string name;
    char overlay;
    std::string old;
    long fileSizeLimit;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"replacing", 'O', OLD_BULLETIN, 2000,
       CONSOLE + "Unable to write C:\\WC30\\DISP\\HELLO9.BBS: File too large\n"},
      // The old content does not fit into the new file.
      {"appending", 'A', bigOld, 2000, "Unable to write C:\\WC30\\DISP\\HELLO9.BBS: File too large\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write("VANTOSET.001", testing::recordBytes(savedRecord("001", test.overlay)));
    tree_.write(LOG, dropLines(40));
    tree_.write(BULLETIN, test.old);
    ChildOptions options;
    options.fileSizeLimit = test.fileSizeLimit;
    const ChildResult result = run({"001", "F"}, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, test.output);
    EXPECT_EQ(tree_.read(BULLETIN), test.old);
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
}

// A run whose standard output cannot be written: on a full device, or into a
// pipe whose reader has gone (SIGPIPE is ignored, so the write fails with
// EPIPE). The bulletin is written as by any run; the lost console lines are
// reported on standard error and the exit code is 1.
TEST_F(ListerRun, StandardOutputThatCannotBeWrittenIsReportedAfterTheBulletin) {
  struct Case {
    std::string name;
    bool closedPipe;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a full device", false, "vantorun: cannot write standard output: No space left on device\n"},
      {"a pipe closed early", true, "vantorun: cannot write standard output: Broken pipe\n"},
  };
  tree_.write(LOG, JOHN_SMITH_LOG);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(BULLETIN, OLD_BULLETIN);
    int output = -1;
    if (test.closedPipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      ::close(ends[0]);
      output = ends[1];
    } else {
      output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    ASSERT_GE(output, 0);
    const std::string errorPath = tree_.file("errors");
    const std::string drive = "VANTOREL_DRIVE_C=" + tree_.file("C");
    const pid_t pid = fork();
    if (pid == 0) {
      const int errors = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (errors < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(errors, STDERR_FILENO) < 0 ||
          chdir(tree_.path().c_str()) != 0 || putenv(const_cast<char*>(drive.c_str())) != 0) {
        _exit(126);
      }
      const int devNull = ::open("/dev/null", O_RDONLY);
      if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0) _exit(126);
      signal(SIGPIPE, SIG_DFL);
      execl(VANTORUN_PATH, "vantorun", "001", "F", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(output);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The run's summary, since the bulletin is written, then the lost lines.
    EXPECT_EQ(tree_.read("errors"),
              summary("001", "3 lines read, 1 drop listed, 1 page") + test.error);
    EXPECT_EQ(tree_.read(BULLETIN), toDos(testing::JOHN_SMITH_PAGE));
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
}

TEST_F(ListerRun, FullDeviceAsBulletinIsReportedNotTakenForSuccess) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  ASSERT_EQ(symlink("/dev/full", tree_.file(BULLETIN).c_str()), 0);
  const ChildResult result = run();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            CONSOLE + "Unable to write C:\\WC30\\DISP\\HELLO9.BBS: No space left on device\n");
  char target[64] = {};
  ASSERT_GT(readlink(tree_.file(BULLETIN).c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/full");
}

TEST_F(ListerRun, NewBulletinKeepsTheOldModeOrFollowsTheUmask) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  ChildOptions options;
  options.umask = 027;
  ASSERT_EQ(run({"001", "F"}, options).exitCode, 0);
  EXPECT_EQ(modeOf(BULLETIN), 0640u);

  ASSERT_EQ(chmod(tree_.file(BULLETIN).c_str(), 0604), 0);
  ASSERT_EQ(run({"001", "F"}, options).exitCode, 0);
  EXPECT_EQ(modeOf(BULLETIN), 0604u);
  EXPECT_EQ(tree_.read(BULLETIN), toDos(testing::JOHN_SMITH_PAGE));
}

TEST_F(ListerRun, SymlinkedBulletinReplacesTheFileItNames) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  tree_.write("C/WC30/SHARED.BBS", OLD_BULLETIN);
  ASSERT_EQ(symlink("../SHARED.BBS", tree_.file(BULLETIN).c_str()), 0);
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(tree_.read("C/WC30/SHARED.BBS"), toDos(testing::JOHN_SMITH_PAGE));
  struct stat info {};
  ASSERT_EQ(lstat(tree_.file(BULLETIN).c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// What a record cut short leaves the run: the fields it still reaches (the
// rest read as zeros), and so the log and the bulletin it names.
TEST_F(ListerRun, RecordCutAtAnyLengthIsReadAsFarAsItReaches) {
  const std::string saved = testing::recordBytes(savedRecord());
  // A field as the cut leaves it: up to its NUL, less its trailing blanks.
  auto fieldAt = [&](std::size_t length, std::size_t offset, std::size_t room) {
    std::string field = saved.substr(offset, room).substr(0, length > offset ? length - offset : 0);
    field = field.substr(0, field.find('\0'));
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return field;
  };
  for (std::size_t length = 0; length <= RECORD_SIZE; ++length) {
    SCOPED_TRACE("record of " + std::to_string(length) + " bytes");
    testing::TempDir tree;
    tree.write("VANTOSET.001", saved.substr(0, length));
    tree.write(LOG, JOHN_SMITH_LOG);
    tree.makeDir("C/WC30/DISP");
    ChildOptions options;
    options.directory = tree.path();
    options.environment.emplace_back("VANTOREL_DRIVE_C", tree.file("C"));
    const ChildResult result = testing::runChild(VANTORUN_PATH, {"001", "F"}, options);

    const std::string logName = fieldAt(length, 67, 45) + "\\ACTIVITY.001";
    const std::string bulletinName = fieldAt(length, 112, 45);
    // Where the bulletin's name leads: C: is the tree's C, a name without a
    // drive is taken in the tree.
    std::string hostPath = bulletinName.rfind("C:", 0) == 0
                               ? tree.file("C") + "/" + bulletinName.substr(2)
                               : tree.file(bulletinName);
    std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
    // The fixed line, then on standard error the name again with the reason.
    const auto unableToOpen = [](const std::string& name) {
      return "Unable to open " + name + "\nvantorun: " + (name.empty() ? "the record" : name);
    };
    if (logName != "C:\\WC30\\ACTIVITY.001") {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.output.rfind(unableToOpen(logName), 0), 0u) << result.output;
    } else if (bulletinName.empty() || std::filesystem::is_directory(hostPath)) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.output.rfind(unableToOpen(bulletinName), 0), 0u) << result.output;
    } else {
      EXPECT_EQ(result.exitCode, 0);
      // The summary names the bulletin where the run found it.
      std::string bulletinAt = bulletinName.rfind("C:", 0) == 0
                                   ? tree.file("C") + bulletinName.substr(2)
                                   : bulletinName;
      std::replace(bulletinAt.begin(), bulletinAt.end(), '\\', '/');
      EXPECT_EQ(result.output,
                "Argc is 3\nArgv is 001\nvantorun: node 001: 3 lines read, 1 drop listed, 1 page, " +
                    bulletinAt + "\n");
      const std::string bulletin = tree.read(hostPath.substr(tree.path().size() + 1));
      EXPECT_EQ(std::count(bulletin.begin(), bulletin.end(), '\n'), 24);
      if (length == RECORD_SIZE) {
        EXPECT_EQ(bulletin, toDos(testing::JOHN_SMITH_PAGE));
      }
    }
  }
}

// The speed is the caller's number, and a short date stays on its line.
TEST_F(ListerRun, DetailLineShowsTheCallersSpeedAndAShortDate) {
  struct Case {
    std::string signOn;
    std::string speed;  // as the detail line shows it, right-aligned in ten
    std::string date;   // left-aligned in four, then " @07@    "
  };
  const std::vector<Case> cases = {
      {"13:00 JOHN SMITH [1] at 2400 bps on 1, 01-15-93", "      2400", "01-15-93"},
      {"13:00 JOHN SMITH [1] on locally, 01-15-93", "   locally", "01-15-93"},
      {"14:05 JOHN SMITH [1] at 300 bps on 1, 01-15-93", "       300", "01-15-93"},
      {"14:05 JOHN SMITH [1] at 115200 bps on 1, 01-15-93", "    115200", "01-15-93"},
      {"14:05 JOHN SMITH [1] at 14400 bps on 1, 1-5-93", "     14400", "1-5-93"},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 1", "      2400", "1   "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.signOn);
    tree_.write(LOG, dosLines({test.signOn, "14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0",
                               "14:31 DROPPING CARRIER"}));
    ASSERT_EQ(run().exitCode, 0);
    const std::string bulletin = tree_.read(BULLETIN);
    EXPECT_EQ(std::count(bulletin.begin(), bulletin.end(), '\n'), 24);
    EXPECT_NE(bulletin.find("@0F@        JOHN SMITH                 14:31  " + test.speed + "    Y   Y " +
                            test.date + " @07@    \r\n"),
              std::string::npos);
  }
}

// Opening an input never waits for long: a FIFO that nobody writes, where
// the record or the log should be, is refused after a short wait (a plain
// open would wait for ever), and so is a device such as /dev/zero, which
// never ends. A FIFO as the bulletin that nobody reads is refused at once.
TEST_F(ListerRun, InputsAreOpenedWithoutWaiting) {
  struct Case {
    std::string name;
    std::string path;  // in the tree
    bool fifo;         // a FIFO there, else a link to /dev/zero
    int exitCode;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"the record is a FIFO nobody writes", "VANTOSET.001", true, 1,
       "Unable to open VANTOSET.001\nvantorun: VANTOSET.001: Connection timed out\n"},
      {"the record is a device", "VANTOSET.001", false, 1,
       "Unable to open VANTOSET.001\nvantorun: VANTOSET.001: Invalid argument\n"},
      {"the log is a FIFO nobody writes", LOG, true, 1,
       "Unable to open C:\\WC30\\ACTIVITY.001\nvantorun: C:\\WC30\\ACTIVITY.001: " + tree_.file(LOG) +
           ": Connection timed out\n"},
      {"the log is a device", LOG, false, 1,
       "Unable to open C:\\WC30\\ACTIVITY.001\nvantorun: C:\\WC30\\ACTIVITY.001: " + tree_.file(LOG) +
           ": Invalid argument\n"},
      {"the bulletin is a FIFO nobody reads", BULLETIN, true, 1,
       "Unable to open C:\\WC30\\DISP\\HELLO9.BBS\nvantorun: C:\\WC30\\DISP\\HELLO9.BBS: " +
           tree_.file(BULLETIN) + ": No such device or address\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write("VANTOSET.001", testing::recordBytes(savedRecord()));
    tree_.write(LOG, JOHN_SMITH_LOG);
    std::filesystem::remove(tree_.file(BULLETIN));
    std::filesystem::remove(tree_.file(test.path));
    if (test.fifo) {
      ASSERT_EQ(mkfifo(tree_.file(test.path).c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", tree_.file(test.path).c_str()), 0);
    }
    ChildOptions options;
    options.timeLimitSeconds = 10;
    const ChildResult result = run({"001", "F"}, options);
    EXPECT_EQ(result.signal, 0) << "the run did not end by itself";
    EXPECT_EQ(result.exitCode, test.exitCode);
    EXPECT_EQ(result.output, test.output);
    std::filesystem::remove(tree_.file(test.path));
  }
}

// A record whose read fails (the run's own memory at address 0, a regular
// file that gives EIO) is reported as a read error, before any other file is
// opened.
TEST_F(ListerRun, ARecordThatCannotBeReadIsReported) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  std::filesystem::remove(tree_.file("VANTOSET.001"));
  ASSERT_EQ(symlink("/proc/self/mem", tree_.file("VANTOSET.001").c_str()), 0);
  const ChildResult result = run();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "Unable to read VANTOSET.001: "s + std::strerror(EIO) + "\n");
  EXPECT_EQ(entries(), std::set<std::string>{});
}

TEST_F(ListerRun, DanglingLinkAsBulletinWritesTheFileItNames) {
  tree_.write(LOG, JOHN_SMITH_LOG);
  ASSERT_EQ(symlink("../SHARED.BBS", tree_.file(BULLETIN).c_str()), 0);
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(tree_.read("C/WC30/SHARED.BBS"), toDos(testing::JOHN_SMITH_PAGE));
  struct stat info {};
  ASSERT_EQ(lstat(tree_.file(BULLETIN).c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(entries("C/WC30"),
            (std::set<std::string>{".SHARED.BBS.lock", "ACTIVITY.001", "DISP", "SHARED.BBS"}));
}

// Runs that overlap on one bulletin, as cron and a BBS event may: each one
// waits for the one before it and appends after it, so every run's pages land.
TEST_F(ListerRun, OverlappingAppendsAllLand) {
  tree_.write("VANTOSET.001", testing::recordBytes(savedRecord("001", 'A')));
  // Enough of a log that the runs overlap.
  std::string log;
  for (int i = 0; i < 20000; ++i) log += "14:00 Read messages 1-5 in conference 1\r\n";
  log += JOHN_SMITH_LOG;
  tree_.write(LOG, log);
  tree_.write(BULLETIN, OLD_BULLETIN);
  constexpr int RUNS = 4;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<testing::RunningChild>> children;
    for (int i = 0; i < RUNS; ++i) children.push_back(startRun());
    for (const auto& child : children) {
      const ChildResult result = child->wait();
      EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    std::string expected = OLD_BULLETIN;
    for (int i = 0; i < RUNS * (round + 1); ++i) expected += toDos(testing::JOHN_SMITH_PAGE);
    ASSERT_EQ(tree_.read(BULLETIN), expected);
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
}

// In-process runs, for what only the run itself can tell: the echo lines and
// the count of lines read.
class RecordingEcho final : public RunEcho {
 public:
  void signedOn(std::string_view firstName, std::string_view lastName) override {
    lines.push_back(std::string(firstName) + " " + std::string(lastName) + " Signed on\n");
  }
  void droppedCarrier(std::string_view dropTime) override {
    lines.push_back("\tand  DROPPED CARRIER at " + std::string(dropTime) + "\n");
  }
  void waitingForLog() override {}
  std::vector<std::string> lines;
};

// The address space the process has mapped, from /proc/self/statm.
rlim_t addressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

class ListerRunInProcess : public ListerRun {
 protected:
  // Runs "vantorun 001 F" (or the arguments given) here; returns the exit code.
  int runHere(RunState& state, RecordingEcho& echo,
              std::vector<std::string> arguments = {"001", "F"}) {
    // The screens as a run without a terminal has them: drawn in memory.
    ListerScreens screens(nullptr, false);
    const int code =
        testing::runListerHere(tree_, std::move(arguments), [&](int argc, char** argv) {
          return runLister(argc, argv, state, echo, screens);
        });
    screens.finish();
    return code;
  }
};

TEST_F(ListerRunInProcess, EchoesNamedSignOnsAndDropsInTheLogsOrder) {
  tree_.write(LOG, JOHN_SMITH_LOG + dosLines({
                                            "14:40 MARY JONES at 9600 bps on 1, 01-15-93",
                                            "14:42 DROPPING CARRIER",
                                            "14:50 MARY JONES [1] at fast bps on 1, 01-15-93",
                                            "14:51 DROPPING CARRIER",
                                        }));
  RunState state;
  RecordingEcho echo;
  EXPECT_EQ(runHere(state, echo), 1);
  // The sign-on without "[" is not echoed; the run stops at the one without
  // a speed.
  EXPECT_EQ(echo.lines, (std::vector<std::string>{"JOHN SMITH Signed on\n",
                                                   "\tand  DROPPED CARRIER at 14:31\n",
                                                   "\tand  DROPPED CARRIER at 14:42\n"}));
}

TEST_F(ListerRunInProcess, OnlyAWholeFInEitherCaseSwitchesTheWaitsOff) {
  struct Case {
    std::vector<std::string> arguments;
    bool noWait;
  };
  const std::vector<Case> cases = {
      {{"001", "F"}, true}, {{"001", "f"}, true},   {{"001", "FF"}, false},
      {{"001", "x"}, false}, {{"001", ""}, false}, {{"001"}, false},
  };
  tree_.write(LOG, JOHN_SMITH_LOG);
  for (const Case& test : cases) {
    SCOPED_TRACE("option: " +
                 (test.arguments.size() > 1 ? "\"" + test.arguments[1] + "\"" : "(none)"));
    RunState state;
    RecordingEcho echo;
    ASSERT_EQ(runHere(state, echo, test.arguments), 0);
    EXPECT_EQ(state.noWait, test.noWait);
  }
}

TEST_F(ListerRunInProcess, CountsEveryPieceOfTheLogAsALine) {
  struct Case {
    std::string name;
    std::string log;
    std::int64_t lines;
  };
  const std::vector<Case> cases = {
      {"empty log", "", 0},
      {"three lines of no interest", dosLines({"14:00 a", "14:01 b", "14:02 c"}), 3},
      {"a line of 600 characters", std::string(600, 'x') + "\r\n", 2},
      {"a line of 499 characters and its newline", std::string(499, 'x') + "\r\n", 2},
      // Its CR is the 499th byte, but CR LF is one character.
      {"a line of 498 characters and its newline", std::string(498, 'x') + "\r\n", 1},
      {"lines after a Ctrl-Z", "14:00 a\r\n\x1A" "14:01 b\r\n", 1},
      {"no newline at the end", "14:00 a\r\n14:01 b", 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(LOG, test.log);
    RunState state;
    RecordingEcho echo;
    EXPECT_EQ(runHere(state, echo), 0);
    EXPECT_EQ(state.linesRead, test.lines);
  }
}

// Out of memory anywhere in the run ends it with the program's message and
// code 3, the old bulletin kept and no temp file left. Each case runs in a
// child under a limit of its address space a little above what it uses
// already, from too little for anything new to enough for the whole run.
TEST_F(ListerRunInProcess, OutOfMemoryEndsWithItsMessageAndLeavesTheOldBulletin) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  tree_.write(LOG, JOHN_SMITH_LOG + dropLines(100));
  const std::string outputPath = tree_.file("output");
  bool ranOutOfMemory = false;
  bool succeeded = false;
  for (std::size_t extra = 0; extra <= 16 * 1024 * 1024 && !succeeded; extra += 256 * 1024) {
    SCOPED_TRACE("room for " + std::to_string(extra) + " more bytes");
    tree_.write(BULLETIN, OLD_BULLETIN);
    const pid_t pid = fork();
    if (pid == 0) {
      if (std::freopen(outputPath.c_str(), "w", stdout) == nullptr) _exit(126);
      malloc_trim(0);
      const rlimit limit{addressSpaceInUse() + extra, RLIM_INFINITY};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      RunState state;
      RecordingEcho echo;
      const int code = runHere(state, echo);
      std::fflush(stdout);
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const std::string output = tree_.read("output");
    if (WEXITSTATUS(status) == 3) {
      ranOutOfMemory = true;
      EXPECT_TRUE(output.ends_with("\nMemory allocation error\n")) << output;
      EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
    } else {
      ASSERT_EQ(WEXITSTATUS(status), 0) << output;
      succeeded = true;
      EXPECT_EQ(output, CONSOLE);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
  }
  EXPECT_TRUE(ranOutOfMemory) << "no limit was tight enough";
  EXPECT_TRUE(succeeded) << "no limit was wide enough";
}

// Runs whose activity log is a FIFO that the test writes: a run reads what it
// is given and then waits for more, so that the test acts while the run is
// under way, at a point it knows: the bulletin is open once the run has taken
// every byte fed so far.
class ListerRunFedThroughAFifo : public ListerRun {
 protected:
  void TearDown() override {
    if (writer_ >= 0) ::close(writer_);
  }

  // Starts the run and opens the writing end of its log. False when the run
  // ended before it opened the log.
  bool start(ChildOptions options = {}) {
    if (mkfifo(tree_.file(LOG).c_str(), 0600) != 0) return false;
    options.directory = tree_.path();
    options.environment.emplace_back("VANTOREL_DRIVE_C", tree_.file("C"));
    child_ = std::make_unique<testing::RunningChild>(VANTORUN_PATH,
                                                     std::vector<std::string>{"001", "F"}, options);
    // Without a reader the open fails at once; the run opens the log soon.
    while (writer_ < 0) {
      writer_ = ::open(tree_.file(LOG).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer_ < 0 && (errno != ENXIO || !child_->running())) return false;
      if (writer_ < 0) ::usleep(1000);
    }
    return true;
  }

  // Writes log text and waits until the run has read all of it. False when
  // the run ended first.
  bool feed(const std::string& text) {
    // A run that ended would make the write raise SIGPIPE here.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = ::write(writer_, text.data() + done, text.size() - done);
      if (put < 0 && errno != EAGAIN && errno != EINTR) break;
      if (put > 0) done += static_cast<std::size_t>(put);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    if (done < text.size()) return false;
    for (;;) {
      int waiting = 0;
      if (ioctl(writer_, FIONREAD, &waiting) != 0) return false;
      if (waiting == 0) return true;
      if (!child_->running()) return false;
      ::usleep(1000);
    }
  }

  // Ends the log and waits for the run to end.
  ChildResult finish() {
    ::close(writer_);
    writer_ = -1;
    return child_->wait();
  }

  std::unique_ptr<testing::RunningChild> child_;
  int writer_ = -1;
};

std::vector<testing::Signal> signalsThatEndARun() {
  std::vector<testing::Signal> cases;
  for (const testing::Signal& signal : testing::terminatingSignalCases()) {
    // A write past the file-size limit fails instead (FailedWriteLeavesTheOldBulletin).
    if (signal.number == SIGXFSZ) continue;
    // Ignored: a reader of standard output that has gone makes the write fail
    // with EPIPE (StandardOutputThatCannotBeWrittenIsReportedAfterTheBulletin).
    if (signal.number == SIGPIPE) continue;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer takes these faults itself and exits with a report; a
    // run whose new bulletin has no name registers no handler of its own.
    if (signal.number == SIGSEGV || signal.number == SIGBUS || signal.number == SIGFPE) continue;
#endif
    cases.push_back(signal);
  }
  return cases;
}

class ListerRunEndedBySignal : public ListerRunFedThroughAFifo,
                               public ::testing::WithParamInterface<testing::Signal> {};

INSTANTIATE_TEST_SUITE_P(Each, ListerRunEndedBySignal, ::testing::ValuesIn(signalsThatEndARun()),
                         testing::SignalTestName());

TEST_P(ListerRunEndedBySignal, LeavesTheOldBulletinAndNoTempFile) {
  for (const char overlay : {'O', 'A'}) {
    SCOPED_TRACE(std::string("addOverlay '") + overlay + "'");
    tree_.write("VANTOSET.001", testing::recordBytes(savedRecord("001", overlay)));
    tree_.write(BULLETIN, OLD_BULLETIN);
    std::filesystem::remove(tree_.file(LOG));
    ASSERT_TRUE(start()) << "the run did not open its log";
    ASSERT_TRUE(feed(dropLines(30))) << "the run ended before the signal";
    ASSERT_EQ(::kill(child_->pid(), GetParam().number), 0);
    const ChildResult result = child_->wait();
    EXPECT_EQ(result.signal, GetParam().number) << result.output;
    EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
    EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
    ::close(writer_);
    writer_ = -1;
  }
}

TEST_F(ListerRunFedThroughAFifo, ASignalIgnoredAtTheStartDoesNotStopTheRun) {
  ChildOptions options;
  options.ignoredSignals = {SIGHUP, SIGINT, SIGQUIT};  // nohup, and a script's background job
  ASSERT_TRUE(start(options));
  ASSERT_TRUE(feed(dropLines(2)));
  for (int number : options.ignoredSignals) ASSERT_EQ(::kill(child_->pid(), number), 0);
  ASSERT_TRUE(feed(dropLines(1)));
  const ChildResult result = finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(dropTimes(tree_.read(BULLETIN)), (std::vector<std::string>{"14:10", "14:11", "14:10"}));
  EXPECT_EQ(entries(), std::set<std::string>{"HELLO9.BBS"});
}

}  // namespace
}  // namespace vantorel
