#include "common/terminal/curses_colours.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "common/kit/kit.h"
#include "common/terminal/curses_port.h"
#include "support/terminfo_entry.h"

namespace vantorel::kit {
namespace {

using testing::TerminfoEntry;

// The plan the port makes for a terminfo entry.
ColourPlan planOf(const char* term, bool noColour = false) {
  TerminfoEntry entry(term);
  EXPECT_TRUE(entry.loaded()) << "no terminfo entry " << term;
  return planColours(terminalColours(), noColour);
}

ColourPlan ownColours(int colours, int pairs) {
  return planColours(TerminalColours{colours, pairs, false, false, false}, false);
}

const char* nameOf(ColourSource source) {
  switch (source) {
    case ColourSource::Own:
      return "own";
    case ColourSource::VgaPalette:
      return "VGA palette";
    case ColourSource::NearestFixed:
      return "nearest fixed";
    case ColourSource::DirectRgb:
      return "direct RGB";
  }
  return "?";
}

TEST(CursesColours, AttributesLookTheSameAtEveryColourDepth) {
  struct Case {
    TextAttr attr;
    ColourDepth depth;
    CellLook look;
    const char* sgr;
  };
  const Case cases[] = {
      // DOS blue (1) is ANSI 4, DOS red (4) is ANSI 1; cyan and brown swap too.
      {0x14, ColourDepth::Sixteen, {1, 4, false, false, false}, "\033[0;31;44m"},
      {0x36, ColourDepth::Sixteen, {3, 6, false, false, false}, "\033[0;33;46m"},
      {0x07, ColourDepth::Sixteen, {7, 0, false, false, false}, "\033[0;37;40m"},
      {0x08, ColourDepth::Sixteen, {8, 0, false, false, false}, "\033[0;90;40m"},
      {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false}, "\033[0;93;44m"},
      {0xCF, ColourDepth::Sixteen, {15, 1, false, true, false}, "\033[0;5;97;41m"},
      // Eight colours: intensity as bold.
      {0x1E, ColourDepth::Eight, {3, 4, true, false, false}, "\033[0;1;33;44m"},
      {0x08, ColourDepth::Eight, {0, 0, true, false, false}, "\033[0;1;30;40m"},
      {0x5B, ColourDepth::Eight, {6, 5, true, false, false}, "\033[0;1;36;45m"},
      // Monochrome (already mapped): light background reversed, intensity bold.
      {0x70, ColourDepth::None, {7, 0, false, false, true}, "\033[0;7m"},
      {0x0F, ColourDepth::None, {7, 0, true, false, false}, "\033[0;1m"},
      {0x87, ColourDepth::None, {7, 0, false, true, false}, "\033[0;5m"},
  };
  for (const Case& c : cases) {
    const ColourPlan plan = c.depth == ColourDepth::Sixteen ? ownColours(16, 256)
                            : c.depth == ColourDepth::Eight ? ownColours(8, 64)
                                                            : ownColours(0, 0);
    ASSERT_EQ(plan.depth, c.depth);
    const CellLook look = lookOf(c.attr, c.depth);
    EXPECT_EQ(look, c.look) << "attribute " << std::hex << int{c.attr} << " depth "
                            << static_cast<int>(c.depth);
    EXPECT_EQ(sgrOf(look, plan), c.sgr) << "attribute " << std::hex << int{c.attr};
  }
}

TEST(CursesColours, TheVgaPaletteReachesItsExactLevelsWhenScaledTo255) {
  struct Case {
    int colour;  // curses numbering
    int r, g, b;
  };
  const Case cases[] = {
      {0, 0x00, 0x00, 0x00},  {1, 0xAA, 0x00, 0x00},  {3, 0xAA, 0x55, 0x00},
      {4, 0x00, 0x00, 0xAA},  {7, 0xAA, 0xAA, 0xAA},  {8, 0x55, 0x55, 0x55},
      {11, 0xFF, 0xFF, 0x55}, {12, 0x55, 0x55, 0xFF}, {15, 0xFF, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    const Rgb1000 rgb = vgaColour(c.colour);
    EXPECT_EQ(rgb.r * 255 / 1000, c.r) << "colour " << c.colour;
    EXPECT_EQ(rgb.g * 255 / 1000, c.g) << "colour " << c.colour;
    EXPECT_EQ(rgb.b * 255 / 1000, c.b) << "colour " << c.colour;
    EXPECT_EQ(vgaRgbOfAnsi(c.colour), static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
  }
}

// By DOS colour number: black, blue, green, cyan, red, magenta, brown, light
// grey, dark grey, then the bright seven.
constexpr std::array<int, 16> kAnsiNumbers = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::array<int, 16> kVgaRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The 256-colour palette's nearest: the cube's levels 0, 95, 135, 175, 215,
// 255 and the grey ramp's 8 + 10 n (light grey is 168, dark grey 88).
constexpr std::array<int, 16> kNearest256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};
// The 88-colour palette's: cube levels 0, 139, 205, 255, greys 46 ... 231.
constexpr std::array<int, 16> kNearest88 = {16, 17, 20, 21, 32, 33, 36, 84,
                                            81, 39, 45, 47, 69, 71, 77, 79};

TEST(CursesColours, EachTerminalShowsTheVgaColoursAsNearlyAsItCanAndGivesItsOwnBack) {
  struct Case {
    const char* term;
    ColourSource source;
    ColourDepth depth;
    std::array<int, 16> numbers;  // the terminal colour of each DOS colour
  };
  const Case cases[] = {
      // Palettes that the terminal resets itself (oc): set to VGA.
      {"xterm-256color", ColourSource::VgaPalette, ColourDepth::Sixteen, kAnsiNumbers},
      {"linux", ColourSource::VgaPalette, ColourDepth::Eight, kAnsiNumbers},
      // No way to change colours: the terminal's own.
      {"tmux-256color", ColourSource::Own, ColourDepth::Sixteen, kAnsiNumbers},
      {"xterm", ColourSource::Own, ColourDepth::Eight, kAnsiNumbers},
      {"screen", ColourSource::Own, ColourDepth::Eight, kAnsiNumbers},
      // Colours that can change but never be given back: left alone, the
      // nearest fixed ones used.
      {"rxvt-unicode-256color", ColourSource::NearestFixed, ColourDepth::Sixteen, kNearest256},
      {"rxvt-unicode", ColourSource::NearestFixed, ColourDepth::Sixteen, kNearest88},
      // Direct colour: the exact RGB; numbers below 8 are palette entries,
      // so black is the terminal's black.
      {"xterm-direct", ColourSource::DirectRgb, ColourDepth::Sixteen, kVgaRgb},
      {"tmux-direct", ColourSource::DirectRgb, ColourDepth::Sixteen, kVgaRgb},
  };
  for (const Case& c : cases) {
    const ColourPlan plan = planOf(c.term);
    EXPECT_STREQ(nameOf(plan.source), nameOf(c.source)) << c.term;
    EXPECT_EQ(plan.depth, c.depth) << c.term;
    const int colours = c.depth == ColourDepth::Sixteen ? 16 : 8;
    for (int dos = 0; dos < colours; ++dos) {
      const int ansi = ansiOfDosColour(dos) + (dos & 8);
      EXPECT_EQ(plan.number[ansi], c.numbers[dos]) << c.term << ", DOS colour " << dos;
    }
    if (c.source == ColourSource::NearestFixed) {
      const std::set<int> distinct(plan.number.begin(), plan.number.end());
      EXPECT_EQ(distinct.size(), 16u) << c.term << ": two PC colours look the same";
    }
  }
  EXPECT_EQ(planOf("xterm-mono").depth, ColourDepth::None);
  EXPECT_EQ(planOf("xterm-256color", true).depth, ColourDepth::None);
}

TEST(CursesColours, EveryCombinationOfColoursHasAPairOfItsOwn) {
  struct Case {
    const char* name;
    ColourPlan plan;
  };
  const Case cases[] = {
      // 64 pairs, pair 0 among them: 8 x 8 fit exactly.
      {"xterm", planOf("xterm")},
      {"screen", planOf("screen")},
      {"linux", planOf("linux")},
      {"xterm-256color", planOf("xterm-256color")},
      {"xterm-direct", planOf("xterm-direct")},
      {"rxvt-unicode-256color", planOf("rxvt-unicode-256color")},
      // Sixteen colours with 64 pairs: intensity as bold, so all still fit.
      {"16 colours, 64 pairs", ownColours(16, 64)},
      {"16 colours, 128 pairs", ownColours(16, 128)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.plan.depth, ColourDepth::None) << c.name;
    const int foregrounds = c.plan.depth == ColourDepth::Sixteen ? 16 : 8;
    std::set<int> seen;
    for (int fg = 0; fg < foregrounds; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const int pair = pairOf(c.plan, fg, bg);
        EXPECT_TRUE(seen.insert(pair).second) << c.name << ": " << fg << " on " << bg
                                               << " shares pair " << pair;
        EXPECT_LT(pair, c.plan.pairs) << c.name;
        // Pair 0 is drawn as colour 7 on colour 0 unless it is left as the
        // terminal's default: only that combination may use it.
        if (pair == 0) {
          EXPECT_TRUE(!c.plan.pairZeroIsDefault && c.plan.number[fg] == 7 &&
                      c.plan.number[bg] == 0)
              << c.name << ": " << fg << " on " << bg << " in pair 0";
        }
      }
    }
  }
  EXPECT_EQ(ownColours(16, 64).depth, ColourDepth::Eight);
  EXPECT_EQ(ownColours(16, 128).depth, ColourDepth::Sixteen);
  // Where pairs are plenty, pair 0 stays the terminal's default.
  EXPECT_FALSE(planOf("screen").pairZeroIsDefault);
  EXPECT_FALSE(ownColours(16, 128).pairZeroIsDefault);
  EXPECT_TRUE(planOf("tmux-256color").pairZeroIsDefault);
  EXPECT_TRUE(ownColours(8, 65).pairZeroIsDefault);
}

TEST(CursesColours, TheKeptScreenTextSpeaksEachTerminalsColours) {
  struct Case {
    const char* term;
    TextAttr attr;
    const char* sgr;
  };
  const Case cases[] = {
      {"xterm-direct", 0x1E, "\033[0;38;2;255;255;85;48;2;0;0;170m"},
      {"xterm-direct", 0x07, "\033[0;38;2;170;170;170;40m"},
      {"rxvt-unicode-256color", 0x1E, "\033[0;38;5;227;48;5;19m"},
      {"rxvt-unicode-256color", 0x70, "\033[0;38;5;16;48;5;248m"},
      {"xterm-256color", 0x1E, "\033[0;93;44m"},
  };
  for (const Case& c : cases) {
    const ColourPlan plan = planOf(c.term);
    EXPECT_EQ(sgrOf(lookOf(c.attr, plan.depth), plan), c.sgr)
        << c.term << ", attribute " << std::hex << int{c.attr};
  }
}

TEST(CursesColours, WithBrightBackgroundsTheBlinkBitBrightensTheBackgroundAtSixteenColoursOnly) {
  struct Case {
    TextAttr attr;
    ColourDepth depth;
    CellLook look;
    const char* sgr;
  };
  const Case cases[] = {
      {0xCF, ColourDepth::Sixteen, {15, 9, false, false, false}, "\033[0;97;101m"},
      {0x9E, ColourDepth::Sixteen, {11, 12, false, false, false}, "\033[0;93;104m"},
      {0x80, ColourDepth::Sixteen, {0, 8, false, false, false}, "\033[0;30;100m"},
      {0xF0, ColourDepth::Sixteen, {0, 15, false, false, false}, "\033[0;30;107m"},
      {0xE6, ColourDepth::Sixteen, {3, 11, false, false, false}, "\033[0;33;103m"},
      {0x4F, ColourDepth::Sixteen, {15, 1, false, false, false}, "\033[0;97;41m"},
      // Eight colours and monochrome: the cells blink as without.
      {0xCF, ColourDepth::Eight, {7, 1, true, true, false}, "\033[0;1;5;37;41m"},
      {0x87, ColourDepth::None, {7, 0, false, true, false}, "\033[0;5m"},
  };
  for (const Case& c : cases) {
    const ColourPlan plan = c.depth == ColourDepth::Sixteen ? ownColours(16, 257)
                            : c.depth == ColourDepth::Eight ? ownColours(8, 64)
                                                            : ownColours(0, 0);
    ASSERT_EQ(plan.depth, c.depth);
    const CellLook look = lookOf(c.attr, c.depth, true);
    EXPECT_EQ(look, c.look) << "attribute " << std::hex << int{c.attr};
    EXPECT_EQ(sgrOf(look, plan), c.sgr) << "attribute " << std::hex << int{c.attr};
  }
  // Without the blink bit nothing changes.
  for (int attr = 0; attr < 0x80; ++attr) {
    for (const ColourDepth depth : {ColourDepth::None, ColourDepth::Eight, ColourDepth::Sixteen}) {
      EXPECT_EQ(lookOf(static_cast<TextAttr>(attr), depth, true), lookOf(static_cast<TextAttr>(attr), depth))
          << attr;
    }
  }
  // In each terminal's own colours.
  const struct {
    const char* term;
    const char* sgr;
  } terminals[] = {
      {"xterm-direct", "\033[0;38;2;255;255;255;48;2;255;85;85m"},
      {"rxvt-unicode-256color", "\033[0;38;5;231;48;5;203m"},
      {"xterm-256color", "\033[0;97;101m"},
  };
  for (const auto& t : terminals) {
    const ColourPlan plan = planOf(t.term);
    EXPECT_EQ(sgrOf(lookOf(0xCF, plan.depth, true), plan), t.sgr) << t.term;
  }
}

TEST(CursesColours, BrightBackgroundsHaveAPairForEachCombinationWhereThereAreEnough) {
  struct Case {
    const char* name;
    ColourPlan plan;
    bool bright;
  };
  const Case cases[] = {
      {"tmux-256color", planOf("tmux-256color"), true},
      {"xterm-256color", planOf("xterm-256color"), true},
      {"xterm-direct", planOf("xterm-direct"), true},
      {"rxvt-unicode-256color", planOf("rxvt-unicode-256color"), true},
      {"rxvt-unicode", planOf("rxvt-unicode"), true},
      {"16 colours, 257 pairs", ownColours(16, 257), true},
      // Pair 0 as grey on black makes room for one more.
      {"16 colours, 256 pairs, pair 0 default", ownColours(16, 256), false},
      {"16 colours, 128 pairs", ownColours(16, 128), false},
      {"xterm", planOf("xterm"), false},
      {"linux", planOf("linux"), false},
      {"xterm-mono", planOf("xterm-mono"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showsBrightBackgrounds(c.plan), c.bright) << c.name;
    if (!c.bright) continue;
    std::set<int> seen;
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 16; ++bg) {
        const int pair = pairOf(c.plan, fg, bg);
        EXPECT_TRUE(seen.insert(pair).second) << c.name << ": " << fg << " on " << bg << " shares pair " << pair;
        EXPECT_LT(pair, c.plan.pairs) << c.name;
        // The eight backgrounds keep the pairs they had.
        if (bg < 8) {
          EXPECT_LE(pair, 16 * 8) << c.name;
        }
      }
    }
  }
}

// The bytes the curses port writes for one cell of attribute 0xCF, its
// screen asking for bright backgrounds or not, ending with the screen kept
// (which writes it again as text); "" when the child failed.
std::string cellWritten(const char* term, bool brightBackgrounds) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "";
  if (pid == 0) {
    ::setenv("TERM", term, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    CursesPort port;
    Kit kit(port);
    if (!kit.beginSession()) ::_exit(2);
    kit.screen().brightBackgrounds = brightBackgrounds;
    kit.screen().at(0, 0) = Cell{'X', 0xCF};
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

TEST(CursesColours, ThePortDrawsBrightBackgroundsWhereTheTerminalHasThemAndBlinksElsewhere) {
  // tmux-256color: bright red (101) for the cell, no blink (5).
  const std::string bright = cellWritten("tmux-256color", true);
  ASSERT_FALSE(bright.empty());
  EXPECT_NE(bright.find("\033[0;97;101mX"), std::string::npos);  // the kept screen
  EXPECT_NE(bright.find("101m"), bright.rfind("101m"));          // and the drawn one
  EXPECT_EQ(bright.find("\033[0;5m"), std::string::npos);
  const std::string blinking = cellWritten("tmux-256color", false);
  ASSERT_FALSE(blinking.empty());
  EXPECT_NE(blinking.find("\033[0;5;97;41mX"), std::string::npos);
  EXPECT_EQ(blinking.find("101m"), std::string::npos);
  EXPECT_NE(blinking.find("\033[0;5m"), std::string::npos);  // curses' blink, through sgr
  // Eight colours: it blinks as without.
  const std::string eight = cellWritten("xterm", true);
  ASSERT_FALSE(eight.empty());
  EXPECT_NE(eight.find("\033[0;1;5;37;41mX"), std::string::npos);
  EXPECT_EQ(eight.find("101m"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::kit
