// UTF-8 for the names of files, which Linux keeps as bytes that are mostly,
// but not always, UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel::viewer {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The code point of the UTF-8 sequence at text[at] and its length; a byte
// that starts no valid sequence (overlong, a surrogate, cut short, past
// U+10FFFF) is REPLACEMENT_CHARACTER of length 1.
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

void appendUtf8(std::string& out, char32_t codepoint);

}  // namespace vantorel::viewer
