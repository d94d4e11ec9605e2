#include "lister/bulletin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The caller's fields, copied whole onto room that may be read 32 bytes past
// the start of any of them, so that the length of each text is found at once
// rather than a byte at a time. Each text reads as slotText would give it.
class CallerTexts {
 public:
  explicit CallerTexts(const CallerInfo& caller) : caller_(caller) {
    std::memcpy(copy_, &caller, sizeof caller);
    std::memset(copy_ + sizeof caller, 0, sizeof copy_ - sizeof caller);
  }

  // One of the caller's fields: up to its first NUL, or all of it.
  template <std::size_t N>
  std::string_view operator()(const char (&field)[N]) const {
    static_assert(N <= 32);
    const char* const at = copy_ + (reinterpret_cast<std::uintptr_t>(field) -
                                     reinterpret_cast<std::uintptr_t>(&caller_));
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t nuls = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero)));
    if constexpr (N > 16) {
      nuls |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                  _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), zero))))
              << 16;
    }
    nuls |= std::uint64_t{1} << N;  // no NUL: the whole field
    return std::string_view(at, static_cast<std::size_t>(__builtin_ctzll(nuls)));
#else
    return slotText(reinterpret_cast<const char (&)[N]>(*at));
#endif
  }

 private:
  const CallerInfo& caller_;
  char copy_[sizeof(CallerInfo) + 32];
};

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

void preparePages(const ConfigRecord& record, PageState& pages) {
  std::string line;
  line.append(slotText(record.sysopCode));
  line.append("  SysOp ");
  line.append(slotText(record.sysopFirstName));
  line.push_back(' ');
  line.append(slotText(record.sysopLastName));
  line.append("@07@");
  setSlot(pages.sysopLine, line);
  setSlot(pages.headerCopy, slotText(record.headerCode));
  setSlot(pages.headingCopy, slotText(record.headingCode));
}

void writePageHeader(std::string& out, const ConfigRecord& record, const PageState& pages,
                     bool firstPage) {
  const std::string_view header = slotText(pages.headerCopy);
  out.append("@07@@CLS@\n");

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
  out.append(slotText(pages.headingCopy));
  out.append(COLUMN_HEADING);
  out.push_back('\n');
}

void writeDropLine(std::string& out, const ConfigRecord& record, PageState& pages,
                   const CallerInfo& caller) {
  const std::string_view code = detailCode(record, pages.dropCount);
  if (pages.dropCount >= 6) pages.dropCount = 0;

  const CallerTexts texts(caller);

  // "first last", cut at the column's room. The slots are copied whole (a
  // copy of a fixed size is the cheap one); the name ends where it is cut.
  char name[sizeof caller.firstName + 1 + sizeof caller.lastName];
  const std::size_t firstSize = texts(caller.firstName).size();
  std::memcpy(name, caller.firstName, sizeof caller.firstName);
  name[firstSize] = ' ';
  std::memcpy(name + firstSize + 1, caller.lastName, sizeof caller.lastName);
  std::size_t length = firstSize + 1 + texts(caller.lastName).size();
  if (length > NAME_COLUMN_ROOM) length = NAME_COLUMN_ROOM;

  // "%-6s %4s %-26s %-6s %10s %4s %3s %-4s %-8s\n", built on a line of blanks
  // and added to the page at once.
  char line[DETAIL_LINE_ROOM];
  std::memset(line, ' ', sizeof line);
  std::size_t at = place(line, 0, code, 6, Align::Left);
  at += 6;  // a blank, "%4s" of four blanks, a blank
  at = place(line, at, std::string_view(name, length), 26, Align::Left) + 1;
  at = place(line, at, texts(caller.dropTime), 6, Align::Left) + 1;
  at = place(line, at, texts(caller.connectSpeed), 10, Align::Right) + 1;
  at = place(line, at, texts(caller.ansiFlag), 4, Align::Right) + 1;
  at = place(line, at, texts(caller.mnpFlag), 3, Align::Right) + 1;
  at = place(line, at, texts(caller.callDate), 4, Align::Left);
  at = place(line, at, DETAIL_LINE_END, 0, Align::Left);
  out.append(line, at);

  if (++pages.pageLines >= PAGE_END_LINE) {
    writePageFooter(out, pages);
    writePageHeader(out, record, pages, false);
    pages.pageLines = PAGE_HEADER_LINES;
  }
}

void writePageFooter(std::string& out, const PageState& pages) {
  out.append("@08@ ");
  out.append(MAKER_NAME);
  out.push_back(' ');
  out.append(MAKER_PHONE);
  out.append("   ");
  out.append(slotText(pages.sysopLine));
  out.append(" \n");
}

void finishBulletin(std::string& out, PageState& pages) {
  while (pages.pageLines < PAGE_END_LINE) {
    out.push_back('\n');
    ++pages.pageLines;
  }
  writePageFooter(out, pages);
}

}  // namespace vantorel
