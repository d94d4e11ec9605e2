// vantoview as a program: its command line, its messages and exit codes.
#include "viewer/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/expected_pages.h"
#include "support/temp_dir.h"
#include "support/viewer_fixture.h"

namespace vantorel::viewer {
namespace {

using testing::ChildResult;

ChildResult view(const std::vector<std::string>& arguments, const testing::TempDir& dir,
                 bool unprivileged = false, const std::string& program = VANTOVIEW_PATH) {
  testing::ChildOptions options;
  options.directory = dir.path();
  options.asUnprivilegedUser = unprivileged;
  return testing::runChild(program, arguments, options);
}

TEST(ViewerTest, AWrongCommandLineGetsTheUsageTextAndExitCode2) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", "x");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{}, "vantoview: no FILE given\n"},
      {{"--ansi"}, "vantoview: no FILE given\n"},
      {{"--pdf", "HELLO9.BBS"}, "vantoview: unknown option --pdf\n"},
      {{"HELLO9.BBS", "-x"}, "vantoview: unknown option -x\n"},
      {{"--ansi", "--html", "HELLO9.BBS"}, "vantoview: only one of --ansi, --utf8 and --html may be given\n"},
      {{"HELLO9.BBS", "OTHER.BBS"}, "vantoview: only one FILE may be given\n"},
  };
  for (const Case& c : cases) {
    const ChildResult result = view(c.arguments, dir);
    EXPECT_EQ(result.exitCode, EXIT_USAGE) << c.message;
    EXPECT_EQ(result.output, std::string(c.message) + std::string(USAGE_TEXT));
  }
  // The same option twice is no contradiction.
  EXPECT_EQ(view({"--utf8", "--utf8", "HELLO9.BBS"}, dir).exitCode, EXIT_OK);
}

TEST(ViewerTest, TheUsageTextReadsAsItAlwaysHas) {
  testing::TempDir dir;
  const ChildResult result = view({"--pdf"}, dir);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.output,
            "vantoview: unknown option --pdf\n"
            "usage: vantoview [--ansi | --utf8 | --html] FILE\n"
            "Shows a Wildcat display file (such as the bulletin vantorun writes) as a\n"
            "caller with an ANSI terminal sees it, or writes it out for other uses.\n"
            "\n"
            "  (no format)  page through FILE in the terminal (Space, b, arrows, q);\n"
            "               when the output is not a terminal, write the --utf8 form\n"
            "  --ansi       ANSI art, as an .ans file: SGR colours, code page 437, CR LF\n"
            "  --utf8       the same with UTF-8 text\n"
            "  --html       one self-contained HTML page\n"
            "  --help       show this text\n"
            "  --version    show the version\n");
}

TEST(ViewerTest, DevicesAreRefusedAtOnce) {
  testing::TempDir dir;
  const ChildResult result = view({"--utf8", "/dev/zero"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open /dev/zero: Invalid argument\n");
}

TEST(ViewerTest, HelpIsTheUsageTextAndExitCode0) {
  testing::TempDir dir;
  for (const char* help : {"--help", "-h"}) {
    const ChildResult result = view({help}, dir);
    EXPECT_EQ(result.exitCode, EXIT_OK);
    EXPECT_EQ(result.output, USAGE_TEXT);
  }
}

TEST(ViewerTest, AFileThatCannotBeOpenedOrReadIsNamedWithTheReason) {
  testing::TempDir dir;
  ChildResult result = view({"--html", "NOPE.BBS"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open NOPE.BBS: No such file or directory\n");

  dir.makeDir("DISP");
  result = view({"DISP"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open DISP: Is a directory\n");

  // Unreadable, for a user without the right (a privileged test runs the
  // program as nobody, who cannot even enter the test's directory). That
  // user runs a copy of the program in a directory of its own, so that the
  // directories above the build tree (a checkout others cannot enter) do not
  // matter.
  dir.write("LOCKED.BBS", "secret");
  ASSERT_EQ(::chmod(dir.file("LOCKED.BBS").c_str(), 0), 0);
  testing::TempDir bin;
  ASSERT_EQ(::chmod(bin.path().c_str(), 0755), 0);
  const std::string program = bin.file("vantoview");
  std::filesystem::copy_file(VANTOVIEW_PATH, program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  if (!testing::unprivilegedUserCanRun(program)) {
    GTEST_SKIP() << "an unprivileged user cannot reach " << bin.path()
                 << " (a temporary directory inside one that others cannot enter: set TMPDIR)";
  }
  result = view({"--utf8", dir.file("LOCKED.BBS")}, dir, true, program);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output,
            "vantoview: cannot open " + dir.file("LOCKED.BBS") + ": Permission denied\n");
}

TEST(ViewerTest, OutputThatCannotBeWrittenIsAFailure) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  testing::ChildOptions options;
  options.directory = dir.path();
  const ChildResult result = testing::runChild(
      "/bin/sh", {"-c", std::string("exec '") + VANTOVIEW_PATH + "' --html HELLO9.BBS >/dev/full"},
      options);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot write standard output: No space left on device\n");
}

TEST(ViewerTest, WithoutATerminalTheFileIsWrittenInItsUtf8Form) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  const ChildResult shown = view({"HELLO9.BBS"}, dir);
  EXPECT_EQ(shown.exitCode, EXIT_OK);
  EXPECT_EQ(shown.output,
            testing::ansiFromFixture(testing::viewerFixture("worked_example.ansi.txt")));
  EXPECT_EQ(view({"--utf8", "HELLO9.BBS"}, dir).output, shown.output);
  // A name that looks like an option, after "--".
  dir.write("-odd.BBS", "@1E@odd");
  EXPECT_EQ(view({"--ansi", "--", "-odd.BBS"}, dir).output, "\033[0;1;33;44modd\033[0m");
}

TEST(ViewerTest, TheHtmlPageIsTitledWithTheFilesName) {
  testing::TempDir dir;
  dir.write("DISP/HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  const ChildResult result = view({"DISP/HELLO9.BBS", "--html"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_OK);
  EXPECT_NE(result.output.find("<title>HELLO9.BBS</title>"), std::string::npos);
  EXPECT_EQ(result.output, testing::convertedText(testing::toDos(testing::JOHN_SMITH_PAGE), Format::Html));
}

}  // namespace
}  // namespace vantorel::viewer
