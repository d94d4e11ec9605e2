// Running the viewer's streamed formats on display file text in memory, and
// reading its hand-written fixtures.
#pragma once

#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace vantorel::testing {

// The output of a format for a display file holding exactly these bytes.
std::string convertedText(std::string_view fileBytes, viewer::Format format,
                          std::string_view title = "HELLO9.BBS", const viewer::ConversionOptions& options = {});

// A fixture of tests/fixtures/viewer, as it stands.
std::string viewerFixture(std::string_view name);

// Fixture text of the ANSI form: "\e" stands for ESC and every LF for CR LF.
std::string ansiFromFixture(std::string_view text);

// UTF-8 text as code page 437 bytes: each character as the byte whose glyph
// it is. Fails the test on a character the code page does not have.
std::string cp437FromUtf8(std::string_view text);

}  // namespace vantorel::testing
