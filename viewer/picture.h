// The --png pass: a display file drawn as one PNG picture, its pages one
// under another (or one page alone), the rows counted in a first pass over
// the file since the picture's height comes first in it.
//
// Errors: writePicture returns the errnos of the read and the write in a
// ConversionResult; nothing here prints.
#pragma once

#include "viewer/art_input.h"
#include "viewer/png_picture.h"
#include "viewer/vga_font.h"
#include "viewer/viewer.h"

namespace vantorel::viewer {

// Writes page (0: all) of input to output, a picture rows text rows high
// (at least 1: blank cells where there are none) and input.width columns
// wide.
ConversionResult writePicture(const ArtInput& input, int page, std::uint64_t rows, int output,
                              const VgaFont& font, const PngOptions& options);

}  // namespace vantorel::viewer
