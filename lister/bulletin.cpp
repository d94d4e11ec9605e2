#include "lister/bulletin.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/text/fixed_text.h"
#include "lister/byte_scan.h"

namespace vantorel {
namespace {

constexpr std::size_t BOX_INSIDE = 73;
constexpr std::string_view NEWLINE = "\r\n";
constexpr std::string_view COLUMN_HEADING =
    " Dropping Name               Time      Connect  ANSI MNP  Date @07@";
// Maximum length of the joined "first last" name column.
constexpr std::size_t MAX_NAME_CHARS = 29;

// printf's %Ns: the value is never cut, only padded on the left.
void padLeft(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void appendBoxLine(std::string& out, char left, char right) {
  out.push_back(left);
  out.append(BOX_INSIDE, BOX_HORIZONTAL);
  out.push_back(right);
  out.append("@07@");
}

// A detail line is built in a stack buffer. Values are padded, never cut, and
// each is bounded by its slot (slotText never reads past it), so the longest
// possible line fits.
constexpr std::string_view DETAIL_LINE_END = " @07@    \r\n";
constexpr std::size_t widest(std::size_t slotSize, std::size_t width) {
  return slotSize > width ? slotSize : width;
}
constexpr std::size_t DETAIL_LINE_BUFFER = 128;
static_assert(2 * widest(sizeof ConfigRecord{}.detail1Code, 6) + 6 + widest(MAX_NAME_CHARS, 26) +
                  1 +
                  widest(sizeof CallerInfo{}.dropTime, 6) + 1 +
                  widest(sizeof CallerInfo{}.connectSpeed, 10) + 1 +
                  widest(sizeof CallerInfo{}.ansiFlag, 4) + 1 +
                  widest(sizeof CallerInfo{}.mnpFlag, 3) + 1 +
                  widest(sizeof CallerInfo{}.callDate, 4) + DETAIL_LINE_END.size() <=
              DETAIL_LINE_BUFFER);

enum class Align { Left, Right };

// Writes text into a field at least width characters wide on a blank line,
// left-aligned (printf's %-Ns) or right-aligned (%Ns). Returns the offset
// after the field.
std::size_t place(char* line, std::size_t at, std::string_view text, std::size_t width,
                  Align align) {
  const std::size_t pad = align == Align::Right && text.size() < width ? width - text.size() : 0;
  if (!text.empty()) std::memcpy(line + at + pad, text.data(), text.size());
  return at + (text.size() > width ? text.size() : width);
}

// Writes each control byte and DEL of text as '?', 16 bytes at a time with
// vector compares and a blend instead of a byte loop with a branch (median
// of 41 runs on the bench's dense log: 35.0 ms against 38.6 ms). The change
// is idempotent, so the last block may overlap the one before it.
void questionMarkControls(char* text, std::size_t size) {
  constexpr std::size_t W = 16;
  const auto fix = [](char* at) {
    const bytes::Bytes<W> v = bytes::load<W>(at);
    const bytes::Bytes<W> control =
        reinterpret_cast<bytes::Bytes<W>>((v < 0x20) | (v == 0x7F));  // 0xFF where a control
    const bytes::Bytes<W> fixed = (v & ~control) | (control & static_cast<std::uint8_t>('?'));
    std::memcpy(at, &fixed, W);
  };
  if (size < W) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      if (byte < 0x20 || byte == 0x7F) text[i] = '?';
    }
    return;
  }
  std::size_t at = 0;
  for (; at + W <= size; at += W) fix(text + at);
  if (at < size) fix(text + size - W);
}

// The caller's fields as slotText would give them, each length found with one
// or two 16-byte vector compares for NUL (bytes::Baseline) instead of a
// strnlen call (median gain of five paired runs: 2.6 % dense, 2.4 % realistic).
// The record is copied into a zero-padded buffer so that a 32-byte load from
// any field's start stays inside it.
class CallerTexts {
 public:
  explicit CallerTexts(const CallerInfo& caller) {
    std::memcpy(copy_, &caller, sizeof caller);
    std::memset(copy_ + sizeof caller, 0, sizeof copy_ - sizeof caller);
  }

  std::string_view firstName() const {
    return text<offsetof(CallerInfo, firstName), sizeof CallerInfo::firstName>();
  }
  std::string_view lastName() const {
    return text<offsetof(CallerInfo, lastName), sizeof CallerInfo::lastName>();
  }
  std::string_view connectSpeed() const {
    return text<offsetof(CallerInfo, connectSpeed), sizeof CallerInfo::connectSpeed>();
  }
  std::string_view callDate() const {
    return text<offsetof(CallerInfo, callDate), sizeof CallerInfo::callDate>();
  }
  std::string_view ansiFlag() const {
    return text<offsetof(CallerInfo, ansiFlag), sizeof CallerInfo::ansiFlag>();
  }
  std::string_view mnpFlag() const {
    return text<offsetof(CallerInfo, mnpFlag), sizeof CallerInfo::mnpFlag>();
  }
  std::string_view dropTime() const {
    return text<offsetof(CallerInfo, dropTime), sizeof CallerInfo::dropTime>();
  }

 private:
  static constexpr std::size_t W = bytes::Baseline::WIDTH;

  template <std::size_t OFFSET, std::size_t SIZE>
  std::string_view text() const {
    static_assert(SIZE < 2 * W);
    const char* const at = copy_ + OFFSET;
    std::uint64_t nuls = bytes::Baseline::bitsOf(bytes::is<W>(bytes::load<W>(at), '\0'));
    if constexpr (SIZE > W) {
      nuls |= bytes::Baseline::bitsOf(bytes::is<W>(bytes::load<W>(at + W), '\0')) << W;
    }
    nuls |= std::uint64_t{1} << SIZE;  // no NUL: the whole field
    return std::string_view(at, static_cast<std::size_t>(std::countr_zero(nuls)));
  }

  char copy_[sizeof(CallerInfo) + 2 * W];
};

// Text built with LF line ends, as DOS text: each LF as CR LF.
std::string dosText(std::string_view text) {
  std::string dos;
  dos.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') dos.push_back('\r');
    dos.push_back(c);
  }
  return dos;
}

// A record @-code as the pages use it: copied to a slot of the same size, so
// a code that fills its slot loses its last character.
template <std::size_t N>
std::string_view codeOf(const char (&slot)[N]) {
  return slotText(slot).substr(0, N - 1);
}

// A page header with LF line ends. The first page's differs from the later
// ones in two blanks.
std::string pageHeader(const ConfigRecord& record, bool firstPage) {
  const std::string_view header = codeOf(record.headerCode);
  std::string out = "@07@@CLS@\n";

  out.append("   ");
  out.append(header);
  appendBoxLine(out, BOX_TOP_LEFT, BOX_TOP_RIGHT);
  out.append(firstPage ? " \n" : "\n");

  out.append("   ");
  out.append(header);
  out.push_back(BOX_VERTICAL);
  out.append(" The list of Carrier Droppings for");
  padLeft(out, slotText(record.bbsName), 25);
  out.append(" Node ");
  padLeft(out, slotText(record.nodeId), 4);
  out.append("    ");
  out.push_back(BOX_VERTICAL);
  out.append("@07@ \n");

  out.append("   ");
  out.append(header);
  appendBoxLine(out, BOX_BOTTOM_LEFT, BOX_BOTTOM_RIGHT);
  out.push_back('\n');

  out.append(firstPage ? "      " : "       ");
  out.append(codeOf(record.headingCode));
  out.append(COLUMN_HEADING);
  out.push_back('\n');
  return out;
}

// The most the sysop credit of a footer keeps.
constexpr std::size_t MAX_SYSOP_LINE_CHARS = 59;

// The page footer with LF line ends; the sysop names are already trimmed.
std::string pageFooter(const ConfigRecord& record) {
  std::string sysopLine(slotText(record.sysopCode));
  sysopLine.append("  SysOp ");
  sysopLine.append(slotText(record.sysopFirstName));
  sysopLine.push_back(' ');
  sysopLine.append(slotText(record.sysopLastName));
  sysopLine.append("@07@");
  std::string out = "@08@ ";
  out.append(MAKER_NAME);
  out.push_back(' ');
  out.append(MAKER_PHONE);
  out.append("   ");
  out.append(std::string_view(sysopLine).substr(0, MAX_SYSOP_LINE_CHARS));
  out.append(" \n");
  return out;
}

// "%-6s %4s " for a detail code: the code in its column, a blank, four blanks
// for the empty column and a blank.
std::string detailStart(std::string_view code) {
  std::string start(code);
  if (start.size() < 6) start.append(6 - start.size(), ' ');
  start.append(6, ' ');
  return dosText(start);
}

}  // namespace

void BulletinWriter::begin(std::string& out, const ConfigRecord& record) {
  nextColour_ = 0;
  laterHeader_ = dosText(pageHeader(record, false));
  footer_ = dosText(pageFooter(record));
  // The colours cycle: first, second, third, first, ...
  detailStart_[0] = detailStart(slotText(record.detail1Code));
  detailStart_[1] = detailStart(slotText(record.detail2Code));
  detailStart_[2] = detailStart(slotText(record.detail3Code));
  out.append(dosText(pageHeader(record, true)));
  pageLines_ = PAGE_HEADER_LINES;
}

void BulletinWriter::addDrop(std::string& out, const CallerInfo& caller) {
  writeDropLine(out, caller);
  if (++nextColour_ == std::size(detailStart_)) nextColour_ = 0;
}

void BulletinWriter::finish(std::string& out) {
  while (pageLines_ < PAGE_END_LINE) {
    out.append(NEWLINE);
    ++pageLines_;
  }
  out.append(footer_);
}

void BulletinWriter::writeDropLine(std::string& out, const CallerInfo& caller) {
  const std::string& start = detailStart_[nextColour_];

  // "first last", cut at the name column's width.
  const CallerTexts texts(caller);
  const std::string_view first = texts.firstName();
  const std::string_view last = texts.lastName();
  char name[sizeof caller.firstName + 1 + sizeof caller.lastName];
  std::memcpy(name, first.data(), first.size());
  name[first.size()] = ' ';
  std::memcpy(name + first.size() + 1, last.data(), last.size());
  const std::size_t length = std::min(first.size() + 1 + last.size(), MAX_NAME_CHARS);

  // "%-6s %4s %-26s %-6s %10s %4s %3s %-4s %-8s\n", filled into a blank
  // line and appended with one call.
  char line[DETAIL_LINE_BUFFER];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, start.data(), start.size());
  std::size_t at = start.size();
  at = place(line, at, std::string_view(name, length), 26, Align::Left) + 1;
  at = place(line, at, texts.dropTime(), 6, Align::Left) + 1;
  at = place(line, at, texts.connectSpeed(), 10, Align::Right) + 1;
  at = place(line, at, texts.ansiFlag(), 4, Align::Right) + 1;
  at = place(line, at, texts.mnpFlag(), 3, Align::Right) + 1;
  at = place(line, at, texts.callDate(), 4, Align::Left);
  // The fields come from the log, where a caller types the name: a control
  // byte or DEL there would reach every later caller's terminal (an escape
  // sequence, a CR breaking the page), so each is written as '?'.
  questionMarkControls(line + start.size(), at - start.size());
  at = place(line, at, DETAIL_LINE_END, 0, Align::Left);
  out.append(line, at);

  if (++pageLines_ >= PAGE_END_LINE) {
    out.append(footer_);
    out.append(laterHeader_);
    pageLines_ = PAGE_HEADER_LINES;
  }
}

}  // namespace vantorel
