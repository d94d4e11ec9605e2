// Arbitrary line bytes through the classifier and the two takers. The
// classifier's single pass is checked against the rules searched one word at
// a time, and every caller field must stay NUL-terminated within its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lister/classify.h"
#include "support/reference_classifier.h"

namespace {

using vantorel::CallerInfo;
using vantorel::LineKind;

using vantorel::testing::referenceKind;

template <std::size_t N>
void checkField(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The run hands over pieces of at most 499 characters; a NUL ends a line.
  const std::string_view line(reinterpret_cast<const char*>(data), size < 499 ? size : 499);

  CallerInfo caller{};
  const LineKind kind = vantorel::classifyLine(line, caller);
  if (kind != referenceKind(line)) std::abort();
  // The takers are called for any line here, not only for their own kind.
  vantorel::takeSignOn(line, caller);
  vantorel::takeConnectDetails(line, caller);
  checkField(caller.firstName);
  checkField(caller.lastName);
  checkField(caller.connectSpeed);
  checkField(caller.callDate);
  checkField(caller.ansiFlag);
  checkField(caller.mnpFlag);
  checkField(caller.dropTime);
  return 0;
}
