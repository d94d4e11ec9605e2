// A SIMD prefilter over the activity log's read buffer.
//
// Most log lines classify as None, and the read loop only has to count them.
// Every sign-on contains " on" (in " on locally" or " bps on "), every carrier
// drop contains "PP", and every connect-details line has "*" at position 6; a
// line with none of these is None. The look-ahead scans the reader's buffer
// 64 bytes at a time, counts the lines without any of these markers and
// returns the positions of the others for the classifier. With the one-pass
// classifier it takes the realistic 1M-line log from 2.3 x grep -c to 1.28 x
// (paired runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/files/dos_text.h"
#include "lister/line_scan.h"

namespace vantorel {

// The result of one scan, in text order: for each candidate line the count of
// plain (None) lines before it, then the count of plain lines after the last
// candidate, up to end. Every line covered is complete, ends with its LF and
// is a single piece of at most maxChars characters. The line starting at end,
// if any, was not scanned: it runs past the end of the buffer, is longer than
// a piece, starts within the last few dozen bytes, or lines[] is full.
struct LookAhead {
  static constexpr std::size_t MAX_LINES = 64;
  struct Line {
    std::size_t plainBefore;  // plain lines just before it
    std::size_t begin;        // where it starts in the text
    std::size_t end;          // one past its LF
  };
  Line lines[MAX_LINES];
  std::size_t lineCount = 0;
  std::size_t plainAfter = 0;  // plain lines after the last candidate
  std::size_t end = 0;         // one past the last LF covered
};

// Scans text, raw DOS text (CR LF not yet translated). A line is plain when it
// contains no " on", no "PP" and no "*" at position 6; classifyAndTake would
// return None for it. Uses the given scan, or Baseline when the CPU lacks it.
void lookAhead(std::string_view text, std::size_t maxChars, LookAhead& look, LineScan scan);

// The read loop: counts every piece of the log in count and calls
// take(std::string_view) for each candidate, pointing into the reader's
// buffer, after the pieces before it are counted. A piece not passed to take
// is one classifyAndTake would return None for. Returns at end of file or on
// a read error.
template <class Take>
void feedLines(DosTextReader& reader, std::size_t maxChars, std::int64_t& count, Take&& take,
               LineScan scan = bestLineScan()) {
  LookAhead look;
  std::string_view piece;
  for (;;) {
    lookAhead(reader.ahead(), maxChars, look, scan);
    std::size_t at = 0;  // bytes of the scanned text consumed so far
    for (std::size_t i = 0; i < look.lineCount; ++i) {
      const LookAhead::Line& next = look.lines[i];
      count += static_cast<std::int64_t>(next.plainBefore);
      reader.skip(next.begin - at);
      // The line is complete in the reader's buffer and one piece, so taking
      // it leaves the remaining positions valid.
      ++count;
      take(reader.takeLine(next.end - next.begin));
      at = next.end;
    }
    count += static_cast<std::int64_t>(look.plainAfter);
    reader.skip(look.end - at);
    // The line the scan stopped at, read piece by piece.
    if (!reader.nextPiece(piece, maxChars)) return;
    ++count;
    take(piece);
  }
}

}  // namespace vantorel
