// Standard output redirected to memory while a full-screen session owns the
// terminal.
//
// Output printed while the screens are up would land in the middle of them.
// hold() points descriptor 1 at a memfd, so printf and direct writes to
// descriptor 1 go there; release() points descriptor 1 back at the real
// standard output and copies the held bytes to it, in order. If a signal ends
// the process while output is held, the held bytes are lost.
//
// Error style: hold() returns false when the memfd cannot be created; the
// rest cannot fail (a failed write while releasing stops the copy).
#pragma once

namespace vantorel {

class HeldOutput {
 public:
  HeldOutput() = default;
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  // Releases what is still held.
  ~HeldOutput();

  // Starts holding. False, with nothing held, when the memfd cannot be
  // created; output then goes to standard output as before.
  bool hold();
  // Restores the real standard output and writes the held bytes to it. Does
  // nothing when not holding.
  void release();
  bool holding() const { return heldFd_ >= 0; }

 private:
  int heldFd_ = -1;   // the memfd descriptor 1 points at while holding
  int savedFd_ = -1;  // a duplicate of the real standard output
};

}  // namespace vantorel
