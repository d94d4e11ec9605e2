// The bulletin texts of the default record (YOUR BBS NAME, node 001, the
// default colour codes, sysop Carrier Dropper), written out, with "\n" line
// ends as the page writer makes them; toDos() gives the file's CR LF form.
#pragma once

#include <string>
#include <vector>

namespace vantorel::testing {

inline const std::string BOX_RULE(73, '\xCD');
inline const std::string COLUMN_HEADING =
    " Dropping Name               Time      Connect  ANSI MNP  Date @07@\n";

inline const std::string FIRST_HEADER =
    "@07@@CLS@\n"
    "   @78@\xC9" + BOX_RULE + "\xBB@07@ \n"
    "   @78@\xBA The list of Carrier Droppings for YOUR BBS NAME            Node  001    \xBA@07@ \n"
    "   @78@\xC8" + BOX_RULE + "\xBC@07@\n"
    "      @09@" + COLUMN_HEADING;

inline const std::string LATER_HEADER =
    "@07@@CLS@\n"
    "   @78@\xC9" + BOX_RULE + "\xBB@07@\n"
    "   @78@\xBA The list of Carrier Droppings for YOUR BBS NAME            Node  001    \xBA@07@ \n"
    "   @78@\xC8" + BOX_RULE + "\xBC@07@\n"
    "       @09@" + COLUMN_HEADING;

inline const std::string FOOTER =
    "@08@ MARBLEOX PRODUCTIONS (555) 555-0142   @0C@  SysOp Carrier Dropper@07@ \n";

// JOHN SMITH at 2400 bps, ANSI and MNP on, 01-15-93, dropped at 14:31.
inline const std::string JOHN_SMITH_LINE =
    "@0F@        JOHN SMITH                 14:31        2400    Y   Y 01-15-93 @07@    \n";

// The one-page bulletin of that single drop.
inline const std::string JOHN_SMITH_PAGE =
    FIRST_HEADER + JOHN_SMITH_LINE + std::string(17, '\n') + FOOTER;

inline std::string toDos(const std::string& text) {
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

// Lines of an activity log as Wildcat writes them, each ended by CR LF.
inline std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The log whose bulletin is JOHN_SMITH_PAGE: his sign-on, the call's details
// and the drop.
inline const std::string JOHN_SMITH_LOG = dosLines({
    "14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93",
    "14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0",
    "14:31 DROPPING CARRIER",
});

}  // namespace vantorel::testing
