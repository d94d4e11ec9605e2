// Help files for tests, laid out byte by byte here, independently of the
// reader and of the help compiler under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testing {

// The 36 bytes of an index entry: category (2, little-endian), name (30,
// NUL-padded; a name of 30 characters fills them), text offset (4,
// little-endian).
std::string helpIndexEntry(int category, std::string_view name, std::uint32_t textOffset);

// Lines joined, each ending in lineEnd.
std::string helpLines(std::initializer_list<std::string_view> lines,
                      std::string_view lineEnd = "\r\n");

struct FixtureCategory {
  int number;
  std::string name;
  std::string text;  // the bytes at the category's offset, markers included
};

// "*I\r\n", an entry per category with its text's offset, the end entry
// (offset FF FF FF FF) unless endMarker is false, then the texts in order.
std::string helpFile(const std::vector<FixtureCategory>& categories, bool endMarker = true);

}  // namespace vantorel::testing
