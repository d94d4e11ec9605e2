#include "lister/classify.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/files/dos_text.h"
#include "common/text/fixed_text.h"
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How many of the characters just before end are digits, at most most.
std::size_t digitsBefore(std::string_view line, std::size_t end, std::size_t most) {
  std::size_t digits = 0;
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
  std::memcpy(field + pad, line.data() + from, digits);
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
// Measured with the look-ahead: without the two the realistic 1M-line log
// takes 2.3 x the time of grep -c instead of 1.28 x (paired runs).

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
    setSlot(caller.dropTime,
             line.substr(0, facts.length < DROP_TIME_CHARS ? facts.length : DROP_TIME_CHARS));
    return LineKind::CarrierDrop;
  }
  return LineKind::None;
}

// Where the name starting at from ends: at the next blank, the line's
// newline or its end. Searched 16 bytes at a time; with the date's search
// below, a gain of 3.4-5.2 % of a dense run and 4-11 % of a realistic one.
std::size_t nameEnd(std::string_view line, std::size_t from) {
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
    setSlot(caller.connectSpeed, "locally");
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
  setSlot(caller.firstName, line.substr(firstFrom, firstEnd - firstFrom));
  if (firstEnd < line.size() && line[firstEnd] == ' ') {
    const std::size_t lastFrom = firstEnd + 1;
    setSlot(caller.lastName, line.substr(lastFrom, nameEnd(line, lastFrom) - lastFrom));
  } else {
    caller.lastName[0] = '\0';
  }

  // The date: up to 8 characters from two past the last comma, ending at the
  // line's newline.
  if (facts.lastComma != NOT_FOUND) {
    const std::size_t from = facts.lastComma + 2;
    std::size_t length = 0;
    if (from < line.size()) {
      // One 16-byte compare instead of a memchr call (gain: see nameEnd); the
      // bytes past the line's end are readable (READABLE_PAST_END).
      constexpr std::size_t W = Baseline::WIDTH;
      static_assert(DATE_CHARS < W && W <= PASS_READS_PAST);
      const std::size_t most = std::min(line.size() - from, DATE_CHARS);
      const std::uint64_t stops =
          Baseline::bitsOf(is<W>(load<W>(line.data() + from), '\n')) | std::uint64_t{1} << most;
      length = static_cast<std::size_t>(std::countr_zero(stops));
    }
    setSlot(caller.callDate, std::string_view(line.data() + from, length));
  }
  return SignOnResult::CallerTaken;
}

VANTOREL_ALWAYS_INLINE void takeConnectDetailsFrom(const LineFacts& facts, CallerInfo& caller) {
  setSlot(caller.mnpFlag, facts.mnpOn ? "Y" : "N");
  setSlot(caller.ansiFlag, facts.ansiDetected ? "Y" : "N");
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

struct ClassifyAndTake {
  template <class Target>
  static VANTOREL_ALWAYS_INLINE LineTaken run(std::string_view line, CallerInfo& caller) {
    return classifyAndTakeOver<Target>(line, caller);
  }
};

}  // namespace

LineTaken classifyAndTake(std::string_view line, CallerInfo& caller, LineScan scan) {
  return forScan<ClassifyAndTake>(scan, line, caller);
}

}  // namespace vantorel
