#include "viewer/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/file.h"
#include "common/terminal/memory_port.h"
#include "support/expected_pages.h"
#include "support/failing_allocation.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace vantorel::viewer {
namespace {

using kit::asciiKey;
namespace key = kit::key;

std::vector<Page> pagesOf(std::string_view text) {
  PageBuilder builder;
  DisplayDecoder decoder(builder);
  decoder.feed(text);
  decoder.finish();
  return builder.takePages();
}

std::string rowText(const Page& page, int row) {
  std::string text;
  for (const kit::Cell& cell : page.row(row)) text += static_cast<char>(cell.ch);
  return text;
}

// The attribute of each cell of a row, as hexadecimal digit pairs.
std::string rowAttrs(const kit::Screen& screen, int row, int from, int count) {
  std::string attrs;
  for (int c = from; c < from + count; ++c) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", screen.at(row, c).attr);
    attrs += pair;
  }
  return attrs;
}

std::string repeated(const char* pair, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += pair;
  return s;
}

TEST(PageBuilderTest, RowsWrapAtTheEightiethCellAndPagesStartAtClears) {
  const auto pages = pagesOf(std::string(81, 'a') + "\n" + std::string(80, 'b') + "\nc@CLS@@CLS@d\n\n");
  ASSERT_EQ(pages.size(), 2u);
  // The 80th cell of a row takes the cursor to the next row at once: a line
  // end after it leaves an empty row.
  ASSERT_EQ(pages[0].rows(), 5);
  EXPECT_EQ(rowText(pages[0], 0), std::string(80, 'a'));
  EXPECT_EQ(rowText(pages[0], 1), "a");
  EXPECT_EQ(rowText(pages[0], 2), std::string(80, 'b'));
  EXPECT_EQ(rowText(pages[0], 3), "");
  EXPECT_EQ(rowText(pages[0], 4), "c");
  ASSERT_EQ(pages[1].rows(), 2);  // "d" and the empty row after it
  EXPECT_EQ(rowText(pages[1], 0), "d");
  EXPECT_EQ(rowText(pages[1], 1), "");
  // Nothing at all is still one (empty) page.
  const auto none = pagesOf("@07@@CLS@");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].rows(), 0);
}

// The pages PageBuilder makes of a file's text, as DOS text reading hands
// it over (CR LF as LF, nothing from a Ctrl-Z on).
std::vector<Page> pagesOfFile(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return pagesOf(text);
}

// Each row of a page read from the file, asked for one at a time, as the
// page built in memory has it.
void expectSamePage(PagesInFile& pages, int index, const Page& built, const std::string& what) {
  ASSERT_EQ(pages.page(index, 0, VIEW_ROWS).rows(), built.rows()) << what;
  for (int r = 0; r < built.rows(); ++r) {
    const Page& read = pages.page(index, r, 1);
    ASSERT_LE(read.endHeld() - read.firstHeld(), PagesInFile::HELD_ROWS) << what;
    const auto a = read.row(r);
    const auto b = built.row(r);
    ASSERT_EQ(a.size(), b.size()) << what << " row " << r;
    for (std::size_t c = 0; c < a.size(); ++c) {
      ASSERT_EQ(a[c].ch, b[c].ch) << what << " row " << r << " column " << c;
      ASSERT_EQ(a[c].attr, b[c].attr) << what << " row " << r << " column " << c;
    }
  }
}

TEST(PagesInFileTest, EachPageReadFromItsMarkIsThePageBuiltFromTheWholeFile) {
  std::string many;
  for (int p = 0; p < 40; ++p) {
    many += "@" + std::string(1, "0123456789ABCDEF"[p % 16]) + "E@page " + std::to_string(p) + "\r\n";
    for (int r = 0; r < p % 5; ++r) many += "row\r\n";
    many += p % 3 == 0 ? "@CLS@@CLS@" : "@CLS@";
  }
  // Clears and colour codes cut by the 64 KiB pieces of a long line, and by
  // a CR LF.
  std::string cut;
  for (std::size_t i = 0; cut.size() < 300 * 1024; ++i) {
    cut += std::string(65536 - 2 - (i % 7), 'x') + (i % 2 ? "@CLS@@1F@y" : "@4E@z@CLS@\r\n");
  }
  // Pages longer than the rows a page holds at once, the rows wrapped.
  std::string longPages = "@CLS@";
  for (int r = 0; r < 2500; ++r) longPages += "@1" + std::string(1, "0123456789ABCDEF"[r % 16]) + "@" + std::to_string(r) + std::string(static_cast<std::size_t>(r % 170), '-') + "\r\n";
  longPages += "@CLS@" + longPages;
  const std::string cases[] = {
      "",
      longPages,
      "@CLS@",
      "no clear at all\r\nsecond line",
      "@CLS@@1F@a\r\n@CLS@b@CLS@\r\n@CLS@c",
      "lone\rCR@CLS@\x1A@CLS@after the end",
      "@0F@@CLS@@CL@CLS@S@CLS@\r\n\r\n",
      std::string(200, 'w') + "@CLS@" + std::string(81, 'v'),
      many,
      cut,
  };
  testing::TempDir dir;
  int index = 0;
  for (const std::string& bytes : cases) {
    const std::string what = "case " + std::to_string(index++);
    dir.write("F.BBS", bytes);
    const UniqueFd fd(openInputFile(dir.file("F.BBS")));
    ASSERT_TRUE(fd);
    const std::vector<Page> built = pagesOfFile(bytes);
    PagesInFile pages;
    ASSERT_EQ(pages.index(fd.get()), 0) << what;
    ASSERT_EQ(pages.pageCount(), static_cast<int>(built.size())) << what;
    const std::size_t shown = built.size() == 1 && built[0].rows() == 0 ? 0 : built.size();
    EXPECT_EQ(pages.marks().size(), (shown + PagesInFile::PAGES_PER_MARK - 1) / PagesInFile::PAGES_PER_MARK)
        << what;
    // Backwards, then forwards: each read afresh from its mark.
    for (int p = pages.pageCount() - 1; p >= 0; --p)
      expectSamePage(pages, p, built[static_cast<std::size_t>(p)], what + " page " + std::to_string(p));
    for (int p = 0; p < pages.pageCount(); ++p)
      expectSamePage(pages, p, built[static_cast<std::size_t>(p)], what + " page " + std::to_string(p));
  }
}

TEST(PagesInFileTest, MemoryHoldsAMarkForEverySixteenPagesNotTheirCells) {
  std::string tiny;
  for (int p = 0; p < 10000; ++p) tiny += "@CLS@@1E@" + std::to_string(p) + "\r\n";
  testing::TempDir dir;
  dir.write("T.BBS", tiny);
  const UniqueFd fd(openInputFile(dir.file("T.BBS")));
  PagesInFile pages;
  ASSERT_EQ(pages.index(fd.get()), 0);
  EXPECT_EQ(pages.pageCount(), 10000);
  EXPECT_EQ(pages.marks().size(), 625u);
  EXPECT_EQ(pages.marks()[1].state.attr, 0x1E);
  EXPECT_EQ(tiny.substr(pages.marks()[1].offset, 12), "@1E@16\r\n@CLS");
  EXPECT_EQ(rowText(pages.page(9999, 0, VIEW_ROWS), 0), "9999");
  EXPECT_EQ(pages.page(9999, 0, VIEW_ROWS).row(0)[0].attr, 0x1E);
}

TEST(PagerTest, RunningOutOfMemoryAnywhereGivesTheTerminalBackAndExitCode3) {
  testing::TempDir dir;
  std::string file;
  for (int p = 0; p < 40; ++p) file += "@CLS@@1E@page " + std::to_string(p) + "\r\n";
  dir.write("M.BBS", file);
  bool ranToTheEnd = false;
  for (int nth = 1; !ranToTheEnd; ++nth) {
    kit::MemoryPort port;
    port.key(asciiKey(' ')).key(key::END).key(asciiKey('b')).key(asciiKey('q'));
    const UniqueFd fd(openInputFile(dir.file("M.BBS")));
    int code;
    ::testing::internal::CaptureStderr();
    {
      testing::FailingAllocation failing(nth);
      code = pageFile(port, fd.get(), "M.BBS");
      ranToTheEnd = !failing.failed();
    }
    const std::string message = ::testing::internal::GetCapturedStderr();
    // The kit itself gets by without some of its allocations.
    if (ranToTheEnd || code == EXIT_OK) {
      EXPECT_EQ(code, EXIT_OK) << "allocation " << nth;
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(code, EXIT_NO_MEMORY) << "allocation " << nth;
      EXPECT_EQ(message, "vantoview: Memory allocation error\n") << "allocation " << nth;
    }
    EXPECT_EQ(port.ended(), port.begun()) << "allocation " << nth;
    ASSERT_LT(nth, 100000);
  }
}

kit::Screen drawn(const Pager& pager) {
  kit::Screen screen;
  pager.draw(screen);
  return screen;
}

TEST(PagerTest, TheOneDropPageAsTheCallerSeesItWithThePagersLineBelow) {
  Pager pager(pagesOf(testing::JOHN_SMITH_PAGE), "HELLO9.BBS");
  const kit::Screen screen = drawn(pager);
  const std::string rule(73, '\xCD');
  EXPECT_EQ(screen.rowText(0), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(1), "   \xC9" + rule + "\xBB" + std::string(2, ' '));
  EXPECT_EQ(rowAttrs(screen, 1, 0, 80), repeated("07", 3) + repeated("78", 75) + repeated("07", 2));
  EXPECT_EQ(screen.rowText(2),
            "   \xBA The list of Carrier Droppings for YOUR BBS NAME            Node  001    \xBA  ");
  EXPECT_EQ(rowAttrs(screen, 2, 0, 80), repeated("07", 3) + repeated("78", 75) + repeated("07", 2));
  EXPECT_EQ(screen.rowText(3), "   \xC8" + rule + "\xBC" + std::string(2, ' '));
  EXPECT_EQ(screen.text(4, 0, 69), "       Dropping Name               Time      Connect  ANSI MNP  Date ");
  EXPECT_EQ(rowAttrs(screen, 4, 0, 70), repeated("07", 6) + repeated("09", 63) + "07");
  EXPECT_EQ(screen.text(5, 0, 76),
            "        JOHN SMITH                 14:31        2400    Y   Y 01-15-93      ");
  EXPECT_EQ(rowAttrs(screen, 5, 0, 80), repeated("0F", 71) + repeated("07", 9));
  for (int row = 6; row < 23; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(screen.text(23, 0, 63), " MARBLEOX PRODUCTIONS (555) 555-0142     SysOp Carrier Dropper ");
  EXPECT_EQ(rowAttrs(screen, 23, 0, 64), repeated("08", 39) + repeated("0C", 23) + "0707");
  EXPECT_EQ(screen.rowText(24), " HELLO9.BBS   page 1 of 1" + std::string(28, ' ') +
                                    "Space next  ? keys  q quit ");
  EXPECT_EQ(rowAttrs(screen, 24, 0, 80), repeated("70", 80));
  EXPECT_FALSE(screen.cursor.visible);
}

// Three pages: 10 rows, 60 rows (it scrolls), 5 rows.
std::vector<Page> threePages() {
  std::string text;
  for (int rows : {10, 60, 5}) {
    text += "@CLS@";
    for (int r = 0; r < rows; ++r) text += "row " + std::to_string(r) + "\n";
  }
  return pagesOf(text);
}

TEST(PagerTest, KeysMoveByScreenfulsRowsAndPages) {
  struct Step {
    kit::KeyCode key;
    int page;
    int top;
  };
  // Page 2 has 60 rows: its last screenful starts at row 36.
  const Step steps[] = {
      {asciiKey(' '), 1, 0},  {asciiKey(' '), 1, 24}, {key::PGDN, 1, 36}, {asciiKey(' '), 2, 0},
      {asciiKey(' '), 2, 0},  // the end stays the end
      {asciiKey('b'), 1, 36}, {key::PGUP, 1, 12},     {asciiKey('B'), 1, 0},
      {asciiKey('b'), 0, 0},  {asciiKey('b'), 0, 0},  {key::DOWN, 1, 0},   {key::DOWN, 1, 1},
      {key::UP, 1, 0},        {key::UP, 0, 0},        {asciiKey('\r'), 1, 0},
      {key::END, 2, 0},       {key::LEFT, 1, 0},      {key::RIGHT, 2, 0},  {key::RIGHT, 2, 0},
      {key::HOME, 0, 0},      {asciiKey('x'), 0, 0},  {key::F1, 0, 0},
  };
  Pager pager(threePages(), "T.BBS");
  ASSERT_EQ(pager.pageCount(), 3);
  int index = 0;
  for (const Step& step : steps) {
    EXPECT_TRUE(pager.key(step.key));
    EXPECT_EQ(pager.page(), step.page) << "step " << index;
    EXPECT_EQ(pager.top(), step.top) << "step " << index;
    ++index;
  }
  const kit::KeyCode CTRL_C = 0x2E03;
  for (const kit::KeyCode quit : {asciiKey('q'), asciiKey('Q'), key::ESC, CTRL_C}) {
    EXPECT_FALSE(pager.key(quit));
  }
}

TEST(PagerTest, APageLongerThanTheViewShowsWhichRowsAreShown) {
  Pager pager(threePages(), "T.BBS");
  pager.key(key::RIGHT);
  pager.key(key::END);
  pager.key(key::LEFT);
  pager.key(key::DOWN);
  pager.key(key::DOWN);
  const kit::Screen screen = drawn(pager);
  EXPECT_EQ(screen.text(0, 0, 6), "row 2 ");
  EXPECT_EQ(screen.text(23, 0, 7), "row 25 ");
  EXPECT_EQ(screen.text(24, 0, 42), " T.BBS   page 2 of 3, rows 3-26 of 60     ");
}

TEST(PagerTest, ALongOrForeignNameGivesWayToThePageAndTheKeys) {
  Pager longName(pagesOf("x"), std::string(100, 'N'));
  const kit::Screen screen = drawn(longName);
  EXPECT_EQ(screen.rowText(24), " " + std::string(37, 'N') + "   page 1 of 1 " + "Space next  ? keys  q quit ");
  // A UTF-8 name shows in the code page's glyphs, what it lacks as '?'.
  Pager foreign(pagesOf("x"), "\xC3\xA9t\xC3\xA9\xE2\x82\xAC\xFF.BBS");
  EXPECT_EQ(drawn(foreign).text(24, 0, 14), " \x82t\x82??.BBS   p");
}

// Keys for text typed on the pager's line.
std::vector<kit::KeyCode> typed(std::string_view text) {
  std::vector<kit::KeyCode> codes;
  for (const char c : text) codes.push_back(asciiKey(c));
  return codes;
}

std::vector<kit::KeyCode> operator+(std::vector<kit::KeyCode> a, const std::vector<kit::KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three pages: 10 rows, 60 rows, 5 rows, with "needle" in letters of
// either case on page 1's row 0, page 2's row 40 (twice) and page 3's row 3.
std::vector<Page> needlePages() {
  std::string text;
  for (int rows : {10, 60, 5}) {
    text += "@CLS@";
    for (int r = 0; r < rows; ++r) {
      text += "row " + std::to_string(r);
      if (rows == 10 && r == 0) text += " needle at the top";
      if (rows == 60 && r == 40) text += " a NEEDLE and a Needle";
      if (rows == 5 && r == 3) text += " neeDle";
      text += "\n";
    }
  }
  return pagesOf(text);
}

// What the status line shows left of the keys, its trailing blanks cut.
std::string statusLeft(const Pager& pager) {
  std::string text = drawn(pager).text(24, 0, 80 - static_cast<int>(STATUS_KEYS.size()));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(PagerTest, GotoKeysPageNumbersAndSearchMoveTheViewAndSayWhatTheyDo) {
  const kit::KeyCode BS = key::BACKSPACE;
  const kit::KeyCode ESC = key::ESC;
  struct Case {
    std::vector<kit::KeyCode> keys;
    int page;
    int top;
    std::string status;
  };
  const Case cases[] = {
      {{asciiKey(' '), asciiKey('g')}, 0, 0, " T.BBS   page 1 of 3"},
      {{asciiKey('G')}, 2, 0, " T.BBS   page 3 of 3"},
      {{key::RIGHT, asciiKey(' '), asciiKey('g')}, 0, 0, " T.BBS   page 1 of 3"},
      {{key::RIGHT, asciiKey('G'), asciiKey('b')}, 1, 36, " T.BBS   page 2 of 3, rows 37-60 of 60"},
      // A page number: shown as typed, taken with Enter, kept to the pages there are.
      {typed("2"), 0, 0, " Page: 2"},
      {typed("2\r"), 1, 0, " T.BBS   page 2 of 3, rows 1-24 of 60"},
      {typed("3\r"), 2, 0, " T.BBS   page 3 of 3"},
      {typed("99\r"), 2, 0, " T.BBS   page 3 of 3"},
      {typed("G0\r"), 0, 0, " T.BBS   page 1 of 3"},
      {typed("12") + std::vector{BS}, 0, 0, " Page: 1"},
      {typed("2") + std::vector{BS, asciiKey('G')}, 2, 0, " T.BBS   page 3 of 3"},
      {typed("3") + std::vector{ESC}, 0, 0, " T.BBS   page 1 of 3"},
      {typed("2x\r"), 1, 0, " T.BBS   page 2 of 3, rows 1-24 of 60"},
      // Search: from the row after the top one, on through the pages.
      {typed("/nee"), 0, 0, " /nee"},
      {typed("/needx") + std::vector{BS, BS}, 0, 0, " /nee"},
      {typed("/n") + std::vector{BS, BS, asciiKey('G')}, 2, 0, " T.BBS   page 3 of 3"},
      {typed("/needle") + std::vector{ESC}, 0, 0, " T.BBS   page 1 of 3"},
      {typed("/needle\r"), 1, 36, " T.BBS   page 2 of 3, rows 37-60 of 60"},
      {typed("/needle\rn"), 1, 36, " T.BBS   page 2 of 3, rows 37-60 of 60"},
      {typed("/needle\rnn"), 2, 0, " T.BBS   page 3 of 3"},
      {typed("/needle\rnnn"), 0, 0, " From the first page: needle"},
      {typed("/needle\rnnnn"), 1, 36, " T.BBS   page 2 of 3, rows 37-60 of 60"},
      {typed("/needle\rnn/\r"), 0, 0, " From the first page: needle"},
      {typed("/NeEdLe\r"), 1, 36, " T.BBS   page 2 of 3, rows 37-60 of 60"},
      {typed("G/needle\r"), 2, 0, " T.BBS   page 3 of 3"},
      {typed("G/needle\rn"), 0, 0, " From the first page: needle"},
      {typed("/haystack\r"), 0, 0, " Not found: haystack"},
      {typed("/haystack\rx"), 0, 0, " T.BBS   page 1 of 3"},
      {typed("/\r"), 0, 0, " T.BBS   page 1 of 3"},
      {typed("n"), 0, 0, " T.BBS   page 1 of 3"},
      // q, Q, b and digits are text on the pager's line, not keys.
      {typed("/q b 1Q\r"), 0, 0, " Not found: q b 1Q"},
      {typed("?q"), 0, 0, " T.BBS   page 1 of 3"},
  };
  int index = 0;
  for (const Case& c : cases) {
    Pager pager(needlePages(), "T.BBS");
    for (const kit::KeyCode code : c.keys) EXPECT_TRUE(pager.key(code)) << "case " << index;
    EXPECT_EQ(pager.page(), c.page) << "case " << index;
    EXPECT_EQ(pager.top(), c.top) << "case " << index;
    EXPECT_EQ(statusLeft(pager), c.status) << "case " << index;
    ++index;
  }
}

TEST(PagerTest, TypingOnThePagersLineShowsTheCursorAfterTheText) {
  Pager pager(needlePages(), "T.BBS");
  pager.key(asciiKey('/'));
  for (const kit::KeyCode code : typed("ab\x82")) pager.key(code);
  kit::Screen screen = drawn(pager);
  EXPECT_EQ(screen.text(24, 0, 6), " /ab\x82 ");
  EXPECT_TRUE(screen.cursor.visible);
  EXPECT_EQ(screen.cursor.row, 24);
  EXPECT_EQ(screen.cursor.col, 5);
  // Only so much is taken.
  for (int i = 0; i < 100; ++i) pager.key(asciiKey('z'));
  EXPECT_EQ(statusLeft(pager), " /ab\x82" + std::string(SEARCH_CHARS - 3, 'z'));
  pager.key(key::ESC);
  EXPECT_FALSE(drawn(pager).cursor.visible);
  for (const kit::KeyCode code : typed("1234567890123")) pager.key(code);
  EXPECT_EQ(statusLeft(pager), " Page: 123456789");
  EXPECT_EQ(drawn(pager).cursor.col, 16);
  // ESC and Ctrl-C: ESC leaves what is typed, Ctrl-C ends the pager.
  EXPECT_TRUE(pager.key(key::ESC));
  pager.key(asciiKey('/'));
  EXPECT_TRUE(pager.key(key::ESC));
  pager.key(asciiKey('/'));
  EXPECT_FALSE(pager.key(0x2E03));
}

TEST(PagerTest, AMatchShowsInSwappedColoursWhileItIsInView) {
  Pager pager(needlePages(), "T.BBS");
  for (const kit::KeyCode code : typed("/needle\r")) pager.key(code);
  ASSERT_EQ(pager.match().page, 1);
  EXPECT_EQ(pager.match().row, 40);
  EXPECT_EQ(pager.match().col, 9);
  EXPECT_EQ(pager.match().length, 6);
  // Row 40 of the page stands four rows below the top, 36.
  kit::Screen screen = drawn(pager);
  EXPECT_EQ(screen.text(4, 0, 30), "row 40 a NEEDLE and a Needle  ");
  EXPECT_EQ(rowAttrs(screen, 4, 0, 30), repeated("07", 9) + repeated("70", 6) + repeated("07", 15));
  pager.key(asciiKey('n'));
  EXPECT_EQ(pager.match().col, 22);
  screen = drawn(pager);
  EXPECT_EQ(rowAttrs(screen, 4, 0, 30), repeated("07", 22) + repeated("70", 6) + repeated("07", 2));
  // Scrolled out of view, it shows no more, and the next search starts
  // after the top row again.
  pager.key(key::PGUP);
  EXPECT_EQ(pager.top(), 12);
  screen = drawn(pager);
  for (int r = 0; r < VIEW_ROWS; ++r) EXPECT_EQ(rowAttrs(screen, r, 0, 80), repeated("07", 80)) << r;
  pager.key(asciiKey('n'));
  EXPECT_EQ(pager.top(), 36);
  EXPECT_EQ(pager.match().col, 9);
  // Colours of a cell swap; where both are the same it is black on grey.
  Pager coloured(pagesOf("@1E@ab@4C@cd@77@ef@F9@gh\n"), "C.BBS");
  for (const kit::KeyCode code : typed("/bcdefg\r")) coloured.key(code);
  EXPECT_EQ(statusLeft(coloured), " From the first page: bcdefg");
  EXPECT_EQ(rowAttrs(drawn(coloured), 0, 0, 8), "1E61707070701" "7F9");
}

TEST(PagerTest, QuestionMarkShowsABoxOfTheKeysOverThePageUntilAnyKey) {
  Pager pager(needlePages(), "T.BBS");
  const kit::Screen before = drawn(pager);
  EXPECT_TRUE(pager.key(asciiKey('?')));
  const kit::Screen box = drawn(pager);
  // 14 lines inside a double border, 40 columns wide, centred over the view.
  const auto line = [](std::string text) { return "\xBA " + text + std::string(39 - text.size(), ' ') + "\xBA"; };
  EXPECT_EQ(box.text(4, 19, 42), "\xC9" + std::string(17, '\xCD') + " Keys " + std::string(17, '\xCD') + "\xBB");
  EXPECT_EQ(box.text(5, 19, 42), line("Space PgDn   the next screenful"));
  EXPECT_EQ(box.text(11, 19, 42), line("End G        the end of the last page"));
  EXPECT_EQ(box.text(13, 19, 42), line("/text Enter  the next row with text"));
  EXPECT_EQ(box.text(17, 19, 42), line(""));
  EXPECT_EQ(box.text(18, 19, 42), line("Any key closes this box."));
  EXPECT_EQ(box.text(19, 19, 42), "\xC8" + std::string(40, '\xCD') + "\xBC");
  EXPECT_EQ(rowAttrs(box, 12, 19, 42), repeated("1F", 42));
  // Around it the page as it was, and the pager's line.
  EXPECT_EQ(box.text(0, 0, 30), before.text(0, 0, 30));
  EXPECT_EQ(box.text(5, 0, 19), before.text(5, 0, 19));
  EXPECT_EQ(box.text(5, 61, 19), before.text(5, 61, 19));
  EXPECT_EQ(box.rowText(24), before.rowText(24));
  // Any key closes it and does nothing else, even one that would end the pager.
  for (const kit::KeyCode closer : {asciiKey('q'), key::ESC, key::PGDN, asciiKey('G')}) {
    Pager shown(needlePages(), "T.BBS");
    shown.key(asciiKey('?'));
    EXPECT_TRUE(shown.key(closer));
    EXPECT_EQ(shown.page(), 0);
    EXPECT_EQ(drawn(shown), before);
  }
}

TEST(PagerTest, ATitleShowsInsteadOfTheNameCutToFitLikeIt) {
  Pager pager(pagesOf("x"), "MENU.ANS");
  pager.setTitle(std::string("Caf\x82 Menu   \0\0\0", 15));
  EXPECT_EQ(statusLeft(pager), " Caf\x82 Menu   page 1 of 1");
  pager.setTitle(std::string(60, 'T'));
  EXPECT_EQ(drawn(pager).rowText(24), " " + std::string(37, 'T') + "   page 1 of 1 " + std::string(STATUS_KEYS));
  pager.setTitle(std::string("  \0", 3));
  EXPECT_EQ(statusLeft(pager), " MENU.ANS   page 1 of 1");
}

TEST(PagerTest, BrightBackgroundsAreAskedOfTheScreenWhenSet) {
  Pager pager(pagesOf("@CF@x"), "I.ANS");
  EXPECT_FALSE(drawn(pager).brightBackgrounds);
  pager.setBrightBackgrounds(true);
  const kit::Screen screen = drawn(pager);
  EXPECT_TRUE(screen.brightBackgrounds);
  EXPECT_EQ(screen.at(0, 0).attr, 0xCF);  // the cells keep their attributes
}

// Every match of a text in pages built in memory, in order.
std::vector<Pager::Match> everyMatch(const std::vector<Page>& pages, std::string_view text) {
  std::vector<Pager::Match> found;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (int r = 0; r < pages[p].rows(); ++r) {
      std::string row = rowText(pages[p], r);
      for (char& c : row) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (std::size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1))
        found.push_back({static_cast<int>(p), r, static_cast<int>(at), static_cast<int>(text.size())});
    }
  }
  return found;
}

// A source that passes on another's pages and keeps the largest window of
// rows it was asked for.
class WatchedSource final : public PageSource {
 public:
  explicit WatchedSource(PageSource& inner, int& mostRows) : inner_(inner), mostRows_(mostRows) {}
  int pageCount() const override { return inner_.pageCount(); }
  const Page& page(int index, int top, int rowsWanted) override {
    mostRows_ = std::max(mostRows_, rowsWanted);
    const Page& page = inner_.page(index, top, rowsWanted);
    mostRows_ = std::max(mostRows_, page.endHeld() - page.firstHeld());
    return page;
  }

 private:
  PageSource& inner_;
  int& mostRows_;
};

TEST(PagerTest, SearchFindsEveryMatchInOrderInMemoryAndInAFileAWindowAtATime) {
  // 40 pages; page 20 of 3000 rows (more than a file's page holds at once),
  // rows wrapped at 80; "Pin" in either case here and there, never on the
  // first row.
  std::string file = "@CLS@first row\r\n";
  for (int p = 0; p < 40; ++p) {
    if (p > 0) file += "@CLS@";
    const int rows = p == 20 ? 3000 : 3 + p % 4;
    for (int r = 0; r < rows; ++r) {
      file += "@1" + std::string(1, "0123456789ABCDEF"[r % 16]) + "@" + std::to_string(r);
      if ((p * 7 + r) % 37 == 3) file += " pin ";
      if (r % 500 == 499) file += std::string(76, '.') + "PIN and pIN";  // the first across the wrap at 80 (for 3 digits)
      file += "\r\n";
    }
  }
  const std::vector<Page> built = pagesOfFile(file);
  const std::vector<Pager::Match> expected = everyMatch(built, "pin");
  ASSERT_GT(expected.size(), 20u);
  ASSERT_TRUE(expected.front().page > 0 || expected.front().row > 0);  // the search starts at row 1

  testing::TempDir dir;
  dir.write("P.BBS", file);
  const UniqueFd fd(openInputFile(dir.file("P.BBS")));
  ASSERT_TRUE(fd);
  PagesInFile inFile;
  ASSERT_EQ(inFile.index(fd.get()), 0);
  ASSERT_EQ(inFile.pageCount(), static_cast<int>(built.size()));
  int mostRows = 0;
  Pager fromFile(std::make_unique<WatchedSource>(inFile, mostRows), "P.BBS");
  Pager inMemory(built, "P.BBS");
  for (Pager* pager : {&fromFile, &inMemory}) {
    for (const kit::KeyCode code : typed("/pin\r")) pager->key(code);
    // Every match in order, then from the first again.
    for (std::size_t i = 0; i <= expected.size(); ++i) {
      const Pager::Match& want = expected[i % expected.size()];
      const Pager::Match& got = pager->match();
      ASSERT_EQ(got.page, want.page) << "match " << i;
      ASSERT_EQ(got.row, want.row) << "match " << i;
      ASSERT_EQ(got.col, want.col) << "match " << i;
      EXPECT_EQ(pager->page(), want.page);
      EXPECT_LE(pager->top(), want.row);
      EXPECT_GT(pager->top() + VIEW_ROWS, want.row);
      EXPECT_EQ(drawn(*pager).at(want.row - pager->top(), want.col).ch, static_cast<std::uint8_t>(built[static_cast<std::size_t>(want.page)].row(want.row)[static_cast<std::size_t>(want.col)].ch));
      pager->key(asciiKey('n'));
    }
  }
  EXPECT_LE(mostRows, PagesInFile::HELD_ROWS);
  // The long page's match far down shows at the top of the view.
  Pager far(std::make_unique<WatchedSource>(inFile, mostRows), "P.BBS");
  for (const kit::KeyCode code : typed("21\r/and pin\r")) far.key(code);
  EXPECT_EQ(far.page(), 20);
  EXPECT_EQ(far.top(), 500);  // line 499 wraps: its second row holds the text
  EXPECT_EQ(drawn(far).text(0, 0, 10), "IN and pIN");
  EXPECT_EQ(rowAttrs(drawn(far), 0, 0, 11), repeated("13", 3) + repeated("31", 7) + "07");
}

TEST(PagerTest, RunsOnTheKitUntilQ) {
  kit::MemoryPort port;
  port.key(asciiKey(' ')).key(asciiKey('b')).key(asciiKey('q'));
  kit::Kit kit(port);
  ASSERT_TRUE(kit.beginSession());
  Pager pager(threePages(), "T.BBS");
  runPager(kit, pager);
  EXPECT_TRUE(port.scriptDone());
  EXPECT_EQ(port.scriptOverrun(), 0);
  ASSERT_EQ(port.frames().size(), 3u);
  EXPECT_EQ(port.frames()[0].text(24, 0, 20), " T.BBS   page 1 of 3");
  EXPECT_EQ(port.frames()[1].text(24, 0, 20), " T.BBS   page 2 of 3");
  EXPECT_EQ(port.frames()[2].text(24, 0, 20), " T.BBS   page 1 of 3");
  EXPECT_EQ(port.frames()[1].text(0, 0, 6), "row 0 ");
}

}  // namespace
}  // namespace vantorel::viewer
