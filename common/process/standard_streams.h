// Descriptors 0, 1 and 2 guaranteed open.
#pragma once

namespace vantorel {

// If the program starts with a standard descriptor closed (`2>&-`), its first
// open() gets that number, and a later message to stdout or stderr would be
// written into that file. Opens /dev/null on each of descriptors 0, 1 and 2
// that is closed. Call first in main. Returns false when one could not be
// opened.
bool openMissingStandardStreams();

}  // namespace vantorel
