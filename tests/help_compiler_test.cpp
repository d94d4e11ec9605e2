/*
 * Compiles help sources into help-file bytes and checks both outcomes: good sources are read back
 * through HelpFile, while bad ones must give exact messages at exact lines and no bytes. The
 * command-line program is then run as a child in a temporary directory, where its output, exit
 * codes and files are compared with the same expectations. Last, the help file built for the
 * editor must equal a fresh compile of its source. Several limits in the messages are those of the
 * reader and the help window, so a change there has to be matched here.
 */
#include "help_compiler/help_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/formats/help_file.h"
#include "support/child_process.h"
#include "support/help_pages.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::ChildOptions;
using testing::ShownPage;
using testing::runChild;
using testing::shownPages;
using testing::TempDir;

// Goes through a real file because HelpFile opens a path; dir must outlive the call's use, and a
// second call with the same dir overwrites OUT.HLP.
std::unique_ptr<HelpFile> openBytes(const TempDir& dir, const std::string& bytes) {
  dir.write("OUT.HLP", bytes);
  return HelpFile::open(dir.file("OUT.HLP"));
}

TEST(HelpCompilerTest, ASourceReadsBackThroughTheProgramsReader) {
  // The source mixes LF and CR LF line ends, trailing spaces, blank lines before a command and a
  // keyword in another case, all of which must come out in one normal form.
  const std::string source =
      ".# The editor's help, in short.\n"
      ".category 1 Main Screen\r\n"
      "Welcome.\r\n"
      "  See ^Colour Codes^ or ^main screen^.   \n"
      "\n"
      ".page\n"
      "..dotted line\n"
      "\tTabbed, 5^^2 \xE2\x94\x80\xE2\x94\x80 \xC3\xA9\n"  // ── é
      "\n"
      "\n"
      ".category 65535 Colour Codes\n"
      ".page\n"
      ".page\n"
      "Third page.\n";
  const CompiledHelp help = compileHelpSource(source);
  // The streamed message is evaluated only when the check fails, so errors[0] is not touched while
  // errors is empty.
  ASSERT_TRUE(help.errors.empty()) << help.errors[0].line << ": " << help.errors[0].message;
  EXPECT_EQ(help.bytes.substr(0, 4), "*I\r\n");
  // An index entry has 36 bytes: 2 of category, 30 of name and 4 of text offset. Two categories
  // fill the first two after the 4-byte marker line, so the third must be the end marker, with
  // zeros and an offset of all ones.
  EXPECT_EQ(help.bytes.substr(4 + 2 * 36, 36), std::string(32, '\0') + std::string(4, '\xFF'));

  TempDir dir;
  std::unique_ptr<HelpFile> file = openBytes(dir, help.bytes);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(helpEntryName(*file->findCategory(1)), "Main Screen");
  EXPECT_EQ(file->findCategory("colour codes")->category, 65535);

  const std::vector<ShownPage> main = shownPages(*file, 1);
  ASSERT_EQ(main.size(), 2u);
  // The trailing spaces and the blank line before .page are gone, and both lines end in CR LF
  // whatever the source had.
  EXPECT_EQ(main[0].lines, (std::vector<std::string>{"Welcome.\r\n",
                                                    "  See Colour Codes or main screen.\r\n"}));
  // Columns count the text as shown, without carets: two spaces and "See " put the first keyword
  // at 6, and its 12 characters plus " or " put the next at 22.
  EXPECT_EQ(main[0].keywords,
            (std::vector<HelpKeyword>{{1, 6, "Colour Codes"}, {1, 22, "main screen"}}));
  EXPECT_FALSE(main[0].last);
  // The doubled dot and doubled caret each shrink to one, the tab stays a tab, and the UTF-8
  // characters become single code page 437 bytes.
  EXPECT_EQ(main[1].lines, (std::vector<std::string>{".dotted line\r\n",
                                                    "\tTabbed, 5^2 \xC4\xC4 \x82\r\n"}));
  EXPECT_TRUE(main[1].last);

  const std::vector<ShownPage> colours = shownPages(*file, 65535);
  // Each .page starts a new page even if nothing stands before it, so two in a row after .category
  // leave two empty pages ahead of the text.
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_TRUE(colours[0].lines.empty());
  EXPECT_TRUE(colours[1].lines.empty());
  EXPECT_EQ(colours[2].lines, std::vector<std::string>{"Third page.\r\n"});
  EXPECT_TRUE(colours[2].last);
}

TEST(HelpCompilerTest, APageOfSixteenLinesOf62ColumnsAndTwentyKeywordsFits) {
  std::string source = ".category 1 K\n";
  // Fourteen full lines and two lines of ten keywords make exactly 16 lines and 20 keywords, the
  // largest page allowed.
  for (int i = 0; i < 14; ++i) source += std::string(62, 'x') + "\n";
  for (int i = 0; i < 20; ++i) source += i % 10 == 9 ? "^K^\n" : "^K^ ";
  // The tab moves from column 7 to 8, and 54 more characters reach 62, the widest line that fits.
  source += ".category 2 Tabs\n" + std::string(7, 'x') + "\t" + std::string(54, 'y') + "\n";
  const CompiledHelp help = compileHelpSource(source);
  EXPECT_TRUE(help.errors.empty()) << help.errors[0].line << ": " << help.errors[0].message;
}

TEST(HelpCompilerTest, EachFaultIsReportedAtItsLine) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<HelpSourceError> errors;
  };
  const std::string sixteen = [] {
    std::string lines;
    for (int i = 0; i < 16; ++i) lines += "line\n";
    return lines;
  }();
  std::string keywords;
  for (int i = 0; i < 7; ++i) keywords += "^A^ ^A^ ^A^\n";
  const Case cases[] = {
      {"nothing", "\n.# only a comment\n", {{0, "no categories: a help file needs one"}}},
      {"duplicate number",
       ".category 3 First\n.category 3 Second\n",
       {{2, "category 3 is defined twice (first at line 1)"}}},
      {"duplicate name in another case",
       ".category 3 First Name\nx\n.category 4 FIRST NAME\n",
       {{3, "category name \"FIRST NAME\" is used twice (first at line 1)"}}},
      {"a name of 30 characters",
       ".category 3 " + std::string(30, 'n') + "\n",
       {{1, "category name \"" + std::string(30, 'n') + "\" has 30 characters; at most 29 fit"}}},
      {"no name", ".category 3\n", {{1, "category 3 has no name"}}},
      {"number 0", ".category 0 Zero\n",
       {{1, "category number 0 is out of range: 1 to 65535 (0 means no category)"}}},
      {"number too large", ".category 65536 Big\n",
       {{1, "category number 65536 is out of range: 1 to 65535 (0 means no category)"}}},
      {"no number", ".category Name\n", {{1, "expected .category NUMBER NAME"}}},
      {"unpaired caret",
       ".category 1 A\nfine ^A^ and 2^^3\nbroken ^A\n",
       {{3, "unpaired ^ (a keyword begins and ends on its line; ^^ shows a caret)"}}},
      {"twenty-one keywords", ".category 1 A\n" + keywords,
       {{8, "page has 21 keywords; at most 20 can be selected (start a new page with .page)"}}},
      {"a line that needs wrapping",
       ".category 1 A\n" + std::string(63, 'w') + "\n",
       {{2, "line is 63 columns wide; the help window shows 62 without wrapping"}}},
      {"a tab past the window's edge",
       ".category 1 A\n" + std::string(60, 'w') + "\tx\n",
       {{2, "line is 65 columns wide; the help window shows 62 without wrapping"}}},
      {"carets that make a line too long to read in one piece",
       ".category 1 A\n" + std::string(50, 'w') + std::string(28, '^') + "\n",
       {{2, "line is 78 bytes with its carets; at most 77 are read as one line"}}},
      {"seventeen lines", ".category 1 A\n" + sixteen + "one more\n",
       {{18, "page has 17 lines; the help window shows 16 (start a new page with .page)"}}},
      {"a keyword after a tab",
       ".category 1 A\nx\t^A^\n",
       {{2, "keyword \"A\" follows a tab, so its highlight would stand apart from it"}}},
      {"a keyword without its category",
       ".category 1 A\nsee ^Nowhere^\n",
       {{2, "keyword \"Nowhere\" names no category"}}},
      {"marker lines", ".category 1 A\n*p\n*E\n",
       {{2, "a line that reads *P would be taken for a marker line"},
        {3, "a line that reads *E would be taken for a marker line"}}},
      {"text before the first category", "stray\n.category 1 A\n",
       {{1, "text before the first .category"}}},
      {"unknown command", ".category 1 A\n.pgae\n",
       {{2, "unknown command \".pgae\" (a text line that starts with a dot is written with two)"}}},
      {"page with an argument", ".category 1 A\n.page 2\n", {{2, ".page takes nothing after it"}}},
      {"not UTF-8", ".category 1 A\nab\xFF\n", {{2, "not UTF-8 text at byte 3 of the line"}}},
      {"not in the code page", ".category 1 A\n\xE2\x82\xAC\n",  // €
       {{2, "character U+20AC is not in code page 437"}}},
      {"a control character", ".category 1 A\nbell\x07\n",
       {{2, "control character U+0007 is not allowed in help text"}}},
      {"a glyph whose byte acts", ".category 1 A\n\xE2\x99\xAA\n",  // ♪ is byte 0x0D
       {{2, "character \"\xE2\x99\xAA\" cannot be shown: its byte acts as a control character"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledHelp help = compileHelpSource(c.source);
    // One error is enough to leave no bytes at all, so a caller cannot write a partial help file.
    EXPECT_TRUE(help.bytes.empty());
    // Equal counts mean that a fault must not draw further errors after it; the check also keeps
    // the indexing below in range.
    ASSERT_EQ(help.errors.size(), c.errors.size());
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(help.errors[i].line, c.errors[i].line);
      EXPECT_EQ(help.errors[i].message, c.errors[i].message);
    }
  }
}

TEST(HelpCompilerTest, ErrorsAreNamedByFileAndLine) {
  EXPECT_EQ(formatHelpSourceError("help/x.txt", {12, "unpaired ^"}), "help/x.txt:12: unpaired ^");
  EXPECT_EQ(formatHelpSourceError("help/x.txt", {0, "no categories"}), "help/x.txt: no categories");
}

TEST(HelpCompilerProgramTest, ReportsErrorsWritesNothingOrWritesTheHelpFile) {
  TempDir dir;
  ChildOptions in;
  in.directory = dir.path();
  // Two separate faults, to show that the first does not stop the compiler from reporting the
  // second.
  dir.write("bad.txt", ".category 1 A\n.category 1 B\nsee ^C^\n");
  testing::ChildResult run = runChild(VANTOHELP_PATH, {"bad.txt", "OUT.HLP"}, in);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "bad.txt:2: category 1 is defined twice (first at line 1)\n"
            "bad.txt:3: keyword \"C\" names no category\n");
  EXPECT_FALSE(dir.exists("OUT.HLP"));
  // A failed run must leave no temporary file behind either.
  EXPECT_FALSE(dir.exists("OUT.HLP.tmp"));

  const std::string good = ".category 1 A\nsee ^A^\n";
  dir.write("good.txt", good);
  run = runChild(VANTOHELP_PATH, {"good.txt", "OUT.HLP"}, in);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(dir.read("OUT.HLP"), compileHelpSource(good).bytes);

  // Exit code 2 is for a wrong call or an unreadable source, as opposed to 1 for errors within the
  // source.
  EXPECT_EQ(runChild(VANTOHELP_PATH, {"good.txt"}, in).exitCode, 2);
  run = runChild(VANTOHELP_PATH, {"missing.txt", "OUT.HLP"}, in);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "vantohelp: cannot read missing.txt: No such file or directory\n");
}

TEST(HelpCompilerProgramTest, ASourceThatIsNoFileIsNamedWithTheReasonAndExitCode2) {
  TempDir dir;
  ChildOptions in;
  in.directory = dir.path();
  dir.makeDir("help");
  struct Case {
    const char* source;
    const char* message;
  };
  // Directories can be opened for reading but not read as text, and /dev/zero never ends, so
  // reading it to its end would not finish.
  const Case cases[] = {
      {"missing.txt", "vantohelp: cannot read missing.txt: No such file or directory\n"},
      {"help", "vantohelp: cannot read help: Is a directory\n"},
      {".", "vantohelp: cannot read .: Is a directory\n"},
      {"/dev/zero", "vantohelp: cannot read /dev/zero: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    const testing::ChildResult run = runChild(VANTOHELP_PATH, {c.source, "OUT.HLP"}, in);
    EXPECT_EQ(run.exitCode, 2) << c.source;
    // A signal of 0 tells an orderly exit from a crash or a kill.
    EXPECT_EQ(run.signal, 0) << c.source;
    EXPECT_EQ(run.output, c.message);
    EXPECT_FALSE(dir.exists("OUT.HLP")) << c.source;
    EXPECT_FALSE(dir.exists("OUT.HLP.tmp")) << c.source;
  }
}

TEST(EditorHelpFileTest, TheBuiltHelpFileIsUpToDateAndHasEveryCategoryOfTheEditor) {
  std::ifstream source(VANTOSET_HELP_SOURCE, std::ios::binary);
  ASSERT_TRUE(source) << VANTOSET_HELP_SOURCE;
  const std::string text{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
  const CompiledHelp help = compileHelpSource(text);
  ASSERT_TRUE(help.errors.empty()) << help.errors[0].line << ": " << help.errors[0].message;
  std::ifstream built(VANTOSET_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(built) << VANTOSET_HELP_FILE;
  // Comparing every byte makes this fail when the source or the compiler changed and the help file
  // was not built again.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()),
            help.bytes);

  std::unique_ptr<HelpFile> file = HelpFile::open(VANTOSET_HELP_FILE);
  ASSERT_NE(file, nullptr);
  for (int category = 1; category <= 14; ++category) {
    SCOPED_TRACE("category " + std::to_string(category));
    const std::vector<ShownPage> pages = shownPages(*file, category);
    ASSERT_FALSE(pages.empty());
    // The compiler accepts a category whose first page is empty, so the editor's own text has to
    // be checked for it here.
    EXPECT_FALSE(pages[0].lines.empty());
  }
}

}  // namespace
}  // namespace vantorel
