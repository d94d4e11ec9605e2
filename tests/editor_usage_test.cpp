// What vantoset prints for its arguments when it has no terminal to run in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorel::editor {
namespace {

// Printed with exit code 1 whenever the arguments are accepted but there is no terminal to run in.
const std::string NO_TERMINAL = "vantoset needs a terminal of at least 80 x 25 to run in\n";
// Compared as a whole, so a change to the wording or the line breaks of the help has to be made
// here as well.
const std::string HELP =
    "usage: vantoset\n"
    "Edits a node's configuration record VANTOSET.<node> in the current\n"
    "directory: it asks for the node, then shows the record's form. It needs a\n"
    "terminal of at least 80 x 25.\n"
    "\n"
    "  --dosbox FILE  take the drive letters from the MOUNT lines of this DOSBox\n"
    "                 configuration (else the file VANTOREL_DOSBOX_CONF names)\n"
    "  --drives       show the drive map in force, then exit\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "A drive X: in a path is the directory VANTOREL_DRIVE_X names, else the one\n"
    "the DOSBox configuration mounts as X:.\n";

// Help, version and unknown options are settled before the terminal is looked for: they give 0, 0
// and 2 even here, while accepted arguments end with 1.
TEST(EditorUsage, EachArgumentListPrintsItsTextAndExitCode) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitCode;
  };
  // Plain words are ignored and options are still found behind them, as in y -h. After -- nothing
  // is an option any more, so -x there is just another word.
  const Case cases[] = {
      {{}, NO_TERMINAL, 1},
      {{"word"}, NO_TERMINAL, 1},
      {{"--help"}, HELP, 0},
      {{"y", "-h"}, HELP, 0},
      {{"-x", "y"}, "vantoset: unknown option -x; try 'vantoset --help'\n", 2},
      {{"--", "-x"}, NO_TERMINAL, 1},
      {{"--version", "extra"}, "vantoset (Vantorel) 5.0\n", 0},
      {{"--version"}, "vantoset (Vantorel) 5.0\n", 0},
      {{"-V"}, "vantoset (Vantorel) 5.0\n", 0},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Names the failing argument list in the test output; for the empty list the trace is empty
    // too.
    for (const std::string& a : c.arguments) trace += a + " ";
    SCOPED_TRACE(trace);
    // A new session has no controlling terminal.
    testing::TempDir tree;
    testing::ChildOptions options;
    options.directory = tree.path();
    // With -w setsid waits for vantoset and hands its exit code on. The arguments of the case
    // follow the program's path.
    std::vector<std::string> arguments = {"-w", VANTOSET_PATH};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::ChildResult result = testing::runChild("/usr/bin/setsid", arguments, options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
  }
}

}  // namespace
}  // namespace vantorel::editor
