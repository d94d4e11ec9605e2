// The node prompt: the answers and the NodeIds they give, the answers it
// refuses, and the opening or creating of VANTOSET.<node>, bad files included.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/node_prompt.h"
#include "support/editor_run.h"
#include "support/key_text.h"
#include "support/saved_record.h"
#include "support/screen_text.h"

namespace vantorel::editor {
namespace {

using kit::KeyCode;
using kit::key::ENTER;
using kit::key::ESC;
using testing::recordBytes;
using testing::savedRecord;

const std::string INVALID = "Invalid Node ID";

using test::describe;
using test::typed;
using test::operator+;

TEST(EditorNodePrompt, AnswersGiveTheirNodeAndANewEmptyFile) {
  struct Case {
    std::vector<KeyCode> keys;  // the answer, with the key that completes it
    const char* node;
  };
  using K = std::vector<KeyCode>;
  const Case cases[] = {
      {typed("1") + K{ENTER}, "001"},
      {typed("12") + K{ENTER}, "012"},
      {typed("123") + K{ENTER}, "123"},
      {typed("007") + K{ENTER}, "007"},
      {typed("a") + K{ENTER}, "00a"},
      {typed(" 1 ") + K{ENTER}, "001"},
      {typed("1 2") + K{ENTER}, "012"},
      // Enter inside the answer ends it at the cursor.
      {typed("12") + K{kit::key::LEFT, ENTER}, "001"},
      // Three positions: a fourth digit is refused with a beep.
      {typed("1234") + K{ENTER}, "123"},
      {typed("9999") + K{ENTER}, "999"},
      // F10 hands Ctrl-Enter to the prompt, which completes it just as Enter.
      {typed("5") + K{kit::key::F10}, "005"},
      {typed("12") + K{kit::key::LEFT, kit::key::F10}, "001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.keys));
    testing::EditorRun run;
    for (KeyCode code : c.keys) run.port().key(code);
    run.port().key(ESC);  // leaves the form
    EXPECT_EQ(run.run(), 0);
    EXPECT_STREQ(run.state().nodeBuffer, c.node);
    const std::string name = std::string("VANTOSET.") + c.node;
    EXPECT_EQ(run.state().fileName, name);
    ASSERT_TRUE(run.tree().exists(name));
    EXPECT_EQ(run.tree().read(name), "");
    // The defaults, with this node.
    ConfigRecord expected{};
    applyDefaults(expected, c.node);
    EXPECT_EQ(std::string(run.state().record.nodeId), c.node);
    EXPECT_EQ(std::string(run.state().record.version), "V 5.0");
    EXPECT_EQ(std::string(run.state().record.bbsName, 13), "YOUR BBS NAME");
    EXPECT_EQ(run.errorBoxesShowing(INVALID), 0);
    EXPECT_FALSE(run.state().saveRequested);
    EXPECT_TRUE(run.port().scriptDone());
  }
}

TEST(EditorNodePrompt, NothingZerosAndPathSeparatorsAreRefused) {
  const char* answers[] = {"", "0", "00", "000", "   ", "/", "\\", "1/2", "..\\", "a/"};
  for (const char* answer : answers) {
    SCOPED_TRACE(std::string("'") + answer + "'");
    testing::EditorRun run;
    struct Seen {
      int row, col;
      std::string field;
    };
    std::vector<Seen> seen;
    run.kit().addHotKey(kit::key::F2, [&] {
      const kit::Screen& s = run.kit().screen();
      seen.push_back({s.cursor.row, s.cursor.col, s.text(7, 54, 3)});
    });
    run.port().type(answer).key(ENTER).wait(1).key(ENTER).key(kit::key::F2).key(ESC);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.errorBoxesShowing(INVALID), 1);
    EXPECT_EQ(run.port().beeps(), 1);
    // The box hides the text cursor while it is shown.
    for (const kit::Screen& frame : run.port().frames()) {
      if (frame.rowText(10).find(INVALID) != std::string::npos) {
        EXPECT_FALSE(frame.cursor.visible);
      }
    }
    // The prompt goes on: the answer stays, the cursor on its first position.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].row, 7);
    EXPECT_EQ(seen[0].col, 54);
    // Nothing is opened or created.
    for (const char* name : {"VANTOSET.000", "VANTOSET.", "VANTOSET.001"})
      EXPECT_FALSE(run.tree().exists(name)) << name;
    EXPECT_EQ(run.state().configFile, nullptr);
  }
}

TEST(EditorNodePrompt, TheErrorBoxStandsBelowTheField) {
  testing::EditorRun run;
  run.port().key(ENTER).wait(1).key(ESC).key(ESC);
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = run.frameShowing(10, INVALID);
  ASSERT_NE(s, nullptr);
  // Two rows below the cursor (row 7, column 54), as wide as the message
  // and four, in bright white on red with the message in yellow.
  EXPECT_EQ(s->text(9, 54, 19), "\xDA\xC4\xC4\xC4\xC4[ Error ]\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(s->text(10, 54, 19), "\xB3 Invalid Node ID \xB3");
  EXPECT_EQ(s->text(11, 54, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
  EXPECT_EQ(test::attrText(*s, 9, 54, 19), std::string(19, '\x4F'));
  EXPECT_EQ(test::attrText(*s, 10, 55, 17), std::string(16, '\x4E') + "\x4F");
}

TEST(EditorNodePrompt, AnExistingFileIsShownAsItIsWithoutDefaults) {
  testing::EditorRun run;
  ConfigRecord stored = savedRecord("003", 'O');
  setSlot(stored.bbsName, "the lower-case bbs");
  setSlot(stored.sysopFirstName, "");  // empty, and no default is put in
  run.tree().write("VANTOSET.003", recordBytes(stored));
  run.port().type("3").key(ENTER).key(ESC);
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(recordBytes(run.state().record).substr(0, 24), "the lower-case bbs      ");
  const kit::Screen* s = run.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->text(7, 33, 24), "the lower-case bbs      ");
  EXPECT_EQ(s->text(8, 33, 15), std::string(15, ' '));
  EXPECT_EQ(run.tree().read("VANTOSET.003"), recordBytes(stored));
}

TEST(EditorNodePrompt, ShortAndLongFilesAreReadAsFarAsTheyReach) {
  struct Case {
    const char* name;
    std::string bytes;
    int colourErrors;  // at the start of the first edit cycle
  };
  const std::string record = recordBytes(savedRecord("001", 'A'));
  const Case cases[] = {
      {"empty", "", 6},
      {"cut inside the header code", record.substr(0, 159), 6},
      {"cut after the heading code", record.substr(0, 169), 4},
      {"1,000 bytes", record + std::string(795, 'x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run;
    run.tree().write("VANTOSET.001", c.bytes);
    run.port().type("1").key(ENTER);
    for (int box = 0; box < c.colourErrors; ++box) run.port().wait(1).key(ENTER);
    run.port().key(ESC);
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.errorBoxesShowing("Wildcat @ codes must begin and end with @ symbols"),
              c.colourErrors);
    EXPECT_TRUE(run.port().scriptDone());
    EXPECT_EQ(run.port().scriptOverrun(), 0);
    const std::string loaded = recordBytes(run.state().record);
    const std::size_t reached = std::min<std::size_t>(c.bytes.size(), 205);
    // What the file held, then zeros (the form's padding aside).
    EXPECT_EQ(loaded.substr(193, 10),
              reached == 205 ? record.substr(193, 10) : std::string(10, '\0'));
    EXPECT_EQ(run.tree().read("VANTOSET.001"), c.bytes);  // leaving saves nothing
  }
}

TEST(EditorNodePrompt, AnEmptyFileGivesBlankFieldsThatCanBeTypedInAndSaved) {
  testing::EditorRun run;
  run.tree().write("VANTOSET.001", "");
  run.port().type("1").key(ENTER);
  testing::typeEveryField(run.port(), 'A');
  run.port().key(kit::key::F10);
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = run.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(s, nullptr);
  for (int row = 7; row <= 18; ++row) {
    EXPECT_EQ(s->text(row, 33, 43), std::string(43, ' ')) << "row " << row;
  }
  // The stored version and node were empty; the save stamps them.
  EXPECT_EQ(run.configBytes(), recordBytes(savedRecord("001", 'A')));
}

TEST(EditorNodePrompt, AFileThatCanBeNeitherOpenedNorCreatedEndsTheEditor) {
  // A directory of that name: neither "r+" nor "w+" can open it.
  testing::EditorRun run;
  run.tree().makeDir("VANTOSET.004");
  run.port().type("4").key(ENTER);
  EXPECT_EQ(run.run(), 1);
  EXPECT_EQ(run.output(), "Unable to open VANTOSET.004\n");
  EXPECT_EQ(run.port().endMode(), kit::EndMode::KeepScreen);
  // The prompt stays on the screen left behind.
  EXPECT_NE(run.port().lastFrame().rowText(7).find("What Node are you configuring?"),
            std::string::npos);
}

// What is not a regular file is refused at once, as a file that cannot be
// opened: a FIFO nobody writes would hold the editor for ever, and a device
// would take the save and keep nothing of it. Each run is in a child that an
// alarm ends, so that a hang fails the test.
TEST(EditorNodePrompt, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    const char* device;  // the file is a link to it, or a FIFO when null
  };
  const Case cases[] = {{"a FIFO nobody writes", nullptr},
                        {"a link to /dev/null", "/dev/null"},
                        {"a link to /dev/zero", "/dev/zero"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir results;
    testing::EditorRun run;
    const std::string file = run.tree().file("VANTOSET.001");
    if (c.device == nullptr) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::symlink(c.device, file.c_str()), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      run.port().type("1").key(ENTER).key(kit::key::F10);
      const int code = run.run();
      if (std::FILE* out = std::fopen(results.file("out").c_str(), "wb")) {
        std::fprintf(out, "%d|%s", code, run.output().c_str());
        std::fclose(out);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the editor did not end by itself";
    if (!WIFEXITED(status)) continue;
    EXPECT_EQ(results.read("out"), "1|Unable to open VANTOSET.001\n");
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(c.device == nullptr ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode), true);
  }
}

TEST(EditorNodePrompt, AReadOnlyFileCannotBeOpened) {
  // Permission bits do not count for root: the editor then runs in a child
  // as an unprivileged user, in a tree open to it.
  testing::TempDir results;
  ASSERT_EQ(::chmod(results.path().c_str(), 0777), 0);
  testing::EditorRun run;
  const std::string stored = recordBytes(savedRecord("001", 'O'));
  run.tree().write("VANTOSET.001", stored);
  ASSERT_EQ(::chmod(run.tree().file("VANTOSET.001").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(run.tree().path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    run.port().type("1").key(ENTER);
    const int code = run.run();
    const bool unchanged = run.tree().read("VANTOSET.001") == stored;
    if (std::FILE* out = std::fopen(results.file("out").c_str(), "wb")) {
      std::fprintf(out, "%d|%s|%d", code, run.output().c_str(), unchanged);
      std::fclose(out);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(results.read("out"), "1|Unable to open VANTOSET.001\n|1");
}

TEST(EditorNodePrompt, AFileNamedInAnotherCaseIsFound) {
  testing::EditorRun run;
  run.tree().write("vantoset.00a", recordBytes(savedRecord("00a", 'O')));
  run.port().type("A").key(ENTER).key(kit::key::F10);
  ASSERT_EQ(run.run(), 0);
  EXPECT_STREQ(run.state().nodeBuffer, "00A");
  EXPECT_FALSE(run.tree().exists("VANTOSET.00A"));
  EXPECT_EQ(run.tree().read("vantoset.00a"), recordBytes(savedRecord("00A", 'O')));
}

TEST(NodeIdOf, RightAlignsTheAnswerAndFillsWithZeros) {
  struct Case {
    const char* answer;
    const char* node;
  };
  const Case cases[] = {{"  1", "001"}, {" 12", "012"}, {"123", "123"}, {"1  ", "001"},
                        {" a ", "00a"}, {"1 2", "102"}, {"   ", "000"}};
  for (const Case& c : cases) EXPECT_EQ(nodeIdOf(c.answer), c.node) << "'" << c.answer << "'";
}

}  // namespace
}  // namespace vantorel::editor
