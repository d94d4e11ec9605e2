/*
 * Reads help straight from one open stream and caches nothing. A search walks the index from the
 * start of the file, and the entry it gives holds the offset that seekPage needs; readPage then
 * reads on from there. Searches, seeks and page reads share the stream position, so a search
 * between seekPage and readPage would lose the page. Text passes through nextPiece, which tells
 * markers from lines, and then through a scanner that takes out the carets and collects keywords.
 */
#include "common/formats/help_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <new>

#include "common/files/file.h"
#include "common/text/ascii.h"
#include "common/text/fixed_text.h"

namespace vantorel {

namespace {

bool isMarker(std::string_view piece, std::string_view marker) {
  return sameHelpName(piece, marker);
}

// The line end of a piece (CR LF, or LF alone), which is never part of a
// keyword.
std::size_t lineEndLength(std::string_view line) {
  // A CR without its LF counts as text. A line of 78 characters with CR LF is 80 bytes, so its
  // first piece ends in the CR and the LF comes alone in the next.
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") return 2;
  if (!line.empty() && line.back() == '\n') return 1;
  return 0;
}

}  // namespace

HelpIndexEntry decodeHelpIndexEntry(const std::uint8_t* bytes) {
  HelpIndexEntry entry;
  entry.category = static_cast<std::uint16_t>(bytes[HELP_ENTRY_CATEGORY] |
                                              bytes[HELP_ENTRY_CATEGORY + 1] << 8);
  for (std::size_t i = 0; i < HELP_NAME_SIZE; ++i)
    entry.name[i] = static_cast<char>(bytes[HELP_ENTRY_NAME + i]);
  const std::uint8_t* offset = bytes + HELP_ENTRY_TEXT_OFFSET;
  // Each byte is widened first, since a byte of 0x80 or more shifted by 24 would overflow an int.
  // FF FF FF FF comes out as -1, the end mark.
  const std::uint32_t raw = static_cast<std::uint32_t>(offset[0]) |
                            static_cast<std::uint32_t>(offset[1]) << 8 |
                            static_cast<std::uint32_t>(offset[2]) << 16 |
                            static_cast<std::uint32_t>(offset[3]) << 24;
  entry.textOffset = static_cast<std::int32_t>(raw);
  return entry;
}

void encodeHelpIndexEntry(const HelpIndexEntry& entry, std::uint8_t* bytes) {
  bytes[HELP_ENTRY_CATEGORY] = static_cast<std::uint8_t>(entry.category & 0xFF);
  bytes[HELP_ENTRY_CATEGORY + 1] = static_cast<std::uint8_t>(entry.category >> 8);
  for (std::size_t i = 0; i < HELP_NAME_SIZE; ++i)
    bytes[HELP_ENTRY_NAME + i] = static_cast<std::uint8_t>(entry.name[i]);
  const auto raw = static_cast<std::uint32_t>(entry.textOffset);
  // Low byte first: an offset of 0x1234 is stored as 34 12 00 00.
  for (std::size_t i = 0; i < 4; ++i)
    bytes[HELP_ENTRY_TEXT_OFFSET + i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

std::string_view helpEntryName(const HelpIndexEntry& entry) { return slotText(entry.name); }

bool sameHelpName(std::string_view a, std::string_view b) {
  return ascii::equalIgnoringCase(a, b);
}

// --- the file ----------------------------------------------------------------------

std::unique_ptr<HelpFile> HelpFile::open(const std::string& path) {
  // Opened without waiting, so that a pipe or a device standing under the
  // help file's name is turned away rather than read from.
  const int fd = openRegularFile(path, O_RDONLY);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  try {
    return std::make_unique<HelpFile>(file);
  } catch (const std::bad_alloc&) {
    // The constructor never ran, so nothing else owns the stream; closing it closes fd too.
    std::fclose(file);
    return nullptr;
  }
}

HelpFile::HelpFile(std::FILE* file) : file_(file) {}

HelpFile::~HelpFile() {
  if (file_ != nullptr) std::fclose(file_);
}

HelpFile::Piece HelpFile::nextPiece(std::string& piece) {
  piece.clear();
  if (ended_) return Piece::End;
  int ch;
  // The size is tested before getc, so a full piece takes no byte from the next one: a line of 102
  // bytes gives pieces of 79 and 23.
  while (piece.size() < HELP_LINE_PIECE && (ch = std::getc(file_)) != EOF) {
    piece += static_cast<char>(ch);
    if (ch == '\n') break;
  }
  if (piece.empty()) return Piece::End;
  if (isMarker(piece, HELP_PAGE_MARKER)) return Piece::PageBreak;
  if (isMarker(piece, HELP_END_MARKER)) return Piece::End;
  return Piece::Text;
}

bool HelpFile::atTextOffset(std::int32_t textOffset) {
  ended_ = textOffset < 0 || std::fseek(file_, textOffset, SEEK_SET) != 0;
  return !ended_;
}

template <typename Match>
std::optional<HelpIndexEntry> HelpFile::findEntry(Match match) {
  if (!atTextOffset(0)) return std::nullopt;
  std::string first;
  // The marker piece takes exactly 4 bytes, which leaves the stream on the first entry.
  if (nextPiece(first) != Piece::Text || !isMarker(first, HELP_INDEX_MARKER)) return std::nullopt;
  std::array<std::uint8_t, HELP_INDEX_ENTRY_SIZE> bytes;
  while (std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size()) {
    const HelpIndexEntry entry = decodeHelpIndexEntry(bytes.data());
    // Tested before match, so the end entry is never returned, whatever its category or name
    // holds. Of duplicates, the first in the index wins.
    if (entry.textOffset == HELP_INDEX_END) break;
    if (match(entry)) return entry;
  }
  return std::nullopt;
}

std::optional<HelpIndexEntry> HelpFile::findCategory(int number) {
  return findEntry([number](const HelpIndexEntry& e) { return e.category == number; });
}

std::optional<HelpIndexEntry> HelpFile::findCategory(std::string_view name) {
  return findEntry(
      [name](const HelpIndexEntry& e) { return sameHelpName(helpEntryName(e), name); });
}

bool HelpFile::seekPage(std::int32_t textOffset, int page) {
  // The result can be ignored: an offset that cannot be reached sets ended_, so page 0 still gives
  // true and reads as empty, while a later page meets End and gives false.
  atTextOffset(textOffset);
  std::string piece;
  for (int passed = 0; passed < page;) {
    switch (nextPiece(piece)) {
      case Piece::Text:
        break;
      case Piece::PageBreak:
        ++passed;
        break;
      case Piece::End:
        return false;
    }
  }
  return true;
}

HelpPage HelpFile::readPage(const std::function<void(std::string_view)>& show) {
  HelpPage page;
  // A new scanner for each page, so a keyword left open on one page does not swap opening and
  // closing carets on the next.
  HelpLineScanner scanner;
  std::string piece;
  for (int row = 0;; ++row) {
    const Piece kind = nextPiece(piece);
    if (kind == Piece::PageBreak) return page;
    if (kind == Piece::End) {
      page.last = true;
      return page;
    }
    // The text lives only until show returns, so show must copy what it wants to keep. Rows count
    // pieces, so a line longer than 79 bytes takes more than one.
    show(scanner.scan(piece, row, page.keywords));
  }
}

// --- carets ---------------------------------------------------------------------------

std::string HelpLineScanner::scan(std::string_view line, int row,
                                  std::vector<HelpKeyword>& keywords) {
  const std::string_view end = line.substr(line.size() - lineEndLength(line));
  line.remove_suffix(end.size());
  std::string shown;
  shown.reserve(line.size() + end.size());
  // A keyword counts only when it is opened and closed on this line.
  bool opened = false;
  // Measured in shown characters: "See ^Menu^ now" becomes "See Menu now" with the keyword "Menu"
  // at column 4.
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != HELP_KEYWORD_MARK) {
      shown += line[i];
      continue;
    }
    // Pairs are taken from the left, inside a keyword too: "^^^A^" shows "^A" with the keyword "A"
    // at column 1.
    if (i + 1 < line.size() && line[i + 1] == HELP_KEYWORD_MARK) {
      shown += HELP_KEYWORD_MARK;
      ++i;
      continue;
    }
    // A caret that closes a keyword from an earlier line finds opened false, so it changes the
    // state but adds no keyword.
    inKeyword_ = !inKeyword_;
    if (inKeyword_) {
      opened = true;
      start = shown.size();
    } else if (opened) {
      opened = false;
      if (shown.size() > start && keywords.size() < maxKeywords_) {
        try {
          keywords.push_back(HelpKeyword{row, static_cast<int>(start), shown.substr(start)});
        } catch (const std::bad_alloc&) {
          // Shown as text, but not selectable.
        }
      }
    }
  }
  shown += end;
  return shown;
}

}  // namespace vantorel
