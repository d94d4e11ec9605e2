// vantorun: writes a node's bulletin of dropped carriers from its activity log.
#include <signal.h>

#include <cstdio>

#include "common/kit/program_exit.h"
#include "common/signals.h"
#include "common/version.h"
#include "lister/run.h"

int main(int argc, char** argv) {
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantorun");
  // A bulletin that would pass the file-size limit (ulimit -f, common under
  // cron) is a write that fails, reported like a full disk, rather than a
  // signal that ends the run without a word.
  vantorel::signals::ignore(SIGXFSZ);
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
