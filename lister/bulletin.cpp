#include "lister/bulletin.h"

#include <cstddef>
#include <cstring>

namespace vantorel {
namespace {

constexpr std::size_t BOX_INSIDE = 73;
constexpr std::string_view COLUMN_HEADING =
    " Dropping Name               Time      Connect  ANSI MNP  Date @07@";
// Room of the joined "first last" name column.
constexpr std::size_t NAME_COLUMN_ROOM = 29;

// printf's %Ns (right) and %-Ns (left): the value is never cut, only padded.
void padLeft(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void padRight(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void appendBoxLine(std::string& out, char left, char right) {
  out.push_back(left);
  out.append(BOX_INSIDE, BOX_HORIZONTAL);
  out.push_back(right);
  out.append("@07@");
}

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

  char name[NAME_COLUMN_ROOM + 1];
  const std::string_view first = slotText(caller.firstName);
  const std::string_view last = slotText(caller.lastName);
  std::size_t length = first.copy(name, NAME_COLUMN_ROOM);
  if (length < NAME_COLUMN_ROOM) name[length++] = ' ';
  length += last.copy(name + length, NAME_COLUMN_ROOM - length);

  // "%-6s %4s %-26s %-6s %10s %4s %3s %-4s %-8s\n"
  padRight(out, code, 6);
  out.append("      ");  // a blank, "%4s" of four blanks, a blank
  padRight(out, std::string_view(name, length), 26);
  out.push_back(' ');
  padRight(out, slotText(caller.dropTime), 6);
  out.push_back(' ');
  padLeft(out, slotText(caller.connectSpeed), 10);
  out.push_back(' ');
  padLeft(out, slotText(caller.ansiFlag), 4);
  out.push_back(' ');
  padLeft(out, slotText(caller.mnpFlag), 3);
  out.push_back(' ');
  padRight(out, slotText(caller.callDate), 4);
  out.append(" @07@    \n");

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
