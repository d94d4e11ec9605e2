// The classifier on lines that are not held in a reader's block: each line
// is copied with the zero bytes classifyAndTake may read past its end.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "common/files/dos_text.h"
#include "lister/classify.h"

namespace vantorel::testing {

inline LineTaken classifyAndTakeCopy(std::string_view line, CallerInfo& caller,
                                     LineScan scan = bestLineScan()) {
  std::string held(line);
  held.append(DosTextReader::READABLE_PAST_END, '\0');
  return classifyAndTake(std::string_view(held.data(), line.size()), caller, scan);
}

// The line's kind alone. caller changes only as sorting the line changes it:
// a carrier drop sets dropTime; the fields a sign-on or connect-details line
// carries are left as they were.
inline LineKind classifyLine(std::string_view line, CallerInfo& caller,
                             LineScan scan = bestLineScan()) {
  CallerInfo scratch = caller;
  const LineKind kind = classifyAndTakeCopy(line, scratch, scan).kind;
  if (kind == LineKind::CarrierDrop) {
    std::memcpy(caller.dropTime, scratch.dropTime, sizeof caller.dropTime);
  }
  return kind;
}

}  // namespace vantorel::testing
