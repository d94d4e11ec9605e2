// vantoset on a real terminal: the program in a tmux pane full of text, its
// screens compared cell for cell with the editor run in-process on the memory
// port, the file it saves, the pane it gives back, and the lister reading
// that file afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"
#include "support/editor_run.h"
#include "support/expected_pages.h"
#include "support/saved_record.h"

namespace vantorel::e2e {
namespace {

const std::string kVantoset = VANTOSET_PATH;
const std::string kVantorun = VANTORUN_PATH;
const TerminalKind kTerminal{"tmux-256color", Colours::Sixteen, true};

// Thirty lines of text before the program starts, so that the pane is full;
// drive C: is the pane's own C directory.
const std::string kPaneSetUp =
    "i=1; while [ $i -le 30 ]; do echo \"line $i of what the sysop had on the screen\"; "
    "i=$((i+1)); done\n"
    "export VANTOREL_DRIVE_C=\"$PWD/C\"";

std::vector<std::vector<ModelCell>> cellsOf(const kit::Screen& screen) {
  std::vector<std::vector<ModelCell>> rows(kit::SCREEN_ROWS);
  for (int r = 0; r < kit::SCREEN_ROWS; ++r)
    for (int c = 0; c < kit::SCREEN_COLS; ++c)
      rows[r].push_back({screen.at(r, c).ch, screen.at(r, c).attr});
  return rows;
}

// "" once the pane shows the screen (polled); else the last difference.
std::string paneShows(const TmuxPane& pane, const kit::Screen& screen) {
  const auto model = cellsOf(screen);
  std::string difference;
  waitFor([&] {
    difference = compareRows(parseCapture(pane.capture(true)), 0, model, 0, 25, 80, kTerminal);
    return difference.empty();
  });
  return difference;
}

bool paneShowsText(const TmuxPane& pane, const std::string& text) {
  return waitFor([&] { return pane.capture(false).find(text) != std::string::npos; });
}

// The editor's screens for a script, run in-process in a tree of its own.
struct ModelRun {
  testing::EditorRun run;
  explicit ModelRun(void (*script)(kit::MemoryPort&), const std::string& record = "") {
    if (!record.empty()) run.tree().write("VANTOSET.001", record);
    script(run.port());
    run.run();
  }
};

class EditorOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }

  std::unique_ptr<TmuxPane> startEditor(const std::string& record = "",
                                        const std::string& program = quoted(kVantoset)) {
    auto pane = std::make_unique<TmuxPane>(kTerminal.term, program, kPaneSetUp);
    std::filesystem::create_directories(pane->dir() / "C/WC30/DISP");
    if (!record.empty()) {
      std::ofstream(pane->dir() / "VANTOSET.001", std::ios::binary) << record;
    }
    EXPECT_TRUE(pane->start()) << "the pane's script did not get ready";
    EXPECT_TRUE(paneShowsText(*pane, "What Node are you configuring?"));
    return pane;
  }

  // Node 1, A in the Add/Overlay row, F10: the saved message is seen.
  void saveNodeOne(TmuxPane& pane) {
    pane.sendKeys("1 Enter");
    ASSERT_TRUE(paneShowsText(pane, "B.B.S. Name"));
    pane.sendKeys("C-End");
    pane.sendKeys("A");
    pane.sendKeys("F10");
    EXPECT_TRUE(paneShowsText(pane, "Configuration Saved, press any key to exit!"));
    pane.sendKeys("x");  // the message goes at once on a key
    ASSERT_TRUE(pane.waitDone()) << "the editor did not end";
    EXPECT_EQ(pane.status(), 0);
  }

  void expectPaneGivenBack(const TmuxPane& pane) {
    waitFor([&] { return pane.capture(true) == pane.before(); });
    EXPECT_EQ(pane.capture(true), pane.before());
    EXPECT_EQ(pane.modes(), pane.modesBefore());
    EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));
  }
};

TEST_F(EditorOnATerminal, ShowsItsScreensSavesANewNodeAndGivesThePaneBack) {
  auto pane = startEditor();
  const ModelRun prompt([](kit::MemoryPort& p) { p.key(kit::key::ESC); });
  EXPECT_EQ(paneShows(*pane, prompt.run.port().frames().front()), "");

  // Named outright as well: the hints at columns 1 and 32 and ending in 78,
  // the title on row 2, in their colours.
  const PaneRows cells = parseCapture(pane->capture(true));
  ASSERT_GE(cells.size(), 25u);
  std::string statusLine;
  for (const PaneCell& cell : cells[24]) statusLine += cell.glyph;
  EXPECT_EQ(statusLine.find("[F1]=Help"), std::string("░").size());
  EXPECT_EQ(describe(cells[24][1].look), describe(expectedLook(0x5F, kTerminal)));
  EXPECT_EQ(cells[24][32].glyph, "[");
  EXPECT_EQ(cells[24][48].glyph, "]");
  EXPECT_EQ(cells[24][69].glyph, "[");
  EXPECT_EQ(cells[24][78].glyph, "t");
  EXPECT_EQ(cells[24][79].glyph, "░");
  EXPECT_EQ(describe(cells[24][79].look), describe(expectedLook(0x55, kTerminal)));
  EXPECT_EQ(cells[2][29].glyph, "V");
  EXPECT_EQ(cells[2][50].glyph, "n");
  EXPECT_EQ(describe(cells[2][29].look), describe(expectedLook(0x30, kTerminal)));

  pane->sendKeys("1 Enter");
  const ModelRun form([](kit::MemoryPort& p) {
    p.type("1").keys({kit::key::ENTER, kit::key::ESC});
  });
  const kit::Screen* formScreen = form.run.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(formScreen, nullptr);
  EXPECT_EQ(paneShows(*pane, *formScreen), "");
  const PaneRows formCells = parseCapture(pane->capture(true));
  ASSERT_GE(formCells.size(), 25u);
  EXPECT_EQ(formCells[6][27].glyph, "▌");
  EXPECT_EQ(formCells[6][50].glyph, "▐");

  pane->sendKeys("C-End");
  pane->sendKeys("A");
  pane->sendKeys("F10");
  EXPECT_TRUE(paneShowsText(*pane, "Configuration Saved, press any key to exit!"));
  pane->sendKeys("x");
  ASSERT_TRUE(pane->waitDone()) << "the editor did not end";
  EXPECT_EQ(pane->status(), 0);
  EXPECT_EQ(pane->file("VANTOSET.001"), testing::recordBytes(testing::savedRecord("001", 'A')));
  // The display file's check made it, empty.
  EXPECT_TRUE(pane->exists("C/WC30/DISP/HELLO9.BBS"));
  expectPaneGivenBack(*pane);
}

TEST_F(EditorOnATerminal, TheListerReadsTheFileTheEditorWrote) {
  auto pane = startEditor();
  saveNodeOne(*pane);
  std::ofstream(pane->dir() / "C/WC30/ACTIVITY.001", std::ios::binary)
      << "14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\r\n"
         "14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0\r\n"
         "14:31 DROPPING CARRIER\r\n";
  int status = -1;
  const std::string console = shell("cd " + quoted(pane->dir().string()) + " && VANTOREL_DRIVE_C=" +
                                        quoted((pane->dir() / "C").string()) + " " +
                                        quoted(kVantorun) + " 001 F </dev/null 2>&1",
                                    &status);
  EXPECT_EQ(status, 0);
  // Without a terminal the run's summary follows on standard error.
  EXPECT_EQ(console, "Argc is 3\nArgv is 001\nvantorun: node 001: 3 lines read, 1 drop listed, 1 page, " +
                         (pane->dir() / "C/WC30/DISP/HELLO9.BBS").string() + "\n");
  // A for add: the page goes after what the file held, which was nothing.
  EXPECT_EQ(pane->file("C/WC30/DISP/HELLO9.BBS"),
            testing::toDos(testing::FIRST_HEADER + testing::JOHN_SMITH_LINE +
                           std::string(17, '\n') + testing::FOOTER));
}

TEST_F(EditorOnATerminal, ControlBytesOfARecordAreShownAsGlyphs) {
  // Text fields full of control bytes and the bytes that start escape
  // sequences; valid colour codes, so that the form comes up at once.
  ConfigRecord record = testing::savedRecord("001", '\x1b');
  const std::string nasty =
      "\x1b[2J\x07\x08\x0a\x0d\x1a\x7f\x9b"
      "1m\x01\x1b]0;x\x07\xff";
  setSlot(record.bbsName, nasty);
  setSlot(record.sysopFirstName, "\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17");
  setSlot(record.logDir, std::string(43, '\x1b'));
  const std::string bytes = testing::recordBytes(record);
  auto pane = startEditor(bytes);
  pane->sendKeys("1 Enter");
  const ModelRun form(
      [](kit::MemoryPort& p) {
        p.type("1").keys({kit::key::ENTER, kit::key::ESC});
      },
      bytes);
  const kit::Screen* formScreen = form.run.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(formScreen, nullptr);
  EXPECT_EQ(paneShows(*pane, *formScreen), "");
  const PaneRows cells = parseCapture(pane->capture(true));
  ASSERT_GE(cells.size(), 25u);
  EXPECT_EQ(cells[7][33].glyph, "←");  // ESC
  EXPECT_EQ(cells[7][37].glyph, "•");  // BEL
  EXPECT_EQ(cells[7][39].glyph, "◙");  // LF
  EXPECT_EQ(cells[7][40].glyph, "♪");  // CR
  EXPECT_EQ(cells[7][41].glyph, "→");  // Ctrl-Z
  EXPECT_EQ(cells[7][43].glyph, "¢");  // 0x9B
  EXPECT_EQ(cells[18][33].glyph, "←");
  pane->sendKeys("Escape");
  ASSERT_TRUE(pane->waitDone());
  EXPECT_EQ(pane->status(), 0);
  EXPECT_EQ(pane->file("VANTOSET.001"), bytes);
  expectPaneGivenBack(*pane);
}

TEST_F(EditorOnATerminal, ASaveThatCannotBeWrittenEndsWithItsMessageBelowTheWindows) {
  // No file may grow: the empty new file can be made, the record not written.
  auto pane = startEditor("", "(ulimit -f 0; exec " + quoted(kVantoset) + ")");
  pane->sendKeys("1 Enter");
  ASSERT_TRUE(paneShowsText(*pane, "B.B.S. Name"));
  pane->sendKeys("C-End");
  pane->sendKeys("A");
  pane->sendKeys("F10");
  ASSERT_TRUE(pane->waitDone()) << "the editor did not end";
  EXPECT_EQ(pane->status(), 7);
  EXPECT_EQ(pane->file("VANTOSET.001"), "");
  // The normal screen: the form as it was left, then the two lines.
  EXPECT_TRUE(paneShowsText(*pane, "Write failed, ret is 0"));
  const std::string text = pane->capture(false);
  EXPECT_NE(text.find("B.B.S. Name"), std::string::npos);
  EXPECT_LT(text.find("B.B.S. Name"), text.find("Write failed, ret is 0"));
  EXPECT_LT(text.find("Write failed, ret is 0"), text.find("Write Error"));
  EXPECT_EQ(text.find("Configuration Saved"), std::string::npos);
  EXPECT_EQ(pane->format("#{alternate_on}"), "0");
  EXPECT_EQ(pane->file("stty.after"), pane->file("stty.before"));
}

TEST_F(EditorOnATerminal, KeysAfterABrokenCharacterOrALaggingLinkKeepTheirMeaning) {
  auto pane = startEditor();
  pane->sendKeys("1 Enter");
  ASSERT_TRUE(paneShowsText(*pane, "B.B.S. Name"));
  // é from a Latin-1 client, then Down as xterm sends it in normal mode
  // (tmux's own Down is ESC O B): the form goes on to the first name.
  pane->sendKeys("-H e9 1b 5b 42");
  pane->sendKeys("-l X");
  // Down split by a lagging link: on to the last name.
  pane->sendKeys("-H 1b 5b");
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  pane->sendKeys("-H 42");
  pane->sendKeys("-l Y");
  pane->sendKeys("C-End");
  pane->sendKeys("A");
  pane->sendKeys("F10");
  EXPECT_TRUE(paneShowsText(*pane, "Configuration Saved, press any key to exit!"));
  pane->sendKeys("x");
  ASSERT_TRUE(pane->waitDone()) << "the editor did not end";
  EXPECT_EQ(pane->status(), 0);
  const std::string saved = pane->file("VANTOSET.001");
  ASSERT_EQ(saved.size(), sizeof(ConfigRecord));
  EXPECT_EQ(saved[offsetof(ConfigRecord, sysopFirstName)], 'X');
  EXPECT_EQ(saved[offsetof(ConfigRecord, sysopLastName)], 'Y');
}

TEST_F(EditorOnATerminal, AnUnknownTerminalTypeIsNamed) {
  TmuxPane pane(kTerminal.term, quoted(kVantoset) + " 2> err", "export TERM=foo");
  ASSERT_TRUE(pane.start()) << "the pane's script did not get ready";
  ASSERT_TRUE(pane.waitDone()) << "the editor did not end";
  EXPECT_EQ(pane.status(), 1);
  EXPECT_EQ(pane.file("err"),
            "vantoset: unknown terminal type \"foo\"; set TERM to one that terminfo knows\n");
}

TEST_F(EditorOnATerminal, F1InTheFirstNameFieldShowsItsHelpInTheHelpWindowsColours) {
  const std::string helpFile = std::string(VANTOREL_BINARY_DIR) + "/VANTOSET.HLP";
  std::ifstream built(helpFile, std::ios::binary);
  ASSERT_TRUE(built) << helpFile;
  const std::string help{std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()};
  auto pane = startEditor();
  std::ofstream(pane->dir() / "VANTOSET.HLP", std::ios::binary) << help;
  pane->sendKeys("1 Enter");
  ASSERT_TRUE(paneShowsText(*pane, "B.B.S. Name"));
  pane->sendKeys("Down");
  pane->sendKeys("F1");
  ASSERT_TRUE(paneShowsText(*pane, "[ Help ]"));

  // The same keys in-process, with the same help file beside the records.
  testing::EditorRun model;
  model.tree().write("VANTOSET.HLP", help);
  model.port().type("1").keys({kit::key::ENTER, kit::key::DOWN, kit::key::F1, kit::key::ESC,
                               kit::key::ESC});
  ASSERT_EQ(model.run(), 0);
  const kit::Screen* helpScreen = model.frameShowing(3, "[ Help ]");
  ASSERT_NE(helpScreen, nullptr);
  EXPECT_EQ(helpScreen->text(4, 9, 15), "Your first name");
  EXPECT_EQ(paneShows(*pane, *helpScreen), "");

  // Named outright: border and title, text, and the shadow, in their colours.
  const PaneRows cells = parseCapture(pane->capture(true));
  ASSERT_GE(cells.size(), 25u);
  EXPECT_EQ(cells[3][8].glyph, "┌");
  EXPECT_EQ(cells[3][36].glyph, "[");
  EXPECT_EQ(describe(cells[3][36].look), describe(expectedLook(0x79, kTerminal)));
  EXPECT_EQ(cells[4][9].glyph, "Y");
  EXPECT_EQ(describe(cells[4][9].look), describe(expectedLook(0x70, kTerminal)));
  ASSERT_EQ(helpScreen->at(4, 72).attr, 0x08);
  EXPECT_EQ(cells[4][72].glyph, "░");
  EXPECT_EQ(describe(cells[4][72].look), describe(expectedLook(0x08, kTerminal)));

  // ESC gives the form back as it was.
  pane->sendKeys("Escape");
  const kit::Screen* formScreen = model.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(formScreen, nullptr);
  EXPECT_EQ(paneShows(*pane, *formScreen), "");
  pane->sendKeys("Escape");
  ASSERT_TRUE(pane->waitDone()) << "the editor did not end";
  EXPECT_EQ(pane->status(), 0);
  expectPaneGivenBack(*pane);
}

}  // namespace
}  // namespace vantorel::e2e
