#include "common/process/program_exit.h"

#include <cstdio>

namespace vantorel {

void printExitMessage(std::string_view message) {
  // The length fits an int: the messages are short constant texts.
  std::printf("\n%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace vantorel
