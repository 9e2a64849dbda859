/*
 * Holds a parallax image and its offsets in 1/32 pixel, and turns the map's camera movement into
 * the offset from which each 16x16 cell is drawn. Setup only stores the settings; Reload or
 * LoadFrame then copies the image into the sheet with a repeated seam and calls SyncWithMap. The
 * map's scroll calls move a looping axis by the distance given, while a non-looping axis is
 * recomputed from the map's scroll. UpdateAutoScroll adds a per-frame drift, and DrawCell reads
 * cells out of the sheet. Both SyncWithMap and the party read the global ZetgMap and ZetgPanorama.
 */
#include "world/ZGD_Panorama.h"

#include <algorithm>
#include <limits>

#include "data/RuntimeData.h"
#include "graphics/Bitmap.h"
#include "world/ZGD_Map.h"

namespace kestrel {

TZetgPanorama* ZetgPanorama = nullptr;

namespace {

constexpr char kPanoramaFolder[] = "Panorama";
constexpr char kFrameFolder[] = "Frame";
// The screen in pixels and the map's screen in tiles.
constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 240;
constexpr int32_t kScreenTilesX = 20;
constexpr int32_t kScreenTilesY = 15;
constexpr int32_t kPixelsPerTile = 16;

// The modulo that is never negative; 0 for a size of 0 or less.
int64_t WrapInto(int64_t value, int64_t size) {
  if (size <= 0) return 0;
  const int64_t r = value % size;
  return r < 0 ? r + size : r;
}

// How far along the image a non-looping axis stands: the map's scroll range
// (pixels) spread over the part of the image beyond the screen, in 1/32 pixel.
int64_t FollowOffset(int64_t scroll, int32_t mapTiles, int32_t screenTiles, int32_t imageSize, int32_t screenSize,
                     bool followMap) {
  // The range is the map's width beyond one screen. Example: a 30-tile map against 20 screen tiles
  // gives a range of 160, and a 400-pixel image against 320 gives an excess of 80, so covered is
  // 80. A scroll of 80 then yields 80 * 80 * 2 / 160 = 80.
  const int64_t range = (int64_t{mapTiles} - screenTiles) * kPixelsPerTile;
  const int64_t excess = std::max<int64_t>(0, int64_t{imageSize} - screenSize);
  const int64_t covered = std::min(range, excess);
  // A map no larger than the screen has a range of 0, so this returns before the division.
  if (range == 0 || !followMap) return 0;
  return scroll * covered * 2 / range;
}

// A drift speed squared, within the 32-bit range the scroll movers take.
int32_t SpeedSquared(int32_t speed) {
  // The square is taken in 64 bits because a speed of 50000 squares past the 32-bit range and is
  // then clamped. A speed of 3 simply gives 9.
  const int64_t square = int64_t{speed} * speed;
  return static_cast<int32_t>(std::min<int64_t>(square, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TZetgPanorama::TZetgPanorama() { Clear(); }

// The save record holds no fields, so nothing is read or written here.
void TZetgPanorama::DefineField(int, TCatalogVarData&, bool) {}

void TZetgPanorama::Clear() {
  OffsetX = 0;
  OffsetY = 0;
  ImageWidth = 0;
  ImageHeight = 0;
}

void TZetgPanorama::LoadFromStream(TStream& stream) {
  // The record brings no settings, so Reload rebuilds the image from the settings that are already
  // set.
  TCatalogBaseItem::LoadFromStream(stream);
  Reload();
}

void TZetgPanorama::Setup(const std::string& name, bool enabled, bool hLoop, bool vLoop, bool hAuto, bool vAuto,
                          bool mapLoopsH, bool mapLoopsV, bool transparent, bool followMap, int32_t hSpeed,
                          int32_t vSpeed, int32_t mapWidth, int32_t mapHeight) {
  Name = name;
  Enabled = enabled;
  HLoop = hLoop;
  VLoop = vLoop;
  HAuto = hAuto;
  VAuto = vAuto;
  MapLoopsH = mapLoopsH;
  MapLoopsV = mapLoopsV;
  sheet_.Transparent = transparent;
  FollowMap = followMap;
  HSpeed = hSpeed;
  VSpeed = vSpeed;
  MapWidth = mapWidth;
  MapHeight = mapHeight;
}

void TZetgPanorama::DropImage() {
  ImageWidth = 0;
  ImageHeight = 0;
  sheet_.SetSize(0, 0);
}

void TZetgPanorama::LoadImage(const std::string& folder, const std::string& name) {
  // Dropping the old image first means any early return or throw below leaves no image behind.
  DropImage();
  if (name.empty()) {
    // The blank image fills one 16-pixel cell, and the sheet is twice that size each way so the
    // seam also exists for it.
    sheet_.SetSize(2 * kCellSize, 2 * kCellSize);
    sheet_.Clear();
    ImageWidth = kCellSize;
    ImageHeight = kCellSize;
    return;
  }
  std::string path;
  FindResourceFile(name, folder, ImageExtensions, 2, path);
  TBitmap bitmap;
  LoadImageFile(bitmap, path);
  const int32_t width = bitmap.Width;
  const int32_t height = bitmap.Height;
  // An empty bitmap returns here with no image and an empty sheet.
  if (width <= 0 || height <= 0) return;
  // The sheet is one cell wider and taller than the image; the extra space holds the seam.
  sheet_.SetSize(width + kCellSize, height + kCellSize);
  sheet_.Clear();
  try {
    sheet_.CopyFromBitmap(bitmap, TPoint{0, 0});
  } catch (...) {
    // The half-built sheet is discarded before the error is passed on to the caller.
    DropImage();
    throw;
  }
  // The seam: the columns right of the image repeat its first columns, then
  // the rows below it repeat its first rows (seam columns included). Taken
  // pixel by pixel, so that an image narrower than a cell repeats as often as needed.
  const int32_t sheetWidth = sheet_.Width();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = sheet_.ScanLine(y);
    // Example: an image 10 pixels wide in a sheet 26 wide fills seam columns 10 to 25 from columns
    // 0 to 9, 0 to 5.
    for (int32_t x = width; x < sheetWidth; ++x) row[x] = row[x % width];
  }
  for (int32_t y = height; y < sheet_.Height(); ++y) {
    std::copy_n(sheet_.ScanLine(y % height), sheetWidth, sheet_.ScanLine(y));
  }
  ImageWidth = width;
  ImageHeight = height;
}

void TZetgPanorama::Reload() {
  // A disabled panorama keeps no image, so DrawCell draws nothing for it.
  if (Enabled)
    LoadImage(kPanoramaFolder, Name);
  else
    DropImage();
  SyncWithMap();
}

void TZetgPanorama::LoadFrame(const std::string& name) {
  LoadImage(kFrameFolder, name);
  SyncWithMap();
}

void TZetgPanorama::SetX(int64_t value) {
  // Example: an image 100 pixels wide wraps offsets into 0 to 3199, so a value of -32 becomes
  // 3168.
  OffsetX = static_cast<int32_t>(WrapInto(value, int64_t{ImageWidth} * kSubPixels));
}

void TZetgPanorama::SetY(int64_t value) {
  OffsetY = static_cast<int32_t>(WrapInto(value, int64_t{ImageHeight} * kSubPixels));
}

void TZetgPanorama::MapScrolledDown(int32_t distance) {
  // The distance is added unchanged to an offset counted in 1/32 pixel, which makes a looping axis
  // move half as far as the map.
  if (VLoop)
    SetY(int64_t{OffsetY} + distance);
  else
    SyncWithMap();
}

void TZetgPanorama::MapScrolledUp(int32_t distance) {
  if (VLoop)
    SetY(int64_t{OffsetY} - distance);
  else
    SyncWithMap();
}

void TZetgPanorama::MapScrolledLeft(int32_t distance) {
  if (HLoop)
    SetX(int64_t{OffsetX} - distance);
  else
    SyncWithMap();
}

void TZetgPanorama::MapScrolledRight(int32_t distance) {
  if (HLoop)
    SetX(int64_t{OffsetX} + distance);
  else
    SyncWithMap();
}

void TZetgPanorama::UpdateAutoScroll() {
  // A negative speed drifts as if the map scrolled right. Example: a speed of -2 calls
  // MapScrolledRight(4), which raises OffsetX by 4. A speed of 0 does not drift.
  if (HLoop && HAuto) {
    if (HSpeed < 0)
      MapScrolledRight(SpeedSquared(HSpeed));
    else if (HSpeed > 0)
      MapScrolledLeft(SpeedSquared(HSpeed));
  }
  if (VLoop && VAuto) {
    if (VSpeed < 0)
      MapScrolledDown(SpeedSquared(VSpeed));
    else if (VSpeed > 0)
      MapScrolledUp(SpeedSquared(VSpeed));
  }
}

void TZetgPanorama::SyncWithMap() {
  // Without a map, the offsets follow a scroll of 0.
  const int32_t scrollX = ZetgMap != nullptr ? ZetgMap->ScrollX : 0;
  const int32_t scrollY = ZetgMap != nullptr ? ZetgMap->ScrollY : 0;
  if (!HLoop && !MapLoopsH) {
    // Stored as it is: the result never exceeds twice the image's excess.
    const int64_t offset = FollowOffset(scrollX, MapWidth, kScreenTilesX, ImageWidth, kScreenWidth, FollowMap);
    OffsetX = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::numeric_limits<int32_t>::max()));
  }
  if (!VLoop && !MapLoopsV) {
    // Unlike X, the Y offset goes through SetY, so it is wrapped into the image's height.
    SetY(FollowOffset(scrollY, MapHeight, kScreenTilesY, ImageHeight, kScreenHeight, FollowMap));
  }
}

void TZetgPanorama::DrawCell(TGlimmerBoard& board, int32_t x, int32_t y, int32_t shakeX, int32_t shakeY) {
  // Nothing is drawn for a disabled panorama or one without an image.
  if (!Enabled || ImageWidth <= 0 || ImageHeight <= 0) return;
  // The column is the whole-pixel offset plus the screen x less the shake, wrapped into the image.
  // Example: an image 100 wide with OffsetX 3200 (100 pixels) gives a column of x mod 100 when
  // there is no shake.
  const int64_t column = WrapInto(int64_t{OffsetX} / kSubPixels + ImageWidth + x - shakeX, ImageWidth);
  const int64_t row = WrapInto(int64_t{OffsetY} / kSubPixels + ImageHeight + y - shakeY, ImageHeight);
  const auto left = static_cast<int32_t>(column);
  const auto top = static_cast<int32_t>(row);
  // The source cell starts inside the image but may run up to 16 pixels into the seam, which
  // repeats the image's start.
  board.Draw(x, y, sheet_, Rect(left, top, left + kCellSize, top + kCellSize));
}

}  // namespace kestrel
