#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/files/dos_text.h"
#include "common/formats/record.h"
#include "lister/classify.h"
#include "support/classify_copy.h"
#include "support/line_scans.h"
#include "support/lister_printers.h"
#include "support/reference_classifier.h"

namespace vantorel {
namespace {

using namespace std::string_literals;

using testing::availableScans;
using testing::classifyAndTakeCopy;
using testing::classifyLine;
using testing::referenceKind;

CallerInfo callerWithOldValues() {
  CallerInfo caller{};
  setSlot(caller.firstName, "OLDFIRST");
  setSlot(caller.lastName, "OLDLAST");
  setSlot(caller.connectSpeed, "OLDSPD");
  setSlot(caller.callDate, "OLDDATE");
  setSlot(caller.ansiFlag, "A");
  setSlot(caller.mnpFlag, "M");
  setSlot(caller.dropTime, "OLDT");
  return caller;
}

struct KindCase {
  std::string line;
  LineKind kind;
  std::string dropTime;  // expected after the call ("OLDT": untouched)
};

TEST(ClassifyLine, SortsLinesByTheirWordsAndPositions) {
  const std::vector<KindCase> cases = {
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n", LineKind::SignOn, "OLDT"},
      {"09:12 CARRIER DROPPER [1] on locally, 01-15-93\n", LineKind::SignOn, "OLDT"},
      {"9:12 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n", LineKind::None, "OLDT"},
      {"14:05 JOHN SMITH [1] at 2400 bps\n", LineKind::None, "OLDT"},
      {"14:05 JOHN SMITH [1] 2400 bps on 1, 01-15-93\n", LineKind::None, "OLDT"},
      {"14:05 JOHN SMITH at 2400 bps on\n", LineKind::None, "OLDT"},  // no blank after "on"
      {"14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0\n", LineKind::ConnectDetails,
       "OLDT"},
      {"14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y\n", LineKind::None, "OLDT"},
      {"14:05 -* Databits:8 ANSI MNP CONF\n", LineKind::None, "OLDT"},
      {"14:31 DROPPING CARRIER\n", LineKind::CarrierDrop, "14:31"},
      {"14:31 DROPPING CARRIER", LineKind::CarrierDrop, "14:31"},
      {"DROPPING CARRIER\n", LineKind::CarrierDrop, "DROPP"},
      {"14:31 Caller DROPPING CARRIERS now\n", LineKind::CarrierDrop, "14:31"},
      {"14:31 DROPPING  CARRIER\n", LineKind::None, "OLDT"},
      {"14:31 DROPPING CARRIE\n", LineKind::None, "OLDT"},
      {"14:31 dropping carrier\n", LineKind::None, "OLDT"},
      // A sign-on or connect-details line that also names a drop is not a drop.
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, DROPPING CARRIER\n", LineKind::SignOn, "OLDT"},
      {"14:05 * Databits ANSI MNP CONF DROPPING CARRIER\n", LineKind::ConnectDetails, "OLDT"},
      // ... but one that fails its position test goes on to the drop test.
      {"14-05 JOHN at 2400 bps on 1 DROPPING CARRIER\n", LineKind::CarrierDrop, "14-05"},
      // A NUL ends the line.
      {"14:31 DROPPING\0 CARRIER\n"s, LineKind::None, "OLDT"},
      {"14:31 DROPPING CARRIER\0x\n"s, LineKind::CarrierDrop, "14:31"},
      {"14\0 DROPPING CARRIER\n"s, LineKind::None, "OLDT"},
      {"14:05 JOHN SMITH [1] at 2400\0 bps on 1, 01-15-93\n"s, LineKind::None, "OLDT"},
      {"", LineKind::None, "OLDT"},
      {"1", LineKind::None, "OLDT"},
      {"12:", LineKind::None, "OLDT"},
      {"\n", LineKind::None, "OLDT"},
  };
  for (const KindCase& test : cases) {
    SCOPED_TRACE("line: \"" + test.line + "\"");
    CallerInfo caller = callerWithOldValues();
    const LineKind kind = classifyLine(test.line, caller);
    EXPECT_EQ(kind, test.kind);
    EXPECT_STREQ(caller.dropTime, test.dropTime.c_str());
    EXPECT_STREQ(caller.firstName, "OLDFIRST");
  }
}

TEST(ClassifyLine, AgreesWithTheRulesOnLinesMadeOfTheirWords) {
  // Lines glued together from the words the rules look for, their near
  // misses and the characters at the tested positions, so that every rule
  // meets every other one and every boundary of the line.
  const std::vector<std::string> pieces = {
      " on locally", " on local", " at ", " at", "at ", " bps on ", " bps on", "bps on ",
      "DROPPING CARRIER", "DROPPING", " CARRIER", "DROPPING CARRIE", "Databits", "ANSI", "MNP",
      "CONF", "*", ":", " ", "12:34 ", "12:34 * ", "1", "\n", "x", "DROP", "PING CARRIER",
      std::string(1, '\0'), std::string(13, 'y')};
  std::mt19937 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    const int count = static_cast<int>(random() % 7);
    for (int j = 0; j < count; ++j) line += pieces[random() % pieces.size()];
    CallerInfo caller{};
    const LineKind kind = classifyLine(line, caller);
    ASSERT_EQ(kind, referenceKind(line)) << "line: \"" << line << "\"";
  }
}

bool sameCaller(const CallerInfo& a, const CallerInfo& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every way of scanning sorts and takes a line alike, and the text after a
// line in the reader's block never counts: a line held with other text after
// it gives what its copy followed by zero bytes gives.
TEST(ClassifyAndTake, NeitherTheWayOfScanningNorTheTextAfterTheLineChangesAnything) {
  const std::vector<std::string> pieces = {
      "12:34 ", "12:34 * ", " on locally", " at ", " bps on ", "DROPPING CARRIER", "Databits",
      "ANSI", "MNP", "CONF", "MNP:Y", "Detected:Y", "2400 ", "300 ", "115200 ", "00 ", "[1]",
      ", ", ",", "01-15-93", "JOHN ", "SMITH", " ", "\n", "x", std::string(1, '\0'),
      std::string(41, 'y')};
  std::mt19937 random(20261222);
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    const int count = static_cast<int>(random() % 9);
    for (int j = 0; j < count; ++j) line += pieces[random() % pieces.size()];
    line = line.substr(0, 499);
    const std::string block = line + " on locally DROPPING CARRIER 00 [,\n" +
                              std::string(DosTextReader::READABLE_PAST_END, 'z');
    const std::string_view held(block.data(), line.size());
    SCOPED_TRACE("line: \"" + line + "\"");
    CallerInfo expected = callerWithOldValues();
    const LineTaken plain = classifyAndTakeCopy(line, expected, LineScan::Plain);
    ASSERT_EQ(plain.kind, referenceKind(line));
    for (LineScan scan : availableScans()) {
      CallerInfo together = callerWithOldValues();
      const LineTaken taken = classifyAndTake(held, together, scan);
      ASSERT_EQ(taken.kind, plain.kind) << scan;
      if (plain.kind == LineKind::SignOn) {
        ASSERT_EQ(taken.signOn, plain.signOn) << scan;
      }
      ASSERT_TRUE(sameCaller(together, expected)) << scan;
    }
  }
}

struct SignOnCase {
  std::string line;
  SignOnResult result;
  std::string speed, first, last, date;  // "OLD..." values: untouched
};

TEST(TakeSignOn, TakesSpeedNamesAndDateAsTheLineGivesThem) {
  const std::string x79(73, 'x');  // "12:34 " and 73 characters reach position 79
  const std::vector<SignOnCase> cases = {
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n", SignOnResult::CallerTaken, " 2400",
       "JOHN", "SMITH", "01-15-93"},
      {"14:05 MARY JONES [2] at 14400 bps on 1, 02-01-93\n", SignOnResult::CallerTaken, "14400",
       "MARY", "JONES", "02-01-93"},
      {"09:12 CARRIER DROPPER [1] on locally, 01-15-93\n", SignOnResult::CallerTaken, "locally",
       "CARRIER", "DROPPER", "01-15-93"},
      {"14:05 JOHN SMITH [1] at fast bps on 1, 01-15-93\n", SignOnResult::CouldNotFigureOut,
       "OLDSPD", "OLDFIRST", "OLDLAST", "OLDDATE"},
      // The "[" gates names and date: at position 80 it is too late.
      {"12:34 " + x79 + "x[ at 2400 bps on 1, 01-15-93\n", SignOnResult::SpeedTaken, " 2400",
       "OLDFIRST", "OLDLAST", "OLDDATE"},
      {"12:34 " + x79 + "[ at 2400 bps on 1, 01-15-93\n", SignOnResult::CallerTaken, " 2400",
       x79.substr(0, 15), "at", "01-15-93"},
      // Without a comma the date stays; a comma at the end empties it; a short
      // date ends at the newline.
      {"14:05 JOHN SMITH [1] at 2400 bps on 1\n", SignOnResult::CallerTaken, " 2400", "JOHN",
       "SMITH", "OLDDATE"},
      // The last comma of the line gives the date.
      {"14:05 JOHN SMITH [1], at 2400 bps on 1, 2, 01-15-93\n", SignOnResult::CallerTaken,
       " 2400", "JOHN", "SMITH", "01-15-93"},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1,\n", SignOnResult::CallerTaken, " 2400", "JOHN",
       "SMITH", ""},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 1-5-93\n", SignOnResult::CallerTaken, " 2400",
       "JOHN", "SMITH", "1-5-93"},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 1\n", SignOnResult::CallerTaken, " 2400",
       "JOHN", "SMITH", "1"},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, \n", SignOnResult::CallerTaken, " 2400",
       "JOHN", "SMITH", ""},
      // Names are cut at their room; the last name still starts after the
      // whole first name.
      {"14:05 BARTHOLOMEWSONSBERG VANDERWESTHUIZENSCHMIDTBAUER [1] at 2400 bps on 1, 01-15-93\n",
       SignOnResult::CallerTaken, " 2400", "BARTHOLOMEWSONS", "VANDERWESTHUIZENSCHMIDTBA",
       "01-15-93"},
      // A name that runs to the line's end stops there, before the newline.
      {"0[:01 on locally\n", SignOnResult::CallerTaken, "locally", "on", "locally", "OLDDATE"},
      {"0[:01 on locally", SignOnResult::CallerTaken, "locally", "on", "locally", "OLDDATE"},
      // A NUL ends the line: nothing after it is a speed, a "[" or a comma.
      {"14:05 JOHN SMITH [1] at fast bps on 1\0 2400 \n"s, SignOnResult::CouldNotFigureOut,
       "OLDSPD", "OLDFIRST", "OLDLAST", "OLDDATE"},
      {"14:05 JOHN SMITH at 2400 bps on 1\0[1], 01-15-93\n"s, SignOnResult::SpeedTaken, " 2400",
       "OLDFIRST", "OLDLAST", "OLDDATE"},
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\0, 99-99-99\n"s,
       SignOnResult::CallerTaken, " 2400", "JOHN", "SMITH", "01-15-93"},
      // A "00 " within the time is no speed.
      {"12:00 JOHN SMITH [1] on locally, 01-15-93\n", SignOnResult::CallerTaken, "locally",
       "JOHN", "SMITH", "01-15-93"},
      {"12:x00 JOHN SMITH [1] on locally, 01-15-93\n", SignOnResult::CallerTaken, "locally", "",
       "JOHN", "01-15-93"},
  };
  for (const SignOnCase& test : cases) {
    SCOPED_TRACE("line: \"" + test.line + "\"");
    CallerInfo caller = callerWithOldValues();
    const LineTaken taken = classifyAndTakeCopy(test.line, caller);
    ASSERT_EQ(taken.kind, LineKind::SignOn);
    EXPECT_EQ(taken.signOn, test.result);
    EXPECT_STREQ(caller.connectSpeed, test.speed.c_str());
    EXPECT_STREQ(caller.firstName, test.first.c_str());
    EXPECT_STREQ(caller.lastName, test.last.c_str());
    EXPECT_STREQ(caller.callDate, test.date.c_str());
    EXPECT_STREQ(caller.ansiFlag, "A");
    EXPECT_STREQ(caller.mnpFlag, "M");
  }
}

// The speed is the caller's number: the digits that end in the first "00 "
// after the time, right-aligned in five places when they are fewer.
TEST(TakeSignOn, SpeedIsTheWholeNumberAfterTheTime) {
  struct Case {
    std::string line;
    std::string speed;
  };
  const std::vector<Case> cases = {
      {"14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n", " 2400"},
      {"14:05 JOHN SMITH [1] at 14400 bps on 1, 01-15-93\n", "14400"},
      {"14:05 JOHN SMITH [1] at 300 bps on 1, 01-15-93\n", "  300"},
      {"14:05 JOHN SMITH [1] at 1200 bps on 1, 01-15-93\n", " 1200"},
      {"14:05 JOHN SMITH [1] at 115200 bps on 1, 01-15-93\n", "115200"},
      {"14:05 JOHN SMITH [1] at 230400 bps on 1, 01-15-93\n", "230400"},
      // A sign-on at a full hour, by a caller and locally.
      {"13:00 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n", " 2400"},
      {"13:00 CARRIER DROPPER [1] on locally, 01-15-93\n", "locally"},
      {"13:00 JOHN SMITH [1] at 300 bps on 1, 01-15-93\n", "  300"},
      // The number's room is nine digits; the last nine are kept.
      {"14:05 JOHN SMITH [1] at 123456789000 bps on 1, 01-15-93\n", "456789000"},
      {"14:05 JOHN SMITH [1] at 100 bps on 1, 01-15-93\n", "  100"},
      {"14:05 JOHN SMITH [1] at x00 bps on 1, 01-15-93\n", "   00"},
      // The bytes next to '0' and '9' in the code, and bytes with the high
      // bit, are no digits.
      {"14:05 JOHN SMITH [1] at 12345600 bps on 1, 01-15-93\n", "12345600"},
      {"14:05 JOHN SMITH [1] at 1:2345600 bps on 1, 01-15-93\n", "2345600"},
      {"14:05 JOHN SMITH [1] at 1/2345600 bps on 1, 01-15-93\n", "2345600"},
      {"14:05 JOHN SMITH [1] at \xB0\xB9\xBA" "45600 bps on 1, 01-15-93\n", "45600"},
      {"14:05 JOHN SMITH [1] at 1\xB9" "2400 bps on 1, 01-15-93\n", " 2400"},
      // Near the line's start the digits may reach into the time.
      {"14:0500 JOHN SMITH [1] at bps on 1, 01-15-93\n", " 0500"},
      // The first "00 " after the time wins.
      {"14:05 JOHN 2400 SMITH [1] at 9600 bps on 1, 01-15-93\n", " 2400"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("line: \"" + test.line + "\"");
    CallerInfo caller = callerWithOldValues();
    ASSERT_EQ(classifyAndTakeCopy(test.line, caller).kind, LineKind::SignOn);
    EXPECT_STREQ(caller.connectSpeed, test.speed.c_str());
  }
}

TEST(TakeConnectDetails, SetsEachFlagFromItsOwnWord) {
  struct Case {
    std::string line;
    const char* mnp;
    const char* ansi;
  };
  const std::vector<Case> cases = {
      {"14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:Y CONF:0\n", "Y", "Y"},
      {"14:05 * Databits:8 Parity:N ANSI Detected:N MNP:Y CONF:0\n", "Y", "N"},
      {"14:05 * Databits:8 Parity:N ANSI Detected:Y MNP:N CONF:0\n", "N", "Y"},
      {"14:05 * Databits:8 Parity:N ANSI Detected:Unknown MNP:y CONF:0\n", "N", "N"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("line: \"" + test.line + "\"");
    CallerInfo caller = callerWithOldValues();
    ASSERT_EQ(classifyAndTakeCopy(test.line, caller).kind, LineKind::ConnectDetails);
    EXPECT_STREQ(caller.mnpFlag, test.mnp);
    EXPECT_STREQ(caller.ansiFlag, test.ansi);
    EXPECT_STREQ(caller.firstName, "OLDFIRST");
  }
}

}  // namespace
}  // namespace vantorel
