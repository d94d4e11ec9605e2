// Arbitrary help files read through the reader and shown in the help window
// under arbitrary keys.
//
// Input: one byte whose low five bits are the number of keys and whose bit 5
// makes the display monochrome; that many bytes, each choosing a key; two
// bytes of help category, little-endian; the rest is the help file.
//
// The reader must keep its promises on every page it reaches (at most 20
// keywords, each standing in its line as shown), and the help window must
// always end, giving back the screen, the cursor and the current category.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/formats/help_file.h"
#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"

namespace {

using namespace vantorel;
using namespace vantorel::kit;

constexpr KeyCode KEYS[] = {key::ESC,  key::ENTER, key::PGUP, key::PGDN, key::UP,
                            key::DOWN, key::LEFT,  key::RIGHT, key::HOME, key::END,
                            key::F1,   key::TAB};
constexpr int MAX_PAGES = 64;

std::string directory;
// The fuzzer's own directory, where its corpus paths lead.
int startDirectory = -1;

void checkReader(int category) {
  std::unique_ptr<HelpFile> file = HelpFile::open("VANTOSET.HLP");
  if (!file) std::abort();
  const std::optional<HelpIndexEntry> entry = file->findCategory(category);
  if (!entry) return;
  if (entry->category != category) std::abort();
  for (int n = 0; n < MAX_PAGES && file->seekPage(entry->textOffset, n); ++n) {
    std::vector<std::string> lines;
    const HelpPage page = file->readPage([&](std::string_view line) {
      if (line.size() > HELP_LINE_PIECE) std::abort();
      lines.emplace_back(line);
    });
    if (page.keywords.size() > HELP_MAX_KEYWORDS) std::abort();
    for (const HelpKeyword& keyword : page.keywords) {
      if (keyword.text.empty() || keyword.row < 0 ||
          keyword.row >= static_cast<int>(lines.size()) || keyword.col < 0)
        std::abort();
      const std::string& line = lines[keyword.row];
      if (keyword.col + keyword.text.size() > line.size() ||
          line.compare(keyword.col, keyword.text.size(), keyword.text) != 0)
        std::abort();
      // Every keyword can be looked up; the file then stands elsewhere.
      file->findCategory(keyword.text);
    }
    if (page.last && file->seekPage(entry->textOffset, n + 1)) std::abort();
  }
}

void checkWindow(int category, const std::vector<KeyCode>& keys, bool monochrome) {
  MemoryPort port;
  port.setKeepAllFrames(false);
  port.setMonochrome(monochrome);
  Kit kit(port);
  for (int r = 0; r < SCREEN_ROWS; ++r)
    for (int c = 0; c < SCREEN_COLS; ++c)
      kit.screen().at(r, c) = Cell{static_cast<std::uint8_t>(r * 80 + c), 0x1E};
  kit.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  kit.gotoxy(2, 5);
  kit.defineHelp("VANTOSET.HLP", key::F1, 0x79, 0x70, 0x7F, 0x74, [&] { kit.addShadow(); });
  kit.setHelpCategory(category);
  const Screen before = kit.screen();
  port.key(key::F1);
  for (KeyCode k : keys) port.key(k);
  port.key(asciiKey('z'));
  // Help ends by the script's keys or by the ESC that an empty script gives.
  while (!port.scriptDone()) kit.getKey();
  if (!(kit.screen() == before) || kit.helpCategory() != category || kit.windowCount() != 1)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vantorel-help-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  directory = pattern;
  startDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startDirectory < 0) std::abort();
  atexit([] {
    unlink((directory + "/VANTOSET.HLP").c_str());
    rmdir(directory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int keyCount = data[0] & 0x1F;
  const bool monochrome = (data[0] & 0x20) != 0;
  if (size < 1 + static_cast<std::size_t>(keyCount) + 2) return 0;
  std::vector<KeyCode> keys;
  for (int i = 0; i < keyCount; ++i) keys.push_back(KEYS[data[1 + i] % std::size(KEYS)]);
  const std::uint8_t* rest = data + 1 + keyCount;
  const int category = rest[0] | rest[1] << 8;
  const std::size_t fileSize = size - 1 - keyCount - 2;

  // The help file is looked for in the current directory.
  if (chdir(directory.c_str()) != 0) std::abort();
  std::FILE* file = std::fopen("VANTOSET.HLP", "wb");
  if (file == nullptr) std::abort();
  if (fileSize > 0 && std::fwrite(rest + 2, 1, fileSize, file) != fileSize) std::abort();
  std::fclose(file);

  checkReader(category);
  checkWindow(category, keys, monochrome);
  if (fchdir(startDirectory) != 0) std::abort();
  return 0;
}
