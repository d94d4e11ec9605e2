/*
 * Drives a Form with scripted key codes and checks what comes out: the caller's buffers, the
 * screen, the cursor, the beeps and the order of field checks. Keys are queued on a MemoryPort
 * first, then form.read() consumes them until the form completes or Esc ends it. Table tests build
 * a new port, kit and form for each case, while the fixtures share one kit and watch the middle of
 * a read through a hot key. Field edits reach the caller's buffers only on completion, so many
 * tests compare buffers after both endings.
 */
#include "common/kit/form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/kit/kit.h"
#include "common/process/program_exit.h"
#include "common/terminal/memory_port.h"
#include "support/key_text.h"
#include "support/screen_text.h"

namespace vantorel::kit {
namespace {

// Scripts put this key between editing keys to take a snapshot at that point of the read, so it
// must not double as an editing key in a test.
constexpr KeyCode PROBE = key::F2;

using test::describe;
using test::typed;
using test::operator+;

// What a hot key saw in the middle of a read: where the cursor stood (window
// positions), how it looked, and the help category then current.
struct Probe {
  int row;
  int col;
  CursorShape shape;
  bool visible;
  int help;
};

// A kit on the memory port with a bordered window for the form; the F2 hot
// key records a Probe. Help is registered, as the fields' help categories
// only count then.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    kit.defineHelp("FORM.HLP", key::F1, 0x79, 0x70, 0x7F, 0x74, nullptr);
    window_ = kit.openWindow(4, 2, 16, 60, BorderStyle::Double, 0x30, 0x30);
    // The handler runs while form.read() is still going on, so it sees state that the read puts
    // back before it returns. Subtracting the inside corner makes row and col comparable with the
    // positions given to defineField.
    kit.addHotKey(PROBE, [this] {
      const Cursor& c = kit.screen().cursor;
      probes.push_back({c.row - kit.insideTop(), c.col - kit.insideLeft(), c.shape, c.visible,
                        kit.helpCategory()});
    });
  }

  // Only queues the codes; nothing happens until the next read takes them. A script therefore has
  // to end the read itself, with Esc or a completing key.
  void script(const std::vector<KeyCode>& codes) {
    for (KeyCode code : codes) port.key(code);
  }
  // Text of a window row, from a window column.
  std::string shown(int row, int col, int count) {
    return kit.screen().text(kit.insideTop() + row, kit.insideLeft() + col, count);
  }
  TextAttr attrAt(int row, int col) {
    return kit.screen().at(kit.insideTop() + row, kit.insideLeft() + col).attr;
  }

  MemoryPort port;
  // Holds on to the port given here, so port must stay declared before it: members are built in
  // declaration order and destroyed in reverse. The hot key handlers also capture the fixture and
  // rely on its members living as long as the kit.
  Kit kit{port};
  WindowHandle window_ = 0;
  std::vector<Probe> probes;
};

TEST(FormEditTest, NumericFieldIsNormalisedBeforeItsCheck) {
  struct Case {
    std::vector<KeyCode> keys;  // Enter follows unless the case ends the read itself
    const char* expected;
    bool ownEnd = false;
  };
  // The answer is cut at the cursor, spaces go, leading zeros go, and the rest is set to the
  // right; an empty answer becomes 0. For "12" and Left the cursor stands on the 2, so "1" is left
  // and "  1" is stored. After "123" the cursor is past the end and Left takes it to the 2, which
  // again leaves "1". With Home nothing stands before the cursor, and the whole text is kept.
  const Case cases[] = {
      {typed("1"), "  1"},
      {typed("12"), " 12"},
      {typed("123"), "123"},
      {typed("007"), "  7"},
      {typed("0"), "  0"},
      {typed("00"), "  0"},
      {typed("000"), "  0"},
      {{}, "  0"},
      {typed("100"), "100"},
      {typed("1 2"), " 12"},
      {typed("a"), "  a"},
      {typed("0a"), "  a"},
      {typed("12") + std::vector<KeyCode>{key::LEFT}, "  1"},
      {typed("123") + std::vector<KeyCode>{key::HOME}, "123"},
      {typed("123") + std::vector<KeyCode>{key::LEFT}, "  1"},
      // Ctrl-Enter (a hot key's hand-on) ends the answer at the cursor too.
      {typed("12") + std::vector<KeyCode>{key::LEFT, key::CTRL_ENTER}, "  1", true},
      {typed("123") + std::vector<KeyCode>{key::LEFT, key::CTRL_ENTER}, "  1", true},
      {typed("12") + std::vector<KeyCode>{key::CTRL_ENTER}, " 12", true},
  };
  for (const Case& c : cases) {
    MemoryPort casePort;
    Kit caseKit(casePort);
    caseKit.openWindow(6, 19, 8, 59, BorderStyle::Double, 0x30, 0x30);
    char node[4] = "   ";
    std::vector<std::string> checked;
    Form form(caseKit, 0x30, 0x30);
    // The comma expression logs the text and then returns 0, which accepts the field. The log
    // shows that the check gets the normalised text, not the keys as typed.
    form.defineField(
        0, 34, node, "***", Conversion::Numeric, FieldMode::StartWithBuffer,
        [&](const char* text) { return checked.emplace_back(text), 0; }, 7);
    for (KeyCode code : c.keys) casePort.key(code);
    // The form has a single field, so Enter on it is Enter on the last field and completes the
    // form.
    if (!c.ownEnd) casePort.key(key::ENTER);
    EXPECT_EQ(form.read(), FormResult::Completed) << describe(c.keys);
    EXPECT_STREQ(node, c.expected) << describe(c.keys);
    // Comparing with a one-element list also proves that the check ran exactly once.
    EXPECT_EQ(checked, std::vector<std::string>{c.expected}) << describe(c.keys);
    // The window's border takes row 6 and column 19, so the inside starts at row 7, column 20, and
    // field column 34 lands on screen column 54.
    EXPECT_EQ(caseKit.screen().text(7, 54, 3), c.expected) << describe(c.keys);
  }
}

TEST(FormEditTest, ConversionsActOnTypedLettersOnly) {
  struct Case {
    Conversion conversion;
    const char* start;
    std::vector<KeyCode> keys;
    const char* expected;
  };
  // Mixed makes a letter a capital at the start of the field and after a space or one of - . / _
  // and comma, and lower case elsewhere. An apostrophe or a digit does not start a new word, hence
  // "O'neil" and "X2y". With "ones", Insert and "j", only the typed letter is converted, by its
  // position in the field.
  const Case cases[] = {
      {Conversion::Mixed, "", typed("smith jones"), "Smith Jones"},
      {Conversion::Mixed, "", typed("SMITH"), "Smith"},
      {Conversion::Mixed, "", typed("o'neil-ross"), "O'neil-Ross"},
      {Conversion::Mixed, "", typed("a.b/c_d,e x2y"), "A.B/C_D,E X2y"},
      {Conversion::Mixed, "jones", std::vector<KeyCode>{key::END} + typed(" SMITH"), "jones Smith"},
      {Conversion::Mixed, "ones", std::vector<KeyCode>{key::INS} + typed("j"), "Jones"},
      {Conversion::Mixed, "mIxEd", {}, "mIxEd"},
      {Conversion::Upper, "", typed("c:\\wc30"), "C:\\WC30"},
      {Conversion::Upper, "abc", typed("d"), "Dbc"},  // the starting text stays as it is
      {Conversion::None, "", typed("MiXed 1!"), "MiXed 1!"},
  };
  for (const Case& c : cases) {
    MemoryPort casePort;
    Kit caseKit(casePort);
    caseKit.openWindow(0, 0, 24, 79, BorderStyle::None, 0x07, 0x07);
    char buffer[21] = {};
    std::snprintf(buffer, sizeof buffer, "%s", c.start);
    Form form(caseKit, 0x30, 0x30);
    form.defineField(0, 0, buffer, std::string(20, '*'), c.conversion, FieldMode::StartWithBuffer,
                     nullptr, 0);
    for (KeyCode code : c.keys) casePort.key(code);
    // Ends the read without moving the cursor. Unlike a numeric field, these keep the text behind
    // the cursor: "abc" with "d" typed over it gives "Dbc", not "D".
    casePort.key(key::CTRL_ENTER);
    const std::string label = std::string(c.start) + " + " + describe(c.keys);
    ASSERT_EQ(form.read(), FormResult::Completed) << label;
    std::string expected = c.expected;
    // A completed field comes back filled with blanks to the width of its template, here 20, so
    // the short expected text is padded the same way.
    expected.resize(20, ' ');
    EXPECT_EQ(std::string(buffer), expected) << label;
  }
}

// Three fields on rows 0-2 at column 5; each check accepts and logs its field.
class ThreeFieldForm : public FormTest {
 protected:
  ThreeFieldForm() {
    // The default member initialisers have run by now, so starts and form are ready to use. The
    // buffers are not initialised and must be filled before defineField reads them.
    for (int i = 0; i < 3; ++i) {
      std::snprintf(buffers[i], sizeof buffers[i], "%s", starts[i]);
      form.defineField(
          i, 5, buffers[i], "*****", Conversion::None, FieldMode::StartWithBuffer,
          [this, i](const char* text) {
            // Logged before the verdict, so a rejected check counts in checks and texts as well.
            checks.push_back(i);
            texts.emplace_back(text);
            // An empty std::function means that the field accepts everything; a test sets
            // reject[i] to make that field refuse.
            return reject[i] ? reject[i](text) : 0;
          },
          20 + i);
    }
  }
  Form form{kit, 0x3E, 0x1F};
  const char* starts[3] = {"one", "two", "three"};
  // Five characters for the template and one for the NUL; "three" fills its buffer exactly.
  char buffers[3][6];
  std::function<int(const char*)> reject[3];
  std::vector<int> checks;
  std::vector<std::string> texts;
};

TEST_F(ThreeFieldForm, MovesWrapAroundAtBothEnds) {
  struct Case {
    std::vector<KeyCode> keys;
    int field;   // current afterwards
    int checks;  // one for each move
  };
  using K = std::vector<KeyCode>;
  // A move runs the check of the field being left, even when Ctrl-Home stays on the first field.
  // Up twice goes from 0 to 2 and then to 1, with two checks. Enter appears at most twice, since a
  // third one, on the last field, would complete the form. The last case shows that returning to a
  // field puts the cursor at its start, not where it was left.
  const Case cases[] = {
      {K{}, 0, 0},
      {K{key::TAB}, 1, 1},
      {K{key::ENTER}, 1, 1},
      {K{key::DOWN, key::DOWN}, 2, 2},
      {K{key::ENTER, key::ENTER}, 2, 2},
      {K{key::TAB, key::TAB, key::TAB}, 0, 3},
      {K{key::DOWN, key::DOWN, key::DOWN}, 0, 3},
      {K{key::SHIFT_TAB}, 2, 1},
      {K{key::UP}, 2, 1},
      {K{key::UP, key::UP}, 1, 2},
      {K{key::CTRL_END}, 2, 1},
      {K{key::CTRL_END, key::CTRL_HOME}, 0, 2},
      {K{key::CTRL_HOME}, 0, 1},
      {typed("ab") + K{key::RIGHT, key::TAB, key::SHIFT_TAB}, 0, 2},
  };
  for (const Case& c : cases) {
    probes.clear();
    checks.clear();
    // The probe records where the moves led, then Esc ends the read without a further check. Esc
    // also drops the typed "ab", and the next read starts at the first field again, so one form
    // serves all the cases.
    script(c.keys + K{PROBE, key::ESC});
    EXPECT_EQ(form.read(), FormResult::Escaped) << describe(c.keys);
    ASSERT_EQ(probes.size(), 1u) << describe(c.keys);
    EXPECT_EQ(probes[0].row, c.field) << describe(c.keys);
    EXPECT_EQ(probes[0].col, 5) << describe(c.keys);
    EXPECT_EQ(probes[0].help, 20 + c.field) << describe(c.keys);
    EXPECT_EQ(static_cast<int>(checks.size()), c.checks) << describe(c.keys);
  }
}

TEST_F(ThreeFieldForm, RejectedCheckKeepsTheFieldWithTheCursorWhereItAsks) {
  // A check returns 0 to accept, or the position, counted from 1, where the cursor should go. For
  // "axb" the 2 asks for the x, which is window column 5 + 1.
  reject[0] = [](const char* text) {
    return std::string(text).find('x') != std::string::npos ? 2 : 0;
  };
  // Home moves the cursor away from the x first, so finding it at column 6 can only come from the
  // value returned. Del then removes the x, and the second Tab gets through with "ab".
  script(typed("axb") +
         std::vector<KeyCode>{key::HOME, key::TAB, PROBE, key::DEL, key::TAB, PROBE, key::ESC});
  EXPECT_EQ(form.read(), FormResult::Escaped);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].row, 0);
  EXPECT_EQ(probes[0].col, 5 + 1);
  EXPECT_EQ(probes[1].row, 1);
  EXPECT_EQ(probes[1].col, 5);
  EXPECT_EQ(texts, (std::vector<std::string>{"axb  ", "ab   "}));
}

TEST_F(ThreeFieldForm, CompletionStopsAtTheFirstRejectedField) {
  reject[1] = [this](const char* text) {
    if (text[0] != 't') return 0;
    kit.showError("Capital T please");
    return 1;
  };
  std::vector<std::string> bufferDuringEdit;
  // Copies the first buffer in the middle of the read, after field 0 has passed its check, to show
  // that passing alone does not store the edit.
  kit.addHotKey(key::F3, [&] { bufferDuringEdit.emplace_back(buffers[0]); });
  script(typed("X"));
  port.key(key::CTRL_ENTER).wait(1).key(asciiKey(' '));
  script(std::vector<KeyCode>{PROBE, key::F3} + typed("T") + std::vector<KeyCode>{key::CTRL_ENTER});
  EXPECT_EQ(form.read(), FormResult::Completed);
  // The first Ctrl-Enter checks 0 and 1 and stops at the refusal, so field 2 is not reached. The
  // second starts over from field 0, although field 1 is current, and gets through all three.
  EXPECT_EQ(checks, (std::vector<int>{0, 1, 0, 1, 2}));
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].row, 1);
  EXPECT_EQ(probes[0].col, 5);
  EXPECT_EQ(probes[0].help, 21);
  EXPECT_EQ(bufferDuringEdit, std::vector<std::string>{"one  "});
  EXPECT_EQ(port.beeps(), 1);
  EXPECT_STREQ(buffers[0], "Xne  ");
  EXPECT_STREQ(buffers[1], "Two  ");
  EXPECT_STREQ(buffers[2], "three");
}

TEST_F(ThreeFieldForm, EnterOnTheLastFieldCompletes) {
  // The first Backspace is at the start of the field and changes nothing. End then stands on the
  // last character of the full field, so the second Backspace removes the one before it, leaving
  // "thre".
  script({key::CTRL_END, key::BACKSPACE, key::END, key::BACKSPACE, key::ENTER});
  EXPECT_EQ(form.read(), FormResult::Completed);
  // The first 0 comes from leaving the field with Ctrl-End; the 0, 1, 2 after it are the
  // completion checking each field in order.
  EXPECT_EQ(checks, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_STREQ(buffers[2], "thre ");
}

TEST_F(ThreeFieldForm, EscDropsTheEditsOfThisReadOnly) {
  script(typed("ONE") + std::vector<KeyCode>{key::CTRL_ENTER});
  ASSERT_EQ(form.read(), FormResult::Completed);
  ASSERT_STREQ(buffers[0], "ONE  ");

  // Edits two fields, one of them already accepted by its check when Tab left it. Esc must take
  // back both, in the buffers and on the screen, to the values the first read stored.
  script(typed("xyz") + std::vector<KeyCode>{key::TAB} + typed("q") +
         std::vector<KeyCode>{key::ESC});
  EXPECT_EQ(form.read(), FormResult::Escaped);
  EXPECT_STREQ(buffers[0], "ONE  ");
  EXPECT_STREQ(buffers[1], "two  ");
  EXPECT_EQ(shown(0, 5, 5), "ONE  ");
  EXPECT_EQ(shown(1, 5, 5), "two  ");
}

TEST_F(ThreeFieldForm, CurrentFieldIsDrawnInTheEditingAttribute) {
  script({PROBE, key::TAB, PROBE, key::ESC});
  std::vector<TextAttr> seen;
  kit.addHotKey(PROBE, [&] {
    // Samples the last column of each field. For "one" and "two" that is a padding blank, so the
    // attribute has to cover the whole width of the field, not just its text.
    for (int row = 0; row < 3; ++row) seen.push_back(attrAt(row, 5 + 4));
  });
  EXPECT_EQ(attrAt(0, 5), 0x3E);  // drawn when defined
  EXPECT_EQ(form.read(), FormResult::Escaped);
  // Two samples of three rows: field 0 is highlighted in the first and field 1 in the second, with
  // the others back in the normal attribute.
  EXPECT_EQ(seen, (std::vector<TextAttr>{0x1F, 0x3E, 0x3E, 0x3E, 0x1F, 0x3E}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(attrAt(row, 5), 0x3E) << "row " << row;
}

TEST_F(ThreeFieldForm, EditingShowsTheCursorAndTheFieldsHelpCategory) {
  // Sets a cursor state and a help category that differ from what editing uses, so the checks
  // after the read can tell that the caller's own values came back.
  kit.hideCursor();
  kit.setCursorShape(CursorShape::HalfBlock);
  kit.setHelpCategory(1);
  script({PROBE, key::INS, PROBE, key::TAB, PROBE, key::INS, PROBE, key::ESC});
  EXPECT_EQ(form.read(), FormResult::Escaped);
  ASSERT_EQ(probes.size(), 4u);
  // Underline stands for overtyping and Block for inserting. The mode belongs to the read rather
  // than to a field: it survives the Tab, and the next Ins switches it off.
  const CursorShape shapes[] = {CursorShape::Underline, CursorShape::Block, CursorShape::Block,
                                CursorShape::Underline};
  const int helps[] = {20, 20, 21, 21};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(probes[i].visible) << "probe " << i;
    EXPECT_EQ(probes[i].shape, shapes[i]) << "probe " << i;
    EXPECT_EQ(probes[i].help, helps[i]) << "probe " << i;
  }
  EXPECT_FALSE(kit.cursorVisible());
  EXPECT_EQ(kit.screen().cursor.shape, CursorShape::HalfBlock);
  EXPECT_EQ(kit.helpCategory(), 1);
}

TEST(FormEditTest, EditingKeysWorkWithinTheField) {
  struct Case {
    const char* start;
    std::vector<KeyCode> keys;
    const char* expected;
  };
  using K = std::vector<KeyCode>;
  // End goes behind the text, but no further than the last position: "abc" and "d" give "abcd",
  // while Del after End in "abcdef" removes the f. Nine Rights stop at position 5, counted from 0,
  // so X lands there and the blanks between stay. Left and Backspace at the start do nothing.
  const Case cases[] = {
      {"abc", K{key::RIGHT} + typed("X"), "aXc   "},
      {"abc", K{key::LEFT} + typed("X"), "Xbc   "},
      {"abc", K{key::RIGHT, key::RIGHT, key::LEFT} + typed("X"), "aXc   "},
      {"abc", K(9, key::RIGHT) + typed("X"), "abc  X"},
      {"abc", K{key::END} + typed("d"), "abcd  "},
      {"abc", K{key::END, key::HOME} + typed("X"), "Xbc   "},
      {"abc", K{key::INS} + typed("X"), "Xabc  "},
      {"abcd", K{key::INS, key::RIGHT} + typed("XY"), "aXYbcd"},
      {"abc", K{key::INS, key::INS} + typed("X"), "Xbc   "},
      {"abc", K{key::RIGHT, key::DEL}, "ac    "},
      {"abcdef", K{key::END, key::DEL}, "abcde "},
      {"abc", K{key::END, key::BACKSPACE}, "ab    "},
      {"abc", K{key::BACKSPACE}, "abc   "},
      {"abcdef", K{key::END, key::BACKSPACE, key::BACKSPACE}, "abcf  "},
  };
  for (const Case& c : cases) {
    MemoryPort casePort;
    Kit caseKit(casePort);
    caseKit.openWindow(0, 0, 24, 79, BorderStyle::None, 0x07, 0x07);
    char buffer[7] = {};
    std::snprintf(buffer, sizeof buffer, "%s", c.start);
    Form form(caseKit, 0x30, 0x30);
    form.defineField(2, 3, buffer, "******", Conversion::None, FieldMode::StartWithBuffer, nullptr,
                     0);
    for (KeyCode code : c.keys) casePort.key(code);
    casePort.key(key::CTRL_ENTER);
    const std::string label = std::string(c.start) + " + " + describe(c.keys);
    ASSERT_EQ(form.read(), FormResult::Completed) << label;
    EXPECT_STREQ(buffer, c.expected) << label;
    EXPECT_EQ(caseKit.screen().text(2, 3, 6), c.expected) << label;
  }
}

TEST(FormEditTest, TypingPastTheEndOfAFullFieldBeepsAndKeepsIt) {
  struct Case {
    const char* start;
    std::vector<KeyCode> keys;
    const char* expected;
    int beeps;
  };
  using K = std::vector<KeyCode>;
  // Typing into the last position leaves the cursor past the end, where each further character
  // beeps and is dropped. Thirty characters in six positions thus give 24 beeps. After End in
  // "abcdef", X replaces the f and Y beeps. In insert mode a full field refuses every character,
  // while "abcde" has room for one.
  const Case cases[] = {
      {"", typed("abcdefgh"), "abcdef", 2},
      {"", typed("abcdefghijklmnopqrstuvwxyz1234"), "abcdef", 24},
      {"abcdef", K{key::END} + typed("XY"), "abcdeX", 1},
      {"abcde", K{key::END} + typed("XY"), "abcdeX", 1},
      // A move puts the cursor back on a position that can be typed over.
      {"abcdef", K{key::END} + typed("X") + K{key::LEFT, key::RIGHT} + typed("Z"), "abcdeZ", 0},
      {"abcdef", K{key::END} + typed("X") + K{key::HOME} + typed("Z"), "ZbcdeX", 0},
      // Backspace past the end takes back the last character.
      {"abcdef", K{key::END} + typed("X") + K{key::BACKSPACE} + typed("YZ"), "abcdeY", 1},
      // Insert in a full field: nothing is pushed out at the end.
      {"abcdef", K{key::INS, key::RIGHT} + typed("XY"), "abcdef", 2},
      {"abcde", K{key::INS, key::RIGHT} + typed("XY"), "aXbcde", 1},
      {"abcde", K{key::INS, key::END} + typed("XY"), "abcdeX", 1},
  };
  for (const Case& c : cases) {
    MemoryPort casePort;
    Kit caseKit(casePort);
    caseKit.openWindow(0, 0, 24, 79, BorderStyle::None, 0x07, 0x07);
    char buffer[7] = {};
    std::snprintf(buffer, sizeof buffer, "%s", c.start);
    Form form(caseKit, 0x30, 0x30);
    form.defineField(2, 3, buffer, "******", Conversion::None, FieldMode::StartWithBuffer, nullptr,
                     0);
    for (KeyCode code : c.keys) casePort.key(code);
    casePort.key(key::CTRL_ENTER);
    const std::string label = std::string(c.start) + " + " + describe(c.keys);
    ASSERT_EQ(form.read(), FormResult::Completed) << label;
    EXPECT_STREQ(buffer, c.expected) << label;
    EXPECT_EQ(caseKit.screen().text(2, 3, 6), c.expected) << label;
    EXPECT_EQ(casePort.beeps(), c.beeps) << label;
  }
}

TEST_F(FormTest, ModeOnePadsOrCutsTheBufferToTheTemplate) {
  char shortText[9] = "ab";
  char longText[9] = "abcdefgh";
  Form form(kit, 0x30, 0x30);
  form.defineField(0, 0, shortText, "*****", Conversion::None, FieldMode::StartWithBuffer, nullptr,
                   0);
  form.defineField(1, 0, longText, "*****", Conversion::None, FieldMode::StartWithBuffer, nullptr,
                   0);
  // Checked before any read: in this mode defineField itself rewrites the caller's buffer to the
  // width of the template.
  EXPECT_STREQ(shortText, "ab   ");
  EXPECT_STREQ(longText, "abcde");
  EXPECT_EQ(shown(0, 0, 5), "ab   ");
  EXPECT_EQ(shown(1, 0, 5), "abcde");
}

TEST_F(FormTest, ATemplateTheBufferHasNoRoomForDefinesNothing) {
  struct Case {
    std::size_t room;
    const char* fieldTemplate;
    bool defined;
  };
  const Case cases[] = {
      {6, "*****", true},   // the text and its NUL fill the buffer
      {5, "*****", false},  // no room for the NUL
      {2, "*****", false},
      {0, "*", false},
      {6, "", false},  // no position to edit
  };
  for (const Case& c : cases) {
    MemoryPort casePort;
    Kit caseKit(casePort);
    caseKit.openWindow(0, 0, 24, 79, BorderStyle::None, 0x07, 0x07);
    // A refused definition must not draw anything, so the screen is compared with this copy.
    const Screen before = caseKit.screen();
    // Holds no NUL and is larger than any room passed in, so a write beyond the span would show in
    // the bytes behind it.
    char slot[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    Form form(caseKit, 0x30, 0x30);
    const std::string label = std::to_string(c.room) + " for '" + c.fieldTemplate + "'";
    EXPECT_EQ(form.defineField(0, 0, std::span<char>(slot, c.room), c.fieldTemplate,
                               Conversion::None, FieldMode::StartWithBuffer, nullptr, 0),
              c.defined)
        << label;
    if (c.defined) {
      // With room for 6, five characters are kept and the NUL replaces the f; g and h lie outside
      // the span and stay. The explicit length is needed because the text has a NUL inside.
      EXPECT_EQ(std::string(slot, 8), std::string("abcde\0gh", 8)) << label;
      continue;
    }
    EXPECT_EQ(caseKit.lastError(), KitError::InvalidParameter) << label;
    EXPECT_EQ(std::string(slot, 8), "abcdefgh") << label;
    EXPECT_TRUE(caseKit.screen() == before) << label;
    // With no field defined, the read completes at once and these keys must not reach the slot.
    casePort.key(asciiKey('x')).key(key::ENTER);
    EXPECT_EQ(form.read(), FormResult::Completed) << label;  // nothing to read
    EXPECT_EQ(std::string(slot, 8), "abcdefgh") << label;
  }
}

TEST_F(FormTest, AFieldStartedBlankLeavesItsBufferAloneUntilTheFormCompletes) {
  char buffer[6] = "old";
  Form form(kit, 0x30, 0x30);
  ASSERT_TRUE(
      form.defineField(0, 0, buffer, "*****", Conversion::None, FieldMode::StartBlank, nullptr, 0));
  // Compares all six bytes, as a string comparison would stop at the first NUL and miss padding
  // written behind "old".
  EXPECT_EQ(std::string(buffer, 6), std::string("old\0\0\0", 6));
  EXPECT_EQ(shown(0, 0, 5), "     ");
  port.type("new").key(key::ESC);
  EXPECT_EQ(form.read(), FormResult::Escaped);
  EXPECT_EQ(std::string(buffer, 6), std::string("old\0\0\0", 6));
  port.type("new").key(key::ENTER);
  EXPECT_EQ(form.read(), FormResult::Completed);
  EXPECT_STREQ(buffer, "new  ");
}

TEST_F(FormTest, HotKeyHandingOnCtrlEnterCompletesTheForm) {
  bool saveRequested = false;
  // The third argument is the key passed on to the read once the handler has run, so F10 first
  // sets the flag and then acts as Ctrl-Enter.
  kit.addHotKey(
      key::F10, [&] { saveRequested = true; }, key::CTRL_ENTER);
  char first[4] = "";
  char second[4] = "";
  std::vector<std::string> checked;
  Form form(kit, 0x30, 0x30);
  for (char* buffer : {first, second})
    form.defineField(
        buffer == first ? 0 : 1, 0, std::span<char>(buffer, 4), "***", Conversion::Upper,
        FieldMode::StartWithBuffer, [&](const char* text) { return checked.emplace_back(text), 0; },
        0);
  port.type("ok").key(key::F10);
  EXPECT_EQ(form.read(), FormResult::Completed);
  EXPECT_TRUE(saveRequested);
  // The second field was never visited, yet completion checks it too, with its blank text.
  EXPECT_EQ(checked, (std::vector<std::string>{"OK ", "   "}));
  EXPECT_STREQ(first, "OK ");
  EXPECT_EQ(port.scriptOverrun(), 0);
}

TEST(FormEndTest, AProgramEndInsideACheckLeavesTheKitReadyToGiveTheScreenBack) {
  // Alt-X answered yes while a rejected field's error box waits: the end is
  // thrown through the box, the check and the form read.
  MemoryPort port;
  Kit kit(port);
  test::fillPattern(kit.screen());
  kit.gotoxy(17, 33);
  const Screen found = kit.screen();
  // Pairs with restoreScreen below; it has to come before the windows are opened, while the screen
  // still holds the pattern.
  ASSERT_TRUE(kit.saveScreen());
  kit.addHotKey(key::ALT_X, [] { throw ProgramExit{0}; });
  kit.hideCursor();
  kit.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  kit.addShadow();
  char name[16] = "";
  {
    Form form(kit, 0x30, 0x30);
    // This check refuses any text, so the read cannot complete and the error box is certain to be
    // open when Alt-X arrives.
    form.defineField(
        0, 32, name, "***************", Conversion::Mixed, FieldMode::StartWithBuffer,
        [&](const char*) { return kit.showError("SysOp First Name Required"), 1; }, 3);
    port.key(key::ENTER).wait(1).key(key::ALT_X);
    // Leaving the block afterwards destroys the form before the kit restores the screen, as
    // happens when an exception unwinds a caller.
    EXPECT_THROW(form.read(), ProgramExit);
  }
  // The throw does not close the windows it passes through; endSession has to deal with both.
  EXPECT_EQ(kit.windowCount(), 2);  // the form window and the error box
  kit.restoreScreen();
  kit.endSession(EndMode::Restore);
  EXPECT_EQ(kit.windowCount(), 0);
  EXPECT_TRUE(kit.screen() == found);
  EXPECT_TRUE(port.lastFrame() == found);
  EXPECT_EQ(kit.fillChar(), ' ');
  port.wait(1).key(key::ALT_X);  // hot keys still run after the throw
  EXPECT_THROW(kit.timedKeyWait(5), ProgramExit);
}

}  // namespace
}  // namespace vantorel::kit
