// Wildcat activity-log lines: what each one is, and what the lister takes
// from it about the caller.
//
// Wildcat writes one line per event, starting with the time hh:mm. The lister
// relies on only this much of the format:
//   sign-on          ":" at position 2; the first name from position 6 to the
//                    next blank, then the last name to the next blank; a "["
//                    within the first 80 characters; " on locally" for a local
//                    log-on, or " at " and " bps on " with the speed after the
//                    time as a number ending in "00" and a blank; the date 8
//                    characters long, two characters after the last comma.
//                      14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93
//   connect details  "*" at position 6 and the words "Databits", "ANSI", "MNP"
//                    and "CONF"; "MNP:Y" when error correction is on,
//                    "Detected:Y" when ANSI was detected.
//   carrier drop     "DROPPING CARRIER" anywhere; the time in the first five
//                    characters.
// Every search is plain and case-sensitive over the whole line, its newline
// included. A NUL byte ends a line, as it ends a C string.
#pragma once

#include <string_view>

#include "lister/line_scan.h"

namespace vantorel {

enum class LineKind : int {
  None = 0,
  SignOn = 1,
  ConnectDetails = 2,
  CarrierDrop = 3,
};

// The caller fields carried from line to line; each changes only when a line
// carries it, so a field keeps an earlier caller's value until then. Every
// field is NUL-terminated text within its slot.
struct CallerInfo {
  char firstName[16];     // 15 characters
  char lastName[26];      // 25 characters
  char connectSpeed[10];  // the speed's digits, at least 5 places wide, or "locally"
  char callDate[10];      // up to 8 characters after the last comma, no newline
  char ansiFlag[6];       // "Y" or "N"
  char mnpFlag[2];        // "Y" or "N"
  char dropTime[6];       // the first 5 characters of the drop line
};

enum class SignOnResult {
  SpeedTaken,         // the speed only: the line has no "[" in its first 80
  CallerTaken,        // speed, names and (when there is a comma) the date
  CouldNotFigureOut,  // neither a speed nor "locally": the run cannot go on
};

struct LineTaken {
  LineKind kind;
  SignOnResult signOn;  // for a SignOn line; SpeedTaken otherwise
};

// Sorts one line and takes the caller fields its kind carries: for a sign-on
// the speed and, with its "[", the names and the date; for connect details
// mnpFlag and ansiFlag; for a carrier drop dropTime. One pass over the line,
// with no copy. The DosTextReader::READABLE_PAST_END bytes after the line
// must be readable, as they are after every line the reader hands out; they
// are never taken as part of the line. Nothing here prints or ends the
// program: the run echoes the names for CallerTaken and stops for
// CouldNotFigureOut.
LineTaken classifyAndTake(std::string_view line, CallerInfo& caller,
                          LineScan scan = bestLineScan());

}  // namespace vantorel
