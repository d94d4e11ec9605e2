// Help files: the reader both programs use to show their context help.
//
// A help file is read in binary; every line of it ends in CR LF.
//
//   offset  size      content
//      0       4      the index marker line "*I\r\n"
//      4   36 each    index entries, one after the other, up to the end marker
//   after     any     the category texts, each at the offset its entry names
//
// An index entry (HelpIndexEntry), 36 bytes, integers little-endian:
//
//   offset  size  field       meaning
//      0      2   category    the help category number (16 bits; 0 is none)
//      2     30   name        the category's name, NUL-terminated within the
//                             30 bytes (at most 29 characters); bytes after
//                             the NUL are not read, and a name without a NUL
//                             is all 30 bytes
//     32      4   textOffset  file offset of the first line of the text;
//                             -1 (FF FF FF FF) marks the end of the index
//
// The index ends at the first entry whose textOffset is -1 (that entry is no
// category) or at the end of the file, whichever comes first. A file whose
// first line is not the index marker has no categories.
//
// A category's text is the lines from its textOffset on, read in pieces of at
// most 79 bytes, the LF included when it fits: a longer line is handled as
// several lines. A piece that is a whole marker line with its CR LF, letter
// case ignored, is a marker: "*P\r\n" separates two pages, "*E\r\n" ends the
// category, and so does the end of the file. A marker ending in LF alone is
// text. Within the text a keyword stands between two carets: it is shown
// without them and leads to the category of that name (case ignored); two
// carets in a row show one caret. Whether the text is in a keyword carries
// over from one line to the next on a page. A page holds at most 20
// keywords; any after those are shown as plain text.
//
// Errors: a file that cannot be opened gives nullptr; a damaged or cut file
// reads as far as it holds together (a missing category is nullopt, a missing
// page false). Nothing here prints or throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

inline constexpr std::size_t HELP_INDEX_ENTRY_SIZE = 36;
inline constexpr std::size_t HELP_NAME_SIZE = 30;
inline constexpr std::size_t HELP_LINE_PIECE = 79;
inline constexpr std::size_t HELP_MAX_KEYWORDS = 20;
inline constexpr std::int32_t HELP_INDEX_END = -1;
inline constexpr std::string_view HELP_INDEX_MARKER = "*I\r\n";
inline constexpr std::string_view HELP_PAGE_MARKER = "*P\r\n";
inline constexpr std::string_view HELP_END_MARKER = "*E\r\n";
inline constexpr char HELP_KEYWORD_MARK = '^';

// Offsets of the index entry's fields.
inline constexpr std::size_t HELP_ENTRY_CATEGORY = 0;
inline constexpr std::size_t HELP_ENTRY_NAME = 2;
inline constexpr std::size_t HELP_ENTRY_TEXT_OFFSET = 32;

struct HelpIndexEntry {
  std::uint16_t category = 0;
  char name[HELP_NAME_SIZE] = {};
  std::int32_t textOffset = 0;
};

// From and to the 36 bytes of an entry in the file.
HelpIndexEntry decodeHelpIndexEntry(const std::uint8_t* bytes);
void encodeHelpIndexEntry(const HelpIndexEntry& entry, std::uint8_t* bytes);
// The name: up to its NUL, or all 30 bytes when there is none.
std::string_view helpEntryName(const HelpIndexEntry& entry);
// Names and keywords compare without regard to the case of A-Z.
bool sameHelpName(std::string_view a, std::string_view b);

// A keyword on a page: where its first character stands on the page as
// written (row: the lines before it on the page; column: the characters shown
// before it on its line, carets not counted), and its text.
struct HelpKeyword {
  int row = 0;
  int col = 0;
  std::string text;
  friend bool operator==(const HelpKeyword&, const HelpKeyword&) = default;
};

struct HelpPage {
  std::vector<HelpKeyword> keywords;
  // The page ended at "*E" or at the end of the file, not at "*P".
  bool last = false;
};

class HelpFile {
 public:
  // Opens an ordinary file for reading; nullptr when it is missing, not an
  // ordinary file, or cannot be read.
  static std::unique_ptr<HelpFile> open(const std::string& path);
  // Takes the stream over and closes it at the end.
  explicit HelpFile(std::FILE* file);
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;
  ~HelpFile();

  // The index entry of a category, by number or by name; nullopt when the
  // file does not start with the index marker or the index ends without it.
  std::optional<HelpIndexEntry> findCategory(int number);
  std::optional<HelpIndexEntry> findCategory(std::string_view name);

  // Goes to a page of the text that starts at textOffset: page 0 is its
  // start, page n follows its n-th "*P" line. False when the text ends
  // before that page.
  bool seekPage(std::int32_t textOffset, int page);

  // Reads the page from where the file stands to its end, handing each line
  // to show as it is to be shown (carets taken out, line end kept), and
  // gives the page's keywords.
  HelpPage readPage(const std::function<void(std::string_view)>& show);

 private:
  enum class Piece { Text, PageBreak, End };
  // The next piece of a line, as a stream of fgets into a buffer of 80.
  Piece nextPiece(std::string& piece);
  bool atTextOffset(std::int32_t textOffset);
  template <typename Match>
  std::optional<HelpIndexEntry> findEntry(Match match);

  std::FILE* file_;
  // A text offset that cannot be reached reads as an empty text.
  bool ended_ = false;
};

// Splits text lines at their carets, as a page shows them.
class HelpLineScanner {
 public:
  explicit HelpLineScanner(std::size_t maxKeywords = HELP_MAX_KEYWORDS)
      : maxKeywords_(maxKeywords) {}
  // The line as shown; the keywords that begin and end on it are added to
  // keywords (until it holds maxKeywords) with the given row.
  std::string scan(std::string_view line, int row, std::vector<HelpKeyword>& keywords);
  // Whether the text is inside a keyword after the lines scanned so far.
  bool inKeyword() const { return inKeyword_; }

 private:
  std::size_t maxKeywords_;
  bool inKeyword_ = false;
};

}  // namespace vantorel
