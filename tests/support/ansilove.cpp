/*
 * Finds the ansilove program on PATH, runs it through runChild and turns the result into an image
 * or text. renderAnsiBytes writes its bytes to a temporary file and goes through
 * renderWithAnsilove, which reports a missing program as a failed run with a message.
 */
#include "support/ansilove.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorel::testing {

std::string ansilovePath() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // An empty PATH entry means the current directory: "/usr/bin::/bin" tries /usr/bin/ansilove,
    // ./ansilove, then /bin/ansilove.
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/ansilove";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

AnsiloveRun renderWithAnsilove(const std::string& ansPath, const AnsiloveOptions& options,
                               const std::string& pngPath) {
  AnsiloveRun run;
  const std::string program = ansilovePath();
  if (program.empty()) {
    run.output = "ansilove is not on PATH";
    return run;
  }
  std::vector<std::string> arguments = {"-q", "-b", std::to_string(options.bits)};
  if (options.ice) arguments.emplace_back("-i");
  if (options.useSauce) arguments.emplace_back("-S");
  if (options.columns > 0) {
    arguments.emplace_back("-c");
    arguments.push_back(std::to_string(options.columns));
  }
  if (!options.font.empty()) {
    arguments.emplace_back("-f");
    arguments.push_back(options.font);
  }
  arguments.insert(arguments.end(), {"-o", pngPath, ansPath});
  const ChildResult result = runChild(program, arguments, ChildOptions{});
  run.output = result.output;
  // The order matters: the PNG is read only after exit code 0, and ok needs both.
  run.ok = result.exitCode == 0 && loadPng(pngPath, run.image);
  return run;
}

AnsiloveRun renderAnsiBytes(const std::string& bytes, const AnsiloveOptions& options) {
  // The image is loaded into the result before dir goes out of scope, so the caller needs no file.
  TempDir dir;
  dir.write("art.ans", bytes);
  return renderWithAnsilove(dir.file("art.ans"), options, dir.file("art.png"));
}

std::string ansiloveSauceText(const std::string& ansPath) {
  const std::string program = ansilovePath();
  if (program.empty()) return {};
  return runChild(program, {"-s", ansPath}, ChildOptions{}).output;
}

}  // namespace vantorel::testing
