// Reads arbitrary bytes as a DOSBox configuration and checks the map it
// gives: at most one drive per letter, in letter order, each either mapped
// to a directory or saying why not, with a line of the text; each problem
// names the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/files/dosbox_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  const std::string file = "fuzz.conf";
  const vantorel::DosboxConfig config = vantorel::parseDosboxConfig(text, file, "/base");
  char last = '\0';
  for (const vantorel::DosboxDrive& drive : config.drives) {
    if (drive.letter < 'A' || drive.letter > 'Y' || drive.letter <= last) abort();
    last = drive.letter;
    if (drive.hostPath.empty() == drive.notMapped.empty()) abort();
    if (drive.line < 1 || static_cast<std::size_t>(drive.line) > lines) abort();
    if (drive.file != file) abort();
  }
  for (const std::string& problem : config.problems) {
    if (problem.rfind(file + ":", 0) != 0) abort();
  }
  return 0;
}
