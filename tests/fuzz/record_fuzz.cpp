// Loads a configuration record from arbitrary bytes and reads every slot; the
// record's paths are resolved with every drive mapped to a scratch directory,
// which no resolved drive path may leave.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/files/dos_path.h"
#include "common/formats/record.h"

namespace {

std::string mountDir;

template <std::size_t N>
void checkSlot(const char (&slot)[N]) {
  const std::string_view text = vantorel::slotText(slot);
  if (text.size() > N || text.find('\0') != std::string_view::npos) abort();
  if (text.size() < N && slot[text.size()] != '\0') abort();
}

void checkDrivePath(std::string_view slot) {
  const std::string host = vantorel::resolveDosPath(slot);
  const bool drive = slot.size() >= 2 && slot[1] == ':' &&
                     ((slot[0] >= 'A' && slot[0] <= 'Z') || (slot[0] >= 'a' && slot[0] <= 'z'));
  if (!drive) return;
  if (host.compare(0, mountDir.size(), mountDir) != 0) abort();
  if (host.size() > mountDir.size() && host[mountDir.size()] != '/') abort();
  if ((host + "/").find("/../") != std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vantorel-record-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  mountDir = pattern;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    setenv((std::string("VANTOREL_DRIVE_") + letter).c_str(), mountDir.c_str(), 1);
  }
  // A little tree for the names to find, removed when the run ends.
  if (std::FILE* file = std::fopen((mountDir + "/ACTIVITY.001").c_str(), "w")) std::fclose(file);
  atexit([] {
    unlink((mountDir + "/ACTIVITY.001").c_str());
    rmdir(mountDir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (file == nullptr) return 0;  // fmemopen refuses an empty buffer
  vantorel::ConfigRecord record{};
  const std::size_t got = vantorel::readRecord(file, record);
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed) abort();  // a memory stream has nothing to fail
  if (got != (size < vantorel::RECORD_SIZE ? size : vantorel::RECORD_SIZE)) abort();
  if (std::memcmp(&record, data, got) != 0) abort();

  checkSlot(record.bbsName);
  checkSlot(record.sysopFirstName);
  checkSlot(record.sysopLastName);
  checkSlot(record.logDir);
  checkSlot(record.bulletinPath);
  checkSlot(record.headerCode);
  checkSlot(record.headingCode);
  checkSlot(record.detail1Code);
  checkSlot(record.detail2Code);
  checkSlot(record.detail3Code);
  checkSlot(record.sysopCode);
  checkSlot(record.nodeId);
  checkSlot(record.version);
  checkSlot(record.addOverlay);

  checkDrivePath(vantorel::slotText(record.logDir));
  checkDrivePath(vantorel::slotText(record.bulletinPath));

  // A save stamps the record without touching its neighbours.
  vantorel::ConfigRecord copy = record;
  vantorel::setSlot(copy.version, vantorel::RECORD_VERSION);
  vantorel::setSlot(copy.nodeId, vantorel::slotText(record.sysopCode));
  if (std::memcmp(&copy, &record, offsetof(vantorel::ConfigRecord, nodeId)) != 0) abort();
  if (copy.addOverlay[0] != record.addOverlay[0] || copy.addOverlay[1] != record.addOverlay[1]) {
    abort();
  }
  return 0;
}
