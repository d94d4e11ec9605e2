// The help window on the memory port: what it shows, its keys, its messages,
// and everything it gives back when it closes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"
#include "editor/help.h"
#include "support/failing_allocation.h"
#include "support/help_fixture.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace vantorel::kit {
namespace {

using test::attrText;
using test::bytes;
using test::dump;
using testing::CurrentDirScope;
using testing::FailingAllocation;
using testing::FixtureCategory;
using testing::helpFile;
using testing::helpLines;
using testing::TempDir;

// Put into a key script wherever a snapshot is wanted. Its hot key handler runs inside whichever
// key read is waiting, so help itself never acts on it.
constexpr KeyCode PROBE = key::F2;
// Four different values, so that the attribute of a cell alone tells whether it belongs to the
// window, plain text, a keyword or the selected keyword.
constexpr TextAttr WINDOW = 0x79, TEXT = 0x70, KEYWORD = 0x7F, SELECTED = 0x74;

// The help window's inside: screen rows 4-20, columns 9-70.
constexpr int INSIDE_TOP = 4, INSIDE_LEFT = 9, INSIDE_COLS = 62;

std::string insideRow(const Screen& screen, int row) {
  return screen.text(INSIDE_TOP + row, INSIDE_LEFT, INSIDE_COLS);
}
// Fills up to the full inside width, so that a comparison with insideRow also proves that nothing
// stands to the right of the text.
std::string padded(std::string text) {
  text.resize(INSIDE_COLS, ' ');
  return text;
}
// The nine cells of the bottom border that hold the paging hint, just as many as "PgUp/PgDn"
// needs. Shorter hints stand at the right end, with border line in front of them.
std::string indicator(const Screen& screen) { return screen.text(21, 60, 9); }

const std::string ONLY = bytes({0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4});
const std::string FIRST = bytes({0xC4, 0xC4, 0xC4, 0xC4, 0xC4}) + "PgDn";
const std::string MIDDLE = "PgUp/PgDn";
const std::string LAST = bytes({0xC4, 0xC4, 0xC4, 0xC4, 0xC4}) + "PgUp";

// A patterned screen with a form-like window below, its cursor in a field; the
// editor's help registered (with a lower-case name, which is made upper case,
// and the editor's search for the file)
// and the F2 hot key keeping a copy of the screen.
class HelpWindowTest : public ::testing::Test {
 protected:
  HelpWindowTest() {
    test::fillPattern(kit_.screen());
    kit_.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
    kit_.gotoxy(1, 32);
    kit_.setCursorShape(CursorShape::Block);
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns from the function and
    // does not compile in a constructor.
    EXPECT_TRUE(kit_.defineHelp("vantoset.hlp", key::F1, WINDOW, TEXT, KEYWORD, SELECTED,
                                [this] { kit_.addShadow(0x08); }, editor::locateHelpFile));
    kit_.addHotKey(PROBE, [this] { probes_.push_back(kit_.screen()); });
  }

  // Can be called after the constructor has registered help, because the file is looked for when
  // help opens, not when it is defined. The name is in upper case, as the registered name becomes.
  void writeHelp(const std::vector<FixtureCategory>& categories) {
    dir_.write("VANTOSET.HLP", helpFile(categories));
  }
  // The key the outer read gets once the script has run.
  KeyCode runOuterRead() { return kit_.getKey(); }

  // The order of these members matters. cwd_ is built from dir_ and kit_ from port_, and
  // destruction runs the other way round, so neither outlives what it was built on.
  TempDir dir_;
  CurrentDirScope cwd_{dir_.path()};
  MemoryPort port_;
  Kit kit_{port_};
  std::vector<Screen> probes_;
};

TEST_F(HelpWindowTest, TheCurrentCategoryShowsInTheHelpWindowsColours) {
  writeHelp({{2, "BBS Name", helpLines({"Not this one.", "*E"})},
             {3, "SysOp First Name", helpLines({"The sysop's first name.", "Required.", "*E"})}});
  kit_.setHelpCategory(3);
  const Screen before = kit_.screen();
  // F1 is a hot key, so help runs nested inside the outer getKey and its own reads take the keys
  // up to ESC. The 'z' comes after help has closed and is what the outer read returns. Getting it
  // back proves that help took no key too many and none too few.
  port_.keys({key::F1, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 1u);
  const Screen& s = probes_[0];

  // The frame covers columns 8-71, 64 cells: a corner, 27 line characters, the 8 of the title, 27
  // more and a corner.
  EXPECT_EQ(s.text(3, 8, 64), bytes({0xDA}) + std::string(27, '\xC4') + "[ Help ]" +
                                  std::string(27, '\xC4') + bytes({0xBF}));
  EXPECT_EQ(attrText(s, 3, 8, 64), std::string(64, static_cast<char>(WINDOW)));
  for (int row = 4; row <= 20; ++row) {
    EXPECT_EQ(s.text(row, 8, 1), bytes({0xB3})) << row;
    EXPECT_EQ(s.text(row, 71, 1), bytes({0xB3})) << row;
  }
  EXPECT_EQ(s.text(21, 8, 52), bytes({0xC0}) + std::string(51, '\xC4'));
  EXPECT_EQ(indicator(s), ONLY);
  EXPECT_EQ(attrText(s, 21, 60, 9), std::string(9, static_cast<char>(WINDOW)));
  EXPECT_EQ(s.text(21, 69, 3), bytes({0xC4, 0xC4, 0xD9}));

  EXPECT_EQ(insideRow(s, 0), padded("The sysop's first name."));
  EXPECT_EQ(insideRow(s, 1), padded("Required."));
  // The sentence has 23 characters. The 24th cell still has the window's attribute, so text
  // colours only the cells it writes and not the rest of the row.
  EXPECT_EQ(attrText(s, 4, 9, 24),
            std::string(23, static_cast<char>(TEXT)) + static_cast<char>(WINDOW));
  for (int row = 2; row < 17; ++row) EXPECT_EQ(insideRow(s, row), padded("")) << row;
  EXPECT_FALSE(s.cursor.visible);

  // The open hook's shadow: two columns on the right, one row below.
  EXPECT_EQ(attrText(s, 4, 72, 2), bytes({0x08, 0x08}));
  EXPECT_EQ(attrText(s, 22, 10, 64), std::string(64, '\x08'));
  // The shadow changes attributes only; the characters under it stay as they were.
  EXPECT_EQ(s.text(22, 10, 64), before.text(22, 10, 64));

  EXPECT_EQ(kit_.screen(), before) << dump(kit_.screen(), 2, 6, 23, 75);
  EXPECT_EQ(kit_.helpCategory(), 3);
}

TEST_F(HelpWindowTest, ThreePagesTurnWithPgUpAndPgDnAndGoNoFurtherAtEitherEnd) {
  writeHelp({{5, "Paths", helpLines({"page one", "*P", "page two", "*P", "page three", "*E"})}});
  kit_.setHelpCategory(5);
  // Each "*P" line starts a new page. The seven probes follow F1, PgUp (stays on page one), PgDn,
  // PgDn, PgDn (stays on page three), Enter with Right, and PgUp. Enter and Right share one probe,
  // as neither does anything on a page without keywords.
  port_.keys({key::F1, PROBE, key::PGUP, PROBE, key::PGDN, PROBE, key::PGDN, PROBE, key::PGDN,
              PROBE, key::ENTER, key::RIGHT, PROBE, key::PGUP, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  struct Seen {
    const char* text;
    const std::string& indicator;
  };
  const Seen expected[] = {{"page one", FIRST},   {"page one", FIRST},  {"page two", MIDDLE},
                           {"page three", LAST},  {"page three", LAST}, {"page three", LAST},
                           {"page two", MIDDLE}};
  // Fatal, because the loop below indexes both lists by the same number.
  ASSERT_EQ(probes_.size(), std::size(expected));
  for (std::size_t i = 0; i < probes_.size(); ++i) {
    SCOPED_TRACE("probe " + std::to_string(i));
    EXPECT_EQ(insideRow(probes_[i], 0), padded(expected[i].text));
    EXPECT_EQ(insideRow(probes_[i], 1), padded(""));
    EXPECT_EQ(indicator(probes_[i]), expected[i].indicator);
  }
}

TEST_F(HelpWindowTest, APageLineJustBeforeTheEndGivesAnEmptyLastPage) {
  // The markers are in lower case here and work the same. The "*p" counts as the start of a second
  // page although no line follows, so the first page must offer PgDn.
  writeHelp({{5, "Paths", helpLines({"page one", "*p", "*e"})}});
  kit_.setHelpCategory(5);
  port_.keys({key::F1, PROBE, key::PGDN, PROBE, key::PGDN, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 3u);
  EXPECT_EQ(indicator(probes_[0]), FIRST);
  for (int i : {1, 2}) {
    EXPECT_EQ(indicator(probes_[i]), LAST);
    EXPECT_EQ(insideRow(probes_[i], 0), padded(""));
  }
}

TEST_F(HelpWindowTest, EachMessageWaitsForOneKeyAndClosesHelp) {
  struct Case {
    const char* name;
    std::string file;  // "" for none
    int category;
    bool push;  // set, push, then set 0 again
    const char* first;
  };
  const std::string good = helpFile({{3, "SysOp First Name", helpLines({"First name.", "*E"})}});
  std::string lfOnly = good;
  lfOnly.erase(2, 1);  // "*I\n": offsets now miss by one, but the marker is not found anyway
  // All cases share one kit, so their order matters: the case without a category comes before the
  // one that pushes, as a category still on the stack would stand in for 0.
  const Case cases[] = {
      {"no category", good, 0, false, "No help category defined."},
      {"the stack stands in for category 0", good, 3, true, "First name."},
      {"no file", "", 3, false, "Help file not found:  VANTOSET.HLP"},
      {"no such category", good, 9, false, "Help category not found:  9"},
      {"lines ending in LF alone", lfOnly, 3, false, "Help category not found:  3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file.empty()) {
      std::remove(dir_.file("VANTOSET.HLP").c_str());
    } else {
      dir_.write("VANTOSET.HLP", c.file);
    }
    kit_.setHelpCategory(c.category);
    if (c.push) {
      ASSERT_TRUE(kit_.pushHelpCategory());
      kit_.setHelpCategory(0);
    }
    probes_.clear();
    const Screen before = kit_.screen();
    port_.keys({key::F1});
    // The wait keeps these keys from being discarded as typed ahead. The same script then tells a
    // page from a message: a page ignores the x and closes on ESC, leaving z for the outer read,
    // while a message closes on the x and leaves ESC.
    port_.wait(1).keys({PROBE, asciiKey('x'), key::ESC, asciiKey('z')});
    // A page waits for ESC; a message takes the x.
    const KeyCode after = runOuterRead();
    ASSERT_EQ(probes_.size(), 1u);
    EXPECT_EQ(insideRow(probes_[0], 0), padded(c.first));
    if (!c.push) {
      EXPECT_EQ(insideRow(probes_[0], 1), padded("Press a key to continue."));
      EXPECT_EQ(attrText(probes_[0], 4, 9, 2), bytes({TEXT, TEXT}));
      // The z is still in the script at this point. The loop at the end reads it off, so that the
      // next case starts with an empty script.
      EXPECT_EQ(after, key::ESC);
    } else {
      EXPECT_EQ(after, asciiKey('z'));
    }
    EXPECT_EQ(kit_.screen(), before);
    EXPECT_EQ(kit_.helpCategory(), c.push ? 0 : c.category);
    while (!port_.scriptDone()) kit_.getKey();
  }
}

TEST_F(HelpWindowTest, WithoutACategoryKeysTypedAheadAreDiscardedBeforeTheWait) {
  // No category is set, so F1 brings up a message. The q is already waiting and is dropped, and
  // the x closes the message. Were the q kept, it would close the message and the outer read would
  // return the x.
  port_.keys({key::F1, asciiKey('q')}).wait(1).keys({asciiKey('x'), asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
}

TEST_F(HelpWindowTest, TheHelpFileIsFoundInAnyLetterCase) {
  // The kit asks for the name in upper case. On a file system that tells the cases apart, only the
  // locator given in the fixture can lead from there to this file.
  dir_.write("vantoset.hlp", helpFile({{1, "Main", helpLines({"Main screen.", "*E"})}}));
  kit_.setHelpCategory(1);
  port_.keys({key::F1, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 1u);
  EXPECT_EQ(insideRow(probes_[0], 0), padded("Main screen."));
}

TEST_F(HelpWindowTest, TheLocatorsPathsAreTriedInOrderAndTheFirstThatOpensIsShown) {
  dir_.write("second.hlp", helpFile({{1, "Main", helpLines({"Second.", "*E"})}}));
  dir_.write("third.hlp", helpFile({{1, "Main", helpLines({"Third.", "*E"})}}));
  std::vector<std::string> asked;
  // Registers help again on the same kit and key, replacing the fixture's file and locator. The
  // nullptr is the open hook, so this window has no shadow.
  ASSERT_TRUE(kit_.defineHelp("help.hlp", key::F1, WINDOW, TEXT, KEYWORD, SELECTED, nullptr,
                              [&asked](std::string_view name) {
                                asked.emplace_back(name);
                                return std::vector<std::string>{"missing.hlp", "second.hlp",
                                                                "third.hlp"};
                              }));
  kit_.setHelpCategory(1);
  port_.keys({key::F1, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  // The locator is called once for the opening, with the name already in upper case, and is not
  // asked again when "missing.hlp" does not open.
  EXPECT_EQ(asked, std::vector<std::string>{"HELP.HLP"});
  ASSERT_EQ(probes_.size(), 1u);
  EXPECT_EQ(insideRow(probes_[0], 0), padded("Second."));
}

TEST_F(HelpWindowTest, WithoutALocatorTheNameItselfIsOpened) {
  // Registered as "own.hlp" but written in upper case, since the name is changed before it is
  // opened, with or without a locator.
  dir_.write("OWN.HLP", helpFile({{1, "Main", helpLines({"Own file.", "*E"})}}));
  ASSERT_TRUE(kit_.defineHelp("own.hlp", key::F1, WINDOW, TEXT, KEYWORD, SELECTED, nullptr));
  kit_.setHelpCategory(1);
  port_.keys({key::F1, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 1u);
  EXPECT_EQ(insideRow(probes_[0], 0), padded("Own file."));
}

// Five keywords:       column 0     6  9
//   row 0              Alpha    Bravo
//   row 1                    Charlie
//   row 2              Delta    Echo
struct Placed {
  const char* name;
  int row, col;
};
// Positions count from the inside's top left cell. The carets around a keyword take up no column:
// in "^Alpha^    ^Bravo^" the five letters and four blanks put Bravo in column 9.
constexpr Placed KEYWORDS[] = {
    {"Alpha", 0, 0}, {"Bravo", 0, 9}, {"Charlie", 1, 6}, {"Delta", 2, 0}, {"Echo", 2, 9}};

// The keyword drawn in the selected attribute; all the others must be in the
// keyword attribute.
std::string selectedOn(const Screen& s) {
  // Names are appended, so a wrong screen cannot pass for a right one: two selected keywords give
  // "AlphaBravo", none gives an empty string, and one in some other attribute adds a "?".
  std::string selected;
  for (const Placed& k : KEYWORDS) {
    const std::string attrs = attrText(s, INSIDE_TOP + k.row, INSIDE_LEFT + k.col,
                                       static_cast<int>(std::string_view(k.name).size()));
    if (attrs == std::string(attrs.size(), static_cast<char>(SELECTED))) {
      selected += k.name;
    } else if (attrs != std::string(attrs.size(), static_cast<char>(KEYWORD))) {
      selected += "?";
    }
  }
  return selected;
}

class KeywordSelectionTest : public HelpWindowTest {
 protected:
  KeywordSelectionTest() {
    writeHelp({{1, "Main", helpLines({"^Alpha^    ^Bravo^", "      ^Charlie^", "^Delta^    ^Echo^",
                                      "*E"})}});
    // The base class constructor has already registered help by now. Without a registration
    // setHelpCategory fails.
    kit_.setHelpCategory(1);
  }

  // The selected keyword after the F1 and after each key.
  std::vector<std::string> selections(const std::vector<KeyCode>& keys) {
    // Each key is followed by a probe, so n keys give n + 1 names, the first being the selection
    // as help opens.
    port_.keys({key::F1, PROBE});
    for (KeyCode k : keys) port_.keys({k, PROBE});
    port_.keys({key::ESC, asciiKey('z')});
    EXPECT_EQ(runOuterRead(), asciiKey('z'));
    std::vector<std::string> seen;
    for (const Screen& s : probes_) seen.push_back(selectedOn(s));
    return seen;
  }
};

TEST_F(KeywordSelectionTest, RightAndLeftGoInReadingOrderAndWrapAround) {
  using K = std::vector<KeyCode>;
  using S = std::vector<std::string>;
  // Reading order goes by row, then column. The fifth Right wraps from Echo to Alpha and the first
  // Left wraps back. End and Home then go straight to the last and the first.
  EXPECT_EQ(selections(K{key::RIGHT, key::RIGHT, key::RIGHT, key::RIGHT, key::RIGHT, key::LEFT,
                         key::LEFT, key::END, key::HOME}),
            (S{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Alpha", "Echo", "Delta", "Echo",
               "Alpha"}));
  EXPECT_EQ(insideRow(probes_[0], 0), padded("Alpha    Bravo"));
  EXPECT_FALSE(probes_[0].cursor.visible);
}

// Column order goes by column, then row, so Down can move up the screen: from Charlie in column 6,
// row 1, it goes to Bravo in column 9, row 0. The last three keys mix both orders on one
// selection: Right to Bravo, Right to Charlie, Down to Bravo again.
TEST_F(KeywordSelectionTest, DownAndUpGoInColumnOrderAndWrapToTheEndsOfReadingOrder) {
  using K = std::vector<KeyCode>;
  using S = std::vector<std::string>;
  // Column order: Alpha, Delta, Charlie, Bravo, Echo. Down past Echo goes to
  // the first in reading order; Up before Alpha to the last.
  EXPECT_EQ(selections(K{key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::UP, key::UP,
                         key::UP, key::UP, key::UP, key::RIGHT, key::RIGHT, key::DOWN}),
            (S{"Alpha", "Delta", "Charlie", "Bravo", "Echo", "Alpha", "Echo", "Bravo", "Charlie",
               "Delta", "Alpha", "Bravo", "Charlie", "Bravo"}));
}

TEST_F(KeywordSelectionTest, KeysOutsideTheSelectionChangeNothingAndTheHelpKeyIsDead) {
  using K = std::vector<KeyCode>;
  using S = std::vector<std::string>;
  // PgUp on the first page and PgDn on the last page do not end it either.
  EXPECT_EQ(selections(K{key::RIGHT, key::F1, key::PGUP, key::PGDN, asciiKey('a'), key::TAB}),
            (S{"Alpha", "Bravo", "Bravo", "Bravo", "Bravo", "Bravo", "Bravo"}));
  // Compares whole screens with the one after Right, so a second help window or a redrawn page
  // would show as well as a moved selection.
  for (std::size_t i = 2; i < probes_.size(); ++i) EXPECT_EQ(probes_[i], probes_[1]) << i;
}

TEST_F(KeywordSelectionTest, OnAMonochromeDisplayTheCursorStandsOnTheSelectedKeyword) {
  port_.setMonochrome(true);
  selections({key::RIGHT, key::DOWN});
  // Screen positions, each the inside's corner 4,9 plus the keyword's place. Bravo is at 4, 9 + 9
  // = 18. Down from Bravo goes to Echo, the next one in column 9, two rows lower.
  const int at[][2] = {{4, 9}, {4, 18}, {6, 18}};  // Alpha, Bravo, Echo
  ASSERT_EQ(probes_.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(probes_[i].cursor.visible) << i;
    EXPECT_EQ(probes_[i].cursor.row, at[i][0]) << i;
    EXPECT_EQ(probes_[i].cursor.col, at[i][1]) << i;
  }
  // After closing, the cursor is back in the form's field: the window at 6,0 has a border, so 1,32
  // inside it is 8,33 on the screen.
  EXPECT_EQ(kit_.screen().cursor.row, 8);
  EXPECT_EQ(kit_.screen().cursor.col, 33);
}

TEST_F(HelpWindowTest, EnterFollowsAKeywordToTheCategoryOfThatNameInAnyCase) {
  writeHelp({{1, "Main", helpLines({"See ^HEADER COLOUR^.", "*E"})},
             {8, "Header Colour", helpLines({"Header page one.", "*P", "Header page two.", "*E"})}});
  kit_.setHelpCategory(1);
  port_.keys({key::F1, PROBE, key::ENTER, PROBE, key::PGDN, PROBE, key::PGUP, PROBE, key::ESC,
              asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 4u);
  EXPECT_EQ(insideRow(probes_[0], 0), padded("See HEADER COLOUR."));
  // "See " takes four columns, so the keyword starts at 9 + 4 = 13. It is shown as the page spells
  // it, although the category is called "Header Colour".
  EXPECT_EQ(attrText(probes_[0], 4, 13, 13), std::string(13, static_cast<char>(SELECTED)));
  EXPECT_EQ(insideRow(probes_[1], 0), padded("Header page one."));
  EXPECT_EQ(indicator(probes_[1]), FIRST);
  EXPECT_EQ(insideRow(probes_[2], 0), padded("Header page two."));
  EXPECT_EQ(indicator(probes_[2]), LAST);
  EXPECT_EQ(insideRow(probes_[3], 0), padded("Header page one."));
  // Following a keyword moves only within help. The program's category is still the one it set.
  EXPECT_EQ(kit_.helpCategory(), 1);
}

TEST_F(HelpWindowTest, AKeywordWithoutACategoryShowsAMessageThenTheFirstPageAgain) {
  writeHelp({{1, "Main", helpLines({"Page one.", "*P", "Line one.", "Go ^Nowhere^.", "*E"})}});
  kit_.setHelpCategory(1);
  // No wait stands before the probe and the x, yet both arrive: this message does not discard
  // typed-ahead keys, unlike the one shown when no category is set.
  port_.keys({key::F1, key::PGDN, PROBE, key::ENTER, PROBE, asciiKey('x'), PROBE, key::ESC,
              asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 3u);
  EXPECT_EQ(insideRow(probes_[0], 1), padded("Go Nowhere."));
  EXPECT_EQ(indicator(probes_[0]), LAST);
  // Below the page's text.
  EXPECT_EQ(insideRow(probes_[1], 0), padded("Line one."));
  EXPECT_EQ(insideRow(probes_[1], 1), padded("Go Nowhere."));
  EXPECT_EQ(insideRow(probes_[1], 2), padded("Help category not found:  Nowhere"));
  EXPECT_EQ(insideRow(probes_[1], 3), padded("Press a key to continue."));
  // Help goes back to page one of the category, not to page two where the keyword was.
  EXPECT_EQ(insideRow(probes_[2], 0), padded("Page one."));
  EXPECT_EQ(insideRow(probes_[2], 2), padded(""));
  EXPECT_EQ(indicator(probes_[2]), FIRST);
}

TEST_F(HelpWindowTest, AWindowOpenedByAHotKeyDuringTheSelectionLeavesItAsItWas) {
  // As the quit question does, answered No.
  writeHelp({{1, "Main", helpLines({"Text.", "Go ^Nowhere^.", "*E"})}});
  kit_.setHelpCategory(1);
  kit_.addHotKey(key::F3, [this] {
    // The windows are stacked on top of the help window, and four closes take off exactly those
    // four. Help must then go on with its own window, cursor position and attributes, not those of
    // the last one closed.
    for (int i = 0; i < 4; ++i) kit_.openWindow(9, 16 + i, 11, 65, BorderStyle::Single, 0x7E, 0x70);
    for (int i = 0; i < 4; ++i) kit_.closeWindow();
  });
  port_.keys({key::F1, key::F3, PROBE, key::ENTER, PROBE, asciiKey('x'), key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 2u);
  EXPECT_EQ(attrText(probes_[0], 5, 12, 7), std::string(7, static_cast<char>(SELECTED)));
  // The message comes right below the page's two lines, so the position where the text ended has
  // survived the other windows.
  EXPECT_EQ(insideRow(probes_[1], 2), padded("Help category not found:  Nowhere"));
}

TEST_F(HelpWindowTest, ThePagesTextAttributeSequenceHoldsUntilHelpCloses) {
  // The sequence is \x1b, 'A' and an attribute byte, here 0x1E. It takes up no column, so the row
  // reads "plain blue". The literal is split because 'A' and the 'b' of "blue" would otherwise
  // count as hex digits of the escapes before them.
  writeHelp({{1, "Main", helpLines({"plain \x1b" "A\x1e" "blue", "*P", "still", "*E"})}});
  kit_.setHelpCategory(1);
  port_.keys({key::F1, PROBE, key::PGDN, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  ASSERT_EQ(probes_.size(), 2u);
  EXPECT_EQ(insideRow(probes_[0], 0), padded("plain blue"));
  EXPECT_EQ(attrText(probes_[0], 4, 9, 10), std::string(6, '\x70') + std::string(4, '\x1e'));
  // The second page has no sequence of its own and still starts in 0x1E, so turning the page does
  // not go back to the registered text attribute.
  EXPECT_EQ(attrText(probes_[1], 4, 9, 5), std::string(5, '\x1e'));
}

TEST_F(HelpWindowTest, ClosingGivesBackTheScreenCursorCategoryMouseAndHelpKey) {
  writeHelp({{3, "SysOp First Name", helpLines({"First name.", "*E"})},
             {1, "Main", helpLines({"Main.", "*E"})}});
  kit_.setHelpCategory(3);
  port_.setMousePresent(true);
  kit_.setMouseMode(MouseMode::Keys);
  kit_.showMousePointer();
  // Starts as true, so that the check below also fails if the F3 handler never runs.
  bool pointerShownInside = true;
  kit_.addHotKey(key::F3, [&] {
    pointerShownInside = port_.pointerShown();
    kit_.setHelpCategory(1);  // a change made inside help is not kept
  });
  const Screen before = kit_.screen();
  MouseReport right;
  right.rightPressed = true;
  // The right button reads as ESC inside help; then help opens a second time.
  port_.keys({key::F1, key::F3}).mouse(right).keys({key::F1, PROBE, key::ESC, asciiKey('z')});
  EXPECT_EQ(runOuterRead(), asciiKey('z'));
  EXPECT_FALSE(pointerShownInside);
  ASSERT_EQ(probes_.size(), 1u);
  // The second opening shows category 3 again, although F3 had set 1 during the first. The
  // category is put back when help closes.
  EXPECT_EQ(insideRow(probes_[0], 0), padded("First name."));
  EXPECT_EQ(kit_.screen(), before) << dump(kit_.screen(), 2, 6, 23, 75);
  EXPECT_EQ(kit_.screen().cursor, before.cursor);
  EXPECT_EQ(kit_.cursorRow(), 1);
  EXPECT_EQ(kit_.cursorCol(), 32);
  EXPECT_EQ(kit_.helpCategory(), 3);
  EXPECT_EQ(kit_.mouseMode(), MouseMode::Keys);
  EXPECT_TRUE(port_.pointerShown());
  EXPECT_EQ(kit_.windowCount(), 1);
}

TEST_F(HelpWindowTest, ATimedWaitInterruptedByHelpThenWaitsWithoutLimit) {
  // With no category set, F1 brings up a message that the x closes. The y then comes after a wait
  // of 10000, far beyond the limit of 51, and is still returned: the limit no longer applies once
  // help has been open.
  port_.wait(1).key(key::F1).wait(1).keys({asciiKey('x')}).wait(10000).key(asciiKey('y'));
  EXPECT_EQ(kit_.timedKeyWait(51), asciiKey('y'));
}

TEST(HelpRegistrationTest, CategoriesNeedHelpRegisteredAndTheStackHoldsTwenty) {
  MemoryPort port;
  Kit kit(port);
  EXPECT_FALSE(kit.setHelpCategory(1));
  EXPECT_STREQ(kit.lastErrorText(), "No help record defined");
  EXPECT_EQ(kit.helpCategory(), 0);
  EXPECT_FALSE(kit.pushHelpCategory());
  EXPECT_STREQ(kit.lastErrorText(), "No help record defined");

  ASSERT_TRUE(kit.defineHelp("CXLDEMO.HLP", key::F1, 0x4E, 0x4C, 0x4F, 0x74, nullptr));
  // Category 0 means none and cannot be pushed, even with help registered. The error text is the
  // same as without a registration.
  EXPECT_FALSE(kit.pushHelpCategory());  // category 0
  EXPECT_STREQ(kit.lastErrorText(), "No help record defined");
  ASSERT_TRUE(kit.setHelpCategory(1));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(kit.pushHelpCategory()) << i;
  // The 21st push fails and leaves the 20 stored ones in place.
  EXPECT_FALSE(kit.pushHelpCategory());
  EXPECT_STREQ(kit.lastErrorText(), "Help stack overflow");
  EXPECT_EQ(kit.helpStackSize(), 20);
}

TEST(HelpRegistrationTest, WithoutMemoryRegistrationFailsAndStoresNothing) {
  // Makes the first allocation fail, then the second and so on, each time with a new port and kit.
  // The loop ends at the first number that defineHelp no longer reaches, when it must succeed.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    MemoryPort port;
    Kit kit(port);
    bool defined;
    bool failed;
    {
      // Lives only as long as the call. The results are kept in plain bools and checked after the
      // block, because the checks may allocate memory themselves.
      FailingAllocation failing(nth);
      defined = kit.defineHelp("VANTOSET.HLP", key::F1, 0x79, 0x70, 0x7F, 0x74, nullptr);
      failed = failing.failed();
    }
    if (!failed) {
      EXPECT_TRUE(defined);
      break;
    }
    EXPECT_FALSE(defined);
    EXPECT_STREQ(kit.lastErrorText(), "Memory allocation error");
    EXPECT_FALSE(kit.helpDefined());
    port.key(key::F1);
    EXPECT_EQ(kit.getKey(), key::F1);  // no hot key
    // Keeps the loop from running for ever if the failures never stop.
    ASSERT_LT(nth, 50);
  }
}

TEST(HelpWindowMemoryTest, WhereverMemoryRunsOutHelpGivesEverythingBack) {
  TempDir dir;
  CurrentDirScope cwd(dir.path());
  dir.write("VANTOSET.HLP",
            helpFile({{1, "Main", helpLines({"Main ^Other^.", "*P", "Two.", "*E"})},
                      {2, "Other", helpLines({"Other.", "*E"})}}));
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    MemoryPort port;
    port.setKeepAllFrames(false);  // presenting then needs no new memory
    port.setMousePresent(true);
    Kit kit(port);
    test::fillPattern(kit.screen());
    kit.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
    kit.defineHelp("VANTOSET.HLP", key::F1, 0x79, 0x70, 0x7F, 0x74, [&] { kit.addShadow(); });
    kit.setHelpCategory(1);
    kit.setMouseMode(MouseMode::Keys);
    kit.showMousePointer();
    // Empty until F3 is pressed. An optional lets the handler start the failures in the middle of
    // the script and the test end them later.
    std::optional<FailingAllocation> failing;
    // F3 comes first in the script, so the setup and the copy in before are not counted, only what
    // happens from the opening of help onwards.
    kit.addHotKey(key::F3, [&] { failing.emplace(nth); });
    const Screen before = kit.screen();
    port.keys({key::F3, key::F1, key::ENTER, key::ESC, asciiKey('z')});
    // A loop, because the keys left for the outer read depend on where memory ran out. If help
    // could not open, for instance, Enter and ESC come through here before the z.
    while (kit.getKey() != asciiKey('z')) {
    }
    const bool failed = failing && failing->failed();
    // Ends the failures before the checks and the second opening, which need memory. The result is
    // read first, as it goes with the object.
    failing.reset();
    EXPECT_EQ(kit.screen(), before);
    EXPECT_EQ(kit.helpCategory(), 1);
    EXPECT_TRUE(port.pointerShown());
    EXPECT_EQ(kit.windowCount(), 1);
    // The help key still opens help.
    bool opened = false;
    // The title starts at column 36: the frame's left edge at 8, its corner and 27 line
    // characters. F4 looks for it while help is open, which shows that the failed run left the
    // help key working.
    kit.addHotKey(key::F4, [&] { opened = kit.screen().text(3, 36, 8) == "[ Help ]"; });
    port.keys({key::F1, key::F4, key::ESC, asciiKey('z')});
    EXPECT_EQ(kit.getKey(), asciiKey('z'));
    EXPECT_TRUE(opened);
    if (!failed) break;
    ASSERT_LT(nth, 500);
  }
}

}  // namespace
}  // namespace vantorel::kit
