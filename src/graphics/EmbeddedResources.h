// The images built into the program: the glyph sheet "EXFONT" (a 156x48
// 8-bit PNG file of 52 glyphs of 12x12, rows A-M, N-Z, a-m, n-z, index 0
// black) and the start-up logo "LOGO1" (a 320x240 XYZ file). Both are drawn
// by tools/resgen at build time; read them with LoadImageFromBytes or, for
// the logo, LoadXyzFromStream over a TByteStream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// The bytes of the named resource, with their count in *size; null (and
// *size 0) for a name the program does not hold.
const uint8_t* EmbeddedResource(const char* name, size_t* size);

}  // namespace kestrel
