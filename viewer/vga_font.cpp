/*
 * Loads a console font into a table of 256 glyphs indexed by code page 437 byte. The file is first
 * read whole into memory, inflated if need be and capped in size. The reader then tells PSF1 from
 * PSF2 by the magic and walks the Unicode table, noting a glyph number for each byte it can show.
 * Glyph rows are copied only once the whole table has parsed, so the file's bytes must outlive the
 * reader.
 */
#include "viewer/vga_font.h"

#include <fcntl.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/files/file.h"
#include "common/text/cp437.h"
#include "common/text/utf8.h"

namespace vantorel::viewer {

namespace {

constexpr std::size_t GLYPH_BYTES = VGA_GLYPH_HEIGHT;  // one byte a row of 8 pixels

constexpr std::uint8_t PSF1_MAGIC_0 = 0x36;
constexpr std::uint8_t PSF1_MAGIC_1 = 0x04;
constexpr std::size_t PSF1_HEADER_SIZE = 4;
constexpr std::uint8_t PSF1_MODE_512 = 0x01;
constexpr std::uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr std::uint8_t PSF1_MODE_HAS_SEQUENCES = 0x04;
constexpr std::uint16_t PSF1_SEQUENCE_START = 0xFFFE;
constexpr std::uint16_t PSF1_GLYPH_END = 0xFFFF;

constexpr std::uint32_t PSF2_MAGIC = 0x864AB572;
constexpr std::size_t PSF2_HEADER_SIZE = 32;
constexpr std::uint32_t PSF2_HAS_TABLE = 0x01;
constexpr std::uint8_t PSF2_SEQUENCE_START = 0xFE;
constexpr std::uint8_t PSF2_GLYPH_END = 0xFF;

constexpr unsigned READ_CHUNK = 16 * 1024;

std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);  // two bytes fit
}

// Each byte is widened before its shift: as an int, a top byte of 0x80 or more would be shifted
// into the sign bit.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

struct GzClose {
  void operator()(gzFile_s* file) const { gzclose(file); }
};

struct ReadResult {
  VgaFontResult result = VgaFontResult::Loaded;
  int error = 0;
};

// Reads the whole file, inflating it when it is gzip-compressed (zlib reads
// other files as they are).
ReadResult readFontFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  UniqueFd fd(openRegularFile(path, O_RDONLY));
  if (!fd) return {VgaFontResult::CannotRead, errno};
  // gzdopen can fail without setting errno, so a stale value is cleared first and ENOMEM stands in
  // when it is still 0.
  errno = 0;
  std::unique_ptr<gzFile_s, GzClose> file(gzdopen(fd.get(), "rb"));
  if (!file) return {VgaFontResult::CannotRead, errno != 0 ? errno : ENOMEM};
  // Given up only after gzdopen succeeded; on the failure return above, fd still owns the
  // descriptor and closes it.
  fd.release();  // gzclose closes it
  std::array<std::uint8_t, READ_CHUNK> chunk;
  for (;;) {
    const int got = gzread(file.get(), chunk.data(), READ_CHUNK);
    // Saved at once, before the call to gzerror can change errno.
    const int readError = errno;
    if (got < 0) {
      int code = Z_OK;
      gzerror(file.get(), &code);
      if (code == Z_ERRNO) return {VgaFontResult::CannotRead, readError};
      if (code == Z_MEM_ERROR) return {VgaFontResult::CannotRead, ENOMEM};
      return {VgaFontResult::Damaged, 0};
    }
    if (got == 0) break;
    // Tested before the insert, so bytes never exceeds the cap, however far a small gzip file
    // would inflate.
    if (bytes.size() + static_cast<std::size_t>(got) > VGA_FONT_MAX_BYTES)  // got > 0
      return {VgaFontResult::TooBig, 0};
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  // A gzip stream cut short ends the reads without an error of its own.
  int code = Z_OK;
  gzerror(file.get(), &code);
  if (code != Z_OK) return {VgaFontResult::Damaged, 0};
  return {};
}

}  // namespace

// Turns the bytes of a PSF file into a VgaFont.
class VgaFontReader {
 public:
  VgaFontReader(std::span<const std::uint8_t> bytes, VgaFont& font) : bytes_(bytes), font_(font) {
    // 0 is a valid glyph number, so "none" has to be -1.
    chosen_.fill(-1);
  }

  VgaFontResult read() {
    VgaFontResult result = VgaFontResult::NotPsf;
    if (bytes_.size() >= 2 && bytes_[0] == PSF1_MAGIC_0 && bytes_[1] == PSF1_MAGIC_1) {
      result = readPsf1();
    } else if (bytes_.size() >= 4 && le32(bytes_.data()) == PSF2_MAGIC) {
      result = readPsf2();
    }
    // Only a table read to its end is used; after a failure the font stays as it was passed in.
    if (result == VgaFontResult::Loaded) fill();
    return result;
  }

 private:
  VgaFontResult readPsf1() {
    if (bytes_.size() < PSF1_HEADER_SIZE) return VgaFontResult::Damaged;
    const std::uint8_t mode = bytes_[2];
    if (bytes_[3] != GLYPH_BYTES) return VgaFontResult::NotEightBySixteen;
    const std::size_t count = mode & PSF1_MODE_512 ? 512 : 256;
    glyphStart_ = PSF1_HEADER_SIZE;
    // With 256 glyphs the table starts at 4 + 256 * 16 = 4100, with 512 at 8196.
    std::size_t position = glyphStart_ + count * GLYPH_BYTES;
    // Also keeps position at or below the file's size, so the unsigned subtraction in the loop
    // cannot wrap.
    if (position > bytes_.size()) return VgaFontResult::Damaged;
    if (!(mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES)))
      return VgaFontResult::NoUnicodeTable;
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
      // Reset for each glyph: once a sequence starts, the rest of that glyph's entries are
      // skipped, since a combination of characters stands for no single code point.
      bool inSequences = false;
      for (;;) {
        if (bytes_.size() - position < 2) return VgaFontResult::Damaged;
        const std::uint16_t unit = le16(bytes_.data() + position);
        position += 2;
        if (unit == PSF1_GLYPH_END) break;
        if (unit == PSF1_SEQUENCE_START) {
          inSequences = true;
        } else if (!inSequences) {
          list(glyph, unit);
        }
      }
    }
    return VgaFontResult::Loaded;
  }

  VgaFontResult readPsf2() {
    if (bytes_.size() < PSF2_HEADER_SIZE) return VgaFontResult::Damaged;
    const std::uint8_t* header = bytes_.data();
    if (le32(header + 4) != 0) return VgaFontResult::NotPsf;
    const std::uint32_t headerSize = le32(header + 8);
    const std::uint32_t flags = le32(header + 12);
    const std::uint32_t count = le32(header + 16);
    const std::uint32_t glyphSize = le32(header + 20);
    const std::uint32_t height = le32(header + 24);
    const std::uint32_t width = le32(header + 28);
    // Tested before the glyph size, so that a sound font of other dimensions is reported as such
    // and not as damaged.
    if (width != VGA_GLYPH_WIDTH || height != VGA_GLYPH_HEIGHT)
      return VgaFontResult::NotEightBySixteen;
    // A header longer than 32 bytes is accepted; the glyphs are then taken from where it says it
    // ends.
    if (glyphSize != GLYPH_BYTES || headerSize < PSF2_HEADER_SIZE || count == 0)
      return VgaFontResult::Damaged;
    // In 64 bits: neither term can overflow.
    const std::uint64_t glyphsEnd = std::uint64_t{headerSize} + std::uint64_t{count} * GLYPH_BYTES;
    if (glyphsEnd > bytes_.size()) return VgaFontResult::Damaged;
    glyphStart_ = headerSize;
    if (!(flags & PSF2_HAS_TABLE)) return VgaFontResult::NoUnicodeTable;
    std::size_t position = static_cast<std::size_t>(glyphsEnd);  // at most the file's size
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
      bool inSequences = false;
      for (;;) {
        if (position >= bytes_.size()) return VgaFontResult::Damaged;
        const std::uint8_t byte = bytes_[position];
        // 0xFF and 0xFE never occur in UTF-8, so both markers can be tested before decoding
        // without mistaking part of a character for one.
        if (byte == PSF2_GLYPH_END) {
          ++position;
          break;
        }
        if (byte == PSF2_SEQUENCE_START) {
          inSequences = true;
          ++position;
          continue;
        }
        const utf8::Decoded decoded = utf8::decodeUtf8(text.substr(position));
        // One malformed character refuses the whole font, as the table's glyph boundaries can no
        // longer be relied on.
        if (decoded.status != utf8::DecodeStatus::Valid) return VgaFontResult::Damaged;
        if (!inSequences) list(glyph, decoded.codepoint);
        position += decoded.length;
      }
    }
    return VgaFontResult::Loaded;
  }

  // The table lists the code point for the glyph: the bytes showing that
  // code point take it, unless they have one already and this one is not in
  // their own place.
  void list(std::size_t glyph, char32_t codepoint) {
    // Glyphs arrive in ascending order. If glyphs 3, 65 and 300 all list 'A' (0x41), 3 is taken
    // first, 65 replaces it as the byte's own place, and 300 changes nothing.
    const auto choose = [&](std::uint8_t byte) {
      if (chosen_[byte] < 0 || glyph == byte) chosen_[byte] = static_cast<int>(glyph);  // < 2^32 / 16
    };
    // A code point outside code page 437 gives no byte and is ignored.
    if (const auto byte = cp437::fromUnicode(codepoint)) choose(*byte);
    // NUL shows the code point of the space, which gives back 0x20.
    if (codepoint == cp437::toUnicode(0)) choose(0);
  }

  // Needs no bounds check: the glyph number is below the count, and the read methods checked that
  // all the glyphs lie inside the file. In a PSF1 file glyph 65 is copied from offset 4 + 65 * 16
  // = 1044.
  void copyGlyph(std::uint8_t to, int glyph) {
    const std::size_t from = glyphStart_ + static_cast<std::size_t>(glyph) * GLYPH_BYTES;  // >= 0
    std::memcpy(font_.glyphs_.data() + std::size_t{to} * GLYPH_BYTES, bytes_.data() + from,
                GLYPH_BYTES);
  }

  void fill() {
    for (int ch = 0; ch < 256; ++ch) {
      const auto byte = static_cast<std::uint8_t>(ch);  // 0-255
      int glyph = chosen_[byte];
      // Recorded before the fallback below can replace glyph, so a borrowed shape does not count
      // as the byte's own.
      font_.own_[byte] = glyph >= 0;
      // nearestAscii gives printable ASCII, 0x20-0x7E.
      if (glyph < 0) glyph = chosen_[static_cast<std::uint8_t>(cp437::nearestAscii(byte))];
      // With no fallback either, the byte keeps the zeros the font began with, which draw as
      // blank.
      if (glyph >= 0) copyGlyph(byte, glyph);
    }
  }

  std::span<const std::uint8_t> bytes_;
  VgaFont& font_;
  std::size_t glyphStart_ = 0;
  std::array<int, 256> chosen_{};  // the glyph of each byte, -1 for none
};

VgaFontLoad loadVgaFont(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const ReadResult read = readFontFile(path, bytes);
  if (read.result != VgaFontResult::Loaded) return {read.result, read.error, std::nullopt};
  VgaFontLoad load{VgaFontResult::Loaded, 0, VgaFont{}};
  // The reader writes straight into the font held by load and is gone before bytes is destroyed.
  load.result = VgaFontReader(bytes, *load.font).read();
  // Keeps the rule that a font is present only with Loaded: writePng tests the optional, not the
  // result.
  if (load.result != VgaFontResult::Loaded) load.font.reset();
  return load;
}

std::string vgaFontPath() {
  const char* path = std::getenv(VGA_FONT_VARIABLE);
  return path && *path ? path : VGA_FONT_PATH;
}

}  // namespace vantorel::viewer
