// What the curses port writes to a terminal, byte for byte, in each kind of
// locale: the kit runs in a child process on a pseudo-terminal and the
// parent keeps everything the terminal receives.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/kit/kit.h"
#include "common/terminal/curses_port.h"
#include "support/latin1_locale.h"

namespace vantorel::kit {
namespace {

// Draws a bordered window with text beyond ASCII, presents it, and ends
// keeping the screen (which writes it again on the normal screen), on a
// terminal of that type in that locale. Returns the terminal's bytes, or ""
// when the child failed.
std::string bytesWritten(const char* term, const char* locale, const std::string& localeDir = "") {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "";
  if (pid == 0) {
    ::setenv("TERM", term, 1);
    ::setenv("LC_ALL", locale, 1);
    if (!localeDir.empty()) ::setenv("LOCPATH", localeDir.c_str(), 1);
    ::unsetenv("NO_COLOR");
    CursesPort port;
    Kit kit(port);
    if (!kit.beginSession()) ::_exit(2);
    kit.setFillChar(0xB1);  // ▒
    kit.openWindow(0, 0, 24, 79, BorderStyle::None, 0x19, 0x19);
    kit.setFillChar(' ');
    kit.openWindow(5, 10, 12, 60, BorderStyle::Double, 0x1F, 0x1E);
    kit.setTitle(" Caf\x82 ", TitlePosition::Centre, 0x1F);
    kit.printAt(1, 1, 0x1E, "Jos\x82 \xab \x9c \x01 \xf8 \xc4\xb3\xda");
    kit.present();
    kit.endSession(EndMode::KeepScreen);
    ::_exit(0);
  }
  std::string out;
  char block[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, block, sizeof block);
    if (n <= 0) break;  // EIO once the child has ended
    out.append(block, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

int bytesBetween(const std::string& s, unsigned char low, unsigned char high) {
  int n = 0;
  for (char c : s) n += static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high;
  return n;
}

// xterm's smacs, then the upper-left corner's letter: ╔ drawn as ┌.
const char* const CORNER_IN_LINE_DRAWING = "\x1b(0l";

TEST(CursesScreen, AUtf8LocaleGetsEveryGlyphInUtf8) {
  const std::string out = bytesWritten("xterm-256color", "C.UTF-8");
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.find("╔═"), std::string::npos);
  EXPECT_NE(out.find("José ½ £ ☺ ° ─│┌"), std::string::npos);
  EXPECT_NE(out.find("▒▒▒"), std::string::npos);
}

TEST(CursesScreen, ALatin1LocaleGetsLatin1AndLineDrawingAndNeverAC1Byte) {
  std::string why;
  const std::string& dir = testing::latin1LocaleDir(&why);
  ASSERT_FALSE(dir.empty()) << why;
  const std::string out = bytesWritten("xterm-256color", testing::LATIN1_LOCALE, dir);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(bytesBetween(out, 0x80, 0x9F), 0) << "C1 control bytes written";
  EXPECT_EQ(out.find("\xc3\xa9"), std::string::npos) << "UTF-8 written";
  EXPECT_NE(out.find("Jos\xe9 \xbd \xa3 o \xb0 "), std::string::npos);  // é ½ £, ☺ as o, °
  EXPECT_NE(out.find("Caf\xe9"), std::string::npos);
  EXPECT_NE(out.find(CORNER_IN_LINE_DRAWING), std::string::npos);
}

TEST(CursesScreen, ThePlainCLocaleGetsAsciiAndLineDrawing) {
  const std::string out = bytesWritten("xterm-256color", "C");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(bytesBetween(out, 0x80, 0xFF), 0) << "bytes beyond ASCII written";
  EXPECT_NE(out.find("Jose / L o o "), std::string::npos);
  EXPECT_NE(out.find(CORNER_IN_LINE_DRAWING), std::string::npos);
}

TEST(CursesScreen, ALocaleNamedButNotInstalledIsTakenAtItsWord) {
  // As SSH passes on a client's locale that the host never generated.
  const std::string utf8 = bytesWritten("xterm-256color", "xx_YY.UTF-8");
  ASSERT_FALSE(utf8.empty());
  EXPECT_NE(utf8.find("José ½ £ ☺ ° ─│┌"), std::string::npos);
  const std::string other = bytesWritten("xterm-256color", "xx_YY.ISO-8859-1");
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(bytesBetween(other, 0x80, 0xFF), 0) << "bytes beyond ASCII written";
  EXPECT_NE(other.find("Jose / L o o "), std::string::npos);
}

TEST(CursesScreen, ThePaletteIsChangedOnlyWhereTheTerminalCanResetIt) {
  const std::string setColour = "\x1b]4;";  // initc on both
  // xterm resets its colours (oc, OSC 104) and gets the VGA palette.
  const std::string xterm = bytesWritten("xterm-256color", "C.UTF-8");
  ASSERT_FALSE(xterm.empty());
  EXPECT_NE(xterm.find(setColour + "4;rgb:00/00/AA"), std::string::npos);
  EXPECT_NE(xterm.rfind("\x1b]104\x07"), std::string::npos);
  EXPECT_GT(xterm.rfind("\x1b]104\x07"), xterm.rfind(setColour));
  // rxvt-unicode could change them but never give them back: it is left
  // with its own, and the nearest of its fixed colours are used.
  const std::string rxvt = bytesWritten("rxvt-unicode-256color", "C.UTF-8");
  ASSERT_FALSE(rxvt.empty());
  EXPECT_EQ(rxvt.find(setColour), std::string::npos);
  EXPECT_NE(rxvt.find("\x1b[38;5;227m"), std::string::npos);  // yellow
}

}  // namespace
}  // namespace vantorel::kit
