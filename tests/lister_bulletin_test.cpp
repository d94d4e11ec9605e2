#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lister/bulletin.h"
#include "support/expected_pages.h"
#include "support/saved_record.h"

namespace vantorel {
namespace {

using testing::savedRecord;
using testing::FIRST_HEADER;
using testing::FOOTER;
using testing::JOHN_SMITH_LINE;
using testing::LATER_HEADER;

CallerInfo johnSmith() {
  CallerInfo caller{};
  setSlot(caller.firstName, "JOHN");
  setSlot(caller.lastName, "SMITH");
  setSlot(caller.connectSpeed, " 2400");
  setSlot(caller.callDate, "01-15-93");
  setSlot(caller.ansiFlag, "Y");
  setSlot(caller.mnpFlag, "Y");
  setSlot(caller.dropTime, "14:31");
  return caller;
}

// The page writer's part of a run: begun, one drop after another, finished,
// with LF line ends for the comparisons. The sysop names are trimmed as the
// run does. The writer's text is DOS text: every LF follows a CR.
std::string bulletinFor(ConfigRecord record, int drops, const CallerInfo& caller = johnSmith()) {
  setSlot(record.sysopFirstName, "Carrier");
  setSlot(record.sysopLastName, "Dropper");
  BulletinWriter writer;
  std::string out;
  writer.begin(out, record);
  for (int i = 0; i < drops; ++i) writer.addDrop(out, caller);
  writer.finish(out);
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
      lines.push_back('\n');
      ++i;
      continue;
    }
    EXPECT_NE(out[i], '\n') << "an LF without its CR at " << i;
    lines.push_back(out[i]);
  }
  return lines;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', from)) {
    lines.push_back(text.substr(from, lf + 1 - from));
    from = lf + 1;
  }
  EXPECT_EQ(from, text.size()) << "text does not end with a newline";
  return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text += lines.at(i);
  return text;
}

TEST(BulletinPages, OneDropGivesItsPageByteForByte) {
  EXPECT_EQ(bulletinFor(savedRecord(), 1), testing::JOHN_SMITH_PAGE);
}

TEST(BulletinPages, NoDropsGiveOnePageOfEmptyLines) {
  EXPECT_EQ(bulletinFor(savedRecord(), 0), FIRST_HEADER + std::string(18, '\n') + FOOTER);
}

TEST(BulletinPages, EighteenthDropClosesThePageAndOpensAnEmptyOne) {
  const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 18));
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(joined(lines, 0, 5), FIRST_HEADER);
  EXPECT_EQ(lines[22].substr(0, 4), "@0B@");  // the 18th drop ends a group of three
  EXPECT_EQ(lines[23], FOOTER);
  EXPECT_EQ(joined(lines, 24, 5), LATER_HEADER);
  EXPECT_EQ(joined(lines, 29, 18), std::string(18, '\n'));
  EXPECT_EQ(lines[47], FOOTER);
}

TEST(BulletinPages, NineteenthDropStartsPageTwoInTheFirstColour) {
  const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 19));
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[23], FOOTER);
  EXPECT_EQ(joined(lines, 24, 5), LATER_HEADER);
  EXPECT_EQ(lines[29], JOHN_SMITH_LINE);
  EXPECT_EQ(joined(lines, 30, 17), std::string(17, '\n'));
  EXPECT_EQ(lines[47], FOOTER);
}

TEST(BulletinPages, DetailColoursTakeTurnsInThrees) {
  const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 7));
  std::string colours;
  for (std::size_t i = 5; i < 12; ++i) colours += lines[i].substr(0, 6);
  EXPECT_EQ(colours, "@0F@  @09@  @0B@  @0F@  @09@  @0B@  @0F@  ");
}

TEST(BulletinPages, EmptyHeaderCodeLeavesTheBoxAfterThreeBlanks) {
  ConfigRecord record = savedRecord();
  setSlot(record.headerCode, "");
  const std::vector<std::string> lines = linesOf(bulletinFor(record, 0));
  EXPECT_EQ(lines[1], "   \xC9" + testing::BOX_RULE + "\xBB@07@ \n");
  EXPECT_EQ(lines[2].substr(0, 5), "   \xBA ");
  EXPECT_EQ(lines[3], "   \xC8" + testing::BOX_RULE + "\xBC@07@\n");
}

TEST(BulletinPages, UnpaddedBbsNameIsRightAlignedInTwentyFive) {
  ConfigRecord record = savedRecord();
  setSlot(record.bbsName, "MY BBS");
  const std::vector<std::string> lines = linesOf(bulletinFor(record, 0));
  EXPECT_EQ(lines[2], "   @78@\xBA The list of Carrier Droppings for                   MY BBS Node  001"
                      "    \xBA@07@ \n");
}

TEST(BulletinPages, DetailColumnsPadEachFieldToItsWidth) {
  struct Case {
    std::string name;
    CallerInfo caller;
    std::string line;
  };
  CallerInfo nobody{};  // a drop before any sign-on: only the drop time is known
  setSlot(nobody.dropTime, "14:31");
  CallerInfo local = johnSmith();
  setSlot(local.connectSpeed, "locally");
  setSlot(local.callDate, "1-5");
  setSlot(local.ansiFlag, "N");
  setSlot(local.mnpFlag, "N");
  const std::vector<Case> cases = {
      {"nothing but the drop time", nobody,
       "@0F@" + std::string(8 + 26, ' ') + " 14:31  " +
           std::string(10 + 1 + 4 + 1 + 3 + 1 + 4 + 1, ' ') + "@07@    \n"},
      {"a local caller with a short date", local,
       "@0F@        JOHN SMITH                 14:31     locally    N   N 1-5  @07@    \n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 1, test.caller));
    EXPECT_EQ(lines.at(5), test.line);
  }
}

TEST(BulletinPages, LongNamesWidenTheLineAndStopAtTwentyNine) {
  struct Case {
    std::string first, last, nameColumn;
  };
  const std::vector<Case> cases = {
      // 27 characters: wider than the column, nothing cut.
      {"BARTHOLOMEW", "VANDERWESTHUIZE", "BARTHOLOMEW VANDERWESTHUIZE"},
      // 15 + 1 + 25 characters: cut at the column's room of 29.
      {"BARTHOLOMEWSONS", "VANDERWESTHUIZENSCHMIDTBA", "BARTHOLOMEWSONS VANDERWESTHUI"},
      // Exactly 29: kept whole.
      {std::string(15, 'F'), std::string(13, 'L'), std::string(15, 'F') + " " +
                                                      std::string(13, 'L')},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.first + " " + test.last);
    CallerInfo caller = johnSmith();
    setSlot(caller.firstName, test.first);
    setSlot(caller.lastName, test.last);
    const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 1, caller));
    EXPECT_EQ(lines[5], "@0F@        " + test.nameColumn + " 14:31        2400    Y   Y 01-15-93 @07@    \n");
  }
}

// A caller's fields come from the log, where a caller may type anything: each
// control byte and DEL reaches the file as '?', so that no escape sequence,
// bell or CR reaches later callers' terminals; the columns stay as they are
// and every printable byte, the code page 437 letters and '@' included, is
// kept.
TEST(BulletinPages, ControlBytesOfTheCallersFieldsBecomeQuestionMarks) {
  struct Case {
    std::string name, first, last, callDate, nameColumn, dateColumn;
  };
  const std::vector<Case> cases = {
      {"an escape sequence", "\x1b[2J", "SMITH", "01-15-93", "?[2J SMITH", "01-15-93"},
      {"a CR and a bell", "MARY\rX", "A\aB", "01-15-93", "MARY?X A?B", "01-15-93"},
      {"DEL and the lowest control bytes", "\x7f\x01\x1f", "JONES", "01-15-93", "??? JONES",
       "01-15-93"},
      {"code page 437 letters", "M\x81LLER", "\x80\x9b\x9f\xff", "01-15-93",
       "M\x81LLER \x80\x9b\x9f\xff", "01-15-93"},
      {"@-codes", "@0C@JOHN", "SMITH@", "01-15-93", "@0C@JOHN SMITH@", "01-15-93"},
      {"a CR in the date", "JOHN", "SMITH", "01\r15", "JOHN SMITH", "01?15"},
      {"an escape in a short date", "JOHN", "SMITH", "\x1b", "JOHN SMITH", "?   "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CallerInfo caller = johnSmith();
    setSlot(caller.firstName, test.first);
    setSlot(caller.lastName, test.last);
    setSlot(caller.callDate, test.callDate);
    const std::vector<std::string> lines = linesOf(bulletinFor(savedRecord(), 1, caller));
    std::string nameColumn = test.nameColumn;
    nameColumn.resize(26, ' ');
    EXPECT_EQ(lines.at(5), "@0F@        " + nameColumn + " 14:31        2400    Y   Y " +
                               test.dateColumn + " @07@    \n");
  }
}

// An LF in a text of the record counts as one character where the texts are
// padded and cut, and reaches the file as CR LF, as every line end does. A
// header code that fills its slot loses its last character (a detail code
// does not), and the sysop credit stops at 59.
TEST(BulletinPages, RecordTextsKeepTheirWidthsAndTheirLineEnds) {
  ConfigRecord record = savedRecord();
  setSlot(record.bbsName, "MY\nBBS");
  std::memcpy(record.detail1Code, "@0\nF@X", 6);
  std::memcpy(record.headerCode, "@7\n8@X", 6);
  setSlot(record.sysopCode, "@0C@");
  BulletinWriter writer;
  std::string out;
  setSlot(record.sysopFirstName, std::string(15, 'F'));
  setSlot(record.sysopLastName, std::string(25, 'L'));
  writer.begin(out, record);
  writer.addDrop(out, johnSmith());
  writer.finish(out);
  EXPECT_NE(out.find("   @7\r\n8@\xBA The list of Carrier Droppings for" + std::string(19, ' ') +
                     "MY\r\nBBS Node  001    \xBA@07@ \r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\r\n@0\r\nF@X      JOHN SMITH"), std::string::npos);
  const std::string sysopLine = "@0C@  SysOp " + std::string(15, 'F') + " " + std::string(25, 'L') + "@07@";
  EXPECT_TRUE(out.ends_with("   " + sysopLine.substr(0, 59) + " \r\n"));
}

}  // namespace
}  // namespace vantorel
