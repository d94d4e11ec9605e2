/*
 * Converts between UTF-8 bytes and code points one character at a time, keeping no state between
 * calls. Decoding answers malformed input with a length of 1, so a caller that advances by the
 * length steps over one bad byte and tries again at the next.
 */
#include "viewer/utf8.h"

namespace vantorel::viewer {

// at must be below text.size(): the lead byte is read before any length check.
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t size;
  char32_t codepoint;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, codepoint = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, codepoint = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, codepoint = lead & 0x07, least = 0x10000;
  } else {
    return REPLACEMENT_CHARACTER;
  }
  // Must come before the loop, which reads up to size - 1 bytes past the lead.
  if (at + size > text.size()) return REPLACEMENT_CHARACTER;
  for (std::size_t k = 1; k < size; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return REPLACEMENT_CHARACTER;
    codepoint = codepoint << 6 | (byte(at + k) & 0x3F);
  }
  // 0xC1 0xBF decodes to 0x7F, below the two-byte least of 0x80, so it is refused as overlong.
  if (codepoint < least || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
    return REPLACEMENT_CHARACTER;
  }
  length = size;
  return codepoint;
}

void appendUtf8(std::string& out, char32_t codepoint) {
  if (codepoint < 0x80) {
    out += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (codepoint >> 6));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else if (codepoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codepoint >> 12));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codepoint >> 18));
    out += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
}

}  // namespace vantorel::viewer
