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
                                    "Space next  b back  q quit ");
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
  EXPECT_EQ(screen.rowText(24), " " + std::string(37, 'N') + "   page 1 of 1 " + "Space next  b back  q quit ");
  // A UTF-8 name shows in the code page's glyphs, what it lacks as '?'.
  Pager foreign(pagesOf("x"), "\xC3\xA9t\xC3\xA9\xE2\x82\xAC\xFF.BBS");
  EXPECT_EQ(drawn(foreign).text(24, 0, 14), " \x82t\x82??.BBS   p");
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
