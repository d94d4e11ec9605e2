// The bulletin file, written so that the BBS never shows a broken one.
//
// The new bulletin is written to a file of its own beside the old one and
// renamed over it only when the whole run has succeeded; until then the old
// bulletin stays as it was. Where the file system allows it the new file has
// no name until it is complete, so a run that ends in any way short of
// commit(), killed included, leaves nothing behind; elsewhere it is the hidden
// ".NAME.new-xxxxxx", removed by every way out that can run code (every signal
// that ends the process included), and a later run removes one that a killed
// run left. In append mode the new file starts with the old file's bytes.
//
// Runs on the same bulletin take turns: each holds a lock on the hidden
// ".NAME.lock" beside it from open() to the rename, and a second run waits
// there, then starts from what the first one left.
//
// The old file's permissions carry over (and its owner, where the run may set
// it); a bulletin that did not exist gets 0666 less the umask, as a plain
// create would. Symbolic links are followed, so the file a link names is
// written and the link stays, also when that file does not exist yet. A
// target that is not a regular file (a device or a pipe) cannot be replaced
// and is written directly; a pipe that nobody reads is refused.
#pragma once

#include <memory>
#include <string>

#include "common/files/dos_text.h"
#include "common/process/signals.h"

namespace vantorel {

enum class BulletinOpen {
  Opened,
  CannotOpen,   // the bulletin or its directory cannot be opened or written
  CannotWrite,  // carrying the old content over failed (the disk is full)
};

class BulletinFile {
 public:
  BulletinFile() = default;
  BulletinFile(const BulletinFile&) = delete;
  BulletinFile& operator=(const BulletinFile&) = delete;
  // Abandons a file that was not committed.
  ~BulletinFile();

  // Where the new content is written until commit(): an unnamed file where
  // the file system allows it, or always a named one (as on a file system
  // without unnamed files; tests take that way on purpose).
  enum class NewFile { UnnamedWherePossible, Named };

  // Opens the bulletin at a host path, for appending or for replacing. On a
  // failure errorNumber() tells why and nothing is left behind.
  BulletinOpen open(const std::string& hostPath, bool append,
                    NewFile newFile = NewFile::UnnamedWherePossible);

  // The text writer of the new content (valid between open and commit).
  DosTextWriter& writer() { return *writer_; }

  // Asks the system to start writing what has been written so far to the
  // disk, so that commit() has less to wait for.
  void startWriteback();

  // Flushes, syncs and closes the new file and renames it over the old one.
  // False on any failure, with errorNumber() set; the old bulletin is then
  // unchanged and the new file removed.
  bool commit();

  // Removes the new file; the old bulletin stays as it was.
  void abandon();

  int errorNumber() const { return error_; }

 private:
  bool fail();
  BulletinOpen cannotOpen();
  void nameTempFile(std::string path);
  void forgetTempFile();
  bool linkIn();
  void closeFile();

  std::string targetPath_;  // the file written, links followed
  std::string tempPath_;    // the new file's name while it has one
  signals::CleanupId tempCleanup_ = 0;  // removes tempPath_ on a terminating signal
  int fd_ = -1;
  int lockFd_ = -1;         // the lock on the bulletin, held until the rename
  bool replacing_ = false;  // the new file is renamed over the old one
  std::unique_ptr<DosTextWriter> writer_;
  int error_ = 0;
};

}  // namespace vantorel
