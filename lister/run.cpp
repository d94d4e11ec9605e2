#include "lister/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "common/files/dos_path.h"
#include "common/files/dos_text.h"
#include "common/files/file.h"
#include "common/process/program_exit.h"
#include "common/process/version.h"
#include "common/text/cp437.h"
#include "lister/look_ahead.h"

namespace vantorel {
namespace {

// Bulletin text is passed to the DosTextWriter in batches of about one of
// its blocks.
constexpr std::size_t PENDING_TEXT_BATCH = DosTextWriter::BLOCK_SIZE;
// About every 256 KiB of bulletin text.
constexpr std::int64_t WRITEBACK_BATCHES = 4;
constexpr std::size_t MAX_NODE_ID_CHARS = 3;

// The fixed console line on standard output; for standard error the host
// path that was tried with the system's reason, and the variable to set when
// the path's drive has no mapping.
[[noreturn]] void unableToOpen(RunState& state, const std::string& name, const std::string& hostPath,
                               int error) {
  const std::string shown = consoleText(name);
  std::printf("Unable to open %s\n", shown.c_str());
  std::string& lines = state.errorLines;
  if (name.empty()) {
    lines += "vantorun: the record names no bulletin\n";
  } else {
    lines += "vantorun: " + shown + ": ";
    if (hostPath != name) lines += consoleText(hostPath) + ": ";
    lines += std::strerror(error);
    lines += '\n';
  }
  if (const char drive = unmappedDrive(name); drive != '\0') {
    lines += "vantorun: " + shown + ": drive " + drive + ": is not mapped; set " +
             driveVariable(drive) + " or mount it in the DOSBox configuration (vantorun --drives)\n";
  }
  exitProgram(ListerExit::Failed);
}

[[noreturn]] void unableToWrite(RunState& state, int error) {
  state.bulletin.abandon();
  std::printf("Unable to write %s: %s\n", consoleText(state.bulletinName).c_str(),
              std::strerror(error));
  exitProgram(ListerExit::Failed);
}

// The node id becomes a file extension, so it must not contain a path
// separator, and it has at most three characters.
bool usableNodeId(std::string_view id) {
  return !id.empty() && id.size() <= MAX_NODE_ID_CHARS && id.find_first_of("/\\") == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Removes trailing blanks from a record slot in place.
template <std::size_t N>
void trimSlot(char (&slot)[N]) {
  const std::size_t length = withoutTrailingBlanks(slotText(slot)).size();
  if (length < N) slot[length] = '\0';
}

// The configuration file, opened read-only and kept open. A directory or a
// device of that name is refused, as DOS would not open it.
void readConfiguration(RunState& state) {
  state.configName = configFileName(state.nodeId);
  switch (loadConfig(state.configName, state.record, state.configFile)) {
    case LoadResult::Loaded:
      return;
    case LoadResult::OpenFailed:
      unableToOpen(state, state.configName, state.configName, errno);
    case LoadResult::ReadFailed:
      std::printf("Unable to read %s: %s\n", state.configName.c_str(), std::strerror(errno));
      exitProgram(ListerExit::Failed);
  }
}

// The activity log, read as DOS text; a directory or a device is refused.
void openActivityLog(RunState& state) {
  state.logName = std::string(withoutTrailingBlanks(slotText(state.record.logDir)));
  state.logName += "\\ACTIVITY.";
  state.logName += state.nodeId;
  const std::string hostPath = resolveDosPath(state.logName);
  state.logFd = openInputFile(hostPath);
  if (state.logFd < 0) unableToOpen(state, state.logName, hostPath, errno);
}

// The bulletin, appended to only for an addOverlay of exactly 'A'.
void openBulletin(RunState& state) {
  state.bulletinName = std::string(withoutTrailingBlanks(slotText(state.record.bulletinPath)));
  if (state.bulletinName.empty()) unableToOpen(state, state.bulletinName, "", ENOENT);
  const bool append = state.record.addOverlay[0] == 'A';
  const std::string& hostPath = state.bulletinHostPath = resolveDosPath(state.bulletinName);
  switch (state.bulletin.open(hostPath, append)) {
    case BulletinOpen::Opened:
      break;
    case BulletinOpen::CannotOpen:
      // A lock that could not be taken is named itself.
      if (const std::string& lock = state.bulletin.failedLockFile(); !lock.empty())
        unableToOpen(state, lock, lock, state.bulletin.errorNumber());
      unableToOpen(state, state.bulletinName, hostPath, state.bulletin.errorNumber());
    case BulletinOpen::CannotWrite:
      unableToWrite(state, state.bulletin.errorNumber());
  }
}

// Passes the bulletin text built so far to the writer. Every few batches it
// starts writeback, so that the final fsync has little left to wait for.
void passOnText(RunState& state) {
  DosTextWriter& writer = state.bulletin.writer();
  writer.writeRaw(state.pendingText);  // DOS text already
  state.pendingText.clear();
  if (writer.failed()) unableToWrite(state, writer.errorNumber());
  if (++state.batchesPassedOn % WRITEBACK_BATCHES == 0) state.bulletin.startWriteback();
}

[[noreturn]] void couldNotFigureOut(RunState& state, std::string_view line) {
  state.bulletin.abandon();
  line = line.substr(0, line.find('\0'));
  // The final LF is kept.
  const bool lineEnd = line.ends_with('\n');
  if (lineEnd) line.remove_suffix(1);
  std::printf("Could not figure out %s%s\n", consoleText(line).c_str(), lineEnd ? "\n" : "");
  exitProgram(ListerExit::Failed);
}

// Classifies one log line, takes its caller fields and acts on its kind. The
// line points into the reader's buffer, which stays readable past its end.
void takeLine(RunState& state, RunEcho& echo, std::string_view line) {
  // A NUL byte ends the line, as in a C string; the classifier handles it.
  const LineTaken taken = classifyAndTake(line, state.caller);
  switch (taken.kind) {
    case LineKind::SignOn:
      switch (taken.signOn) {
        case SignOnResult::CallerTaken:
          echo.signedOn(slotText(state.caller.firstName), slotText(state.caller.lastName));
          break;
        case SignOnResult::SpeedTaken:
          break;
        case SignOnResult::CouldNotFigureOut:
          couldNotFigureOut(state, line);
      }
      break;
    case LineKind::ConnectDetails:
      break;
    case LineKind::CarrierDrop:
      echo.droppedCarrier(slotText(state.caller.dropTime));
      state.pages.addDrop(state.pendingText, state.caller);
      ++state.dropsListed;
      if (state.pendingText.size() >= PENDING_TEXT_BATCH) passOnText(state);
      break;
    case LineKind::None:
      break;
  }
}

// Reads the whole log and writes a detail line per drop. The look-ahead
// counts the plain lines in bulk; the others are classified in place in the
// reader's buffer, without a copy.
void readActivityLog(RunState& state, RunEcho& echo) {
  DosTextReader reader(state.logFd);
  // A log written slowly through a pipe or FIFO shows each echo line before
  // the run waits for the next line.
  struct stat info {};
  if (::fstat(state.logFd, &info) == 0 && !S_ISREG(info.st_mode)) {
    reader.setBeforeWait([&echo] { echo.waitingForLog(); });
  }
  feedLines(reader, LINE_PIECE_CHARS, state.linesRead,
            [&](std::string_view line) { takeLine(state, echo, line); });
  if (reader.error()) {
    state.bulletin.abandon();
    std::printf("Unable to read %s: %s\n", consoleText(state.logName).c_str(),
                std::strerror(reader.errorNumber()));
    exitProgram(ListerExit::Failed);
  }
}

// Closes the configuration file and the activity log (the bulletin is
// already committed).
void closeFiles(RunState& state) {
  if (state.configFile != nullptr) std::fclose(state.configFile);
  state.configFile = nullptr;
  if (state.logFd >= 0) ::close(state.logFd);
  state.logFd = -1;
}

}  // namespace

RunState::~RunState() { closeFiles(*this); }

std::string runSummary(const RunState& state) {
  // A page holds the detail lines between its header and its footer; the
  // writer begins the next page after the last of them.
  constexpr std::int64_t dropsPerPage = PAGE_END_LINE - PAGE_HEADER_LINES;
  const std::int64_t pages = 1 + state.dropsListed / dropsPerPage;
  const auto counted = [](std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "vantorun: node " + consoleText(state.nodeId) + ": " +
         counted(state.linesRead, "line read", "lines read") + ", " +
         counted(state.dropsListed, "drop listed", "drops listed") + ", " +
         counted(pages, "page", "pages") + ", " + consoleText(state.bulletinHostPath) + "\n";
}

std::string consoleText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  char encoded[MB_LEN_MAX];
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      text.push_back('?');
    } else if (byte < 0x80) {
      text.push_back(c);
    } else {
      std::mbstate_t state{};
      // Every code point of code page 437 fits a wchar_t (Basic Multilingual Plane).
      const std::size_t length =
          std::wcrtomb(encoded, static_cast<wchar_t>(cp437::toUnicode(byte)), &state);
      if (length == static_cast<std::size_t>(-1)) {
        text.push_back(cp437::nearestAscii(byte));
      } else {
        text.append(encoded, length);
      }
    }
  }
  return text;
}

void errorExit(ListerExit code, std::string_view kitErrorText) {
  std::string_view message;
  switch (code) {
    case ListerExit::Done:
      return;
    case ListerExit::Failed:
      message = kitErrorText;
      break;
    case ListerExit::Usage:
      message = USAGE_TEXT;
      break;
    case ListerExit::OutOfMemory:
      message = OUT_OF_MEMORY_MESSAGE;
      break;
  }
  exitWithMessage(code, message);
}

int runLister(int argc, const char* const* argv, RunState& state, RunEcho& echo, RunScreens& screens) {
  // The node id, refused before any file is touched when it could not be a
  // file extension; the no-wait option.
  if (argc < 2) errorExit(ListerExit::Usage);
  const std::string_view first = argv[1];
  if (first.size() > 1 && first[0] == '-') {
    usageError("vantorun", "unknown option " + consoleText(first));
    exitProgram(ListerExit::Usage);
  }
  if (!usableNodeId(first)) {
    usageError("vantorun", "\"" + consoleText(first) +
                               "\" is not a node id: one to three characters, no / or \\");
    exitProgram(ListerExit::Usage);
  }
  try {
    state.nodeId = argv[1];
    state.noWait = argc >= 3 && (std::strcmp(argv[2], "F") == 0 || std::strcmp(argv[2], "f") == 0);
    // Looked at before the screens may point descriptor 1 elsewhere.
    const bool outputOnTerminal = ::isatty(STDOUT_FILENO) != 0;
    // The window kit starts before any file is opened.
    screens.startKit();

    readConfiguration(state);
    openActivityLog(state);
    openBulletin(state);

    // The sysop credit, the header codes and the first page header.
    trimSlot(state.record.sysopFirstName);
    trimSlot(state.record.sysopLastName);
    state.pages.begin(state.pendingText, state.record);

    std::printf("Argc is %d\n", argc);
    std::printf("Argv is %s\n", argv[1]);

    // The screens, up to the progress window that shows the echo lines.
    screens.showScreens(state);

    readActivityLog(state, echo);

    // The last page, then the new bulletin is renamed over the old one.
    state.pages.finish(state.pendingText);
    passOnText(state);
    if (!state.bulletin.commit()) unableToWrite(state, state.bulletin.errorNumber());
    // For the journal of a run from cron or systemd.
    if (!outputOnTerminal) state.errorLines += runSummary(state);

    // The end window and its pause; then the files and windows are closed
    // and the screen restored as startKit() saved it.
    screens.showEndWindow(state);
    closeFiles(state);
    screens.closeScreens();
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere in the run: the old bulletin is kept.
    state.bulletin.abandon();
    errorExit(ListerExit::OutOfMemory);
  }
  return static_cast<int>(ListerExit::Done);
}

}  // namespace vantorel
