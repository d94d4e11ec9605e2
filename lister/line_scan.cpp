/*
 * Tells which scans can run and picks one: Avx2 if it is compiled in and available, else Baseline.
 */
#include "lister/line_scan.h"

#include "lister/byte_scan.h"

namespace vantorel {

bool lineScanAvailable(LineScan scan) {
  switch (scan) {
    case LineScan::Plain:
    case LineScan::Baseline:
      return true;
    case LineScan::Avx2:
#if defined(VANTOREL_HAVE_AVX2)
      return bytes::Avx2::available();
#else
      return false;
#endif
  }
  return false;
}

LineScan bestLineScan() {
  // Set once, on the first call, even when several threads arrive together.
  static const LineScan best =
      lineScanAvailable(LineScan::Avx2) ? LineScan::Avx2 : LineScan::Baseline;
  return best;
}

}  // namespace vantorel
