// UTF-8 encoding and decoding.
//
// Errors: decodeUtf8 returns a status (Valid, Incomplete, Invalid); nothing
// here throws or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';
inline constexpr std::size_t MAX_SEQUENCE = 4;

enum class DecodeStatus : std::uint8_t {
  Valid,       // codepoint holds the character, length its 1-4 bytes
  Incomplete,  // all of bytes is a proper prefix of a valid sequence
  Invalid,     // bytes[0] starts no character, or the sequence breaks
};

struct Decoded {
  DecodeStatus status = DecodeStatus::Invalid;
  char32_t codepoint = 0;  // Valid only
  // Valid: the sequence's length. Incomplete: bytes.size(). Invalid: the
  // bytes before the one that breaks the sequence (at least 1); a caller
  // that resynchronises byte by byte skips just one.
  std::size_t length = 0;
};

// Decodes the character at the start of bytes. Overlong forms, surrogates
// (U+D800-U+DFFF) and values past U+10FFFF are invalid: they are rejected as
// soon as the second byte shows them, so that an incomplete sequence can
// always still become a character. Empty input is Incomplete of length 0.
Decoded decodeUtf8(std::string_view bytes);

// The character at the start of non-empty bytes and its length, or
// REPLACEMENT_CHARACTER of length 1 where no valid sequence starts (an
// incomplete one included): how text of unchecked encoding is shown.
inline char32_t decodeReplacing(std::string_view bytes, std::size_t& length) {
  const Decoded decoded = decodeUtf8(bytes);
  if (decoded.status == DecodeStatus::Valid) {
    length = decoded.length;
    return decoded.codepoint;
  }
  length = 1;
  return REPLACEMENT_CHARACTER;
}

// Encodes a Unicode scalar value (not a surrogate, at most U+10FFFF) into
// out; returns the number of bytes written (1-4).
constexpr std::size_t encodeUtf8(char32_t codepoint, char (&out)[MAX_SEQUENCE]) {
  // Each cast keeps 8 bits: the shifted value is masked or below 0x100.
  if (codepoint < 0x80) {
    out[0] = static_cast<char>(codepoint);
    return 1;
  }
  if (codepoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
    out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
    return 2;
  }
  if (codepoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | ((codepoint >> 18) & 0x07));
  out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
  return 4;
}

// Appends the UTF-8 of a Unicode scalar value.
void appendUtf8(std::string& out, char32_t codepoint);

}  // namespace vantorel::utf8
