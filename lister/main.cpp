// vantorun: writes a node's bulletin of dropped carriers from its activity log.
#include <cstdio>

#include "common/kit/program_exit.h"
#include "common/version.h"
#include "lister/run.h"

int main(int argc, char** argv) {
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantorun");
  vantorel::SilentEcho echo;
  int code;
  try {
    vantorel::RunState state;
    code = vantorel::runLister(argc, argv, state, echo);
  } catch (const vantorel::ProgramExit& exit) {
    code = exit.code;
  }
  std::fflush(stdout);
  return code;
}
