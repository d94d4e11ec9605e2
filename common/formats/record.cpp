#include "common/formats/record.h"

#include <fcntl.h>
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

SaveResult saveRecord(std::FILE* file, ConfigRecord& record, std::string_view nodeId) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return SaveResult::SeekFailed;
  setSlot(record.version, RECORD_VERSION);
  setSlot(record.nodeId, nodeId);
  if (std::fwrite(&record, RECORD_SIZE, 1, file) != 1) return SaveResult::WriteFailed;
  if (std::fflush(file) != 0) return SaveResult::WriteFailed;
  return SaveResult::Saved;
}

std::FILE* loadConfig(const std::string& fileName, ConfigRecord& record) {
  record = ConfigRecord{};
  const int fd = openInputFile(resolveDosPath(fileName));
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  readRecord(file, record);
  return file;
}

}  // namespace vantorel
