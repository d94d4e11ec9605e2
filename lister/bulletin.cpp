#include "lister/bulletin.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lister/byte_scan.h"

namespace vantorel {
namespace {

constexpr std::size_t BOX_INSIDE = 73;
constexpr std::string_view COLUMN_HEADING =
    " Dropping Name               Time      Connect  ANSI MNP  Date @07@";
// Room of the joined "first last" name column.
constexpr std::size_t NAME_COLUMN_ROOM = 29;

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

// A detail line is built in a buffer of its own. The texts are never cut,
// only padded, and each is bounded by the slot it comes from (slotText never
// reads past it), so the longest line there can be fits.
constexpr std::string_view DETAIL_LINE_END = " @07@    \n";
constexpr std::size_t widest(std::size_t room, std::size_t width) {
  return room > width ? room : width;
}
constexpr std::size_t DETAIL_LINE_ROOM = 128;
static_assert(widest(sizeof ConfigRecord{}.detail1Code, 6) + 6 + widest(NAME_COLUMN_ROOM, 26) + 1 +
                  widest(sizeof CallerInfo{}.dropTime, 6) + 1 +
                  widest(sizeof CallerInfo{}.connectSpeed, 10) + 1 +
                  widest(sizeof CallerInfo{}.ansiFlag, 4) + 1 +
                  widest(sizeof CallerInfo{}.mnpFlag, 3) + 1 +
                  widest(sizeof CallerInfo{}.callDate, 4) + DETAIL_LINE_END.size() <=
              DETAIL_LINE_ROOM);

enum class Align { Left, Right };

// Puts text into a field of at least width places on a line of blanks, against
// the field's left edge (printf's %-Ns) or its right edge (%Ns). Returns where
// the field ends.
std::size_t place(char* line, std::size_t at, std::string_view text, std::size_t width,
                  Align align) {
  const std::size_t pad = align == Align::Right && text.size() < width ? width - text.size() : 0;
  if (!text.empty()) std::memcpy(line + at + pad, text.data(), text.size());
  return at + (text.size() > width ? text.size() : width);
}

// The caller's texts, each up to its first NUL or its room's end, as
// slotText gives them. The fields are copied whole onto room that may be read
// 32 bytes past the start of any of them, so that each length is found at once
// rather than a byte at a time.
class CallerTexts {
 public:
  explicit CallerTexts(const CallerInfo& caller) {
    std::memcpy(copy_, &caller, sizeof caller);
    std::memset(copy_ + sizeof caller, 0, sizeof copy_ - sizeof caller);
  }

  std::string_view firstName() const { return text<offsetof(CallerInfo, firstName), 16>(); }
  std::string_view lastName() const { return text<offsetof(CallerInfo, lastName), 26>(); }
  std::string_view connectSpeed() const { return text<offsetof(CallerInfo, connectSpeed), 10>(); }
  std::string_view callDate() const { return text<offsetof(CallerInfo, callDate), 10>(); }
  std::string_view ansiFlag() const { return text<offsetof(CallerInfo, ansiFlag), 6>(); }
  std::string_view mnpFlag() const { return text<offsetof(CallerInfo, mnpFlag), 2>(); }
  std::string_view dropTime() const { return text<offsetof(CallerInfo, dropTime), 6>(); }

 private:
  static constexpr std::size_t W = bytes::Baseline::WIDTH;

  template <std::size_t OFFSET, std::size_t ROOM>
  std::string_view text() const {
    static_assert(ROOM <= 2 * W);
    const char* const at = copy_ + OFFSET;
    std::uint64_t nuls = bytes::Baseline::bitsOf(bytes::is<W>(bytes::load<W>(at), '\0'));
    if constexpr (ROOM > W) {
      nuls |= bytes::Baseline::bitsOf(bytes::is<W>(bytes::load<W>(at + W), '\0')) << W;
    }
    nuls |= std::uint64_t{1} << ROOM;  // no NUL: the whole room
    return std::string_view(at, static_cast<std::size_t>(std::countr_zero(nuls)));
  }

  char copy_[sizeof(CallerInfo) + 2 * W];
};
static_assert(sizeof CallerInfo{}.firstName == 16 && sizeof CallerInfo{}.lastName == 26 &&
              sizeof CallerInfo{}.connectSpeed == 10 && sizeof CallerInfo{}.callDate == 10 &&
              sizeof CallerInfo{}.ansiFlag == 6 && sizeof CallerInfo{}.mnpFlag == 2 &&
              sizeof CallerInfo{}.dropTime == 6);

std::string_view detailCode(const ConfigRecord& record, int dropCount) {
  switch (dropCount) {
    case 1:
    case 4:
      return slotText(record.detail1Code);
    case 2:
    case 5:
      return slotText(record.detail2Code);
    default:
      return slotText(record.detail3Code);
  }
}

}  // namespace

void BulletinWriter::begin(std::string& out, const ConfigRecord& record) {
  record_ = record;
  dropCount_ = 0;
  std::string line;
  line.append(slotText(record.sysopCode));
  line.append("  SysOp ");
  line.append(slotText(record.sysopFirstName));
  line.push_back(' ');
  line.append(slotText(record.sysopLastName));
  line.append("@07@");
  setSlot(sysopLine_, line);
  setSlot(headerCopy_, slotText(record.headerCode));
  setSlot(headingCopy_, slotText(record.headingCode));
  writePageHeader(out, true);
  pageLines_ = PAGE_HEADER_LINES;
}

void BulletinWriter::addDrop(std::string& out, const CallerInfo& caller) {
  ++dropCount_;
  writeDropLine(out, caller);
}

void BulletinWriter::finish(std::string& out) {
  while (pageLines_ < PAGE_END_LINE) {
    out.push_back('\n');
    ++pageLines_;
  }
  writePageFooter(out);
}

void BulletinWriter::writePageHeader(std::string& out, bool firstPage) const {
  const std::string_view header = slotText(headerCopy_);
  out.append("@07@@CLS@\n");

  out.append("   ");
  out.append(header);
  appendBoxLine(out, BOX_TOP_LEFT, BOX_TOP_RIGHT);
  out.append(firstPage ? " \n" : "\n");

  out.append("   ");
  out.append(header);
  out.push_back(BOX_VERTICAL);
  out.append(" The list of Carrier Droppings for");
  padLeft(out, slotText(record_.bbsName), 25);
  out.append(" Node ");
  padLeft(out, slotText(record_.nodeId), 4);
  out.append("    ");
  out.push_back(BOX_VERTICAL);
  out.append("@07@ \n");

  out.append("   ");
  out.append(header);
  appendBoxLine(out, BOX_BOTTOM_LEFT, BOX_BOTTOM_RIGHT);
  out.push_back('\n');

  out.append(firstPage ? "      " : "       ");
  out.append(slotText(headingCopy_));
  out.append(COLUMN_HEADING);
  out.push_back('\n');
}

void BulletinWriter::writeDropLine(std::string& out, const CallerInfo& caller) {
  const std::string_view code = detailCode(record_, dropCount_);
  if (dropCount_ >= 6) dropCount_ = 0;

  const CallerTexts texts(caller);

  // "first last", cut at the column's room. The rooms are copied whole (a
  // copy of a fixed size is the cheap one); the name ends where it is cut.
  const std::size_t firstSize = texts.firstName().size();
  char name[sizeof caller.firstName + 1 + sizeof caller.lastName];
  std::memcpy(name, caller.firstName, sizeof caller.firstName);
  name[firstSize] = ' ';
  std::memcpy(name + firstSize + 1, caller.lastName, sizeof caller.lastName);
  const std::size_t length = std::min(firstSize + 1 + texts.lastName().size(), NAME_COLUMN_ROOM);

  // "%-6s %4s %-26s %-6s %10s %4s %3s %-4s %-8s\n", built on a line of blanks
  // and added to the page at once.
  char line[DETAIL_LINE_ROOM];
  std::memset(line, ' ', sizeof line);
  std::size_t at = place(line, 0, code, 6, Align::Left);
  at += 6;  // a blank, "%4s" of four blanks, a blank
  at = place(line, at, std::string_view(name, length), 26, Align::Left) + 1;
  at = place(line, at, texts.dropTime(), 6, Align::Left) + 1;
  at = place(line, at, texts.connectSpeed(), 10, Align::Right) + 1;
  at = place(line, at, texts.ansiFlag(), 4, Align::Right) + 1;
  at = place(line, at, texts.mnpFlag(), 3, Align::Right) + 1;
  at = place(line, at, texts.callDate(), 4, Align::Left);
  at = place(line, at, DETAIL_LINE_END, 0, Align::Left);
  out.append(line, at);

  if (++pageLines_ >= PAGE_END_LINE) {
    writePageFooter(out);
    writePageHeader(out, false);
    pageLines_ = PAGE_HEADER_LINES;
  }
}

void BulletinWriter::writePageFooter(std::string& out) const {
  out.append("@08@ ");
  out.append(MAKER_NAME);
  out.push_back(' ');
  out.append(MAKER_PHONE);
  out.append("   ");
  out.append(slotText(sysopLine_));
  out.append(" \n");
}

}  // namespace vantorel
