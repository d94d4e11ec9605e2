// The lister's screens, run in-process on the memory port: scripted keys, a
// virtual clock, and the screen as it stood at every key read.
#include "lister/screens.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/expected_pages.h"
#include "support/lister_here.h"
#include "support/saved_record.h"
#include "support/screen_text.h"
#include "support/stdout_to_file.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using kit::Cell;
using kit::KeyCode;
using kit::MemoryPort;
using kit::Screen;
using kit::Ticks;
namespace key = kit::key;
using test::attrText;

const std::string LOG = "C/WC30/ACTIVITY.001";
const std::string BULLETIN = "C/WC30/DISP/HELLO9.BBS";
const std::string OLD_BULLETIN = "THE EARLIER BULLETIN\r\n";

using testing::dosLines;
using testing::JOHN_SMITH_LOG;

// The memory port, noting at every key read what the screen showed then.
class WatchingPort : public MemoryPort {
 public:
  struct Read {
    Screen screen;  // as last presented
    Ticks at;
    std::optional<Ticks> deadline;
    bool pointerShown;
  };
  kit::InputEvent readEvent(std::optional<Ticks> deadline) override {
    reads.push_back({lastFrame(), ticks(), deadline, pointerShown()});
    if (onRead) onRead();
    return MemoryPort::readEvent(deadline);
  }
  std::vector<Read> reads;
  std::function<void()> onRead;
};

// A terminal that cannot be started (TERM=dumb, no /dev/tty).
class DeadTerminal : public MemoryPort {
 public:
  bool begin() override { return false; }
};

struct Outcome {
  int code = -1;
  RunState state;
};

class ListerScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("VANTOSET.001", testing::recordBytes(testing::savedRecord()));
    tree_.write(LOG, JOHN_SMITH_LOG);
    tree_.write(BULLETIN, OLD_BULLETIN);
  }

  // Runs "vantorun <arguments>" here with its screens on the port, to its
  // end however it ends.
  int run(kit::TerminalPort* port, std::vector<std::string> arguments = {"001"},
          bool holdOutput = false) {
    screens_ = std::make_unique<ListerScreens>(port, holdOutput);
    const int code =
        testing::runListerHere(tree_, std::move(arguments), [&](int argc, char** argv) {
          RunState state;
          return runLister(argc, argv, state, *screens_, *screens_);
        });
    screens_->finish();
    return code;
  }

  // The names beside the bulletin, but the lock file that stays there once a
  // run has used it.
  std::set<std::string> bulletinDirectory() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.file("C/WC30/DISP")))
      names.insert(entry.path().filename().string());
    names.erase(".HELLO9.BBS.lock");
    return names;
  }

  void expectOldBulletinUntouched() const {
    EXPECT_EQ(tree_.read(BULLETIN), OLD_BULLETIN);
    EXPECT_EQ(bulletinDirectory(), std::set<std::string>{"HELLO9.BBS"});
  }

  testing::TempDir tree_;
  std::unique_ptr<ListerScreens> screens_;
};

std::string cells(const Screen& screen, int row, int col, int count) {
  return screen.text(row, col, count);
}

// Every cell of [col, col + count) of a row in one attribute.
std::string sameAttr(int count, TextAttr attr) { return std::string(count, static_cast<char>(attr)); }

TEST_F(ListerScreensTest, TheSummaryShowsTheConfigurationAsReadWhileItWaits) {
  ConfigRecord record = testing::savedRecord();
  const std::string logDir = "C:\\BBS\\WILDCAT\\NODES\\NODE001\\LOGS\\ACTIVITY0";
  ASSERT_EQ(logDir.size(), 43u);
  setSlot(record.logDir, logDir);
  // Control bytes in a field are shown as their glyphs, not acted upon.
  setSlot(record.bbsName, "TAB\tESC\x1b" "ANL\nBS\b END");
  tree_.write("VANTOSET.001", testing::recordBytes(record));
  tree_.makeDir("C/BBS/WILDCAT/NODES/NODE001/LOGS/ACTIVITY0");
  tree_.write("C/BBS/WILDCAT/NODES/NODE001/LOGS/ACTIVITY0/ACTIVITY.001", JOHN_SMITH_LOG);
  WatchingPort port;
  ASSERT_EQ(run(&port), 0);
  ASSERT_EQ(port.reads.size(), 2u);
  const Screen& s = port.reads[0].screen;

  // The background: light blue pattern on rows 0-23; the cleared row 24.
  for (auto [row, col] : {std::pair{0, 0}, {5, 79}, {23, 0}, {23, 79}, {18, 1}, {6, 78}}) {
    EXPECT_EQ(s.at(row, col), (Cell{0xB0, 0x09})) << row << "," << col;
  }
  EXPECT_EQ(s.at(24, 40), (Cell{' ', 0x07}));

  // The summary: a double border in 0x30 over rows 6-17, columns 0-77, its
  // title centred on the top border from column 33.
  EXPECT_EQ(s.at(6, 0), (Cell{0xC9, 0x30}));
  EXPECT_EQ(s.at(17, 77), (Cell{0xBC, 0x30}));
  EXPECT_EQ(cells(s, 6, 32, 15), "\xCD\xDD Vantorel! \xDE\xCD");
  EXPECT_EQ(attrText(s, 6, 32, 15), sameAttr(15, 0x30));
  const char* labels[10] = {
      "B.B.S. Name ..................", "SysOp First Name..............",
      "SysOp Last Name...............", "Activity Log Drive & Path.....",
      "Drive & Path to Hello Screen..", "@CODE@ for header portion ....",
      "@CODE@ for 1st detail line ...", "@CODE@ for 2nd detail line ...",
      "@CODE@ for 3nd detail line ...", "@CODE@ for SysOp Name ........",
  };
  // Values as stored: the editor's blanks up to each field's width included.
  const std::string values[10] = {
      std::string("TAB\tESC\x1b" "ANL\nBS\b END"), "Carrier", "Dropper", logDir,
      "C:\\WC30\\DISP\\HELLO9.BBS" + std::string(20, ' '),
      "@78@", "@0F@", "@09@", "@0B@", "@0C@",
  };
  for (int row = 0; row < 10; ++row) {
    SCOPED_TRACE("summary row " + std::to_string(row));
    EXPECT_EQ(cells(s, 7 + row, 1, 2), "  ");
    EXPECT_EQ(cells(s, 7 + row, 3, 30), labels[row]);
    EXPECT_EQ(cells(s, 7 + row, 33, static_cast<int>(values[row].size())), values[row]);
    EXPECT_EQ(attrText(s, 7 + row, 1, 76), sameAttr(76, 0x30));
  }
  // The full 43 characters of the log's directory end at column 75.
  EXPECT_EQ(s.at(10, 75), (Cell{'0', 0x30}));
  EXPECT_EQ(s.at(10, 76), (Cell{' ', 0x30}));
  EXPECT_EQ(s.at(10, 77), (Cell{0xBA, 0x30}));
  // Its shadow: two columns to the right from its second row, and the row
  // below from its third column; the pattern stays under it.
  for (auto [row, col] : {std::pair{7, 78}, {17, 79}, {18, 2}, {18, 79}}) {
    EXPECT_EQ(s.at(row, col), (Cell{0xB0, 0x08})) << row << "," << col;
  }

  // The message window below it, white on magenta.
  EXPECT_EQ(cells(s, 19, 4, 60), "Processing Activity Log using above Configuration for node  ");
  EXPECT_EQ(cells(s, 19, 64, 4), "001 ");
  EXPECT_EQ(attrText(s, 19, 4, 73), sameAttr(73, 0x5F));
  EXPECT_EQ(cells(s, 20, 4, 16), std::string(15, ' ') + "P");
  EXPECT_EQ(cells(s, 20, 19, 42), "Press a key to continue, or wait 5 seconds");
  EXPECT_EQ(attrText(s, 20, 4, 73), sameAttr(73, 0x5F));
  // The message window has no shadow.
  for (auto [row, col] : {std::pair{19, 77}, {20, 78}, {21, 6}}) {
    EXPECT_EQ(s.at(row, col), (Cell{0xB0, 0x09})) << row << "," << col;
  }
  EXPECT_FALSE(s.cursor.visible);

  // Five seconds of the PC clock.
  ASSERT_TRUE(port.reads[0].deadline.has_value());
  EXPECT_EQ(*port.reads[0].deadline - port.reads[0].at, 91u);
}

TEST_F(ListerScreensTest, TheNodeIdStandsAtColumn60AsTyped) {
  for (const std::string node : {"1", "ab", "0x7"}) {
    SCOPED_TRACE("node " + node);
    tree_.write("VANTOSET." + node, testing::recordBytes(testing::savedRecord(node)));
    tree_.write("C/WC30/ACTIVITY." + node, JOHN_SMITH_LOG);
    WatchingPort port;
    ASSERT_EQ(run(&port, {node}), 0);
    ASSERT_FALSE(port.reads.empty());
    EXPECT_EQ(cells(port.reads[0].screen, 19, 63, 5), " " + node + std::string(4 - node.size(), ' '));
  }
}

TEST_F(ListerScreensTest, TheEndWindowStandsOverTheProgressWindowUnderTheTitleAndTheCredit) {
  WatchingPort port;
  ASSERT_EQ(run(&port), 0);
  ASSERT_EQ(port.reads.size(), 2u);
  const Screen& s = port.reads[1].screen;

  // The credit line: the pattern in magenta on magenta, the text from
  // column 23 in white on magenta.
  EXPECT_EQ(s.at(24, 0), (Cell{0xB0, 0x55}));
  EXPECT_EQ(s.at(24, 22), (Cell{0xB0, 0x55}));
  EXPECT_EQ(cells(s, 24, 23, 35), "MARBLEOX PRODUCTIONS (555) 555-0142");
  EXPECT_EQ(attrText(s, 24, 23, 35), sameAttr(35, 0x5F));
  EXPECT_EQ(s.at(24, 58), (Cell{0xB0, 0x55}));

  // The title: a single border in 0x30 over rows 1-3, columns 12-67, the
  // title from column 35 of row 2 in white on cyan, with its shadow.
  EXPECT_EQ(s.at(1, 12), (Cell{0xDA, 0x30}));
  EXPECT_EQ(s.at(3, 67), (Cell{0xD9, 0x30}));
  EXPECT_EQ(cells(s, 2, 34, 13), "  Vantorel!  ");
  EXPECT_EQ(attrText(s, 2, 34, 13), "\x30" + sameAttr(11, 0x3F) + "\x30");
  EXPECT_EQ(s.at(2, 68), (Cell{0xB0, 0x08}));
  EXPECT_EQ(s.at(4, 14), (Cell{0xB0, 0x08}));
  EXPECT_EQ(s.at(4, 13), (Cell{0xB0, 0x09}));

  // The progress window: a double border in 0x30 over rows 6-20, columns
  // 10-70, with the echo lines from its top left.
  EXPECT_EQ(s.at(6, 10), (Cell{0xC9, 0x30}));
  EXPECT_EQ(s.at(20, 70), (Cell{0xBC, 0x30}));
  EXPECT_EQ(cells(s, 7, 11, 21), "JOHN SMITH Signed on ");
  EXPECT_EQ(cells(s, 8, 11, 38), "        and  DROPPED CARRIER at 14:31 ");
  EXPECT_EQ(attrText(s, 7, 11, 59), sameAttr(59, 0x30));
  EXPECT_EQ(s.at(21, 72), (Cell{0xB0, 0x08}));

  // The end window: no border, rows 13-14, columns 14-63, white on magenta.
  EXPECT_EQ(cells(s, 13, 14, 50),
            "  Activity Log Processed!, Press any key to exit! ");
  EXPECT_EQ(cells(s, 14, 14, 50), "  3 records processed" + std::string(29, ' '));
  EXPECT_EQ(attrText(s, 13, 14, 50), sameAttr(50, 0x5F));
  EXPECT_EQ(attrText(s, 14, 14, 50), sameAttr(50, 0x5F));
  EXPECT_EQ(s.at(13, 64), (Cell{' ', 0x30}));  // no shadow beside its first row
  EXPECT_EQ(attrText(s, 14, 64, 2), sameAttr(2, 0x08));
  EXPECT_EQ(attrText(s, 15, 16, 50), sameAttr(50, 0x08));
  EXPECT_EQ(s.at(15, 15).attr, 0x30);
  EXPECT_FALSE(s.cursor.visible);
  ASSERT_TRUE(port.reads[1].deadline.has_value());
  EXPECT_EQ(*port.reads[1].deadline - port.reads[1].at, 51u);

  // Afterwards the screen and the cursor are as the start found them.
  EXPECT_TRUE(port.ended());
  EXPECT_EQ(port.endMode(), kit::EndMode::Restore);
  EXPECT_TRUE(port.lastFrame() == Screen());
  EXPECT_EQ(screens_->kit().windowCount(), 0);
}

// The progress window's inside, rows 7-19 and columns 11-69, as text.
std::vector<std::string> progressRows(const Screen& s) {
  std::vector<std::string> rows;
  for (int r = 7; r <= 19; ++r) rows.push_back(cells(s, r, 11, 59));
  return rows;
}

std::string padded(std::string text) {
  text.resize(59, ' ');
  return text;
}

// The last presented screen that does not show the end window yet.
const Screen* beforeTheEndWindow(const MemoryPort& port) {
  for (auto it = port.frames().rbegin(); it != port.frames().rend(); ++it) {
    if (it->at(6, 10).ch == 0xC9 && it->text(13, 16, 8) != "Activity") return &*it;
  }
  return nullptr;
}

TEST_F(ListerScreensTest, TheProgressWindowKeepsTheLastThirteenEchoLines) {
  std::vector<std::string> log;
  std::vector<std::string> echoes;
  for (int i = 0; i < 3000; ++i) {
    char name[16], time[8];
    std::snprintf(name, sizeof name, "CALLER%04d", i);
    std::snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
    log.push_back(std::string(time) + " " + name + " SMITH [1] at 2400 bps on 1, 01-15-93");
    log.push_back("Some line of no interest");
    log.push_back(std::string(time) + " DROPPING CARRIER");
    echoes.push_back(std::string(name) + " SMITH Signed on");
    echoes.push_back("        and  DROPPED CARRIER at " + std::string(time));
  }
  tree_.write(LOG, dosLines(log));
  WatchingPort port;
  ASSERT_EQ(run(&port, {"001", "F"}), 0);
  const Screen* last = beforeTheEndWindow(port);
  ASSERT_NE(last, nullptr);
  std::vector<std::string> expected;
  for (std::size_t i = echoes.size() - 12; i < echoes.size(); ++i) expected.push_back(padded(echoes[i]));
  expected.push_back(padded(""));  // the last line's end took the cursor to a new row
  EXPECT_EQ(progressRows(*last), expected);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(attrText(*last, r, 11, 59), sameAttr(59, 0x30)) << r;
}

// The memory port, telling another thread what each presented screen shows.
class SignallingPort : public MemoryPort {
 public:
  void present(const Screen& screen) override {
    MemoryPort::present(screen);
    std::string shown;
    for (int row = 0; row < kit::SCREEN_ROWS; ++row) shown += screen.text(row, 0, kit::SCREEN_COLS) + "\n";
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      shown_ = std::move(shown);
    }
    presented_.notify_all();
  }

  // Waits until a presented screen shows text. The limit only keeps a run
  // that never shows it from stopping the suite.
  bool waitUntilShown(const std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    return presented_.wait_for(lock, std::chrono::seconds(20),
                               [&] { return shown_.find(text) != std::string::npos; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable presented_;
  std::string shown_;
};

// A log that arrives slowly, here through a FIFO a line at a time: each echo
// line is on the screen before the next line of the log is written, as the
// run shows what it has before it waits for more.
TEST_F(ListerScreensTest, EachEchoLineIsShownBeforeASlowLogsNextLine) {
  std::filesystem::remove(tree_.file(LOG));
  ASSERT_EQ(mkfifo(tree_.file(LOG).c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO has a writer from the start, so
  // the run waits for its lines instead of finding it ended.
  const int writer = ::open(tree_.file(LOG).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct Step {
    std::string line, echo;
  };
  const std::vector<Step> steps = {
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93", "JOHN SMITH Signed on"},
      {"14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0", ""},
      {"Some line of no interest", ""},
      {"14:31 DROPPING CARRIER", "and  DROPPED CARRIER at 14:31"},
      {"14:40 MARY JONES [1] at 9600 bps on 1, 01-15-93", "MARY JONES Signed on"},
  };
  SignallingPort port;
  std::vector<bool> shownInTime(steps.size(), true);
  std::thread feeder([&] {
    bool waiting = true;  // until an echo is missed: the rest is then fed at once
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string text = steps[i].line + "\r\n";
      if (::write(writer, text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
      if (waiting && !steps[i].echo.empty()) waiting = shownInTime[i] = port.waitUntilShown(steps[i].echo);
    }
    ::close(writer);
  });
  const int code = run(&port, {"001", "F"});
  feeder.join();
  EXPECT_EQ(code, 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_TRUE(shownInTime[i]) << "\"" << steps[i].echo << "\" not shown before the next line";
  }
}

TEST_F(ListerScreensTest, EchoLinesFollowTabStopsAndWrapAtTheWindowsEdge) {
  // A last name of six tabs and nineteen letters: from column 5 the tabs
  // reach column 48, and the letters wrap after column 58.
  tree_.write(LOG, dosLines({
                       "14:05 JOHN \t\t\t\t\t\tABCDEFGHIJKLMNOPQRS [1] at 2400 bps on 1, 01-15-93",
                       "14:31 DROPPING CARRIER",
                   }));
  WatchingPort port;
  ASSERT_EQ(run(&port, {"001", "F"}), 0);
  const Screen* last = beforeTheEndWindow(port);
  ASSERT_NE(last, nullptr);
  const std::vector<std::string> rows = progressRows(*last);
  EXPECT_EQ(rows[0], padded("JOHN" + std::string(44, ' ') + "ABCDEFGHIJK"));
  EXPECT_EQ(rows[1], padded("LMNOPQRS Signed on"));
  EXPECT_EQ(rows[2], padded("        and  DROPPED CARRIER at 14:31"));
  EXPECT_EQ(rows[3], padded(""));
}

TEST_F(ListerScreensTest, TheTwoPausesTimeOutOrEndWithAKeyUnlessTheOptionSkipsThem) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::function<void(MemoryPort&)> script;
    std::size_t reads;  // key reads made
    Ticks clock;        // the virtual clock at the end
  };
  const std::vector<Case> cases = {
      {"no option: both time out", {"001"}, [](MemoryPort&) {}, 2, 91 + 51},
      {"a key during the summary", {"001"}, [](MemoryPort& p) { p.wait(10).key(kit::asciiKey('x')); }, 2,
       10 + 51},
      {"a key at each pause", {"001"},
       [](MemoryPort& p) { p.wait(10).key(key::ENTER).wait(5).key(key::ESC); }, 2, 15},
      // Keys typed before a pause are dropped: they do not end it.
      {"keys typed ahead", {"001"}, [](MemoryPort& p) { p.type("abc"); }, 2, 91 + 51},
      {"\"FF\" is no option", {"001", "FF"}, [](MemoryPort&) {}, 2, 91 + 51},
      {"\"x\" is no option", {"001", "x"}, [](MemoryPort&) {}, 2, 91 + 51},
      {"\"F\"", {"001", "F"}, [](MemoryPort& p) { p.wait(10).key(kit::asciiKey('x')); }, 0, 0},
      {"\"f\"", {"001", "f"}, [](MemoryPort& p) { p.wait(10).key(kit::asciiKey('x')); }, 0, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(BULLETIN, OLD_BULLETIN);
    WatchingPort port;
    test.script(port);
    ASSERT_EQ(run(&port, test.arguments), 0);
    EXPECT_EQ(port.reads.size(), test.reads);
    EXPECT_EQ(port.ticks(), test.clock);
    EXPECT_EQ(port.discards(), static_cast<int>(test.reads));
    if (test.reads == 0) {
      EXPECT_FALSE(port.scriptDone()) << "no key is read at all";
    }
    EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
  }
}

// The quit question as it stands while it waits for the answer.
void expectQuitQuestion(const Screen& s) {
  EXPECT_EQ(s.at(9, 26), (Cell{0xDA, 0x6F}));
  EXPECT_EQ(s.at(13, 55), (Cell{0xD9, 0x6F}));
  EXPECT_EQ(cells(s, 10, 27, 28), std::string(28, ' '));
  EXPECT_EQ(cells(s, 11, 27, 28), " Quit demo, are you sure? Y ");
  EXPECT_EQ(attrText(s, 11, 27, 28), sameAttr(26, 0x6F) + "\x6E\x6F");
  EXPECT_EQ(attrText(s, 10, 56, 2), sameAttr(2, 0x08));
  EXPECT_EQ(attrText(s, 14, 28, 30), sameAttr(30, 0x08));
  // The cursor shows on the default answer.
  EXPECT_TRUE(s.cursor.visible);
  EXPECT_EQ(s.cursor.row, 11);
  EXPECT_EQ(s.cursor.col, 53);
}

TEST_F(ListerScreensTest, AltXAnsweredYesEndsAtOnceAndLeavesTheEarlierBulletin) {
  for (const KeyCode answer : {kit::asciiKey('Y'), kit::asciiKey('y'), key::ENTER}) {
    SCOPED_TRACE("answer " + std::to_string(answer));
    WatchingPort port;
    port.setMousePresent(true);
    // Keys typed before the question are no answer to it.
    port.wait(5).key(key::ALT_X).key(kit::asciiKey('y')).wait(1).key(answer);
    EXPECT_EQ(run(&port), 0);
    ASSERT_EQ(port.reads.size(), 2u);
    expectQuitQuestion(port.reads[1].screen);
    EXPECT_TRUE(port.reads[0].pointerShown);
    EXPECT_FALSE(port.reads[1].pointerShown);
    EXPECT_TRUE(port.scriptDone());
    // The screen as found, the terminal given back, the run never finished.
    EXPECT_TRUE(port.ended());
    EXPECT_EQ(port.endMode(), kit::EndMode::Restore);
    EXPECT_TRUE(port.lastFrame() == Screen());
    EXPECT_FALSE(port.pointerShown());
    expectOldBulletinUntouched();
  }
}

TEST_F(ListerScreensTest, AltXAnsweredNoClosesTheQuestionAndThePauseWaitsOnForAKey) {
  for (const KeyCode answer : {kit::asciiKey('N'), kit::asciiKey('n'), key::ESC}) {
    SCOPED_TRACE("answer " + std::to_string(answer));
    tree_.write(BULLETIN, OLD_BULLETIN);
    WatchingPort port;
    port.setMousePresent(true);
    // Keys that are no answer are ignored.
    port.wait(5).key(key::ALT_X).wait(1).key(kit::asciiKey('q')).key(key::F10).key(answer);
    port.wait(500).key(kit::asciiKey('x'));
    ASSERT_EQ(run(&port), 0);
    ASSERT_EQ(port.reads.size(), 6u);
    expectQuitQuestion(port.reads[1].screen);
    expectQuitQuestion(port.reads[3].screen);
    // Back in the summary's pause, which now has no time limit: 500 ticks
    // later a key ends it.
    const WatchingPort::Read& after = port.reads[4];
    EXPECT_TRUE(after.screen == port.reads[0].screen);
    EXPECT_FALSE(after.screen.cursor.visible);
    EXPECT_TRUE(after.pointerShown);
    EXPECT_FALSE(after.deadline.has_value());
    EXPECT_EQ(port.reads[5].at, 506u);  // the end window's pause
    EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
  }
}

TEST_F(ListerScreensTest, AltXInsideTheQuestionDoesNotAskAgain) {
  WatchingPort port;
  port.wait(5).key(key::ALT_X).wait(1).key(key::ALT_X).wait(1).key(kit::asciiKey('n'));
  port.wait(1).key(kit::asciiKey('x'));
  ASSERT_EQ(run(&port), 0);
  ASSERT_EQ(port.reads.size(), 5u);
  expectQuitQuestion(port.reads[2].screen);
  // One 'n' and the question is gone: there was only one.
  EXPECT_TRUE(port.reads[3].screen == port.reads[0].screen);
  EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
}

TEST_F(ListerScreensTest, F1DuringAPauseSaysThereIsNoHelpCategoryAndThePauseWaitsOnForAKey) {
  WatchingPort port;
  port.setMousePresent(true);
  // Keys typed before the message are no answer to it. The tree has no
  // CXLDEMO.HLP, which is never looked for.
  port.wait(5).key(key::F1).key(kit::asciiKey('q')).wait(1).key(kit::asciiKey('x'));
  port.wait(500).key(kit::asciiKey('y'));
  ASSERT_EQ(run(&port), 0);
  ASSERT_EQ(port.reads.size(), 4u);
  const Screen& help = port.reads[1].screen;
  EXPECT_EQ(help.at(3, 8), (Cell{0xDA, 0x4E}));
  EXPECT_EQ(help.at(21, 71), (Cell{0xD9, 0x4E}));
  EXPECT_EQ(cells(help, 3, 35, 10), "\xC4[ Help ]\xC4");
  EXPECT_EQ(cells(help, 4, 9, 26), "No help category defined. ");
  EXPECT_EQ(cells(help, 5, 9, 25), "Press a key to continue. ");
  EXPECT_EQ(attrText(help, 4, 9, 25), sameAttr(25, 0x4C));
  EXPECT_EQ(attrText(help, 5, 9, 24), sameAttr(24, 0x4C));
  EXPECT_EQ(attrText(help, 6, 9, 62), sameAttr(62, 0x4E));
  // Its shadow comes from the open hook.
  EXPECT_EQ(attrText(help, 4, 72, 2), sameAttr(2, 0x08));
  EXPECT_EQ(attrText(help, 22, 10, 64), sameAttr(64, 0x08));
  EXPECT_FALSE(port.reads[1].pointerShown);
  // Back in the summary's pause, now without a time limit.
  EXPECT_TRUE(port.reads[2].screen == port.reads[0].screen);
  EXPECT_TRUE(port.reads[2].pointerShown);
  EXPECT_FALSE(port.reads[2].deadline.has_value());
  EXPECT_EQ(port.reads[3].at, 506u);
  EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
}

TEST_F(ListerScreensTest, AltXAtTheEndWindowQuitsWithTheNewBulletinInPlace) {
  WatchingPort port;
  port.wait(1).key(kit::asciiKey('x')).wait(1).key(key::ALT_X).wait(1).key(key::ENTER);
  EXPECT_EQ(run(&port), 0);
  ASSERT_EQ(port.reads.size(), 3u);
  expectQuitQuestion(port.reads[2].screen);
  EXPECT_EQ(cells(port.reads[2].screen, 13, 16, 8), "Activity");
  EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
  EXPECT_EQ(bulletinDirectory(), std::set<std::string>{"HELLO9.BBS"});
}

TEST_F(ListerScreensTest, WithoutATerminalTheScreensAreDrawnInMemoryAndNothingWaits) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<kit::TerminalPort>()> terminal;
  };
  const std::vector<Case> cases = {
      {"no terminal", [] { return nullptr; }},
      {"a terminal that cannot be started", [] { return std::make_unique<DeadTerminal>(); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(BULLETIN, OLD_BULLETIN);
    auto terminal = test.terminal();
    ASSERT_EQ(run(terminal.get()), 0);
    EXPECT_FALSE(screens_->onTerminal());
    // The pauses passed on the memory port's own clock, at once.
    auto* memory = dynamic_cast<MemoryPort*>(&screens_->kit().port());
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(memory, terminal.get());
    EXPECT_EQ(memory->ticks(), 91u + 51u);
    EXPECT_EQ(memory->frames().size(), 1u) << "only the last screen is kept";
    EXPECT_EQ(tree_.read(BULLETIN), testing::toDos(testing::JOHN_SMITH_PAGE));
  }
}


TEST_F(ListerScreensTest, ConsoleLinesWaitUntilTheScreensHaveGivenTheTerminalBack) {
  testing::TempDir out;
  const std::string console = out.file("stdout");
  std::vector<std::string> seenDuringRun;
  {
    testing::StdoutToFile redirect(console);
    WatchingPort port;
    port.onRead = [&] {
      std::fflush(stdout);
      seenDuringRun.push_back(out.read("stdout"));
    };
    ASSERT_EQ(run(&port, {"001"}, true), 0);
  }
  EXPECT_EQ(seenDuringRun, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(out.read("stdout"), "Argc is 2\nArgv is 001\n");
}

TEST_F(ListerScreensTest, AFatalStopLeavesTheScreenAsItStoodAndItsMessageAfterIt) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string log;
    std::string output;
    kit::EndMode endMode;
  };
  const std::vector<Case> cases = {
      // Nothing drawn yet: the terminal is given back as found.
      {"no configuration file", {"002"}, JOHN_SMITH_LOG, "Unable to open VANTOSET.002\n",
       kit::EndMode::Restore},
      {"a sign-on without a speed", {"001", "F"},
       JOHN_SMITH_LOG + dosLines({"14:40 MARY JONES [1] at fast bps on 1, 01-15-93"}),
       "Argc is 3\nArgv is 001\nCould not figure out 14:40 MARY JONES [1] at fast bps on 1, "
       "01-15-93\n\n",
       kit::EndMode::KeepScreen},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tree_.write(LOG, test.log);
    testing::TempDir out;
    WatchingPort port;
    {
      testing::StdoutToFile redirect(out.file("stdout"));
      EXPECT_EQ(run(&port, test.arguments, true), 1);
    }
    EXPECT_EQ(out.read("stdout"), test.output);
    EXPECT_TRUE(port.ended());
    EXPECT_EQ(port.endMode(), test.endMode);
    if (test.endMode == kit::EndMode::KeepScreen) {
      // The echo lines up to the stop are on the screen left behind.
      const Screen& last = port.lastFrame();
      EXPECT_EQ(cells(last, 7, 11, 20), "JOHN SMITH Signed on");
      EXPECT_EQ(cells(last, 8, 19, 29), "and  DROPPED CARRIER at 14:31");
      EXPECT_EQ(cells(last, 2, 35, 11), " Vantorel! ");
    }
    expectOldBulletinUntouched();
  }
}

}  // namespace
}  // namespace vantorel
