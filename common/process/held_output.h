// Standard output held back while a full-screen session owns the terminal.
//
// A line the program prints while its screens are up would land in the
// middle of them. While held, everything written to standard output (by
// printf or straight to descriptor 1) goes to a file in memory instead; when
// the session has given the terminal back, release() writes it all to the
// real standard output, in the order it was written. A process that a signal
// ends while output is held loses what was held, and its terminal stays as it
// was found.
#pragma once

namespace vantorel {

class HeldOutput {
 public:
  HeldOutput() = default;
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  // Releases what is still held.
  ~HeldOutput();

  // Starts holding. False (and nothing held) when the file in memory cannot
  // be made; output then goes straight on.
  bool hold();
  // Writes what was held to the real standard output, which becomes the
  // program's standard output again. Does nothing when nothing is held.
  void release();
  bool holding() const { return heldFd_ >= 0; }

 private:
  int heldFd_ = -1;   // the file in memory, now descriptor 1's target
  int savedFd_ = -1;  // the real standard output
};

}  // namespace vantorel
