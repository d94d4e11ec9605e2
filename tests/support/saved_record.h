// Configuration records as the editor saves them, for tests that need one.
#pragma once

#include <string>
#include <string_view>

#include "common/formats/record.h"

namespace vantorel::testing {

// The editor's defaults for a node, every form field blank-padded to its
// width as a save stores it, and the given addOverlay.
ConfigRecord savedRecord(std::string_view nodeId = "001", char addOverlay = 'O');

// Puts a form field in, blank-padded to the slot's width (its room less the
// NUL and any spare byte), as the editor's form does.
template <std::size_t N>
void setFormField(char (&slot)[N], std::string_view text, std::size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  setSlot(slot, padded);
}

// The record's 205 bytes as they stand in the file.
std::string recordBytes(const ConfigRecord& record);

}  // namespace vantorel::testing
