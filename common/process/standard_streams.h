// The three standard descriptors, made safe to rely on.
#pragma once

namespace vantorel {

// A program started with standard input, output or error closed (`2>&-`, a
// careless daemon) would have its first open() take that number: a later
// message to stdout or stderr would then land in a record or a bulletin.
// Opens /dev/null on each of the descriptors 0, 1 and 2 that is not open, so
// that no file the program opens can be taken for one of them. Call first
// thing in main. Returns false when one could not be opened.
bool openMissingStandardStreams();

}  // namespace vantorel
