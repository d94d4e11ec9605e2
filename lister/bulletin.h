// The bulletin's pages: a Wildcat display file in code page 437 with @-codes.
//
// Every page is 24 lines:
//   @07@@CLS@                                    clears the caller's screen
//      <header>╔═══ ... ═══╗@07@                 box in headerCode
//      <header>║ The list of Carrier Droppings for <bbsName> Node <node>    ║@07@
//      <header>╚═══ ... ═══╝@07@
//         <heading> Dropping Name   Time   Connect  ANSI MNP  Date @07@
//   18 lines: one detail line per dropped carrier, in the three detail colours
//             in turn, then empty lines to fill the page
//   @08@ MARBLEOX PRODUCTIONS <phone>   <sysopLine>
// The first header of a run differs from the later ones in two blanks: one
// after its top box line, and six (not seven) before its column heading.
//
// The writers append text with "\n" line ends to a string; the run passes it
// on to the file, whose writer turns each "\n" into CR LF.
#pragma once

#include <string>
#include <string_view>

#include "common/record.h"
#include "lister/classify.h"

namespace vantorel {

inline constexpr std::string_view MAKER_NAME = "MARBLEOX PRODUCTIONS";
// The maker's telephone number, shown in every page footer and in the credit
// line of the lister's screen.
inline constexpr std::string_view MAKER_PHONE = "(555) 555-0142";

// The page a detail line closes: at this count the footer follows.
inline constexpr int PAGE_END_LINE = 22;
// pageLines right after a page header.
inline constexpr int PAGE_HEADER_LINES = 4;

// Code page 437 box characters of the page header.
inline constexpr char BOX_TOP_LEFT = '\xC9';
inline constexpr char BOX_HORIZONTAL = '\xCD';
inline constexpr char BOX_TOP_RIGHT = '\xBB';
inline constexpr char BOX_VERTICAL = '\xBA';
inline constexpr char BOX_BOTTOM_LEFT = '\xC8';
inline constexpr char BOX_BOTTOM_RIGHT = '\xBC';

// The run's page state and the texts that every page repeats.
struct PageState {
  int pageLines = 0;  // lines counted on the current page
  int dropCount = 0;  // picks the detail colour; the run raises it before each drop
  char headerCopy[6] = {};
  char headingCopy[6] = {};
  char sysopLine[60] = {};  // sysopCode "  SysOp " first last "@07@"
};

// Builds sysopLine from the record's (already trimmed) sysop names and copies
// the header and heading codes.
void preparePages(const ConfigRecord& record, PageState& pages);

// The five header lines, in the first-page or the later-page form. The caller
// sets pageLines to PAGE_HEADER_LINES afterwards.
void writePageHeader(std::string& out, const ConfigRecord& record, const PageState& pages,
                     bool firstPage);

// One detail line for the caller whose carrier dropped; dropCount has been
// raised already. Closes the page and opens the next after its 18th line.
void writeDropLine(std::string& out, const ConfigRecord& record, PageState& pages,
                   const CallerInfo& caller);

void writePageFooter(std::string& out, const PageState& pages);

// Fills the last page with empty lines and closes it with its footer.
void finishBulletin(std::string& out, PageState& pages);

}  // namespace vantorel
