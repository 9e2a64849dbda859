// The pictures kestrel_resgen draws: the glyph sheet of special message
// characters and the start-up logo.
#pragma once

#include "graphics/Bitmap.h"

namespace kestrel::resgen {

// The glyph sheet "EXFONT": 156x48, 8 bits a pixel, 52 glyphs of 12x12 in
// rows A-M, N-Z, a-m, n-z; index 0 is black background, index 1 white ink.
TBitmap DrawGlyphSheet();

// The start-up logo "LOGO1": 320x240, 8 bits a pixel, the name Kestrel.
TBitmap DrawLogo();

}  // namespace kestrel::resgen
