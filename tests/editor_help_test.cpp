// The editor's help: F1 in each of its places opens the help window on that
// place's category, read from VANTOSET.HLP in the directory it runs in.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/formats/help_file.h"
#include "editor/help.h"
#include "support/editor_run.h"
#include "support/help_fixture.h"
#include "support/help_pages.h"
#include "support/screen_text.h"

namespace vantorel::editor {
namespace {

using kit::KeyCode;
using kit::key::DOWN;
using kit::key::ENTER;
using kit::key::ESC;
using kit::key::F1;
using test::attrText;

constexpr KeyCode PROBE = kit::key::F2;

// The first row of the help window's inside: screen row 4, columns 9-70.
std::string firstHelpRow(const kit::Screen& s) { return s.text(4, 9, 62); }
std::string padded(std::string text) {
  text.resize(62, ' ');
  return text;
}

// A help file whose category n reads "Category n.".
std::string numberedHelpFile(int last = 14) {
  std::vector<testing::FixtureCategory> categories;
  for (int n = 1; n <= last; ++n) {
    const std::string text = "Category " + std::to_string(n) + ".";
    categories.push_back({n, "Name " + std::to_string(n), testing::helpLines({text, "*E"})});
  }
  return testing::helpFile(categories);
}

TEST(EditorHelp, F1InEachPlaceShowsItsCategoryInTheHelpColours) {
  testing::EditorRun run;
  run.tree().write("VANTOSET.HLP", numberedHelpFile());
  std::vector<kit::Screen> seen;
  run.kit().addHotKey(PROBE, [&] { seen.push_back(run.kit().screen()); });
  kit::MemoryPort& port = run.port();
  port.keys({F1, PROBE, ESC});  // the node prompt
  port.type("1").key(ENTER);
  for (int row = 0; row < 12; ++row) {
    port.keys({F1, PROBE, ESC});
    if (row < 11) port.key(DOWN);
  }
  // The saved message waits outside the form: the main screen's category.
  port.type("A").key(kit::key::F10).wait(1).keys({F1, PROBE, ESC}).type("x");
  ASSERT_EQ(run.run(), 0);

  const int expected[] = {7, 2, 3, 4, 5, 6, 8, 13, 9, 10, 11, 12, 14, 1};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("F1 number " + std::to_string(i + 1));
    EXPECT_EQ(firstHelpRow(seen[i]), padded("Category " + std::to_string(expected[i]) + "."));
    EXPECT_EQ(seen[i].text(3, 36, 8), "[ Help ]");
    EXPECT_EQ(attrText(seen[i], 3, 8, 64), std::string(64, static_cast<char>(HELP_WINDOW_ATTR)));
    EXPECT_EQ(attrText(seen[i], 4, 9, 2), std::string(2, static_cast<char>(HELP_TEXT_ATTR)));
    EXPECT_EQ(attrText(seen[i], 22, 10, 64), std::string(64, '\x08'));  // addShadow's
  }
}

// A path that is not found is most often a drive letter without its
// directory: F1 on the path fields' error box explains the drive map, and the
// field's own help comes back after it.
TEST(EditorHelp, F1OnAPathsErrorBoxExplainsDriveLetters) {
  struct Case {
    const char* field;
    int downs;
    const char* typed;
    int fieldHelp;
  } const cases[] = {
      {"log directory with a dot", 3, "X.Y", LOG_DIR_HELP},
      {"log directory that does not exist", 3, "Q:\\NOWHERE", LOG_DIR_HELP},
      {"bulletin path without a file name", 4, "Q", BULLETIN_PATH_HELP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    testing::EditorRun run;
    run.tree().write("VANTOSET.HLP", numberedHelpFile(DRIVE_LETTERS_HELP));
    std::vector<kit::Screen> seen;
    run.kit().addHotKey(PROBE, [&] { seen.push_back(run.kit().screen()); });
    kit::MemoryPort& port = run.port();
    port.type("1").key(ENTER);
    for (int i = 0; i < c.downs; ++i) port.key(DOWN);
    // Typed over the default; the error box drops keys typed ahead of it.
    port.type(c.typed).key(ENTER).wait(1);
    port.keys({F1, PROBE, ESC, kit::asciiKey(' ')});        // its help, then close it
    port.keys({F1, PROBE, ESC, ESC});                       // the field's help
    ASSERT_EQ(run.run(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(firstHelpRow(seen[0]),
              padded("Category " + std::to_string(DRIVE_LETTERS_HELP) + "."));
    EXPECT_EQ(firstHelpRow(seen[1]), padded("Category " + std::to_string(c.fieldHelp) + "."));
  }
}

TEST(EditorHelp, HelpInsideTheQuitQuestionGivesTheQuestionBack) {
  testing::EditorRun run;
  run.tree().write("VANTOSET.HLP", numberedHelpFile());
  std::vector<kit::Screen> seen;
  run.kit().addHotKey(PROBE, [&] { seen.push_back(run.kit().screen()); });
  // The question drops keys typed ahead of it.
  run.port().type("1").keys({ENTER, DOWN, kit::key::ALT_X}).wait(1);
  run.port().keys({PROBE, F1, PROBE, F1, PROBE, ESC, PROBE, kit::asciiKey('n'), ESC});
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(firstHelpRow(seen[1]), padded("Category 3."));
  EXPECT_EQ(seen[2], seen[1]);  // F1 inside help does nothing
  EXPECT_EQ(seen[3], seen[0]);  // the question, its cursor included, as it was
}

TEST(EditorHelp, TheBuiltHelpFileShowsTheFirstNameFieldsHelp) {
  testing::EditorRun run;
  std::ifstream built(VANTOSET_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(built) << VANTOSET_HELP_FILE;
  run.tree().write("VANTOSET.HLP", std::string(std::istreambuf_iterator<char>(built),
                                               std::istreambuf_iterator<char>()));
  std::unique_ptr<HelpFile> file = HelpFile::open(run.tree().file("VANTOSET.HLP"));
  ASSERT_NE(file, nullptr);
  const std::vector<testing::ShownPage> pages = testing::shownPages(*file, FIRST_NAME_HELP);
  ASSERT_FALSE(pages.empty());
  ASSERT_GE(pages[0].lines.size(), 2u);

  std::vector<kit::Screen> seen;
  run.kit().addHotKey(PROBE, [&] { seen.push_back(run.kit().screen()); });
  run.port().type("1").keys({ENTER, DOWN, F1, PROBE, ESC, ESC});
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(seen.size(), 1u);
  for (int row = 0; row < 2; ++row) {
    std::string line = pages[0].lines[row];
    line.resize(line.size() - 2);  // CR LF
    EXPECT_EQ(seen[0].text(4 + row, 9, 62), padded(line));
  }
}

}  // namespace
}  // namespace vantorel::editor
