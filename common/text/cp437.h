// Code page 437: the character set of the PC text screen, all 256 glyphs.
//
// Every byte has a glyph, the control bytes included: 0x01-0x1F are the
// smileys, card suits, arrows and the like that the PC's character generator
// shows for them, and 0x7F is the house ⌂. A byte taken from a log or a record
// is therefore always shown as its glyph, never sent to a terminal raw.
//
// The one exception is 0x00: the PC shows NUL as an empty cell, so it is
// displayed as U+0020 SPACE. The reverse mapping gives U+0020 back as 0x20,
// which makes 0x00 the only byte that does not survive a round trip through
// Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::cp437 {

// The Unicode code point shown for a byte.
char32_t toUnicode(std::uint8_t byte);
// The same glyph in UTF-8 (one to three bytes).
std::string_view toUtf8(std::uint8_t byte);
// The byte whose glyph is this code point, if code page 437 has one.
std::optional<std::uint8_t> fromUnicode(char32_t codepoint);

// Code page 437 text as UTF-8, byte by byte through the glyph table.
std::string bytesToUtf8(std::string_view bytes);

// The printable ASCII character nearest a byte's glyph, for output that can
// hold nothing else: letters without their accents, arrows as > < ^ v, line
// drawing as + - | =, shades and blocks as #. ASCII's own printable bytes are
// themselves.
char nearestAscii(std::uint8_t byte);

}  // namespace vantorel::cp437
