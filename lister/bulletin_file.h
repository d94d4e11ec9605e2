// Atomic replacement of the bulletin file, so the BBS never shows a partial one.
//
// The new bulletin is written to a temporary file in the same directory and
// renamed over the old one only after the whole run succeeded; until then the
// old file is unchanged. Where the file system supports O_TMPFILE the new file
// is unnamed until commit() links it in as ".NAME.new-xxxxxx" just before the
// rename; otherwise it has that name from the start. The name is unlinked on
// every exit path that can run code (terminating signals included); a run
// killed by SIGKILL while the file has a name leaves it, and the next run on
// the bulletin removes it. In append mode the new file starts with a copy of
// the old one.
//
// Runs on the same bulletin serialise on an flock(2) of the hidden
// ".NAME.lock" in the same directory, held from open() to the rename; a second
// run waits there (VANTOREL_LOCK_WAIT seconds, 60 by default) and then starts
// from the file the first one committed. The lock file is readable by its
// owner only (and by the bulletin's group when that group may write the
// bulletin), so no other user can hold it; a root run makes it the
// bulletin's owner's.
//
// The old file's owner, group and mode carry over; a bulletin whose new file
// cannot carry them (the runner may not chown to the owner or the group) is
// refused, and so, in a sticky directory, is one the runner may not rename
// over. A new bulletin gets 0666 & ~umask, as open(O_CREAT) would. Symbolic
// links are followed, so the link's target is replaced and the link kept, also
// when the target does not exist yet, but only links the kernel would follow
// (in a sticky world-writable directory those of the runner or of the
// directory's owner) and, where the link leads into another directory, links
// of the runner, of the directory's owner or of root. A target that is not a
// regular file (a device or a FIFO) cannot be replaced and is written in
// place; a FIFO with no reader is refused.
//
// Error style: open() returns a BulletinOpen, commit() a bool; errorNumber()
// holds the errno of the last failure. Nothing throws.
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

  // Where the new content is written until commit(): an O_TMPFILE file where
  // supported, or always a named temporary file (the fallback for file
  // systems without O_TMPFILE; tests select it explicitly).
  enum class NewFile { UnnamedWherePossible, Named };

  // Opens the bulletin at a host path, for appending or for replacing. On a
  // failure errorNumber() tells why and nothing is left behind.
  BulletinOpen open(const std::string& hostPath, bool append,
                    NewFile newFile = NewFile::UnnamedWherePossible);

  // The text writer of the new content (valid between open and commit).
  DosTextWriter& writer() { return *writer_; }

  // Starts asynchronous writeback (sync_file_range) of the data written so
  // far, so that the fsync in commit() has less to wait for.
  void startWriteback();

  // Flushes, syncs and closes the new file and renames it over the old one.
  // False on any failure, with errorNumber() set; the old bulletin is then
  // unchanged and the new file removed.
  bool commit();

  // Removes the new file; the old bulletin stays as it was.
  void abandon();

  int errorNumber() const { return error_; }
  // After open() failed for want of the lock: the lock file's host path
  // (errorNumber() EWOULDBLOCK when the wait ran out); empty otherwise, and
  // when the bulletin's directory is missing.
  const std::string& failedLockFile() const { return lockFailed_; }

 private:
  bool fail();
  BulletinOpen cannotOpen();
  void nameTempFile(std::string path);
  void forgetTempFile();
  bool linkIn();
  void closeFile();

  std::string targetPath_;  // the bulletin, symbolic links resolved
  std::string tempPath_;    // the temporary file's name, while it has one
  signals::CleanupId tempCleanup_ = 0;  // removes tempPath_ on a terminating signal
  int fd_ = -1;
  int lockFd_ = -1;         // the lock file, flock()ed until the rename
  std::string lockFailed_;  // the lock file that open() could not take
  bool replacing_ = false;  // the new file is renamed over the old one
  std::unique_ptr<DosTextWriter> writer_;
  int error_ = 0;
};

}  // namespace vantorel
