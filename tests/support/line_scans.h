// The ways of scanning that this machine can run, for tests that hold each
// one to the same account.
#pragma once

#include <vector>

#include "lister/line_scan.h"

namespace vantorel::testing {

inline std::vector<LineScan> availableScans() {
  std::vector<LineScan> scans;
  for (LineScan scan : {LineScan::Plain, LineScan::Baseline, LineScan::Avx2}) {
    if (lineScanAvailable(scan)) scans.push_back(scan);
  }
  return scans;
}

}  // namespace vantorel::testing
