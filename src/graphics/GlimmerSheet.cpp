/*
 * Turns 8-bit palette images into RGB565 screen pixels. TGlimmerSheet holds palette indices loaded
 * from image files or embedded resources; UpdateColorTable runs its palette through the
 * saturation, tone and flash settings of its two TGlimmerColorControl members and its Brightness
 * to build a 256-entry RGB565 ColorTable. TGlimmerBoard holds 16-bit pixels; each of its drawing
 * methods that reads a sheet clips the rectangles with the Clip helpers, copies the board's
 * Brightness into the sheet through SyncBrightness, picks a pixel rule with WithPixelRule and runs
 * one row loop: straight, stretched through a column map, rotated in 16.16 fixed point, or waved
 * by a sine shift per row. A sheet's palette must be set and its table rebuilt (CopyFromBitmap
 * does both) before it is drawn, because SyncBrightness rebuilds the table only when the
 * brightness differs.
 */
#include "graphics/GlimmerSheet.h"

#include "graphics/EmbeddedResources.h"
#include "graphics/GlimmerXyz.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel {
namespace {

// Message ids passed to LoadStr and FormatStr when a bitmap has the wrong pixel format or an
// embedded resource is not found.
constexpr int kUnsupportedPixelFormat = 65156;
constexpr int kResourceNotFound = 65157;
// Largest board width or height, in pixels; keeps the byte stride within 32 bits.
constexpr int32_t kMaxBoardSide = 1 << 16;

// Narrows widened arithmetic back to 32 bits by clamping, not wrapping: a rectangle from -2^31 to
// 2^31-1 has the true width 2^32-1, which comes out as INT32_MAX.
int32_t Saturate32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// trunc(value) as an integer, saturated well inside 64 bits (NaN gives 0), so
// that hostile zooms and sizes never reach an undefined conversion.
int64_t TruncTo64(double value) {
  // Capping at 2^62 rather than at the int64 limit leaves headroom, so adding or subtracting two
  // results stays inside 64 bits; the range is checked before the cast because converting an
  // out-of-range double to an integer is undefined.
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return static_cast<int64_t>(kLimit);
  if (value <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(std::trunc(value));
}

int32_t Trunc32(double value) { return Saturate32(TruncTo64(value)); }

// Rounds to the nearest integer, halves to even, saturated to 32 bits.
int32_t Round32(double value) {
  // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives 4.
  // The limits are tested first so the cast never sees a value outside int32.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::nearbyint(value));
}

// With low above high the result is high, since min is applied last.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

// Entry i holds the sine or cosine of i/256 of a full turn: entry 64 is a quarter turn, so its
// sine is 1 and its cosine, after the cut below, exactly 0.
std::array<double, 256> MakeTrigTable(bool cosine) {
  std::array<double, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double angle = i * std::numbers::pi / 128.0;
    const double value = cosine ? std::cos(angle) : std::sin(angle);
    // The quarter turns get their exact 0 rather than a rounding residue of
    // about 1e-16, so that a turn by 64, 128 or 192 maps rows and columns
    // exactly instead of smearing one row.
    table[i] = std::fabs(value) < 1e-12 ? 0.0 : value;
  }
  return table;
}

// Cuts a rectangle to a limitW x limitH image by its edges, in 64 bits so that
// even a rectangle spanning the whole 32-bit range keeps its visible part.
// Returns false when nothing is left.
bool ClipEdges(const TRect& rect, int32_t limitW, int32_t limitH, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  // Right and Bottom are exclusive. Example: rect (-5, -5, 10, 10) on an 8 x 8 image gives x = 0,
  // y = 0, w = 8, h = 8; a rect lying entirely right of or below the image gives left >= right and
  // false.
  const int64_t left = std::max<int64_t>(rect.Left, 0);
  const int64_t top = std::max<int64_t>(rect.Top, 0);
  const int64_t right = std::min<int64_t>(rect.Right, limitW);
  const int64_t bottom = std::min<int64_t>(rect.Bottom, limitH);
  if (left >= right || top >= bottom) return false;
  x = static_cast<int32_t>(left);
  y = static_cast<int32_t>(top);
  w = static_cast<int32_t>(right - left);
  h = static_cast<int32_t>(bottom - top);
  return true;
}

// True when the w x h rectangle at (x, y) lies inside a limitW x limitH image.
bool InsideImage(int64_t x, int64_t y, int64_t w, int64_t h, int64_t limitW, int64_t limitH) {
  // The arguments are widened to 64 bits, so x + w cannot overflow even when both come in near
  // INT32_MAX.
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= limitW && y + h <= limitH;
}

// Hue, saturation and value of a palette entry as the hue rotation uses them.
struct THsv {
  double Hue = 0.0;        // degrees, 0 up to 360
  int32_t Saturation = 0;  // 0..255
  double Value = 0.0;      // 0..255
};

// Value is the largest channel and Saturation an integer scaled to 0..255; a grey entry returns
// with hue 0. Example: (255, 128, 0) has max 255, min 0, saturation 255 and hue 60 * 128 / 255,
// about 30.1.
THsv ToHsv(const TPaletteEntry& entry) {
  const int32_t red = entry.Red, green = entry.Green, blue = entry.Blue;
  const int32_t maxC = std::max({red, green, blue});
  const int32_t minC = std::min({red, green, blue});
  THsv hsv;
  hsv.Value = maxC;
  // Integer division truncates: (200, 100, 100) gives 100 * 255 / 200 = 127.
  hsv.Saturation = maxC == 0 ? 0 : (maxC - minC) * 255 / maxC;
  if (hsv.Saturation == 0) return hsv;
  const double range = maxC - minC;
  if (red == maxC) {
    hsv.Hue = 60.0 * (green - blue) / range;
  } else if (green == maxC) {
    hsv.Hue = 60.0 * (2.0 + (blue - red) / range);
  } else {
    hsv.Hue = 60.0 * (4.0 + (red - green) / range);
  }
  if (hsv.Hue < 0) hsv.Hue += 360.0;
  return hsv;
}

// Rebuilds the channels from the hue's 60-degree sector and the rounded position m inside it.
// Example: hue 30, value 255, saturation 255 gives delta 255, low 0, sector 0 and m =
// nearbyint(127.5) = 128, so (255, 128, 0).
void FromHsv(const THsv& hsv, TPaletteEntry& entry) {
  const double v = hsv.Value;
  double red = v, green = v, blue = v;
  if (hsv.Saturation != 0) {
    const double delta = v * hsv.Saturation / 255.0;
    const double low = v - delta;
    const double sixth = hsv.Hue / 60.0;
    const int sector = static_cast<int>(std::trunc(sixth));
    const double m = std::nearbyint((sixth - std::trunc(sixth)) * delta);
    auto set = [&](double r, double g, double b) {
      red = r;
      green = g;
      blue = b;
    };
    switch (sector) {
      case 0: set(v, low + m, low); break;
      case 1: set(v - m, v, low); break;
      case 2: set(low, v, low + m); break;
      case 3: set(low, v - m, v); break;
      case 4: set(low + m, low, v); break;
      case 5: set(v, low, v - m); break;
      default: break;
    }
  }
  // Rounds and clamps each channel into a byte before it is stored.
  auto toByte = [](double c) { return static_cast<uint8_t>(std::clamp(std::nearbyint(c), 0.0, 255.0)); };
  entry.Red = toByte(red);
  entry.Green = toByte(green);
  entry.Blue = toByte(blue);
}

// Turns one palette entry's hue by `degrees`; a negative turn wraps round like
// its positive counterpart.
void TurnHue(TPaletteEntry& entry, int32_t degrees) {
  // The hue is rounded to whole degrees before the turn and reduced modulo 360; C++ % keeps the
  // sign, so hue 30 turned by -40 gives -10, which becomes 350.
  THsv hsv = ToHsv(entry);
  const int64_t turned = static_cast<int64_t>(std::nearbyint(hsv.Hue + degrees)) % 360;
  hsv.Hue = static_cast<double>(turned < 0 ? turned + 360 : turned);
  FromHsv(hsv, entry);
}

// ---------------------------------------------------------------------------
// Pixel rules of the board draws. Each rule is a small class that the draw
// loops are instantiated with, so the loops carry no per-pixel branching on
// the mode and no virtual calls. A rule offers a whole row (`Row`), a row
// read through a column map (`MappedRow`) and a single pixel (`Pixel`, for the
// rotated draw).

// RGB565 spread into a 64-bit word: blue at bit 0, green at bit 21, red at bit
// 43, so that each field times a 9-bit weight stays inside its own 21 bits.
inline uint64_t Spread565(uint32_t colour) {
  // Example: 0xFFFF puts blue 31 at bits 0..4, green 63 at bits 21..26 and red 31 at bits 43..47.
  // The largest field sum, 63 * 257 = 16191, needs 14 bits, so all three fields multiply in one
  // 64-bit product without running into each other.
  return (colour & 0x001Fu) | (static_cast<uint64_t>(colour & 0x07E0u) << 16) |
         (static_cast<uint64_t>(colour & 0xF800u) << 32);
}

inline uint16_t Pack565(uint64_t spread) {
  // Takes the bits that the shift right by 8 in BlendPixel leaves at each field's original place,
  // so each field becomes its own sum divided by 256.
  return static_cast<uint16_t>((spread & 0x001Fu) | ((spread >> 16) & 0x07E0u) | ((spread >> 32) & 0xF800u));
}

// One blended pixel: each field (s*a + d*(257 - a)) shr 8.
inline uint16_t BlendPixel(uint16_t source, uint16_t dest, uint32_t a) {
  // The weights a and 257 - a always add to 257. a = 256 gives s + d/256, which is s for every
  // field; a = 1 gives d. Example at a = 129: red 31 over red 0 gives 31 * 129 >> 8 = 15.
  return Pack565((Spread565(source) * a + Spread565(dest) * (257 - a)) >> 8);
}

// Blends `count` source colours over dest with weight a (1..256). When
// `indices` is given, pixels whose index is 0 keep their destination colour.
// Every field product fits a 16-bit lane (63*257 < 32768), so eight pixels go
// through the vector unit at once.
void BlendSpan(uint16_t* dest, const uint16_t* source, const uint8_t* indices, int32_t count, uint32_t a) {
  // The vector loop only covers whole groups of eight; the scalar loop after it finishes the rest,
  // or the whole span when SSE2 is not available.
  int32_t i = 0;
#if defined(__SSE2__)
  // a is at most 256, so both weights fit a signed 16-bit lane.
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i destWeight = _mm_set1_epi16(static_cast<int16_t>(257 - a));
  const __m128i mask5 = _mm_set1_epi16(0x1F);
  const __m128i mask6 = _mm_set1_epi16(0x3F);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
    // Red needs no mask because the shift right by 11 leaves only the top five bits.
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(s, 11), weight),
                                                   _mm_mullo_epi16(_mm_srli_epi16(d, 11), destWeight)),
                                     8);
    const __m128i g =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, 5), mask6), weight),
                                     _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 5), mask6), destWeight)),
                       8);
    const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(s, mask5), weight),
                                                   _mm_mullo_epi16(_mm_and_si128(d, mask5), destWeight)),
                                     8);
    __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
    if (indices != nullptr) {
      // Eight index bytes are widened to 16-bit lanes; keep is all ones where the index is 0, so
      // those lanes take the old destination word instead of the blend.
      const __m128i index = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)), zero);
      const __m128i keep = _mm_cmpeq_epi16(index, zero);
      out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
  }
#endif
  for (; i < count; ++i) {
    if (indices == nullptr || indices[i] != 0) dest[i] = BlendPixel(source[i], dest[i], a);
  }
}

// Eight indices read at once: all transparent (0), none transparent, or mixed.
enum class IndexRun { kAllZero, kNoZero, kMixed };
// memcpy reads the eight bytes whatever their alignment and without breaking aliasing rules.
inline IndexRun ClassifyEight(const uint8_t* indices, uint64_t& bytes) {
  std::memcpy(&bytes, indices, sizeof bytes);
  if (bytes == 0) return IndexRun::kAllZero;
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // The lowest zero byte sets its high bit here; no zero byte leaves none set.
  return ((bytes - kOnes) & ~bytes & kHighs) == 0 ? IndexRun::kNoZero : IndexRun::kMixed;
}

// Writes every pixel through the colour table. fTable points into the sheet's ColorTable and is
// not owned, so the rule lives only for one WithPixelRule call.
class OpaqueRule {
 public:
  explicit OpaqueRule(const uint16_t* table) : fTable(table) {}
  void Row(uint16_t* dest, const uint8_t* source, int32_t count) const {
    int32_t i = 0;
    // Eight colours gathered locally, then stored (see StretchDrawLayers).
    for (; i + 8 <= count; i += 8) {
      uint16_t colours[8];
      for (int32_t k = 0; k < 8; ++k) colours[k] = fTable[source[i + k]];
      std::memcpy(dest + i, colours, sizeof colours);
    }
    // Finishes the last count mod 8 pixels, or the whole row when it is shorter than eight.
    for (; i < count; ++i) dest[i] = fTable[source[i]];
  }
  // columns[i] is an offset into sourceRow; the callers build the map so that every entry falls
  // inside the sheet row.
  void MappedRow(uint16_t* dest, const uint8_t* sourceRow, const int32_t* columns, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) dest[i] = fTable[sourceRow[columns[i]]];
  }
  void Pixel(uint16_t& dest, uint8_t index) const { dest = fTable[index]; }

 private:
  const uint16_t* fTable;
};

// Same as OpaqueRule except that index 0 leaves the board pixel as it was.
class TransparentRule {
 public:
  explicit TransparentRule(const uint16_t* table) : fTable(table) {}
  void Row(uint16_t* dest, const uint8_t* source, int32_t count) const {
    int32_t i = 0;
    // Runs of transparent pixels (most of a text layer) are skipped eight at a time.
    for (uint64_t bytes; i + 8 <= count; i += 8) {
      // The borrow trick can flag bytes above the lowest zero byte, but only when a zero byte
      // exists, so the all-nonzero answer is exact. kAllZero blocks fall through both branches and
      // are skipped whole.
      const IndexRun run = ClassifyEight(source + i, bytes);
      if (run == IndexRun::kNoZero) {
        uint16_t colours[8];
        for (int32_t k = 0; k < 8; ++k) colours[k] = fTable[source[i + k]];
        std::memcpy(dest + i, colours, sizeof colours);
      } else if (run == IndexRun::kMixed) {
        for (int32_t k = 0; k < 8; ++k) {
          const uint8_t index = source[i + k];
          if (index != 0) dest[i + k] = fTable[index];
        }
      }
    }
    for (; i < count; ++i) {
      const uint8_t index = source[i];
      if (index != 0) dest[i] = fTable[index];
    }
  }
  void MappedRow(uint16_t* dest, const uint8_t* sourceRow, const int32_t* columns, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t index = sourceRow[columns[i]];
      if (index != 0) dest[i] = fTable[index];
    }
  }
  void Pixel(uint16_t& dest, uint8_t index) const {
    if (index != 0) dest = fTable[index];
  }

 private:
  const uint16_t* fTable;
};

// Blending at weight a = Opacity + 1; rows are looked up into a small buffer
// of source colours and then blended span by span.
template <bool kTransparent>
class BlendRule {
 public:
  // a comes from WithPixelRule as Opacity + 1 and so lies in 1..255 here; 256 is reached only
  // through the opaque rules.
  BlendRule(const uint16_t* table, uint32_t a) : fTable(table), fWeight(a) {}
  void Row(uint16_t* dest, const uint8_t* source, int32_t count) const {
    // The colour buffer is kChunk words on the stack, so rows of any length are blended in slices
    // of 128 without a heap buffer.
    uint16_t colours[kChunk];
    for (int32_t start = 0; start < count; start += kChunk) {
      const int32_t n = std::min(kChunk, count - start);
      for (int32_t i = 0; i < n; ++i) colours[i] = fTable[source[start + i]];
      // For a transparent sheet the index row is passed along, so BlendSpan keeps the destination
      // where the index is 0.
      BlendSpan(dest + start, colours, kTransparent ? source + start : nullptr, n, fWeight);
    }
  }
  void MappedRow(uint16_t* dest, const uint8_t* sourceRow, const int32_t* columns, int32_t count) const {
    // The indices are gathered first and handed to Row, which then does both the table lookup and
    // the transparency test on the gathered bytes.
    uint8_t indices[kChunk];
    for (int32_t start = 0; start < count; start += kChunk) {
      const int32_t n = std::min(kChunk, count - start);
      for (int32_t i = 0; i < n; ++i) indices[i] = sourceRow[columns[start + i]];
      Row(dest + start, indices, n);
    }
  }
  void Pixel(uint16_t& dest, uint8_t index) const {
    // For the opaque variant the test folds away at compile time.
    if (!kTransparent || index != 0) dest = BlendPixel(fTable[index], dest, fWeight);
  }

 private:
  static constexpr int32_t kChunk = 128;
  const uint16_t* fTable;
  uint32_t fWeight;
};

// Calls `body` with the pixel rule that fits the sheet's transparency and
// opacity (an opacity below 0 counts as 0).
template <typename Body>
void WithPixelRule(const TGlimmerSheet& sheet, Body&& body) {
  // The table pointer is taken once; the rule built below only keeps it for the duration of this
  // call.
  const uint16_t* table = sheet.ColorTable.data();
  if (sheet.Opacity >= 255) {
    if (sheet.Transparent) {
      body(TransparentRule(table));
    } else {
      body(OpaqueRule(table));
    }
    return;
  }
  // Example: Opacity 100 gives a = 101, so each field is about 101/257 source and 156/257
  // destination.
  const uint32_t a = static_cast<uint32_t>(std::max(sheet.Opacity, 0)) + 1;
  if (sheet.Transparent) {
    body(BlendRule<true>(table, a));
  } else {
    body(BlendRule<false>(table, a));
  }
}

// The first i in 0..count whose column floor(scaleNum*i/scaleDen) is at least
// k, for a map that is also capped at maxColumn (count when there is none).
int64_t FirstColumnAtLeast(int64_t k, int64_t scaleNum, int64_t scaleDen, int64_t maxColumn, int64_t count) {
  // Otherwise the answer is ceil(k * scaleDen / scaleNum), with scaleNum > 0. Example: scaleNum
  // 10, scaleDen 20, k = 3 gives (60 + 9) / 10 = 6; column 6 maps to floor(60 / 20) = 3, column 5
  // to 2.
  if (k <= 0) return 0;
  if (k > maxColumn) return count;
  const int64_t i = (k * scaleDen + scaleNum - 1) / scaleNum;
  return std::min(i, count);
}

}  // namespace

// Built once during static initialisation of this file; TableSin and TableCos read them.
const std::array<double, 256> SinTable = MakeTrigTable(false);
const std::array<double, 256> CosTable = MakeTrigTable(true);

// Angles count 256ths of a turn; the cast and mask wrap any value into 0..255, so -64 reads entry
// 192, whose sine is -1.
double TableSin(int32_t angle) { return SinTable[static_cast<uint32_t>(angle) & 0xFFu]; }
double TableCos(int32_t angle) { return CosTable[static_cast<uint32_t>(angle) & 0xFFu]; }

// Computed in 64 bits and saturated, so Left = -2^31, Right = 2^31-1 gives INT32_MAX instead of
// wrapping to a negative width.
int32_t TRect::Width() const { return Saturate32(static_cast<int64_t>(Right) - Left); }
int32_t TRect::Height() const { return Saturate32(static_cast<int64_t>(Bottom) - Top); }

// ---------------------------------------------------------------------------
// Clipping

void ClipSpan(int32_t& pos, int32_t& len, int32_t limit) {
  // Example with limit 5: pos -3, len 10 becomes pos 0, len 7, then len 5. A span entirely past
  // the end leaves a negative length (pos 8, len 4 gives -3), which the callers treat as nothing
  // to do.
  int64_t p = pos;
  int64_t l = len;
  if (p < 0) {
    l += p;
    p = 0;
  }
  if (p + l > limit) l = limit - p;
  pos = Saturate32(p);
  len = Saturate32(l);
}

void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t limitW, int32_t limitH) {
  ClipSpan(x, w, limitW);
  ClipSpan(y, h, limitH);
}

void ClipSpanPair(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t limit) {
  // Whatever is cut from the start of this span also moves otherPos, so the two spans stay
  // aligned; a cut at the end only shortens the shared length.
  int64_t p = pos;
  int64_t o = otherPos;
  int64_t l = len;
  if (p < 0) {
    l += p;
    o -= p;
    p = 0;
  }
  if (p + l > limit) l = limit - p;
  pos = Saturate32(p);
  otherPos = Saturate32(o);
  len = Saturate32(l);
}

void ClipCopy(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& w, int32_t& h, int32_t srcLimitW,
              int32_t srcLimitH, int32_t dstLimitW, int32_t dstLimitH) {
  ClipSpanPair(srcX, dstX, w, srcLimitW);
  ClipSpanPair(srcY, dstY, h, srcLimitH);
  ClipSpanPair(dstX, srcX, w, dstLimitW);
  ClipSpanPair(dstY, srcY, h, dstLimitH);
}

void ClipScaledSpan(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit) {
  // A span of no length (from the start, or after cutting) has nothing to
  // scale by: both lengths become 0 so that the caller draws nothing.
  auto nothing = [&] {
    len = 0;
    otherLen = 0;
  };
  // Here the other span is scaled rather than shifted. Example with pos -5, len 20, otherLen 10:
  // len becomes 15, otherLen 10 * 15 / 20 = 7, and otherPos moves by -(-5 * 7 / 15) = +2, since
  // C++ division truncates toward zero.
  int64_t p = pos;
  int64_t o = otherPos;
  int64_t l = len;
  int64_t ol = otherLen;
  if (l <= 0) return nothing();
  if (p < 0) {
    const int64_t oldLen = l;
    l += p;
    if (l <= 0) return nothing();
    ol = ol * l / oldLen;
    o -= p * ol / l;
    p = 0;
  }
  if (p + l > limit) {
    const int64_t oldLen = l;
    l = static_cast<int64_t>(limit) - p;
    if (l <= 0) return nothing();
    ol = ol * l / oldLen;
    // A cut at the far end never scales the other span down to nothing: len 100, otherLen 1 cut to
    // 50 gives 0, which is raised to 1.
    if (ol == 0) ol = 1;
  }
  pos = Saturate32(p);
  otherPos = Saturate32(o);
  len = Saturate32(l);
  otherLen = Saturate32(ol);
}

void ClipStretch(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& srcW, int32_t& srcH,
                 int32_t& dstW, int32_t& dstH, int32_t srcLimitW, int32_t srcLimitH, int32_t dstLimitW,
                 int32_t dstLimitH) {
  // Same order as ClipCopy, with the source and destination lengths kept in proportion instead of
  // shared.
  ClipScaledSpan(srcX, dstX, srcW, dstW, srcLimitW);
  ClipScaledSpan(srcY, dstY, srcH, dstH, srcLimitH);
  ClipScaledSpan(dstX, srcX, dstW, srcW, dstLimitW);
  ClipScaledSpan(dstY, srcY, dstH, srcH, dstLimitH);
}

void ClipScaledPair(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit,
                    int32_t otherLimit) {
  // Clips one axis against both images: first this side's limit, then the other side's.
  ClipScaledSpan(pos, otherPos, len, otherLen, limit);
  ClipScaledSpan(otherPos, pos, otherLen, len, otherLimit);
}

// ---------------------------------------------------------------------------
// TGlimmerColorControl

TGlimmerColorControl::TGlimmerColorControl(TGlimmerSheet* owner) : fOwner(owner) { Reset(false); }

// 100 is the neutral tone and saturation in UpdateColorTable and flash level 0 adds no flash, so
// Reset restores the unchanged palette colours.
void TGlimmerColorControl::Reset(bool rebuild) { SetAll(100, 100, 100, 100, 0, 0, 0, 0, rebuild); }

void TGlimmerColorControl::SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, bool rebuild) {
  // Keeps the current flash; SetFlash below keeps the current tone in the same way.
  SetAll(red, green, blue, saturation, fFlashRed, fFlashGreen, fFlashBlue, fFlashLevel, rebuild);
}

void TGlimmerColorControl::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, bool rebuild) {
  SetAll(fToneRed, fToneGreen, fToneBlue, fSaturation, red, green, blue, level, rebuild);
}

void TGlimmerColorControl::SetAll(int32_t toneRed, int32_t toneGreen, int32_t toneBlue, int32_t saturation,
                                  int32_t flashRed, int32_t flashGreen, int32_t flashBlue, int32_t flashLevel,
                                  bool rebuild) {
  // An unchanged setting returns here, so repeating a call does not rebuild the owner's table.
  if (toneRed == fToneRed && toneGreen == fToneGreen && toneBlue == fToneBlue && saturation == fSaturation &&
      flashRed == fFlashRed && flashGreen == fFlashGreen && flashBlue == fFlashBlue && flashLevel == fFlashLevel) {
    return;
  }
  fToneRed = toneRed;
  fToneGreen = toneGreen;
  fToneBlue = toneBlue;
  fSaturation = saturation;
  fFlashRed = flashRed;
  fFlashGreen = flashGreen;
  fFlashBlue = flashBlue;
  fFlashLevel = flashLevel;
  // Passing rebuild = false lets several settings change before one explicit UpdateColorTable; a
  // control without an owner never rebuilds.
  if (rebuild && fOwner != nullptr) fOwner->UpdateColorTable();
}

// ---------------------------------------------------------------------------
// TGlimmerSheet

TGlimmerSheet::TGlimmerSheet() : OwnColor(this), ScreenColor(this) {}

void TGlimmerSheet::SetSize(int32_t width, int32_t height) {
  // Negative sizes count as 0; the same size keeps the pixels, any other size zeroes them. The old
  // buffer is released before the new one is allocated, so the two are never held together.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == fWidth && height == fHeight) return;
  fPixels.clear();
  fPixels.shrink_to_fit();
  fWidth = width;
  fHeight = height;
  fPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void TGlimmerSheet::Clear() {
  // The size is kept. ColorTable is zeroed with the palette, so the sheet draws black until
  // UpdateColorTable runs again.
  std::fill(fPixels.begin(), fPixels.end(), 0);
  Palette.fill(TPaletteEntry{});
  ColorTable.fill(0);
}

void TGlimmerSheet::FreeImage() {
  // Only the pixels go; Palette and ColorTable are kept.
  fPixels.clear();
  fPixels.shrink_to_fit();
  fWidth = 0;
  fHeight = 0;
}

void TGlimmerSheet::SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The index is masked into 0..255: 256 writes entry 0 and -1 writes entry 255. ColorTable is not
  // rebuilt here.
  TPaletteEntry& entry = Palette[static_cast<uint32_t>(index) & 0xFFu];
  entry.Red = red;
  entry.Green = green;
  entry.Blue = blue;
}

void TGlimmerSheet::UpdateColorTable() {
  // Combined tone of the object and the screen.
  auto combine = [](int32_t own, int32_t screen) {
    // The two tones add around 100 and are clamped to 0..200: own 120 with screen 90 gives 110.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(own) + screen - 100, 0, 200));
  };
  const int32_t toneR = combine(OwnColor.ToneRed(), ScreenColor.ToneRed());
  const int32_t toneG = combine(OwnColor.ToneGreen(), ScreenColor.ToneGreen());
  const int32_t toneB = combine(OwnColor.ToneBlue(), ScreenColor.ToneBlue());
  const int32_t sat = combine(OwnColor.Saturation(), ScreenColor.Saturation());
  // Board brightness on the same 0..200 scale, 100 meaning unchanged.
  const int32_t bright = Clamp(Brightness, 0, 200);
  const TGlimmerColorControl* flashes[2] = {&OwnColor, &ScreenColor};

  // Above 100 the channel moves toward full, below 100 toward 0: with full 31, channel 10 at tone
  // 150 gives 10 + 21 * 50 / 100 = 20, and at tone 50 gives 5.
  auto applyTone = [](int32_t c, int32_t tone, int32_t full) {
    if (tone > 100) return c + (full - c) * (tone - 100) / 100;
    if (tone < 100) return c * tone / 100;
    return c;
  };

  for (int i = 0; i < 256; ++i) {
    // Channels are cut to 5, 6 and 5 bits first, so all later steps work on the RGB565 field
    // scales.
    int32_t r = Palette[i].Red >> 3;
    int32_t g = Palette[i].Green >> 2;
    int32_t b = Palette[i].Blue >> 3;

    // grey is on the 5-bit scale, which is why green, a 6-bit field, uses 2 * grey: white (31, 63,
    // 31) gives (93 + 189 + 31) / 10 = 31.
    const int32_t grey = (3 * r + 3 * g + b) / 10;
    // Below 100 each channel is mixed toward grey, reaching pure grey at 0; above 100 it is pushed
    // away from grey, reaching 3c - 2 * grey at 200, clamped to its field.
    if (sat < 100) {
      r = ((100 - sat) * grey + sat * r) / 100;
      g = ((100 - sat) * 2 * grey + sat * g) / 100;
      b = ((100 - sat) * grey + sat * b) / 100;
    } else if (sat > 100) {
      r = Clamp(((200 - sat) * r + (sat - 100) * (3 * r - 2 * grey)) / 100, 0, 31);
      g = Clamp(((200 - sat) * g + (sat - 100) * (3 * g - 4 * grey)) / 100, 0, 63);
      b = Clamp(((200 - sat) * b + (sat - 100) * (3 * b - 2 * grey)) / 100, 0, 31);
    }

    r = applyTone(r, toneR, 31);
    g = applyTone(g, toneG, 63);
    b = applyTone(b, toneB, 31);

    // The object's flash is applied before the screen's; each blends toward its colour at
    // level/32, so level 32 gives the flash colour itself. Flash colours are 5-bit, doubled for
    // green.
    for (const TGlimmerColorControl* flash : flashes) {
      const int32_t level = Clamp(flash->FlashLevel(), 0, 32);
      if (level <= 0) continue;
      r = (level * Clamp(flash->FlashRed(), 0, 31) + (32 - level) * r) / 32;
      g = (level * 2 * Clamp(flash->FlashGreen(), 0, 31) + (32 - level) * g) / 32;
      b = (level * Clamp(flash->FlashBlue(), 0, 31) + (32 - level) * b) / 32;
    }

    // Brightness comes last, so it also darkens or lightens the tone and the flashes.
    r = applyTone(r, bright, 31);
    g = applyTone(g, bright, 63);
    b = applyTone(b, bright, 31);

    // Every step above keeps red and blue within 0..31 and green within 0..63, so the fields do
    // not spill into each other.
    ColorTable[i] = static_cast<uint16_t>((static_cast<uint32_t>(r) << 11) + (static_cast<uint32_t>(g) << 5) +
                                          static_cast<uint32_t>(b));
  }
}

void TGlimmerSheet::RotateHue(int32_t degrees) {
  if (degrees != 0) {
    // RotateHue rebuilds the table even at 0 degrees, which also picks up any palette edits made
    // since the last rebuild.
    for (int i = 1; i < 256; ++i) TurnHue(Palette[i], degrees);  // entry 0 never changes
  }
  UpdateColorTable();
}

void TGlimmerSheet::CopyFromBitmap(const TBitmap& bitmap, TPoint origin) {
  // Only 8-bit bitmaps whose pixel buffer covers Width * Height bytes are accepted.
  if (bitmap.BitsPerPixel != 8 || bitmap.Width < 0 || bitmap.Height < 0 ||
      bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height)) {
    throw EInvalidGraphic(LoadStr(kUnsupportedPixelFormat));
  }
  // Without AutoSize the sheet keeps its size; only the part overlapping the bitmap is copied and
  // every other sheet pixel keeps its value.
  if (AutoSize) SetSize(bitmap.Width, bitmap.Height);

  // Sheet pixel (c, r) takes bitmap pixel (origin.X + c, origin.Y + r) where both exist.
  int32_t srcX = origin.X;
  int32_t srcY = origin.Y;
  int32_t dstX = 0;
  int32_t dstY = 0;
  int32_t cols = fWidth;
  int32_t rows = fHeight;
  // Example: origin (-4, 0) onto a 32-wide sheet gives srcX 0, dstX 4, cols 28, so sheet columns
  // 0..3 are left alone.
  ClipCopy(srcX, srcY, dstX, dstY, cols, rows, bitmap.Width, bitmap.Height, fWidth, fHeight);
  if (cols > 0 && rows > 0 && InsideImage(srcX, srcY, cols, rows, bitmap.Width, bitmap.Height) &&
      InsideImage(dstX, dstY, cols, rows, fWidth, fHeight)) {
    for (int32_t r = 0; r < rows; ++r) {
      std::memcpy(ScanLine(dstY + r) + dstX, bitmap.Row(srcY + r) + srcX, static_cast<size_t>(cols));
    }
  }

  // All 256 palette entries are copied whatever the bitmap's pixels use, and the table is rebuilt
  // from them.
  for (int i = 0; i < 256; ++i) {
    Palette[i] = TPaletteEntry{bitmap.Palette[i].r, bitmap.Palette[i].g, bitmap.Palette[i].b, 0};
  }
  UpdateColorTable();
}

void TGlimmerSheet::LoadFromFileAt(const std::string& fileName, TPoint origin, bool raiseErrors) {
  // The sheet is cleared first, so an empty name leaves it cleared and nothing is read.
  Clear();
  if (fileName.empty()) return;
  try {
    TBitmap bitmap;
    LoadImageFile(bitmap, fileName);
    CopyFromBitmap(bitmap, origin);
  } catch (const std::exception&) {
    // After any std::exception the sheet is left cleared, its size possibly already changed by
    // AutoSize; the error reaches the caller only when raiseErrors is set.
    Clear();
    if (raiseErrors) throw;
  }
}

void TGlimmerSheet::LoadFromFile(const std::string& fileName, bool raiseErrors) {
  LoadFromFileAt(fileName, TPoint{0, 0}, raiseErrors);
}

void TGlimmerSheet::LoadFromResourceName(const std::string& resourceName, bool raiseErrors) {
  LoadEmbedded(resourceName, false, raiseErrors);
}

void TGlimmerSheet::LoadFromXyzResource(const std::string& resourceName, bool raiseErrors) {
  LoadEmbedded(resourceName, true, raiseErrors);
}

// With xyz set the XYZ reader is used directly; otherwise the format is chosen from the resource's
// first bytes.
void TGlimmerSheet::LoadEmbedded(const std::string& resourceName, bool xyz, bool raiseErrors) {
  Clear();
  try {
    size_t size = 0;
    const uint8_t* bytes = EmbeddedResource(resourceName.c_str(), &size);
    // A missing resource is raised like any other load error, so it too is swallowed unless
    // raiseErrors is set.
    if (bytes == nullptr) throw EInvalidGraphic(FormatStr(kResourceNotFound, resourceName));
    TBitmap bitmap;
    if (xyz) {
      TByteStream stream(bytes, size);
      LoadXyzFromStream(bitmap, stream);
    } else {
      LoadImageFromBytes(bitmap, bytes, size);
    }
    CopyFromBitmap(bitmap, TPoint{0, 0});
  } catch (const std::exception&) {
    Clear();
    if (raiseErrors) throw;
  }
}

void TGlimmerSheet::Mirror() {
  // Reverses each row in place, a left-right mirror of the whole sheet.
  for (int32_t y = 0; y < fHeight; ++y) std::reverse(ScanLine(y), ScanLine(y) + fWidth);
}

bool TGlimmerSheet::RectsEqual(const TRect& a, const TRect& b) const {
  // Compares the palette indices of two areas of this sheet. The size is taken from a; areas of
  // equal zero or negative size are equal without any pixel being read.
  const int32_t w = a.Width();
  const int32_t h = a.Height();
  if (w != b.Width() || h != b.Height()) return false;
  if (h <= 0 || w <= 0) return true;
  // Rectangles reaching outside the sheet cannot be compared: never equal.
  if (!InsideImage(a.Left, a.Top, w, h, fWidth, fHeight) || !InsideImage(b.Left, b.Top, w, h, fWidth, fHeight)) {
    return false;
  }
  for (int32_t r = 0; r < h; ++r) {
    if (std::memcmp(ScanLine(a.Top + r) + a.Left, ScanLine(b.Top + r) + b.Left, static_cast<size_t>(w)) != 0) {
      return false;
    }
  }
  return true;
}

bool TGlimmerSheet::IsRectEmpty(const TRect& rect) const {
  int32_t x = 0, y = 0, w = 0, h = 0;
  // A rectangle with no pixels on the sheet counts as empty, and in IsRectSolid below as solid.
  if (!ClipEdges(rect, fWidth, fHeight, x, y, w, h)) return true;  // only pixels that exist are looked at
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = ScanLine(y + r) + x;
    if (std::any_of(row, row + w, [](uint8_t i) { return i != 0; })) return false;
  }
  return true;
}

bool TGlimmerSheet::IsRectSolid(const TRect& rect) const {
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ClipEdges(rect, fWidth, fHeight, x, y, w, h)) return true;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = ScanLine(y + r) + x;
    if (std::any_of(row, row + w, [](uint8_t i) { return i == 0; })) return false;
  }
  return true;
}

void TGlimmerSheet::FillRect(const TRect& rect, uint8_t index) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  // Only the part on the sheet is filled; for a transparent sheet index 0 erases the area.
  if (!ClipEdges(rect, fWidth, fHeight, x, y, w, h)) return;
  for (int32_t r = 0; r < h; ++r) std::memset(ScanLine(y + r) + x, index, static_cast<size_t>(w));
}

void TGlimmerSheet::Draw(int32_t x, int32_t y, const TGlimmerSheet& source, const TRect& sourceRect) {
  // Copies palette indices, not colours. When the source sheet is Transparent, index 0 leaves the
  // destination index unchanged.
  int32_t srcX = sourceRect.Left, srcY = sourceRect.Top, dstX = x, dstY = y;
  int32_t w = sourceRect.Width(), h = sourceRect.Height();
  ClipCopy(srcX, srcY, dstX, dstY, w, h, source.fWidth, source.fHeight, fWidth, fHeight);
  if (w <= 0 || h <= 0) return;
  if (!InsideImage(srcX, srcY, w, h, source.fWidth, source.fHeight) ||
      !InsideImage(dstX, dstY, w, h, fWidth, fHeight)) {
    return;
  }
  // A copy within one sheet reads from a snapshot so overlapping rows stay intact.
  std::vector<uint8_t> snapshot;
  const uint8_t* srcBase = source.fPixels.data();
  if (&source == this) {
    // The snapshot copies the whole sheet, so a self-draw costs one sheet-sized copy whatever the
    // rectangle's size.
    snapshot = fPixels;
    srcBase = snapshot.data();
  }
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* src = srcBase + static_cast<ptrdiff_t>(srcY + r) * source.fWidth + srcX;
    uint8_t* dst = ScanLine(dstY + r) + dstX;
    if (source.Transparent) {
      int32_t i = 0;
#if defined(__GNUC__)
      // Sixteen indices at a time: each keeps the old one where the new one is 0.
      using Bytes = uint8_t __attribute__((vector_size(16)));
      for (; i + 16 <= w; i += 16) {
        Bytes from, to;
        std::memcpy(&from, src + i, sizeof from);
        std::memcpy(&to, dst + i, sizeof to);
        // Comparing vectors gives all ones in each lane where the new index is 0, so keep selects
        // the old byte there and the new byte elsewhere.
        const Bytes keep = reinterpret_cast<Bytes>(from == 0);
        to = (to & keep) | (from & ~keep);
        std::memcpy(dst + i, &to, sizeof to);
      }
#endif
      for (; i < w; ++i) {
        if (src[i] != 0) dst[i] = src[i];
      }
    } else {
      std::memcpy(dst, src, static_cast<size_t>(w));
    }
  }
}

// ---------------------------------------------------------------------------
// TGlimmerBoard

TGlimmerBoard::TGlimmerBoard() = default;

TGlimmerBoard::TGlimmerBoard(int32_t width, int32_t height) { SetSize(width, height); }

void TGlimmerBoard::SetWidth(int32_t width) {
  // The side is clamped to 0..65536, so the byte stride, two bytes per pixel, stays within 131072.
  // Every call reallocates and zeroes the pixels.
  fWidth = Clamp(width, 0, kMaxBoardSide);
  fPixels.assign(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight), 0);
  fRowStride = fHeight > 0 ? fWidth * 2 : 0;
}

void TGlimmerBoard::SetHeight(int32_t height) {
  fHeight = Clamp(height, 0, kMaxBoardSide);
  fPixels.assign(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight), 0);
  // Rows lie top-down one after another; a one-row board keeps a real
  // stride so that Clear and ScanLine still cover its row.
  fRowStride = fHeight > 0 ? fWidth * 2 : 0;
}

void TGlimmerBoard::SetSize(int32_t width, int32_t height) {
  // The same size only clears the pixels.
  if (width == fWidth && height == fHeight) {
    Clear();
    return;
  }
  // Zeroing both sides first makes SetWidth allocate nothing (new width times height 0), so only
  // SetHeight allocates the new buffer.
  fWidth = 0;
  fHeight = 0;
  fPixels.clear();
  fPixels.shrink_to_fit();
  SetWidth(width);
  SetHeight(height);
  Clear();
}

void TGlimmerBoard::Clear() { std::fill(fPixels.begin(), fPixels.end(), 0); }

void TGlimmerBoard::FillRect(const TRect& rect, uint32_t colour) {
  // colour holds red in its low byte, then green, then blue. Each byte is scaled by Brightness
  // like a tone: 100 at brightness 150 gives 100 + 155 * 50 / 100 = 177, before being cut to 5/6/5
  // bits.
  const int32_t bright = Clamp(Brightness, 0, 200);
  auto channel = [bright](uint32_t c) -> uint32_t {
    const int32_t v = static_cast<int32_t>(c & 0xFFu);
    if (bright < 100) return static_cast<uint32_t>(v * bright / 100);
    if (bright > 100) return static_cast<uint32_t>(v + (255 - v) * (bright - 100) / 100);
    return static_cast<uint32_t>(v);
  };
  const uint32_t red = channel(colour);
  const uint32_t green = channel(colour >> 8);
  const uint32_t blue = channel(colour >> 16);
  const uint16_t pixel = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));

  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ClipEdges(rect, fWidth, fHeight, x, y, w, h)) return;
  for (int32_t r = 0; r < h; ++r) std::fill_n(ScanLine(y + r) + x, w, pixel);
}

void TGlimmerBoard::CopyFrom(int32_t x, int32_t y, const TGlimmerBoard& source, const TRect& sourceRect) {
  int32_t srcX = sourceRect.Left, srcY = sourceRect.Top, dstX = x, dstY = y;
  int32_t w = sourceRect.Width(), h = sourceRect.Height();
  ClipCopy(srcX, srcY, dstX, dstY, w, h, source.fWidth, source.fHeight, fWidth, fHeight);
  if (w <= 0 || h <= 0) return;
  if (!InsideImage(srcX, srcY, w, h, source.fWidth, source.fHeight) ||
      !InsideImage(dstX, dstY, w, h, fWidth, fHeight)) {
    return;
  }
  // memmove also covers a copy within one row that overlaps itself.
  const size_t bytes = static_cast<size_t>(w) * sizeof(uint16_t);
  // Within one board, copy downward moves bottom-up so no source row is overwritten before it is read.
  if (&source == this && dstY > srcY) {
    for (int32_t r = h - 1; r >= 0; --r)
      std::memmove(ScanLine(dstY + r) + dstX, source.ScanLine(srcY + r) + srcX, bytes);
  } else {
    for (int32_t r = 0; r < h; ++r) std::memmove(ScanLine(dstY + r) + dstX, source.ScanLine(srcY + r) + srcX, bytes);
  }
}

void TGlimmerBoard::SyncBrightness(TGlimmerSheet& sheet) const {
  // The table is rebuilt only when the brightness changed, so drawing one sheet onto boards of
  // different brightness rebuilds it on every switch.
  if (sheet.Brightness != Brightness) {
    sheet.Brightness = Brightness;
    sheet.UpdateColorTable();
  }
}

void TGlimmerBoard::Draw(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect) {
  int32_t srcX = sourceRect.Left, srcY = sourceRect.Top, dstX = x, dstY = y;
  int32_t w = sourceRect.Width(), h = sourceRect.Height();
  ClipCopy(srcX, srcY, dstX, dstY, w, h, sheet.Width(), sheet.Height(), fWidth, fHeight);
  // The sheet's Transparent and Opacity pick the pixel rule; the copy is one to one.
  if (w <= 0 || h <= 0) return;
  if (!InsideImage(srcX, srcY, w, h, sheet.Width(), sheet.Height()) ||
      !InsideImage(dstX, dstY, w, h, fWidth, fHeight)) {
    return;
  }
  SyncBrightness(sheet);
  WithPixelRule(sheet, [&](const auto& put) {
    for (int32_t r = 0; r < h; ++r) put.Row(ScanLine(dstY + r) + dstX, sheet.ScanLine(srcY + r) + srcX, w);
  });
}

void TGlimmerBoard::StretchDrawLayers(const TRect& destRect, TGlimmerSheet& under, TGlimmerSheet& over,
                                      const TRect& sourceRect) {
  // The single-pass path needs equal rectangles, equal sheet sizes, a fully opaque non-transparent
  // `under` and a full-opacity `over`; anything else draws the two layers one after the other.
  const bool oneToOne = destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height();
  const bool sameSize = under.Width() == over.Width() && under.Height() == over.Height();
  const bool plain = under.Opacity >= 255 && !under.Transparent && over.Opacity >= 255;
  if (!oneToOne || !sameSize || !plain) {
    StretchDraw(destRect, under, sourceRect);
    StretchDraw(destRect, over, sourceRect);
    return;
  }
  int32_t srcX = sourceRect.Left, srcY = sourceRect.Top, dstX = destRect.Left, dstY = destRect.Top;
  int32_t w = sourceRect.Width(), h = sourceRect.Height();
  // Clipping uses over's size, which equals under's on this path.
  ClipCopy(srcX, srcY, dstX, dstY, w, h, over.Width(), over.Height(), fWidth, fHeight);
  if (w <= 0 || h <= 0) return;
  if (!InsideImage(srcX, srcY, w, h, over.Width(), over.Height()) || !InsideImage(dstX, dstY, w, h, fWidth, fHeight))
    return;
  SyncBrightness(under);
  SyncBrightness(over);
  const uint16_t* underTable = under.ColorTable.data();
  const uint16_t* overTable = over.ColorTable.data();
  const bool overOpaque = !over.Transparent;
  // Each board pixel is written once: from `over` where it shows, else from `under`.
  for (int32_t r = 0; r < h; ++r) {
    uint16_t* dest = ScanLine(dstY + r) + dstX;
    const uint8_t* top = over.ScanLine(srcY + r) + srcX;
    const uint8_t* bottom = under.ScanLine(srcY + r) + srcX;
    int32_t i = 0;
    for (uint64_t bytes; i + 8 <= w; i += 8) {
      // A non-transparent `over` covers every pixel, so `under` is never read for such a block.
      const IndexRun run = overOpaque ? IndexRun::kNoZero : ClassifyEight(top + i, bytes);
      // Colours are gathered in a local block first: the board and the
      // tables are both 16-bit, so stores straight to the board would make
      // the compiler read every table entry again after each store.
      uint16_t colours[8];
      if (run == IndexRun::kNoZero) {
        for (int32_t k = 0; k < 8; ++k) colours[k] = overTable[top[i + k]];
        std::memcpy(dest + i, colours, sizeof colours);
      } else if (run == IndexRun::kAllZero) {
        for (int32_t k = 0; k < 8; ++k) colours[k] = underTable[bottom[i + k]];
        std::memcpy(dest + i, colours, sizeof colours);
      } else {
        for (int32_t k = i; k < i + 8; ++k) dest[k] = top[k] != 0 ? overTable[top[k]] : underTable[bottom[k]];
      }
    }
    for (; i < w; ++i) dest[i] = (overOpaque || top[i] != 0) ? overTable[top[i]] : underTable[bottom[i]];
  }
}

void TGlimmerBoard::StretchDraw(const TRect& destRect, TGlimmerSheet& sheet, const TRect& sourceRect) {
  const int32_t fullSrcW = sourceRect.Width(), fullSrcH = sourceRect.Height();
  const int32_t fullDstW = destRect.Width(), fullDstH = destRect.Height();
  // Equal sizes, even zero or negative ones, go to Draw.
  if (fullSrcW == fullDstW && fullSrcH == fullDstH) {
    Draw(destRect.Left, destRect.Top, sheet, sourceRect);
    return;
  }
  int32_t srcX = sourceRect.Left, srcY = sourceRect.Top, dstX = destRect.Left, dstY = destRect.Top;
  int32_t srcW = fullSrcW, srcH = fullSrcH, dstW = fullDstW, dstH = fullDstH;
  // The clipped values decide only which board pixels are visible; the column and row maps below
  // scale from the full rectangles, so clipping does not change the zoom. Example: source 10 wide
  // at 0, destination 20 wide at 0: board column 7 reads source column 7 * 10 / 20 = 3.
  ClipStretch(srcX, srcY, dstX, dstY, srcW, srcH, dstW, dstH, sheet.Width(), sheet.Height(), fWidth, fHeight);
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
  if (fullSrcW <= 0 || fullSrcH <= 0 || fullDstW <= 0 || fullDstH <= 0) return;

  // Visible destination columns, then trimmed to those whose source column
  // lies inside both the source rectangle and the sheet (the map is monotonic).
  const int64_t sheetLeft = std::max<int64_t>(sourceRect.Left, 0);
  const int64_t sheetRight = std::min<int64_t>(sourceRect.Right, sheet.Width());
  const int64_t sheetTop = std::max<int64_t>(sourceRect.Top, 0);
  const int64_t sheetBottom = std::min<int64_t>(sourceRect.Bottom, sheet.Height());
  auto sourceColumn = [&](int64_t i) {
    return sourceRect.Left + (static_cast<int64_t>(dstX) + i - destRect.Left) * fullSrcW / fullDstW;
  };
  auto sourceRow = [&](int64_t j) {
    return sourceRect.Top + (static_cast<int64_t>(dstY) + j - destRect.Top) * fullSrcH / fullDstH;
  };
  // first and last are counted from the clipped dstX; first >= -dstX keeps dstX + first on the
  // board.
  int64_t first = std::max<int64_t>(0, -static_cast<int64_t>(dstX));
  int64_t last = std::min<int64_t>(dstW, static_cast<int64_t>(fWidth) - dstX);
  while (first < last && sourceColumn(first) < sheetLeft) ++first;
  while (first < last && sourceColumn(last - 1) >= sheetRight) --last;
  if (first >= last) return;

  SyncBrightness(sheet);
  // fColumnMap is a board member reused across calls; each call overwrites it.
  fColumnMap.resize(static_cast<size_t>(last - first));
  for (int64_t i = first; i < last; ++i)
    fColumnMap[static_cast<size_t>(i - first)] = static_cast<int32_t>(sourceColumn(i));
  const int32_t count = static_cast<int32_t>(last - first);
  WithPixelRule(sheet, [&](const auto& put) {
    for (int64_t j = 0; j < dstH; ++j) {
      const int64_t boardRow = dstY + j;
      const int64_t row = sourceRow(j);
      // Rows off the board or whose source row is outside the source rectangle or the sheet are
      // skipped.
      if (boardRow < 0 || boardRow >= fHeight || row < sheetTop || row >= sheetBottom) continue;
      put.MappedRow(ScanLine(static_cast<int32_t>(boardRow)) + dstX + first, sheet.ScanLine(static_cast<int32_t>(row)),
                    fColumnMap.data(), count);
    }
  });
}

void TGlimmerBoard::DrawZoomed(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t halfWidth,
                               int32_t halfHeight, double zoom) {
  if (!std::isfinite(zoom)) return;
  // (x, y) is the point that halfWidth and halfHeight are measured from. Example: x 100, halfWidth
  // 16, zoom 2 gives columns 68..132, 64 pixels for a 32-wide source.
  const int32_t left = Round32(x - halfWidth * zoom);
  const int32_t top = Round32(y - halfHeight * zoom);
  if (zoom == 1.0) {
    Draw(left, top, sheet, sourceRect);
  } else {
    StretchDraw(Rect(left, top, Round32(x + halfWidth * zoom), Round32(y + halfHeight * zoom)), sheet, sourceRect);
  }
}

namespace {

// a div b rounded toward minus infinity, for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Narrows [first, last) to the steps k of a 16.16 coordinate start + k*step
// (32-bit words that wrap) whose whole part lies in bound .. bound + span - 1.
// Answers false, changing nothing, when the coordinate would wrap within the
// `count` steps; the caller then tests pixel by pixel.
bool InsideRun(uint32_t start, uint32_t step, uint32_t bound, uint32_t span, int64_t count, int64_t& first,
               int64_t& last) {
  // The step is read back as a signed 32-bit value: 0xFFFF0000 steps -1.0 per column.
  const int64_t a = start;
  const int64_t d = static_cast<int32_t>(step);
  const int64_t end = a + (count - 1) * d;
  // The coordinate is linear in k, so it stays inside 0..2^32-1 for all steps exactly when both
  // endpoints do.
  if (end < 0 || end > int64_t{UINT32_MAX}) return false;
  // The whole part bound .. bound + span - 1 of a coordinate below 2^32.
  const int64_t low = std::min<int64_t>(bound, 65536) << 16;
  const int64_t high = std::min<int64_t>(int64_t{bound} + span, 65536) << 16;
  if (low >= high) {
    last = first;
    return true;
  }
  // Steps k with low <= a + k*d < high.
  int64_t from = 0;
  int64_t to = count;
  if (d > 0) {
    // Example: a = 1.5, d = 0.5, low = 2, high = 5 (all in 16.16) gives from = 1 and to = 7: step
    // 1 is at 2.0, step 6 at 4.5 and step 7 at 5.0, outside.
    from = FloorDiv(low - a + d - 1, d);
    to = FloorDiv(high - a + d - 1, d);
  } else if (d < 0) {
    // For a falling coordinate, a + k*d < high needs k > (a - high) / -d and a + k*d >= low needs
    // k <= (a - low) / -d.
    from = FloorDiv(a - high, -d) + 1;
    to = FloorDiv(a - low, -d) + 1;
  } else if (a < low || a >= high) {
    to = 0;
  }
  // The result is intersected with the range passed in, so the call for u and then for v narrow
  // one shared run.
  first = std::max(first, from);
  last = std::min(last, to);
  if (last < first) last = first;
  return true;
}

}  // namespace

void TGlimmerBoard::DrawRotated(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t anchorX,
                                int32_t anchorY, int32_t angle, double zoom) {
  // The negated test also rejects NaN.
  if (!(zoom > 0) || !std::isfinite(zoom)) return;
  // angle is in 256ths of a turn. (anchorX, anchorY) is measured from the source rectangle's
  // top-left and lands on (x, y).
  const double s = TableSin(angle);
  const double c = TableCos(angle);
  const double w = sourceRect.Width();
  const double h = sourceRect.Height();

  // Corners of the turned rectangle.
  const int64_t x0 = TruncTo64(x - zoom * (anchorX * c - anchorY * s));
  const int64_t y0 = TruncTo64(y - zoom * (anchorX * s + anchorY * c));
  const int64_t x1 = TruncTo64(w * c * zoom + static_cast<double>(x0));
  const int64_t y1 = TruncTo64(w * s * zoom + static_cast<double>(y0));
  const int64_t x2 = TruncTo64(static_cast<double>(x0) - h * s * zoom);
  const int64_t y2 = TruncTo64(h * c * zoom + static_cast<double>(y0));
  const int64_t x3 = TruncTo64(w * c * zoom + static_cast<double>(x2));
  const int64_t y3 = TruncTo64(w * s * zoom + static_cast<double>(y2));

  // The bounding box of the four corners, cut to the board, is the only area scanned; pixels
  // inside it that map off the source are skipped below.
  const int64_t left = std::max<int64_t>(std::min({x0, x1, x2, x3}), 0);
  const int64_t top = std::max<int64_t>(std::min({y0, y1, y2, y3}), 0);
  const int64_t right = std::min<int64_t>(std::max({x0, x1, x2, x3}), fWidth);
  const int64_t bottom = std::min<int64_t>(std::max({y0, y1, y2, y3}), fHeight);
  if (left >= right || top >= bottom) return;

  // Source pixels must lie inside both the source rectangle and the sheet.
  const uint32_t boundLeft = static_cast<uint32_t>(std::max(sourceRect.Left, 0));
  const uint32_t boundTop = static_cast<uint32_t>(std::max(sourceRect.Top, 0));
  const int32_t boundRight = std::min(sourceRect.Right, sheet.Width());
  const int32_t boundBottom = std::min(sourceRect.Bottom, sheet.Height());
  // spanW and spanH are the widths of the allowed source area, used by the unsigned range test
  // further down.
  if (static_cast<int64_t>(boundLeft) >= boundRight || static_cast<int64_t>(boundTop) >= boundBottom) return;
  const uint32_t spanW = static_cast<uint32_t>(boundRight) - boundLeft;
  const uint32_t spanH = static_cast<uint32_t>(boundBottom) - boundTop;

  SyncBrightness(sheet);
  // 16.16 fixed point; the words wrap like the 32-bit registers they model.
  const uint32_t du = static_cast<uint32_t>(TruncTo64(c * 65536.0 / zoom));
  const uint32_t dv = static_cast<uint32_t>(TruncTo64(-s * 65536.0 / zoom));
  const uint8_t* pixels = sheet.Pixels();
  const ptrdiff_t sheetW = sheet.Width();
  const int64_t columns = right - left;
  WithPixelRule(sheet, [&](const auto& put) {
    for (int64_t row = top; row < bottom; ++row) {
      const double dx = static_cast<double>(left - x);
      const double dy = static_cast<double>(row - y);
      // The source point of the row's first column, the inverse turn of (dx, dy) from (x, y),
      // shifted back to the anchor.
      uint32_t u = static_cast<uint32_t>(TruncTo64(((dx * c + dy * s) / zoom + sourceRect.Left + anchorX) * 65536.0));
      uint32_t v = static_cast<uint32_t>(TruncTo64(((-s * dx + dy * c) / zoom + sourceRect.Top + anchorY) * 65536.0));
      uint16_t* dest = ScanLine(static_cast<int32_t>(row)) + left;
      // The columns whose source point lies on the source: one run, found
      // without a test per pixel whenever the coordinates do not wrap.
      int64_t first = 0;
      int64_t last = columns;
      // When either call answers false, the per-pixel loop below ignores first and last, so a
      // narrowing from the u call does no harm.
      if (InsideRun(u, du, boundLeft, spanW, columns, first, last) &&
          InsideRun(v, dv, boundTop, spanH, columns, first, last)) {
        u += static_cast<uint32_t>(first) * du;
        v += static_cast<uint32_t>(first) * dv;
        for (int64_t k = first; k < last; ++k) {
          // Inside the run v >> 16 and u >> 16 are a sheet row and column within the bounds.
          put.Pixel(dest[k], pixels[(v >> 16) * sheetW + (u >> 16)]);
          u += du;
          v += dv;
        }
        continue;
      }
      for (int64_t k = 0; k < columns; ++k) {
        const uint32_t su = u >> 16;
        const uint32_t sv = v >> 16;
        // su - boundLeft wraps to a huge value for su below boundLeft, so one compare tests both
        // sides: with boundLeft 10 and spanW 20, su 5 and su 30 are skipped and su 29 is drawn.
        if (su - boundLeft < spanW && sv - boundTop < spanH) put.Pixel(dest[k], pixels[sv * sheetW + su]);
        u += du;
        v += dv;
      }
    }
  });
}

void TGlimmerBoard::DrawWaved(int32_t x, int32_t y, TGlimmerSheet& sheet, const TRect& sourceRect, int32_t halfWidth,
                              int32_t halfHeight, int32_t amplitude, int32_t period, int32_t phase, double zoom) {
  // Draws the source zoomed into a rectangle centred on (x, y), with each row shifted sideways by
  // a sine; period must be positive because it divides the phase step.
  if (!std::isfinite(zoom) || period <= 0) return;
  // Half sizes are kept within 2^30 so every sum and product below fits 64 bits.
  constexpr int64_t kHalfLimit = int64_t{1} << 30;
  // The halves are truncated after zooming and clamped to 2^30.
  const int64_t halfW = std::clamp<int64_t>(TruncTo64(halfWidth * zoom), -kHalfLimit, kHalfLimit);
  const int64_t halfH = std::clamp<int64_t>(TruncTo64(halfHeight * zoom), -kHalfLimit, kHalfLimit);
  const int64_t destLeft = x - halfW, destTop = y - halfH, destRight = x + halfW, destBottom = y + halfH;

  const int32_t fullSrcW = sourceRect.Width(), fullSrcH = sourceRect.Height();
  int32_t srcTop = sourceRect.Top;
  int32_t srcH = fullSrcH;
  int32_t dstY = Saturate32(destTop);
  int32_t dstH = Trunc32(zoom * fullSrcH);
  const int64_t dstW = Trunc32(zoom * fullSrcW);
  // Rows are clipped against the sheet and the board together, keeping their proportion; columns
  // are handled per row below, since the shift moves them.
  ClipScaledPair(srcTop, dstY, srcH, dstH, sheet.Height(), fHeight);
  // destLeft >= destRight also catches zoom <= 0 and halfWidth <= 0.
  if (srcH <= 0 || dstH <= 0 || destLeft >= destRight || destTop >= destBottom) return;
  if (fullSrcW <= 0 || fullSrcH <= 0 || dstW <= 0) return;

  // Columns whose source lies on the sheet: the map is monotonic, so they form one run.
  const int64_t spanW = destRight - destLeft;
  const int64_t spanH = destBottom - destTop;
  // The first column whose source column sourceRect.Left + q is at least 0, and the first at or
  // past the sheet's right edge. Example: Left -3, fullSrcW 10, spanW 20 gives firstOnSheet 6, the
  // column that reads source column 0.
  const int64_t firstOnSheet =
      FirstColumnAtLeast(-static_cast<int64_t>(sourceRect.Left), fullSrcW, spanW, fullSrcW - 1, dstW);
  const int64_t lastOnSheet =
      FirstColumnAtLeast(static_cast<int64_t>(sheet.Width()) - sourceRect.Left, fullSrcW, spanW, fullSrcW - 1, dstW);

  // The column map depends on the column alone, so rows shifted differently
  // read slices of one map; it is only extended when a row needs more of it.
  int64_t mapFirst = 0;
  int64_t mapLast = 0;  // fColumnMap holds columns mapFirst .. mapLast - 1
  // Ranges within four board widths plus 64 columns are merged into one map, so rows with
  // different shifts share it while its size stays bounded.
  const int64_t mergeLimit = 4 * static_cast<int64_t>(fWidth) + 64;
  auto ensureColumns = [&](int64_t first, int64_t last) {
    if (first >= mapFirst && last <= mapLast) return;
    if (mapLast > mapFirst && std::max(last, mapLast) - std::min(first, mapFirst) <= mergeLimit) {
      first = std::min(first, mapFirst);
      last = std::max(last, mapLast);
    }
    // floor(fullSrcW*i/spanW), capped at the last source column.
    const size_t count = static_cast<size_t>(last - first);
    fColumnMap.resize(count);
    // q and rem track the quotient and remainder of fullSrcW * i / spanW without a division per
    // column. Example: fullSrcW 10, spanW 4 gives step 2, stepRem 2; q runs 0, 2, 5 for i = 0, 1,
    // 2, and floor(20 / 4) = 5.
    const int64_t step = fullSrcW / spanW, stepRem = fullSrcW % spanW;
    int64_t q = static_cast<int64_t>(fullSrcW) * first / spanW;
    int64_t rem = static_cast<int64_t>(fullSrcW) * first % spanW;
    for (size_t k = 0; k < count; ++k) {
      fColumnMap[k] = static_cast<int32_t>(sourceRect.Left + std::min<int64_t>(q, fullSrcW - 1));
      q += step;
      rem += stepRem;
      if (rem >= spanW) {
        ++q;
        rem -= spanW;
      }
    }
    mapFirst = first;
    mapLast = last;
  };

  SyncBrightness(sheet);
  WithPixelRule(sheet, [&](const auto& put) {
    for (int64_t j = 0; j < dstH; ++j) {
      const int64_t boardRow = dstY + j;
      // The source row is found from the full destination height spanH, made relative to the
      // clipped srcTop and capped at its last row.
      const int64_t row = std::min<int64_t>(srcH - 1, static_cast<int64_t>(fullSrcH) * (j + dstY - destTop) / spanH -
                                                          (static_cast<int64_t>(srcTop) - sourceRect.Top));
      const int64_t sheetRow = srcTop + row;
      if (boardRow < 0 || boardRow >= fHeight || row < 0 || sheetRow < 0 || sheetRow >= sheet.Height()) continue;

      // The phase advances one full turn every `period` source rows: with period 32 at zoom 1, row
      // 8 adds 2048 / 32 = 64, a quarter turn, so the shift is amplitude * zoom.
      const int64_t index = phase + ((j * 256) * srcH / dstH) / period;
      const int64_t shift = std::clamp<int64_t>(
          TruncTo64(TableSin(static_cast<int32_t>(index & 0xFF)) * amplitude * zoom), -kHalfLimit * 4, kHalfLimit * 4);
      // first and last keep the shifted row on the board and its source columns on the sheet.
      const int64_t first = std::max({int64_t{0}, -(destLeft + shift), firstOnSheet});
      const int64_t last = std::min({dstW, fWidth - destLeft - shift, lastOnSheet});
      if (first >= last) continue;

      ensureColumns(first, last);
      // destLeft + shift + first is at least 0 by the choice of first, and the map slice starts at
      // the entry for column first.
      put.MappedRow(ScanLine(static_cast<int32_t>(boardRow)) + (destLeft + shift + first),
                    sheet.ScanLine(static_cast<int32_t>(sheetRow)), fColumnMap.data() + (first - mapFirst),
                    static_cast<int32_t>(last - first));
    }
  });
}

}  // namespace kestrel
