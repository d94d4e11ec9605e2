/*
 * Runs the editor inside the test process and keeps what it showed and wrote for checking.
 * Building an EditorRun prepares the tree and points drive C: at it through the environment; a
 * test then scripts keys on the port, calls run(), and looks at the frames, the two captured
 * streams or the saved configuration. CapturedOutput swaps the descriptor itself, so writes that
 * bypass stdio are caught as well.
 */
#include "support/editor_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/process/program_exit.h"

namespace vantorel::testing {

CapturedOutput::CapturedOutput(int fd) : fd_(fd) {
  // Text still buffered belongs to the old target; left unflushed, it would land in the capture
  // file.
  std::fflush(nullptr);
  char pattern[] = "/tmp/vantorel-output-XXXXXX";
  const int file = ::mkstemp(pattern);
  if (file < 0) {
    ADD_FAILURE() << "cannot create a file for the output";
    return;
  }
  path_ = pattern;
  saved_ = ::dup(fd_);
  ::dup2(file, fd_);
  ::close(file);
}

CapturedOutput::~CapturedOutput() {
  std::fflush(nullptr);
  if (saved_ >= 0) {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::string CapturedOutput::text() const {
  std::fflush(nullptr);
  std::string out;
  // Opening by path gives the reader a file position of its own, so reading from the start does
  // not move the one the writer uses.
  if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, n);
    std::fclose(f);
  }
  return out;
}

void typeEveryField(kit::MemoryPort& port, char addOverlay) {
  for (int box = 0; box < 6; ++box) port.wait(1).key(kit::key::ENTER);
  const char* texts[] = {
      "YOUR BBS NAME", "carrier", "DROPPER", "c:\\wc30", "c:\\wc30\\disp\\hello9.bbs",
      "@78@",          "@09@",    "@0f@",    "@09@",     "@0b@",
      "@0c@"};
  for (const char* text : texts) port.type(text).key(kit::key::ENTER);
  // Eleven texts are typed above, so this letter fills the twelfth row; with no Enter after it,
  // the form stays there.
  const char letter[2] = {addOverlay, '\0'};
  port.type(letter);
}

// Members are built in declaration order and destroyed in reverse: the tree must exist before it
// is entered, and it is left again before it is removed.
EditorRun::EditorRun()
    : inTree_(tree_.path()), state_(std::make_unique<editor::EditorState>(port_)) {
  tree_.makeDir("C/WC30/DISP");
  ::setenv("VANTOREL_DRIVE_C", tree_.file("C").c_str(), 1);
}

EditorRun::~EditorRun() { ::unsetenv("VANTOREL_DRIVE_C"); }

int EditorRun::run() {
  // Stays -1 when the editor returns without throwing ProgramExit.
  int code = -1;
  {
    CapturedOutput out(1);
    CapturedOutput err(2);
    try {
      editor::runEditor(*state_);
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
    // Read while both captures are alive, because their destructors delete the files.
    output_ = out.text();
    errors_ = err.text();
  }
  return code;
}

const kit::Screen* EditorRun::frameShowing(int row, std::string_view text) const {
  for (const kit::Screen& frame : port_.frames())
    if (frame.rowText(row).find(text) != std::string::npos) return &frame;
  return nullptr;
}

int EditorRun::errorBoxesShowing(std::string_view message) const {
  // An error box waits for one key: one frame is presented for it.
  int count = 0;
  for (const kit::Screen& frame : port_.frames()) {
    for (int row = 0; row < kit::SCREEN_ROWS; ++row) {
      if (frame.rowText(row).find("[ Error ]") == std::string::npos) continue;
      // The message has to be on the row just below the title; only the first title in a frame is
      // looked at, so a frame counts once at most.
      if (row + 1 < kit::SCREEN_ROWS && frame.rowText(row + 1).find(message) != std::string::npos)
        ++count;
      break;
    }
  }
  return count;
}

std::string EditorRun::configBytes(std::string_view node) const {
  const std::string name = "VANTOSET." + std::string(node);
  return tree_.exists(name) ? tree_.read(name) : "";
}

}  // namespace vantorel::testing
