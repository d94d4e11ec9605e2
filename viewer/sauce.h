// SAUCE records: the 128 bytes at the end of an ANSI art file that name its
// title, author, group and date and say how it is drawn (width, iCE colours,
// letter spacing, font).
//
// The file ends  <data> [0x1A] ["COMNT" 64-byte lines ...] "SAUCE" "00" ...;
// the Ctrl-Z and the comment block are optional. Text fields are code page
// 437, padded with spaces (some writers pad with NULs); numbers are little
// endian.
//
// Errors: the readers return std::nullopt for a file without a valid record
// (too short, wrong id or version, not seekable, a read that failed); the
// writer cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::viewer {

inline constexpr std::size_t SAUCE_RECORD_SIZE = 128;
inline constexpr std::size_t SAUCE_COMMENT_LINE_SIZE = 64;

inline constexpr std::uint8_t SAUCE_DATA_CHARACTER = 1;
inline constexpr std::uint8_t SAUCE_DATA_BINARY_TEXT = 5;
inline constexpr std::uint8_t SAUCE_FILE_ANSI = 1;

// TFlags bits 1-2 and 3-4; the fourth value of each is invalid and read as
// None.
enum class LetterSpacing : std::uint8_t { None = 0, Eight = 1, Nine = 2 };
enum class AspectRatio : std::uint8_t { None = 0, Legacy = 1, Square = 2 };

struct Sauce {
  // Trailing spaces and NULs cut off; a field holding control bytes is left
  // empty.
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // "CCYYMMDD", or empty when the field is not eight digits
  std::uint32_t fileSize = 0;  // as the record says; 0 when unknown
  std::uint8_t dataType = 0;
  std::uint8_t fileType = 0;
  // For character data: TInfo1 and TInfo2; for binary text the width the
  // file type gives. 0 when unknown.
  std::uint16_t width = 0;
  std::uint16_t lines = 0;
  // TFlags, for character and binary text data only.
  bool ice = false;  // bright backgrounds instead of blinking
  LetterSpacing letterSpacing = LetterSpacing::None;
  AspectRatio aspectRatio = AspectRatio::None;
  std::string font;  // TInfoS, e.g. "IBM VGA"
  // Where the drawn data ends: before the Ctrl-Z, the comment block and the
  // record.
  std::uint64_t dataEnd = 0;
};

// The record of a whole file held in memory.
std::optional<Sauce> readSauce(std::string_view file);
// The record at the end of a regular file, read with pread: the file offset
// stays where it is. Anything else (a pipe, a terminal) gives nullopt.
std::optional<Sauce> readSauceFromFd(int fd);

// What the ANSI writer puts in its record.
struct SauceFields {
  std::string_view title;   // cut to 35 bytes
  std::string_view author;  // cut to 20 bytes
  std::string_view group;   // cut to 20 bytes
  std::string_view date;    // "CCYYMMDD"; cut to 8 bytes
  std::uint64_t dataSize = 0;  // bytes before the Ctrl-Z (0 when above 4 GiB - 1)
  std::uint16_t width = 80;
  std::uint64_t lines = 0;  // rows written, at most 65535 recorded
  bool ice = false;
  LetterSpacing letterSpacing = LetterSpacing::None;
  std::string_view font = "IBM VGA";
};

// The Ctrl-Z and a record for character data of file type ANSi: 129 bytes.
// Control bytes in the text fields are written as spaces.
std::string sauceRecord(const SauceFields& fields);

}  // namespace vantorel::viewer
