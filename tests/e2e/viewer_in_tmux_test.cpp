// vantoview in a real terminal: the pager on the bulletin the lister writes
// for the demo BBS, in its colours, its search and its box of keys, and the
// terminal given back after q.
#include <gtest/gtest.h>

#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"

namespace vantorel::e2e {
namespace {

const TerminalKind kTerminals[] = {
    {"tmux-256color", Colours::Sixteen, true},
    {"xterm", Colours::Eight, true},
    {"xterm-mono", Colours::Mono, false},
};

class ViewerPagerTest : public testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

INSTANTIATE_TEST_SUITE_P(Terminals, ViewerPagerTest, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalKind>& param) {
                           std::string name = param.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The lister run on a copy of the demo BBS in dir: its bulletin.
std::string writeDemoBulletin(const std::filesystem::path& dir) {
  const std::string source = VANTOREL_SOURCE_DIR;
  int status = -1;
  shell("cd " + quoted(dir.string()) + " && cp " + quoted(source + "/demo/VANTOSET.001") + " . && cp -R " +
            quoted(source + "/demo/C") + " . && VANTOREL_DRIVE_C=" + quoted((dir / "C").string()) +
            " " + quoted(VANTORUN_PATH) + " 001 F </dev/null >/dev/null 2>&1",
        &status);
  EXPECT_EQ(status, 0) << "the lister did not write the demo bulletin";
  return "C/WC30/DISP/HELLO9.BBS";
}

std::string rowText(const PaneRows& rows, std::size_t row) {
  std::string text;
  if (row < rows.size()) {
    for (const PaneCell& cell : rows[row]) text += cell.glyph;
  }
  return text;
}

TEST_P(ViewerPagerTest, TheDemoBulletinShowsItsHeaderBoxInItsColoursAndQGivesThePaneBack) {
  const TerminalKind& kind = GetParam();
  char pattern[] = "/tmp/vantorel-e2e-bulletin-XXXXXX";
  const std::filesystem::path tree = ::mkdtemp(pattern);
  const std::string bulletin = (tree / writeDemoBulletin(tree)).string();
  auto pane = std::make_unique<TmuxPane>(kind.term, quoted(VANTOVIEW_PATH) + " " + quoted(bulletin));
  ASSERT_TRUE(pane->start());

  PaneRows rows;
  ASSERT_TRUE(waitFor([&] {
    rows = parseCapture(pane->capture(true));
    return rowText(rows, 24).find("page 1 of 2") != std::string::npos;
  })) << pane->capture(false);

  // The page header's box in @78@ (dark grey on light grey), three cells in.
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rowText(rows, 1).find("   ╔═══"), 0u);
  EXPECT_EQ(rowText(rows, 2).find("   ║ The list of Carrier Droppings for VANTOREL DEMO BBS"), 0u);
  EXPECT_EQ(rowText(rows, 3).find("   ╚═══"), 0u);
  EXPECT_EQ(rows[1][77].glyph, "╗");
  EXPECT_EQ(rows[3][77].glyph, "╝");
  for (const std::size_t row : {1u, 2u, 3u}) {
    EXPECT_EQ(describe(rows[row][3].look), describe(expectedLook(0x78, kind))) << "row " << row;
    EXPECT_EQ(describe(rows[row][77].look), describe(expectedLook(0x78, kind))) << "row " << row;
  }
  EXPECT_EQ(describe(rows[2][10].look), describe(expectedLook(0x78, kind)));  // "list"
  // The column heading in @09@, the first detail line in @0F@.
  EXPECT_EQ(describe(rows[4][8].look), describe(expectedLook(0x09, kind)));
  EXPECT_EQ(describe(rows[5][8].look), describe(expectedLook(0x0F, kind)));
  EXPECT_EQ(describe(rows[24][1].look), describe(expectedLook(0x70, kind)));

  pane->sendKeys("Space");
  EXPECT_TRUE(waitFor([&] {
    return rowText(parseCapture(pane->capture(true)), 24).find("page 2 of 2") != std::string::npos;
  })) << pane->capture(false);

  pane->sendKeys("q");
  ASSERT_TRUE(pane->waitDone()) << "q did not end the pager";
  waitFor([&] { return pane->capture(true) == pane->before(); });
  EXPECT_EQ(pane->capture(true), pane->before());
  EXPECT_EQ(pane->modes(), pane->modesBefore());
  EXPECT_EQ(pane->file("stty.after"), pane->file("stty.before"));
  EXPECT_EQ(pane->status(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(tree, ignored);
}

// The first row of the pane holding a text, or -1.
int rowWith(const PaneRows& rows, const std::string& text) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rowText(rows, r).find(text) != std::string::npos) return static_cast<int>(r);
  }
  return -1;
}

TEST_P(ViewerPagerTest, SlashFindsANameInSwappedColoursAndQuestionMarkShowsTheKeys) {
  const TerminalKind& kind = GetParam();
  char pattern[] = "/tmp/vantorel-e2e-search-XXXXXX";
  const std::filesystem::path tree = ::mkdtemp(pattern);
  const std::string bulletin = (tree / writeDemoBulletin(tree)).string();
  auto pane = std::make_unique<TmuxPane>(kind.term, quoted(VANTOVIEW_PATH) + " " + quoted(bulletin));
  ASSERT_TRUE(pane->start());
  PaneRows rows;
  ASSERT_TRUE(waitFor([&] {
    rows = parseCapture(pane->capture(true));
    return rowText(rows, 24).find("page 1 of 2") != std::string::npos;
  })) << pane->capture(false);

  // The look of the name's row before: its attribute, as the first
  // colour (on black) that looks so.
  const int before = rowWith(rows, "DEBBIE WILSON");
  ASSERT_GE(before, 0);
  const Look plain = rows[static_cast<std::size_t>(before)][8].look;
  int attr = 0;
  while (attr < 15 && !(expectedLook(static_cast<std::uint8_t>(attr), kind) == plain)) ++attr;
  // Its colours swapped; on a monochrome terminal, some other look.
  const auto isSwapped = [&](const Look& look) {
    return kind.colours == Colours::Mono ? !(look == plain)
                                         : look == expectedLook(static_cast<std::uint8_t>((attr & 7) << 4), kind);
  };

  pane->sendKeys("/");
  pane->sendKeys("debbie");
  ASSERT_TRUE(waitFor([&] { return rowText(parseCapture(pane->capture(true)), 24).find(" /debbie") == 0; }))
      << pane->capture(false);
  pane->sendKeys("Enter");
  // Found on the first page: the name in swapped colours, the rest as it was.
  int row = -1;
  ASSERT_TRUE(waitFor([&] {
    rows = parseCapture(pane->capture(true));
    row = rowWith(rows, "DEBBIE WILSON");
    return row >= 0 && isSwapped(rows[static_cast<std::size_t>(row)][8].look);
  })) << pane->capture(false);
  const auto& cells = rows[static_cast<std::size_t>(row)];
  EXPECT_TRUE(isSwapped(cells[13].look));
  EXPECT_EQ(describe(cells[15].look), describe(plain));  // "WILSON"
  EXPECT_NE(rowText(rows, 24).find("page 1 of 2"), std::string::npos);

  // n: the next one, on the second page.
  pane->sendKeys("n");
  ASSERT_TRUE(waitFor([&] {
    rows = parseCapture(pane->capture(true));
    row = rowWith(rows, "DEBBIE NGUYEN");
    return row >= 0 && rowText(rows, 24).find("page 2 of 2") != std::string::npos &&
           !(rows[static_cast<std::size_t>(row)][8].look == rows[static_cast<std::size_t>(row)][15].look);
  })) << pane->capture(false);

  pane->sendKeys("?");
  ASSERT_TRUE(waitFor([&] { return rowWith(parseCapture(pane->capture(true)), "Any key closes this box.") >= 0; }))
      << pane->capture(false);
  rows = parseCapture(pane->capture(true));
  EXPECT_GE(rowWith(rows, "/text Enter  the next row with text"), 0);
  pane->sendKeys("q");  // closes the box only
  ASSERT_TRUE(waitFor([&] { return rowWith(parseCapture(pane->capture(true)), "Any key closes") < 0; }))
      << pane->capture(false);
  EXPECT_GE(rowWith(parseCapture(pane->capture(true)), "DEBBIE NGUYEN"), 0);

  pane->sendKeys("q");
  ASSERT_TRUE(pane->waitDone()) << "q did not end the pager";
  EXPECT_EQ(pane->status(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(tree, ignored);
}

}  // namespace
}  // namespace vantorel::e2e
