// A first look at many activity-log lines at once.
//
// Most lines of a log are of no interest, and the read loop need not hand
// them to the classifier one by one: every sign-on holds " on" (in " on
// locally" or in " bps on "), every carrier drop holds "PP", and every
// connect-details line has its "*" at position 6. A line with none of these is
// None whatever else it holds. The look finds such lines in the text the
// reader holds, 64 bytes at a time, so that the loop only counts them, and
// tells where the others lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/files/dos_text.h"
#include "lister/line_scan.h"

namespace vantorel {

// What one look over the text read ahead found, in the order of the text: a
// number of lines of no interest before each line that may matter, then more
// of no interest after the last of those, up to where the look ended. Every
// line of it is whole, ends with its LF, and is one piece of at most maxChars
// characters; only the lines that may matter need the classifier. The line at
// end, if any, was not looked at: it is cut off by the end of the text, is
// longer than a piece, lies within the last few dozen bytes, or the look had
// no room left.
struct LookAhead {
  static constexpr std::size_t MAX_LINES = 64;
  struct Line {
    std::size_t plainBefore;  // lines of no interest just before it
    std::size_t begin;        // where it starts in the text
    std::size_t end;          // one past its LF
  };
  Line lines[MAX_LINES];
  std::size_t lineCount = 0;
  std::size_t plainAfter = 0;  // lines of no interest after the last line that may matter
  std::size_t end = 0;         // where the look ended: one past the last LF it took in
};

// Looks over text, DOS text as read (CR LF not yet translated). A line is of
// no interest when it holds no " on", no "PP" and no "*" at position 6: then
// classifyLine would call it None. Looks the given way; one the machine does
// not have looks the baseline way.
void lookAhead(std::string_view text, std::size_t maxChars, LookAhead& look, LineScan scan);

// Every piece of a log, as the read loop takes them: each one is counted in
// count, and each one that may matter is handed to take(std::string_view)
// where the reader holds it, after the pieces before it have been counted.
// A piece not handed over is one classifyLine would call None. Returns at the
// end of the file, or when the reader fails.
template <class Take>
void feedLines(DosTextReader& reader, std::size_t maxChars, std::int64_t& count, Take&& take,
               LineScan scan = bestLineScan()) {
  LookAhead look;
  std::string_view piece;
  for (;;) {
    lookAhead(reader.ahead(), maxChars, look, scan);
    std::size_t at = 0;  // how much of the text looked at has been taken
    for (std::size_t i = 0; i < look.lineCount; ++i) {
      const LookAhead::Line& next = look.lines[i];
      count += static_cast<std::int64_t>(next.plainBefore);
      reader.skip(next.begin - at);
      // The line is whole in the reader's block and one piece; taking it
      // leaves the rest of the look valid.
      ++count;
      take(reader.takeLine(next.end - next.begin));
      at = next.end;
    }
    count += static_cast<std::int64_t>(look.plainAfter);
    reader.skip(look.end - at);
    // The line the look stopped at, however it stands.
    if (!reader.nextPiece(piece, maxChars)) return;
    ++count;
    take(piece);
  }
}

}  // namespace vantorel
