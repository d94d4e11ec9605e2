// Reading a Screen back in tests: attribute runs, a patterned screen that
// shows any cell a window failed to give back, and a printable dump of a
// region for failure messages.
#pragma once

#include <string>

#include "common/screen/screen.h"

namespace vantorel::test {

// The attributes of columns [col, col + count) of a row, one byte each.
std::string attrText(const kit::Screen& screen, int row, int col, int count);

// Fills every cell with a character and attribute that depend on its place.
void fillPattern(kit::Screen& screen);

// Rows top-bottom, columns left-right, one line per row: the characters
// (bytes outside printable ASCII as '.') and then the attributes in hex.
std::string dump(const kit::Screen& screen, int top, int left, int bottom, int right);

// The cp437 bytes as a std::string (for comparing with Screen::text).
std::string bytes(std::initializer_list<int> values);

}  // namespace vantorel::test
