// The bulletin's pages: a Wildcat display file in code page 437 with @-codes.
//
// Every page is 24 lines:
//   @07@@CLS@                                    clears the caller's screen
//      <header>╔═══ ... ═══╗@07@                 box in headerCode
//      <header>║ The list of Carrier Droppings for <bbsName> Node <node>    ║@07@
//      <header>╚═══ ... ═══╝@07@
//         <heading> Dropping Name   Time   Connect  ANSI MNP  Date @07@
//   18 lines: one detail line per dropped carrier, cycling through the three
//             detail colours, then empty lines to fill the page
//   @08@ MARBLEOX PRODUCTIONS <phone>   <sysopLine>
// The first header of a run differs from the later ones in two blanks: one
// after its top box line, and six (not seven) before its column heading.
//
// The writers append DOS text to a string, to be written to the file as is:
// every line ends in CR LF, and every LF inside the record's texts becomes CR
// LF too, as a DOS text-mode write would produce. The parts common to every
// page are built once, in begin().
#pragma once

#include <string>
#include <string_view>

#include "common/formats/record.h"
#include "lister/classify.h"

namespace vantorel {

inline constexpr std::string_view MAKER_NAME = "MARBLEOX PRODUCTIONS";
// The maker's telephone number, shown in every page footer and in the credit
// line of the lister's screen.
inline constexpr std::string_view MAKER_PHONE = "(555) 555-0142";

// A page's line count: 4 after its header; a detail line that brings it to
// 22 closes it with the footer.
inline constexpr int PAGE_HEADER_LINES = 4;
inline constexpr int PAGE_END_LINE = 22;

// Code page 437 box characters of the page header.
inline constexpr char BOX_TOP_LEFT = '\xC9';
inline constexpr char BOX_HORIZONTAL = '\xCD';
inline constexpr char BOX_TOP_RIGHT = '\xBB';
inline constexpr char BOX_VERTICAL = '\xBA';
inline constexpr char BOX_BOTTOM_LEFT = '\xC8';
inline constexpr char BOX_BOTTOM_RIGHT = '\xBC';

// Formats a run's pages: the first header, one detail line per drop cycling
// through the three colours, a page break after a page's 18th detail line,
// and the last page padded and closed with its footer.
class BulletinWriter {
 public:
  // Takes the record (its sysop names already trimmed) and writes the first
  // page header.
  void begin(std::string& out, const ConfigRecord& record);

  // One detail line for the caller whose carrier dropped.
  void addDrop(std::string& out, const CallerInfo& caller);

  // Fills the last page with empty lines and closes it with its footer.
  void finish(std::string& out);

 private:
  int pageLines_ = 0;  // lines counted on the current page
  std::size_t nextColour_ = 0;  // detail colour of the next drop: 0, 1, 2, 0, ...
  std::string laterHeader_;  // the header of every page but the first
  std::string footer_;
  // The prefix of a detail line in each of the three colours: the @-code in
  // its column and the empty column after it.
  std::string detailStart_[3];

  void writeDropLine(std::string& out, const CallerInfo& caller);
};

}  // namespace vantorel
