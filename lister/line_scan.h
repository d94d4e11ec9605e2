// The instruction sets the read loop's byte scans are compiled for.
//
// The look-ahead over the read buffer and the classifier's pass over a line
// are each written once (lister/byte_scan.h) and compiled for several
// instruction sets; the best one the CPU supports is chosen at run time.
// The enum lets tests run every build against the same expectations.
#pragma once

namespace vantorel {

enum class LineScan {
  Plain,     // portable C++, mask built bit by bit
  Baseline,  // the architecture's baseline vector unit (SSE2 on x86-64)
  Avx2,      // 32 bytes per comparison
};
bool lineScanAvailable(LineScan scan);
LineScan bestLineScan();

}  // namespace vantorel
