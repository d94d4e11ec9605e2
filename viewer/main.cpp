// vantoview: shows a Wildcat display file as callers see it, or writes it as
// ANSI, UTF-8 or HTML.
#include "common/version.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantoview");
  return vantorel::viewer::runViewer(argc, argv);
}
