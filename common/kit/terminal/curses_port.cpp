#include "common/kit/terminal/curses_port.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string_view>

#include "common/cp437.h"
#include "common/write_all.h"
#include "common/kit/terminal/curses_signals.h"
#include "common/kit/terminal/curses_state.h"

namespace vantorel::kit {

namespace {

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Only the character type is taken from the environment: the programs'
// number formatting must not change with the sysop's locale.
void chooseLocale() {
  std::setlocale(LC_CTYPE, "");
  if (!utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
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
  curses_signals::saveDispositions();
  s.term = newterm(nullptr, s.outFile, s.inFile);
  if (!s.term) {
    s.closeFiles();
    return false;
  }
  set_term(s.term);
  // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
  if (capability("cup").empty()) {
    endwin();
    delscreen(s.term);
    s.term = nullptr;
    s.closeFiles();
    return false;
  }
  raw();  // Ctrl-C, Ctrl-Z and Ctrl-S are keys like any other
  noecho();
  nonl();  // Enter (CR) and Ctrl-Enter (LF) stay apart
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_escdelay(ESC_DELAY_MS);

  // Glyphs the locale cannot show one cell wide would shift the rest of the
  // row: those few show as '?'.
  for (int b = 0; b < 256; ++b) {
    const auto glyph = static_cast<wchar_t>(cp437::toUnicode(static_cast<std::uint8_t>(b)));
    const bool narrow = ::wcwidth(glyph) == 1;
    s.glyphs[b] = narrow ? glyph : L'?';
    s.glyphReplaced[b] = !narrow;
  }

  s.showsBold = !capability("bold").empty();
  s.showsBlink = !capability("blink").empty();
  s.showsReverse = !capability("rev").empty();
  const char* noColor = std::getenv("NO_COLOR");
  s.mono = !has_colors() || (noColor && *noColor);
  s.depth = ColourDepth::None;
  if (!s.mono && start_color() == OK) {
    s.depth = COLORS >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
    if (can_change_color()) {
      s.paletteCount = COLORS >= 16 ? 16 : 8;
      for (int c = 0; c < s.paletteCount; ++c) {
        Rgb1000& found = s.foundPalette[c];
        color_content(static_cast<short>(c), &found.r, &found.g, &found.b);
        const Rgb1000 vga = vgaColour(c);
        init_color(static_cast<short>(c), vga.r, vga.g, vga.b);
      }
      s.paletteSet = true;
      s.paletteReset = capability("oc");
    }
  } else {
    s.mono = true;
  }

  mmask_t oldMask = 0;
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, &oldMask) != 0) {
    s.mouse = true;
    mouseinterval(0);
    s.motionPending = true;  // after curses' own mouse mode, at the first present
  }

  for (const ExtendedKeyName& name : extendedKeyNames()) {
    const std::string sequence = capability(name.name);
    if (sequence.empty()) continue;
    const int code = key_defined(sequence.c_str());
    if (code > 0) s.decoder.bindKey(code, name.code);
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
  if (s.paletteSet) s.resetSequence += s.paletteReset;
  s.resetSequence += capability("rmcup");
  curses_signals::install(s.fd, s.found, s.resetSequence);
  s.active = true;
  return true;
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
  for (int c = 0; paletteSet && c < paletteCount; ++c) {
    const Rgb1000 vga = vgaColour(c);
    init_color(static_cast<short>(c), vga.r, vga.g, vga.b);
  }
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
  curs_set(1);
  if (s.mouse) mousemask(0, nullptr);
  if (s.paletteSet && s.paletteReset.empty()) {
    // Without the terminal's own reset, the colours it had are put back.
    for (int c = 0; c < s.paletteCount; ++c) {
      const Rgb1000& found = s.foundPalette[c];
      init_color(static_cast<short>(c), found.r, found.g, found.b);
    }
  }
  wattrset(stdscr, A_NORMAL);
  endwin();
  ::tcsetattr(s.fd, TCSADRAIN, &s.found);
  // Whatever curses chose, every mouse mode is off now.
  if (s.mouse) s.writeRaw(MOUSE_ALL_OFF);
  if (s.paletteSet) s.writeRaw(s.paletteReset);
  if (mode == EndMode::KeepScreen) s.writeRaw(s.keptScreenText(lastScreen));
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

}  // namespace vantorel::kit
