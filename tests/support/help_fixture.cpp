/*
 * Builds the bytes of a help file in memory: index entries and texts are gathered side by side,
 * and each entry gets the offset its text will have once the two are joined.
 */
#include "support/help_fixture.h"

namespace vantorel::testing {

std::string helpIndexEntry(int category, std::string_view name, std::uint32_t textOffset) {
  std::string bytes;
  bytes += static_cast<char>(category & 0xFF);
  bytes += static_cast<char>((category >> 8) & 0xFF);
  std::string slot(name.substr(0, 30));
  slot.resize(30, '\0');
  bytes += slot;
  for (int shift = 0; shift < 32; shift += 8)
    bytes += static_cast<char>((textOffset >> shift) & 0xFF);
  return bytes;
}

std::string helpLines(std::initializer_list<std::string_view> lines, std::string_view lineEnd) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += lineEnd;
  }
  return out;
}

std::string helpFile(const std::vector<FixtureCategory>& categories, bool endMarker) {
  std::string index = "*I\r\n";
  // The texts begin after the 4-byte marker and the 36-byte entries: two categories and the end
  // entry give 4 + 36 * 3 = 112, and the second text follows at 112 plus the first one's size.
  std::uint32_t offset =
      static_cast<std::uint32_t>(4 + 36 * (categories.size() + (endMarker ? 1 : 0)));
  std::string texts;
  for (const FixtureCategory& c : categories) {
    index += helpIndexEntry(c.number, c.name, offset);
    offset += static_cast<std::uint32_t>(c.text.size());
    texts += c.text;
  }
  if (endMarker) index += helpIndexEntry(0, "", 0xFFFFFFFF);
  return index + texts;
}

}  // namespace vantorel::testing
