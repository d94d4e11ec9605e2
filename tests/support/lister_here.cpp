/*
 * Calls a main-like function in this process, with the directory, drive variable and argument
 * array set up around it, and turns a thrown ProgramExit into a plain return value.
 */
#include "support/lister_here.h"

#include <cstdlib>

#include "common/process/program_exit.h"

namespace vantorel::testing {

int runListerHere(const TempDir& tree, std::vector<std::string> arguments,
                  const std::function<int(int argc, char** argv)>& run) {
  CurrentDirScope here(tree.path());
  setenv("VANTOREL_DRIVE_C", tree.file("C").c_str(), 1);
  std::string program = "vantorun";
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // The closing null pointer is what main's argv has; argc leaves it out, hence the - 1 below.
  argv.push_back(nullptr);
  int code;
  try {
    code = run(static_cast<int>(argv.size()) - 1, argv.data());
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  unsetenv("VANTOREL_DRIVE_C");
  return code;
}

}  // namespace vantorel::testing
