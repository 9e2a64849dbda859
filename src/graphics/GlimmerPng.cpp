#include "graphics/GlimmerPng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/GlimmerBmp.h"
#include "graphics/GlimmerXyz.h"

namespace kestrel {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}
constexpr uint32_t kIHDR = ChunkType("IHDR");
constexpr uint32_t kPLTE = ChunkType("PLTE");
constexpr uint32_t kIDAT = ChunkType("IDAT");
constexpr uint32_t kIEND = ChunkType("IEND");

// Inflating gives at most 1032 bytes per byte of input: image data needing more output
// than this per byte of file cannot be in the file.
constexpr int64_t kMaxDeflateRatio = 1032;
// Bytes of deflated image data gathered before an IDAT chunk is written.
constexpr size_t kIdatBufferSize = 65536;

[[noreturn]] void RaiseGraphic(int id) { throw EInvalidGraphic(LoadStr(id)); }

uint32_t ReadBigEndian32(TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, 4);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

void PutBigEndian32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// The inflater of one PNG read; released on every way out.
class TInflater {
 public:
  TInflater() {
    if (inflateInit(&z) != Z_OK) RaiseStr(strings::kPngZlibError);
  }
  ~TInflater() { inflateEnd(&z); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream z{};
};

// The state of one PNG read: the header's facts, the two row buffers and the
// input of the IDAT chunk being decoded.
class TPngReader {
 public:
  TPngReader(TBitmap& bitmap, TStream& stream) : bitmap_(bitmap), stream_(stream) {}

  void Read() {
    uint8_t signature[8];
    if (stream_.Read(signature, 8) != 8 || std::memcmp(signature, kPngSignature, 8) != 0)
      RaiseGraphic(strings::kInvalidPngImage);
    TInflater inflater;
    z_ = &inflater.z;
    for (;;) {
      const uint32_t length = ReadBigEndian32(stream_);
      const uint32_t type = ReadBigEndian32(stream_);
      if (type == kIHDR) {
        ReadHeader(length);
      } else if (type == kPLTE) {
        ReadPalette(length);
      } else if (type == kIDAT) {
        if (!haveHeader_) RaiseGraphic(strings::kInvalidPngImage);
        TakeChunkData(length);
        DecodeRows();
      } else if (type == kIEND) {
        if (length != 0) RaiseGraphic(strings::kInvalidPngImage);
        ReadBigEndian32(stream_);  // CRC, not checked
        return;
      } else {
        stream_.SetPosition(stream_.Position() + static_cast<int64_t>(length));
      }
      ReadBigEndian32(stream_);  // CRC, not checked
    }
  }

 private:
  void ReadHeader(uint32_t length) {
    if (length > 13 || haveHeader_) RaiseGraphic(strings::kInvalidPngImage);
    uint8_t data[13] = {};
    stream_.ReadBuffer(data, length);
    haveHeader_ = true;
    const uint32_t width = (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
                           (static_cast<uint32_t>(data[2]) << 8) | data[3];
    const uint32_t height = (static_cast<uint32_t>(data[4]) << 24) | (static_cast<uint32_t>(data[5]) << 16) |
                            (static_cast<uint32_t>(data[6]) << 8) | data[7];
    const uint8_t depth = data[8], colourType = data[9], interlace = data[12];
    int bitsPerPixel = 0;
    if (colourType == 2 && depth == 8) bitsPerPixel = 24;
    if (colourType == 3 && depth == 8) bitsPerPixel = 8;
    if (bitsPerPixel == 0 || interlace != 0) RaiseGraphic(strings::kUnsupportedPngImage);
    if (width == 0 || height == 0) RaiseGraphic(strings::kInvalidPngImage);
    if (width > kMaxImageSide || height > kMaxImageSide) RaiseGraphic(strings::kUnsupportedPngImage);
    rowLength_ = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8) + 1;
    // The rest of the file must be able to inflate to every row.
    if (static_cast<int64_t>(rowLength_ * height) > stream_.Remaining() * kMaxDeflateRatio + 4096)
      RaiseGraphic(strings::kInvalidPngImage);
    bytesPerPixel_ = bitsPerPixel / 8;
    bitmap_.SetSize(static_cast<int>(width), static_cast<int>(height), bitsPerPixel);
    current_.assign(rowLength_, 0);
    previous_.assign(rowLength_, 0);
  }

  void ReadPalette(uint32_t length) {
    if (length > 768) RaiseGraphic(strings::kInvalidPngImage);
    uint8_t table[768] = {};
    stream_.ReadBuffer(table, length);
    for (int i = 0; i < 256; ++i) bitmap_.Palette[i] = TRGB{table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
  }

  // Reads a chunk's data (checked against the bytes left) as the inflater's input.
  void TakeChunkData(uint32_t length) {
    input_ = stream_.ReadBytes(length);
    z_->next_in = reinterpret_cast<Bytef*>(input_.data());
    z_->avail_in = static_cast<uInt>(input_.size());
  }

  // Inflates rows from where the last chunk left off until the input is used
  // up at the start of a row. A row that continues past its chunk's data
  // pulls in the next chunk, which must be an IDAT.
  void DecodeRows() {
    while (nextRow_ < bitmap_.Height) {
      const uInt inBefore = z_->avail_in;
      z_->next_out = current_.data() + rowFill_;
      z_->avail_out = static_cast<uInt>(rowLength_ - rowFill_);
      const int result = inflate(z_, Z_NO_FLUSH);
      const size_t produced = rowLength_ - rowFill_ - z_->avail_out;
      rowFill_ += produced;
      if (rowFill_ == rowLength_) {
        FinishRow();
        continue;
      }
      const bool progress = produced > 0 || z_->avail_in != inBefore;
      if (progress) continue;
      // No output and no input taken: the data ended, is corrupt, or needs more input.
      if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR) || z_->avail_in > 0)
        RaiseGraphic(strings::kInvalidPngImage);
      if (rowFill_ == 0) return;  // the next IDAT chunk starts the next row
      ReadBigEndian32(stream_);   // CRC of the used-up chunk
      const uint32_t length = ReadBigEndian32(stream_);
      if (ReadBigEndian32(stream_) != kIDAT) RaiseGraphic(strings::kInvalidPngImage);
      TakeChunkData(length);
    }
  }

  void FinishRow() {
    PngUnfilterRow(current_.data(), previous_.data(), bytesPerPixel_, rowLength_);
    // Both the file and the bitmap keep red, green, blue order, so pixels copy as they are.
    std::memcpy(bitmap_.Row(nextRow_), current_.data() + 1, rowLength_ - 1);
    std::swap(current_, previous_);
    rowFill_ = 0;
    ++nextRow_;
  }

  TBitmap& bitmap_;
  TStream& stream_;
  z_stream* z_ = nullptr;
  bool haveHeader_ = false;
  int bytesPerPixel_ = 1;
  size_t rowLength_ = 0;  // bytes of a row buffer, filter byte included
  std::vector<uint8_t> current_, previous_;
  size_t rowFill_ = 0;  // bytes of the current row inflated so far
  int nextRow_ = 0;
  std::string input_;
};

// The deflater of one write; released on every way out.
class TDeflater {
 public:
  explicit TDeflater(int errorId) {
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) RaiseStr(errorId);
  }
  ~TDeflater() { deflateEnd(&z); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream z{};
};

void RequireWritable(const TBitmap& bitmap) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24) ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.BytesPerRow()) * static_cast<size_t>(bitmap.Height))
    RaiseGraphic(strings::kInvalidImage);
}

}  // namespace

void TGlimmerPng::LoadFromStream(TStream& stream) { LoadPngFromStream(*this, stream); }

void TGlimmerPng::SaveToStream(TStream& stream) const { SavePngToStream(*this, stream); }

void LoadImageFromStream(TBitmap& bitmap, TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t magic[4];
  stream.ReadBuffer(magic, 4);
  stream.SetPosition(start);
  if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
    LoadPngFromStream(bitmap, stream);
  else if (std::memcmp(magic, "XYZ1", 4) == 0)
    LoadXyzFromStream(bitmap, stream);
  else
    LoadBmpFromStream(bitmap, stream);
  if (bitmap.Empty()) RaiseGraphic(strings::kInvalidImage);
}

void LoadImageFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadImageFromStream(bitmap, stream);
}

void LoadImageFromBytes(TBitmap& bitmap, const void* data, size_t size) {
  TByteStream stream(data, size);
  LoadImageFromStream(bitmap, stream);
}

void LoadPngFromFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadPngFromStream(bitmap, stream);
}

void LoadPngFromStream(TBitmap& bitmap, TStream& stream) {
  bitmap.Clear();
  TPngReader(bitmap, stream).Read();
}

void WritePngChunk(TStream& stream, uint32_t type, const void* data, size_t length) {
  uint8_t header[8];
  PutBigEndian32(header, static_cast<uint32_t>(length));
  PutBigEndian32(header + 4, type);
  stream.WriteBuffer(header, 8);
  stream.WriteBuffer(data, length);
  uLong crc = crc32(0L, header + 4, 4);
  if (length > 0) crc = crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length));
  uint8_t trailer[4];
  PutBigEndian32(trailer, static_cast<uint32_t>(crc));
  stream.WriteBuffer(trailer, 4);
}

void SavePngToStream(const TBitmap& bitmap, TStream& stream) {
  RequireWritable(bitmap);
  const bool palette = bitmap.BitsPerPixel == 8;
  TDeflater deflater(strings::kPngZlibError);
  z_stream& z = deflater.z;

  stream.WriteBuffer(kPngSignature, 8);
  uint8_t header[13] = {};
  PutBigEndian32(header, static_cast<uint32_t>(bitmap.Width));
  PutBigEndian32(header + 4, static_cast<uint32_t>(bitmap.Height));
  header[8] = 8;
  header[9] = palette ? 3 : 2;
  WritePngChunk(stream, kIHDR, header, sizeof header);
  if (palette) {
    uint8_t table[768];
    for (int i = 0; i < 256; ++i) {
      table[i * 3] = bitmap.Palette[i].r;
      table[i * 3 + 1] = bitmap.Palette[i].g;
      table[i * 3 + 2] = bitmap.Palette[i].b;
    }
    WritePngChunk(stream, kPLTE, table, sizeof table);
  }

  std::vector<uint8_t> out(kIdatBufferSize);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Deflates what is in z's input; full output buffers become IDAT chunks.
  auto pump = [&](int flush) {
    for (;;) {
      const int result = deflate(&z, flush);
      if (result < 0 && result != Z_BUF_ERROR) RaiseStr(strings::kPngZlibError);
      if (z.avail_out == 0) {
        WritePngChunk(stream, kIDAT, out.data(), out.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        continue;
      }
      if (flush == Z_FINISH) {
        if (result == Z_STREAM_END) return;
        if (result != Z_OK) RaiseStr(strings::kPngZlibError);  // no progress with room left
      } else if (z.avail_in == 0) {
        return;
      }
    }
  };

  // Every row goes out unfiltered, behind a filter byte 0.
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerRow()) + 1);
  for (int y = 0; y < bitmap.Height; ++y) {
    row[0] = 0;
    std::memcpy(row.data() + 1, bitmap.Row(y), row.size() - 1);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  const size_t rest = out.size() - z.avail_out;
  if (rest > 0) WritePngChunk(stream, kIDAT, out.data(), rest);
  WritePngChunk(stream, kIEND, nullptr, 0);
}

void PngUnfilterRow(uint8_t* row, const uint8_t* previousRow, int bytesPerPixel, size_t length) {
  if (length < 2) return;
  const size_t bpp = static_cast<size_t>(std::max(bytesPerPixel, 1));
  uint8_t* x = row + 1;
  const uint8_t* b = previousRow + 1;
  const size_t n = length - 1;
  switch (row[0]) {
    case 1:
      for (size_t i = bpp; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + x[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + b[i]);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? x[i - bpp] : 0;
        x[i] = static_cast<uint8_t>(x[i] + ((a + b[i]) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? x[i - bpp] : 0;
        const int c = i >= bpp ? b[i - bpp] : 0;
        const int p = a + b[i] - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b[i]), pc = std::abs(p - c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b[i] : c);
        x[i] = static_cast<uint8_t>(x[i] + predictor);
      }
      break;
    default:
      break;
  }
}

}  // namespace kestrel
