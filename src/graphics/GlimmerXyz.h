// XYZ image files, the program's own compressed 8-bit format: "XYZ1", the
// width and height as 16-bit values, then one zlib stream of the 256-entry
// palette and the pixels, rows from the top.
#pragma once

#include <string>

#include "data/StreamUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/GlimmerPng.h"

namespace kestrel {

// A bitmap that loads and saves itself as an XYZ file.
class TGlimmerXyz : public TBitmap {
 public:
  // Replaces the image with the XYZ image read from the stream.
  void LoadFromStream(TStream& stream);
  // Writes the image to the stream as an XYZ file.
  void SaveToStream(TStream& stream) const;
};

// Opens an XYZ file and reads it into `bitmap`.
void LoadXyzFromFile(TBitmap& bitmap, const std::string& fileName);
// Reads an XYZ image that fills the rest of the stream into `bitmap` (8 bits a pixel).
void LoadXyzFromStream(TBitmap& bitmap, TStream& stream);
// Writes `bitmap` as an XYZ file; a 24-bit image is first turned into 8 bits
// (its own colours when it has at most 256, else the nearest of a fixed
// 3-3-2 palette).
void SaveXyzToStream(const TBitmap& bitmap, TStream& stream);

}  // namespace kestrel
