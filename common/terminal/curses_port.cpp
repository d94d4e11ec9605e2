#include "common/terminal/curses_port.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string_view>

#include "common/text/ascii.h"
#include "common/text/cp437.h"
#include "common/files/file.h"
#include "common/terminal/curses_signals.h"
#include "common/terminal/curses_state.h"

namespace vantorel::kit {

namespace {

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The locale the environment names for the character type, as setlocale
// reads it.
std::string_view namedLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

bool namesUtf8(std::string_view locale) {
  std::string lower(locale);
  for (char& c : lower) c = ascii::toLower(c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Only the character type is taken from the environment: the programs'
// number formatting must not change with the sysop's locale. The terminal
// is written in the locale's encoding, whatever it is: UTF-8 only where the
// locale is UTF-8. A UTF-8 locale that is named but not installed here (as
// SSH passes on the client's) still says the terminal speaks UTF-8: C.UTF-8
// stands in for it, where there is that.
void chooseLocale() {
  if (std::setlocale(LC_CTYPE, "")) return;
  if (namesUtf8(namedLocale())) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

// A terminal that is gone (EIO) ends the write; nothing else can be done
// about it.
void CursesPort::State::writeRaw(std::string_view text) const {
  writeAll(fd, text.data(), text.size());
}

std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

Ticks ticksOfNanoseconds(unsigned long long nanoseconds) {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(nanoseconds) * 1193180u;
  return static_cast<Ticks>(scaled / (65536ull * 1000000000ull));
}

CursesPort::CursesPort() : state_(std::make_unique<State>()) {}

CursesPort::~CursesPort() {
  if (state_->active) end(EndMode::Restore, state_->last);
}

void CursesPort::State::closeFiles() {
  if (outFile) std::fclose(outFile);
  if (inFile) std::fclose(inFile);
  outFile = inFile = nullptr;
  fd = -1;
}

// The controlling terminal, whatever standard input and output are, as two
// streams for curses.
bool CursesPort::State::openTerminal() {
  const int ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ttyFd < 0) return false;
  const int inFd = ::isatty(ttyFd) && ::tcgetattr(ttyFd, &found) == 0 ? ::dup(ttyFd) : -1;
  if (inFd < 0) {
    ::close(ttyFd);
    return false;
  }
  outFile = ::fdopen(ttyFd, "w");
  if (!outFile) ::close(ttyFd);
  inFile = ::fdopen(inFd, "r");
  if (!inFile) ::close(inFd);
  fd = ttyFd;
  if (outFile && inFile) return true;
  closeFiles();
  return false;
}

bool CursesPort::begin() {
  State& s = *state_;
  if (s.active) return true;
  if (!s.openTerminal()) return false;
  chooseLocale();
  const bool utf8 = utf8Locale();
  s.bytes = ByteDecoder(utf8);
  curses_signals::saveDispositions();
  s.unknownType.reset();
  s.term = newterm(nullptr, s.outFile, s.inFile);
  if (!s.term) {
    const char* type = std::getenv("TERM");
    s.unknownType = type ? type : "";
    s.closeFiles();
    return false;
  }
  set_term(s.term);
  // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
  if (capability("cup").empty()) {
    reset_shell_mode();  // as endwin() does, without the CR it writes
    delscreen(s.term);
    s.term = nullptr;
    s.closeFiles();
    return false;
  }
  // Until curses has once been ended and come back, it writes its buffer out
  // after every cursor move: a frame would reach the terminal as a write per
  // row, each waking the terminal. Ended here, before anything is drawn, it
  // comes back at the first present and from then on writes a frame as its
  // buffer fills and once at the end.
  endwin();
  raw();  // Ctrl-C, Ctrl-Z and Ctrl-S are keys like any other
  noecho();
  nonl();  // Enter (CR) and Ctrl-Enter (LF) stay apart
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  s.escDelayMs = escDelayOf(std::getenv("ESCDELAY"));
  set_escdelay(s.escDelayMs);

  s.glyphs = glyphsForLocale(utf8);

  s.showsBold = !capability("bold").empty();
  s.showsBlink = !capability("blink").empty();
  s.showsReverse = !capability("rev").empty();
  const char* noColor = std::getenv("NO_COLOR");
  const bool noColour = !has_colors() || (noColor && *noColor) || start_color() != OK;
  TerminalColours terminal = terminalColours();
  if (!noColour) terminal.pairs = std::min(terminal.pairs, COLOR_PAIRS);
  s.colours = planColours(terminal, noColour);
  if (s.colours.pairZeroIsDefault && use_default_colors() != OK) s.colours.pairZeroIsDefault = false;
  s.mono = s.colours.depth == ColourDepth::None;
  s.brightBackgrounds = showsBrightBackgrounds(s.colours);
  s.pairMade.fill(false);
  s.paletteSize = 0;
  s.paletteReset.clear();
  if (s.colours.source == ColourSource::VgaPalette) {
    s.paletteSize = COLORS >= 16 ? 16 : 8;
    s.paletteReset = capability("oc");
    s.setVgaPalette();
  }

  mmask_t oldMask = 0;
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, &oldMask) != 0) {
    s.mouse = true;
    mouseinterval(0);
    s.motionPending = true;  // after curses' own mouse mode, at the first present
  }

  // A key whose sequence is one of the numeric keypad's in application mode
  // is that keypad key, whatever the description names it (vt100 names the
  // keypad F5-F10 and its corners A1-C3).
  for (int code = KEY_MIN; code <= KEY_MAX + EXTENDED_KEYS_SEEN; ++code) {
    char* bytes = keybound(code, 0);
    if (!bytes) continue;
    if (auto key = KeyDecoder::keypadKeyOf(bytes)) s.decoder.bindKey(code, *key);
    std::free(bytes);
  }
  for (const ExtendedKeyName& name : extendedKeyNames()) {
    const std::string sequence = capability(name.name);
    if (sequence.empty()) continue;
    const int code = key_defined(sequence.c_str());
    if (code > 0) s.decoder.bindKey(code, name.code);
  }
  // The other keys the description names beyond the standard ones read as
  // their sequences would.
  for (int code = KEY_MAX + 1; code <= KEY_MAX + EXTENDED_KEYS_SEEN; ++code) {
    if (s.decoder.bound(code)) continue;
    char* bytes = keybound(code, 0);
    if (!bytes) continue;
    if (auto key = s.decoder.keyOfSequence(bytes)) s.decoder.bindKey(code, *key);
    std::free(bytes);
  }

  s.rows = getmaxy(stdscr);
  s.cols = getmaxx(stdscr);
  s.shadowValid = false;
  s.cursorMode = -1;

  // What a signal handler writes to give the terminal back: end any escape
  // sequence cut short (CAN), mouse reports off, plain attributes, cursor
  // on, keypad back, palette back, normal screen.
  s.resetSequence.assign(1, '\030');
  if (s.mouse) s.resetSequence += MOUSE_ALL_OFF;
  s.resetSequence += capability("sgr0");
  s.resetSequence += capability("cnorm");
  s.resetSequence += capability("rmkx");
  s.resetSequence += s.paletteReset;
  s.resetSequence += capability("rmcup");
  s.resetSequence += s.clearWithoutAlternateScreen();
  curses_signals::install(s.fd, s.found, s.resetSequence);
  s.active = true;
  return true;
}

// A terminal without an alternate screen (the Linux console) cannot show
// what it held before: it is cleared, in its own colours, rather than left
// with the program's last screen.
std::string CursesPort::State::clearWithoutAlternateScreen() const {
  if (!capability("rmcup").empty()) return {};
  return capability("sgr0") + capability("clear");
}

void CursesPort::State::reenter() {
  // The alternate screen first, before curses sends its keypad and mouse
  // modes again.
  writeRaw(capability("smcup"));
  reset_prog_mode();
  if (mouse) {
    mousemask(0, nullptr);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    motionPending = true;
  }
  setVgaPalette();
  // The stop left the cursor shown: make curses send the wanted state again.
  const int wanted = cursorMode;
  cursorMode = -1;
  curs_set(wanted == 0 ? 1 : 0);
  if (wanted >= 0) setCursor(wanted);
  clearok(curscr, TRUE);
  shadowValid = false;
  if (haveLast) draw(last);
}

void CursesPort::end(EndMode mode, const Screen& lastScreen) {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  // Before curses leaves the alternate screen: a palette reset written last
  // (putty's ESC ] R) makes tmux swallow what the shell writes next.
  s.writeRaw(s.paletteReset);
  curs_set(1);
  if (s.mouse) mousemask(0, nullptr);
  wattrset(stdscr, A_NORMAL);
  endwin();
  ::tcsetattr(s.fd, TCSADRAIN, &s.found);
  // Whatever curses chose, every mouse mode is off now.
  if (s.mouse) s.writeRaw(MOUSE_ALL_OFF);
  if (mode == EndMode::KeepScreen)
    s.writeRaw(s.keptScreenText(lastScreen));
  else
    s.writeRaw(s.clearWithoutAlternateScreen());
  curses_signals::uninstall();
  delscreen(s.term);
  s.term = nullptr;
  s.closeFiles();
  s.pending.clear();
  s.haveLast = false;
}

namespace {

unsigned long long monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
         static_cast<unsigned long long>(now.tv_nsec);
}

}  // namespace

Ticks CursesPort::ticks() { return ticksOfNanoseconds(monotonicNanoseconds()); }

std::uint64_t CursesPort::milliseconds() { return monotonicNanoseconds() / 1000000ull; }

bool CursesPort::mousePresent() { return state_->active && state_->mouse; }

// A terminal draws its own pointer; there is nothing to show or hide.
void CursesPort::showMousePointer(bool) {}

void CursesPort::beep() {
  if (state_->active) ::beep();
}

bool CursesPort::monochrome() const { return state_->mono; }

const std::optional<std::string>& CursesPort::unknownTerminalType() const {
  return state_->unknownType;
}

}  // namespace vantorel::kit
