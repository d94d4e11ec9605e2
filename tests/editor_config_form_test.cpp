// The configuration form: its rows, each field's check and message, the
// conversions of typed letters, the help category of each row, and the edit
// cycles; the editor runs in-process on the memory port in a scratch tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/dos_path.h"
#include "common/process/drive_setup.h"
#include "editor/config_form.h"
#include "editor/editor.h"
#include "support/editor_run.h"
#include "support/saved_record.h"
#include "support/screen_text.h"

namespace vantorel::editor {
namespace {

using kit::KeyCode;
using kit::MemoryPort;
using kit::key::ENTER;
using kit::key::ESC;
using test::attrText;
using testing::recordBytes;
using testing::savedRecord;

constexpr KeyCode PROBE = kit::key::F2;
constexpr int FORM_TOP = 7;    // screen row of form row 0
constexpr int FIELD_COL = 33;  // screen column of the fields
constexpr int SAMPLE_COL = 41;

const char* const LABELS[] = {
    "B.B.S. Name ..................", "SysOp First Name..............",
    "SysOp Last Name...............", "Activity Log Drive & Path.....",
    "Drive & Path to Hello Screen..", "@CODE@ for header portion ....",
    "@CODE@ for heading line ......", "@CODE@ for 1st detail line ...",
    "@CODE@ for 2nd detail line ...", "@CODE@ for 3nd detail line ...",
    "@CODE@ for SysOp Name ........", "Add/Overlay Bulletin (A/O)....",
};
const int WIDTHS[] = {24, 15, 25, 43, 43, 4, 4, 4, 4, 4, 4, 1};

void answerNode(MemoryPort& port) { port.type("1").key(ENTER); }

// From row 0 down to a row, each row left with Down (after its check).
void goToRow(MemoryPort& port, int row) {
  for (int i = 0; i < row; ++i) port.key(kit::key::DOWN);
}

// Empties the current field: Home, then Del across its width.
void clearField(MemoryPort& port, int width) {
  port.key(kit::key::HOME);
  for (int i = 0; i < width; ++i) port.key(kit::key::DEL);
}

// What a probe key saw: the cursor, the current help category, and the text
// of every field.
struct Seen {
  int row, col;
  int help;
  std::vector<std::string> fields;
  kit::Screen screen;
};

void addProbe(testing::EditorRun& run, std::vector<Seen>& seen) {
  run.kit().addHotKey(PROBE, [&run, &seen] {
    const kit::Screen& s = run.kit().screen();
    Seen now{s.cursor.row, s.cursor.col, run.kit().helpCategory(), {}, s};
    for (int row = 0; row < 12; ++row)
      now.fields.push_back(s.text(FORM_TOP + row, FIELD_COL, WIDTHS[row]));
    seen.push_back(now);
  });
}

TEST(EditorForm, ShowsTwelveLabelledRowsOfTheRecord) {
  testing::EditorRun run;
  answerNode(run.port());
  run.port().key(ESC);
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = run.frameShowing(FORM_TOP, LABELS[0]);
  ASSERT_NE(s, nullptr);
  const char* values[] = {
      "YOUR BBS NAME", "Carrier", "Dropper", "C:\\WC30", "C:\\WC30\\DISP\\HELLO9.BBS",
      "@78@",          "@09@",    "@0F@",    "@09@",     "@0B@",
      "@0C@",          " "};
  for (int row = 0; row < 12; ++row) {
    SCOPED_TRACE(row);
    std::string value = values[row];
    value.resize(WIDTHS[row], ' ');
    EXPECT_EQ(s->text(FORM_TOP + row, 1, 2), "  ");
    EXPECT_EQ(s->text(FORM_TOP + row, 3, 30), LABELS[row]);
    EXPECT_EQ(s->text(FORM_TOP + row, FIELD_COL, WIDTHS[row]), value);
    EXPECT_EQ(attrText(*s, FORM_TOP + row, 1, 40), std::string(40, '\x30'));
  }
}

TEST(EditorForm, EachFieldIsCheckedAsTheCursorLeavesIt) {
  const std::string INVALID = "Drive OR Path entered is Invalid";
  struct Case {
    int row;
    const char* typed;
    const char* message;            // nullptr: accepted, the cursor goes on to the next row
    const char* shownAs = nullptr;  // the field's text, when not as typed
  };
  const Case cases[] = {
      {0, "", "BBS Name is Blank"},
      {0, "   ", "BBS Name is Blank"},
      {0, "MiXed bbs", nullptr},
      {1, "", "SysOp First Name Required"},
      {1, "smith jones", nullptr, "Smith Jones"},
      {2, "", "SysOp Last Name Required"},
      {2, "SMITH", nullptr, "Smith"},
      {2, "o'neil-ross", nullptr, "O'neil-Ross"},
      {3, "", "Activity Log Drive ant Path Required"},
      {3, "C:\\WC3.0", INVALID.c_str()},  // the '.' test comes first: WC3.0 exists
      {3, "..\\WC30", INVALID.c_str()},
      {3, "C:\\NOWHERE", INVALID.c_str()},
      {3, "D:\\WC30", INVALID.c_str()},  // drive D: is the host's root
      {3, "c:\\wc30", nullptr, "C:\\WC30"},
      {3, "C:\\BBS", nullptr},  // the directory is bbs: DOS names have no case
      {3, "C:\\", nullptr},
      {3, "C:\\WC30\\LOGFILE", nullptr},  // a file is accepted as well
      {4, "", INVALID.c_str()},
      {4, "C:\\WC30\\DISP", INVALID.c_str()},
      {4, "C:\\NOWHERE\\HELLO9.BBS", INVALID.c_str()},
      {4, "C:\\WC30\\DISP.OLD", "Please include FILENAME with path"},
      {4, "hello9.bbs", nullptr, "HELLO9.BBS"},
      {4, "C:\\WC30\\DISP\\OLD.BBS", nullptr},
      {11, "", "Enter A for add to current bulletin or O for overlay bulletin"},
      {11, "x", "Enter A for add to current bulletin or O for overlay bulletin", "X"},
      {11, "a", nullptr, "A"},
      {11, "o", nullptr, "O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " '" + c.typed + "'");
    testing::EditorRun run;
    run.tree().makeDir("C/WC3.0");
    run.tree().makeDir("C/bbs");
    run.tree().makeDir("C/WC30/DISP.OLD");
    run.tree().write("C/WC30/LOGFILE", "x");
    run.tree().write("C/WC30/DISP/OLD.BBS", "THE OLD BULLETIN\r\n");
    std::vector<Seen> seen;
    addProbe(run, seen);
    answerNode(run.port());
    goToRow(run.port(), c.row);
    clearField(run.port(), WIDTHS[c.row]);
    run.port().type(c.typed).key(kit::key::TAB);
    if (c.message) run.port().wait(1).key(ENTER);
    run.port().keys({PROBE, ESC});
    ASSERT_EQ(run.run(), 0);
    ASSERT_EQ(seen.size(), 1u);

    std::string shown = c.shownAs ? c.shownAs : c.typed;
    shown.resize(WIDTHS[c.row], ' ');
    EXPECT_EQ(seen[0].fields[c.row], shown);
    if (c.message) {
      EXPECT_EQ(run.errorBoxesShowing(c.message), 1);
      EXPECT_EQ(run.port().beeps(), 1);
      // The field stays current, the cursor on its first position.
      EXPECT_EQ(seen[0].row, FORM_TOP + c.row);
      EXPECT_EQ(seen[0].col, FIELD_COL);
      // Every check but the Add/Overlay one hides the cursor behind its box.
      for (const kit::Screen& frame : run.port().frames()) {
        for (int row = 0; row < kit::SCREEN_ROWS; ++row) {
          if (frame.rowText(row).find(c.message) == std::string::npos) continue;
          EXPECT_EQ(frame.cursor.visible, c.row == 11);
        }
      }
    } else {
      EXPECT_EQ(run.port().beeps(), 0);
      const int next = c.row == 11 ? 0 : c.row + 1;
      EXPECT_EQ(seen[0].row, FORM_TOP + next);
      EXPECT_EQ(seen[0].col, FIELD_COL);
    }
  }
}

// With drive C: mounted only by a DOSBox configuration (a relative mount,
// from the file's directory), the path checks find the same files as with
// VANTOREL_DRIVE_C; a CD-ROM drive of the file stays unmapped.
TEST(EditorForm, PathChecksFollowTheDosboxConfiguration) {
  struct Case {
    int row;
    const char* typed;
    bool accepted;
  };
  const Case cases[] = {
      {3, "C:\\WC30", true},
      {4, "C:\\WC30\\DISP\\HELLO9.BBS", true},
      {3, "D:\\WC30", false},
      {3, "E:\\WC30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::EditorRun run;
    ::unsetenv("VANTOREL_DRIVE_C");
    run.tree().write("dosbox.conf", "[autoexec]\nmount c C\nmount d C -t cdrom\n");
    const char* const argv[] = {"vantoset", "--dosbox", "dosbox.conf", nullptr};
    const DriveSetup drives = setUpDrives("vantoset", 3, argv);
    ASSERT_FALSE(drives.exitCode);
    EXPECT_EQ(drives.problemLines, "");
    answerNode(run.port());
    goToRow(run.port(), c.row);
    clearField(run.port(), WIDTHS[c.row]);
    run.port().type(c.typed).key(kit::key::TAB);
    if (!c.accepted) run.port().wait(1).key(ENTER);
    run.port().key(ESC);
    ASSERT_EQ(run.run(), 0);
    setDosboxDrives({});
    EXPECT_EQ(run.errorBoxesShowing("Drive OR Path entered is Invalid"), c.accepted ? 0 : 1);
    EXPECT_EQ(run.port().beeps(), c.accepted ? 0 : 1);
  }
}

TEST(EditorForm, TheBulletinCheckCreatesAMissingFileAndLeavesAnExistingOne) {
  testing::EditorRun run;
  run.tree().write("C/WC30/DISP/OLD.BBS", "THE OLD BULLETIN\r\n");
  answerNode(run.port());
  goToRow(run.port(), 4);
  clearField(run.port(), 43);
  run.port().type("hello9.bbs").keys({kit::key::DOWN, kit::key::UP});
  clearField(run.port(), 43);
  run.port().type("c:\\wc30\\disp\\old.bbs").keys({kit::key::DOWN, ESC});
  ASSERT_EQ(run.run(), 0);
  // Created empty in the current directory, under the name as typed (after
  // the conversion to capitals), whether or not anything is saved.
  ASSERT_TRUE(run.tree().exists("HELLO9.BBS"));
  EXPECT_EQ(run.tree().read("HELLO9.BBS"), "");
  EXPECT_EQ(run.tree().read("C/WC30/DISP/OLD.BBS"), "THE OLD BULLETIN\r\n");
  EXPECT_FALSE(run.tree().exists("C/WC30/DISP/HELLO9.BBS"));
  EXPECT_EQ(run.configBytes(), "");
}

TEST(EditorForm, EveryRowCarriesItsHelpCategory) {
  testing::EditorRun run;
  std::vector<Seen> seen;
  addProbe(run, seen);
  run.port().key(PROBE);  // at the node prompt
  answerNode(run.port());
  for (int row = 0; row < 11; ++row) run.port().keys({PROBE, kit::key::DOWN});
  // The saved message's wait is outside the form: the main screen's category.
  run.port().key(PROBE).type("A").key(kit::key::F10).wait(1).key(PROBE).type("x");
  ASSERT_EQ(run.run(), 0);
  std::vector<int> categories;
  for (const Seen& s : seen) categories.push_back(s.help);
  EXPECT_EQ(categories, (std::vector<int>{7, 2, 3, 4, 5, 6, 8, 13, 9, 10, 11, 12, 14, 1}));
}

TEST(EditorForm, CompletingTheFormStartsANewEditCycleWithoutSaving) {
  testing::EditorRun run;
  std::vector<Seen> seen;
  addProbe(run, seen);
  answerNode(run.port());
  goToRow(run.port(), 5);
  run.port().type("@1e@");
  goToRow(run.port(), 6);
  run.port().type("a").key(ENTER);  // Enter on the last row completes
  run.port().keys({PROBE, ESC});
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].row, FORM_TOP);  // row 0 again
  EXPECT_EQ(seen[0].col, FIELD_COL);
  EXPECT_EQ(seen[0].help, 2);
  EXPECT_EQ(seen[0].fields[5], "@1E@");
  EXPECT_EQ(seen[0].fields[11], "A");
  const kit::Screen& s = seen[0].screen;
  EXPECT_EQ(s.text(FORM_TOP + 5, SAMPLE_COL, 33), "    This is the Header Color     ");
  EXPECT_EQ(attrText(s, FORM_TOP + 5, SAMPLE_COL, 33), std::string(33, '\x1E'));
  // The record holds the accepted texts; the file is still empty.
  EXPECT_EQ(std::string(run.state().record.headerCode), "@1E@");
  EXPECT_EQ(run.state().record.addOverlay[0], 'A');
  EXPECT_EQ(run.configBytes(), "");
}

TEST(EditorForm, ANameTypedPastTheEndOfItsFieldKeepsWhatFits) {
  testing::EditorRun run;
  std::vector<Seen> seen;
  addProbe(run, seen);
  answerNode(run.port());
  run.port().type("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // 30 characters into 24 positions
  run.port().keys({PROBE, ESC});
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].fields[0], "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(seen[0].col, FIELD_COL + 23);  // the cursor stays on the last position
  EXPECT_EQ(run.port().beeps(), 6);
}

TEST(EditorForm, F10WhileAFieldIsInvalidStopsAtTheFirstOne) {
  testing::EditorRun run;
  std::vector<Seen> seen;
  addProbe(run, seen);
  answerNode(run.port());
  goToRow(run.port(), 2);
  clearField(run.port(), 25);
  run.port().key(kit::key::F10).wait(1).key(ENTER).key(PROBE);
  run.port().type("Smith").key(kit::key::F10).wait(1).key(ENTER).key(PROBE);
  run.port().type("a").key(ENTER);
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].row, FORM_TOP + 2);
  EXPECT_EQ(seen[1].row, FORM_TOP + 11);
  EXPECT_EQ(run.errorBoxesShowing("SysOp Last Name Required"), 1);
  EXPECT_EQ(run.errorBoxesShowing("Enter A for add to current bulletin or O for overlay bulletin"),
            1);
  ConfigRecord expected = savedRecord("001", 'A');
  testing::setFormField(expected.sysopLastName, "Smith", 25);
  EXPECT_EQ(run.configBytes(), recordBytes(expected));
}

TEST(EditorForm, ARecordOfGarbageIsShownByteForByte) {
  testing::EditorRun run;
  // Every byte but NUL, control characters and the DOS text marks included.
  std::string garbage;
  for (int i = 0; i < 205; ++i) garbage.push_back(static_cast<char>(1 + (i * 37) % 255));
  run.tree().write("VANTOSET.001", garbage);
  answerNode(run.port());
  for (int box = 0; box < 6; ++box) run.port().wait(1).key(ENTER);
  run.port().key(ESC);
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.errorBoxesShowing("Wildcat @ codes must begin and end with @ symbols") +
                run.errorBoxesShowing("Background color must range from 0 thru 9 or A thru F "),
            6);
  // Only the six boxes beeped: a BEL byte in a field is a glyph like any other.
  EXPECT_EQ(run.port().beeps(), 6);
  const kit::Screen* s = run.frameShowing(FORM_TOP, LABELS[0]);
  ASSERT_NE(s, nullptr);
  const int offsets[] = {0, 25, 41, 67, 112, 157, 163, 169, 175, 181, 187, 203};
  for (int row = 0; row < 12; ++row)
    EXPECT_EQ(s->text(FORM_TOP + row, FIELD_COL, WIDTHS[row]),
              garbage.substr(offsets[row], WIDTHS[row]))
        << "row " << row;
  EXPECT_EQ(run.tree().read("VANTOSET.001"), garbage);
}

}  // namespace
}  // namespace vantorel::editor
