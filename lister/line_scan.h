// The instruction sets the read loop's scans are built for.
//
// The first look over the text read ahead and the classifier's pass over a
// line are each written once (lister/byte_scan.h) and built for several
// instruction sets; the best one the machine has is taken at run time. Named
// so that tests can hold each one to the same account.
#pragma once

namespace vantorel {

enum class LineScan {
  Plain,     // bits gathered one by one, for any machine
  Baseline,  // what every machine of the architecture has (SSE2 on x86-64)
  Avx2,      // 32 bytes at a time
};
bool lineScanAvailable(LineScan scan);
LineScan bestLineScan();

}  // namespace vantorel
