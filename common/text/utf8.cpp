#include "common/text/utf8.h"

namespace vantorel::utf8 {

namespace {

// The sequence length a lead byte announces; 0 for a byte that leads none
// (ASCII is handled before, 0x80-0xC1 and 0xF5-0xFF lead nothing).
std::size_t sequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte a lead byte allows: the ranges exclude overlong forms,
// surrogates and values past U+10FFFF.
bool fitsAfterLead(std::uint8_t lead, std::uint8_t second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return second >= 0x80 && second <= 0xBF;
}

}  // namespace

Decoded decodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {DecodeStatus::Incomplete, 0, 0};
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {DecodeStatus::Valid, lead, 1};
  const std::size_t length = sequenceLength(lead);
  if (length == 0) return {DecodeStatus::Invalid, 0, 1};
  // The payload bits of the lead: 5, 4 or 3 for a 2-, 3- or 4-byte sequence.
  char32_t codepoint = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return {DecodeStatus::Incomplete, 0, k};
    const std::uint8_t next = byte(k);
    if (k == 1 ? !fitsAfterLead(lead, next) : (next & 0xC0) != 0x80) {
      return {DecodeStatus::Invalid, 0, k};
    }
    codepoint = codepoint << 6 | (next & 0x3Fu);
  }
  return {DecodeStatus::Valid, codepoint, length};
}

void appendUtf8(std::string& out, char32_t codepoint) {
  char bytes[MAX_SEQUENCE];
  out.append(bytes, encodeUtf8(codepoint, bytes));
}

}  // namespace vantorel::utf8
