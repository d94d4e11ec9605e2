#include "viewer/vga_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/text/utf8.h"
#include "support/temp_dir.h"

namespace vantorel::viewer {
namespace {

// A glyph of a test font: row 0 is its number, rows 1-14 their own index,
// row 15 the number's complement, so that every glyph used differs from the
// others and from a blank one, and rows out of order show.
std::string glyphRows(int number) {
  std::string rows;
  rows += static_cast<char>(number);
  for (int r = 1; r < VGA_GLYPH_HEIGHT - 1; ++r) rows += static_cast<char>(r);
  rows += static_cast<char>(~number);
  return rows;
}

bool isGlyph(const VgaFont& font, std::uint8_t ch, int number) {
  return std::string(reinterpret_cast<const char*>(font.glyph(ch)), VGA_GLYPH_HEIGHT) ==
         glyphRows(number);
}

bool isBlank(const VgaFont& font, std::uint8_t ch) {
  for (int r = 0; r < VGA_GLYPH_HEIGHT; ++r) {
    if (font.glyph(ch)[r] != 0) return false;
  }
  return true;
}

// What a test font's table lists for a glyph: its code points, then the
// sequences it draws (combining characters, which the loader passes over).
struct Listing {
  int glyph;
  std::u32string codepoints;
  std::vector<std::u32string> sequences;
};

// 'A' at glyph 0 and in its own place 0x41, one glyph for two code points,
// the space, 'B' with a sequence (e and a combining acute accent: no 'e'),
// and a line-drawing glyph in the supplementary ranges of UTF-8.
const std::vector<Listing> kListings = {
    {0, U"A", {}},
    {1, U"\u2591\u263A", {}},
    {2, U" ", {}},
    {3, U"B", {U"e\u0301", U"E\u0301"}},
    {4, U"\u2500", {}},
    {0x41, U"A", {}},
};

std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

std::string le32(std::uint32_t value) {
  return le16(value & 0xFFFF) + le16(value >> 16);
}

std::string glyphs(int count) {
  std::string data;
  for (int g = 0; g < count; ++g) data += glyphRows(g);
  return data;
}

// A PSF1 font of 256 glyphs with the listings as its Unicode table.
std::string psf1(std::uint8_t mode = 0x06, std::uint8_t height = 16) {
  std::string data = "\x36\x04";
  data += static_cast<char>(mode);
  data += static_cast<char>(height);
  data += glyphs(256);
  for (int g = 0; g < 256; ++g) {
    for (const Listing& listing : kListings) {
      if (listing.glyph != g) continue;
      for (char32_t c : listing.codepoints) data += le16(static_cast<unsigned>(c));
      for (const std::u32string& sequence : listing.sequences) {
        data += le16(0xFFFE);
        for (char32_t c : sequence) data += le16(static_cast<unsigned>(c));
      }
    }
    data += le16(0xFFFF);
  }
  return data;
}

struct Psf2Header {
  std::uint32_t version = 0;
  std::uint32_t headerSize = 32;
  std::uint32_t flags = 1;
  std::uint32_t count = 0x50;
  std::uint32_t glyphSize = 16;
  std::uint32_t height = 16;
  std::uint32_t width = 8;
};

// A PSF2 font of header.count glyphs with the listings as its table.
std::string psf2(const Psf2Header& header = {}) {
  std::string data = "\x72\xB5\x4A\x86";
  for (std::uint32_t word : {header.version, header.headerSize, header.flags, header.count,
                             header.glyphSize, header.height, header.width})
    data += le32(word);
  data += glyphs(static_cast<int>(header.count));
  for (int g = 0; g < static_cast<int>(header.count); ++g) {
    for (const Listing& listing : kListings) {
      if (listing.glyph != g) continue;
      for (char32_t c : listing.codepoints) utf8::appendUtf8(data, c);
      for (const std::u32string& sequence : listing.sequences) {
        data += '\xFE';
        for (char32_t c : sequence) utf8::appendUtf8(data, c);
      }
    }
    data += '\xFF';
  }
  return data;
}

std::string gzipped(const testing::TempDir& dir, const std::string& data) {
  const std::string path = dir.file("packed.gz");
  gzFile file = gzopen(path.c_str(), "wb9");
  EXPECT_NE(file, nullptr);
  if (!file) return "";
  EXPECT_EQ(gzwrite(file, data.data(), static_cast<unsigned>(data.size())),
            static_cast<int>(data.size()));
  EXPECT_EQ(gzclose(file), Z_OK);
  return dir.read("packed.gz");
}

VgaFontLoad loadBytes(const testing::TempDir& dir, const std::string& data) {
  dir.write("font.psf", data);
  return loadVgaFont(dir.file("font.psf"));
}

TEST(VgaFontTest, BytesTakeTheGlyphsTheTableListsForTheirCodePoints) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"PSF1", psf1()},
      {"PSF1, table flag only", psf1(0x02)},
      {"PSF1 gzipped", gzipped(dir, psf1())},
      {"PSF2", psf2()},
      {"PSF2 gzipped", gzipped(dir, psf2())},
      {"PSF2, glyphs after a longer header", [] {
         Psf2Header header;
         header.headerSize = 40;
         std::string data = psf2(header);
         return data.insert(32, 8, '\x55');
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VgaFontLoad load = loadBytes(dir, c.data);
    ASSERT_EQ(load.result, VgaFontResult::Loaded);
    EXPECT_EQ(load.error, 0);
    ASSERT_TRUE(load.font);
    const VgaFont& font = *load.font;
    struct Expected {
      std::uint8_t ch;
      int glyph;  // -1: blank
      bool own;
    };
    const Expected expected[] = {
        {0x41, 0x41, true},  // 'A' in its own place rather than at glyph 0
        {0xB0, 1, true},     // light shade
        {0x01, 1, true},     // smiley, on the same glyph
        {0x20, 2, true},
        {0x00, 2, true},  // NUL shows as the space
        {0x42, 3, true},
        {0xC4, 4, true},
        {0x8E, 0x41, false},  // A with diaeresis: its nearest, 'A'
        {0x65, -1, false},    // 'e' only in a sequence
        {0x82, -1, false},    // e with acute: nor its nearest, 'e'
        {0xDB, -1, false},    // full block: nor '#'
    };
    for (const Expected& e : expected) {
      SCOPED_TRACE(int{e.ch});
      EXPECT_EQ(font.hasOwnGlyph(e.ch), e.own);
      if (e.glyph < 0) {
        EXPECT_TRUE(isBlank(font, e.ch));
      } else {
        EXPECT_TRUE(isGlyph(font, e.ch, e.glyph));
      }
    }
    int own = 0;
    for (int ch = 0; ch < 256; ++ch) own += font.hasOwnGlyph(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(own, 7);
  }
}

TEST(VgaFontTest, EveryCutOfAFontIsRefused) {
  testing::TempDir dir;
  for (const std::string& data : {psf1(), psf2()}) {
    const std::size_t magic = data[0] == '\x36' ? 2 : 4;
    for (std::size_t length = 0; length < data.size(); ++length) {
      const VgaFontLoad load = loadBytes(dir, data.substr(0, length));
      EXPECT_EQ(load.result, length < magic ? VgaFontResult::NotPsf : VgaFontResult::Damaged)
          << data.size() << " bytes cut to " << length;
      EXPECT_FALSE(load.font);
    }
  }
}

TEST(VgaFontTest, DamagedAndForeignFilesAreRefused) {
  testing::TempDir dir;
  const auto psf2With = [](auto change) {
    Psf2Header header;
    change(header);
    return psf2(header);
  };
  // The table's first glyph entry with a broken UTF-8 sequence.
  std::string brokenUtf8 = psf2();
  brokenUtf8.replace(32 + 0x50 * 16, 1, "\xC3\x28");
  // PSF2 headers whose glyph counts run past the file's end.
  std::string countPastEnd = psf2();
  countPastEnd.replace(16, 4, le32(0x100));
  std::string countHuge = psf2();
  countHuge.replace(16, 4, le32(0xFFFFFFFF));
  const std::string packed = gzipped(dir, psf1());
  std::string damagedGzip = gzipped(dir, psf2());
  damagedGzip[damagedGzip.size() - 6] ^= 0x5A;  // the CRC-32
  struct Case {
    const char* name;
    std::string data;
    VgaFontResult result;
  };
  const Case cases[] = {
      {"empty", "", VgaFontResult::NotPsf},
      {"bad magic", "\x36\x05" + psf1().substr(2), VgaFontResult::NotPsf},
      {"PSF2 version 1", psf2With([](Psf2Header& h) { h.version = 1; }), VgaFontResult::NotPsf},
      {"text", "A font, but not one.\n", VgaFontResult::NotPsf},
      {"PSF1 header cut", "\x36\x04\x06", VgaFontResult::Damaged},
      {"PSF2 header cut", psf2().substr(0, 31), VgaFontResult::Damaged},
      {"PSF1 of 512 glyphs with 256", psf1(0x07), VgaFontResult::Damaged},
      {"PSF2 glyph count past the end", countPastEnd, VgaFontResult::Damaged},
      {"PSF2 glyph count huge", countHuge, VgaFontResult::Damaged},
      {"PSF2 no glyphs", psf2With([](Psf2Header& h) { h.count = 0; }), VgaFontResult::Damaged},
      {"PSF2 header size short", psf2With([](Psf2Header& h) { h.headerSize = 16; }),
       VgaFontResult::Damaged},
      {"PSF2 header size past the end", psf2With([](Psf2Header& h) { h.headerSize = 0xFFFFFFF0; }),
       VgaFontResult::Damaged},
      {"PSF2 glyph size", psf2With([](Psf2Header& h) { h.glyphSize = 32; }),
       VgaFontResult::Damaged},
      {"PSF2 table UTF-8", brokenUtf8, VgaFontResult::Damaged},
      {"gzip CRC", damagedGzip, VgaFontResult::Damaged},
      {"gzip cut", packed.substr(0, packed.size() / 2), VgaFontResult::Damaged},
      {"PSF1 8x14", psf1(0x06, 14), VgaFontResult::NotEightBySixteen},
      {"PSF2 9x16", psf2With([](Psf2Header& h) { h.width = 9; }),
       VgaFontResult::NotEightBySixteen},
      {"PSF2 8x8", psf2With([](Psf2Header& h) { h.height = 8; }),
       VgaFontResult::NotEightBySixteen},
      {"PSF1 without a table", psf1(0x00), VgaFontResult::NoUnicodeTable},
      {"PSF2 without a table", psf2With([](Psf2Header& h) { h.flags = 0; }),
       VgaFontResult::NoUnicodeTable},
      {"too big", std::string(VGA_FONT_MAX_BYTES + 1, '\x36'), VgaFontResult::TooBig},
  };
  for (const Case& c : cases) {
    const VgaFontLoad load = loadBytes(dir, c.data);
    EXPECT_EQ(load.result, c.result) << c.name;
    EXPECT_EQ(load.error, 0) << c.name;
    EXPECT_FALSE(load.font) << c.name;
  }
  // The largest file taken is read whole.
  std::string largest = psf1();
  largest.resize(VGA_FONT_MAX_BYTES, '\0');
  EXPECT_EQ(loadBytes(dir, largest).result, VgaFontResult::Loaded);
}

TEST(VgaFontTest, AFileThatCannotBeReadGivesItsErrno) {
  testing::TempDir dir;
  dir.makeDir("fonts");
  const std::pair<std::string, int> cases[] = {
      {dir.file("missing.psf"), ENOENT},
      {dir.file("fonts"), EISDIR},
      {"/dev/zero", EINVAL},
  };
  for (const auto& [path, error] : cases) {
    const VgaFontLoad load = loadVgaFont(path);
    EXPECT_EQ(load.result, VgaFontResult::CannotRead) << path;
    EXPECT_EQ(load.error, error) << path;
    EXPECT_FALSE(load.font) << path;
  }
}

// Sets or unsets an environment variable for its lifetime.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentScope() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(VgaFontTest, TheVariableNamesAnotherFontFile) {
  testing::TempDir dir;
  dir.write("other.psf", psf2());
  {
    EnvironmentScope scope("VANTOREL_VGA_FONT", dir.file("other.psf").c_str());
    EXPECT_EQ(vgaFontPath(), dir.file("other.psf"));
    const VgaFontLoad load = loadVgaFont(vgaFontPath());
    ASSERT_EQ(load.result, VgaFontResult::Loaded);
    EXPECT_TRUE(isGlyph(*load.font, 0xC4, 4));
  }
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    EnvironmentScope scope("VANTOREL_VGA_FONT", value);
    EXPECT_EQ(vgaFontPath(), "/usr/share/consolefonts/default8x16.psf.gz");
  }
}

// The installed font: every byte has its own glyph, and some glyphs are
// known by their shapes.
TEST(VgaFontTest, TheDefaultFontCoversEveryByteWithItsShape) {
  const VgaFontLoad load = loadVgaFont(vgaFontPath());
  if (load.result == VgaFontResult::CannotRead && load.error == ENOENT) {
    GTEST_SKIP() << "no font at " << vgaFontPath() << " (package console-data); "
                 << VGA_FONT_VARIABLE << " names another";
  }
  ASSERT_EQ(load.result, VgaFontResult::Loaded) << vgaFontPath();
  const VgaFont& font = *load.font;
  for (int ch = 0; ch < 256; ++ch) EXPECT_TRUE(font.hasOwnGlyph(static_cast<std::uint8_t>(ch))) << ch;

  const std::uint8_t* block = font.glyph(0xDB);
  const std::uint8_t* line = font.glyph(0xC4);
  int fullRows = 0;
  int emptyRows = 0;
  for (int r = 0; r < VGA_GLYPH_HEIGHT; ++r) {
    EXPECT_EQ(block[r], 0xFF) << r;
    EXPECT_EQ(font.glyph(0x20)[r], 0) << r;
    EXPECT_EQ(font.glyph(0x00)[r], 0) << r;
    fullRows += line[r] == 0xFF;
    emptyRows += line[r] == 0;
  }
  EXPECT_EQ(fullRows, 1);
  EXPECT_EQ(emptyRows, VGA_GLYPH_HEIGHT - 1);
  // The lower and upper half blocks tile the cell (the VGA splits it 9 + 7).
  const std::uint8_t* lower = font.glyph(0xDC);
  const std::uint8_t* upper = font.glyph(0xDF);
  EXPECT_EQ(lower[0], 0);
  EXPECT_EQ(lower[VGA_GLYPH_HEIGHT - 1], 0xFF);
  for (int r = 0; r < VGA_GLYPH_HEIGHT; ++r) {
    EXPECT_EQ(lower[r] | upper[r], 0xFF) << r;
    EXPECT_EQ(lower[r] & upper[r], 0) << r;
  }
}

}  // namespace
}  // namespace vantorel::viewer
