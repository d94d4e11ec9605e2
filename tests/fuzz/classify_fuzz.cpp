// Arbitrary line bytes through the classifier. Its single pass is checked
// against the rules searched one word at a time, the fields it takes from a
// sign-on or connect-details line likewise, and every caller field must stay
// NUL-terminated within its slot. The same bytes, taken as a stretch of
// log text, go through the first look of the read loop: every line it passes
// over must be whole, one piece, and of no interest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/files/dos_text.h"
#include "lister/classify.h"
#include "lister/look_ahead.h"
#include "support/classify_copy.h"
#include "support/reference_classifier.h"

namespace {

using vantorel::CallerInfo;
using vantorel::LineKind;

using vantorel::testing::classifyAndTakeCopy;
using vantorel::testing::classifyLine;
using vantorel::testing::referenceKind;

template <std::size_t N>
void checkField(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

// The speed a sign-on line gives, searched word by word; empty for none.
std::string referenceSpeed(std::string_view line) {
  const std::size_t zeros = line.size() > 5 ? line.find("00 ", 5) : std::string_view::npos;
  if (zeros != std::string_view::npos) {
    std::size_t from = zeros + 2;
    while (from > 0 && zeros + 2 - from < 9 && line[from - 1] >= '0' && line[from - 1] <= '9') {
      --from;
    }
    std::string speed(line.substr(from, zeros + 2 - from));
    if (speed.size() < 5) speed.insert(0, 5 - speed.size(), ' ');
    return speed;
  }
  return line.find("locally") != std::string_view::npos ? "locally" : "";
}

void checkSignOn(std::string_view line) {
  const std::string_view text = line.substr(0, line.find('\0'));
  CallerInfo caller{};
  const vantorel::SignOnResult result = classifyAndTakeCopy(line, caller).signOn;
  const std::string speed = referenceSpeed(text);
  if (speed.empty() != (result == vantorel::SignOnResult::CouldNotFigureOut)) std::abort();
  if (!speed.empty() && speed != caller.connectSpeed) std::abort();
  const bool bracket = text.substr(0, 80).find('[') != std::string_view::npos;
  if (!speed.empty() && bracket != (result == vantorel::SignOnResult::CallerTaken)) std::abort();
  if (result == vantorel::SignOnResult::CallerTaken) {
    auto nameEnd = [&](std::size_t from) {
      const std::size_t end = text.find_first_of(" \n", from);
      return end == std::string_view::npos ? text.size() : end;
    };
    const std::size_t firstFrom = text.size() > 6 ? 6 : text.size();
    const std::size_t firstEnd = nameEnd(firstFrom);
    std::string_view last;
    if (firstEnd < text.size() && text[firstEnd] == ' ') {
      last = text.substr(firstEnd + 1, nameEnd(firstEnd + 1) - firstEnd - 1);
    }
    std::string_view date;
    const std::size_t comma = text.rfind(',');
    if (comma != std::string_view::npos && comma + 2 < text.size()) {
      date = text.substr(comma + 2, 8);
      date = date.substr(0, date.find('\n'));
    }
    if (text.substr(firstFrom, firstEnd - firstFrom).substr(0, 15) != caller.firstName ||
        last.substr(0, 25) != caller.lastName || date != caller.callDate) {
      std::abort();
    }
  }
}

void checkConnectDetails(std::string_view line) {
  const std::string_view text = line.substr(0, line.find('\0'));
  CallerInfo caller{};
  classifyAndTakeCopy(line, caller);
  if ((text.find("MNP:Y") != std::string_view::npos) != (caller.mnpFlag[0] == 'Y')) std::abort();
  if ((text.find("Detected:Y") != std::string_view::npos) != (caller.ansiFlag[0] == 'Y')) {
    std::abort();
  }
}

// A line the look passed over: whole, one piece, of no interest.
std::size_t checkPlainLine(std::string_view text, std::size_t at, std::size_t maxChars) {
  const std::size_t lf = text.find('\n', at);
  if (lf == std::string_view::npos || lf + 1 - at > maxChars) std::abort();
  std::string piece(text.substr(at, lf + 1 - at));
  if (piece.size() >= 2 && piece[piece.size() - 2] == '\r') piece.erase(piece.size() - 2, 1);
  CallerInfo caller{};
  if (classifyLine(piece, caller) != LineKind::None) std::abort();
  return lf + 1;
}

void checkLook(std::string_view text, std::size_t maxChars, vantorel::LineScan scan) {
  vantorel::LookAhead look;
  vantorel::lookAhead(text, maxChars, look, scan);
  std::size_t at = 0;
  for (std::size_t i = 0; i < look.lineCount; ++i) {
    const vantorel::LookAhead::Line& line = look.lines[i];
    for (std::size_t j = 0; j < line.plainBefore; ++j) at = checkPlainLine(text, at, maxChars);
    if (line.begin != at || line.end <= line.begin || line.end - line.begin > maxChars ||
        text.find('\n', at) != line.end - 1) {
      std::abort();
    }
    at = line.end;
  }
  for (std::size_t j = 0; j < look.plainAfter; ++j) at = checkPlainLine(text, at, maxChars);
  if (look.end != at) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The run hands over pieces of at most 499 characters; a NUL ends a line.
  const std::string_view line(reinterpret_cast<const char*>(data), size < 499 ? size : 499);

  CallerInfo caller{};
  const LineKind kind = classifyAndTakeCopy(line, caller, vantorel::LineScan::Plain).kind;
  if (kind != referenceKind(line)) std::abort();
  // Each way of scanning, on the line held with other bytes after it as the
  // reader holds it, gives what the plain way gives on a copy of the line.
  const std::string block =
      std::string(line) + std::string(vantorel::DosTextReader::READABLE_PAST_END, 'C');
  for (vantorel::LineScan scan :
       {vantorel::LineScan::Plain, vantorel::LineScan::Baseline, vantorel::LineScan::Avx2}) {
    if (!vantorel::lineScanAvailable(scan)) continue;
    CallerInfo expected{};
    const vantorel::LineTaken plain = classifyAndTakeCopy(line, expected, vantorel::LineScan::Plain);
    CallerInfo together{};
    const vantorel::LineTaken taken =
        vantorel::classifyAndTake(std::string_view(block.data(), line.size()), together, scan);
    if (taken.kind != kind || (kind == LineKind::SignOn && taken.signOn != plain.signOn) ||
        std::memcmp(&together, &expected, sizeof together) != 0) {
      std::abort();
    }
  }
  checkField(caller.firstName);
  checkField(caller.lastName);
  checkField(caller.connectSpeed);
  checkField(caller.callDate);
  checkField(caller.ansiFlag);
  checkField(caller.mnpFlag);
  checkField(caller.dropTime);
  if (kind == LineKind::SignOn) checkSignOn(line);
  if (kind == LineKind::ConnectDetails) checkConnectDetails(line);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (vantorel::LineScan scan :
       {vantorel::LineScan::Plain, vantorel::LineScan::Baseline, vantorel::LineScan::Avx2}) {
    if (!vantorel::lineScanAvailable(scan)) continue;
    checkLook(text, 499, scan);
    checkLook(text, 7, scan);
  }
  return 0;
}
