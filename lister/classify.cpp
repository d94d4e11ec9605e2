#include "lister/classify.h"

#include <cstddef>
#include <cstring>

namespace vantorel {
namespace {

// Copies text into a field, cut at the field's room; the field always ends
// with a NUL.
template <std::size_t N>
void setField(char (&field)[N], std::string_view text) {
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

bool contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

bool startsWithAt(std::string_view line, std::size_t pos, std::string_view word) {
  return line.size() - pos >= word.size() && std::memcmp(line.data() + pos, word.data(),
                                                         word.size()) == 0;
}

// The words the sign-on and carrier-drop tests look for all hold a blank, so
// one pass over the blanks of a line answers every one of them: " on locally",
// " at " and " bps on " begin with their blank, and "DROPPING CARRIER" has its
// blank after eight characters.
struct BlankWords {
  bool onLocally = false;
  bool at = false;
  bool bpsOn = false;
  bool droppingCarrier = false;
};

constexpr std::string_view DROPPING = "DROPPING";
constexpr std::string_view CARRIER = "CARRIER";

BlankWords findBlankWords(std::string_view line, bool wantSignOn) {
  BlankWords found;
  const char* const begin = line.data();
  const std::size_t size = line.size();
  const void* hit = size ? std::memchr(begin, ' ', size) : nullptr;
  while (hit != nullptr) {
    const std::size_t pos = static_cast<const char*>(hit) - begin;
    const std::size_t next = pos + 1;
    if (next < size) {
      switch (begin[next]) {
        case 'o':
          if (startsWithAt(line, next, "on locally")) found.onLocally = true;
          break;
        case 'a':
          if (startsWithAt(line, next, "at ")) found.at = true;
          break;
        case 'b':
          if (startsWithAt(line, next, "bps on ")) found.bpsOn = true;
          break;
        case 'C':
          if (pos >= DROPPING.size() &&
              std::memcmp(begin + pos - DROPPING.size(), DROPPING.data(), DROPPING.size()) == 0 &&
              startsWithAt(line, next, CARRIER)) {
            found.droppingCarrier = true;
          }
          break;
        default:
          break;
      }
      // A sign-on wins over everything else, so once it is certain the rest of
      // the line does not matter.
      if (wantSignOn && (found.onLocally || (found.at && found.bpsOn))) break;
    }
    if (next >= size) break;
    hit = std::memchr(begin + next, ' ', size - next);
  }
  return found;
}

bool isConnectDetails(std::string_view line) {
  return line.size() > 6 && line[6] == '*' && contains(line, "Databits") &&
         contains(line, "ANSI") && contains(line, "MNP") && contains(line, "CONF");
}

// The name at from: up to the next blank, the line's newline or its end.
// Returns where the name ends.
std::size_t nameEnd(std::string_view line, std::size_t from) {
  std::size_t end = from;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return end;
}

}  // namespace

LineKind classifyLine(std::string_view line, CallerInfo& caller) {
  const bool signOnPosition = line.size() > 2 && line[2] == ':';
  const BlankWords words = findBlankWords(line, signOnPosition);
  if (signOnPosition && (words.onLocally || (words.at && words.bpsOn))) return LineKind::SignOn;
  if (isConnectDetails(line)) return LineKind::ConnectDetails;
  if (words.droppingCarrier) {
    setField(caller.dropTime, line.substr(0, 5));
    return LineKind::CarrierDrop;
  }
  return LineKind::None;
}

SignOnResult takeSignOn(std::string_view line, CallerInfo& caller) {
  // The speed: the five characters that end one past the first "00 ", which
  // hold a blank and four digits, five digits, or "t" of " at ", a blank and
  // three digits.
  const std::size_t zeros = line.find("00 ");
  if (zeros != std::string_view::npos) {
    const std::size_t from = zeros >= 3 ? zeros - 3 : 0;
    setField(caller.connectSpeed, line.substr(from, zeros + 2 - from));
  } else if (contains(line, "locally")) {
    setField(caller.connectSpeed, "locally");
  } else {
    return SignOnResult::CouldNotFigureOut;
  }

  // The names and the date only when a "[" stands in the first 80 characters.
  if (line.substr(0, 80).find('[') == std::string_view::npos) return SignOnResult::SpeedTaken;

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

  // The date: up to 8 characters from two past the last comma; the newline
  // counts as one of them.
  const std::size_t comma = line.rfind(',');
  if (comma != std::string_view::npos) {
    const std::size_t from = comma + 2;
    setField(caller.callDate, from < line.size() ? line.substr(from, 8) : std::string_view());
  }
  return SignOnResult::CallerTaken;
}

void takeConnectDetails(std::string_view line, CallerInfo& caller) {
  setField(caller.mnpFlag, contains(line, "MNP:Y") ? "Y" : "N");
  setField(caller.ansiFlag, contains(line, "Detected:Y") ? "Y" : "N");
}

}  // namespace vantorel
