// The line classification rules taken word for word, one search per word, in
// the order they are given, over the line up to its first NUL. The lister's
// classifier makes a single pass for speed; tests and the fuzzer check it
// against this on every line they try.
#pragma once

#include <string_view>

#include "lister/classify.h"

namespace vantorel::testing {

inline LineKind referenceKind(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  auto has = [&](std::string_view word) { return line.find(word) != std::string_view::npos; };
  if (line.size() > 2 && line[2] == ':' &&
      (has(" on locally") || (has(" at ") && has(" bps on ")))) {
    return LineKind::SignOn;
  }
  if (line.size() > 6 && line[6] == '*' && has("Databits") && has("ANSI") && has("MNP") &&
      has("CONF")) {
    return LineKind::ConnectDetails;
  }
  if (has("DROPPING CARRIER")) return LineKind::CarrierDrop;
  return LineKind::None;
}

}  // namespace vantorel::testing
