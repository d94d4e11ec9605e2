// vantoview's written forms as a program: one page of a file, SAUCE records
// read (title, width, iCE flag, data end) and written (--ansi), --text and
// the --png picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/files/file.h"
#include "common/terminal/memory_port.h"
#include "support/child_process.h"
#include "support/png_image.h"
#include "support/temp_dir.h"
#include "viewer/pager.h"
#include "viewer/sauce.h"
#include "viewer/viewer.h"

namespace vantorel::viewer {
namespace {

using testing::ChildResult;
using testing::TempDir;

// The options are taken by value and their directory is overwritten, so a caller sets limits,
// signals or environment but not where the program runs. File names in the arguments can therefore
// be relative to dir.
ChildResult view(const std::vector<std::string>& arguments, const TempDir& dir,
                 testing::ChildOptions options = {}) {
  options.directory = dir.path();
  return testing::runChild(VANTOVIEW_PATH, arguments, options);
}

// A shell line run in dir with $0 the program.
ChildResult viewThroughShell(const std::string& script, const TempDir& dir) {
  // In a pipeline the shell's exit status is that of the last command, so the exit code seen by a
  // test is the viewer's and not that of the cat before it.
  testing::ChildOptions options;
  options.directory = dir.path();
  return testing::runChild("/bin/sh", {"-c", script, VANTOVIEW_PATH}, options);
}

// A SAUCE record for input files; with ctrlZ false the record follows the
// data at once.
std::string record(const SauceFields& fields, bool ctrlZ = true) {
  // sauceRecord puts the Ctrl-Z first, in the same string as the record, so dropping one byte
  // leaves the bare record.
  const std::string bytes = sauceRecord(fields);
  return ctrlZ ? bytes : bytes.substr(1);
}

// The art of an --ansi output: the bytes before the Ctrl-Z.
std::string artOf(const std::string& ansi) { return ansi.substr(0, ansi.find('\x1A')); }

// The parameters of every SGR sequence in text.
std::vector<int> sgrParams(const std::string& text) {
  std::vector<int> params;
  // The search goes on just past the introducer, not past the whole sequence, so a sequence that
  // is skipped costs nothing: the next introducer is still found.
  for (std::size_t at = text.find("\033["); at != std::string::npos; at = text.find("\033[", at + 2)) {
    // The parameters run up to the first byte that is neither a digit nor a semicolon. For SGR
    // that byte is 'm'; a cursor move, or a private sequence that stops at '?', fails the test
    // below, and so does a sequence cut off by the end of the text.
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') continue;
    // The added semicolon closes the last parameter, so the loop needs no special case for it:
    // "5;41" becomes "5;41;" and gives 5 and 41.
    std::string body = text.substr(at + 2, end - at - 2) + ";";
    // Each round takes the number before the first semicolon and erases both. An empty parameter
    // counts as 0, as SGR has it, which also keeps std::stoi from throwing on an empty string: a
    // bare "\033[m" gives a single 0.
    for (std::size_t semi; (semi = body.find(';')) != std::string::npos; body.erase(0, semi + 1))
      params.push_back(semi == 0 ? 0 : std::stoi(body.substr(0, semi)));
  }
  return params;
}

// The forms that are compared as captured output. --png takes a file name as well, so the tests
// run it separately.
const std::vector<std::string> FORMS = {"--ansi", "--utf8", "--html", "--text"};

// Each page is compared with a second file holding just that page's bytes. Every page opens with
// its own colour code, because colours hold across a clear and a page without one would start
// differently in the two files.
TEST(ViewerArtFormsTest, APageAloneIsWrittenAsAFileOfThatPageWouldBe) {
  TempDir dir;
  // Three pages: the clear right after a clear makes none.
  dir.write("P.BBS", "@1E@one\r\n@CLS@@1F@two\r\nand more\r\n@CLS@@CLS@@4E@three\r\n");
  const std::string pages[] = {"@1E@one\r\n", "@1F@two\r\nand more\r\n", "@4E@three\r\n"};
  for (int page = 1; page <= 3; ++page) {
    TempDir alone;
    alone.write("P.BBS", pages[page - 1]);
    for (const std::string& form : FORMS) {
      SCOPED_TRACE(form + " page " + std::to_string(page));
      const ChildResult picked = view({form, "--page", std::to_string(page), "P.BBS"}, dir);
      const ChildResult expected = view({form, "P.BBS"}, alone);
      ASSERT_EQ(picked.exitCode, EXIT_OK) << picked.output;
      // The record is dated from the file's modification time, which the two files need not share,
      // so just the art is compared byte for byte and the record's line count is checked on its
      // own.
      if (form == "--ansi") {
        EXPECT_EQ(artOf(picked.output), artOf(expected.output));
        const std::optional<Sauce> sauce = readSauce(picked.output);
        ASSERT_TRUE(sauce);
        EXPECT_EQ(sauce->lines, page == 2 ? 2 : 1);
      } else {
        EXPECT_EQ(picked.output, expected.output);
      }
    }
    // The picture of the page alone.
    ASSERT_EQ(view({"--png", "picked.png", "--page", std::to_string(page), "P.BBS"}, dir).exitCode, EXIT_OK);
    ASSERT_EQ(view({"--png", "alone.png", "P.BBS"}, alone).exitCode, EXIT_OK);
    testing::RgbImage picked, expected;
    ASSERT_TRUE(testing::loadPng(dir.file("picked.png"), picked));
    ASSERT_TRUE(testing::loadPng(alone.file("alone.png"), expected));
    // A text row is 16 pixels high and the picture is cut to the rows in use: page 2 has two rows,
    // so 32 pixels, and the others 16.
    EXPECT_EQ(picked.height, (page == 2 ? 2 : 1) * 16);
    EXPECT_EQ(picked.rgb, expected.rgb) << "page " << page;
  }
  // Past the last page, in every form and in the pager's count.
  std::vector<std::vector<std::string>> pastTheEnd;
  // Page 4 is the first one past the end, since the doubled clear does not count as a page of its
  // own.
  for (const std::string& form : FORMS) pastTheEnd.push_back({form, "--page", "4", "P.BBS"});
  pastTheEnd.push_back({"--png", "late.png", "--page", "4", "P.BBS"});
  for (const auto& arguments : pastTheEnd) {
    const ChildResult result = view(arguments, dir);
    EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED) << arguments[0];
    EXPECT_EQ(result.output, "vantoview: P.BBS has 3 pages\n") << arguments[0];
  }
  // The page is found to be missing without an empty or partial picture staying behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("late.png")));
}

TEST(ViewerArtFormsTest, TextIsTheCharactersAloneWithoutEscapes) {
  TempDir dir;
  // The input mixes @ codes, an ANSI colour change in mid-line, a clear and code page 437 box
  // characters. The colours and the clear must leave no trace, and C9 CD BB must come out as
  // U+2554, U+2550 and U+2557.
  dir.write("T.BBS", "@1E@Hello \x1b[1;31mcaller\r\n@CLS@\xC9\xCD\xBB\r\n");
  testing::ChildOptions options;
  // The expected text is UTF-8, so the locale is set here instead of being left to the machine
  // that runs the tests.
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  const ChildResult result = view({"--text", "T.BBS"}, dir, options);
  EXPECT_EQ(result.exitCode, EXIT_OK);
  EXPECT_EQ(result.output, "Hello caller\n\u2554\u2550\u2557\n");
}

TEST(ViewerArtFormsTest, TheSauceTitleNamesTheHtmlPage) {
  TempDir dir;
  SauceFields fields;
  // 0x82 is an e with an acute accent in code page 437, and the angle brackets would break the
  // page's markup if they were not escaped.
  fields.title = "Caf\x82 <Welcome>";
  dir.write("W.ANS", "hi\r\n" + record(fields));
  const ChildResult fromFile = view({"--html", "W.ANS"}, dir);
  EXPECT_EQ(fromFile.exitCode, EXIT_OK);
  EXPECT_NE(fromFile.output.find("<title>Caf\u00e9 &lt;Welcome&gt;</title>"), std::string::npos);
  // From a pipe too: the copy of standard input is read for its record.
  const ChildResult fromPipe = viewThroughShell("cat W.ANS | \"$0\" --html -", dir);
  // The whole output can be compared because the title stands where the file's name would, and the
  // two runs are given different names.
  EXPECT_EQ(fromPipe.output, fromFile.output);
  // Without a title the file's name stands.
  dir.write("N.ANS", "hi\r\n" + record(SauceFields{}));
  EXPECT_NE(view({"--html", "N.ANS"}, dir).output.find("<title>N.ANS</title>"), std::string::npos);
}

TEST(ViewerArtFormsTest, TheSauceWidthIsTheScreensWidth) {
  TempDir dir;
  // 100 characters fit in one row of 132 columns but not in one of 80, so the same line tells the
  // two widths apart.
  const std::string line(100, 'x');
  SauceFields wide;
  wide.width = 132;
  dir.write("WIDE.ANS", line + "\r\n" + record(wide));
  dir.write("NARROW.ANS", line + "\r\n" + record(SauceFields{}));
  // One row of the screen is one line of the page's HTML, on a screen as wide.
  const std::string wideHtml = view({"--html", "WIDE.ANS"}, dir).output;
  // The line breaks on both sides show that the row holds the 100 characters and no padding or
  // neighbour.
  EXPECT_NE(wideHtml.find("\n" + line + "\n"), std::string::npos);
  EXPECT_NE(wideHtml.find("width:132ch;"), std::string::npos);
  // 80 columns: the row is full and the rest wraps onto the next.
  const std::string narrow = view({"--html", "NARROW.ANS"}, dir).output;
  EXPECT_NE(narrow.find("width:80ch;"), std::string::npos);
  EXPECT_EQ(narrow.find(line), std::string::npos);
  EXPECT_NE(narrow.find("\n" + std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n"), std::string::npos);
  ASSERT_EQ(view({"--png", "wide.png", "WIDE.ANS"}, dir).exitCode, EXIT_OK);
  testing::RgbImage picture;
  ASSERT_TRUE(testing::loadPng(dir.file("wide.png"), picture));
  // Cells are 8 pixels wide unless nine are asked for, so 132 columns make 1056 pixels.
  EXPECT_EQ(picture.width, 132 * 8);
  EXPECT_EQ(picture.height, 16);
  const std::optional<Sauce> written = readSauce(view({"--ansi", "WIDE.ANS"}, dir).output);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 132);
}

TEST(ViewerArtFormsTest, TheSauceIceFlagTurnsBrightBackgroundsOn) {
  TempDir dir;
  // SGR 5 sets the blink bit and 41 a red background. With iCE colours the same bit means a bright
  // background, so one piece of art must come out in two ways.
  const std::string art = "\x1b[5;41mX\x1b[0m\r\n";
  SauceFields ice;
  ice.ice = true;
  dir.write("ICE.ANS", art + record(ice));
  dir.write("BLINK.ANS", art + record(SauceFields{}));
  struct Case {
    std::vector<std::string> arguments;
    bool bright;
  };
  // The last case shows that --ice on the command line is enough when the record does not have the
  // flag.
  const Case cases[] = {
      {{"--utf8", "ICE.ANS"}, true},
      {{"--utf8", "BLINK.ANS"}, false},
      {{"--utf8", "--ice", "BLINK.ANS"}, true},
  };
  for (const Case& c : cases) {
    const std::vector<int> params = sgrParams(view(c.arguments, dir).output);
    // 101 is SGR for a bright red background, the bright partner of 41.
    const bool bright = std::find(params.begin(), params.end(), 101) != params.end();
    const bool blink = std::find(params.begin(), params.end(), 5) != params.end();
    EXPECT_EQ(bright, c.bright) << c.arguments.back() << " " << c.arguments.size();
    // Exactly one of the two may appear: a bit that is read as brightness must not be written as
    // blinking too.
    EXPECT_EQ(blink, !c.bright) << c.arguments.back() << " " << c.arguments.size();
  }
  const std::optional<Sauce> written = readSauce(view({"--ansi", "ICE.ANS"}, dir).output);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->ice);
}

TEST(ViewerArtFormsTest, AnsiEndsWithASauceRecordOfWhatItWrote) {
  TempDir dir;
  dir.write("HELLO.ANS", "@1E@Hello\r\n@07@caller\r\n@CLS@again\r\n");
  // 2024-02-29 12:00 UTC.
  const timeval times[2] = {{1709208000, 0}, {1709208000, 0}};
  // Noon UTC is the same calendar day in any zone less than twelve hours away, and the leap day
  // makes a wrong date calculation show.
  ASSERT_EQ(::utimes(dir.file("HELLO.ANS").c_str(), times), 0);
  const ChildResult first = view({"--ansi", "--ice", "HELLO.ANS"}, dir);
  ASSERT_EQ(first.exitCode, EXIT_OK);
  // A second run must give the same bytes, so nothing in the record may depend on the time of the
  // run.
  EXPECT_EQ(view({"--ansi", "--ice", "HELLO.ANS"}, dir).output, first.output);
  const std::size_t ctrlZ = first.output.find('\x1A');
  // The output is the art, one Ctrl-Z and the record, with nothing between or after them.
  ASSERT_EQ(first.output.size(), ctrlZ + 1 + SAUCE_RECORD_SIZE);
  const std::optional<Sauce> sauce = readSauce(first.output);
  ASSERT_TRUE(sauce);
  // The input has no record, so the title falls back to the file's name while author and group
  // stay empty.
  EXPECT_EQ(sauce->title, "HELLO.ANS");
  EXPECT_EQ(sauce->author, "");
  EXPECT_EQ(sauce->group, "");
  EXPECT_EQ(sauce->date, "20240229");
  // The size counts the art without the Ctrl-Z, which makes it equal to the offset where the data
  // ends.
  EXPECT_EQ(sauce->fileSize, ctrlZ);
  EXPECT_EQ(sauce->dataType, SAUCE_DATA_CHARACTER);
  EXPECT_EQ(sauce->fileType, SAUCE_FILE_ANSI);
  EXPECT_EQ(sauce->width, 80);
  // Rows are counted across the clear: two before it and one after.
  EXPECT_EQ(sauce->lines, 3);
  EXPECT_TRUE(sauce->ice);
  EXPECT_EQ(sauce->letterSpacing, LetterSpacing::None);
  EXPECT_EQ(sauce->font, "IBM VGA");
  EXPECT_EQ(sauce->dataEnd, ctrlZ);

  // The input's own record is carried over.
  SauceFields fields;
  // Each of these values differs from what the program would fill in by itself, such as the file's
  // name for the title or its modification time for the date.
  fields.title = "Welcome";
  fields.author = "Sysop";
  fields.group = "Vantorel";
  fields.date = "19940101";
  fields.letterSpacing = LetterSpacing::Nine;
  dir.write("W.ANS", "hi\r\n" + record(fields));
  const std::optional<Sauce> carried = readSauce(view({"--ansi", "W.ANS"}, dir).output);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->title, "Welcome");
  EXPECT_EQ(carried->author, "Sysop");
  EXPECT_EQ(carried->group, "Vantorel");
  EXPECT_EQ(carried->date, "19940101");
  EXPECT_EQ(carried->letterSpacing, LetterSpacing::Nine);
  EXPECT_FALSE(carried->ice);

  // Standard input takes its date from SOURCE_DATE_EPOCH.
  testing::ChildOptions options;
  // The child is started directly because viewThroughShell takes no environment.
  options.directory = dir.path();
  options.environment = {{"SOURCE_DATE_EPOCH", "1709208000"}};
  const ChildResult piped =
      testing::runChild("/bin/sh", {"-c", "cat HELLO.ANS | \"$0\" --ansi -", VANTOVIEW_PATH}, options);
  const std::optional<Sauce> fromPipe = readSauce(piped.output);
  ASSERT_TRUE(fromPipe);
  EXPECT_EQ(fromPipe->date, "20240229");
  EXPECT_EQ(artOf(piped.output), artOf(view({"--ansi", "HELLO.ANS"}, dir).output));
}

TEST(ViewerArtFormsTest, NothingAfterTheSauceDataEndIsDrawnWithoutACtrlZ) {
  TempDir dir;
  // The record follows the line end at once, so no Ctrl-Z stops the reader, and the end of the
  // data has to come from finding the record. The loop tries this on a plain file and on a pipe.
  dir.write("NOZ.ANS", "art\r\n" + record(SauceFields{}, false));
  for (const std::string& script : {std::string("exec \"$0\" --text NOZ.ANS"),
                                    std::string("cat NOZ.ANS | \"$0\" --text -")}) {
    const ChildResult result = viewThroughShell(script, dir);
    EXPECT_EQ(result.exitCode, EXIT_OK);
    EXPECT_EQ(result.output, "art\n") << script;
  }
  // The output has a record of its own, but artOf cuts it off, so "SAUCE" would be found here if
  // the input's record had been drawn as text.
  EXPECT_EQ(artOf(view({"--ansi", "NOZ.ANS"}, dir).output).find("SAUCE"), std::string::npos);
}

TEST(ViewerArtFormsTest, PngIsTheVgaScreenInEightOrNinePixelCells) {
  TempDir dir;
  dir.write("C.BBS", "@1E@X\r\n\r\n@4F@Y\r\n");
  SauceFields nine;
  nine.letterSpacing = LetterSpacing::Nine;
  dir.write("NINE.ANS", "@1E@X\r\n" + record(nine));
  dir.write("EMPTY.BBS", "");
  struct Case {
    std::vector<std::string> arguments;
    int width;
    int height;
  };
  // Widths are 80 columns of 8 or 9 pixels. NINE.ANS gets its nine from the record, without --9px,
  // and an empty file still makes a picture one row high.
  const Case cases[] = {
      {{"--png", "c.png", "C.BBS"}, 640, 3 * 16},
      {{"--png", "c9.png", "--9px", "C.BBS"}, 720, 3 * 16},
      {{"--png", "n.png", "NINE.ANS"}, 720, 16},
      {{"--png", "e.png", "EMPTY.BBS"}, 640, 16},
  };
  for (const Case& c : cases) {
    const ChildResult result = view(c.arguments, dir);
    ASSERT_EQ(result.exitCode, EXIT_OK) << result.output;
    EXPECT_EQ(result.output, "");
    testing::RgbImage picture;
    ASSERT_TRUE(testing::loadPng(dir.file(c.arguments[1]), picture)) << c.arguments[1];
    EXPECT_EQ(picture.width, c.width) << c.arguments[1];
    EXPECT_EQ(picture.height, c.height) << c.arguments[1];
  }
  testing::RgbImage picture;
  ASSERT_TRUE(testing::loadPng(dir.file("c.png"), picture));
  // Yellow on blue, and bright white on red; the empty row black.
  EXPECT_EQ(testing::cellColours(picture, 8, 16, 0, 0), (std::set<std::uint32_t>{0x0000AA, 0xFFFF55}));
  EXPECT_EQ(testing::cellColours(picture, 8, 16, 1, 0), (std::set<std::uint32_t>{0x000000}));
  // Attribute 4F is background 4, 0xAA0000, under foreground F, 0xFFFFFF. A cell with a character
  // in it shows both colours and nothing else.
  EXPECT_EQ(testing::cellColours(picture, 8, 16, 2, 0), (std::set<std::uint32_t>{0xAA0000, 0xFFFFFF}));
  // "-" is standard output, the same picture; an existing file is replaced.
  const ChildResult toOutput = viewThroughShell("exec \"$0\" --png - C.BBS >out.png", dir);
  ASSERT_EQ(toOutput.exitCode, EXIT_OK);
  // The old content is no PNG, so the picture loading below proves that it was replaced and not
  // added to.
  dir.write("old.png", std::string(100000, 'z'));
  ASSERT_EQ(view({"--png", "old.png", "C.BBS"}, dir).exitCode, EXIT_OK);
  for (const char* name : {"out.png", "old.png"}) {
    testing::RgbImage again;
    ASSERT_TRUE(testing::loadPng(dir.file(name), again)) << name;
    EXPECT_EQ(again.rgb, picture.rgb) << name;
  }
}

TEST(ViewerArtFormsTest, APictureThatCannotBeWrittenIsAFailureAndLeavesNoFile) {
  TempDir dir;
  std::string screen;
  // 2000 cells, each with a background one step on from its left neighbour's: row 1, column 15
  // gives 16 % 16 = 0, so "@0F@#". The constant change keeps the picture well over the 1000 byte
  // limit used below. There are no line ends, as 80 cells fill a row.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) screen += "@" + std::string(1, "0123456789ABCDEF"[(row + col) % 16]) + "F@#";
  dir.write("FULL.BBS", screen);
  // On Linux every write to /dev/full fails with ENOSPC, so the open succeeds and the failure
  // comes while writing.
  const ChildResult full = view({"--png", "/dev/full", "FULL.BBS"}, dir);
  EXPECT_EQ(full.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(full.output, "vantoview: cannot write /dev/full: No space left on device\n");
  struct stat status {};
  ASSERT_EQ(::stat("/dev/full", &status), 0);
  // The cleanup after a failure must not remove the device or put a regular file in its place.
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  testing::ChildOptions options;
  options.fileSizeLimit = 1000;
  // Going over the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
  // the write fail with EFBIG instead, so the program can report the error and clean up.
  options.ignoredSignals = {SIGXFSZ};
  const ChildResult tooBig = view({"--png", "big.png", "FULL.BBS"}, dir, options);
  EXPECT_EQ(tooBig.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(tooBig.output, "vantoview: cannot write big.png: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("big.png")));

  // A picture that is there already stays whole when the new one fails, and
  // a new one takes its place, and its mode, only once it is whole.
  dir.write("old.png", "the old picture");
  ASSERT_EQ(::chmod(dir.file("old.png").c_str(), 0640), 0);
  EXPECT_EQ(view({"--png", "old.png", "FULL.BBS"}, dir, options).exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(dir.read("old.png"), "the old picture");
  // The same command without the limit, so the earlier failure must not have left anything that
  // stands in its way.
  ASSERT_EQ(view({"--png", "old.png", "FULL.BBS"}, dir).exitCode, EXIT_OK);
  testing::RgbImage picture;
  EXPECT_TRUE(testing::loadPng(dir.file("old.png"), picture));
  struct stat replaced {};
  ASSERT_EQ(::stat(dir.file("old.png").c_str(), &replaced), 0);
  // The mask drops the file type bits, leaving the permissions to compare with the 0640 set above.
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  // directory_iterator leaves out "." and "..", so a name that starts with a dot is a working
  // file. The check comes last to cover the failed runs as well as the one that succeeded.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
}

TEST(ViewerArtFormsTest, AFontThatCannotBeUsedIsNamedWithTheReason) {
  TempDir dir;
  dir.write("C.BBS", "x\r\n");
  dir.write("font.psf", "not a font at all");
  struct Case {
    std::string font;
    std::string message;
  };
  // One font is missing and gives the system's reason; the other can be read but has the wrong
  // content, which gives the program's own.
  const Case cases[] = {
      {dir.file("none.psf"), "vantoview: cannot use the font " + dir.file("none.psf") + ": No such file or directory\n"},
      {dir.file("font.psf"), "vantoview: cannot use the font " + dir.file("font.psf") + ": not a PSF font\n"},
  };
  for (const Case& c : cases) {
    testing::ChildOptions options;
    options.environment = {{"VANTOREL_VGA_FONT", c.font}};
    const ChildResult result = view({"--png", "c.png", "C.BBS"}, dir, options);
    EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
    EXPECT_EQ(result.output, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.png")));
  }
}

// The cells of a row of a screen as text.
std::string screenText(const kit::Screen& screen, int row, int columns) {
  std::string text;
  // One char per cell, so an offset in the string is a column of the screen.
  for (int col = 0; col < columns; ++col) text += static_cast<char>(screen.at(row, col).ch);
  return text;
}

TEST(ViewerArtFormsTest, ThePagerOpensAtThePageAskedForWithTheSauceTitleAndIce) {
  TempDir dir;
  SauceFields fields;
  fields.title = "Welcome";
  fields.ice = true;
  fields.width = 100;
  // No Ctrl-Z: the record is not drawn.
  dir.write("P.ANS", "one\r\n@CLS@\x1b[5;41mtwo\r\n@CLS@" + std::string(90, 'w') + "\r\n" +
                         record(fields, false));
  for (const int page : {2, 3}) {
    kit::MemoryPort port;
    // The key is queued beforehand because pageFile runs in this process and returns once the
    // pager has ended.
    port.key(kit::asciiKey('q'));
    // The descriptor is opened anew for each page, so every run reads from the start of the file,
    // and it is closed at the end of the round.
    const UniqueFd fd(openInputFile(dir.file("P.ANS")));
    EXPECT_EQ(pageFile(port, fd.get(), "P.ANS", page), EXIT_OK);
    const kit::Screen& screen = port.lastFrame();
    if (page == 2) {
      EXPECT_EQ(screenText(screen, 0, 3), "two");
      // Blink gives 0x80, the red background 0x40 and the default foreground 0x07, together 0xC7.
      // The flag checked next makes the high bit mean brightness.
      EXPECT_EQ(screen.at(0, 0).attr, 0xC7);
      EXPECT_TRUE(screen.brightBackgrounds);
    } else {
      // 100 columns: 80 of them shown, and the record nowhere.
      EXPECT_EQ(screenText(screen, 0, 80), std::string(80, 'w'));
      // At 80 columns the last ten of the 90 characters would wrap onto this row, so blanks show
      // both that the record's width is used and that its bytes are not drawn.
      EXPECT_EQ(screenText(screen, 1, 80), std::string(80, ' '));
    }
    EXPECT_NE(screenText(screen, STATUS_ROW, 80).find("Welcome"), std::string::npos);
    // The title stands in place of the file's name, not beside it.
    EXPECT_EQ(screenText(screen, STATUS_ROW, 80).find("P.ANS"), std::string::npos);
    EXPECT_TRUE(port.ended());
  }
  // No key is queued this time: the page is missing, so pageFile has to return without waiting for
  // one.
  kit::MemoryPort port;
  const UniqueFd fd(openInputFile(dir.file("P.ANS")));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pageFile(port, fd.get(), "P.ANS", 4), EXIT_FILE_FAILED);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vantoview: P.ANS has 3 pages\n");
  EXPECT_TRUE(port.ended());
}

}  // namespace
}  // namespace vantorel::viewer
