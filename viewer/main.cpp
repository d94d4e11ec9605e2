// vantoview: shows a Wildcat display file as callers see it, or writes it as
// ANSI, UTF-8 or HTML.
#include "common/process/standard_streams.h"
#include "common/terminal/curses_port.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  // Before any file is opened: no record or bulletin may take the number
  // of a closed standard stream.
  vantorel::openMissingStandardStreams();
  // Made here so that the viewer's libraries need no terminal library; it
  // touches the terminal only when the pager begins a session.
  vantorel::kit::CursesPort terminal;
  return vantorel::viewer::runViewer(argc, argv, terminal);
}
