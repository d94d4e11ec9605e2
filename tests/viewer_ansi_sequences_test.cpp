// ANSI escape sequences among the @-codes, and the screen they are drawn
// on: a table of sequences and the cells they leave, and a comparison with a
// plain reference terminal on random files.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "common/files/file.h"
#include "common/text/colour_code.h"
#include "support/temp_dir.h"
#include "support/viewer_fixture.h"
#include "viewer/cell_encoding.h"
#include "viewer/display_file.h"
#include "viewer/pages.h"
#include "viewer/screen_model.h"
#include "viewer/viewer.h"

namespace vantorel::viewer {
namespace {

// Pages as text: each row its characters, then its attributes in runs
// ("07x3,1Ex2", left out when all are light grey on black), one row to a
// line; "<CLS>" between pages.
std::string rowText(std::span<const kit::Cell> cells) {
  std::string text;
  for (const kit::Cell& cell : cells) text += static_cast<char>(cell.ch);
  std::string runs;
  // Each pass takes the longest stretch of one attribute and goes on from its end, so the counts
  // of the runs add up to the width of the row.
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t j = i;
    while (j < cells.size() && cells[j].attr == cells[i].attr) ++j;
    char run[16];
    std::snprintf(run, sizeof run, "%s%02Xx%zu", runs.empty() ? "" : ",", cells[i].attr, j - i);
    runs += run;
    i = j;
  }
  // One run of 07 must span the whole row to be left out; "a" in 07 and "b" in 0F come out as "ab
  // {07x1,0Fx1}".
  const bool plain = runs.empty() || runs == "07x" + std::to_string(cells.size());
  return plain ? text : text + " {" + runs + "}";
}

std::string pagesText(const std::vector<Page>& pages) {
  std::string text;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) text += "<CLS>";
    // Each row gets its own line end, so an empty row inside a page still shows, as a bare "\n".
    for (int r = 0; r < pages[p].rows(); ++r) text += rowText(pages[p].row(r)) + "\n";
  }
  return text;
}

// The pages of text fed in pieces of `piece` bytes.
std::string paged(std::string_view text, std::size_t piece) {
  // The piece must be at least 1, or the loop would not move on. The last piece may be shorter, as
  // substr stops at the end of the text. The pages are taken after finish(), once the decoder
  // knows that no more bytes follow.
  PageBuilder builder;
  DisplayDecoder decoder(builder);
  for (std::size_t at = 0; at < text.size(); at += piece) decoder.feed(text.substr(at, piece));
  decoder.finish();
  return pagesText(builder.takePages());
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(AnsiSequencesTest, EachSequenceLeavesItsCells) {
  struct Case {
    std::string text;
    std::string pages;
  };
  // Holds 80 parameter bytes. The last case expects the decoder to give up partway: what remains,
  // with its "m", is text, and the colour stays 07.
  const std::string longSequence = "\x1B[" + [] {
    std::string params;
    for (int i = 0; i < 40; ++i) params += "1;";
    return params;
  }() + "mb";
  // Attributes are DOS ones, while SGR numbers colours the ANSI way: in "5;31;44" blink is 80, red
  // 31 is DOS 4 and blue 44 is DOS 1 in the background, which makes 94.
  const Case cases[] = {
      // SGR, alone and several in one.
      {"a\x1B[1mb", "ab {07x1,0Fx1}\n"},
      {"\x1B[5;31;44mx", "x {94x1}\n"},
      {"\x1B[1;33mx\x1B[0my", "xy {0Ex1,07x1}\n"},
      {"\x1B[1mx\x1B[my", "xy {0Fx1,07x1}\n"},
      {"\x1B[1;44mA\x1B[31mB", "AB {1Fx1,1Cx1}\n"},
      {"\x1B[5;46mA\x1B[32mB\x1B[40mC", "ABC {B7x1,B2x1,82x1}\n"},
      {"\x1B[4;38;31;22mx", "x {04x1}\n"},
      // Reverse and concealed, and an @XY@ code turning them off.
      {"\x1B[0;1;31;44;7mx", "x {49x1}\n"},
      {"\x1B[31;42;8mx", "x {22x1}\n"},
      {"@1E@\x1B[7mx@1E@y", "xy {69x1,1Ex1}\n"},
      {"\x1B[7m\x1B[0mx", "x\n"},
      {"\x1B[1m@1E@x", "x {1Ex1}\n"},
      {"@1E@\x1B[5mx", "x {9Ex1}\n"},
      // A code cut by a sequence is text.
      {"@1\x1B[0mE@", "@1E@\n"},
      // Cursor moves, clamped at the screen's edges.
      {"abc\x1B[2Dx", "axc\n"},
      {"\x1B[5Cx", spaces(5) + "x\n"},
      {"\x1B[0Cx\x1B[Cy", " x y\n"},
      {"ab\x1B[10Dx", "xb\n"},
      {"\x1B[100Cx", spaces(79) + "x\n"},
      {"\x1B[3;5Hx", "\n\n    x\n"},
      {"ab\x1B[Hx", "xb\n"},
      {"\x1B[;3fx", "  x\n"},
      {"a\nb\x1B[Ac", "ac\nb\n"},
      {"\x1B[5Bx", "\n\n\n\n\nx\n"},
      {"\x1B[99Bx\x1B[99Ay", " y\n" + std::string(23, '\n') + "x\n"},
      {"ab\x1B[sc\nd\x1B[ue", "abe\nd\n"},
      {"\x1B[u\x1B[2;2H\x1B[s\x1B[Ha\x1B[ub", "a\n b\n"},
      // The 80th cell takes the cursor on at once, and the bottom row
      // scrolls.
      {std::string(80, 'a') + "\nb", std::string(80, 'a') + "\n\nb\n"},
      {std::string(80, 'a') + "b", std::string(80, 'a') + "\nb\n"},
      {"\x1B[99;99Hx", std::string(24, '\n') + spaces(79) + "x\n"},
      // The last cell of the bottom row scrolls the screen: home is a row down.
      {"\x1B[99;99Hx\x1B[Hy", "\ny\n" + std::string(22, '\n') + spaces(79) + "x\n"},
      {"\x1B[25;1Ha\nb\x1B[Hc", "\nc\n" + std::string(22, '\n') + "a\nb\n"},
      // CR, clears, erases.
      {"abc\rX", "Xbc\n"},
      {"a\x1B[2Jb", "a\n<CLS>b\n"},
      {"a\x1B[Jb\x1B[1J\x1B[0Jc", "abc\n"},
      {"a\x1B[2J\x1B[2Jb@CLS@", "a\n<CLS>b\n"},
      {"abcdef\x1B[3D\x1B[K", "abc\n"},
      {"ab\x1B[44m\x1B[0K", "ab" + spaces(78) + " {07x2,17x78}\n"},
      {"abc\x1B[2D\x1B[2Kx", "axc\n"},
      // Sequences for other terminals, and ANSI music, leave nothing.
      {"a\x1B[?7hb\x1B[?25lc\x1B[=3hd", "abcd\n"},
      {"a\x1B[1;2rb\x1B[1 qc\x1B[2Md", "abcd\n"},
      {"a\x1B[MFT120O3CDE\x0E" "b\x1B[NCDE\x0E" "c\x1B[MBC", "abc\n"},
      {"a\x1B[MCDE\nb", "a\nb\n"},
      // An ESC that starts no CSI is a cell; a sequence broken by a control
      // byte or too long is dropped as far as it got.
      {"a\x1Bxb", "a\x1Bxb\n"},
      {"a\x1B", "a\x1B\n"},
      {"\x1B\x1B[1mx", "\x1Bx {07x1,0Fx1}\n"},
      {"\x1B[1\nx", "\nx\n"},
      {"a" + longSequence, "a;1;1;1;1;1;1;1;1;mb\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paged(c.text, c.text.size()), c.pages) << ::testing::PrintToString(c.text);
    // Fed like this, each sequence and @-code is split at every possible place, so the result
    // holds only if the decoder keeps its state from one feed() to the next.
    EXPECT_EQ(paged(c.text, 1), c.pages) << ::testing::PrintToString(c.text) << " a byte at a time";
  }
}

TEST(AnsiSequencesTest, RowsAboveTheScreenAreHandedOverAtOnceAndInOrder) {
  // A sink that counts the rows, to see when they come.
  struct Counter final : RowSink {
    std::vector<std::string> rows;
    void row(std::span<const kit::Cell> cells, int, RowEnd) override { rows.push_back(rowText(cells)); }
    void pageEnd() override {}
    void fileEnd() override {}
  } counter;
  DisplayDecoder decoder(counter);
  std::string text;
  for (int r = 0; r < 30; ++r) text += "L" + std::to_string(r) + "\n";
  decoder.feed(text);
  // 30 line ends: the cursor on the 31st row, the screen its last 25.
  ASSERT_EQ(counter.rows.size(), 6u);
  EXPECT_EQ(counter.rows[5], "L5");
  // The clear ends the page and hands over the 24 rows still on the screen, L6 to L29. The row the
  // cursor had reached after the last line end was empty and is not among them.
  decoder.feed("\x1B[H\x1B[2Jx");
  ASSERT_EQ(counter.rows.size(), 30u);
  EXPECT_EQ(counter.rows[29], "L29");
  decoder.finish();
  ASSERT_EQ(counter.rows.size(), 31u);
  EXPECT_EQ(counter.rows[30], "x");
}

// A plain terminal to check the streaming one against: the whole text at
// once, a page a 2-D array of cells that grows a row at a time.
class ReferenceTerminal {
 public:
  // Each step consumes one code, sequence or character and returns where the next one starts. The
  // pages gather in the object, so each text needs a new terminal.
  std::string run(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) i = step(text, i);
    endPage();
    return pages_;
  }

 private:
  static constexpr int ROWS = 25;
  static constexpr int COLS = 80;

  std::size_t step(const std::string& text, std::size_t i) {
    const char c = text[i];
    // Both characters and the closing '@' must fit. Otherwise the '@' is put as a plain cell and
    // reading goes on at the very next byte, which may itself start a code.
    if (c == '@' && i + 3 < text.size() && colour_code::isDisplayCodeCharacter(text[i + 1]) &&
        colour_code::isDisplayCodeCharacter(text[i + 2]) && text[i + 3] == '@') {
      attr_ = colour_code::colourAttr(text[i + 1], text[i + 2]);
      // An @-code sets the whole look: after "@1E@", reverse and another "@1E@", the next cell is
      // 1E and not 69.
      reverse_ = concealed_ = false;
      return i + 4;
    }
    if (text.compare(i, 5, "@CLS@") == 0) {
      endPage();
      return i + 5;
    }
    if (c == '\n') {
      // The row that is ended counts even when it has no cells, so blank lines are kept. The row
      // the cursor moves to does not count until something happens on it.
      used_ = std::max(used_, row_);
      lineEnd();
      return i + 1;
    }
    if (c == '\r') {
      // The cells stay and are overwritten one by one: "abc", CR, "X" leaves "Xbc".
      column_ = 0;
      return i + 1;
    }
    if (c == '\x1B' && i + 1 < text.size() && text[i + 1] == '[') return sequence(text, i + 2);
    put(c);
    return i + 1;
  }

  // The sequences the random files hold, all whole.
  std::size_t sequence(const std::string& text, std::size_t i) {
    // The searches for the closing byte rely on randomFile writing music and mode sequences whole;
    // one without its end would make find return npos and send the position back to 0.
    if (text.compare(i, 1, "M") == 0) return text.find('\x0E', i) + 1;
    if (text.compare(i, 1, "?") == 0) return text.find_first_of("hl", i) + 1;
    std::vector<int> params;
    int n = 0;
    bool any = false;
    // A ';' closes the number before it, even an empty one, and the last number is added after the
    // loop. So ";3" gives {0, 3}, and a sequence without parameters gives an empty list.
    for (; text[i] == ';' || (text[i] >= '0' && text[i] <= '9'); ++i) {
      if (text[i] == ';') {
        params.push_back(n);
        n = 0;
      } else {
        n = n * 10 + (text[i] - '0');
      }
      any = true;
    }
    if (any) params.push_back(n);
    const char final = text[i];
    const int first = params.empty() ? 0 : params[0];
    // A missing or zero first parameter counts as 1, for moves as well as for the row of 'H' and
    // 'f'.
    const int count = first > 0 ? first : 1;
    const int screenRow = row_ - top_;
    // ANSI and DOS order the red and blue bits the other way round: 1 and 4 change places, and so
    // do 3 and 6.
    constexpr int ANSI_TO_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (final) {
      case 'm':
        if (params.empty()) params.push_back(0);
        // Parameters act from left to right, so a 0 in the middle undoes those before it. Numbers
        // without a line here, such as 22, change nothing.
        for (const int p : params) {
          if (p == 0) attr_ = 0x07, reverse_ = concealed_ = false;
          if (p == 1) attr_ |= 0x08;
          if (p == 5) attr_ |= 0x80;
          if (p == 7) reverse_ = true;
          if (p == 8) concealed_ = true;
          // Replaces the three colour bits alone, so bold, blink and the background survive: 1F
          // with "31" becomes 1C.
          if (p >= 30 && p <= 37) attr_ = static_cast<TextAttr>((attr_ & ~0x07) | ANSI_TO_DOS[p - 30]);
          if (p >= 40 && p <= 47) attr_ = static_cast<TextAttr>((attr_ & ~0x70) | ANSI_TO_DOS[p - 40] << 4);
        }
        break;
      case 'A':
        // Moves stop at the edges of the 25-row screen, not of the page: rows that have scrolled
        // off above top_ cannot be reached again.
        row_ = top_ + std::max(0, screenRow - count);
        break;
      case 'B':
        row_ = top_ + std::min(ROWS - 1, screenRow + count);
        break;
      case 'C':
        column_ = std::min(COLS - 1, column_ + count);
        break;
      case 'D':
        column_ = std::max(0, column_ - count);
        break;
      case 'H':
      case 'f':
        row_ = top_ + std::clamp(count, 1, ROWS) - 1;
        // The column falls back to 1 when missing or 0, so "\x1B[;3f" goes to the first row and
        // the third column.
        column_ = std::clamp(params.size() > 1 && params[1] > 0 ? params[1] : 1, 1, COLS) - 1;
        break;
      case 's':
        // The row is kept relative to the screen, so if the screen scrolls in between, 'u' returns
        // to the same place on the screen and not to the same line of text.
        savedRow_ = screenRow, savedColumn_ = column_;
        break;
      case 'u':
        row_ = top_ + savedRow_, column_ = savedColumn_;
        break;
      case 'J':
        // The other erases of 'J' leave the page as it is, and so does 'K' with a parameter other
        // than 0.
        if (first == 2) endPage();
        break;
      case 'K':
        if (first == 0) {
          std::vector<kit::Cell>& cells = cellsOf(row_);
          if (shown() == 0x07) {
            // Light grey blanks on black need no cells, so the row is just cut at the cursor. The
            // minimum keeps a shorter row from growing, and used_ is left alone: erasing an
            // untouched row does not add it to the page.
            cells.resize(std::min(cells.size(), static_cast<std::size_t>(column_)));
          } else {
            // Blanks in another colour are visible, so they are stored up to the last column and
            // the row counts as used: "ab" followed by an erase in 17 gives 07x2,17x78.
            cells.resize(static_cast<std::size_t>(COLS));
            for (int x = column_; x < COLS; ++x) cells[static_cast<std::size_t>(x)] = kit::Cell{' ', shown()};
            used_ = std::max(used_, row_);
          }
        }
        break;
    }
    return i + 1;
  }

  // Reverse and concealed are worked out for each cell as it is written and not stored in attr_,
  // so later colour changes still act on the colours as they were set.
  TextAttr shown() const {
    int a = attr_;
    // Foreground and background change places while the bold and blink bits stay: 1C becomes 49.
    if (reverse_) a = (a & 0x88) | (a & 7) << 4 | (a >> 4 & 7);
    // Comes after reverse, so the text takes the background as it is then shown, and the bold bit
    // is dropped with the colour: 24 becomes 22.
    if (concealed_) a = (a & 0xF0) | (a >> 4 & 7);
    return static_cast<TextAttr>(a);
  }

  // Makes the rows up to this one when they are missing, without marking them used. Growing page_
  // may move its rows, so a reference from an earlier call must not be kept across this one.
  std::vector<kit::Cell>& cellsOf(int row) {
    if (page_.size() <= static_cast<std::size_t>(row)) page_.resize(static_cast<std::size_t>(row) + 1);
    return page_[static_cast<std::size_t>(row)];
  }

  void put(char c) {
    std::vector<kit::Cell>& cells = cellsOf(row_);
    // Columns skipped by a cursor move are filled with default cells.
    if (cells.size() <= static_cast<std::size_t>(column_)) cells.resize(static_cast<std::size_t>(column_) + 1);
    cells[static_cast<std::size_t>(column_)] = kit::Cell{static_cast<std::uint8_t>(c), shown()};
    used_ = std::max(used_, row_);
    // The cursor leaves the row as soon as the 80th cell is written, which keeps column_ within 0
    // to 79. A line end right after a full row therefore ends the next, empty row as well.
    if (++column_ == COLS) lineEnd();
  }

  void lineEnd() {
    column_ = 0;
    // Rows are counted from the top of the page and top_ is the one at the top of the screen.
    // Moving it down by one here is the scroll, and it keeps row_ - top_ within 0 to 24.
    if (++row_ - top_ == ROWS) ++top_;
  }

  void endPage() {
    // A page on which nothing was used is not written and gets no separator, so two clears in a
    // row act as one.
    if (used_ >= 0) {
      if (!first_) pages_ += "<CLS>";
      first_ = false;
      // Goes through cellsOf because a row can be used by its line end alone and have no entry in
      // page_ yet.
      for (int r = 0; r <= used_; ++r) pages_ += rowText(cellsOf(r)) + "\n";
    }
    page_.clear();
    // The colours, reverse, concealed and the saved cursor are left out of the reset, as they
    // carry over to the next page.
    row_ = column_ = top_ = 0;
    used_ = -1;
  }

  std::string pages_;
  bool first_ = true;
  std::vector<std::vector<kit::Cell>> page_;
  // used_ is the last row of the page that has to be written, -1 while there is none.
  int top_ = 0, row_ = 0, column_ = 0, used_ = -1;
  int savedRow_ = 0, savedColumn_ = 0;
  TextAttr attr_ = 0x07;
  bool reverse_ = false, concealed_ = false;
};

std::string randomFile(std::mt19937& random) {
  // Gives 0 to n - 1, drawn from the caller's generator, so repeated calls go on to new files.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Left empty about one time in three, and otherwise possibly 0, so both ways of asking for the
  // default come up often.
  const auto number = [&](int n) { return pick(3) == 0 ? std::string() : std::to_string(pick(n)); };
  // '@', '0' and 'F' are among the glyphs so that plain text can form colour codes, or come close
  // to one, by chance.
  const std::string glyphs = "ab @0F\xDB\xC4\x01 z";
  std::string text;
  const int tokens = 50 + pick(400);
  for (int t = 0; t < tokens; ++t) {
    switch (pick(17)) {
      case 0:
      case 1:
      case 2:
        for (int n = pick(100); n > 0; --n) text += glyphs[static_cast<std::size_t>(pick(static_cast<int>(glyphs.size())))];
        break;
      case 3:
        text += "@" + std::string(1, "0123456789ABCDEF"[pick(16)]) + "0123456789ABCDEF!"[pick(17)] + "@";
        break;
      case 4:
        // "@CL" is a clear cut short, which has to come out as text.
        text += pick(6) == 0 ? "@CLS@" : pick(2) ? "\x1B[2J" : "@CL";
        break;
      case 5:
      case 6:
        // Up to 29 line ends in one go, enough to scroll the 25-row screen.
        text += pick(5) == 0 ? std::string(static_cast<std::size_t>(pick(30)), '\n') : "\r\n";
        break;
      case 7:
        text += "\r";
        break;
      case 8:
      case 9: {
        const int sgr[] = {0, 1, 5, 7, 8, 22, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
        text += "\x1B[";
        // Zero to three parameters; with none this is the bare "\x1B[m", which resets like 0.
        for (int n = pick(4); n > 0; --n) text += std::to_string(sgr[pick(22)]) + (n > 1 ? ";" : "");
        text += "m";
        break;
      }
      case 10:
        text += "\x1B[" + number(30) + "ABCD"[pick(4)];
        break;
      case 11:
        // Rows up to 29 and columns up to 89 lie beyond the screen, so clamping is tried too.
        text += "\x1B[" + number(30) + (pick(2) ? ";" + number(90) : "") + (pick(2) ? "H" : "f");
        break;
      case 12:
        text += pick(2) ? "\x1B[s" : "\x1B[u";
        break;
      case 13:
        text += pick(2) ? "\x1B[K" : "\x1B[1K";
        break;
      case 14:
        text += pick(2) ? "\x1B[?7h" : "\x1B[MFCDE\x0E";
        break;
      case 15:
        text += "\x1B[" + number(3) + "J";
        break;
      case 16:
        // Lengths of 78 to 80 and 158 to 160 end just before or exactly on the wrap at the last
        // column.
        text += std::string(static_cast<std::size_t>(80 * (1 + pick(2)) - pick(3)), 'w');
        break;
    }
  }
  return text;
}

TEST(AnsiSequencesTest, TheScreenAgreesWithAPlainTerminalOnRandomFilesInRandomPieces) {
  std::mt19937 random(20);
  for (int n = 0; n < 300; ++n) {
    const std::string text = randomFile(random);
    const std::string expected = ReferenceTerminal().run(text);
    // Pieces of 1 to 97 bytes may be shorter or longer than a row and cut sequences at changing
    // places. The fixed seed lets a failing file come up again.
    const std::size_t piece = 1 + random() % 97;
    ASSERT_EQ(paged(text, piece), expected) << "file " << n << ", pieces of " << piece << ": "
                                            << ::testing::PrintToString(text);
  }
}

TEST(AnsiSequencesTest, EachPageReadFromItsMarkIsThePageOfTheWholeFile) {
  // The marks keep the colours, reverse and the saved cursor across clears.
  std::mt19937 random(7);
  testing::TempDir dir;
  for (int n = 0; n < 20; ++n) {
    std::string text;
    // Cutting at 300 bytes may leave a sequence or code unfinished before the clear.
    // ReferenceTerminal expects whole sequences, so the comparison here is with the decoder's own
    // run over the whole text.
    for (int p = 0; p < 40; ++p) text += randomFile(random).substr(0, 300) + "\x1B[2J";
    dir.write("ART.ANS", text);
    std::vector<Page> built;
    {
      PageBuilder builder;
      DisplayDecoder decoder(builder);
      decoder.feed(text);
      decoder.finish();
      built = builder.takePages();
    }
    const UniqueFd fd(openInputFile(dir.file("ART.ANS")));
    PagesInFile pages;
    // The index has to be built before pages are counted or read. The page count is compared next,
    // so that built[p] below stays within range.
    ASSERT_EQ(pages.index(fd.get()), 0);
    ASSERT_EQ(pages.pageCount(), static_cast<int>(built.size()));
    for (int p = 0; p < pages.pageCount(); ++p) {
      const Page& read = pages.page(p, 0, 10000);
      const Page& whole = built[static_cast<std::size_t>(p)];
      // Checked before the rows are compared, since the loop uses the same row numbers on both
      // pages.
      ASSERT_EQ(read.rows(), whole.rows()) << "file " << n << " page " << p;
      for (int r = 0; r < read.rows(); ++r)
        ASSERT_EQ(rowText(read.row(r)), rowText(whole.row(r))) << "file " << n << " page " << p << " row " << r;
    }
  }
}

TEST(AnsiSequencesTest, TheUtf8FormAndPlainTextShowTheSameRows) {
  std::mt19937 random(3);
  testing::TempDir dir;
  for (int n = 0; n < 40; ++n) {
    std::string text = randomFile(random);
    // Without clears, which the two forms write differently.
    text = std::regex_replace(text, std::regex("@CLS@|\x1B\\[2J"), "");
    dir.write("IN.ANS", text);
    // Creates the file, because the open() below has no O_CREAT and would fail without it.
    dir.write("OUT.TXT", "");
    {
      const UniqueFd in(::open(dir.file("IN.ANS").c_str(), O_RDONLY));
      const UniqueFd out(::open(dir.file("OUT.TXT").c_str(), O_WRONLY));
      ASSERT_EQ(convertToPlainText(in.get(), out.get(), utf8Glyphs()).readError, 0);
    }
    std::string utf8 = testing::convertedText(text, Format::Utf8);
    // Takes out colour changes and nothing else, so any other sequence in the output would show up
    // as a difference.
    utf8 = std::regex_replace(utf8, std::regex("\x1B\\[[0-9;]*m"), "");
    // The UTF-8 form ends its rows with CR LF and the plain text with LF, so they are brought to
    // the same form before comparing.
    utf8 = std::regex_replace(utf8, std::regex("\r\n"), "\n");
    ASSERT_EQ(utf8, dir.read("OUT.TXT")) << "file " << n;
  }
}

}  // namespace
}  // namespace vantorel::viewer
