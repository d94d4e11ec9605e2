// Colour codes: the attribute of every kind of code, the six checks with their
// samples and messages, and the samples painted at the start of an edit cycle.
#include <gtest/gtest.h>

#include <string>

#include "common/text/colour_code.h"
#include "editor/colour_code.h"
#include "editor/editor.h"
#include "support/editor_run.h"
#include "support/saved_record.h"
#include "support/screen_text.h"
#include "viewer/display_file.h"

namespace vantorel::editor {
namespace {

using kit::key::ENTER;
using kit::key::ESC;
using test::attrText;
using colour_code::colourAttr;

constexpr int FORM_TOP = 7;
constexpr int SAMPLE_COL = 41;
const std::string DELIMITERS = "Wildcat @ codes must begin and end with @ symbols";
const std::string BACKGROUND = "Background color must range from 0 thru 9 or A thru F ";
constexpr char NO_CODE[6] = {};

TEST(ColourAttr, BackgroundAndForegroundCharactersMapAsWildcatReadsThem) {
  struct Case {
    char x, y;
    TextAttr attr;
  };
  const Case cases[] = {
      // Backgrounds 0-7, no blink.
      {'0', '0', 0x00},
      {'1', 'E', 0x1E},
      {'7', '8', 0x78},
      {'7', 'F', 0x7F},
      // 8-F: the background less 8, blinking.
      {'8', 'F', 0x8F},
      {'9', 'F', 0x9F},
      {'A', '0', 0xA0},
      {'B', '1', 0xB1},
      {'C', '2', 0xC2},
      {'D', '3', 0xD3},
      {'E', '4', 0xE4},
      {'F', '0', 0xF0},
      // Anything else: 0x63 ORed in with blink, whatever the foreground.
      {'G', '7', 0xE7},
      {' ', '7', 0xE7},
      {'a', '7', 0xE7},
      {'Z', 'C', 0xEF},
      {'@', '@', 0xE3},
      {'/', '0', 0xE3},
      {':', '9', 0xEB},
      {'\0', 'F', 0xEF},
      {'\xFF', '1', 0xE3},
      // Foregrounds: 0-9 and A-F; anything else, lower case included, is 0.
      {'0', '9', 0x09},
      {'0', 'A', 0x0A},
      {'0', 'B', 0x0B},
      {'0', 'C', 0x0C},
      {'0', 'D', 0x0D},
      {'0', 'F', 0x0F},
      {'0', 'G', 0x00},
      {'0', 'a', 0x00},
      {'0', 'f', 0x00},
      {'0', ' ', 0x00},
      {'0', '@', 0x00},
      {'0', ':', 0x00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colourAttr(c.x, c.y), c.attr)
        << "X '" << c.x << "' Y '" << c.y << "': " << std::hex << int{colourAttr(c.x, c.y)};
}

// A kit with the form window open, as the checks find it.
class ColourCheck : public ::testing::Test {
 protected:
  ColourCheck() {
    state_.kit.openWindow(6, 0, 19, 77, kit::BorderStyle::Double, 0x30, 0x30);
    state_.kit.gotoxy(0, 0);
  }
  std::string sample(int row) const {
    return state_.kit.screen().text(FORM_TOP + row, SAMPLE_COL, 33);
  }
  std::string sampleAttrs(int row) const {
    return attrText(state_.kit.screen(), FORM_TOP + row, SAMPLE_COL, 33);
  }
  // The message of the error box presented last, "" when there was none.
  std::string lastBoxMessage() const {
    for (auto frame = port_.frames().rbegin(); frame != port_.frames().rend(); ++frame)
      for (int row = 0; row + 1 < kit::SCREEN_ROWS; ++row)
        if (frame->rowText(row).find("[ Error ]") != std::string::npos) {
          const std::string line = frame->rowText(row + 1);
          for (const std::string& m : {DELIMITERS, BACKGROUND})
            if (line.find(m) != std::string::npos) return m;
          return "another message";
        }
    return "";
  }

  kit::MemoryPort port_;
  EditorState state_{port_};
};

TEST_F(ColourCheck, EachInstanceAcceptsOrRefusesAsItsFieldRequires) {
  struct Case {
    ColourField field;
    const char* code;
    int result;
    TextAttr attr;  // of the sample, when accepted
    const std::string* message = nullptr;
  };
  using F = ColourField;
  const Case cases[] = {
      {F::Header, "@78@", 0, 0x78},
      {F::Heading, "@09@", 0, 0x09},
      {F::Detail1, "@0F@", 0, 0x0F},
      {F::Detail2, "@09@", 0, 0x09},
      {F::Detail3, "@0B@", 0, 0x0B},
      {F::Sysop, "@0C@", 0, 0x0C},
      {F::Detail1, "@1E@", 0, 0x1E},
      {F::Detail2, "@9F@", 0, 0x9F},
      {F::Detail3, "@8F@", 0, 0x8F},
      {F::Sysop, "@F0@", 0, 0xF0},
      // Only the detail and sysop fields check the background character.
      {F::Header, "@G7@", 0, 0xE7},
      {F::Heading, "@ 7@", 0, 0xE7},
      {F::Header, "@a7@", 0, 0xE7},
      {F::Detail1, "@G7@", 1, 0, &BACKGROUND},
      {F::Detail2, "@ 7@", 1, 0, &BACKGROUND},
      {F::Sysop, "@a7@", 1, 0, &BACKGROUND},
      // The foreground is never checked: black on black is accepted.
      {F::Header, "@0G@", 0, 0x00},
      {F::Sysop, "@0G@", 0, 0x00},
      // The delimiters are checked first, in every field.
      {F::Header, "07@@", 1, 0, &DELIMITERS},
      {F::Heading, "@07 ", 1, 0, &DELIMITERS},
      {F::Detail3, "    ", 1, 0, &DELIMITERS},
      {F::Detail1, "@G7 ", 1, 0, &DELIMITERS},
      {F::Sysop, NO_CODE, 1, 0, &DELIMITERS},  // a slot a short file left empty
      // Four '@' pass the delimiters, not the background check.
      {F::Heading, "@@@@", 0, 0xE3},
      {F::Detail2, "@@@@", 1, 0, &BACKGROUND},
  };
  for (const Case& c : cases) {
    const ColourInstance& instance = colourInstance(c.field);
    SCOPED_TRACE(std::string(instance.sample) + " '" + c.code + "'");
    kit::MemoryPort port;
    EditorState state(port);
    state.kit.openWindow(6, 0, 19, 77, kit::BorderStyle::Double, 0x30, 0x30);
    const kit::Screen before = state.kit.screen();
    EXPECT_EQ(checkColourCode(state, instance, std::string_view(c.code, 4)), c.result);
    const kit::Screen& s = state.kit.screen();
    const int row = FORM_TOP + instance.row;
    if (c.result == 0) {
      EXPECT_EQ(s.text(row, SAMPLE_COL, 33), instance.sample);
      EXPECT_EQ(attrText(s, row, SAMPLE_COL, 33), std::string(33, static_cast<char>(c.attr)));
      EXPECT_EQ(port.beeps(), 0);
      EXPECT_TRUE(port.frames().empty());
    } else {
      // The box was shown with its message, and the sample left as it was.
      EXPECT_TRUE(s == before);
      EXPECT_EQ(port.beeps(), 1);
      ASSERT_EQ(port.frames().size(), 1u);
      EXPECT_NE(port.frames()[0].rowText(FORM_TOP + 2 + 1).find(*c.message), std::string::npos);
      // The text cursor is left as the box found it.
      EXPECT_TRUE(port.frames()[0].cursor.visible);
    }
  }
}

TEST_F(ColourCheck, ARefusedCodeLeavesTheLastAcceptedSample) {
  const ColourInstance& header = colourInstance(ColourField::Header);
  ASSERT_EQ(checkColourCode(state_, header, "@1E@"), 0);
  EXPECT_EQ(checkColourCode(state_, header, "07@@"), 1);
  EXPECT_EQ(lastBoxMessage(), DELIMITERS);
  EXPECT_EQ(sample(5), header.sample);
  EXPECT_EQ(sampleAttrs(5), std::string(33, '\x1E'));
  // Other rows are not touched.
  EXPECT_EQ(sample(6), std::string(33, ' '));
}

// The attribute the viewer gives the text after a code, or the start
// attribute when it takes the code for text.
TextAttr viewerAttrAfter(std::string_view code) {
  struct LastAttr final : viewer::DisplaySink {
    void text(std::string_view cells, TextAttr attr) override {
      if (cells.find('x') != std::string_view::npos) last = attr;
    }
    void lineEnd(TextAttr) override {}
    void clearScreen(TextAttr) override {}
    TextAttr last = 0;
  } sink;
  viewer::DisplayDecoder decoder(sink);
  decoder.feed(std::string(code) + "x");
  decoder.finish();
  return sink.last;
}

TEST(ColourCodeReading, TheViewerShowsEveryCodeTheFormStoresInTheColourOfItsSample) {
  // The form's code fields hold printable ASCII with letters in upper case.
  int compared = 0;
  for (int x = 0x20; x <= 0x7E; ++x) {
    for (int y = 0x20; y <= 0x7E; ++y) {
      if ((x >= 'a' && x <= 'z') || (y >= 'a' && y <= 'z')) continue;
      const std::string code = {'@', static_cast<char>(x), static_cast<char>(y), '@'};
      kit::MemoryPort port;
      EditorState state(port);
      state.kit.openWindow(6, 0, 19, 77, kit::BorderStyle::Double, 0x30, 0x30);
      const ColourInstance& header = colourInstance(ColourField::Header);
      ASSERT_EQ(checkColourCode(state, header, code), 0) << code;
      const TextAttr preview = state.kit.screen().at(FORM_TOP + header.row, SAMPLE_COL).attr;
      // Runs of '@' stay text in a display file.
      const TextAttr expected = (x == '@' || y == '@') ? viewer::START_ATTR : preview;
      EXPECT_EQ(viewerAttrAfter(code), expected) << code;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 69 * 69);
}

TEST(EditorColourSamples, TheDefaultsArePaintedBeforeTheFormIsRead) {
  testing::EditorRun run;
  run.port().type("1").key(ENTER).key(ESC);
  ASSERT_EQ(run.run(), 0);
  const kit::Screen* s = run.frameShowing(FORM_TOP, "B.B.S. Name");
  ASSERT_NE(s, nullptr);
  const TextAttr attrs[] = {0x78, 0x09, 0x0F, 0x09, 0x0B, 0x0C};
  for (std::size_t i = 0; i < COLOUR_FIELDS; ++i) {
    const ColourInstance& instance = COLOUR_INSTANCES[i];
    SCOPED_TRACE(instance.sample);
    EXPECT_EQ(s->text(FORM_TOP + instance.row, SAMPLE_COL, 33), instance.sample);
    EXPECT_EQ(attrText(*s, FORM_TOP + instance.row, SAMPLE_COL, 33),
              std::string(33, static_cast<char>(attrs[i])));
    EXPECT_EQ(attrText(*s, FORM_TOP + instance.row, SAMPLE_COL + 33, 3), "\x30\x30\x30");
  }
  EXPECT_EQ(run.port().beeps(), 0);
}

TEST(EditorColourSamples, StoredCodesThatFailAreReportedInTheirOrderBeforeTheForm) {
  testing::EditorRun run;
  ConfigRecord stored = testing::savedRecord("001", 'A');
  setSlot(stored.headingCode, "09@@");
  setSlot(stored.detail2Code, "@Z9@");
  run.tree().write("VANTOSET.001", testing::recordBytes(stored));
  run.port().type("1").key(ENTER).wait(1).key(ENTER).wait(1).key(ENTER).key(ESC);
  ASSERT_EQ(run.run(), 0);
  // Two boxes, one after the other, before the labels are drawn: the first
  // with the header sample painted and detail line 1's not yet, the second
  // with detail line 1's painted.
  std::vector<const kit::Screen*> boxes;
  for (const kit::Screen& frame : run.port().frames())
    if (frame.rowText(9).find("[ Error ]") != std::string::npos) boxes.push_back(&frame);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0]->rowText(10).find(DELIMITERS), std::string::npos);
  EXPECT_NE(boxes[1]->rowText(10).find(BACKGROUND), std::string::npos);
  EXPECT_EQ(attrText(*boxes[0], FORM_TOP + 5, 60, 5), std::string(5, '\x78'));
  EXPECT_EQ(boxes[0]->text(FORM_TOP + 7, SAMPLE_COL, 33), std::string(33, ' '));
  EXPECT_EQ(boxes[1]->text(FORM_TOP + 7, SAMPLE_COL, 33),
            colourInstance(ColourField::Detail1).sample);
  for (const kit::Screen* box : boxes) EXPECT_EQ(box->text(FORM_TOP, 3, 11), std::string(11, ' '));
  // The form then shows the stored codes as they are, the bad ones without a sample.
  const kit::Screen* form = run.frameShowing(FORM_TOP, "B.B.S. Name");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(FORM_TOP + 6, 33, 4), "09@@");
  EXPECT_EQ(form->text(FORM_TOP + 6, SAMPLE_COL, 33), std::string(33, ' '));
  EXPECT_EQ(form->text(FORM_TOP + 8, SAMPLE_COL, 33), std::string(33, ' '));
  EXPECT_EQ(form->text(FORM_TOP + 9, SAMPLE_COL, 33), colourInstance(ColourField::Detail3).sample);
}

}  // namespace
}  // namespace vantorel::editor
