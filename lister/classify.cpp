#include "lister/classify.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/files/dos_text.h"
#include "lister/byte_scan.h"

namespace vantorel {
namespace {

using namespace bytes;

constexpr std::size_t NOT_FOUND = std::string_view::npos;

// Where a sign-on has its ':' and a connect-details line its '*'.
constexpr std::size_t COLON_POSITION = 2;
constexpr std::size_t STAR_POSITION = 6;
// The time hh:mm and its blank come before a sign-on's speed.
constexpr std::size_t SPEED_FROM = 5;
// A speed of fewer digits is right-aligned in this many places, as the usual
// " 2400" and "14400" stand.
constexpr std::size_t SPEED_WIDTH = 5;
// The "[" that gates the names stands within this many characters.
constexpr std::size_t BRACKET_WITHIN = 80;
constexpr std::size_t FIRST_NAME_FROM = 6;
constexpr std::size_t DATE_CHARS = 8;
constexpr std::size_t DROP_TIME_CHARS = 5;

// Copies text into a field, cut at the field's room; the field always ends
// with a NUL.
template <std::size_t N>
VANTOREL_ALWAYS_INLINE void setField(char (&field)[N], std::string_view text) {
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  copyShort<N - 1>(field, text.data(), length);
  field[length] = '\0';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How many of the characters just before end are digits, counted back from
// end, at most most. The eight before it are looked at together: a byte that
// is a digit becomes 0 to 9 by the exclusive or; to one of 10 or more (its
// high bit aside) 0x76 adds the high bit, and a byte with the high bit is no
// digit either, so the high bit of each byte tells "not a digit", with no
// carry between bytes. The byte just before end is the highest one.
VANTOREL_ALWAYS_INLINE std::size_t digitsBefore(std::string_view line, std::size_t end,
                                                std::size_t most) {
  std::size_t digits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (end >= 8 && most >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, line.data() + end - 8, 8);
      constexpr std::uint64_t ZEROS = 0x3030303030303030;
      constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7F;
      constexpr std::uint64_t PAST_NINE = 0x7676767676767676;
      constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
      const std::uint64_t values = eight ^ ZEROS;
      const std::uint64_t notDigits = (((values & LOW_BITS) + PAST_NINE) | values) & HIGH_BITS;
      if (notDigits != 0) return static_cast<std::size_t>(std::countl_zero(notDigits)) / 8;
      digits = 8;
    }
  }
  while (digits < most && digits < end && isDigit(line[end - digits - 1])) ++digits;
  return digits;
}

// The connect speed: the run of digits that ends at end, the digits nearest
// the end kept when they do not fit.
template <std::size_t N>
VANTOREL_ALWAYS_INLINE void setSpeed(char (&field)[N], std::string_view line, std::size_t end) {
  const std::size_t digits = digitsBefore(line, end, N - 1);
  const std::size_t from = end - digits;
  const std::size_t pad = digits < SPEED_WIDTH ? SPEED_WIDTH - digits : 0;
  static_assert(N > SPEED_WIDTH);
  std::memset(field, ' ', SPEED_WIDTH);
  copyShort<N - 1>(field + pad, line.data() + from, digits);
  field[pad + digits] = '\0';
}

VANTOREL_ALWAYS_INLINE bool startsWithAt(std::string_view line, std::size_t pos,
                                         std::string_view word) {
  return line.size() - pos >= word.size() &&
         std::memcmp(line.data() + pos, word.data(), word.size()) == 0;
}

// --- one pass over a line -------------------------------------------------------
//
// A line is looked at WIDTH bytes at a time, each byte with the two after it,
// and every test and taking needs only what that one pass finds. The words
// of the sign-on and carrier-drop tests all hold a blank: " on locally",
// " at " and " bps on " begin with it, and "DROPPING CARRIER" has it after
// eight characters, so only a blank followed by "on", "at", "bp" or "CA" can
// start one of them; the pass finds those places and checks the words only
// there. The pass also finds the line's first NUL, where the line ends (no
// word holds a NUL, so none matches across it), and either what a sign-on's
// taking needs (the first "00 " after the time, the first "[" and the last
// comma) or, for a line with its "*" at position 6, the connect-details
// words, found like the others by their first two letters.

// What the pass found. Places count from the line's start.
struct LineFacts {
  std::size_t length = 0;  // up to the first NUL
  bool onLocally = false;
  bool at = false;
  bool bpsOn = false;
  bool droppingCarrier = false;
  // Looked for only in the pass for connect details.
  bool databits = false;
  bool ansi = false;
  bool mnp = false;
  bool conf = false;
  bool mnpOn = false;         // "MNP:Y"
  bool ansiDetected = false;  // "Detected:Y"
  // Looked for only in the other pass.
  std::size_t speedZeros = NOT_FOUND;  // the first "00 " from SPEED_FROM
  std::size_t bracket = NOT_FOUND;     // the first "["
  std::size_t lastComma = NOT_FOUND;
};

constexpr std::string_view DROPPING = "DROPPING";
constexpr std::string_view CARRIER = "CARRIER";

// The word that may start at the blank at pos.
VANTOREL_ALWAYS_INLINE void checkBlank(std::string_view line, std::size_t pos, LineFacts& facts) {
  const std::size_t next = pos + 1;
  switch (line[next]) {
    case 'o':
      if (startsWithAt(line, next, "on locally")) facts.onLocally = true;
      break;
    case 'a':
      if (startsWithAt(line, next, "at ")) facts.at = true;
      break;
    case 'b':
      if (startsWithAt(line, next, "bps on ")) facts.bpsOn = true;
      break;
    default:  // 'C'
      if (pos >= DROPPING.size() &&
          std::memcmp(line.data() + pos - DROPPING.size(), DROPPING.data(), DROPPING.size()) == 0 &&
          startsWithAt(line, next, CARRIER)) {
        facts.droppingCarrier = true;
      }
      break;
  }
}

// The connect-details word that may start at pos.
VANTOREL_ALWAYS_INLINE void checkConnectWord(std::string_view line, std::size_t pos,
                                             LineFacts& facts) {
  switch (line[pos]) {
    case 'D':
      if (line[pos + 1] == 'a') {
        if (startsWithAt(line, pos, "Databits")) facts.databits = true;
      } else if (startsWithAt(line, pos, "Detected:Y")) {
        facts.ansiDetected = true;
      }
      break;
    case 'A':
      if (startsWithAt(line, pos, "ANSI")) facts.ansi = true;
      break;
    case 'M':
      if (startsWithAt(line, pos, "MNP")) {
        facts.mnp = true;
        if (startsWithAt(line, pos, "MNP:Y")) facts.mnpOn = true;
      }
      break;
    default:  // 'C'
      if (startsWithAt(line, pos, "CONF")) facts.conf = true;
      break;
  }
}

// How far past the line's end the pass reads: its widest load and the two
// bytes after it.
constexpr std::size_t PASS_READS_PAST = 32 + 2;
static_assert(PASS_READS_PAST <= DosTextReader::READABLE_PAST_END);

// Where the two bytes after each place are a and b.
template <std::size_t W>
VANTOREL_ALWAYS_INLINE Matches<W> pair(const Bytes<W>& next, const Bytes<W>& after, char a,
                                        char b) {
  return is<W>(next, a) & is<W>(after, b);
}

template <class Target, bool CONNECT_WORDS>
VANTOREL_ALWAYS_INLINE LineFacts passOver(std::string_view line) {
  constexpr std::size_t W = Target::WIDTH;
  static_assert(W + 2 <= PASS_READS_PAST);
  using Mask = std::uint64_t;
  const char* const p = line.data();
  const std::size_t size = line.size();
  LineFacts facts;
  facts.length = size;
  for (std::size_t at = 0; at < size; at += W) {
    const Bytes<W> here = load<W>(p + at);
    const Bytes<W> next = load<W>(p + at + 1);
    const Bytes<W> after = load<W>(p + at + 2);
    // The places of this chunk that belong to the line.
    bool last = size - at <= W;
    Mask inLine = last ? (Mask{1} << (size - at)) - 1 : (Mask{1} << W) - 1;
    if (const Mask nuls = Target::bitsOf(is<W>(here, '\0')) & inLine) {
      const auto nul = static_cast<std::size_t>(std::countr_zero(nuls));
      facts.length = at + nul;
      inLine &= (Mask{1} << nul) - 1;
      last = true;
    }

    Mask blanks =
        Target::bitsOf(is<W>(here, ' ') &
                       (pair<W>(next, after, 'o', 'n') | pair<W>(next, after, 'a', 't') |
                        pair<W>(next, after, 'b', 'p') | pair<W>(next, after, 'C', 'A'))) &
        inLine;
    while (blanks != 0) {
      const std::size_t pos = at + static_cast<std::size_t>(std::countr_zero(blanks));
      blanks &= blanks - 1;
      checkBlank(line, pos, facts);
    }

    if constexpr (!CONNECT_WORDS) {
      if (facts.speedZeros == NOT_FOUND) {
        Mask zeros = Target::bitsOf(is<W>(here, '0') & pair<W>(next, after, '0', ' ')) & inLine;
        if (at == 0) zeros &= ~((Mask{1} << SPEED_FROM) - 1);
        if (zeros != 0) facts.speedZeros = at + static_cast<std::size_t>(std::countr_zero(zeros));
      }
      if (facts.bracket == NOT_FOUND) {
        if (const Mask brackets = Target::bitsOf(is<W>(here, '[')) & inLine) {
          facts.bracket = at + static_cast<std::size_t>(std::countr_zero(brackets));
        }
      }
      if (const Mask commas = Target::bitsOf(is<W>(here, ',')) & inLine) {
        facts.lastComma = at + 63 - static_cast<std::size_t>(std::countl_zero(commas));
      }
    }

    if constexpr (CONNECT_WORDS) {
      const Matches<W> secondN = is<W>(next, 'N');
      Mask starts = Target::bitsOf((is<W>(here, 'D') & (is<W>(next, 'a') | is<W>(next, 'e'))) |
                                   ((is<W>(here, 'A') | is<W>(here, 'M')) & secondN) |
                                   (is<W>(here, 'C') & is<W>(next, 'O'))) &
                   inLine;
      while (starts != 0) {
        const std::size_t pos = at + static_cast<std::size_t>(std::countr_zero(starts));
        starts &= starts - 1;
        checkConnectWord(line, pos, facts);
      }
    }
    if (last) break;
  }
  return facts;
}

// --- what the facts tell ------------------------------------------------------------

bool hasStar(std::string_view line) {
  return line.size() > STAR_POSITION && line[STAR_POSITION] == '*';
}

VANTOREL_ALWAYS_INLINE LineKind kindOf(std::string_view line, const LineFacts& facts,
                                       CallerInfo& caller) {
  // A sign-on's words lie beyond position 2, so its ':' comes before any NUL.
  if (line.size() > COLON_POSITION && line[COLON_POSITION] == ':' &&
      (facts.onLocally || (facts.at && facts.bpsOn))) {
    return LineKind::SignOn;
  }
  if (facts.length > STAR_POSITION && line[STAR_POSITION] == '*' && facts.databits &&
      facts.ansi && facts.mnp && facts.conf) {
    return LineKind::ConnectDetails;
  }
  if (facts.droppingCarrier) {
    setField(caller.dropTime,
             line.substr(0, facts.length < DROP_TIME_CHARS ? facts.length : DROP_TIME_CHARS));
    return LineKind::CarrierDrop;
  }
  return LineKind::None;
}

// The name at from: up to the next blank, the line's newline or its end.
// Returns where the name ends.
VANTOREL_ALWAYS_INLINE std::size_t nameEnd(std::string_view line, std::size_t from) {
  constexpr std::size_t CHUNK = Baseline::WIDTH;
  std::size_t end = from;
  for (; end + CHUNK <= line.size(); end += CHUNK) {
    const Bytes<CHUNK> v = load<CHUNK>(line.data() + end);
    if (const auto stops = Baseline::bitsOf(is<CHUNK>(v, ' ') | is<CHUNK>(v, '\n'))) {
      return end + static_cast<std::size_t>(std::countr_zero(stops));
    }
  }
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return end;
}

VANTOREL_ALWAYS_INLINE SignOnResult takeSignOnFrom(std::string_view line, const LineFacts& facts,
                                                   CallerInfo& caller) {
  line = line.substr(0, facts.length);
  // The speed: the digits that end in the first "00 " after the time.
  if (facts.speedZeros != NOT_FOUND && facts.speedZeros + 3 <= line.size()) {
    setSpeed(caller.connectSpeed, line, facts.speedZeros + 2);
  } else if (line.find("locally") != NOT_FOUND) {
    setField(caller.connectSpeed, "locally");
  } else {
    return SignOnResult::CouldNotFigureOut;
  }

  // The names and the date only when a "[" stands in the first 80 characters.
  if (facts.bracket == NOT_FOUND || facts.bracket >= BRACKET_WITHIN) {
    return SignOnResult::SpeedTaken;
  }

  // The first name always starts at position 6, wherever the "[" is.
  const std::size_t firstFrom = line.size() > FIRST_NAME_FROM ? FIRST_NAME_FROM : line.size();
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
  if (facts.lastComma != NOT_FOUND) {
    const std::size_t from = facts.lastComma + 2;
    std::size_t length = 0;
    if (from < line.size()) {
      // The line is held with readable bytes after it, so sixteen bytes can
      // be looked at from the date's start.
      constexpr std::size_t W = Baseline::WIDTH;
      static_assert(DATE_CHARS < W && W <= PASS_READS_PAST);
      const std::size_t most = line.size() - from < DATE_CHARS ? line.size() - from : DATE_CHARS;
      const std::uint64_t stops =
          Baseline::bitsOf(is<W>(load<W>(line.data() + from), '\n')) | std::uint64_t{1} << most;
      length = static_cast<std::size_t>(std::countr_zero(stops));
    }
    setField(caller.callDate,
             length == 0 ? std::string_view() : std::string_view(line.data() + from, length));
  }
  return SignOnResult::CallerTaken;
}

VANTOREL_ALWAYS_INLINE void takeConnectDetailsFrom(const LineFacts& facts, CallerInfo& caller) {
  setField(caller.mnpFlag, facts.mnpOn ? "Y" : "N");
  setField(caller.ansiFlag, facts.ansiDetected ? "Y" : "N");
}

template <class Target>
VANTOREL_ALWAYS_INLINE LineTaken classifyAndTakeOver(std::string_view line, CallerInfo& caller) {
  if (hasStar(line)) {
    const LineFacts facts = passOver<Target, true>(line);
    const LineKind kind = kindOf(line, facts, caller);
    if (kind == LineKind::ConnectDetails) takeConnectDetailsFrom(facts, caller);
    // A sign-on with a "*" at position 6 is rare: its speed, names and date
    // are found by a pass of their own.
    if (kind == LineKind::SignOn) {
      return {kind, takeSignOnFrom(line, passOver<Target, false>(line), caller)};
    }
    return {kind, SignOnResult::SpeedTaken};
  }
  const LineFacts facts = passOver<Target, false>(line);
  const LineKind kind = kindOf(line, facts, caller);
  if (kind == LineKind::SignOn) return {kind, takeSignOnFrom(line, facts, caller)};
  return {kind, SignOnResult::SpeedTaken};
}

// The pass and the read loop's form built for each instruction set.
template <class Target>
VANTOREL_ALWAYS_INLINE LineFacts factsOver(std::string_view line, bool connectWords) {
  return connectWords ? passOver<Target, true>(line) : passOver<Target, false>(line);
}

__attribute__((flatten)) LineFacts factsPlain(std::string_view line, bool connectWords) {
  return factsOver<Plain>(line, connectWords);
}
__attribute__((flatten)) LineFacts factsBaseline(std::string_view line, bool connectWords) {
  return factsOver<Baseline>(line, connectWords);
}
__attribute__((flatten)) LineTaken takePlain(std::string_view line, CallerInfo& caller) {
  return classifyAndTakeOver<Plain>(line, caller);
}
__attribute__((flatten)) LineTaken takeBaseline(std::string_view line, CallerInfo& caller) {
  return classifyAndTakeOver<Baseline>(line, caller);
}
#if defined(VANTOREL_HAVE_AVX2)
VANTOREL_AVX2_TARGET __attribute__((flatten)) LineFacts factsAvx2(std::string_view line,
                                                                  bool connectWords) {
  return factsOver<Avx2>(line, connectWords);
}
VANTOREL_AVX2_TARGET __attribute__((flatten)) LineTaken takeAvx2(std::string_view line,
                                                                 CallerInfo& caller) {
  return classifyAndTakeOver<Avx2>(line, caller);
}
#endif

// The line copied with the bytes the pass may read past its end, for callers
// that cannot promise them.
class PaddedLine {
 public:
  explicit PaddedLine(std::string_view line) : size_(line.size()) {
    text_.reserve(line.size() + PASS_READS_PAST);
    text_.append(line);
    text_.append(PASS_READS_PAST, '\0');
  }
  std::string_view view() const { return std::string_view(text_.data(), size_); }

 private:
  std::string text_;
  std::size_t size_;
};

// The pass over a line held with the bytes it may read past its end.
LineFacts factsOf(std::string_view held, bool connectWords, LineScan scan) {
#if defined(VANTOREL_HAVE_AVX2)
  if (scan == LineScan::Avx2 && Avx2::available()) return factsAvx2(held, connectWords);
#endif
  if (scan == LineScan::Plain) return factsPlain(held, connectWords);
  return factsBaseline(held, connectWords);
}

}  // namespace

LineKind classifyLine(std::string_view line, CallerInfo& caller, LineScan scan) {
  const PaddedLine padded(line);
  return kindOf(padded.view(), factsOf(padded.view(), hasStar(line), scan), caller);
}

SignOnResult takeSignOn(std::string_view line, CallerInfo& caller, LineScan scan) {
  const PaddedLine padded(line);
  return takeSignOnFrom(padded.view(), factsOf(padded.view(), false, scan), caller);
}

void takeConnectDetails(std::string_view line, CallerInfo& caller, LineScan scan) {
  const PaddedLine padded(line);
  takeConnectDetailsFrom(factsOf(padded.view(), true, scan), caller);
}

LineTaken classifyAndTake(std::string_view line, CallerInfo& caller, LineScan scan) {
#if defined(VANTOREL_HAVE_AVX2)
  if (scan == LineScan::Avx2 && Avx2::available()) return takeAvx2(line, caller);
#endif
  if (scan == LineScan::Plain) return takePlain(line, caller);
  return takeBaseline(line, caller);
}

}  // namespace vantorel
