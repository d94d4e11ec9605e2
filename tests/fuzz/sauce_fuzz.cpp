// Reads arbitrary bytes as a file that may end in a SAUCE record: the
// in-memory reader and the descriptor reader must agree, the drawn data must
// end inside the file, and a record written from what was read must read
// back the same.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/sauce.h"

namespace {

using namespace vantorel::viewer;

bool same(const Sauce& a, const Sauce& b) {
  return a.title == b.title && a.author == b.author && a.group == b.group && a.date == b.date &&
         a.fileSize == b.fileSize && a.dataType == b.dataType && a.fileType == b.fileType &&
         a.width == b.width && a.lines == b.lines && a.ice == b.ice && a.letterSpacing == b.letterSpacing &&
         a.aspectRatio == b.aspectRatio && a.font == b.font && a.dataEnd == b.dataEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::optional<Sauce> sauce = readSauce(file);

  static const int fd = memfd_create("sauce_fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::optional<Sauce> fromFd = readSauceFromFd(fd);
  if (sauce.has_value() != fromFd.has_value()) std::abort();
  if (!sauce) return 0;
  if (!same(*sauce, *fromFd)) std::abort();
  if (sauce->dataEnd > size - SAUCE_RECORD_SIZE) std::abort();

  if (sauce->dataType != SAUCE_DATA_CHARACTER || sauce->fileType != SAUCE_FILE_ANSI) return 0;
  SauceFields fields;
  fields.title = sauce->title;
  fields.author = sauce->author;
  fields.group = sauce->group;
  fields.date = sauce->date;
  fields.dataSize = sauce->fileSize;
  fields.width = sauce->width;
  fields.lines = sauce->lines;
  fields.ice = sauce->ice;
  fields.letterSpacing = sauce->letterSpacing;
  fields.font = sauce->font;
  std::optional<Sauce> again = readSauce(std::string(file.substr(0, sauce->dataEnd)) + sauceRecord(fields));
  if (!again) std::abort();
  // The written record has no aspect ratio, and a font of 21 bytes at most.
  again->aspectRatio = sauce->aspectRatio;
  if (sauce->font.size() > 21) again->font = sauce->font;
  if (!same(*sauce, *again)) std::abort();
  return 0;
}
