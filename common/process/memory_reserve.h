// Running out of memory without aborting.
//
// Under a tight address-space limit (ulimit -v) the C++ runtime may have no
// memory left even for the std::bad_alloc it throws: its emergency pool is
// allocated at start-up and may itself have failed, and the throw then calls
// std::terminate. A reserve taken first thing in main is given back by the
// new-handler at the first failed operator new, which then throws
// std::bad_alloc, so that the exception, the message and the unwinding have
// memory to use.
//
// Error style: both functions return bool; neither throws nor prints.
#pragma once

#include <cstddef>

namespace vantorel {

// Takes the reserve and installs the new-handler. False, with nothing
// installed, when the reserve itself cannot be had.
bool keepMemoryReserve();

// True when this many bytes of address space can be mapped now (they are
// mapped and unmapped at once). For libraries that end the process on a
// failed allocation instead of reporting it, such as curses starting on a
// terminal.
bool addressSpaceAvailable(std::size_t bytes);

// Address space curses takes to start on a terminal (the locale, the
// terminfo entry, its screens) with the kit's first allocations: about
// 0.75 MiB measured under ulimit -v, with a margin for larger terminfo
// entries and locales.
inline constexpr std::size_t CURSES_START_BYTES = 1536 * 1024;

}  // namespace vantorel
