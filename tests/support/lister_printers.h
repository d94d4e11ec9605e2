// How the lister's values read in test messages and test names.
#pragma once

#include <ostream>

#include "lister/classify.h"
#include "lister/look_ahead.h"

namespace vantorel {

// Writes the lister's enum values by name, so that a failed comparison or a parameterised test
// reads as words. The operators share one pattern: a switch returns the name of a known value, and
// one that matches no case falls through to the type's name with the number in brackets.
inline std::ostream& operator<<(std::ostream& out, LineKind kind) {
  switch (kind) {
    case LineKind::None:
      return out << "None";
    case LineKind::SignOn:
      return out << "SignOn";
    case LineKind::ConnectDetails:
      return out << "ConnectDetails";
    case LineKind::CarrierDrop:
      return out << "CarrierDrop";
  }
  // The cast picks the stream's int output; without it this operator would call itself without
  // end.
  return out << "LineKind(" << static_cast<int>(kind) << ")";
}

inline std::ostream& operator<<(std::ostream& out, SignOnResult result) {
  switch (result) {
    case SignOnResult::SpeedTaken:
      return out << "SpeedTaken";
    case SignOnResult::CallerTaken:
      return out << "CallerTaken";
    case SignOnResult::CouldNotFigureOut:
      return out << "CouldNotFigureOut";
  }
  return out << "SignOnResult(" << static_cast<int>(result) << ")";
}

inline std::ostream& operator<<(std::ostream& out, LineScan scan) {
  switch (scan) {
    case LineScan::Plain:
      return out << "Plain";
    case LineScan::Baseline:
      return out << "Baseline";
    case LineScan::Avx2:
      return out << "Avx2";
  }
  return out << "LineScan(" << static_cast<int>(scan) << ")";
}

}  // namespace vantorel
