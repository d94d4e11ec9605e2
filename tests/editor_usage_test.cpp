// What vantoset prints for its arguments when it has no terminal to run in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorel::editor {
namespace {

const std::string NO_TERMINAL = "vantoset needs a terminal of at least 80 x 25 to run in\n";

TEST(EditorUsage, EachArgumentListPrintsItsTextAndExitCode) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int exitCode;
  };
  const Case cases[] = {
      {{}, NO_TERMINAL, 1},
      {{"--help"}, NO_TERMINAL, 1},
      {{"-x", "y"}, NO_TERMINAL, 1},
      {{"--version", "extra"}, NO_TERMINAL, 1},
      {{"--version"}, "vantoset (Vantorel) 5.0\n", 0},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.arguments) trace += a + " ";
    SCOPED_TRACE(trace);
    // A new session has no controlling terminal.
    testing::TempDir tree;
    testing::ChildOptions options;
    options.directory = tree.path();
    std::vector<std::string> arguments = {"-w", VANTOSET_PATH};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::ChildResult result = testing::runChild("/usr/bin/setsid", arguments, options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
  }
}

}  // namespace
}  // namespace vantorel::editor
