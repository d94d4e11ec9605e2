/*
 * Reads and writes the 128-byte record at the end of an art file. Both readers cut off at most the
 * last MAX_TAIL bytes and hand them, with the full file size, to one parser. It picks the fields
 * out by offset, then steps backwards over the comment block and the Ctrl-Z to find where the
 * drawn data ends. The writer puts its fields into a record filled with spaces at the same
 * offsets, so a change to the offset table affects both directions.
 */
#include "viewer/sauce.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace vantorel::viewer {
namespace {

// Offsets count from the first byte of the record, whose id and version take bytes 0 to 6. The
// title fills bytes 7 to 41, so the author starts at 42.
constexpr std::size_t TITLE = 7, TITLE_SIZE = 35;
constexpr std::size_t AUTHOR = 42, AUTHOR_SIZE = 20;
constexpr std::size_t GROUP = 62, GROUP_SIZE = 20;
constexpr std::size_t DATE = 82, DATE_SIZE = 8;
constexpr std::size_t FILE_SIZE = 90;
constexpr std::size_t DATA_TYPE = 94;
constexpr std::size_t FILE_TYPE = 95;
constexpr std::size_t TINFO1 = 96;
constexpr std::size_t TINFO2 = 98;
constexpr std::size_t COMMENTS = 104;
constexpr std::size_t TFLAGS = 105;
constexpr std::size_t TINFOS = 106, TINFOS_SIZE = 22;

constexpr char EOF_BYTE = 0x1a;
constexpr std::string_view COMMENT_ID = "COMNT";
// The most bytes before the end that the record, a full comment block and
// the Ctrl-Z take.
constexpr std::size_t MAX_TAIL = 1 + COMMENT_ID.size() + 255 * SAUCE_COMMENT_LINE_SIZE + SAUCE_RECORD_SIZE;

// Goes through unsigned char because a plain char may be signed: 0xff would become -1 and set all
// the higher bits in word() and dword().
unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::uint16_t word(std::string_view record, std::size_t at) {
  // Two bytes make at most 0xffff.
  return static_cast<std::uint16_t>(byteAt(record, at) | byteAt(record, at + 1) << 8);
}

std::uint32_t dword(std::string_view record, std::size_t at) {
  return static_cast<std::uint32_t>(byteAt(record, at)) | static_cast<std::uint32_t>(byteAt(record, at + 1)) << 8 |
         static_cast<std::uint32_t>(byteAt(record, at + 2)) << 16 |
         static_cast<std::uint32_t>(byteAt(record, at + 3)) << 24;
}

// A text field without its padding; empty when a control byte is left in it.
std::string textField(std::string_view record, std::size_t at, std::size_t size) {
  std::string_view field = record.substr(at, size);
  // The explicit length 2 keeps the NUL in the set; without it the literal would end at the space
  // and NUL padding would stay.
  const std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  field = end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
  for (char c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
  }
  return std::string(field);
}

// One byte that is not a digit empties the whole field. Only digits are checked for, not the range
// of a month or a day.
std::string dateField(std::string_view record) {
  const std::string_view date = record.substr(DATE, DATE_SIZE);
  for (char c : date) {
    if (c < '0' || c > '9') return {};
  }
  return std::string(date);
}

// Character data whose TInfo1 and TInfo2 are the width and the line count.
bool isCharacterGrid(std::uint8_t dataType, std::uint8_t fileType) {
  // ASCII, ANSi, ANSiMation, PCBoard, Avatar, TundraDraw.
  return dataType == SAUCE_DATA_CHARACTER &&
         (fileType <= 2 || fileType == 4 || fileType == 5 || fileType == 8);
}

// tail: the last bytes of a file of fileSize bytes, all of them or at least
// MAX_TAIL.
std::optional<Sauce> parseTail(std::string_view tail, std::uint64_t fileSize) {
  if (tail.size() < SAUCE_RECORD_SIZE) return std::nullopt;
  const std::string_view record = tail.substr(tail.size() - SAUCE_RECORD_SIZE);
  if (!record.starts_with("SAUCE00")) return std::nullopt;
  Sauce sauce;
  sauce.title = textField(record, TITLE, TITLE_SIZE);
  sauce.author = textField(record, AUTHOR, AUTHOR_SIZE);
  sauce.group = textField(record, GROUP, GROUP_SIZE);
  sauce.date = dateField(record);
  sauce.fileSize = dword(record, FILE_SIZE);
  sauce.dataType = static_cast<std::uint8_t>(byteAt(record, DATA_TYPE));
  sauce.fileType = static_cast<std::uint8_t>(byteAt(record, FILE_TYPE));
  const bool binaryText = sauce.dataType == SAUCE_DATA_BINARY_TEXT;
  if (isCharacterGrid(sauce.dataType, sauce.fileType)) {
    sauce.width = word(record, TINFO1);
    sauce.lines = word(record, TINFO2);
  } else if (binaryText) {
    // The file type holds half the width; 255 * 2 fits.
    sauce.width = static_cast<std::uint16_t>(sauce.fileType * 2);
  }
  if (isCharacterGrid(sauce.dataType, sauce.fileType) || binaryText) {
    // Flags of 0x0d, binary 01101, give ice from bit 0, spacing 2 (Nine) from bits 1-2 and aspect
    // 1 (Legacy) from bits 3-4.
    const unsigned flags = byteAt(record, TFLAGS);
    sauce.ice = (flags & 1) != 0;
    const unsigned spacing = flags >> 1 & 3;
    const unsigned aspect = flags >> 3 & 3;
    if (spacing != 3) sauce.letterSpacing = static_cast<LetterSpacing>(spacing);  // 0-2
    if (aspect != 3) sauce.aspectRatio = static_cast<AspectRatio>(aspect);        // 0-2
    sauce.font = textField(record, TINFOS, TINFOS_SIZE);
  }

  // For a file of 20000 bytes the tail is 16454 bytes and before starts at 16326. Two comment
  // lines take 5 + 128 = 133 bytes, the Ctrl-Z one more, which leaves 16192. The data then ends at
  // 20000 - (16454 - 16192) = 19738.
  std::size_t before = tail.size() - SAUCE_RECORD_SIZE;  // bytes of tail before the record
  const std::size_t comments = byteAt(record, COMMENTS);
  if (comments > 0) {
    const std::size_t block = COMMENT_ID.size() + comments * SAUCE_COMMENT_LINE_SIZE;
    // A comment count whose block does not fit or lacks its id is ignored: before stays put, and
    // those bytes count as drawn data.
    if (block <= before && tail.substr(before - block, COMMENT_ID.size()) == COMMENT_ID) before -= block;
  }
  // Just one Ctrl-Z is taken off; an earlier one stays part of the data.
  if (before > 0 && tail[before - 1] == EOF_BYTE) --before;
  sauce.dataEnd = fileSize - (tail.size() - before);
  return sauce;
}

// Writes only the text's own bytes and leaves the rest of the field alone, so the caller must have
// put the padding there first.
void putText(std::string& record, std::size_t at, std::size_t size, std::string_view text) {
  text = text.substr(0, std::min(text.size(), size));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    record[at + i] = c < 0x20 || c == 0x7f ? ' ' : text[i];
  }
}

void putWord(std::string& record, std::size_t at, unsigned value) {
  record[at] = static_cast<char>(value & 0xff);
  record[at + 1] = static_cast<char>(value >> 8 & 0xff);
}

}  // namespace

std::optional<Sauce> readSauce(std::string_view file) {
  const std::size_t tail = std::min(file.size(), MAX_TAIL);
  return parseTail(file.substr(file.size() - tail), file.size());
}

std::optional<Sauce> readSauceFromFd(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);  // not negative
  const std::size_t size = fileSize < MAX_TAIL ? static_cast<std::size_t>(fileSize) : MAX_TAIL;
  if (size < SAUCE_RECORD_SIZE) return std::nullopt;
  std::vector<char> tail(size);
  std::size_t done = 0;
  // pread may give less than was asked for, so done moves both the buffer position and the file
  // offset. An interrupted call is repeated. A result of 0 means the file has become shorter since
  // fstat, and no record is returned.
  while (done < size) {
    // The offset is below st_size, which fits off_t.
    const off_t at = static_cast<off_t>(fileSize - size + done);
    const ssize_t got = pread(fd, tail.data() + done, size - done, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return parseTail(std::string_view(tail.data(), size), fileSize);
}

std::string sauceRecord(const SauceFields& fields) {
  std::string out(1 + SAUCE_RECORD_SIZE, ' ');
  out[0] = EOF_BYTE;
  // Built apart from out, so that the offsets need no shift for the Ctrl-Z in front.
  std::string record(SAUCE_RECORD_SIZE, ' ');
  record.replace(0, 7, "SAUCE00");
  putText(record, TITLE, TITLE_SIZE, fields.title);
  putText(record, AUTHOR, AUTHOR_SIZE, fields.author);
  putText(record, GROUP, GROUP_SIZE, fields.group);
  putText(record, DATE, DATE_SIZE, fields.date);
  const std::uint32_t dataSize = fields.dataSize <= 0xffffffffu ? static_cast<std::uint32_t>(fields.dataSize) : 0;
  // The size goes out as two words, the low one first: 0x00012345 is stored as 45 23 01 00.
  putWord(record, FILE_SIZE, dataSize & 0xffff);
  putWord(record, FILE_SIZE + 2, dataSize >> 16);
  record[DATA_TYPE] = static_cast<char>(SAUCE_DATA_CHARACTER);
  record[FILE_TYPE] = static_cast<char>(SAUCE_FILE_ANSI);
  putWord(record, TINFO1, fields.width);
  putWord(record, TINFO2, fields.lines < 0xffff ? static_cast<unsigned>(fields.lines) : 0xffff);
  // The two words after TInfo2 and the comment count have to be zeroed, since the spaces that fill
  // the record would read as the number 0x2020 or 0x20.
  putWord(record, TINFO2 + 2, 0);
  putWord(record, TINFO2 + 4, 0);
  record[COMMENTS] = 0;
  // Ice with LetterSpacing::Nine gives 1 | 2 << 1 = 5. Bits 3-4 stay 0, which reads back as
  // AspectRatio::None.
  const unsigned flags = (fields.ice ? 1u : 0u) | static_cast<unsigned>(fields.letterSpacing) << 1;
  record[TFLAGS] = static_cast<char>(flags);  // bits 0-2
  // TInfoS is NUL padded, as the font names are C strings.
  std::memset(record.data() + TINFOS, 0, TINFOS_SIZE);
  // One byte less than the field, so even a font name that is cut keeps a NUL behind it.
  putText(record, TINFOS, TINFOS_SIZE - 1, fields.font);
  out.replace(1, SAUCE_RECORD_SIZE, record);
  return out;
}

}  // namespace vantorel::viewer
