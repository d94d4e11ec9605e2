#include "common/formats/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/dos_path.h"
#include "common/files/file.h"

namespace vantorel {

std::string configFileName(std::string_view nodeId) {
  std::string name(CONFIG_FILE_PREFIX);
  name += nodeId;
  return name;
}

void applyDefaults(ConfigRecord& record, std::string_view nodeId) {
  setSlot(record.bbsName, "YOUR BBS NAME");
  setSlot(record.sysopFirstName, "Carrier");
  setSlot(record.sysopLastName, "Dropper");
  setSlot(record.logDir, "C:\\WC30");
  setSlot(record.bulletinPath, "C:\\WC30\\DISP\\HELLO9.BBS");
  setSlot(record.headerCode, "@78@");
  setSlot(record.headingCode, "@09@");
  setSlot(record.detail1Code, "@0F@");
  setSlot(record.detail2Code, "@09@");
  setSlot(record.detail3Code, "@0B@");
  setSlot(record.sysopCode, "@0C@");
  setSlot(record.version, RECORD_VERSION);
  setSlot(record.nodeId, nodeId);
}

std::size_t readRecord(std::FILE* file, ConfigRecord& record) {
  // Read as bytes rather than as one item, so that a short file fills the
  // record exactly as far as it reaches.
  return std::fread(&record, 1, RECORD_SIZE, file);
}

namespace {

// fopen's "r+" (flags O_RDWR) or "w+" (O_RDWR | O_CREAT | O_TRUNC), taking
// only a regular file (see openRegularFile).
std::FILE* openRegularForUpdate(const std::string& path, int flags, const char* mode) {
  const int fd = openRegularFile(path, flags);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

std::FILE* openOrCreateConfig(const std::string& fileName, std::string_view nodeId,
                              ConfigRecord& record) {
  record = ConfigRecord{};
  const std::string path = resolveDosPath(fileName);
  if (std::FILE* file = openRegularForUpdate(path, O_RDWR, "r+")) {
    // An existing file is taken as it is, however short: no defaults.
    readRecord(file, record);
    return file;
  }
  // Only a file that is not there is created: one that is there but could
  // not be opened for update (not a regular file, no access, no descriptor
  // left) is never truncated.
  if (errno != ENOENT) return nullptr;
  std::FILE* file = openRegularForUpdate(path, O_RDWR | O_CREAT | O_TRUNC, "w+");
  if (file == nullptr) return nullptr;
  // Nothing is written yet: the new file stays empty until the first save.
  applyDefaults(record, nodeId);
  return file;
}

namespace {

enum class Replaced { Done, Failed, NotPossible };

// Copies the bytes of from beyond the record, to its end, to the end of to.
// Returns 0 or the errno of the failing call.
int copyTail(int from, int to) {
  char buffer[8192];
  off_t offset = static_cast<off_t>(RECORD_SIZE);
  for (;;) {
    const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    // got is at most sizeof buffer, so it fits a size_t.
    if (const int error = writeAll(to, buffer, static_cast<std::size_t>(got))) return error;
    offset += got;
  }
}

// Writes the record and the old file's tail into a new file beside path and
// renames it over path; file is then a stream on the new file, the old stream
// closed. NotPossible, with nothing changed, when path is not file's only
// name, or the new file cannot be made with the old owner, group and mode.
Replaced replaceFile(std::FILE*& file, const std::string& path, const ConfigRecord& record) {
  const int oldFd = ::fileno(file);
  struct stat old {};
  struct stat named {};
  if (::fstat(oldFd, &old) != 0 || ::lstat(path.c_str(), &named) != 0) return Replaced::NotPossible;
  if (!S_ISREG(old.st_mode) || old.st_nlink != 1 || old.st_dev != named.st_dev ||
      old.st_ino != named.st_ino) {
    return Replaced::NotPossible;
  }
  const std::size_t baseStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  std::string temp = path.substr(0, baseStart) + "." + baseNameOf(path) + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return Replaced::NotPossible;
  // Owner and group before the mode: a change of owner can clear set-id bits.
  if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0 ||
      ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    ::unlink(temp.c_str());
    return Replaced::NotPossible;
  }
  int error = writeAll(fd.get(), &record, RECORD_SIZE);
  if (error == 0) error = copyTail(oldFd, fd.get());
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && ::lseek(fd.get(), 0, SEEK_SET) != 0) error = errno;
  // The stream is made before the rename, so that nothing can fail between
  // the rename and the switch to the new file.
  std::FILE* fresh = error == 0 ? ::fdopen(fd.get(), "r+") : nullptr;
  if (error == 0 && fresh == nullptr) error = errno;
  if (fresh != nullptr) fd.release();
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    if (fresh != nullptr) std::fclose(fresh);
    ::unlink(temp.c_str());
    errno = error;
    return Replaced::Failed;
  }
  // The old stream holds no unwritten data: the seek at the start of the
  // save flushed it.
  std::fclose(file);
  file = fresh;
  error = syncDirectory(directoryOf(path));
  if (error != 0) {
    errno = error;
    return Replaced::Failed;
  }
  return Replaced::Done;
}

}  // namespace

SaveResult saveRecord(std::FILE*& file, const std::string& fileName, ConfigRecord& record,
                      std::string_view nodeId) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return SaveResult::SeekFailed;
  setSlot(record.version, RECORD_VERSION);
  setSlot(record.nodeId, nodeId);
  switch (replaceFile(file, resolveDosPath(fileName), record)) {
    case Replaced::Done:
      return SaveResult::Saved;
    case Replaced::Failed:
      return SaveResult::WriteFailed;
    case Replaced::NotPossible:
      break;
  }
  if (std::fwrite(&record, RECORD_SIZE, 1, file) != 1) return SaveResult::WriteFailed;
  if (std::fflush(file) != 0) return SaveResult::WriteFailed;
  return SaveResult::Saved;
}

LoadResult loadConfig(const std::string& fileName, ConfigRecord& record, std::FILE*& file) {
  record = ConfigRecord{};
  file = nullptr;
  const int fd = openInputFile(resolveDosPath(fileName));
  if (fd < 0) return LoadResult::OpenFailed;
  std::FILE* stream = fdopen(fd, "r");
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return LoadResult::OpenFailed;
  }
  readRecord(stream, record);
  if (std::ferror(stream)) {
    const int error = errno;
    std::fclose(stream);
    errno = error;
    return LoadResult::ReadFailed;
  }
  file = stream;
  return LoadResult::Loaded;
}

}  // namespace vantorel
