#include "viewer/viewer.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/files/file.h"
#include "common/kit/kit.h"
#include "common/process/drive_setup.h"
#include "common/process/program_exit.h"
#include "common/process/version.h"
#include "common/text/ascii.h"
#include "viewer/ansi_text.h"
#include "viewer/html_page.h"
#include "viewer/output.h"
#include "viewer/pager.h"
#include "viewer/plain_text.h"

namespace vantorel::viewer {

namespace {

constexpr std::string_view PROGRAM = "vantoview";

// Takes a view so that the message of no memory needs no allocation. A
// message is a line: its size fits an int.
void complain(std::string_view message) {
  std::fprintf(stderr, "%s: %.*s\n", PROGRAM.data(), static_cast<int>(message.size()), message.data());
}

std::string reasonOf(int error) { return std::strerror(error); }

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int reportConversion(const ConversionResult& done, const Command& command) {
  if (done.readError != 0) {
    complain("cannot read " + command.input + ": " + reasonOf(done.readError));
    return EXIT_FILE_FAILED;
  }
  if (done.writeError != 0) {
    complain("cannot write standard output: " + reasonOf(done.writeError));
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}

// The streamed forms, to standard output.
int writeFormat(Format format, const Command& command, int input) {
  return reportConversion(
      convertDisplayFile(input, STDOUT_FILENO, format, baseName(command.input)), command);
}

// The character type the environment names, as the terminal port takes it
// (when it got that far, its choice stands): a UTF-8 locale that is named but
// not installed here (as SSH passes on the client's) still says UTF-8, and
// C.UTF-8 stands in for it.
void chooseCharacterType() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  if (now && std::strcmp(now, "C") != 0) return;
  if (std::setlocale(LC_CTYPE, "")) return;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string lower(value);
    for (char& c : lower) c = ascii::toLower(c);
    if (lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos)
      std::setlocale(LC_CTYPE, "C.UTF-8");
    return;
  }
}

// Plain text in the locale's character set, for a terminal the pager cannot
// drive.
int writePlain(const Command& command, int input) {
  chooseCharacterType();
  const CellEncodingTable glyphs = localeGlyphs(nl_langinfo(CODESET));
  return reportConversion(convertToPlainText(input, STDOUT_FILENO, glyphs), command);
}

// A copy of a stream that cannot seek (a FIFO) in an unlinked temporary
// file, for the pager to read its pages from as they are shown. Returns the
// copy, or none with error set: readError for the input, else the errno of
// the temporary file.
UniqueFd spooled(int input, int& readError, int& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vantoview-XXXXXX";
  UniqueFd copy(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!copy) {
    error = errno;
    return {};
  }
  ::unlink(pattern.c_str());
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(input, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readError = errno;
      return {};
    }
    if (got == 0) return copy;
    // 0 < got <= sizeof buffer
    if ((error = writeAll(copy.get(), buffer, static_cast<std::size_t>(got))) != 0) return {};
  }
}

int pageOnKit(kit::Kit& kit, int input, const std::string& name) {
  const auto fail = [&](std::string_view message, int code) {
    kit.endSession(kit::EndMode::Restore);
    complain(message);
    return code;
  };
  try {
    UniqueFd copy;
    int fd = input;
    if (::lseek(input, 0, SEEK_CUR) < 0) {
      int readError = 0;
      int spoolError = 0;
      copy = spooled(input, readError, spoolError);
      if (readError != 0) return fail("cannot read " + name + ": " + reasonOf(readError), EXIT_FILE_FAILED);
      if (!copy) return fail("cannot write a temporary file: " + reasonOf(spoolError), EXIT_FILE_FAILED);
      fd = copy.get();
    }
    auto pages = std::make_unique<PagesInFile>();
    if (const int readError = pages->index(fd); readError != 0)
      return fail("cannot read " + name + ": " + reasonOf(readError), EXIT_FILE_FAILED);
    Pager pager(std::move(pages), baseName(name));
    runPager(kit, pager);
  } catch (const std::bad_alloc&) {
    return fail(OUT_OF_MEMORY_MESSAGE, EXIT_NO_MEMORY);
  }
  kit.endSession(kit::EndMode::Restore);
  return EXIT_OK;
}

}  // namespace

int pageFile(kit::TerminalPort& port, int input, const std::string& name) {
  try {
    kit::Kit kit(port);
    if (!kit.beginSession()) return -1;
    return pageOnKit(kit, input, name);
  } catch (const std::bad_alloc&) {
    // Before the session began: the terminal is as it was.
    complain(OUT_OF_MEMORY_MESSAGE);
    return EXIT_NO_MEMORY;
  }
}

ConversionResult convertDisplayFile(int input, int output, Format format, std::string_view title,
                                    const ConversionOptions& options) {
  Output out(output);
  ConversionResult done;
  if (format == Format::Html) {
    HtmlWriter writer(out, title, options.ice);
    done.readError = readDisplayFile(input, writer, options.width);
  } else {
    AnsiWriter writer(out, format == Format::Ansi ? TextCharset::Cp437 : TextCharset::Utf8, options.ice);
    done.readError = readDisplayFile(input, writer, options.width);
  }
  if (!out.flush()) done.writeError = out.errorNumber();
  return done;
}

ConversionResult convertToPlainText(int input, int output, const CellEncodingTable& glyphs) {
  Output out(output);
  PlainTextWriter writer(out, glyphs);
  ConversionResult done;
  done.readError = readDisplayFile(input, writer);
  if (!out.flush()) done.writeError = out.errorNumber();
  return done;
}

std::optional<Command> parseCommandLine(int argc, const char* const* argv, std::string& error) {
  Command command;
  bool formatGiven = false;
  bool inputGiven = false;
  bool optionsEnd = false;
  const auto setFormat = [&](Format format) {
    if (formatGiven && command.format != format) {
      error = "only one of --ansi, --utf8 and --html may be given";
      return false;
    }
    command.format = format;
    formatGiven = true;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnd = true;
      } else if (arg == "--ansi") {
        if (!setFormat(Format::Ansi)) return std::nullopt;
      } else if (arg == "--utf8") {
        if (!setFormat(Format::Utf8)) return std::nullopt;
      } else if (arg == "--html") {
        if (!setFormat(Format::Html)) return std::nullopt;
      } else if (arg == "--help" || arg == "-h") {
        command.help = true;
      } else if (arg == "--version" || arg == "-V") {
        command.version = true;
      } else {
        error = "unknown option " + std::string(arg);
        return std::nullopt;
      }
      continue;
    }
    if (inputGiven) {
      error = "only one FILE may be given";
      return std::nullopt;
    }
    command.input = std::string(arg);
    inputGiven = true;
  }
  if (command.help || command.version) return command;
  if (!inputGiven || command.input.empty()) {
    error = "no FILE given";
    return std::nullopt;
  }
  return command;
}

namespace {

int runCommandLine(int argc, const char* const* argv, kit::TerminalPort& terminal) {
  // Asked for before anything else, wherever it stands.
  if (const auto answered = answerInfoRequest(argc, argv, PROGRAM, USAGE_TEXT)) return *answered;
  const DriveSetup drives = setUpDrives(PROGRAM, argc, argv);
  if (drives.exitCode) return *drives.exitCode;
  std::fputs(drives.problemLines.c_str(), stderr);
  std::string error;
  const std::optional<Command> parsed = parseCommandLine(drives.argc(), drives.argv(), error);
  if (!parsed) return usageError(PROGRAM, error);
  Command command = *parsed;
  if (command.help) return printHelp(PROGRAM, USAGE_TEXT);
  if (command.version) return printVersion(PROGRAM);

  // Standard input is read as it is, not opened (nor closed) here.
  const bool fromStandardInput = command.input == STANDARD_INPUT;
  UniqueFd opened;
  if (fromStandardInput) {
    command.input = "standard input";
  } else {
    opened = UniqueFd(openInputFile(command.input));
    if (!opened) {
      complain("cannot open " + command.input + ": " + reasonOf(errno));
      return EXIT_FILE_FAILED;
    }
  }
  const int input = fromStandardInput ? STDIN_FILENO : opened.get();

  Format format = command.format;
  if (format == Format::Shown) {
    if (::isatty(STDOUT_FILENO)) {
      const int exitCode = pageFile(terminal, input, command.input);
      return exitCode >= 0 ? exitCode : writePlain(command, input);
    }
    format = Format::Utf8;
  }
  return writeFormat(format, command, input);
}

}  // namespace

int runViewer(int argc, const char* const* argv, kit::TerminalPort& terminal) {
  try {
    return runCommandLine(argc, argv, terminal);
  } catch (const std::bad_alloc&) {
    complain(OUT_OF_MEMORY_MESSAGE);
    return EXIT_NO_MEMORY;
  }
}

}  // namespace vantorel::viewer
