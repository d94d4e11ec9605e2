#include "lister/classify.h"

#include <cstddef>
#include <cstring>

#include "lister/byte_scan.h"

namespace vantorel {
namespace {

// Copies text into a field, cut at the field's room; the field always ends
// with a NUL.
template <std::size_t N>
void setField(char (&field)[N], std::string_view text) {
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  bytes::copyShort<N - 1>(field, text.data(), length);
  field[length] = '\0';
}

// The time hh:mm and its blank come before a sign-on's speed.
constexpr std::size_t SPEED_FROM = 5;
// A speed of fewer digits is right-aligned in this many places, as the usual
// " 2400" and "14400" stand.
constexpr std::size_t SPEED_WIDTH = 5;
constexpr std::size_t DATE_CHARS = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The connect speed: the run of digits that ends at end, the digits nearest
// the end kept when they do not fit.
template <std::size_t N>
void setSpeed(char (&field)[N], std::string_view line, std::size_t end) {
  std::size_t from = end;
  while (from > 0 && end - from < N - 1 && isDigit(line[from - 1])) --from;
  const std::size_t digits = end - from;
  const std::size_t pad = digits < SPEED_WIDTH ? SPEED_WIDTH - digits : 0;
  static_assert(N > SPEED_WIDTH);
  std::memset(field, ' ', SPEED_WIDTH);
  bytes::copyShort<N - 1>(field + pad, line.data() + from, digits);
  field[pad + digits] = '\0';
}

bool startsWithAt(std::string_view line, std::size_t pos, std::string_view word) {
  return line.size() - pos >= word.size() && std::memcmp(line.data() + pos, word.data(),
                                                         word.size()) == 0;
}

constexpr std::size_t CHUNK = 16;
// A chunk looks at the two characters after each of its positions.
constexpr std::size_t LOOKAHEAD = 2;

using bytes::Baseline;
using bytes::is;
using bytes::load;
static_assert(Baseline::WIDTH == CHUNK);

// The lines handed to the searches below are short, and each is searched for
// several words: a library call per search costs more than the search, so the
// places that may start the word are found here sixteen at a time.
// Bit i is set when p[i] is c, for the sixteen places from p.
VANTOREL_ALWAYS_INLINE unsigned placesOf(const char* p, char c) {
  return static_cast<unsigned>(Baseline::bitsOf(is<CHUNK>(load<CHUNK>(p), c)));
}

// Where c first stands in line, as line.find(c) would tell.
VANTOREL_ALWAYS_INLINE std::size_t findByte(std::string_view line, char c) {
  const std::size_t size = line.size();
  if (size >= CHUNK) {
    const char* const p = line.data();
    for (std::size_t at = 0;; at += CHUNK) {
      // The last chunk ends at the line's end and may go over places seen.
      if (at > size - CHUNK) at = size - CHUNK;
      if (const unsigned places = placesOf(p + at, c)) {
        return at + static_cast<std::size_t>(__builtin_ctz(places));
      }
      if (at == size - CHUNK) return std::string_view::npos;
    }
  }
  return line.find(c);
}

// Where c last stands in line, as line.rfind(c) would tell.
VANTOREL_ALWAYS_INLINE std::size_t findByteBack(std::string_view line, char c) {
  const std::size_t size = line.size();
  if (size >= CHUNK) {
    const char* const p = line.data();
    for (std::size_t at = size - CHUNK;; at -= CHUNK) {
      if (const unsigned places = placesOf(p + at, c)) {
        return at + static_cast<std::size_t>(31 - __builtin_clz(places));
      }
      if (at == 0) return std::string_view::npos;
      // The first chunk starts at the line's start and may go over places seen.
      if (at < CHUNK) at = CHUNK;
    }
  }
  return line.rfind(c);
}

// Where word first starts in line, as line.find(word) would tell.
VANTOREL_ALWAYS_INLINE std::size_t findWord(std::string_view line, std::string_view word) {
  const std::size_t size = line.size();
  const std::size_t length = word.size();
  if (length >= 2 && size >= CHUNK + 1) {
    if (length > size) return std::string_view::npos;
    const char* const p = line.data();
    // A chunk reads p[at] to p[at + CHUNK]; no word starts at the last place.
    const std::size_t lastChunk = size - CHUNK - 1;
    for (std::size_t at = 0;; at += CHUNK) {
      if (at > lastChunk) at = lastChunk;
      unsigned starts = placesOf(p + at, word[0]) & placesOf(p + at + 1, word[1]);
      while (starts != 0) {
        const std::size_t pos = at + static_cast<std::size_t>(__builtin_ctz(starts));
        starts &= starts - 1;
        if (pos + length > size) return std::string_view::npos;
        if (std::memcmp(p + pos + 2, word.data() + 2, length - 2) == 0) return pos;
      }
      if (at == lastChunk) return std::string_view::npos;
    }
  }
  return line.find(word);
}

VANTOREL_ALWAYS_INLINE bool contains(std::string_view line, std::string_view word) {
  return findWord(line, word) != std::string_view::npos;
}

// A line is looked at sixteen bytes at a time, in one pass over its blanks.
// (The read loop hands over only the lines that may matter: those that hold
// " on", "PP" or a "*" at position 6; see look_ahead.h.)
//
// The words the sign-on and carrier-drop tests look for all hold a blank, so
// one pass over the blanks of a line answers every one of them: " on locally",
// " at " and " bps on " begin with their blank, and "DROPPING CARRIER" has its
// blank after eight characters. Only a blank followed by "on", "at", "bp" or
// "CA" can start one of them, and few blanks are; the pass finds those sixteen
// positions at a time and checks the words only there. The pass also finds
// the line's first NUL, where the line ends.
struct BlankWords {
  bool onLocally = false;
  bool at = false;
  bool bpsOn = false;
  bool droppingCarrier = false;
};

constexpr std::string_view DROPPING = "DROPPING";
constexpr std::string_view CARRIER = "CARRIER";

// Looks at the word that may start at the blank at pos. Returns true once a
// sign-on is certain.
bool checkBlank(std::string_view line, std::size_t pos, bool wantSignOn, BlankWords& found) {
  const std::size_t next = pos + 1;
  switch (line[next]) {
    case 'o':
      if (startsWithAt(line, next, "on locally")) found.onLocally = true;
      break;
    case 'a':
      if (startsWithAt(line, next, "at ")) found.at = true;
      break;
    case 'b':
      if (startsWithAt(line, next, "bps on ")) found.bpsOn = true;
      break;
    default:  // 'C'
      if (pos >= DROPPING.size() &&
          std::memcmp(line.data() + pos - DROPPING.size(), DROPPING.data(), DROPPING.size()) == 0 &&
          startsWithAt(line, next, CARRIER)) {
        found.droppingCarrier = true;
      }
      break;
  }
  return wantSignOn && (found.onLocally || (found.at && found.bpsOn));
}

// Two masks of the 16 positions from p: bit i of candidates is set when p[i]
// is a blank followed by "on", "at", "bp" or "CA", bit i of nuls when p[i] is a
// NUL. Reads p[0] to p[17].
struct ChunkMasks {
  unsigned candidates;
  unsigned nuls;
};

VANTOREL_ALWAYS_INLINE ChunkMasks chunkMasks(const char* p) {
  const bytes::Bytes<CHUNK> here = load<CHUNK>(p);
  const bytes::Bytes<CHUNK> next = load<CHUNK>(p + 1);
  const bytes::Bytes<CHUNK> after = load<CHUNK>(p + 2);
  auto pair = [&](char a, char b) { return is<CHUNK>(next, a) & is<CHUNK>(after, b); };
  const auto candidates =
      is<CHUNK>(here, ' ') & (pair('o', 'n') | pair('a', 't') | pair('b', 'p') | pair('C', 'A'));
  return {static_cast<unsigned>(Baseline::bitsOf(candidates)),
          static_cast<unsigned>(Baseline::bitsOf(is<CHUNK>(here, '\0')))};
}

// What one pass over a line found: the words, and where the line ends (its
// first NUL, or its size).
struct Scan {
  BlankWords words;
  std::size_t length;
};

// Checks the candidates of a chunk that starts at offset. True when the pass
// is over: a sign-on is certain, or the line ends in this chunk.
VANTOREL_ALWAYS_INLINE bool takeChunk(std::string_view line, std::size_t offset,
                                      ChunkMasks masks, bool wantSignOn, Scan& scan) {
  if ((masks.candidates | masks.nuls) == 0) return false;  // the usual chunk
  bool over = false;
  if (masks.nuls != 0) {
    const unsigned nul = static_cast<unsigned>(__builtin_ctz(masks.nuls));
    scan.length = offset + nul;
    masks.candidates &= (1u << nul) - 1;
    over = true;
  }
  while (masks.candidates != 0) {
    const std::size_t pos = offset + static_cast<std::size_t>(__builtin_ctz(masks.candidates));
    masks.candidates &= masks.candidates - 1;
    // No word holds a NUL, so a word never matches across the line's end.
    if (checkBlank(line, pos, wantSignOn, scan.words)) return true;
  }
  return over;
}

VANTOREL_ALWAYS_INLINE Scan scanLine(std::string_view line, bool wantSignOn) {
  Scan scan{{}, line.size()};
  const char* const begin = line.data();
  const std::size_t size = line.size();
  if (size < CHUNK + LOOKAHEAD) {
    // A short line from a copy with zeros after its end: a zero is neither a
    // blank nor a letter, and the zeros past the end are no NULs of the line.
    char copy[3 * CHUNK] = {};
    if (size > 0) std::memcpy(copy, begin, size);
    for (std::size_t offset = 0; offset < size; offset += CHUNK) {
      ChunkMasks masks = chunkMasks(copy + offset);
      if (size - offset < CHUNK) masks.nuls &= (1u << (size - offset)) - 1;
      if (takeChunk(line, offset, masks, wantSignOn, scan)) break;
    }
    return scan;
  }
  std::size_t offset = 0;
  for (; offset + CHUNK + LOOKAHEAD <= size; offset += CHUNK) {
    if (takeChunk(line, offset, chunkMasks(begin + offset), wantSignOn, scan)) return scan;
  }
  // The rest from the chunk that ends two before the line's end, less the
  // positions already seen. No word starts in the last two positions; they
  // are tested for a NUL by themselves.
  const std::size_t last = size - CHUNK - LOOKAHEAD;
  const unsigned seen = (1u << (offset - last)) - 1;
  ChunkMasks masks = chunkMasks(begin + last);
  masks.candidates &= ~seen;
  masks.nuls &= ~seen;
  if (!takeChunk(line, last, masks, wantSignOn, scan)) {
    if (begin[size - 2] == '\0') {
      scan.length = size - 2;
    } else if (begin[size - 1] == '\0') {
      scan.length = size - 1;
    }
  }
  return scan;
}

// The line as a C string: up to its first NUL.
VANTOREL_ALWAYS_INLINE std::string_view upToNul(std::string_view line) {
  return line.substr(0, findByte(line, '\0'));
}

bool isConnectDetails(std::string_view line) {
  return line.size() > 6 && line[6] == '*' && contains(line, "Databits") &&
         contains(line, "ANSI") && contains(line, "MNP") && contains(line, "CONF");
}

// The name at from: up to the next blank, the line's newline or its end.
// Returns where the name ends.
std::size_t nameEnd(std::string_view line, std::size_t from) {
  std::size_t end = from;
  for (; end + CHUNK <= line.size(); end += CHUNK) {
    const unsigned stops = placesOf(line.data() + end, ' ') | placesOf(line.data() + end, '\n');
    if (stops != 0) return end + static_cast<std::size_t>(__builtin_ctz(stops));
  }
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return end;
}

}  // namespace

LineKind classifyLine(std::string_view line, CallerInfo& caller) {
  const bool signOnPosition = line.size() > 2 && line[2] == ':';
  const Scan scan = scanLine(line, signOnPosition);
  const BlankWords& words = scan.words;
  // A sign-on's words lie beyond position 2, so its ':' comes before any NUL.
  if (signOnPosition && (words.onLocally || (words.at && words.bpsOn))) return LineKind::SignOn;
  line = line.substr(0, scan.length);
  if (isConnectDetails(line)) return LineKind::ConnectDetails;
  if (words.droppingCarrier) {
    setField(caller.dropTime, line.substr(0, 5));
    return LineKind::CarrierDrop;
  }
  return LineKind::None;
}

SignOnResult takeSignOn(std::string_view line, CallerInfo& caller) {
  line = upToNul(line);
  // The speed: the digits that end in the first "00 " after the time.
  const std::size_t zeros = SPEED_FROM < line.size()
                                ? findWord(line.substr(SPEED_FROM), "00 ")
                                : std::string_view::npos;
  if (zeros != std::string_view::npos) {
    setSpeed(caller.connectSpeed, line, SPEED_FROM + zeros + 2);
  } else if (contains(line, "locally")) {
    setField(caller.connectSpeed, "locally");
  } else {
    return SignOnResult::CouldNotFigureOut;
  }

  // The names and the date only when a "[" stands in the first 80 characters.
  if (findByte(line.substr(0, 80), '[') == std::string_view::npos) return SignOnResult::SpeedTaken;

  // The first name always starts at position 6, wherever the "[" is.
  const std::size_t firstFrom = line.size() > 6 ? 6 : line.size();
  const std::size_t firstEnd = nameEnd(line, firstFrom);
  setField(caller.firstName, line.substr(firstFrom, firstEnd - firstFrom));
  if (firstEnd < line.size() && line[firstEnd] == ' ') {
    const std::size_t lastFrom = firstEnd + 1;
    setField(caller.lastName, line.substr(lastFrom, nameEnd(line, lastFrom) - lastFrom));
  } else {
    caller.lastName[0] = '\0';
  }

  // The date: up to 8 characters from two past the last comma, ending at the
  // line's newline.
  const std::size_t comma = findByteBack(line, ',');
  if (comma != std::string_view::npos) {
    const std::size_t from = comma + 2;
    const std::string_view date = from < line.size() ? line.substr(from, DATE_CHARS) : "";
    setField(caller.callDate, date.substr(0, date.find('\n')));
  }
  return SignOnResult::CallerTaken;
}

void takeConnectDetails(std::string_view line, CallerInfo& caller) {
  line = upToNul(line);
  setField(caller.mnpFlag, contains(line, "MNP:Y") ? "Y" : "N");
  setField(caller.ansiFlag, contains(line, "Detected:Y") ? "Y" : "N");
}

}  // namespace vantorel
