// The ways out of the editor (F10, ESC, Alt-X), what each leaves in the
// configuration file, the saved message, the quit question, and saves that
// fail: the editor runs in-process on the memory port in a scratch BBS tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/save_and_quit.h"
#include "support/editor_run.h"
#include "support/saved_record.h"
#include "support/screen_text.h"

namespace vantorel::editor {
namespace {

using kit::MemoryPort;
using kit::key::ALT_X;
using kit::key::CTRL_END;
using kit::key::ENTER;
using kit::key::ESC;
using kit::key::F10;
using test::attrText;
using testing::recordBytes;
using testing::savedRecord;

// Tests that sample the editor in mid-run bind this key with addHotKey and press it in the script
// at the moment to be looked at.
constexpr kit::KeyCode PROBE = kit::key::F2;
const std::string SAVED_MESSAGE = "Configuration Saved, press any key to exit!";
// With its outer blanks this is 44 characters: drawn from column 17, it puts the answer field at
// column 61.
const std::string QUIT_QUESTION = " Quit Vantorel Configuration, are you sure? ";

// Answering 1 selects node 001, so the editor works on VANTOSET.001. Once the form is open that
// file exists, if only as an empty one.
void answerNode(MemoryPort& port, const char* node = "1") { port.type(node).key(ENTER); }

// From row 0 of the form to the Add/Overlay row, where text is typed.
void typeAddOverlay(MemoryPort& port, const char* text) { port.key(CTRL_END).type(text); }

// The first frame showing the text anywhere; nullptr if none.
const kit::Screen* frameWith(const testing::EditorRun& run, std::string_view text) {
  // Rows are tried from the top down, each against the recorded frames, so the text has to lie
  // within a single row to be found.
  for (int row = 0; row < kit::SCREEN_ROWS; ++row)
    if (const kit::Screen* frame = run.frameShowing(row, text)) return frame;
  return nullptr;
}

// Puts the descriptor under the editor's open record, as a file that changes
// under the editor after the record was read.
void underTheOpenRecord(testing::EditorRun& run, int fd) {
  // A fatal assertion returns from this helper alone, not from the test that called it; here it
  // keeps fileno from being handed a null stream.
  ASSERT_NE(run.state().configFile, nullptr);
  const int open = ::fileno(run.state().configFile);
  // dup2 keeps the descriptor number and changes what it refers to, so the editor's FILE stays as
  // it is while its next seek or write meets the new file. The caller still owns fd and closes it
  // itself.
  ASSERT_EQ(::dup2(fd, open), open);
}

// Runs each script through a fresh editor and checks the same set of results after it. The file
// and the saved message are both derived from the one expected File value, so a new way out needs
// just a new row in the table.
TEST(EditorWaysOut, EachEndLeavesTheFileAsItShould) {
  // None means VANTOSET.001 was never created, Empty that it exists with no bytes in it, and Saved
  // that it holds exactly one record.
  enum class File { None, Empty, Saved };
  struct Case {
    const char* name;
    void (*script)(MemoryPort&);
    File file;
    char addOverlay = 0;  // of the saved record
  };
  // The wait(1) after Alt-X gives the question time to open. A key scripted without it counts as
  // typed ahead and is dropped, so the answer would be lost.
  const Case cases[] = {
      {"ESC at the prompt", [](MemoryPort& p) { p.key(ESC); }, File::None},
      {"Alt-X at the prompt, Y", [](MemoryPort& p) { p.key(ALT_X).wait(1).type("Y"); }, File::None},
      {"Alt-X at the prompt, y", [](MemoryPort& p) { p.key(ALT_X).wait(1).type("y"); }, File::None},
      {"Alt-X at the prompt, Enter", [](MemoryPort& p) { p.key(ALT_X).wait(1).key(ENTER); },
       File::None},
      {"Alt-X at the prompt, N, then ESC",
       [](MemoryPort& p) { p.key(ALT_X).wait(1).type("N").key(ESC); }, File::None},
      {"Alt-X at the prompt, ESC, then ESC",
       [](MemoryPort& p) { p.key(ALT_X).wait(1).key(ESC).key(ESC); }, File::None},
      {"ESC in the form",
       [](MemoryPort& p) {
         // ESC abandons the form, but the file was created when the node was answered, so an empty
         // one stays behind.
         answerNode(p);
         p.key(ESC);
       },
       File::Empty},
      {"Alt-X in the form, Y",
       [](MemoryPort& p) {
         // A valid A is typed first, so the empty file shows that answering yes drops the edit and
         // does not save it.
         answerNode(p);
         typeAddOverlay(p, "A");
         p.key(ALT_X).wait(1).type("Y");
       },
       File::Empty},
      {"Alt-X in the form, Enter",
       [](MemoryPort& p) {
         answerNode(p);
         p.key(ALT_X).wait(1).key(ENTER);
       },
       File::Empty},
      {"Alt-X in the form, n, then ESC",
       [](MemoryPort& p) {
         // The answer n only closes the question; it takes the ESC behind it to leave the form.
         answerNode(p);
         p.key(ALT_X).wait(1).type("n").key(ESC);
       },
       File::Empty},
      {"F10, all fields valid",
       [](MemoryPort& p) {
         // The other fields of a new node start with valid defaults; Add/Overlay starts blank, so
         // it has to be filled before F10 can save at once.
         answerNode(p);
         typeAddOverlay(p, "A");
         p.key(F10);
       },
       File::Saved, 'A'},
      {"F10 pending, then the form completed",
       [](MemoryPort& p) {
         // A blank Add/Overlay keeps F10 from saving straight away, but the request is remembered:
         // completing the form later saves without a second F10. The typed o is stored as a
         // capital O.
         answerNode(p);
         p.key(F10).wait(1).key(ENTER);  // the Add/Overlay field is blank
         p.type("o").key(ENTER);
       },
       File::Saved, 'O'},
      {"F10 pending, then ESC",
       [](MemoryPort& p) {
         // With a save pending, ESC does not abandon the form: the record is still written, and
         // the o typed in the interrupted read is not part of it.
         answerNode(p);
         p.key(F10).wait(1).key(ENTER);
         p.type("o").key(ESC);  // the record as this read began: blank
       },
       File::Saved, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run;
    c.script(run.port());
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.errors(), "");
    // Together with the overrun check this pins the length of the script: an editor that ended
    // early would leave keys over, and one that went on would ask for more.
    EXPECT_TRUE(run.port().scriptDone());
    EXPECT_EQ(run.port().scriptOverrun(), 0);
    EXPECT_EQ(run.port().endMode(), kit::EndMode::Restore);
    EXPECT_EQ(run.tree().exists("VANTOSET.001"), c.file != File::None);
    EXPECT_EQ(frameWith(run, SAVED_MESSAGE) != nullptr, c.file == File::Saved);
    if (c.file == File::Empty) {
      EXPECT_EQ(run.configBytes(), "");
    } else if (c.file == File::Saved) {
      // The answer 1 is stored padded with zeros as 001, the same form the file name carries.
      EXPECT_EQ(run.configBytes(), recordBytes(savedRecord("001", c.addOverlay)));
    }
    // Closed by the save; else left open for the end of the process.
    EXPECT_EQ(run.state().configFile != nullptr, c.file == File::Empty);
  }
}

// Pins the record byte by byte, without the ConfigRecord type, so that a change in the layout of
// that struct shows up here even when the editor still reads back what it wrote.
TEST(EditorWaysOut, ANewNodeIsSavedAsExactly205BytesOfPaddedFields) {
  testing::EditorRun run;
  answerNode(run.port());
  typeAddOverlay(run.port(), "A");
  run.port().key(F10);
  ASSERT_EQ(run.run(), 0);
  const std::string file = run.configBytes();
  ASSERT_EQ(file.size(), 205u);
  // Every field blank-padded to its width, its NUL right behind it.
  EXPECT_EQ(file.substr(0, 25), "YOUR BBS NAME" + std::string(11, ' ') + '\0');
  // Each offset is the previous offset plus the previous width: 25 + 16 = 41, 41 + 26 = 67. The
  // two 44-byte paths are followed by one spare byte each, so the next fields start at 112 and
  // 157.
  EXPECT_EQ(file.substr(25, 16), "Carrier" + std::string(8, ' ') + '\0');
  EXPECT_EQ(file.substr(41, 26), "Dropper" + std::string(18, ' ') + '\0');
  EXPECT_EQ(file.substr(67, 44), "C:\\WC30" + std::string(36, ' ') + '\0');
  EXPECT_EQ(file.substr(112, 44), "C:\\WC30\\DISP\\HELLO9.BBS" + std::string(20, ' ') + '\0');
  const char* codes[] = {"@78@", "@09@", "@0F@", "@09@", "@0B@", "@0C@"};
  // A code takes four characters and a NUL, and one spare byte follows, so the codes are 6 bytes
  // apart: the last starts at 157 + 30 = 187 and its spare byte is 192.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(file.substr(157 + 6 * i, 5), std::string(codes[i]) + '\0') << codes[i];
  // The length has to be given: built from the bare literal, the string would stop at the NUL and
  // the comparison would miss it.
  EXPECT_EQ(file.substr(193, 4), std::string("001\0", 4));
  EXPECT_EQ(file.substr(197, 6), std::string("V 5.0\0", 6));
  EXPECT_EQ(file.substr(203, 2), std::string("A\0", 2));
  for (int spare : {111, 156, 162, 168, 174, 180, 186, 192})
    EXPECT_EQ(file[spare], '\0') << "spare byte " << spare;
}

// Opens an existing record for node 001 that names another node and an older version, and saves it
// unedited. The save has to replace the version and the node id, keep the other fields and the
// spare bytes, and leave what lies beyond the record alone.
TEST(EditorWaysOut, SavingOverALongerFileRewritesItsFirst205BytesOnly) {
  testing::EditorRun run;
  ConfigRecord old = savedRecord("009", 'O');
  setSlot(old.version, "V 4.2");
  // Spare bytes the file holds are written back as they were.
  old.logDir[44] = '\x7F';
  old.headerCode[5] = '\x01';
  std::string tail;
  // 95 different values, 0x80 to 0xDE, so that a tail moved by even one byte no longer compares
  // equal. With the 205 bytes of the record the file is 300 bytes long.
  for (int i = 0; i < 95; ++i) tail += static_cast<char>(0x80 + i);
  run.tree().write("VANTOSET.001", recordBytes(old) + tail);
  answerNode(run.port());
  // No typing is needed here: the O read from the file already makes Add/Overlay valid, so F10
  // saves at once.
  run.port().key(F10);
  ASSERT_EQ(run.run(), 0);
  const std::string file = run.configBytes();
  ASSERT_EQ(file.size(), 300u);
  EXPECT_EQ(file.substr(205), tail);
  // Starting from the old record makes every byte that is not set below a check that the save kept
  // it.
  ConfigRecord expected = old;
  setSlot(expected.version, "V 5.0");
  setSlot(expected.nodeId, "001");
  EXPECT_EQ(file.substr(0, 205), recordBytes(expected));
}

TEST(EditorQuitQuestion, AsksWithYTheDefaultInItsOwnColours) {
  testing::EditorRun run;
  answerNode(run.port());
  // N closes the question and ESC the form, which ends the run; the question is then looked up
  // among the recorded frames.
  run.port().key(ALT_X).wait(1).type("N").key(ESC);
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = frameWith(run, QUIT_QUESTION);
  ASSERT_NE(s, nullptr);
  // The box is 50 columns wide, 16 to 65: two corners and 48 line characters. The row below adds
  // up the same way: 1 + 44 + 1 + 3 + 1 = 50.
  EXPECT_EQ(s->text(9, 16, 50), "\xDA" + std::string(48, '\xC4') + "\xBF");
  EXPECT_EQ(s->text(10, 16, 50), "\xB3" + QUIT_QUESTION + "Y" + std::string(3, ' ') + "\xB3");
  EXPECT_EQ(s->text(11, 16, 50), "\xC0" + std::string(48, '\xC4') + "\xD9");
  EXPECT_EQ(attrText(*s, 9, 16, 50), std::string(50, '\x7E'));
  // Inside the border, black on light grey for the 44 characters of the question, then one cell of
  // yellow on brown for the answer field, then black on grey again.
  EXPECT_EQ(attrText(*s, 10, 17, 48), std::string(44, '\x70') + "\x6E" + std::string(3, '\x70'));
  EXPECT_EQ(attrText(*s, 10, 16, 1), "\x7E");
  // The shadow is two columns wide on the right, 66 and 67, and runs one row below the box from
  // column 18, two columns in from its left edge.
  EXPECT_EQ(attrText(*s, 10, 66, 2), "\x08\x08");
  EXPECT_EQ(attrText(*s, 12, 18, 50), std::string(50, '\x08'));
  // The cursor stands on the Y, shown.
  EXPECT_EQ(s->cursor.row, 10);
  EXPECT_EQ(s->cursor.col, 61);
  EXPECT_TRUE(s->cursor.visible);
}

// What one press of the probe key saw. Two of them, taken before and after the question, are
// compared to show that nothing moved.
struct FieldProbe {
  int row, col;
  bool visible;
  std::string text;
  int windows;
};

// A probe key that notes where the cursor stands and what the first form row
// holds.
void addFieldProbe(testing::EditorRun& run, std::vector<FieldProbe>& probes) {
  // The hot key runs inside run(), whether the form or the question is reading keys. The lambda
  // keeps references, so run and probes both have to outlive the run.
  run.kit().addHotKey(PROBE, [&run, &probes] {
    const kit::Screen& s = run.kit().screen();
    probes.push_back(
        {s.cursor.row, s.cursor.col, s.cursor.visible, s.text(7, 33, 24), run.kit().windowCount()});
  });
}

// Types over part of a field, steps back one column and takes a probe on each side of a refused
// question. Cursor, field text and window count have to match.
TEST(EditorQuitQuestion, NoPutsTheFieldBackAsItWas) {
  for (const char* answer : {"N", "n", "\x1b"}) {
    SCOPED_TRACE(answer);
    testing::EditorRun run;
    std::vector<FieldProbe> probes;
    addFieldProbe(run, probes);
    answerNode(run.port());
    // Six characters from column 33 leave the cursor at 39, and LEFT takes it to 38. Typing
    // overwrites: the first six characters of YOUR BBS NAME become My BBS, and BS NAME remains
    // behind them.
    run.port().type("My BBS").keys({kit::key::LEFT, PROBE, ALT_X}).wait(1);
    // The escape string only marks the case in the table; the key itself has to be sent as a key
    // code, not as text.
    if (answer[0] == '\x1b')
      run.port().key(ESC);
    else
      run.port().type(answer);
    run.port().keys({PROBE, ESC});
    ASSERT_EQ(run.run(), 0);
    // Fatal, because the checks below index both probes.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[1].row, probes[0].row);
    EXPECT_EQ(probes[1].col, probes[0].col);
    EXPECT_EQ(probes[0].col, 33 + 5);
    EXPECT_TRUE(probes[1].visible);
    EXPECT_EQ(probes[1].text, "My BBSBS NAME" + std::string(11, ' '));
    EXPECT_EQ(probes[1].windows, probes[0].windows);
    EXPECT_FALSE(run.state().quitPromptActive);
    EXPECT_EQ(run.configBytes(), "");
  }
}

TEST(EditorQuitQuestion, AltXWhileItIsOpenDoesNothing) {
  testing::EditorRun run;
  std::vector<FieldProbe> probes;
  addFieldProbe(run, probes);
  answerNode(run.port());
  // The first probe is taken in the form, the second in the question after Alt-X was pressed
  // again. The n then answers the one question there is, and ESC leaves the form.
  run.port().keys({PROBE, ALT_X}).wait(1).keys({ALT_X, PROBE}).type("n").key(ESC);
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1].windows, probes[0].windows + 1);  // one question, not two
  EXPECT_EQ(probes[1].row, 10);
  EXPECT_EQ(probes[1].col, 61);
}

TEST(EditorQuitQuestion, KeysTypedAheadAreNotTakenAsTheAnswer) {
  testing::EditorRun run;
  answerNode(run.port());
  // The y arrives before the question has opened and is dropped; the n answers it. Were the y
  // accepted, the editor would end there with n and ESC unread, and scriptDone would be false.
  run.port().key(ALT_X).type("y").wait(1).type("n").key(ESC);
  ASSERT_EQ(run.run(), 0);
  EXPECT_TRUE(run.port().scriptDone());
  EXPECT_EQ(run.port().scriptOverrun(), 0);
  EXPECT_TRUE(run.tree().exists("VANTOSET.001"));
}

TEST(EditorQuitQuestion, F10DuringTheQuestionLeavesTheSaveForTheForm) {
  testing::EditorRun run;
  answerNode(run.port());
  // Typing here also leaves the cursor in the Add/Overlay field, where the ENTER after the
  // question completes the form.
  typeAddOverlay(run.port(), "A");
  // Ctrl-Enter handed on by F10 is no answer; the form's next completion saves.
  run.port().key(ALT_X).wait(1).key(F10).type("n").key(ENTER);
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.configBytes(), recordBytes(savedRecord("001", 'A')));
}

TEST(EditorQuitQuestion, WithAMouseThePointerIsHiddenWhileItIsAsked) {
  testing::EditorRun run;
  run.port().setMousePresent(true);
  std::vector<bool> shown;
  run.kit().addHotKey(PROBE, [&] { shown.push_back(run.port().pointerShown()); });
  answerNode(run.port());
  // Three samples: in the form, while the question is open, and in the form again after n, which
  // gives shown, hidden, shown.
  run.port().keys({PROBE, ALT_X}).wait(1).keys({PROBE}).type("n").keys({PROBE, ESC});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
}

// F10 with the defaults and A: the saved message then waits.
void saveTheDefaults(MemoryPort& port) {
  answerNode(port);
  typeAddOverlay(port, "A");
  port.key(F10);
}

TEST(EditorSavedMessage, StandsOnRow13InMagentaWithTheCursorHidden) {
  testing::EditorRun run;
  saveTheDefaults(run.port());
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = run.frameShowing(13, SAVED_MESSAGE);
  ASSERT_NE(s, nullptr);
  // 46 columns, 16-61, the 43 characters centred from column 18.
  EXPECT_EQ(s->text(13, 16, 46), "  " + SAVED_MESSAGE + " ");
  EXPECT_EQ(attrText(*s, 13, 16, 46), std::string(46, '\x5F'));
  EXPECT_EQ(attrText(*s, 14, 18, 46), std::string(46, '\x08'));
  EXPECT_FALSE(s->cursor.visible);
}

// The saved message ends by its time limit, at a key or at a mouse button. Nothing waits before
// F10, so the tick count at the end of the run is the time the message stood.
TEST(EditorSavedMessage, GoesAfter51TicksOrAtTheFirstKey) {
  struct Case {
    const char* name;
    void (*afterF10)(MemoryPort&);
    // In the last case the ticks add up as 5 + 1 + 200 = 206, far beyond the limit of 51 that
    // would otherwise have ended the wait.
    kit::Ticks endsAt;
  };
  const Case cases[] = {
      {"by itself", [](MemoryPort& p) { p.wait(100); }, 51},
      {"at a key", [](MemoryPort& p) { p.wait(5).type("x"); }, 5},
      {"a key typed before it is dropped", [](MemoryPort& p) { p.type("x").wait(100); }, 51},
      {"a mouse button",
       [](MemoryPort& p) {
         p.wait(7).mouse({12, 40, true, false});
       },
       7},
      // Once Alt-X has been answered N, the wait has no time limit.
      {"Alt-X answered N",
       [](MemoryPort& p) { p.wait(5).key(ALT_X).wait(1).type("n").wait(200).type("k"); }, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run;
    run.port().setMousePresent(true);
    saveTheDefaults(run.port());
    c.afterF10(run.port());
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.port().ticks(), c.endsAt);
    // The record is the same however the message ends, even when Alt-X is pressed over it.
    EXPECT_EQ(run.configBytes(), recordBytes(savedRecord("001", 'A')));
  }
}

TEST(EditorSaveFailure, ARecordThatDoesNotReachTheFileIsAWriteFailure) {
  testing::EditorRun run;
  run.tree().write("VANTOSET.001", recordBytes(savedRecord("001", 'O')));
  answerNode(run.port());
  // The disk fills up once the record is read: the file is now /dev/full.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // The step runs between the node's answer and F10: the record has already been read from the
  // real file, and just the save meets the full device.
  run.port().then([&] { underTheOpenRecord(run, full); }).key(F10);
  EXPECT_EQ(run.run(), 7);
  ::close(full);
  EXPECT_EQ(run.output(), "\nWrite failed, ret is 0\nWrite Error\n");
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(frameWith(run, SAVED_MESSAGE), nullptr);
  EXPECT_EQ(run.port().endMode(), kit::EndMode::KeepScreen);
  // The windows stay: the form is on the screen left behind.
  EXPECT_NE(run.port().lastFrame().rowText(7).find("B.B.S. Name"), std::string::npos);
  EXPECT_EQ(run.state().configFile, nullptr);
}

// The names in the tree's top directory.
std::set<std::string> entriesOf(const testing::EditorRun& run) {
  // A set, because directory_iterator gives names in no particular order and two listings are
  // compared.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.tree().path()))
    names.insert(entry.path().filename().string());
  return names;
}

// A limit of 100 bytes lets less than half of the 205-byte record through. The editor has to
// report the failure and leave the earlier content, tail included, with no extra file beside it.
TEST(EditorSaveFailure, AFileSizeLimitThatCutsTheRecordLeavesTheFileAsItWas) {
  ConfigRecord earlier = savedRecord("001", 'O');
  // A name unlike the default, so that old content left in place cannot be mistaken for a freshly
  // written record.
  setSlot(earlier.bbsName, "THE EARLIER BBS");
  struct Case {
    const char* name;
    std::string file;  // VANTOSET.001 before the run; "" a new node's empty file
  };
  const Case cases[] = {
      {"a new node", ""},
      {"an earlier record", recordBytes(earlier)},
      {"an earlier record with a tail", recordBytes(earlier) + std::string(40, '\x7F')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RLIMIT_FSIZE lasts for the process: the editor runs in a child of its own.
    testing::TempDir results;
    // The results directory is made before the fork so that both processes know its path. The
    // child reports through a file in it, since assertions that fail in a child do not reach the
    // parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        // The inner block destroys the run before _exit, which calls no destructors. For the same
        // reason the child's copy of results is never destroyed and the directory stays the
        // parent's.
        testing::EditorRun run;
        if (!c.file.empty()) run.tree().write("VANTOSET.001", c.file);
        ::signal(SIGXFSZ, SIG_IGN);
        // Above the limit a write fails with EFBIG only because SIGXFSZ is ignored; by default
        // that signal would kill the child.
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A new node needs Add/Overlay typed before F10 can save; the earlier records already hold
        // an O.
        if (c.file.empty()) {
          saveTheDefaults(run.port());
        } else {
          answerNode(run.port());
          run.port().key(F10);
        }
        std::set<std::string> before = entriesOf(run);
        // Opening the form creates the file for a new node, so its name is expected afterwards in
        // each case; inserting a name already there changes nothing.
        before.insert("VANTOSET.001");
        const int code = run.run();
        std::FILE* out = std::fopen(results.file("out").c_str(), "wb");
        if (out) {
          // The limit still holds for this report too, but its expected 44 bytes stay below 100.
          std::fprintf(out, "%d|%s|%d|%d|%d", code, run.output().c_str(),
                       run.configBytes() == c.file, entriesOf(run) == before,
                       frameWith(run, SAVED_MESSAGE) != nullptr);
          std::fclose(out);
        }
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal is caught here, before its report is read.
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code, console, file unchanged, no other file left, saved message seen.
    EXPECT_EQ(results.read("out"), "7|\nWrite failed, ret is 0\nWrite Error\n|1|1|0");
  }
}

TEST(EditorSaveFailure, AFileThatCannotBePositionedIsASeekFailure) {
  testing::EditorRun run;
  run.tree().write("VANTOSET.001", recordBytes(savedRecord("001", 'O')));
  answerNode(run.port());
  // Once the record is read, the file is a pipe, which cannot be positioned.
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  // Swapped after the record was read, so the failing seek is the one the save makes to get back
  // to the start of the file.
  run.port().then([&] { underTheOpenRecord(run, ends[0]); }).key(F10);
  EXPECT_EQ(run.run(), 7);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(run.errors(),
            std::string("lseek to beginning failed: ") + std::strerror(ESPIPE) + "\n");
  // The reason goes to standard error and the closing line to standard output. No "Write failed"
  // line appears, as the save stops before it writes.
  EXPECT_EQ(run.output(), "\nWrite Error\n");
  EXPECT_EQ(frameWith(run, SAVED_MESSAGE), nullptr);
  EXPECT_EQ(run.port().endMode(), kit::EndMode::KeepScreen);
}

}  // namespace
}  // namespace vantorel::editor
