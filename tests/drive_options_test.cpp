// The real programs with a DOSBox configuration: --dosbox FILE,
// VANTOREL_DOSBOX_CONF (a path or "auto"), and --drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/formats/record.h"
#include "support/child_process.h"
#include "support/expected_pages.h"
#include "support/saved_record.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::ChildOptions;
using testing::ChildResult;

const std::string BULLETIN = "srv/c/WC30/DISP/HELLO9.BBS";

// A BBS tree whose drive C: is srv/c, named by a DOSBox configuration in
// srv/dosbox.conf only.
class DosboxTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record goes in the top directory, which run makes the working directory of the program.
    tree_.write("VANTOSET.001", testing::recordBytes(testing::savedRecord()));
    tree_.makeDir("srv/c/WC30/DISP");
    tree_.write("srv/c/WC30/ACTIVITY.001", testing::JOHN_SMITH_LOG);
    // The mount is relative to the file's own directory, srv, so C: becomes srv/c and not a c in
    // the working directory.
    tree_.write("srv/dosbox.conf", "[dosbox]\nmachine=svga_s3\n\n[autoexec]\n@echo off\nmount c c\n");
  }

  ChildResult run(const std::string& program, const std::vector<std::string>& arguments,
                  std::vector<std::pair<std::string, std::string>> environment = {}) const {
    ChildOptions options;
    options.directory = tree_.path();
    options.environment = std::move(environment);
    // HOME and XDG_CONFIG_HOME point into the tree, so that "auto" cannot find a DOSBox
    // configuration belonging to the person running the tests.
    options.environment.emplace_back("HOME", tree_.file("home"));
    options.environment.emplace_back("XDG_CONFIG_HOME", tree_.file("home/.config"));
    return testing::runChild(program, arguments, options);
  }

  testing::TempDir tree_;
};

// Each way of naming the configuration writes the bulletin the variable
// writes, with the same console lines.
TEST_F(DosboxTree, TheListerWritesTheBulletinThroughTheConfiguration) {
  // The run with VANTOREL_DRIVE_C is the yardstick: its bulletin and console output are what the
  // other ways must reproduce.
  const ChildResult byVariable =
      run(VANTORUN_PATH, {"001", "F"}, {{"VANTOREL_DRIVE_C", tree_.file("srv/c")}});
  ASSERT_EQ(byVariable.exitCode, 0) << byVariable.output;
  const std::string expected = tree_.read(BULLETIN);
  // An empty bulletin here would make the comparisons below pass for a program that wrote nothing.
  ASSERT_NE(expected, "");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
  };
  // The file is named by a relative path, by an absolute one, by the variable and by "auto". In
  // the fourth case nowhere.conf does not exist, so reading it in place of the option's file would
  // leave C: without its mount.
  const Case cases[] = {
      {"--dosbox FILE", {"--dosbox", "srv/dosbox.conf", "001", "F"}, {}},
      {"--dosbox=FILE after the node", {"001", "F", "--dosbox=" + tree_.file("srv/dosbox.conf")}, {}},
      {"variable", {"001", "F"}, {{"VANTOREL_DOSBOX_CONF", "srv/dosbox.conf"}}},
      {"the option wins over the variable", {"--dosbox", "srv/dosbox.conf", "001", "F"},
       {{"VANTOREL_DOSBOX_CONF", "nowhere.conf"}}},
      {"auto", {"001", "F"}, {{"VANTOREL_DOSBOX_CONF", "auto"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Emptied before each run, so that the bulletin of the run before cannot stand in for a new
    // one.
    tree_.write(BULLETIN, "");
    // Only this case needs a file in the home directory. Its mount is absolute because a relative
    // one would start at home/.dosbox.
    if (std::string(test.name) == "auto") {
      // Where Debian's DOSBox 0.74-3 keeps the user's file.
      tree_.write("home/.dosbox/dosbox-0.74-3.conf",
                  "[autoexec]\nmount c " + tree_.file("srv/c") + "\n");
    }
    const ChildResult result = run(VANTORUN_PATH, test.arguments, test.environment);
    EXPECT_EQ(result.exitCode, 0);
    // Equal output also shows that naming a configuration adds no message of its own.
    EXPECT_EQ(result.output, byVariable.output);
    EXPECT_EQ(tree_.read(BULLETIN), expected);
  }
}

// A bad line is reported once on standard error and the run goes on; a
// letter the run needs and the configuration does not map is named, with
// the way to see the map.
TEST_F(DosboxTree, ProblemsAreOneLineEachAndTheRunGoesOn) {
  tree_.write("srv/dosbox.conf", "[autoexec]\nmount c c\nmount c /elsewhere\nimgmount d x.img\n");
  const ChildResult result = run(VANTORUN_PATH, {"--dosbox", "srv/dosbox.conf", "001", "F"});
  // A line that cannot be used does not change the exit code as long as the drives the run needs
  // are mapped.
  EXPECT_EQ(result.exitCode, 0);
  const std::string problem =
      "vantorun: srv/dosbox.conf:3: C: is already mounted at line 2; DOSBox keeps that mount\n";
  // The first and last places being equal rules out a second copy, but it also holds when there is
  // none at all, so the next check is needed too.
  EXPECT_EQ(result.output.find(problem), result.output.rfind(problem));
  EXPECT_NE(result.output.find(problem), std::string::npos) << result.output;

  ConfigRecord onD = testing::savedRecord();
  // Moves the log to D:, which the configuration names only through imgmount. The path then falls
  // to the host root, /WC30/ACTIVITY.001, and the failed open must be followed by the hint about
  // the drive.
  testing::setFormField(onD.logDir, "D:\\WC30", 43);
  tree_.write("VANTOSET.001", testing::recordBytes(onD));
  const ChildResult failed = run(VANTORUN_PATH, {"001", "F"}, {{"VANTOREL_DOSBOX_CONF", "srv/dosbox.conf"}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output,
            "Unable to open D:\\WC30\\ACTIVITY.001\n" + problem +
                "vantorun: D:\\WC30\\ACTIVITY.001: /WC30/ACTIVITY.001: No such file or directory\n"
                "vantorun: D:\\WC30\\ACTIVITY.001: drive D: is not mapped; set VANTOREL_DRIVE_D or "
                "mount it in the DOSBox configuration (vantorun --drives)\n");
}

TEST_F(DosboxTree, DrivesShowsTheMapInForceInEachProgram) {
  tree_.write("srv/dosbox.conf",
              "[autoexec]\nmount c c\nmount d /nonexistent-bbs-dir\nmount e c -t cdrom\nmount c d\n");
  const std::string mapped =
      "DOSBox configuration: srv/dosbox.conf (--dosbox)\n"
      "C:  " + tree_.file("srv/c") + "  from srv/dosbox.conf line 2, exists\n"
      "D:  /nonexistent-bbs-dir  from srv/dosbox.conf line 3, missing (No such file or directory)\n"
      "E:  not mapped: a CD-ROM drive (mount -t cdrom)  from srv/dosbox.conf line 4\n"
      "F:  " + tree_.file("VANTOSET.001") + "  from VANTOREL_DRIVE_F, not a directory\n"
      "Other drive letters stand for /.\n"
      "Problems:\n"
      "  srv/dosbox.conf:5: C: is already mounted at line 2; DOSBox keeps that mount\n";
  const std::string none =
      "DOSBox configuration: none (give --dosbox FILE or set VANTOREL_DOSBOX_CONF)\n"
      "Every drive letter stands for /.\n"
      "Problems: none\n";
  // A configuration that cannot be read becomes a problem in the list; the drive set by a variable
  // is still shown and the exit code stays 0.
  const std::string unreadable =
      "DOSBox configuration: nope.conf (VANTOREL_DOSBOX_CONF)\n"
      "C:  " + tree_.file("srv/c") + "  from VANTOREL_DRIVE_C, exists\n"
      "Other drive letters stand for /.\n"
      "Problems:\n"
      "  nope.conf: cannot read: No such file or directory\n";
  // The listing does not contain the program's name, so one expected text serves the three
  // programs.
  for (const char* program : {VANTORUN_PATH, VANTOSET_PATH, VANTOVIEW_PATH}) {
    SCOPED_TRACE(program);
    ChildResult result = run(program, {"--drives", "--dosbox", "srv/dosbox.conf"},
                             {{"VANTOREL_DRIVE_F", tree_.file("VANTOSET.001")}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, mapped);
    // A variable wins over the file's mount, and says so.
    result = run(program, {"--dosbox", "srv/dosbox.conf", "--drives"},
                 {{"VANTOREL_DRIVE_C", tree_.file("srv")}});
    EXPECT_EQ(result.exitCode, 0);
    // The leading line break ties the match to the start of a line. C: must show the variable's
    // directory and also name the mount it replaces.
    EXPECT_NE(result.output.find("\nC:  " + tree_.file("srv") +
                                 "  from VANTOREL_DRIVE_C (instead of srv/dosbox.conf line 2), exists\n"),
              std::string::npos)
        << result.output;
    result = run(program, {"--drives"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, none);
    result = run(program, {"--drives"},
                 {{"VANTOREL_DOSBOX_CONF", "nope.conf"}, {"VANTOREL_DRIVE_C", tree_.file("srv/c")}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, unreadable);
  }
}

TEST_F(DosboxTree, DosboxWithoutAFileIsAWrongCommandLine) {
  struct Case {
    const char* program;
    const char* name;
  };
  for (const Case& c : {Case{VANTORUN_PATH, "vantorun"}, Case{VANTOSET_PATH, "vantoset"},
                        Case{VANTOVIEW_PATH, "vantoview"}}) {
    // Covers both a missing argument and an empty one after the equals sign. The exit code is 2,
    // where a run that fails on its files gives 1.
    for (const char* option : {"--dosbox", "--dosbox="}) {
      SCOPED_TRACE(std::string(c.name) + " " + option);
      const ChildResult result = run(c.program, {option});
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.output,
                std::string(c.name) + ": --dosbox needs a FILE; try '" + c.name + " --help'\n");
    }
  }
}

// "auto" with no file in any of the places looks no further and says where it
// looked; the run is as without a configuration.
TEST_F(DosboxTree, AutoWithoutAFileMapsNothing) {
  // The first two names are looked for in the working directory, so the srv/dosbox.conf of the
  // fixture is not found. The rest lie under HOME and XDG_CONFIG_HOME, where this test has put
  // nothing. Finding no file is not listed as a problem.
  const ChildResult result = run(VANTORUN_PATH, {"--drives"}, {{"VANTOREL_DOSBOX_CONF", "auto"}});
  EXPECT_EQ(result.exitCode, 0);
  const std::string home = tree_.file("home");
  EXPECT_EQ(result.output,
            "DOSBox configuration: none found (VANTOREL_DOSBOX_CONF=auto looked for dosbox.conf "
            "dosbox-x.conf " + home + "/.dosbox/dosbox-0.74-3.conf " + home +
                "/.dosbox/dosbox-0.74-2.conf " + home + "/.dosbox/dosbox-0.74.conf " + home +
                "/.config/dosbox/dosbox-staging.conf " + home + "/.config/dosbox-x/dosbox-x*.conf)\n"
                "Every drive letter stands for /.\n"
                "Problems: none\n");
}

}  // namespace
}  // namespace vantorel
