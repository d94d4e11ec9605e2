// The lister run in the test's own process, as "vantorun <arguments>" in a
// BBS tree: the tree is the current directory and its C folder is drive C:
// for the length of the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantorel::testing {

// Calls run with the command line; returns what it returned, or the code of
// the ProgramExit that ended it.
int runListerHere(const TempDir& tree, std::vector<std::string> arguments,
                  const std::function<int(int argc, char** argv)>& run);

}  // namespace vantorel::testing
