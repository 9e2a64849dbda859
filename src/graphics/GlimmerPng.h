// PNG image files: the reader and writer of the palette and truecolour forms
// game graphics use, and LoadImageFile, which picks the reader of any image
// file (PNG, XYZ or BMP) by its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ErrorMessage.h"
#include "data/StreamUtils.h"
#include "graphics/Bitmap.h"

namespace kestrel {

// Raised for an image file that is malformed or of a form Kestrel does not read.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Message ids of the image readers.
namespace strings {
constexpr int kPngZlibError = 65296;
constexpr int kInvalidXyzImage = 65297;
constexpr int kXyzZlibError = 65298;
constexpr int kInvalidPngImage = 65326;
constexpr int kUnsupportedPngImage = 65327;
constexpr int kInvalidImage = 65392;
}  // namespace strings

// The largest width or height, in pixels, that the image readers accept.
constexpr int kMaxImageSide = 8192;

// A bitmap that loads and saves itself as a PNG file.
class TGlimmerPng : public TBitmap {
 public:
  // Replaces the image with the PNG read from the stream.
  void LoadFromStream(TStream& stream);
  // Writes the image to the stream as a PNG file.
  void SaveToStream(TStream& stream) const;
};

// Loads the image file `fileName` into `bitmap`: PNG and XYZ files are known by
// their first four bytes, anything else is read as a BMP file. Raises
// EInvalidGraphic when the result is an empty image.
void LoadImageFile(TBitmap& bitmap, const std::string& fileName);
// The same for an image file held in a stream (from its current position).
void LoadImageFromStream(TBitmap& bitmap, TStream& stream);
// The same for an image file held in memory (embedded resources).
void LoadImageFromBytes(TBitmap& bitmap, const void* data, size_t size);

// Opens a PNG file and reads it into `bitmap`.
void LoadPngFromFile(TBitmap& bitmap, const std::string& fileName);
// Reads a PNG file (8-bit palette or 8-bit truecolour, not interlaced) from
// the stream's position into `bitmap`.
void LoadPngFromStream(TBitmap& bitmap, TStream& stream);
// Writes `bitmap` as a PNG file: colour type 3 with its 256-entry palette for
// an 8-bit image, colour type 2 for a 24-bit one.
void SavePngToStream(const TBitmap& bitmap, TStream& stream);

// Writes one PNG chunk: big-endian length, the four type letters (`type` holds
// them big-endian), the data and the CRC-32 of type and data.
void WritePngChunk(TStream& stream, uint32_t type, const void* data, size_t length);
// Undoes the filter of one row in place. `row` and `previousRow` are row
// buffers whose first byte is the filter type, `length` bytes long including
// that byte; `previousRow` is all zero above the first row.
void PngUnfilterRow(uint8_t* row, const uint8_t* previousRow, int bytesPerPixel, size_t length);

}  // namespace kestrel
