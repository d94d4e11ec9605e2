// The bulletin file, written so that the BBS never shows a broken one.
//
// The new bulletin is written to a hidden file beside the old one (".NAME.xxxxxx"
// in the same directory) and renamed over it only when the whole run has
// succeeded; until then the old bulletin stays as it was, and every way out
// short of commit() removes the new file again (every signal that ends the
// process included). In append mode the new file starts with the old file's
// bytes. The old file's permissions carry over (and its owner, where the run may
// set it); a bulletin that did not exist gets 0666 less the umask, as a plain
// create would. A symbolic link is followed, so the file it names is replaced
// and the link stays. A target that is not a regular file (a device or a pipe)
// cannot be replaced and is written directly.
#pragma once

#include <memory>
#include <string>

#include "common/dos_text.h"
#include "common/signals.h"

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

  // Opens the bulletin at a host path, for appending or for replacing. On a
  // failure errorNumber() tells why and nothing is left behind.
  BulletinOpen open(const std::string& hostPath, bool append);

  // The text writer of the new content (valid between open and commit).
  DosTextWriter& writer() { return *writer_; }

  // Flushes, syncs and closes the new file and renames it over the old one.
  // False on any failure, with errorNumber() set; the old bulletin is then
  // unchanged and the new file removed.
  bool commit();

  // Removes the new file; the old bulletin stays as it was.
  void abandon();

  int errorNumber() const { return error_; }

 private:
  bool fail();
  void closeFile();

  std::string targetPath_;
  std::string tempPath_;  // empty when writing straight to a device or pipe
  signals::CleanupId tempCleanup_ = 0;  // removes tempPath_ on a terminating signal
  int fd_ = -1;
  std::unique_ptr<DosTextWriter> writer_;
  int error_ = 0;
};

}  // namespace vantorel
