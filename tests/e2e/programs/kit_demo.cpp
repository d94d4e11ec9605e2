// A small program on the window kit and the curses port, for the end-to-end
// tests: bordered windows with shadows in every border style, glyphs of
// control bytes, blinking text, a timed key, a form, and a window that shows
// the BIOS code of every key read.
//
//   kit_demo [--log FILE] [--dump FILE] [--pid FILE] [--timed TICKS]
//
// Keys: q ends normally (the terminal as found), e ends through an error (the
// windows stay on the normal screen, a message below them, exit code 1), f
// reads the form, A opens a window showing all 256 attributes. Every other
// key is only shown. With a mouse, its buttons
// and movement read as keys.
// An error end dumps the screen it leaves behind.
//
// --log appends a line per event ("READY", "TIMED <code>|-1", "KEY <code>",
// "FORM <result> <field>|<field>"), --dump writes the screen model before each
// key read (25 x 80 cells of character and attribute, row by row), --pid the
// process id.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/kit/form.h"
#include "common/kit/kit.h"
#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"

using namespace vantorel;
using namespace vantorel::kit;

namespace {

struct Options {
  const char* log = nullptr;
  const char* dump = nullptr;
  const char* pid = nullptr;
  Ticks timed = 18;
};

Options gOptions;

void logLine(const std::string& line) {
  if (!gOptions.log) return;
  if (std::FILE* f = std::fopen(gOptions.log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Written aside and renamed, so a reader never sees half a screen.
void dumpScreen(const Screen& screen) {
  if (!gOptions.dump) return;
  const std::string part = std::string(gOptions.dump) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) {
      std::fputc(screen.at(r, c).ch, f);
      std::fputc(screen.at(r, c).attr, f);
    }
  }
  std::fclose(f);
  std::rename(part.c_str(), gOptions.dump);
}

std::string hex(int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", code);
  return buf;
}

enum class DemoExit : int { Normal = 0, ErrorEnd = 1, NoTerminal = 2 };

[[noreturn]] void errorEnd(Kit& kit, const char* message) {
  dumpScreen(kit.screen());
  kit.endSession(EndMode::KeepScreen);
  std::printf("%s\n", message);
  std::fflush(stdout);
  exitProgram(DemoExit::ErrorEnd);
}

WindowHandle open(Kit& kit, int top, int left, int bottom, int right, BorderStyle style,
                  TextAttr border, TextAttr inside) {
  WindowHandle handle = kit.openWindow(top, left, bottom, right, style, border, inside);
  if (handle == 0) errorEnd(kit, kit.lastErrorText());
  return handle;
}

void drawScreen(Kit& kit) {
  kit.setFillChar(0xB1);
  open(kit, 0, 0, 24, 79, BorderStyle::None, 0x19, 0x19);
  kit.setFillChar(' ');
  kit.printAt(24, 0, 0x70, " q quit   e error end   f form   other keys: their codes           ");

  open(kit, 2, 4, 9, 44, BorderStyle::Double, 0x3F, 0x30);
  kit.addShadow(0x08);
  kit.setTitle(" Kit demo ", TitlePosition::Centre, 0x3E);
  kit.printAt(0, 1, 0x30, "Black on cyan");
  kit.printAt(1, 1, 0x3E, "Yellow on cyan");
  kit.printAt(2, 1, 0x30,
              std::string_view("\x01\x02\x03\x04\x05\x06 \x1b\x18\x19\x1a \x7f\0!", 15));
  kit.printAt(3, 1, 0xCE, "Blinking");
  kit.printAt(4, 1, 0x30, "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf \x82\x9b\xe1\xfb");

  open(kit, 2, 50, 5, 76, BorderStyle::SingleHorizontalDoubleVertical, 0x2F, 0x20);
  kit.addShadow(0x08);
  kit.setTitle("Style 2", TitlePosition::Left, 0x2E);
  open(kit, 7, 50, 10, 76, BorderStyle::DoubleHorizontalSingleVertical, 0x5F, 0x50);
  kit.setTitle("Style 3", TitlePosition::Right, 0x5E);
  open(kit, 12, 56, 16, 76, BorderStyle::HalfBlock, 0x4E, 0x47);
  kit.printAt(0, 0, 0x4F, "Half blocks");

  open(kit, 12, 2, 22, 50, BorderStyle::Single, 0x1F, 0x1E);
  kit.addShadow(0x08);
  kit.setTitle(" Keys ", TitlePosition::Left, 0x1F);
}

void readForm(Kit& kit) {
  open(kit, 4, 20, 9, 60, BorderStyle::Single, 0x70, 0x70);
  kit.addShadow(0x08);
  kit.setTitle(" Form ", TitlePosition::Centre, 0x70);
  static char name[21] = "";
  static char number[4] = "";
  kit.printAt(0, 1, 0x70, "Name:");
  kit.printAt(2, 1, 0x70, "Node:");
  Form form(kit, 0x70, 0x1F);
  form.defineField(0, 8, name, "********************", Conversion::Mixed, FieldMode::StartBlank,
                   nullptr, 0);
  form.defineField(2, 8, number, "***", Conversion::Numeric, FieldMode::StartBlank, nullptr, 0);
  const int result = static_cast<int>(form.read());
  kit.closeWindow();
  logLine("FORM " + std::to_string(result) + " " + name + "|" + number);
  kit.printf("Form %d ", result);
}

// A 16 x 16 table: row r, column c shows attribute r * 16 + c, with the
// foreground's number as its glyph.
void showAttributes(Kit& kit) {
  open(kit, 3, 30, 20, 47, BorderStyle::Single, 0x07, 0x07);
  for (int attr = 0; attr < 256; ++attr) {
    const char glyph = "0123456789ABCDEF"[attr & 15];
    kit.printAt(attr / 16, attr % 16, static_cast<TextAttr>(attr), std::string_view(&glyph, 1));
  }
}

void run(Kit& kit) {
  if (!kit.beginSession()) {
    std::fprintf(stderr, "kit_demo: no terminal\n");
    exitProgram(DemoExit::NoTerminal);
  }
  if (!kit.saveScreen()) errorEnd(kit, kit.lastErrorText());
  if (kit.mousePresent()) kit.setMouseMode(MouseMode::Keys);
  drawScreen(kit);
  kit.print("Timed key: ");
  kit.present();
  dumpScreen(kit.screen());
  logLine("READY");
  const int timed = kit.timedKeyWait(gOptions.timed);
  logLine(std::string("TIMED ") + (timed < 0 ? "-1" : hex(timed)));
  kit.printf("%s\n", timed < 0 ? "-1" : hex(timed).c_str());
  for (;;) {
    kit.present();
    dumpScreen(kit.screen());
    const KeyCode key = kit.getKey();
    logLine("KEY " + hex(key));
    kit.printf("%04X ", key);
    const char ch = static_cast<char>(key & 0xFF);
    if (ch == 'q') {
      kit.restoreScreen();
      kit.endSession(EndMode::Restore);
      exitProgram(DemoExit::Normal);
    }
    if (ch == 'e') errorEnd(kit, "kit_demo: error end as asked");
    if (ch == 'f') readForm(kit);
    if (ch == 'A') showAttributes(kit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--log") == 0)
      gOptions.log = argv[i + 1];
    else if (std::strcmp(argv[i], "--dump") == 0)
      gOptions.dump = argv[i + 1];
    else if (std::strcmp(argv[i], "--pid") == 0)
      gOptions.pid = argv[i + 1];
    else if (std::strcmp(argv[i], "--timed") == 0)
      gOptions.timed = static_cast<Ticks>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  if (gOptions.pid) {
    if (std::FILE* f = std::fopen(gOptions.pid, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
    }
  }
  CursesPort port;
  Kit kit(port);
  try {
    run(kit);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
