#include "viewer/viewer.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/files/file.h"
#include "common/kit/kit.h"
#include "common/process/drive_setup.h"
#include "common/process/program_exit.h"
#include "common/process/version.h"
#include "common/text/ascii.h"
#include "common/text/cp437.h"
#include "viewer/ansi_text.h"
#include "viewer/art_input.h"
#include "viewer/html_page.h"
#include "viewer/output.h"
#include "viewer/pager.h"
#include "viewer/picture.h"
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

// A copy of a stream that cannot seek (a FIFO) in an unlinked temporary
// file, for its SAUCE record at the end and for the pager and the passes
// that read the file again. Returns the copy, or none with error set:
// readError for the input, else the errno of the temporary file.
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

// The descriptor to read input from as a seekable file: input itself, or
// its copy in copy (its offset at 0). Empty, with message set, when the
// copy failed.
std::optional<int> seekable(int input, const std::string& name, UniqueFd& copy, std::string& message) {
  if (::lseek(input, 0, SEEK_CUR) >= 0) return input;
  int readError = 0;
  int spoolError = 0;
  copy = spooled(input, readError, spoolError);
  if (readError != 0) {
    message = "cannot read " + name + ": " + reasonOf(readError);
    return std::nullopt;
  }
  if (!copy || ::lseek(copy.get(), 0, SEEK_SET) < 0) {
    message = "cannot write a temporary file: " + reasonOf(copy ? errno : spoolError);
    return std::nullopt;
  }
  return copy.get();
}

std::string pagesMessage(const std::string& name, int pages) {
  return name + " has " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

int pageOnKit(kit::Kit& kit, int input, const std::string& name, int page, bool ice) {
  const auto fail = [&](std::string_view message, int code) {
    kit.endSession(kit::EndMode::Restore);
    complain(message);
    return code;
  };
  try {
    UniqueFd copy;
    std::string message;
    const std::optional<int> fd = seekable(input, name, copy, message);
    if (!fd) return fail(message, EXIT_FILE_FAILED);
    const ArtInput art = artInput(*fd, 0);
    auto pages = std::make_unique<PagesInFile>();
    if (const int readError = pages->index(*fd, art.width, art.dataEnd); readError != 0)
      return fail("cannot read " + name + ": " + reasonOf(readError), EXIT_FILE_FAILED);
    if (page > pages->pageCount()) return fail(pagesMessage(name, pages->pageCount()), EXIT_FILE_FAILED);
    Pager pager(std::move(pages), baseNameOf(name));
    if (art.sauce) pager.setTitle(art.sauce->title);
    pager.setBrightBackgrounds(ice || (art.sauce && art.sauce->ice));
    if (page > 1) pager.showPage(page);
    runPager(kit, pager);
  } catch (const std::bad_alloc&) {
    return fail(OUT_OF_MEMORY_MESSAGE, EXIT_NO_MEMORY);
  }
  kit.endSession(kit::EndMode::Restore);
  return EXIT_OK;
}

}  // namespace

int pageFile(kit::TerminalPort& port, int input, const std::string& name, int page, bool ice) {
  try {
    kit::Kit kit(port);
    if (!kit.beginSession()) return -1;
    return pageOnKit(kit, input, name, page, ice);
  } catch (const std::bad_alloc&) {
    // Before the session began: the terminal is as it was.
    complain(OUT_OF_MEMORY_MESSAGE);
    return EXIT_NO_MEMORY;
  }
}

namespace {

// The writer of a streamed form; glyphs are the text form's (it keeps them).
std::unique_ptr<RowSink> formWriter(Format format, Output& out, std::string_view title,
                                    const ConversionOptions& options, const CellEncodingTable* glyphs) {
  switch (format) {
    case Format::Html:
      return std::make_unique<HtmlWriter>(out, title, options.ice, options.width);
    case Format::Text:
      return std::make_unique<PlainTextWriter>(out, *glyphs);
    default:
      return std::make_unique<AnsiWriter>(out, format == Format::Ansi ? TextCharset::Cp437 : TextCharset::Utf8,
                                          options.ice);
  }
}

}  // namespace

ConversionResult convertDisplayFile(int input, int output, Format format, std::string_view title,
                                    const ConversionOptions& options) {
  Output out(output);
  const std::unique_ptr<RowSink> writer = formWriter(format, out, title, options, nullptr);
  ConversionResult done;
  done.readError = readDisplayFile(input, *writer, options.width);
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
      error = "only one of --ansi, --utf8, --html, --text and --png may be given";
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
      } else if (arg == "--text") {
        if (!setFormat(Format::Text)) return std::nullopt;
      } else if (arg == "--png") {
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
          error = "--png needs a PICTURE file";
          return std::nullopt;
        }
        if (!setFormat(Format::Png)) return std::nullopt;
        if (!command.picture.empty() && command.picture != argv[i + 1]) {
          error = "only one PICTURE may be given";
          return std::nullopt;
        }
        command.picture = argv[++i];
      } else if (arg == "--ice") {
        command.ice = true;
      } else if (arg == "--9px") {
        command.nineDots = true;
      } else if (arg == "--page") {
        const char* number = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool digitFirst = number && *number >= '0' && *number <= '9';
        char* end = nullptr;
        errno = 0;
        const long page = digitFirst ? std::strtol(number, &end, 10) : 0;
        if (!digitFirst || *end != '\0' || errno != 0 || page < 1 || page > INT_MAX) {
          error = "--page needs a page number of 1 or more";
          return std::nullopt;
        }
        // 1 to INT_MAX.
        command.page = static_cast<int>(page);
        ++i;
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
  if (command.nineDots && command.format != Format::Png) {
    error = "--9px goes with --png";
    return std::nullopt;
  }
  if (!inputGiven || command.input.empty()) {
    error = "no FILE given";
    return std::nullopt;
  }
  return command;
}

namespace {

// The date of the SAUCE record --ansi writes when the input has none, as
// CCYYMMDD in UTC: the file's modification time, or for standard input
// SOURCE_DATE_EPOCH when set (for the same bytes from the same input), else
// now.
std::string sauceDate(int fd, bool fromStandardInput) {
  std::time_t when = std::time(nullptr);
  struct stat status {};
  if (!fromStandardInput && ::fstat(fd, &status) == 0) {
    when = status.st_mtime;
  } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); fromStandardInput && epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0') when = static_cast<std::time_t>(seconds);
  }
  std::tm parts{};
  char date[16] = "";
  if (::gmtime_r(&when, &parts)) std::strftime(date, sizeof date, "%Y%m%d", &parts);
  return date;
}

int reportConversion(const ConversionResult& done, const Command& command, const std::string& outputName) {
  if (done.readError != 0) {
    complain("cannot read " + command.input + ": " + reasonOf(done.readError));
    return EXIT_FILE_FAILED;
  }
  if (done.writeError != 0) {
    complain("cannot write " + outputName + ": " + reasonOf(done.writeError));
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}

std::string_view fontProblem(const VgaFontLoad& load) {
  switch (load.result) {
    case VgaFontResult::CannotRead:
      return std::strerror(load.error);
    case VgaFontResult::TooBig:
      return "too big for a font";
    case VgaFontResult::NotPsf:
      return "not a PSF font";
    case VgaFontResult::NotEightBySixteen:
      return "not an 8x16 font";
    case VgaFontResult::NoUnicodeTable:
      return "no Unicode table";
    case VgaFontResult::Loaded:
    case VgaFontResult::Damaged:
      break;
  }
  return "damaged";
}

// The --png form: the picture to standard output, or to its file. A new or
// regular file is replaced by rename once the picture is whole, so that a
// web server or another run never sees a part of one and a failure leaves
// the old picture; anything else (a device, a FIFO, a symbolic link) is
// written in place, as a shell's redirection would.
int writePng(const Command& command, const ArtInput& art, std::uint64_t rows, const PngOptions& options) {
  const std::string fontPath = vgaFontPath();
  const VgaFontLoad font = loadVgaFont(fontPath);
  if (!font.font) {
    complain("cannot use the font " + fontPath + ": " + std::string(fontProblem(font)));
    return EXIT_FILE_FAILED;
  }
  const bool toStandardOutput = command.picture == STANDARD_INPUT;
  struct stat named {};
  const bool replace =
      !toStandardOutput && (::lstat(command.picture.c_str(), &named) != 0 || S_ISREG(named.st_mode));
  FileReplacement replacement;
  UniqueFd file;
  if (replace) {
    if (const int error = replacement.begin(command.picture); error != 0) {
      complain("cannot write " + command.picture + ": " + reasonOf(error));
      return EXIT_FILE_FAILED;
    }
  } else if (!toStandardOutput) {
    file = UniqueFd(::open(command.picture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) {
      complain("cannot write " + command.picture + ": " + reasonOf(errno));
      return EXIT_FILE_FAILED;
    }
  }
  const int output = replace ? replacement.fd() : toStandardOutput ? STDOUT_FILENO : file.get();
  ConversionResult done = writePicture(art, command.page, rows, output, *font.font, options);
  if (replace && done.readError == 0 && done.writeError == 0) done.writeError = replacement.commit();
  const std::string outputName = toStandardOutput ? "standard output" : command.picture;
  return reportConversion(done, command, outputName);
}

// Every written form: the file made seekable, its SAUCE record read, page
// and rows counted where needed, then written.
int writeForm(const Command& command, Format format, int input, bool fromStandardInput) {
  UniqueFd copy;
  std::string message;
  const std::optional<int> fd = seekable(input, command.input, copy, message);
  if (!fd) {
    complain(message);
    return EXIT_FILE_FAILED;
  }
  const off_t start = ::lseek(*fd, 0, SEEK_CUR);
  // A seekable descriptor's offset is not negative.
  const ArtInput art = artInput(*fd, static_cast<std::uint64_t>(start));
  const bool ice = command.ice || (art.sauce && art.sauce->ice);
  const bool nineDots = command.nineDots || (art.sauce && art.sauce->letterSpacing == LetterSpacing::Nine);

  std::uint64_t rows = 0;
  if (command.page > 0 || format == Format::Png) {
    NoRows none;
    PageFilter counter(none, command.page);
    if (const int readError = readArt(art, counter); readError != 0)
      return reportConversion(ConversionResult{readError, 0}, command, "standard output");
    if (command.page > counter.pages()) {
      complain(pagesMessage(command.input, counter.pages()));
      return EXIT_FILE_FAILED;
    }
    rows = counter.rowsPassed();
  }
  if (format == Format::Png)
    return writePng(command, art, rows, PngOptions{nineDots ? 9 : 8, ice});

  Output out(STDOUT_FILENO);
  std::optional<CellEncodingTable> glyphs;
  if (format == Format::Text) {
    chooseCharacterType();
    glyphs = localeGlyphs(nl_langinfo(CODESET));
  }
  const std::string title = art.sauce && !art.sauce->title.empty() ? cp437::bytesToUtf8(art.sauce->title)
                                                                   : baseNameOf(command.input);
  const std::unique_ptr<RowSink> writer =
      formWriter(format, out, title, ConversionOptions{ice, art.width}, glyphs ? &*glyphs : nullptr);
  PageFilter filter(*writer, command.page);
  ConversionResult done;
  done.readError = readArt(art, filter);
  if (format == Format::Ansi) {
    const std::string name = fromStandardInput ? std::string() : baseNameOf(command.input);
    const std::string date = art.sauce && !art.sauce->date.empty() ? art.sauce->date
                                                                   : sauceDate(input, fromStandardInput);
    SauceFields fields;
    fields.title = art.sauce ? std::string_view(art.sauce->title) : std::string_view(name);
    if (art.sauce) {
      fields.author = art.sauce->author;
      fields.group = art.sauce->group;
    }
    fields.date = date;
    fields.dataSize = out.written();
    // 1 to ScreenModel::MAX_WIDTH.
    fields.width = static_cast<std::uint16_t>(art.width);
    fields.lines = filter.rowsPassed();
    fields.ice = ice;
    fields.letterSpacing = nineDots ? LetterSpacing::Nine : LetterSpacing::None;
    out.put(sauceRecord(fields));
  }
  if (!out.flush()) done.writeError = out.errorNumber();
  return reportConversion(done, command, "standard output");
}

}  // namespace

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
      const int exitCode = pageFile(terminal, input, command.input, command.page, command.ice);
      if (exitCode >= 0) return exitCode;
      format = Format::Text;
    } else {
      format = Format::Utf8;
    }
  }
  return writeForm(command, format, input, fromStandardInput);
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
