// vantoview's command line and what it does with it.
//
//   vantoview [--ansi | --utf8 | --html | --text | --png PICTURE] [--ice]
//             [--9px] [--page N] [--dosbox FILE] FILE
//
// Without a format it pages through FILE in the terminal when standard
// output is one, and writes the --utf8 form to it when it is not. On a
// terminal the pager cannot drive (TERM dumb, unknown or unset) it writes
// plain text in the locale's character set (plain_text.h), as --text does.
// Output goes to standard output, the picture of --png to the file PICTURE
// ("-": standard output).
//
// A SAUCE record at the end of FILE (sauce.h) is read in every form: only
// the bytes before its data end are drawn, its width is the screen's, its
// iCE flag turns --ice on, its title names the HTML page and the pager's
// status line, and its letter spacing of 9 pixels turns --9px on. --ansi
// ends with a Ctrl-Z and a SAUCE record of its own. --page N writes (or
// opens the pager at) page N alone, counted as the pager counts them.
//
// FILE "-" is standard input. --help (-h) and --version (-V) are taken
// wherever they stand before a "--", and so are --dosbox FILE and --drives
// (drive_setup.h; runViewer takes them out before parseCommandLine).
//
// The picture is drawn in the VGA font read from a console font file
// (vga_font.h); a PICTURE that could not be written whole is removed (when
// it is a regular file).
//
// Exit codes: 0 shown or written; 1 FILE could not be opened or read, it has
// fewer pages than --page asks for ("vantoview: FILE has K pages"), the font
// could not be used, or the output could not be written; 2 a wrong command
// line (one line saying what is wrong, on standard error); 3 no memory
// ("vantoview: Memory allocation error", the terminal given back first).
//
// The pager reads the pages from the file as they are shown, and the
// picture and --page read it twice (to count, then to write): input that
// cannot seek (a FIFO) is first copied to an unlinked temporary file in
// TMPDIR (or /tmp), in every form, so that its SAUCE record can be read.
//
// Errors: convertDisplayFile reports errno values in its result,
// parseCommandLine gives nothing and a message, runViewer returns the exit
// code, std::bad_alloc included; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/terminal/port.h"
#include "viewer/cell_encoding.h"

namespace vantorel::viewer {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FILE_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_NO_MEMORY = 3;

inline constexpr std::string_view USAGE_TEXT =
    "usage: vantoview [--ansi | --utf8 | --html | --text | --png PICTURE]\n"
    "                 [--ice] [--9px] [--page N] [--dosbox FILE] FILE\n"
    "Shows a Wildcat display file (such as the bulletin vantorun writes) or ANSI\n"
    "art as a caller with an ANSI terminal sees it, or writes it for other uses.\n"
    "A FILE of - reads standard input.\n"
    "\n"
    "  (no format)    page through FILE in the terminal (Space, b, /, ?, q);\n"
    "                 when the output is not a terminal, write the --utf8 form\n"
    "  --ansi         ANSI art, as an .ans file: SGR colours, code page 437, CR LF\n"
    "  --utf8         the same with UTF-8 text\n"
    "  --html         one self-contained HTML page\n"
    "  --text         the characters alone, in the locale's encoding\n"
    "  --png PICTURE  a PNG picture of the VGA screen, to the file PICTURE\n"
    "                 (- for standard output): all pages one under another\n"
    "  --ice          iCE colours: the blink bit is a bright background\n"
    "  --9px          9-pixel cells for --png, as VGA text modes draw them\n"
    "  --page N       write page N alone, or open the pager at page N\n"
    "  --dosbox FILE  take the drive letters from the MOUNT lines of this DOSBox\n"
    "                 configuration (else the file VANTOREL_DOSBOX_CONF names)\n"
    "  --drives       show the drive map in force, then exit\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n";

// The FILE that stands for standard input.
inline constexpr std::string_view STANDARD_INPUT = "-";

enum class Format { Shown, Ansi, Utf8, Html, Text, Png };

struct Command {
  Format format = Format::Shown;
  std::string input;
  std::string picture;  // the file --png writes
  bool ice = false;
  bool nineDots = false;  // --9px
  int page = 0;           // --page N; 0 for all pages

  bool help = false;
  bool version = false;
};

// Writes the display file read from input in one of the streamed formats
// (Ansi, Utf8 or Html; the page's title given) to output. What was read
// before a read failure is written all the same.
struct ConversionResult {
  int readError = 0;   // errno of a read that failed, or 0
  int writeError = 0;  // errno of a write that failed, or 0
};
struct ConversionOptions {
  bool ice = false;  // the blink bit is a bright background
  int width = 80;    // the caller's screen's columns
};
ConversionResult convertDisplayFile(int input, int output, Format format, std::string_view title,
                                    const ConversionOptions& options = {});

// Writes the display file as plain text, each cell through glyphs.
ConversionResult convertToPlainText(int input, int output, const CellEncodingTable& glyphs);

// The command line, or nothing with error saying what is wrong with it.
std::optional<Command> parseCommandLine(int argc, const char* const* argv, std::string& error);

// The pager on terminal for input, the file opened from path name, opened
// at page (counted from 1; 0 as 1), with iCE colours when ice says so or the
// file's SAUCE record does; the exit code, or -1 when the terminal cannot be
// used (nothing was read then).
int pageFile(kit::TerminalPort& terminal, int input, const std::string& name, int page = 0,
             bool ice = false);

// The whole program; the pager shows on terminal. Returns the exit code.
int runViewer(int argc, const char* const* argv, kit::TerminalPort& terminal);

}  // namespace vantorel::viewer
