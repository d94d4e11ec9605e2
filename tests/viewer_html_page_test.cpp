/*
 * Converts short strings of bulletin text to HTML and compares the resulting page with exact
 * markup. Input usually goes through html(), and mainOf() or screensOf() then cuts out the part to
 * compare, so that head and style can be tested apart from the screens. Tests share no state, and
 * each builds the pages it needs. The last one hands whole pages to the external tidy program and
 * is skipped where that is not installed.
 */
#include "viewer/html_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/child_process.h"
#include "support/expected_pages.h"
#include "support/temp_dir.h"
#include "support/viewer_fixture.h"

namespace vantorel::viewer {
namespace {

using testing::convertedText;
using testing::toDos;
using testing::viewerFixture;

// The VGA text palette by DOS colour number, written out.
const char* const VGA[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                             "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                             "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

std::string html(std::string_view file, std::string_view title = "HELLO9.BBS") {
  return convertedText(file, Format::Html, title);
}

// The part of the page that holds the screens.
std::string mainOf(const std::string& page) {
  const std::size_t start = page.find("<main>");
  // An end of 8 takes the 7 characters of the closing tag and the newline after it. A page lacking
  // either tag gives "", which fails the comparison instead of throwing from substr.
  const std::size_t end = page.find("</main>");
  if (start == std::string::npos || end == std::string::npos) return "";
  return page.substr(start, end + 8 - start);
}

// The screens' contents, "|" between two.
std::string screensOf(const std::string& page) {
  std::string screens;
  // The newline belongs to the opening tag: HTML parsers drop one directly after it, so a screen
  // that begins with an empty row shows a second one.
  const std::string open = "<pre class=\"screen\">\n";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    if (!screens.empty()) screens += "|";
    screens += page.substr(at, page.find("</pre>", at) - at);
  }
  return screens;
}

TEST(HtmlPageTest, TheOneDropPageOnItsScreen) {
  const std::string page = html(toDos(testing::JOHN_SMITH_PAGE));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_NE(page.find("<title>HELLO9.BBS</title>"), std::string::npos);
  EXPECT_EQ(mainOf(page), viewerFixture("worked_example.main.html"));
  EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
}

TEST(HtmlPageTest, TheStyleHasTheVgaPaletteBlinkAndStillnessForReducedMotion) {
  const std::string page = html("x");
  for (int c = 0; c < 16; ++c) {
    const std::string digit(1, "0123456789ABCDEF"[c]);
    EXPECT_NE(page.find(".f" + digit + "{color:" + VGA[c] + "}"), std::string::npos) << c;
    // Without ice colours the background has three bits, 0 to 7, as the fourth is blink.
    if (c < 8) {
      EXPECT_NE(page.find(".b" + digit + "{background:" + VGA[c] + "}"), std::string::npos) << c;
    }
  }
  // Grey on black, colours 7 and 0, is set for the page as a whole, so text in attribute 07 needs
  // no span.
  EXPECT_NE(page.find("background:#000000;color:#AAAAAA"), std::string::npos);
  EXPECT_NE(page.find(".k{animation:vga-blink"), std::string::npos);
  EXPECT_NE(page.find("@media (prefers-reduced-motion:reduce){.k{animation:none}}"),
            std::string::npos);
  // Self-contained: nothing is loaded from anywhere.
  for (const char* outside : {"src=", "href=", "url(", "@import", "http:", "https:", "<script", "<link"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(HtmlPageTest, EachRunOfColourIsASpanOfItsClasses) {
  struct Case {
    const char* file;
    const char* screen;
  };
  // In a code the first hex digit is background plus 8 for blink, the second is foreground. F0 is
  // thus blink (8) with background 7 and foreground 0: "f0 b7 k". Foreground 7 and background 0
  // are the defaults and get no class, which leaves 87 with "k" alone. Repeating the current
  // colour does not split a run.
  const Case cases[] = {
      {"plain", "plain"},
      {"@1E@x", "<span class=\"fE b1\">x</span>"},
      {"@8E@x", "<span class=\"fE k\">x</span>"},  // blinks
      {"@F0@x", "<span class=\"f0 b7 k\">x</span>"},
      {"@87@x", "<span class=\"k\">x</span>"},
      {"@17@x", "<span class=\"b1\">x</span>"},
      {"@06@x", "<span class=\"f6\">x</span>"},
      {"@0F@a@0F@b@07@c", "<span class=\"fF\">ab</span>c"},
      // A run ends with its row and starts again on the next.
      {"@1E@a\r\nb", "<span class=\"fE b1\">a</span>\n<span class=\"fE b1\">b</span>"},
      // Text is escaped; every byte is its glyph.
      {"<b>&amp;\"", "&lt;b&gt;&amp;amp;\""},
      {"\x01\x1B\xDB", "☺←█"},
  };
  for (const Case& c : cases) EXPECT_EQ(screensOf(html(c.file)), c.screen) << c.file;
}

TEST(HtmlPageTest, WithIceColoursTheBlinkBitIsABrightBackground) {
  const std::string plain = html("@9F@x");
  EXPECT_NE(mainOf(plain).find("<span class=\"fF b1 k\">x</span>"), std::string::npos);
  EXPECT_EQ(plain.find(".b9{"), std::string::npos);
  // With ice set, 9F is background 9 instead of background 1 blinking, and 87 is background 8 with
  // no "k".
  const std::string ice = convertedText("@9F@x@87@y", Format::Html, "A.ANS", ConversionOptions{.ice = true});
  EXPECT_NE(mainOf(ice).find("<span class=\"fF b9\">x</span><span class=\"b8\">y</span>"), std::string::npos);
  for (int c = 8; c < 16; ++c) {
    EXPECT_NE(ice.find(std::string(".b") + "0123456789ABCDEF"[c] + "{background:" + VGA[c] + "}"),
              std::string::npos)
        << c;
  }
}

TEST(HtmlPageTest, EachPageAfterAClearIsAScreenOfItsOwn) {
  // Two clears in a row leave no empty screen between them, and the line end after "b" stays in
  // its screen.
  EXPECT_EQ(screensOf(html("a@CLS@b\r\n@CLS@@CLS@c")), "a|b\n|c");
  EXPECT_EQ(screensOf(html("@07@@CLS@\r\nx")), "\nx");
  // A file that shows nothing still has its screen.
  EXPECT_EQ(screensOf(html("")), "");
  // screensOf() gives "" both for an empty screen and for none at all, so the element itself is
  // looked for.
  EXPECT_NE(html("").find("<pre class=\"screen\">\n</pre>"), std::string::npos);
  EXPECT_NE(html("@CLS@").find("<pre class=\"screen\">\n</pre>"), std::string::npos);
}

TEST(HtmlPageTest, ALineLongerThanTheScreenWrapsAtItsEightiethCell) {
  const std::string line(200, 'x');
  EXPECT_EQ(screensOf(html(line)), std::string(80, 'x') + "\n" + std::string(80, 'x') + "\n" +
                                       std::string(40, 'x'));
  // The colour code takes no cell, so the 81st "y" is the one that wraps, and its span is closed
  // and reopened around the row end.
  EXPECT_EQ(screensOf(html("@0F@" + std::string(81, 'y'))),
            "<span class=\"fF\">" + std::string(80, 'y') + "</span>\n<span class=\"fF\">y</span>");
  // Exactly 80 cells and a line end: the wrap after the 80th cell and the
  // line end each take the cursor a row on, as ANSI.SYS does.
  EXPECT_EQ(screensOf(html(std::string(80, 'z') + "\r\nz")), std::string(80, 'z') + "\n\nz");
}

TEST(HtmlPageTest, TheTitleIsTheNameEscaped) {
  EXPECT_NE(html("x", "a<b>&\"c'.BBS").find("<title>a&lt;b&gt;&amp;&quot;c'.BBS</title>"),
            std::string::npos);
  // Bytes of a name that are no UTF-8, and control characters, show as U+FFFD.
  EXPECT_NE(html("x", "caf\xE9\n\xC3\xA9.BBS").find("<title>caf\uFFFD\uFFFD\u00E9.BBS</title>"),
            std::string::npos);
  // A valid four-byte character passes through. An encoded surrogate (ED A0 80) and an overlong
  // form (C0 AF) are malformed, and each of their bytes becomes its own U+FFFD.
  EXPECT_EQ(htmlEscaped("\xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\xAF"), "\U0001F600 \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD");
}

std::string tidyPath() {
  for (const char* path : {"/usr/bin/tidy", "/usr/local/bin/tidy"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

TEST(HtmlPageTest, ThePageIsValidHtml5ByTidy) {
  const std::string tidy = tidyPath();
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed (scripts/install-deps.sh installs it)";
  std::string everyByte;
  for (int b = 0; b < 256; ++b) {
    // A newline would break the row, and 0x1A is the DOS end-of-file mark, which would cut off the
    // bytes after it.
    if (b != '\n' && b != 0x1A) everyByte += static_cast<char>(b);
  }
  const std::string files[] = {
      toDos(testing::JOHN_SMITH_PAGE),
      "@8E@blink@CLS@@1F@" + everyByte + "\r\n" + std::string(170, '@') + "\r\n@F0@<&>",
      "",
  };
  testing::TempDir dir;
  for (const std::string& file : files) {
    dir.write("page.html", html(file, "<BULLETIN> & \"more\""));
    const testing::ChildResult result = testing::runChild(tidy, {"-q", "-e", dir.file("page.html")}, {});
    // tidy exits with 1 for warnings and 2 for errors, so 0 means that it had neither.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace
}  // namespace vantorel::viewer
