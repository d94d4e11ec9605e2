// vantoview as a program: its command line, its messages and exit codes.
#include "viewer/viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text/cp437.h"
#include "common/text/utf8.h"
#include "viewer/sauce.h"
#include "support/child_process.h"
#include "support/latin1_locale.h"
#include "support/expected_pages.h"
#include "support/temp_dir.h"
#include "support/viewer_fixture.h"

namespace vantorel::viewer {
namespace {

using testing::ChildResult;

// Runs the program in the test's directory, so that file names can be given bare. The result's
// output holds standard error as well as standard output, so comparing it whole also shows that
// nothing else was printed. Another program, such as a shell, can be run in the same way.
ChildResult view(const std::vector<std::string>& arguments, const testing::TempDir& dir,
                 bool unprivileged = false, const std::string& program = VANTOVIEW_PATH) {
  testing::ChildOptions options;
  options.directory = dir.path();
  options.asUnprivilegedUser = unprivileged;
  return testing::runChild(program, arguments, options);
}

TEST(ViewerTest, AWrongCommandLineGetsTheUsageTextAndExitCode2) {
  testing::TempDir dir;
  // The file exists, so where a case names it, the command line alone is at fault.
  dir.write("HELLO9.BBS", "x");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // An option that takes a value takes the next argument whatever it is. In "--png a.png" the name
  // is the PICTURE and no FILE is left, and in "--page HELLO9.BBS" the name is tried as a page
  // number, so the message is about the number and not about a missing FILE.
  const Case cases[] = {
      {{}, "vantoview: no FILE given; try 'vantoview --help'\n"},
      {{"--ansi"}, "vantoview: no FILE given; try 'vantoview --help'\n"},
      {{"--pdf", "HELLO9.BBS"}, "vantoview: unknown option --pdf; try 'vantoview --help'\n"},
      {{"HELLO9.BBS", "-x"}, "vantoview: unknown option -x; try 'vantoview --help'\n"},
      {{"--ansi", "--html", "HELLO9.BBS"}, "vantoview: only one of --ansi, --utf8, --html, --text and --png may be given; try 'vantoview --help'\n"},
      {{"--text", "--png", "a.png", "HELLO9.BBS"}, "vantoview: only one of --ansi, --utf8, --html, --text and --png may be given; try 'vantoview --help'\n"},
      {{"--png", "a.png", "--png", "b.png", "HELLO9.BBS"}, "vantoview: only one PICTURE may be given; try 'vantoview --help'\n"},
      {{"HELLO9.BBS", "--png"}, "vantoview: --png needs a PICTURE file; try 'vantoview --help'\n"},
      {{"--png", "", "HELLO9.BBS"}, "vantoview: --png needs a PICTURE file; try 'vantoview --help'\n"},
      {{"--png", "a.png"}, "vantoview: no FILE given; try 'vantoview --help'\n"},
      {{"--9px", "HELLO9.BBS"}, "vantoview: --9px goes with --png; try 'vantoview --help'\n"},
      {{"--9px", "--ansi", "--ice", "HELLO9.BBS"}, "vantoview: --9px goes with --png; try 'vantoview --help'\n"},
      {{"HELLO9.BBS", "--page"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"--page", "0", "HELLO9.BBS"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"--page", "-1", "HELLO9.BBS"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"--page", "2x", "HELLO9.BBS"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"--page", "99999999999", "HELLO9.BBS"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"--page", "HELLO9.BBS"}, "vantoview: --page needs a page number of 1 or more; try 'vantoview --help'\n"},
      {{"HELLO9.BBS", "OTHER.BBS"}, "vantoview: only one FILE may be given; try 'vantoview --help'\n"},
  };
  for (const Case& c : cases) {
    const ChildResult result = view(c.arguments, dir);
    EXPECT_EQ(result.exitCode, EXIT_USAGE) << c.message;
    // One line on standard error, not the whole usage text.
    EXPECT_EQ(result.output, c.message);
  }
  // The same option twice is no contradiction, nor are the options that go
  // with every form.
  EXPECT_EQ(view({"--utf8", "--utf8", "HELLO9.BBS"}, dir).exitCode, EXIT_OK);
  // Naming the same PICTURE twice is accepted, while the two different names in the cases above
  // are refused.
  EXPECT_EQ(view({"--png", "a.png", "--png", "a.png", "--9px", "--ice", "HELLO9.BBS"}, dir).exitCode, EXIT_OK);
  for (const char* form : {"--ansi", "--utf8", "--html", "--text"})
    EXPECT_EQ(view({form, "--ice", "--page", "1", "--ice", "HELLO9.BBS"}, dir).exitCode, EXIT_OK) << form;
}

TEST(ViewerTest, TheUsageTextReadsAsItAlwaysHas) {
  testing::TempDir dir;
  const ChildResult result = view({"--help"}, dir);
  EXPECT_EQ(result.exitCode, 0);
  // The text is spelled out here rather than taken from USAGE_TEXT, so that a change to the
  // constant fails this test until it is made here too.
  EXPECT_EQ(result.output,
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
            "  -V, --version  show the version\n");
}

TEST(ViewerTest, ADashReadsStandardInput) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", "@1E@Hello\r\n@07@caller\r\n");
  // For each format the output made from the named file is the reference for the two ways of
  // reading standard input.
  for (const char* format : {"--ansi", "--utf8", "--html"}) {
    SCOPED_TRACE(format);
    const ChildResult fromFile = view({format, "HELLO9.BBS"}, dir);
    ASSERT_EQ(fromFile.exitCode, EXIT_OK);
    // Standard input from the file, and from a pipe that cannot seek.
    for (const char* script : {"exec \"$0\" \"$1\" - <HELLO9.BBS",
                               "cat HELLO9.BBS | \"$0\" \"$1\" -"}) {
      // With sh -c, the arguments after the script become $0 and $1, here the program and the
      // format, so the path needs no quoting inside the script. In the pipeline the exit code is
      // that of its last command, which is the viewer.
      const ChildResult fromInput = view({"-c", script, VANTOVIEW_PATH, format}, dir, false, "/bin/sh");
      EXPECT_EQ(fromInput.exitCode, EXIT_OK) << script;
      if (std::string(format) == "--html") {
        // The page's title names standard input instead of the file.
        EXPECT_NE(fromInput.output.find("standard input"), std::string::npos) << script;
      } else if (std::string(format) == "--ansi") {
        // The art alike; the SAUCE record after the Ctrl-Z has no file name
        // to take the title from.
        const std::string art = fromFile.output.substr(0, fromFile.output.find('\x1A') + 1);
        EXPECT_EQ(fromInput.output.substr(0, art.size()), art) << script;
      } else {
        EXPECT_EQ(fromInput.output, fromFile.output) << script;
      }
    }
  }
  // A file named "-" is read as ./-.
  dir.write("-", "x");
  // Only the bare argument - means standard input; with ./ in front it is a path like any other.
  const ChildResult dashFile = view({"--utf8", "./-"}, dir);
  EXPECT_EQ(dashFile.exitCode, EXIT_OK);
  EXPECT_NE(dashFile.output.find('x'), std::string::npos);
}

TEST(ViewerTest, DevicesAreRefusedAtOnce) {
  testing::TempDir dir;
  // /dev/zero never ends, so a viewer that began to read it would not come back. The refusal has
  // to come from the kind of file, before its contents are read.
  const ChildResult result = view({"--utf8", "/dev/zero"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open /dev/zero: Invalid argument\n");
}

TEST(ViewerTest, HelpIsTheUsageTextAndExitCode0) {
  testing::TempDir dir;
  for (const char* help : {"--help", "-h"}) {
    const ChildResult result = view({help}, dir);
    EXPECT_EQ(result.exitCode, EXIT_OK);
    EXPECT_EQ(result.output, USAGE_TEXT);
  }
}

TEST(ViewerTest, AFileThatCannotBeOpenedOrReadIsNamedWithTheReason) {
  testing::TempDir dir;
  ChildResult result = view({"--html", "NOPE.BBS"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open NOPE.BBS: No such file or directory\n");

  // On Linux a directory can be opened for reading without an error, so a successful open is not
  // enough: the program has to notice the directory and still report it as a file it cannot open.
  dir.makeDir("DISP");
  result = view({"DISP"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot open DISP: Is a directory\n");

  // Unreadable, for a user without the right (a privileged test runs the
  // program as nobody, who cannot even enter the test's directory). That
  // user runs a copy of the program in a directory of its own, so that the
  // directories above the build tree (a checkout others cannot enter) do not
  // matter.
  dir.write("LOCKED.BBS", "secret");
  ASSERT_EQ(::chmod(dir.file("LOCKED.BBS").c_str(), 0), 0);
  testing::TempDir bin;
  // The other user needs to enter this directory and to execute the copy in it, so both get mode
  // 0755; dir itself keeps the mode it has.
  ASSERT_EQ(::chmod(bin.path().c_str(), 0755), 0);
  const std::string program = bin.file("vantoview");
  std::filesystem::copy_file(VANTOVIEW_PATH, program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  if (!testing::unprivilegedUserCanRun(program)) {
    GTEST_SKIP() << "an unprivileged user cannot reach " << bin.path()
                 << " (a temporary directory inside one that others cannot enter: set TMPDIR)";
  }
  // The file is named by its full path, and the message has to repeat the name as it was given.
  result = view({"--utf8", dir.file("LOCKED.BBS")}, dir, true, program);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output,
            "vantoview: cannot open " + dir.file("LOCKED.BBS") + ": Permission denied\n");
}

TEST(ViewerTest, OutputThatCannotBeWrittenIsAFailure) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  testing::ChildOptions options;
  options.directory = dir.path();
  // The shell sends only standard output to /dev/full, so the message on standard error is still
  // captured. With exec the viewer takes the shell's place, and the exit code is its own.
  const ChildResult result = testing::runChild(
      "/bin/sh", {"-c", std::string("exec '") + VANTOVIEW_PATH + "' --html HELLO9.BBS >/dev/full"},
      options);
  EXPECT_EQ(result.exitCode, EXIT_FILE_FAILED);
  EXPECT_EQ(result.output, "vantoview: cannot write standard output: No space left on device\n");
}

TEST(ViewerTest, WithoutATerminalTheFileIsWrittenInItsUtf8Form) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  const ChildResult shown = view({"HELLO9.BBS"}, dir);
  EXPECT_EQ(shown.exitCode, EXIT_OK);
  EXPECT_EQ(shown.output,
            testing::ansiFromFixture(testing::viewerFixture("worked_example.ansi.txt")));
  EXPECT_EQ(view({"--utf8", "HELLO9.BBS"}, dir).output, shown.output);
  // A name that looks like an option, after "--".
  dir.write("-odd.BBS", "@1E@odd");
  const std::string odd = view({"--ansi", "--", "-odd.BBS"}, dir).output;
  // Attribute 0x1E is bright yellow on blue: 1 for the bright bit, 33 for yellow and 44 for the
  // blue background. The closing reset belongs to the art.
  const std::string art = "\033[0;1;33;44modd\033[0m";
  // One byte more than the art takes in the Ctrl-Z, which shows that nothing stands between the
  // last reset and the SAUCE part.
  EXPECT_EQ(odd.substr(0, art.size() + 1), art + "\x1A");
  const std::optional<Sauce> sauce = readSauce(odd);
  ASSERT_TRUE(sauce);
  EXPECT_EQ(sauce->title, "-odd.BBS");
  // The recorded size counts the art alone, without the Ctrl-Z and the record.
  EXPECT_EQ(sauce->fileSize, art.size());
}

// vantoview with a pseudo-terminal as its controlling terminal and its
// standard output and error, in raw mode so that each byte arrives as
// written; TERM and the locale as given, the rest of the test's environment
// kept.
// keys are typed once the output holds keysAfter; addressSpace, when not 0,
// is the child's RLIMIT_AS.
ChildResult viewOnTerminal(const std::vector<std::string>& arguments, const testing::TempDir& dir,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& keysAfter = "", std::string keys = "",
                           rlim_t addressSpace = 0) {
  ChildResult result;
  // O_NOCTTY keeps the terminal from becoming the test program's own controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  // Copied before the fork, as ptsname returns a buffer of its own that a later call may
  // overwrite. The parent does not open this end: if it held it open, the read loop below would
  // never get the EIO that ends it.
  const std::string slave = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // After setsid the child leads a session without a terminal, which is what lets it take this
    // one; the TIOCSCTTY that follows asks for it outright.
    const int tty = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    // _exit leaves without running the exit handlers or flushing the buffers the child inherited
    // from the test program, which would otherwise act twice.
    if (tty < 0) ::_exit(126);
    ::ioctl(tty, TIOCSCTTY, 0);
    // 25 rows by 80 columns, set before the viewer starts so that it finds this size when it first
    // asks.
    const winsize size{25, 80, 0, 0};
    ::ioctl(tty, TIOCSWINSZ, &size);
    // Raw mode also turns off echo, so typed keys do not show up in the output, and output
    // processing, which would turn each LF into CR LF.
    termios mode;
    ::tcgetattr(tty, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(tty, TCSANOW, &mode);
    // Standard input is empty, so the keys can reach the viewer only through the terminal.
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(tty, 1);
    ::dup2(tty, 2);
    ::close(master);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    // LC_ALL, LC_CTYPE and LANG can each decide the character set, so leftovers from the tester's
    // shell are removed before the given values go in.
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "TERM"}) ::unsetenv(name);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // The sanitizer build's leak check reports to standard error, here the
    // terminal, which suppressions it used.
    if (const char* lsan = std::getenv("LSAN_OPTIONS"))
      ::setenv("LSAN_OPTIONS", (std::string(lsan) + ":print_suppressions=0").c_str(), 1);
    // The pointers lead into the path and the caller's strings, which stay in place until execv
    // has copied them. The list has to end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(VANTOVIEW_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Set after the strings and lists above are built, because the limit applies to the child at
    // once and not only to the viewer. It stays in force across execv.
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::alarm(30);
    ::execv(VANTOVIEW_PATH, argv.data());
    ::_exit(127);
  }
  char buffer[4096];
  // The loop has no time limit of its own. The child's alarm of 30 seconds outlasts execv, so a
  // viewer that hangs is killed by SIGALRM, the terminal closes and the result carries the signal.
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
      // The search goes over the output gathered so far, so a marker split between two reads is
      // still found. Clearing keys below makes sure that they are typed once, although the marker
      // stays in the output.
      if (!keys.empty() && result.output.find(keysAfter) != std::string::npos) {
        EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        keys.clear();
      }
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the child and everything it started have closed the terminal
    }
  }
  ::close(master);
  // The child is waited for only after its output has been read to the end; the other way round, a
  // viewer blocked on a full terminal buffer would never exit.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// The ANSI form's text without its escape sequences, LF line ends.
std::string withoutEscapes(const std::string& ansi) {
  std::string out;
  // The text may hold only escape sequences that end in m or J, the colour and erase sequences.
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\033') {
      // Moves to the final letter, and the loop's own step then goes past it: of "\033[0;1mA" only
      // the A is kept.
      i = ansi.find_first_of("mJ", i);
      continue;
    }
    if (ansi[i] != '\r') out += ansi[i];
  }
  return out;
}

TEST(ViewerTest, OnATerminalItCannotPageItWritesPlainTextInTheLocalesCharacterSet) {
  testing::TempDir dir;
  // The second page consists of bytes that would control a terminal if written raw: 0x01, DEL, an
  // escape and shift-out. Each has to arrive as a printable glyph instead.
  dir.write("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE) + "@CLS@@1F@\x01\x7F\x1B(2J\x0E\r\n");
  // The page in code page 437 cells, one line to an LF.
  const std::string cells =
      testing::cp437FromUtf8(withoutEscapes(
          testing::ansiFromFixture(testing::viewerFixture("worked_example.ansi.txt")))) +
      "\x01\x7F\x1B(2J\x0E\n";

  std::string why;
  // An empty directory name means that no Latin-1 locale could be had, with the reason in why.
  const std::string& latin1Dir = testing::latin1LocaleDir(&why);
  struct Case {
    const char* term;
    const char* locale;
    // A cell as the locale writes it.
    std::string (*glyph)(std::uint8_t);
  };
  const auto utf8 = [](std::uint8_t b) { return std::string(cp437::toUtf8(b)); };
  const auto latin1 = [](std::uint8_t b) {
    const char32_t cp = cp437::toUnicode(b);
    return std::string(1, cp < 0x100 ? static_cast<char>(cp) : cp437::nearestAscii(b));
  };
  const auto ascii = [](std::uint8_t b) { return std::string(1, cp437::nearestAscii(b)); };
  // The TERM values are a terminal too simple to page on, an empty name and an unknown name. The
  // locale alone then picks the glyphs, through the codeset in its name even where the locale is
  // not installed; without one the text falls back to ASCII.
  const Case cases[] = {
      {"dumb", "C.UTF-8", utf8},
      {"dumb", testing::LATIN1_LOCALE, latin1},
      {"", "C", ascii},
      {"vantorel-no-such-terminal", testing::LATIN1_LOCALE, latin1},
      {"dumb", "POSIX", ascii},
      // Named but not installed: UTF-8 all the same.
      {"dumb", "xx_YY.UTF-8", utf8},
      {"dumb", "xx_YY", ascii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term + " LC_ALL=" + c.locale);
    // The plus turns the lambda into a plain function pointer that can be compared with the one in
    // the case. Only the Latin-1 cases are passed over; the others still run.
    if (c.glyph == +latin1 && latin1Dir.empty()) {
      std::cout << "skipped: no Latin-1 locale (" << why << ")\n";
      continue;
    }
    std::string expected;
    for (const char cell : cells) {
      // An LF in cells is the end of a line and not a glyph, so it is passed through as it is.
      expected += cell == '\n' ? std::string("\n") : c.glyph(static_cast<std::uint8_t>(cell));
    }
    const ChildResult result = viewOnTerminal(
        {"HELLO9.BBS"}, dir, {{"TERM", c.term}, {"LC_ALL", c.locale}, {"LOCPATH", latin1Dir}});
    EXPECT_EQ(result.exitCode, EXIT_OK);
    EXPECT_EQ(result.output, expected);
    std::size_t controls = 0;
    for (const char byte : result.output) {
      const auto b = static_cast<unsigned char>(byte);
      // Counts bytes that a terminal could take as commands. The upper range is left out for
      // UTF-8, whose multi-byte characters use 0x80 to 0x9F as ordinary parts.
      if ((b < 0x20 && b != '\n') || (b >= 0x7F && b < 0xA0 && c.glyph != +utf8)) ++controls;
    }
    EXPECT_EQ(controls, 0u);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang answers through __has_feature. That test has an
// #if of its own below, because a preprocessor without __has_feature could not parse the call.
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

TEST(ViewerTest, ThePagerPagesAFileOfThreeMillionPagesIn128MegabytesAndAFifoToo) {
  if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer reserves more than the limit";
  testing::TempDir dir;
  std::string tiny;
  // Each page below is 13 bytes: 5 for @CLS@, 4 for @1E@, a digit, an x and CR LF. Three million
  // of them make 39,000,000 bytes, which fits in the 41,943,040 reserved, so the string does not
  // grow by copying.
  tiny.reserve(40 << 20);
  for (int p = 0; p < 3000000; ++p) tiny += "@CLS@@1E@" + std::to_string(p % 10) + "x\r\n";
  dir.write("TINY.BBS", tiny);
  // TMPDIR points into the test's directory, so that a copy the viewer makes aside lands where the
  // count at the end can see it.
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}, {"TMPDIR", dir.path()}};
  // The q is typed only once the full page count is on the screen. The limit of 134,217,728 bytes
  // leaves less than 45 bytes a page for everything the viewer maps, its own code included.
  ChildResult result =
      viewOnTerminal({"TINY.BBS"}, dir, environment, "page 1 of 3000000", "q", 128u << 20);
  // Neither the alarm nor a crash at the memory limit ended the viewer.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, EXIT_OK);
  EXPECT_NE(result.output.find("page 1 of 3000000"), std::string::npos);

  // A FIFO cannot seek: its text is copied aside first, and the copy goes.
  dir.write("SMALL.BBS", "@CLS@one@CLS@two@CLS@three");
  ASSERT_EQ(::mkfifo(dir.file("PIPE.BBS").c_str(), 0600), 0);
  testing::ChildOptions options;
  options.directory = dir.path();
  // Opening a FIFO waits until the other end is opened too, so the writer has to run beside the
  // viewer; waiting for it first would never end.
  testing::RunningChild writer("/bin/sh", {"-c", "cat SMALL.BBS >PIPE.BBS"}, options);
  // The space turns to page 2 and the q leaves, so the word "two" can come only from a page turn
  // that worked.
  result = viewOnTerminal({"PIPE.BBS"}, dir, environment, "page 1 of 3", " q");
  EXPECT_EQ(result.exitCode, EXIT_OK);
  EXPECT_NE(result.output.find("one"), std::string::npos);
  EXPECT_NE(result.output.find("two"), std::string::npos);  // Space: the next page
  // The writer ended normally, so the viewer took in the whole text and did not close the FIFO
  // early.
  EXPECT_EQ(writer.wait().exitCode, 0);
  // Counts the files whose names begin with vantoview-, the copies made aside; none may outlive
  // the viewer.
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left += entry.path().filename().string().starts_with("vantoview-");
  EXPECT_EQ(left, 0u);
}

TEST(ViewerTest, TheHtmlPageIsTitledWithTheFilesName) {
  testing::TempDir dir;
  dir.write("DISP/HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE));
  // The option stands after the FILE here, and is accepted there as well.
  const ChildResult result = view({"DISP/HELLO9.BBS", "--html"}, dir);
  EXPECT_EQ(result.exitCode, EXIT_OK);
  // The title has the name without its directory.
  EXPECT_NE(result.output.find("<title>HELLO9.BBS</title>"), std::string::npos);
  EXPECT_EQ(result.output, testing::convertedText(testing::toDos(testing::JOHN_SMITH_PAGE), Format::Html));
}

}  // namespace
}  // namespace vantorel::viewer
