/*
 * Feeds hand-made help files to HelpFile and checks how it decodes the index, splits text into
 * pages and lines, and finds keywords. Most tests write the bytes to a temporary file with load(),
 * then ask page() for one page of a category as it would be shown. The files are built byte by
 * byte and not with the help compiler, so they can also hold what it refuses, such as overlong
 * lines, open keywords and offsets outside the file.
 */
#include "common/formats/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/help_fixture.h"
#include "support/help_pages.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::FixtureCategory;
using testing::helpFile;
using testing::helpIndexEntry;
using testing::helpLines;
using testing::ShownPage;
using testing::shownPages;
using testing::TempDir;

// Keeps one help file open at a time. A test has to call load() before page(), and a second load()
// replaces the file, so a reference returned by the first must no longer be used.
class HelpFileTest : public ::testing::Test {
 protected:
  // Opens the bytes as a help file on disk.
  HelpFile& load(const std::string& bytes) {
    dir_.write("VANTOSET.HLP", bytes);
    file_ = HelpFile::open(dir_.file("VANTOSET.HLP"));
    EXPECT_NE(file_, nullptr);
    return *file_;
  }

  // Page n of a category, as it would be shown; nullopt when the text ends
  // before it.
  std::optional<ShownPage> page(int category, int n) {
    // A missing category is a test failure, whereas a page number past the last one is an ordinary
    // result, which tests use to show that the text has ended.
    EXPECT_TRUE(file_->findCategory(category).has_value()) << "category " << category;
    const std::vector<ShownPage> pages = shownPages(*file_, category);
    if (n >= static_cast<int>(pages.size())) return std::nullopt;
    return pages[n];
  }

  // dir_ comes before file_, so the open file is destroyed before the directory object.
  TempDir dir_;
  std::unique_ptr<HelpFile> file_;
};

TEST(HelpIndexEntryTest, IntegersAreLittleEndianAndTheNameEndsAtItsNulOrItsSlot) {
  std::string bytes = helpIndexEntry(0x0102, "Colour Codes", 0x11223344);
  // The name starts at byte 2 and has 12 characters, so its NUL is byte 14 and this changes byte
  // 15.
  bytes[2 + 13] = 'X';  // after the NUL: not read
  HelpIndexEntry entry =
      decodeHelpIndexEntry(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_EQ(entry.category, 0x0102);
  EXPECT_EQ(entry.textOffset, 0x11223344);
  EXPECT_EQ(helpEntryName(entry), "Colour Codes");

  // A name of 30 characters fills its slot and leaves no room for a NUL, so the slot's end must
  // stop it. The offset of all ones is the value that marks the end of the index.
  bytes = helpIndexEntry(0xFFFE, std::string(30, 'N'), 0xFFFFFFFF);
  entry = decodeHelpIndexEntry(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_EQ(entry.category, 0xFFFE);
  EXPECT_EQ(entry.textOffset, HELP_INDEX_END);
  EXPECT_EQ(helpEntryName(entry), std::string(30, 'N'));

  // Encoding the decoded entry must give back the same 36 bytes, even without a NUL in the name.
  std::uint8_t encoded[HELP_INDEX_ENTRY_SIZE];
  encodeHelpIndexEntry(entry, encoded);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded), sizeof encoded), bytes);
}

TEST_F(HelpFileTest, CategoriesAreFoundByNumberAndByNameInAnyCase) {
  load(helpFile({{3, "SysOp First Name", helpLines({"first", "*E"})},
                 {8, "Header Colour", helpLines({"header", "*E"})}}));
  ASSERT_TRUE(file_->findCategory(8).has_value());
  EXPECT_EQ(helpEntryName(*file_->findCategory(8)), "Header Colour");
  EXPECT_EQ(file_->findCategory("HEADER COLOUR")->category, 8);
  EXPECT_EQ(file_->findCategory("sysop first name")->category, 3);
  EXPECT_FALSE(file_->findCategory(4).has_value());
  // The whole name has to match; the beginning of "Header Colour" is not enough.
  EXPECT_FALSE(file_->findCategory("Header").has_value());
  EXPECT_EQ(page(3, 0)->lines, (std::vector<std::string>{"first\r\n"}));
}

TEST_F(HelpFileTest, TheIndexEndsAtTheEndMarkerOrAtTheEndOfTheFile) {
  // An entry behind the end marker is no category.
  std::string bytes = "*I\r\n" + helpIndexEntry(1, "One", 112) + helpIndexEntry(0, "", 0xFFFFFFFF) +
                      helpIndexEntry(2, "Two", 112) + helpLines({"one", "*E"});
  // The text offset 112 is 4 bytes of marker line plus three entries of 36, the first byte after
  // the index.
  load(bytes);
  EXPECT_TRUE(file_->findCategory(1).has_value());
  EXPECT_FALSE(file_->findCategory(2).has_value());
  EXPECT_FALSE(file_->findCategory("Two").has_value());

  // Without an end marker the index runs to the end of the file; a piece of
  // an entry there is none.
  bytes = "*I\r\n" + helpIndexEntry(1, "One", 0) + helpIndexEntry(2, "Two", 0);
  // The third entry is cut to 35 of its 36 bytes, so it must be ignored although its number and
  // name are complete.
  load(bytes + helpIndexEntry(3, "Three", 0).substr(0, 35));
  EXPECT_TRUE(file_->findCategory(2).has_value());
  EXPECT_FALSE(file_->findCategory(3).has_value());
  EXPECT_FALSE(file_->findCategory(9).has_value());
}

TEST_F(HelpFileTest, AFileWithoutTheIndexMarkerLineHasNoCategories) {
  // The entry is valid in itself, so only the line before it decides whether category 1 is found.
  const std::string index = helpIndexEntry(1, "One", 0) + helpIndexEntry(0, "", 0xFFFFFFFF);
  const std::string cases[] = {
      "*I\n" + index,        // LF alone: the marker is not recognised
      "*I\r\r\n" + index,    // not a whole marker line
      "*X\r\n" + index,      // some other line
      "",                    // empty
      "*I",                  // cut short
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 6)));
    load(bytes);
    EXPECT_FALSE(file_->findCategory(1).has_value());
    EXPECT_FALSE(file_->findCategory("One").has_value());
  }
  load("*i\r\n" + index);  // case is ignored
  EXPECT_TRUE(file_->findCategory(1).has_value());
}

TEST_F(HelpFileTest, OnePageEndsTheCategoryAtItsEndMarkerOrAtTheEndOfTheFile) {
  // Category 1 has text behind its *E, which must not be shown; category 2 has no end marker and
  // stands last, so the end of the file closes it.
  load(helpFile({{1, "Main", helpLines({"Line one", "Line two", "*E", "not shown"})},
                 {2, "Last", helpLines({"at the end"})}}));
  std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines, (std::vector<std::string>{"Line one\r\n", "Line two\r\n"}));
  EXPECT_TRUE(shown->last);
  EXPECT_FALSE(page(1, 1));
  shown = page(2, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines, (std::vector<std::string>{"at the end\r\n"}));
  EXPECT_TRUE(shown->last);
}

TEST_F(HelpFileTest, ThreePagesAreSeparatedByPageLinesInAnyCase) {
  // The *P and text behind *e must not count as a fourth page, which the last check confirms.
  load(helpFile({{5, "Paths", helpLines({"page one", "*P", "page two", "*p", "page three", "*e",
                                         "*P", "beyond the end"})}}));
  const char* texts[] = {"page one\r\n", "page two\r\n", "page three\r\n"};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const std::optional<ShownPage> shown = page(5, n);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->lines, std::vector<std::string>{texts[n]});
    EXPECT_EQ(shown->last, n == 2);
  }
  EXPECT_FALSE(page(5, 3));
}

// The page line promises another page, so the first is not the last even though nothing follows
// but the end.
TEST_F(HelpFileTest, APageLineFollowedByTheEndGivesAnEmptyLastPage) {
  load(helpFile({{1, "Main", helpLines({"only text", "*P", "*E"})}}));
  EXPECT_FALSE(page(1, 0)->last);
  const std::optional<ShownPage> empty = page(1, 1);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->lines.empty());
  EXPECT_TRUE(empty->last);
  EXPECT_FALSE(page(1, 2));
}

TEST_F(HelpFileTest, MarkersCountOnlyAsWholeLinesWithTheirCrLf) {
  // Each of the first five lines misses a marker by one detail: no CR, a leading space, an extra
  // letter or a trailing space. They must be shown as text, and only the final *E ends the page.
  load(helpFile({{1, "Main", "*P\n*E\n *P\r\n*PE\r\n*P \r\nend\r\n*E\r\n"}}));
  const std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines,
            (std::vector<std::string>{"*P\n", "*E\n", " *P\r\n", "*PE\r\n", "*P \r\n", "end\r\n"}));
  EXPECT_TRUE(shown->last);
}

TEST_F(HelpFileTest, ALongLineIsReadInPiecesOf79Bytes) {
  const std::string long100(100, 'x');
  // A marker straight after a full piece is read as a line of its own.
  const std::string text = long100 + "\r\n" + std::string(79, 'y') + "*P\r\n" + "^Next^\r\n*E\r\n";
  // The 100 x's come as 79 and then 21 with the CR LF. The 79 y's fill a piece exactly, so the *P
  // behind them begins the next read and ends the page, leaving the y's without a line end.
  load(helpFile({{1, "Main", text}}));
  const std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines, (std::vector<std::string>{std::string(79, 'x'), std::string(21, 'x') + "\r\n",
                                                   std::string(79, 'y')}));
  EXPECT_FALSE(shown->last);
  const std::optional<ShownPage> second = page(1, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->keywords, (std::vector<HelpKeyword>{{0, 0, "Next"}}));
}

TEST_F(HelpFileTest, CaretsMarkKeywordsAndTwoInARowShowOne) {
  // Carets are taken in pairs from the left: in "^^^Caret^^^" the first two show a caret, the
  // third opens the keyword, the next two show a caret inside it and the last closes it. This
  // gives the keyword "Caret^" at column 1 of "^Caret^".
  load(helpFile({{1, "Main", helpLines({
                                 "Costs 5^^2 dollars.",
                                 "See ^Header Colour^ and ^Node^.",
                                 "^^^Caret^^^",
                                 "",
                                 "   ^SysOp ^^ Name^",
                                 "*E",
                             })}}));
  const std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines,
            (std::vector<std::string>{"Costs 5^2 dollars.\r\n", "See Header Colour and Node.\r\n",
                                      "^Caret^\r\n", "\r\n", "   SysOp ^ Name\r\n"}));
  EXPECT_EQ(shown->keywords, (std::vector<HelpKeyword>{{1, 4, "Header Colour"},
                                                       {1, 22, "Node"},
                                                       {2, 1, "Caret^"},
                                                       {4, 3, "SysOp ^ Name"}}));
}

TEST_F(HelpFileTest, AKeywordLeftOpenAtTheEndOfItsLineIsNoKeywordButStaysOpen) {
  // The keyword state carries on to the next line: its text up to the caret
  // is shown as keyword text would be, but a keyword must begin and end on
  // one line to lead anywhere.
  load(helpFile({{1, "Main", helpLines({"open ^here", "still^ plain ^Key^", "*E"})}}));
  const std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->lines, (std::vector<std::string>{"open here\r\n", "still plain Key\r\n"}));
  // The first caret of the second line closes the keyword left open above. If the state were reset
  // at the line end, it would open one instead, and " plain " would be the keyword in place of
  // "Key".
  EXPECT_EQ(shown->keywords, (std::vector<HelpKeyword>{{1, 12, "Key"}}));
}

TEST_F(HelpFileTest, APageKeepsAtMostTwentyKeywordsAndANewPageStartsPlain) {
  // Two lines of eleven keywords each.
  std::string lines;
  // Each keyword is one letter and a space, two columns as shown, with a to k on row 0 and l to v
  // on row 1.
  for (int i = 0; i < 22; ++i) {
    lines += "^" + std::string(1, static_cast<char>('a' + i)) + "^ ";
    if (i % 11 == 10) lines += "\r\n";
  }
  // The open caret before *P tests the page change: if it carried over, the caret before K would
  // close a keyword instead of opening one.
  load(helpFile({{1, "Main", lines + "^open\r\n*P\r\nplain ^K^\r\n*E\r\n"}}));
  const std::optional<ShownPage> shown = page(1, 0);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->keywords.size(), HELP_MAX_KEYWORDS);
  // The twentieth keyword is t, the ninth on row 1, so it stands at column 8 * 2 = 16. The u and v
  // after it are still shown as text but cannot be selected.
  EXPECT_EQ(shown->keywords.back(), (HelpKeyword{1, 16, "t"}));
  EXPECT_EQ(shown->lines[1], "l m n o p q r s t u v \r\n");
  const std::optional<ShownPage> second = page(1, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->keywords, (std::vector<HelpKeyword>{{0, 6, "K"}}));
}

TEST_F(HelpFileTest, ATextOffsetOutsideTheFileGivesAnEmptyPage) {
  const std::string bytes = "*I\r\n" + helpIndexEntry(1, "Past", 5000) +
                            helpIndexEntry(2, "Negative", 0x80000000) +
                            helpIndexEntry(0, "", 0xFFFFFFFF);
  // Offset 5000 is past the end of this short file, and 0x80000000 is negative when read as a
  // signed 32-bit number. Both categories exist, so each must still give one page, empty and last.
  load(bytes);
  for (int category : {1, 2}) {
    SCOPED_TRACE(category);
    const std::optional<ShownPage> shown = page(category, 0);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->lines.empty());
    EXPECT_TRUE(shown->last);
  }
}

TEST_F(HelpFileTest, OnlyAnOrdinaryFileThatExistsOpens) {
  EXPECT_EQ(HelpFile::open(dir_.file("MISSING.HLP")), nullptr);
  dir_.makeDir("DIR.HLP");
  EXPECT_EQ(HelpFile::open(dir_.file("DIR.HLP")), nullptr);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so open() must
  // turn it down without waiting or this test would hang.
  ASSERT_EQ(mkfifo(dir_.file("PIPE.HLP").c_str(), 0600), 0);
  EXPECT_EQ(HelpFile::open(dir_.file("PIPE.HLP")), nullptr);
}

}  // namespace
}  // namespace vantorel
