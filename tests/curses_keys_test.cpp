#include "common/terminal/curses_keys.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <string>

#include "support/key_text.h"

namespace vantorel::kit {
namespace {

// Decodes all of the input, as the port does key after key.
std::vector<KeyCode> decodeAll(const KeyDecoder& decoder, std::vector<TermInput> input) {
  std::vector<KeyCode> keys;
  std::span<const TermInput> rest(input);
  while (!rest.empty()) {
    KeyDecoder::Result r = decoder.decode(rest);
    if (r.consumed == 0) {
      ADD_FAILURE() << "decoder consumed nothing";
      break;
    }
    if (r.event && r.event->kind == InputEvent::Kind::Key) keys.push_back(r.event->key);
    rest = rest.subspan(r.consumed);
  }
  return keys;
}

using test::describe;
using test::operator+;

TEST(CursesKeys, BytesFromTheTerminalBecomeBiosCodes) {
  struct Case {
    const char* bytes;
    std::vector<KeyCode> keys;
  };
  const Case cases[] = {
      {"\r", {key::ENTER}},
      {"\n", {key::CTRL_ENTER}},
      {"\t", {key::TAB}},
      {"\x7f", {key::BACKSPACE}},
      {"\b", {key::BACKSPACE}},
      {"\x1b", {key::ESC}},
      {"\x1b\x1b", {key::ESC, key::ESC}},
      {"\x1bx", {key::ALT_X}},
      {"\x1bX", {key::ALT_X}},
      {"\x1b"
       "1",
       {0x7800}},
      {"aZ 9~", {0x1E61, 0x2C5A, 0x3920, 0x0A39, 0x297E}},
      {"\x01\x1a\x03", {0x1E01, 0x2C1A, 0x2E03}},
      {"\x1bOP\x1bOS", {key::F1, key::F4}},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {key::F1, key::F5, key::F6, key::F10}},
      {"\x1b[[A\x1b[[E", {key::F1, key::F5}},
      {"\x1b[1;2P\x1b[21;5~\x1b[15;3~", {0x5400, 0x6700, 0x6C00}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::UP, key::DOWN, key::RIGHT, key::LEFT}},
      {"\x1bOA\x1bOD", {key::UP, key::LEFT}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {key::HOME, key::END, key::HOME, key::END, key::HOME}},
      {"\x1b[1;5H\x1b[1;5F", {key::CTRL_HOME, key::CTRL_END}},
      {"\x1b[7^\x1b[8^\x1b[7;5~", {key::CTRL_HOME, key::CTRL_END, key::CTRL_HOME}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::INS, key::DEL, key::PGUP, key::PGDN}},
      {"\x1b[Z", {key::SHIFT_TAB}},
      {"\x1b[27;5;13~\x1b[13;5u\x1b[9;2u", {key::CTRL_ENTER, key::CTRL_ENTER, key::SHIFT_TAB}},
      {"\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
      // Sequences nobody knows, cut short, or mouse reports: dropped, not typed.
      {"\x1b[99~a", {0x1E61}},
      {"\x1b[1;5", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b[M !!b", {0x3062}},
      {"\x1b[", {0x1A00}},
      {"\x1bO", {0x1800}},
      // Typed characters beyond ASCII: the code page byte where it has one.
      {"é½█", {0x0082, 0x00AB, 0x00DB}},
      {"€\xc2\x85☺", {}},
      {"\xf0\x9f\x98\x80" "a", {0x1E61}},  // a character code page 437 lacks: dropped alone
      // Bytes outside UTF-8 never take the keys after them: the meta bit on
      // a key with an Alt code, else the character the byte is in Latin-1
      // where code page 437 has it, else dropped alone.
      {"\xf8" "ab", {key::ALT_X, 0x1E61, 0x3062}},  // meta x
      {"\xd8", {key::ALT_X}},                    // meta X
      {"\xe9" "ab", {0x0082, 0x1E61, 0x3062}},      // Latin-1 é
      {"\xff\xa3\xb5", {0x0098, 0x009C, 0x00E6}},  // ÿ £ µ
      {"\xc3" "a", {0x2E00, 0x1E61}},               // Ã: meta C
      {"\x80\x9b" "a", {0x1E61}},  // meta NUL, meta ESC: nothing
      // A sequence cut short: each of its bytes alone, then the next key.
      {"\xe2\x96" "a", {0x0083, 0x1E61}},
      {"\xe2\x96", {0x0083}},
      {"\xed\xa0\x80", {0x00A1, 0x00FF}},  // a surrogate: í, no-break space, nothing
      {"\xc0\xaf" "a", {0x3500, 0x1E61}},  // overlong '/': À, nothing; ¯, meta '/'
      {"\x1b\xf8", {key::ESC, key::ALT_X}},
      // An Alt letter with the meta bit, sent as UTF-8 (xterm's eightBitInput).
      {"\xc3\xb8" "a", {key::ALT_X, 0x1E61}},  // U+00F8: meta x
      {"\xc3\x98", {key::ALT_X}},              // U+00D8: meta X
      {"\xc3\xa1", {0x00A0}},                  // U+00E1: code page 437's \xe1
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decodeAll(decoder, charsOf(c.bytes))), describe(c.keys))
        << "bytes: " << testing::PrintToString(std::string(c.bytes));
  }
}

// A terminal as a script of bytes, each arriving some milliseconds after
// the one before, on a clock that moves only as the reader waits.
class ScriptedTerminal : public UnitSource {
 public:
  struct Piece {
    std::string bytes;
    int afterMs;  // since the piece before
  };
  ScriptedTerminal(std::vector<Piece> pieces, ByteDecoder& bytes, std::vector<TermInput>& pending)
      : bytes_(bytes), pending_(pending) {
    for (const Piece& p : pieces) {
      int after = p.afterMs;
      for (char b : p.bytes) {
        bytes_left_.push_back({static_cast<std::uint8_t>(b), after});
        after = 0;
      }
    }
  }
  bool take(int timeoutMs) override {
    if (next_ == bytes_left_.size()) return false;
    Byte& b = bytes_left_[next_];
    if (timeoutMs >= 0 && b.afterMs > timeoutMs) {
      b.afterMs -= timeoutMs;
      return false;
    }
    bytes_.push(b.byte, pending_);
    ++next_;
    return true;
  }
  bool done() const { return next_ == bytes_left_.size(); }
  // As curses does after an ESC that begins a sequence it knows.
  void saysItWaitedAfterEsc() { waitsAfterEsc_ = true; }
  bool waitedAfterEsc() const override {
    return waitsAfterEsc_ && next_ > 0 && bytes_left_[next_ - 1].byte == 0x1B;
  }

 private:
  struct Byte {
    std::uint8_t byte;
    int afterMs;
  };
  ByteDecoder& bytes_;
  std::vector<TermInput>& pending_;
  std::vector<Byte> bytes_left_;
  std::size_t next_ = 0;
  bool waitsAfterEsc_ = false;
};

// The keys read from the script as the port reads them: input taken, then
// all that is pending decoded, until the script is done; then the reader
// waits for ever.
std::vector<KeyCode> keysRead(std::vector<ScriptedTerminal::Piece> pieces, int escMs = 1000,
                              bool sourceWaitsAfterEsc = false) {
  ByteDecoder bytes;
  std::vector<TermInput> pending;
  ScriptedTerminal terminal(std::move(pieces), bytes, pending);
  if (sourceWaitsAfterEsc) terminal.saysItWaitedAfterEsc();
  KeyDecoder decoder;
  std::vector<KeyCode> keys;
  for (int n = 0; n < 100 && !terminal.done(); ++n) {
    readInput(terminal, -1, bytes, pending, decoder, {25, escMs});
    for (KeyCode k : decodeAll(decoder, pending)) keys.push_back(k);
    pending.clear();
  }
  EXPECT_TRUE(terminal.done());
  return keys;
}

TEST(CursesKeys, ABrokenCharacterLeavesTheKeyAfterItAsItIs) {
  struct Lead {
    const char* bytes;
  };
  struct Sequence {
    const char* bytes;
    KeyCode code;
  };
  const Lead leads[] = {{"\xc3"}, {"\xe9"}, {"\xf0\x9f"}};
  const Sequence sequences[] = {
      {"\x1bx", key::ALT_X},
      {"\x1b[B", key::DOWN},
      {"\x1b[1;5H", key::CTRL_HOME},
      {"\x1bOP", key::F1},
  };
  for (const Lead& lead : leads) {
    // What the broken character alone reads as.
    const std::vector<KeyCode> alone = decodeAll(KeyDecoder(), charsOf(lead.bytes));
    for (const Sequence& seq : sequences) {
      for (int gapMs : {0, 10}) {
        EXPECT_EQ(describe(keysRead({{lead.bytes, 0}, {seq.bytes, gapMs}})),
                  describe(alone + std::vector<KeyCode>{seq.code}))
            << testing::PrintToString(std::string(lead.bytes) + seq.bytes) << " after " << gapMs
            << " ms";
      }
    }
  }
}

TEST(CursesKeys, ASequenceSplitByALaggingLinkIsStillItsKey) {
  struct Case {
    std::vector<ScriptedTerminal::Piece> pieces;
    int escMs;
    std::vector<KeyCode> keys;
  };
  const Case cases[] = {
      {{{"\x1b[", 0}, {"B", 40}}, 1000, {key::DOWN}},
      {{{"\x1b", 0}, {"[B", 40}}, 1000, {key::DOWN}},
      {{{"\x1b", 0}, {"[1;5", 300}, {"H", 300}}, 1000, {key::CTRL_HOME}},
      {{{"\x1bO", 0}, {"P", 900}}, 1000, {key::F1}},
      {{{"\x1b", 0}, {"x", 200}}, 1000, {key::ALT_X}},
      // Later than the ESC delay: a lone ESC, then what came.
      {{{"\x1b", 0}, {"x", 1200}}, 1000, {key::ESC, 0x2D78}},
      {{{"\x1b[", 0}, {"B", 40}}, 25, {0x1A00, 0x3042}},
      {{{"\x1b", 0}, {"\x1b", 1500}}, 1000, {key::ESC, key::ESC}},
      {{{"\x1b", 0}, {"a", 1500}}, 1000, {key::ESC, 0x1E61}},
  };
  for (const Case& c : cases) {
    std::string script;
    for (const auto& p : c.pieces) script += "(" + std::to_string(p.afterMs) + " ms) " + p.bytes;
    EXPECT_EQ(describe(keysRead(c.pieces, c.escMs)), describe(c.keys))
        << testing::PrintToString(script) << " ESC delay " << c.escMs;
  }
}

TEST(CursesKeys, WhereCursesWaitedAfterTheEscOnlyWhatHasArrivedIsTaken) {
  EXPECT_EQ(describe(keysRead({{"\x1b[B", 0}}, 1000, true)), describe({key::DOWN}));
  EXPECT_EQ(describe(keysRead({{"\x1b[", 0}, {"B", 40}}, 1000, true)),
            describe({0x1A00, 0x3042}));
  EXPECT_EQ(describe(keysRead({{"\x1b", 0}, {"x", 40}}, 1000, true)),
            describe({key::ESC, 0x2D78}));
}

TEST(CursesKeys, TheEscDelayIsTakenFromEscdelayAsNcursesDoes) {
  EXPECT_EQ(escDelayOf(nullptr), DEFAULT_ESC_DELAY_MS);
  EXPECT_EQ(escDelayOf(""), DEFAULT_ESC_DELAY_MS);
  EXPECT_EQ(escDelayOf("abc"), DEFAULT_ESC_DELAY_MS);
  EXPECT_EQ(escDelayOf("-5"), DEFAULT_ESC_DELAY_MS);
  EXPECT_EQ(escDelayOf("25"), 25);
  EXPECT_EQ(escDelayOf("0"), 0);
  EXPECT_EQ(escDelayOf("3000"), 3000);
  EXPECT_GE(DEFAULT_ESC_DELAY_MS, 100);
}

TEST(CursesKeys, KeypadSequencesAreTheKeypadKeysWhateverTheirName) {
  struct Case {
    const char* sequence;
    std::optional<KeyCode> code;
  };
  const Case cases[] = {
      {"\x1bOp", 0x0B30}, {"\x1bOq", 0x0231}, {"\x1bOx", 0x0938}, {"\x1bOy", 0x0A39},
      {"\x1bOt", 0x0534}, {"\x1bOl", 0x332C}, {"\x1bOm", 0x0C2D}, {"\x1bOn", 0x342E},
      {"\x1bOM", key::ENTER}, {"\x1bOP", std::nullopt}, {"\x1b[A", std::nullopt},
      {"\x1bOx\x1bOx", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyDecoder::keypadKeyOf(c.sequence), c.code)
        << testing::PrintToString(std::string(c.sequence));
}

TEST(CursesKeys, OutsideUtf8EveryByteIsACharacterOfTheLocale) {
  // The C locale has no characters above 127: a byte stands for its Latin-1
  // character.
  ByteDecoder decoder(false);
  std::vector<TermInput> in;
  for (unsigned char b : std::string("\xe9\xf8\xe2\x96" "a")) decoder.push(b, in);
  EXPECT_FALSE(decoder.partial());
  EXPECT_EQ(describe(decodeAll(KeyDecoder(), in)), describe({0x0082, key::ALT_X, 0x0083, 0x1E61}));
}

TEST(CursesKeys, NcursesKeyNumbersBecomeBiosCodes) {
  struct Case {
    int cursesKey;
    KeyCode code;
  };
  const Case cases[] = {
      {KEY_F(1), key::F1},     {KEY_F(10), key::F10},      {KEY_F(12), 0x8600},
      {KEY_F(13), 0x5400},     {KEY_F(25), 0x5E00},        {KEY_F(49), 0x6800},
      {KEY_UP, key::UP},       {KEY_DOWN, key::DOWN},      {KEY_LEFT, key::LEFT},
      {KEY_RIGHT, key::RIGHT}, {KEY_HOME, key::HOME},      {KEY_END, key::END},
      {KEY_PPAGE, key::PGUP},  {KEY_NPAGE, key::PGDN},     {KEY_IC, key::INS},
      {KEY_DC, key::DEL},      {KEY_BTAB, key::SHIFT_TAB}, {KEY_BACKSPACE, key::BACKSPACE},
      {KEY_ENTER, key::ENTER}, {KEY_A1, key::HOME},        {KEY_C3, key::PGDN},
      {KEY_FIND, key::HOME},   {KEY_SELECT, key::END},
      // Scroll keys: putty's plain Up and Down, xterm's Shift-Up and
      // Shift-Down, read as Up and Down as Shift-Left is Left.
      {KEY_SR, key::UP},       {KEY_SF, key::DOWN},        {KEY_SLEFT, key::LEFT},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    std::vector<TermInput> in{TermInput::cursesKey(c.cursesKey)};
    EXPECT_EQ(describe(decodeAll(decoder, in)), describe({c.code})) << "key " << keyname(c.cursesKey);
  }
  std::vector<TermInput> unknown{TermInput::cursesKey(KEY_B2), TermInput::cursesKey(KEY_MAX + 7)};
  EXPECT_EQ(describe(decodeAll(decoder, unknown)), "");
}

TEST(CursesKeys, ExtendedKeyNumbersFoundAtStartAreBound) {
  KeyDecoder decoder;
  decoder.bindKey(KEY_MAX + 7, key::CTRL_HOME);
  decoder.bindKey(KEY_MAX + 9, key::CTRL_END);
  std::vector<TermInput> in{TermInput::cursesKey(KEY_MAX + 9), TermInput::cursesKey(KEY_MAX + 7)};
  EXPECT_EQ(describe(decodeAll(decoder, in)), describe({key::CTRL_END, key::CTRL_HOME}));

  bool home = false, end = false;
  for (const ExtendedKeyName& n : extendedKeyNames()) {
    home |= std::string(n.name) == "kHOM5" && n.code == key::CTRL_HOME;
    end |= std::string(n.name) == "kEND5" && n.code == key::CTRL_END;
  }
  EXPECT_TRUE(home && end);
}

TEST(CursesKeys, KeysATerminalNamesItselfReadAsTheirSequences) {
  struct Case {
    const char* bytes;  // as a terminal description gives them
    std::optional<KeyCode> code;
  };
  const Case cases[] = {
      {"\x1b[Z", key::SHIFT_TAB},  // the Linux console's kcbt2
      {"\x1b[1;5H", key::CTRL_HOME},
      {"\x1b[7^", key::CTRL_HOME},
      {"\x1b[3;3~", 0xA300},  // Alt-Del
      {"\x1b[99~", std::nullopt},
      {"\x1b[A\x1b[B", std::nullopt},  // two keys
      {"", std::nullopt},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(decoder.keyOfSequence(c.bytes), c.code)
        << "bytes: " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(CursesKeys, AnEscBeforeAFunctionKeyStandsAlone) {
  KeyDecoder decoder;
  std::vector<TermInput> in{TermInput::character(0x1B), TermInput::cursesKey(KEY_F(1))};
  EXPECT_EQ(describe(decodeAll(decoder, in)), describe({key::ESC, key::F1}));
}

TEST(CursesKeys, MouseEventsBecomeReportsAndReleasesAreDropped) {
  auto press = mouseReportOf(BUTTON1_PRESSED, 3, 7);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->row, 3);
  EXPECT_EQ(press->col, 7);
  EXPECT_TRUE(press->leftPressed);
  EXPECT_FALSE(press->rightPressed);

  auto right = mouseReportOf(BUTTON3_PRESSED, 0, 0);
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->rightPressed);
  EXPECT_FALSE(right->leftPressed);

  auto moved = mouseReportOf(REPORT_MOUSE_POSITION, 24, 79);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->leftPressed || moved->rightPressed);

  EXPECT_FALSE(mouseReportOf(BUTTON1_RELEASED, 3, 7));

  KeyDecoder decoder;
  std::vector<TermInput> in{TermInput::mouseEvent(*press)};
  auto r = decoder.decode(in);
  ASSERT_TRUE(r.event);
  EXPECT_EQ(r.event->kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(r.event->mouse.col, 7);
}

}  // namespace
}  // namespace vantorel::kit
