// A program that holds both things a signal must not leave behind: the
// terminal in full-screen mode (the curses port, a window drawn) and a new
// bulletin not yet in place (written beside the old one). It reads keys until
// it is killed; q puts the bulletin in place and ends normally.
//
//   terminal_and_bulletin BULLETIN LOG PID
//
// LOG gets "READY" once both are held, PID the process id.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/kit/kit.h"
#include "common/terminal/curses_port.h"
#include "lister/bulletin_file.h"

using namespace vantorel;
using namespace vantorel::kit;

namespace {

void writeLine(const char* path, const char* mode, const char* text) {
  if (std::FILE* f = std::fopen(path, mode)) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: terminal_and_bulletin BULLETIN LOG PID\n");
    return 2;
  }
  char pid[16];
  std::snprintf(pid, sizeof pid, "%d", static_cast<int>(::getpid()));
  writeLine(argv[3], "w", pid);

  CursesPort port;
  Kit kit(port);
  if (!kit.beginSession()) {
    std::fprintf(stderr, "terminal_and_bulletin: no terminal\n");
    return 2;
  }
  kit.openWindow(5, 10, 15, 69, BorderStyle::Double, 0x1F, 0x1E);
  kit.printCentred(4, 0x1E, "A bulletin is being written");
  kit.present();

  BulletinFile bulletin;
  if (bulletin.open(argv[1], false) != BulletinOpen::Opened) {
    kit.endSession(EndMode::Restore);
    std::fprintf(stderr, "terminal_and_bulletin: cannot open %s\n", argv[1]);
    return 1;
  }
  bulletin.writer().write("A NEW BULLETIN, NOT YET IN PLACE\n");
  bulletin.writer().flush();
  writeLine(argv[2], "a", "READY");

  while ((kit.getKey() & 0xFF) != 'q') {
  }
  const bool committed = bulletin.commit();
  kit.endSession(EndMode::Restore);
  return committed ? 0 : 1;
}
