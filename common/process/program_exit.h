// Ending a program. restoreAndExit and errorExit never call exit() from deep
// inside the code: they throw a ProgramExit with the exit code, which the
// program's main (or a test) catches after the kit has given the terminal back.
#pragma once

namespace vantorel {

struct ProgramExit {
  int code;
};

}  // namespace vantorel
