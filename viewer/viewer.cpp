#include "viewer/viewer.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "common/files/file.h"
#include "common/kit/kit.h"
#include "viewer/ansi_text.h"
#include "viewer/html_page.h"
#include "viewer/output.h"
#include "viewer/pager.h"
#include "viewer/plain_text.h"

namespace vantorel::viewer {

namespace {

constexpr std::string_view PROGRAM = "vantoview";

void complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM.data(), message.c_str());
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

// Plain text in the locale's character set, for a terminal the pager cannot
// drive.
int writePlain(const Command& command, int input) {
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
  const CellEncodingTable glyphs = localeGlyphs(nl_langinfo(CODESET));
  return reportConversion(convertToPlainText(input, STDOUT_FILENO, glyphs), command);
}

// The pager on the terminal; false when the terminal cannot be used, before
// anything was read.
bool showPaged(kit::TerminalPort& port, const Command& command, int input, int& exitCode) {
  kit::Kit kit(port);
  if (!kit.beginSession()) return false;
  PageBuilder builder;
  const int readError = readDisplayFile(input, builder);
  if (readError != 0) {
    kit.endSession(kit::EndMode::Restore);
    complain("cannot read " + command.input + ": " + reasonOf(readError));
    exitCode = EXIT_FILE_FAILED;
    return true;
  }
  Pager pager(builder.takePages(), baseName(command.input));
  runPager(kit, pager);
  kit.endSession(kit::EndMode::Restore);
  exitCode = EXIT_OK;
  return true;
}

}  // namespace

ConversionResult convertDisplayFile(int input, int output, Format format, std::string_view title) {
  Output out(output);
  ConversionResult done;
  if (format == Format::Html) {
    HtmlWriter writer(out, title);
    done.readError = readDisplayFile(input, writer);
    writer.finish();
  } else {
    AnsiWriter writer(out, format == Format::Ansi ? TextCharset::Cp437 : TextCharset::Utf8);
    done.readError = readDisplayFile(input, writer);
    writer.finish();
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
  if (command.help) return command;
  if (!inputGiven || command.input.empty()) {
    error = "no FILE given";
    return std::nullopt;
  }
  return command;
}

int runViewer(int argc, const char* const* argv, kit::TerminalPort& terminal) {
  std::string error;
  const std::optional<Command> parsed = parseCommandLine(argc, argv, error);
  if (!parsed) {
    complain(error);
    std::fputs(USAGE_TEXT.data(), stderr);
    return EXIT_USAGE;
  }
  const Command& command = *parsed;
  if (command.help) {
    std::fputs(USAGE_TEXT.data(), stdout);
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_FILE_FAILED;
  }

  const UniqueFd input(openInputFile(command.input));
  if (!input) {
    complain("cannot open " + command.input + ": " + reasonOf(errno));
    return EXIT_FILE_FAILED;
  }

  Format format = command.format;
  if (format == Format::Shown) {
    if (::isatty(STDOUT_FILENO)) {
      int exitCode = EXIT_OK;
      if (showPaged(terminal, command, input.get(), exitCode)) return exitCode;
      return writePlain(command, input.get());
    }
    format = Format::Utf8;
  }
  return writeFormat(format, command, input.get());
}

}  // namespace vantorel::viewer
