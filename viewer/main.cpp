// vantoview: shows a Wildcat display file as callers see it, or writes it as
// ANSI, UTF-8 or HTML.
#include "viewer/viewer.h"

int main(int argc, char** argv) { return vantorel::viewer::runViewer(argc, argv); }
