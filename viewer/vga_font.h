// The VGA text mode's 8x16 font, for drawing code page 437 text as pixels,
// read at run time from a Linux console font file.
//
// The font is a PC Screen Font (PSF), version 1 or 2, gzip-compressed or
// not, 8 pixels wide and 16 rows high, with a Unicode table. Integers are
// little-endian.
//   PSF1: bytes 0x36 0x04, a mode byte (bit 0: 512 glyphs instead of 256;
//         bit 1 or 2: a Unicode table follows), the glyph's size in bytes
//         (its height, one byte a row), then the glyphs. The table holds,
//         glyph by glyph, 16-bit code points ended by 0xFFFF; 0xFFFE starts
//         the glyph's sequences of combining characters, which run to the
//         0xFFFF.
//   PSF2: a 32-byte header of eight 32-bit words: 0x864AB572, version 0,
//         header size, flags (bit 0: a Unicode table follows), glyph count,
//         glyph size, height, width; the glyphs begin at the header size
//         and the table after them, glyph by glyph, UTF-8 characters ended
//         by a 0xFF byte, 0xFE starting the sequences.
// A glyph row is a byte whose bit 7 is the leftmost pixel.
//
// Each code page 437 byte is drawn as the glyph the table lists for its
// Unicode code point (common/text/cp437.h), so the font's own glyph order
// does not matter; a code point listed for several glyphs takes the glyph in
// the byte's own place if it is one of them, else the first. A byte whose
// code point the font lacks takes the glyph of its nearest ASCII character
// (cp437::nearestAscii), and is blank when the font lacks that too.
//
// The default font is default8x16.psf.gz of Debian's console-data package,
// the IBM VGA's character generator as the Linux console tools keep it (its
// '0' and 'f' differ a little from the ROM's). It is read, not compiled in:
// its licence (GPL-2) is not the programs'.
//
// Errors: loadVgaFont() returns a VgaFontResult, with the errno of a failed
// open or read. The file is untrusted input: sizes, glyph counts and the
// table are checked against its length, and a file cut short or otherwise
// damaged is refused. Nothing here prints or throws, but for the
// std::bad_alloc of the file's buffer.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantorel::viewer {

inline constexpr int VGA_GLYPH_WIDTH = 8;
inline constexpr int VGA_GLYPH_HEIGHT = 16;

// Where the default font is installed (by console-data), and the variable
// that names another font file instead.
inline constexpr char VGA_FONT_PATH[] = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr char VGA_FONT_VARIABLE[] = "VANTOREL_VGA_FONT";
// The most bytes a font file holds, uncompressed: 65536 glyphs of 8x16 and
// their table fit. A bigger one is refused unread.
inline constexpr std::size_t VGA_FONT_MAX_BYTES = std::size_t{4} << 20;

class VgaFont {
 public:
  // A font whose every glyph is blank.
  VgaFont() = default;

  // The glyph of a code page 437 byte: VGA_GLYPH_HEIGHT rows, top first, each
  // a byte whose bit 7 is the leftmost pixel.
  const std::uint8_t* glyph(std::uint8_t ch) const {
    return glyphs_.data() + std::size_t{ch} * VGA_GLYPH_HEIGHT;
  }
  // Whether the font has the byte's own glyph, not one taken in its place.
  bool hasOwnGlyph(std::uint8_t ch) const { return own_[ch]; }

 private:
  friend class VgaFontReader;

  std::array<std::uint8_t, 256 * VGA_GLYPH_HEIGHT> glyphs_{};
  std::bitset<256> own_;
};

enum class VgaFontResult {
  Loaded,
  CannotRead,         // open(2) or read(2) failed: see error
  TooBig,             // more than VGA_FONT_MAX_BYTES
  NotPsf,             // no PSF1 or PSF2 magic, or a PSF2 version other than 0
  NotEightBySixteen,  // glyphs of another size
  NoUnicodeTable,
  Damaged,            // cut short, sizes or counts past the end, a broken table or gzip stream
};

struct VgaFontLoad {
  VgaFontResult result = VgaFontResult::CannotRead;
  int error = 0;                // the errno of CannotRead, else 0
  std::optional<VgaFont> font;  // Loaded only
};

// Reads the font file at path.
VgaFontLoad loadVgaFont(const std::string& path);
// The font file to use: $VANTOREL_VGA_FONT when set and not empty, else
// VGA_FONT_PATH.
std::string vgaFontPath();

// Whether the VGA repeats a glyph's eighth column in the ninth column of a
// 9-pixel cell: the line-drawing bytes 0xC0-0xDF, so that their lines join.
constexpr bool vgaRepeatsEighthColumn(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

}  // namespace vantorel::viewer
