/*
 * Compiles a plain-text help source into the bytes of a help file, or into a list of errors with
 * their lines. compile feeds the lines to readLine, which builds categories made of pages and
 * converts their text to code page 437. checkPage and checkKeywords run afterwards, because a
 * page's size and a link to a later category can only be judged once everything is read. Errors
 * are collected while the work goes on, so one run can report many, and the bytes are built only
 * when there are none.
 */
#include "help_compiler/help_compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "common/text/cp437.h"
#include "common/text/utf8.h"
#include "common/formats/help_file.h"

namespace vantorel {

namespace {

// What the help window shows without wrapping or scrolling.
constexpr int WINDOW_COLS = 62;
// The page error in checkPage spells this number out and has to change with it.
constexpr std::size_t PAGE_LINES = 16;
// A line is read in pieces of 79 bytes, its CR LF included.
constexpr std::size_t LINE_BYTES = HELP_LINE_PIECE - 2;
// Comes to the 29 that the error in startCategory names.
constexpr std::size_t NAME_CHARS = HELP_NAME_SIZE - 1;
// The index entry holds the category in 16 bits.
constexpr int LAST_CATEGORY = 0xFFFF;

struct TextLine {
  // Kept because the page checks run after reading and still have to name the source line.
  int number;        // in the source
  std::string text;  // code page 437, carets as written
};

struct Page {
  std::vector<TextLine> lines;
};

struct Category {
  // Stays 0 when the number given was out of range; accepted numbers start at 1.
  int number = 0;
  std::string name;  // code page 437
  int line = 0;
  std::vector<Page> pages;
};

// Appended, not "..." + string: GCC 12 at -O2 and above warns of a false
// overlap (-Wrestrict) in the inlined insert of a literal before a string.
std::string quoted(std::string_view cp437Text) {
  std::string out = "\"";
  // Stored text is code page 437 while messages are UTF-8, so it is converted back here.
  out += cp437::bytesToUtf8(cp437Text);
  out += '"';
  return out;
}

// One object serves one compile: the three lists start empty and are not reset for a second
// source, so compileHelpSource makes a new object for each call.
class Compiler {
 public:
  CompiledHelp compile(std::string_view source);

 private:
  void error(int line, std::string message) { errors_.push_back({line, std::move(message)}); }
  void readLine(int number, std::string_view line);
  void startCategory(int number, std::string_view rest);
  // UTF-8 to code page 437; nullopt (the error reported) when a character
  // has no place there or would act as a control character.
  std::optional<std::string> toCp437(int number, std::string_view text);
  void checkPage(const Page& page);
  void checkKeywords();
  std::string helpFileBytes() const;

  std::vector<Category> categories_;
  std::vector<HelpSourceError> errors_;
  // Every keyword, with the line it stands on, for the check against names.
  std::vector<std::pair<int, std::string>> keywords_;
};

CompiledHelp Compiler::compile(std::string_view source) {
  int number = 0;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    // On a last line without a newline, end is npos: the line is all that remains, and the next
    // statement empties source and so ends the loop. A newline at the very end starts no extra
    // line.
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    readLine(++number, line);
  }
  if (categories_.empty() && errors_.empty()) error(0, "no categories: a help file needs one");
  for (Category& category : categories_) {
    // Empty lines at the end of a page, such as one left before the next .page, are dropped before
    // the page is measured, so they neither count towards its 16 lines nor reach the file. Empty
    // lines between text stay.
    for (Page& page : category.pages)
      while (!page.lines.empty() && page.lines.back().text.empty()) page.lines.pop_back();
    for (const Page& page : category.pages) checkPage(page);
  }
  // Has to follow the page checks, because checkPage is what fills keywords_.
  checkKeywords();

  CompiledHelp result;
  // The checks run after reading, so their errors can belong to earlier lines than those already
  // listed. The stable sort keeps errors of the same line in the order they were found.
  std::stable_sort(errors_.begin(), errors_.end(),
                   [](const HelpSourceError& a, const HelpSourceError& b) { return a.line < b.line; });
  result.errors = std::move(errors_);
  if (result.errors.empty()) {
    result.bytes = helpFileBytes();
    // Text offsets are 32-bit signed numbers.
    if (result.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      result.bytes.clear();
      result.errors.push_back({0, "the help file would be larger than 2 GiB"});
    }
  }
  return result;
}

void Compiler::readLine(int number, std::string_view line) {
  // A command is a dot without a second dot behind it. "..x" therefore goes on to become the text
  // ".x", while a lone "." is a command with an empty name and is refused as unknown.
  if (!line.empty() && line[0] == '.' && !(line.size() > 1 && line[1] == '.')) {
    // Lines that start with ".#" are comments and leave no trace, not even an empty line.
    if (line.size() > 1 && line[1] == '#') return;
    // In ".category 5 Main" the blank is at 9, so the command is the 8 characters from position 1
    // and rest is "5 Main".
    const std::size_t blank = line.find(' ');
    const std::string_view command = line.substr(1, blank == std::string_view::npos ? line.npos : blank - 1);
    const std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    if (command == "category") {
      startCategory(number, rest);
    } else if (command == "page") {
      if (rest.find_first_not_of(' ') != std::string_view::npos) {
        error(number, ".page takes nothing after it");
      } else if (categories_.empty()) {
        error(number, ".page before the first .category");
      } else {
        categories_.back().pages.emplace_back();
      }
    } else {
      error(number, "unknown command \"." + std::string(command) +
                        "\" (a text line that starts with a dot is written with two)");
    }
    return;
  }
  if (!line.empty() && line[0] == '.') line.remove_prefix(1);  // ".." stands for "."
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (categories_.empty()) {
    // Empty lines ahead of the first category are allowed and dropped.
    if (!line.empty()) error(number, "text before the first .category");
    return;
  }
  std::optional<std::string> text = toCp437(number, line);
  // toCp437 has already recorded the error.
  if (!text) return;
  categories_.back().pages.back().lines.push_back({number, std::move(*text)});
}

void Compiler::startCategory(int number, std::string_view rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // The number must end at a blank or at the line's end, so "12x" is refused. Returning here adds
  // no category, so text that follows is still added to the category before, if there is one.
  if (digits == 0 || (digits < rest.size() && rest[digits] != ' ')) {
    error(number, "expected .category NUMBER NAME");
    return;
  }
  long value = 0;
  // Stops once value passes 65535, so a long row of digits cannot overflow: 99999999 stops at
  // 99999, which is enough for the range check to refuse it.
  for (std::size_t i = 0; i < digits && value <= LAST_CATEGORY; ++i) value = value * 10 + (rest[i] - '0');
  std::string_view name = rest.substr(digits);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);

  Category category;
  category.line = number;
  // Every category starts with one page, so readLine can use pages.back() even when no .page line
  // was given.
  category.pages.emplace_back();
  if (value < 1 || value > LAST_CATEGORY) {
    // Quotes the digits as written, because value may have stopped short of them.
    error(number, "category number " + std::string(rest.substr(0, digits)) +
                      " is out of range: 1 to 65535 (0 means no category)");
  } else {
    category.number = static_cast<int>(value);
    // The new category is not in the list yet, so it is never compared with itself, and the error
    // falls on the later of the two lines.
    for (const Category& other : categories_)
      if (other.number == category.number)
        error(number, "category " + std::to_string(value) + " is defined twice (first at line " +
                          std::to_string(other.line) + ")");
  }
  if (name.empty()) error(number, "category " + std::to_string(value) + " has no name");
  if (std::optional<std::string> converted = toCp437(number, name)) {
    category.name = std::move(*converted);
    // Measured after the conversion, where each character is one byte: an accented letter that
    // takes two bytes in UTF-8 counts once.
    if (category.name.size() > NAME_CHARS) {
      error(number, "category name " + quoted(category.name) + " has " +
                        std::to_string(category.name.size()) + " characters; at most 29 fit");
    }
    for (const Category& other : categories_)
      if (!category.name.empty() && sameHelpName(other.name, category.name))
        error(number, "category name " + quoted(category.name) + " is used twice (first at line " +
                          std::to_string(other.line) + ")");
  }
  // Kept even when in error, so that its text is checked too.
  categories_.push_back(std::move(category));
}

std::optional<std::string> Compiler::toCp437(int number, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // An overlong form, a surrogate or a sequence cut by the line end is
    // refused like any other invalid byte.
    const utf8::Decoded decoded = utf8::decodeUtf8(text.substr(i));
    if (decoded.status != utf8::DecodeStatus::Valid) {
      error(number, "not UTF-8 text at byte " + std::to_string(i + 1) + " of the line");
      // The first bad character ends the conversion, so a line yields at most one error here.
      return std::nullopt;
    }
    const char32_t cp = decoded.codepoint;
    i += decoded.length;
    // Must come before the control-character test, which would refuse a tab as being below 0x20.
    if (cp == U'\t') {
      out += '\t';
      continue;
    }
    char hex[16];
    // The longest result, "U+10FFFF", takes 9 bytes with its NUL.
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    if (cp < 0x20 || cp == 0x7F) {
      error(number, std::string("control character ") + hex + " is not allowed in help text");
      return std::nullopt;
    }
    const std::optional<std::uint8_t> byte = cp437::fromUnicode(cp);
    if (!byte) {
      error(number, std::string("character ") + hex + " is not in code page 437");
      return std::nullopt;
    }
    // The bell, backspace, tab, line feed, carriage return and escape bytes
    // act in the help window instead of showing their glyphs.
    if (*byte == 0x07 || *byte == 0x08 || *byte == 0x09 || *byte == 0x0A || *byte == 0x0D ||
        *byte == 0x1B) {
      error(number, "character " + quoted(std::string(1, static_cast<char>(*byte))) +
                        " cannot be shown: its byte acts as a control character");
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

void Compiler::checkPage(const Page& page) {
  if (page.lines.size() > PAGE_LINES) {
    // Index 16 is the seventeenth line, the first that does not fit; the size test above makes
    // sure it exists.
    error(page.lines[PAGE_LINES].number,
          "page has " + std::to_string(page.lines.size()) +
              " lines; the help window shows 16 (start a new page with .page)");
  }
  std::size_t keywords = 0;
  int twentyFirst = 0;
  for (const TextLine& line : page.lines) {
    const std::string_view text = line.text;
    // helpFileBytes writes these markers between pages and after the last one, so a text line that
    // reads the same would cut the page short.
    for (std::string_view marker : {HELP_PAGE_MARKER, HELP_END_MARKER}) {
      if (sameHelpName(text, marker.substr(0, 2)))
        error(line.number, "a line that reads " + std::string(marker.substr(0, 2)) +
                               " would be taken for a marker line");
    }
    // The stored length counts, carets included, unlike the width test below. A line that shows 62
    // characters with eight keywords has 62 + 16 = 78 bytes and is one too long.
    if (text.size() > LINE_BYTES) {
      error(line.number, "line is " + std::to_string(text.size()) +
                             " bytes with its carets; at most 77 are read as one line");
      continue;
    }
    // A fresh scanner for each line carries no open keyword over from the line before.
    HelpLineScanner scanner(std::numeric_limits<std::size_t>::max());
    std::vector<HelpKeyword> found;
    const std::string shown = scanner.scan(text, 0, found);
    if (scanner.inKeyword()) {
      error(line.number, "unpaired ^ (a keyword begins and ends on its line; ^^ shows a caret)");
      continue;
    }
    int col = 0;
    std::size_t firstTab = std::string::npos;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == '\t') {
        if (firstTab == std::string::npos) firstTab = i;
        // A tab moves on to the next multiple of 8: from column 3 to 8, and from column 8 to 16.
        col = (col / 8 + 1) * 8;
      } else {
        ++col;
      }
    }
    // (Blanks and tabs at the end were dropped, so a tab never ends a line.)
    if (col > WINDOW_COLS) {
      error(line.number, "line is " + std::to_string(col) +
                             " columns wide; the help window shows 62 without wrapping");
    }
    for (const HelpKeyword& keyword : found) {
      // Both values are positions in the shown text, where a tab is one character however many
      // columns it fills.
      if (firstTab != std::string::npos && static_cast<std::size_t>(keyword.col) > firstTab) {
        error(line.number, "keyword " + quoted(keyword.text) +
                               " follows a tab, so its highlight would stand apart from it");
      }
      // The test for equality is met once per page, so the error points at the line where the
      // excess begins.
      if (++keywords == HELP_MAX_KEYWORDS + 1) twentyFirst = line.number;
      // Keywords beyond the limit are recorded too, so their names are still checked.
      keywords_.emplace_back(line.number, keyword.text);
    }
  }
  if (keywords > HELP_MAX_KEYWORDS) {
    error(twentyFirst, "page has " + std::to_string(keywords) +
                           " keywords; at most 20 can be selected (start a new page with .page)");
  }
}

void Compiler::checkKeywords() {
  for (const auto& [line, keyword] : keywords_) {
    const std::string& name = keyword;
    // Uses the same comparison as the check for duplicate names, so in a source without errors a
    // keyword matches exactly one category.
    const bool known = std::any_of(categories_.begin(), categories_.end(),
                                   [&name](const Category& c) { return sameHelpName(c.name, name); });
    if (!known) error(line, "keyword " + quoted(keyword) + " names no category");
  }
}

// The layout is the index marker, one entry for each category, an end entry, and then all the
// texts. The index's size depends only on the number of categories, so textStart is known in
// advance and both parts can grow in one pass: three categories put the texts after the marker and
// four entries.
std::string Compiler::helpFileBytes() const {
  std::string texts;
  std::string index(HELP_INDEX_MARKER);
  const std::size_t textStart =
      HELP_INDEX_MARKER.size() + HELP_INDEX_ENTRY_SIZE * (categories_.size() + 1);
  for (const Category& category : categories_) {
    HelpIndexEntry entry;
    entry.category = static_cast<std::uint16_t>(category.number);
    // copy writes no NUL, so the rest of the field keeps what the entry was created with.
    category.name.copy(entry.name, NAME_CHARS);
    // Counted from the start of the file, and taken before this category's text is appended. A
    // value too large for 32 bits does no harm, because compile then discards the whole result for
    // its size.
    entry.textOffset = static_cast<std::int32_t>(textStart + texts.size());
    std::uint8_t bytes[HELP_INDEX_ENTRY_SIZE];
    encodeHelpIndexEntry(entry, bytes);
    index.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    for (std::size_t p = 0; p < category.pages.size(); ++p) {
      // The marker separates pages, so a category with a single page has none.
      if (p > 0) texts += HELP_PAGE_MARKER;
      for (const TextLine& line : category.pages[p].lines) texts += line.text + "\r\n";
    }
    texts += HELP_END_MARKER;
  }
  HelpIndexEntry end;
  // The end entry carries this value in place of a text position; it is the + 1 in textStart.
  end.textOffset = HELP_INDEX_END;
  std::uint8_t bytes[HELP_INDEX_ENTRY_SIZE];
  encodeHelpIndexEntry(end, bytes);
  index.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return index + texts;
}

}  // namespace

CompiledHelp compileHelpSource(std::string_view source) { return Compiler().compile(source); }

// Gives "name:12: message", or "name: message" when the line is 0.
std::string formatHelpSourceError(std::string_view fileName, const HelpSourceError& error) {
  std::string out(fileName);
  if (error.line > 0) {
    out += ':';
    out += std::to_string(error.line);
  }
  out += ": ";
  out += error.message;
  return out;
}

}  // namespace vantorel
