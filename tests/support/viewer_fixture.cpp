/*
 * Runs display file bytes through the viewer's converter by way of two scratch files, since
 * convertDisplayFile works on descriptors, and hands back what it wrote as a string. The other
 * functions prepare what a test compares that with: a fixture is loaded as it stands, its readable
 * escapes become real control bytes, and its UTF-8 glyphs can then be turned into code page 437.
 * Trouble on the way is recorded as a failure of the running test, not thrown, so a caller still
 * gets a string back.
 */
#include "support/viewer_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/text/cp437.h"
#include "common/text/utf8.h"

namespace vantorel::testing {

namespace {

// An unnamed file that goes with its stream.
struct ScratchFile {
  std::FILE* file = std::tmpfile();
  ~ScratchFile() {
    if (file) std::fclose(file);
  }
  // Needs an open stream, which is why convertedText leaves early when either tmpfile() gave null.
  int fd() const { return fileno(file); }
};

}  // namespace

std::string convertedText(std::string_view fileBytes, viewer::Format format,
                          std::string_view title, const viewer::ConversionOptions& options) {
  ScratchFile input;
  ScratchFile output;
  if (!input.file || !output.file) {
    ADD_FAILURE() << "no scratch file";
    return "";
  }
  // Writing through the descriptor leaves its offset at the end, so without the seek that follows
  // the converter would find nothing to read.
  EXPECT_EQ(::write(input.fd(), fileBytes.data(), fileBytes.size()),
            static_cast<ssize_t>(fileBytes.size()));
  ::lseek(input.fd(), 0, SEEK_SET);
  const viewer::ConversionResult done = viewer::convertDisplayFile(input.fd(), output.fd(), format, title, options);
  EXPECT_EQ(done.readError, 0);
  EXPECT_EQ(done.writeError, 0);
  std::string text;
  ::lseek(output.fd(), 0, SEEK_SET);
  char block[65536];
  for (ssize_t got; (got = ::read(output.fd(), block, sizeof block)) > 0;) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

std::string viewerFixture(std::string_view name) {
  const std::string path = std::string(VANTOREL_FIXTURE_DIR) + "/viewer/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "no fixture " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ansiFromFixture(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text or stands before another character is kept, so "\e[0m"
    // becomes ESC and "[0m" while "\x" stays as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'e') {
      out += '\033';
      ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string cp437FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    const char32_t codepoint = utf8::decodeReplacing(text.substr(i), length);
    // The control characters the text keeps (ESC of a sequence, CR, LF) stay.
    const auto byte = codepoint < 0x20 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(codepoint))
                                       : cp437::fromUnicode(codepoint);
    if (!byte) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(codepoint) << " at " << std::dec
                    << i << " is no code page 437 glyph";
      return out;
    }
    out += static_cast<char>(*byte);
    i += length;
  }
  return out;
}

}  // namespace vantorel::testing
