// The command-line conventions the four programs share: --help and -h on
// standard output with exit code 0, --version and -V wherever they stand, and
// a wrong command line as one line on standard error with exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/process/version.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

enum class Stream { Out, Err };

// One command line and its expected answer. The stream is part of the answer: help and version
// must come on standard output, where they can be piped, and errors on standard error.
struct Case {
  const char* program;
  std::vector<std::string> arguments;
  int exitCode;
  Stream stream;          // the stream that has the text; the other stays empty
  std::string firstLine;  // its first line that is not empty
};

// Leading empty lines are skipped: "\n\nusage: x\nmore" gives "usage: x". Text that is empty or
// only line ends gives "". Without a closing line end, find() returns npos and substr() takes all
// that is left.
std::string firstLineOf(const std::string& text) {
  std::size_t from = text.find_first_not_of('\n');
  if (from == std::string::npos) return "";
  return text.substr(from, text.find('\n', from) - from);
}

std::string version(const std::string& program) {
  return program + " (Vantorel) " + std::string(programVersion());
}

TEST(CommandLine, EachProgramAnswersEachArgumentListOnItsStream) {
  const std::string vantorunVersion = version("vantorun");
  const std::string vantosetVersion = version("vantoset");
  const std::string vantoviewVersion = version("vantoview");
  const std::string vantohelpVersion = version("vantohelp");
  // The rows also pin which argument wins: --help and --version are answered even after a wrong
  // option or a file that does not exist, but after "--" the word --version is a file name, and
  // failing to open it gives exit code 1. Without arguments vantorun gives its syntax on standard
  // output, yet with exit code 2.
  const Case cases[] = {
      {VANTORUN_PATH, {}, 2, Stream::Out,
       "Syntax:  VANTORUN  [nnn] - where nnn is node id to be processed"},
      {VANTORUN_PATH, {"--help"}, 0, Stream::Out, "usage: vantorun NODE [F]"},
      {VANTORUN_PATH, {"-h"}, 0, Stream::Out, "usage: vantorun NODE [F]"},
      {VANTORUN_PATH, {"001", "F", "--help"}, 0, Stream::Out, "usage: vantorun NODE [F]"},
      {VANTORUN_PATH, {"--version"}, 0, Stream::Out, vantorunVersion},
      {VANTORUN_PATH, {"-V"}, 0, Stream::Out, vantorunVersion},
      {VANTORUN_PATH, {"001", "--version"}, 0, Stream::Out, vantorunVersion},
      {VANTORUN_PATH, {"001", "F", "-V"}, 0, Stream::Out, vantorunVersion},
      {VANTORUN_PATH, {"-x"}, 2, Stream::Err, "vantorun: unknown option -x; try 'vantorun --help'"},
      {VANTORUN_PATH, {"1234"}, 2, Stream::Err,
       "vantorun: \"1234\" is not a node id: one to three characters, no / or \\; "
       "try 'vantorun --help'"},
      {VANTOSET_PATH, {}, 1, Stream::Err, "vantoset needs a terminal of at least 80 x 25 to run in"},
      {VANTOSET_PATH, {"--help"}, 0, Stream::Out, "usage: vantoset"},
      {VANTOSET_PATH, {"-h"}, 0, Stream::Out, "usage: vantoset"},
      {VANTOSET_PATH, {"--version"}, 0, Stream::Out, vantosetVersion},
      {VANTOSET_PATH, {"word", "-V"}, 0, Stream::Out, vantosetVersion},
      {VANTOSET_PATH, {"-x"}, 2, Stream::Err, "vantoset: unknown option -x; try 'vantoset --help'"},
      {VANTOVIEW_PATH, {"--help"}, 0, Stream::Out, "usage: vantoview [--ansi | --utf8 | --html | --text | --png PICTURE]"},
      {VANTOVIEW_PATH, {"--pdf", "-h"}, 0, Stream::Out,
       "usage: vantoview [--ansi | --utf8 | --html | --text | --png PICTURE]"},
      {VANTOVIEW_PATH, {"-V"}, 0, Stream::Out, vantoviewVersion},
      {VANTOVIEW_PATH, {"NOPE.BBS", "--version"}, 0, Stream::Out, vantoviewVersion},
      {VANTOVIEW_PATH, {}, 2, Stream::Err, "vantoview: no FILE given; try 'vantoview --help'"},
      {VANTOVIEW_PATH, {"--pdf", "NOPE.BBS"}, 2, Stream::Err,
       "vantoview: unknown option --pdf; try 'vantoview --help'"},
      {VANTOVIEW_PATH, {"--", "--version"}, 1, Stream::Err,
       "vantoview: cannot open --version: No such file or directory"},
      {VANTOHELP_PATH, {"--help"}, 0, Stream::Out, "usage: vantohelp SOURCE OUTPUT"},
      {VANTOHELP_PATH, {"-h"}, 0, Stream::Out, "usage: vantohelp SOURCE OUTPUT"},
      {VANTOHELP_PATH, {"--version"}, 0, Stream::Out, vantohelpVersion},
      {VANTOHELP_PATH, {"A", "B", "-V"}, 0, Stream::Out, vantohelpVersion},
      {VANTOHELP_PATH, {}, 2, Stream::Err,
       "vantohelp: SOURCE and OUTPUT are needed; try 'vantohelp --help'"},
      {VANTOHELP_PATH, {"A", "B", "C"}, 2, Stream::Err,
       "vantohelp: only SOURCE and OUTPUT may be given; try 'vantohelp --help'"},
      {VANTOHELP_PATH, {"-x", "B"}, 2, Stream::Err,
       "vantohelp: unknown option -x; try 'vantohelp --help'"},
  };
  for (const Case& c : cases) {
    std::string trace = c.program;
    for (const std::string& a : c.arguments) trace += " " + a;
    // Names the command line in each failure, since all rows share the checks below.
    SCOPED_TRACE(trace);
    // A fresh directory for each row, so out.txt and err.txt cannot hold text of the row before.
    testing::TempDir tree;
    testing::ChildOptions options;
    options.directory = tree.path();
    // A new session, so that no program finds a terminal.
    std::vector<std::string> arguments = {"-w", "/bin/sh", "-c",
                                          "exec \"$0\" \"$@\" >out.txt 2>err.txt", c.program};
    // The shell takes the word after its script, the program, as $0 and these as "$@", so each
    // argument arrives unsplit. Through exec the program replaces the shell, and -w makes setsid
    // wait for it and return its exit code. The redirections keep the two streams apart for the
    // checks below.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::ChildResult result = testing::runChild("/usr/bin/setsid", arguments, options);
    // A mismatch does not end the loop, so the remaining rows are still run.
    EXPECT_EQ(result.exitCode, c.exitCode);
    const std::string out = tree.read("out.txt");
    const std::string err = tree.read("err.txt");
    const std::string& text = c.stream == Stream::Out ? out : err;
    EXPECT_EQ(firstLineOf(text), c.firstLine);
    EXPECT_EQ(c.stream == Stream::Out ? err : out, "");
    // A usage error is one line, not the whole help.
    if (c.exitCode == 2 && c.stream == Stream::Err) {
      // Only for errors on standard error: vantorun's syntax text also has exit code 2 but is on
      // standard output, and its row compares just the first line.
      EXPECT_EQ(text, c.firstLine + "\n");
    }
  }
}

TEST(CommandLine, TheListersHelpNamesTheNoWaitArgument) {
  testing::TempDir tree;
  testing::ChildOptions options;
  options.directory = tree.path();
  const testing::ChildResult result = testing::runChild(VANTORUN_PATH, {"--help"}, options);
  EXPECT_EQ(result.exitCode, 0);
  // The leading spaces and the gap are part of the match, so the layout of the help's columns is
  // pinned with its words.
  EXPECT_NE(result.output.find("  F              F or f skips the timed key waits"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("such as FF, leaves them on"), std::string::npos) << result.output;
  // The directory is empty; asking for help there must not bring up a complaint about a file that
  // could not be opened.
  EXPECT_EQ(result.output.find("Unable to open"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
