// BMP image files: the reader of the 8-bit forms game graphics use
// (uncompressed and RLE8, rows stored bottom-up or top-down).
#pragma once

#include <string>

#include "data/StreamUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/GlimmerPng.h"

namespace kestrel {

// Opens a BMP file and reads it into `bitmap`.
void LoadBmpFromFile(TBitmap& bitmap, const std::string& fileName);
// Reads a BMP file from the stream's position into `bitmap` (8 bits a pixel).
// Malformed files raise EInvalidGraphic with the invalid-image message; BMP
// forms other than 8-bit uncompressed and RLE8 raise EInvalidGraphic saying
// they are not supported yet.
void LoadBmpFromStream(TBitmap& bitmap, TStream& stream);

}  // namespace kestrel
