// A parallax background: an image behind the map's see-through lower tiles,
// scrolled at half the map's speed when it loops, stretched over the map's
// scroll range when it does not, and optionally drifting by itself.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_World.h"

namespace kestrel {

// The map's parallax background (save chunk 112, which holds no fields: the
// live map sets it up again) or one of the battle's background layers.
class TZetgPanorama : public TCatalogBaseItem, public TZetgScrollListener {
 public:
  static constexpr int32_t kCellSize = 16;  // pixels
  static constexpr int32_t kSubPixels = 32;  // offsets are in 1/32 pixel

  TZetgPanorama();
  TZetgPanorama(const TZetgPanorama&) = delete;
  TZetgPanorama& operator=(const TZetgPanorama&) = delete;

  // No fields.
  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Offsets and image size 0.
  void Clear() override;
  // The (empty) record, then Reload.
  void LoadFromStream(TStream& stream) override;

  // Stores every setting (transparent goes to the sheet); loads nothing.
  void Setup(const std::string& name, bool enabled, bool hLoop, bool vLoop, bool hAuto, bool vAuto, bool mapLoopsH,
             bool mapLoopsV, bool transparent, bool followMap, int32_t hSpeed, int32_t vSpeed, int32_t mapWidth,
             int32_t mapHeight);
  // Loads the "Panorama" image `Name` (nothing when not Enabled, a blank
  // 16x16 image when it has no name), then SyncWithMap. A file that cannot be
  // loaded raises and leaves no image.
  void Reload();
  // Loads the "Frame" image `name` the same way whatever Enabled says, then SyncWithMap.
  void LoadFrame(const std::string& name);

  // The offset wrapped into the image (never negative); 0 without an image.
  void SetX(int64_t value);
  void SetY(int64_t value);
  // The map moved its camera by a distance in 1/16 pixel: a looping axis
  // moves half as far (the offsets are in 1/32 pixel), another follows the map.
  void MapScrolledDown(int32_t distance) override;
  void MapScrolledUp(int32_t distance) override;
  void MapScrolledLeft(int32_t distance) override;
  void MapScrolledRight(int32_t distance) override;
  // Once a frame: a looping axis with auto-scroll drifts by its speed squared.
  void UpdateAutoScroll();
  // Ties each axis that neither the panorama nor the map loops to the map's scroll.
  void SyncWithMap();
  // Draws the 16x16 image cell under the map cell at screen (x, y) onto the board.
  void DrawCell(TGlimmerBoard& board, int32_t x, int32_t y, int32_t shakeX, int32_t shakeY);

  // The image with a 16-pixel seam on the right and at the bottom that
  // repeats its start, so that any cell starting inside the image reads across the wrap.
  TGlimmerSheet& Sheet() { return sheet_; }

  int32_t OffsetX = 0;  // 1/32 pixel
  int32_t OffsetY = 0;  // 1/32 pixel
  int32_t ImageWidth = 0;   // pixels; 0 when there is no image
  int32_t ImageHeight = 0;  // pixels
  std::string Name;
  bool Enabled = false;
  bool HLoop = false;
  bool VLoop = false;
  bool HAuto = false;
  bool VAuto = false;
  int32_t HSpeed = 0;  // signed
  int32_t VSpeed = 0;  // signed
  bool MapLoopsH = false;
  bool MapLoopsV = false;
  bool FollowMap = false;  // a non-looping axis follows the map's scroll
  int32_t MapWidth = 0;   // tiles
  int32_t MapHeight = 0;  // tiles

 private:
  // Loads image `name` of asset folder `folder`, or the blank image for an empty name.
  void LoadImage(const std::string& folder, const std::string& name);
  // No image: size 0 and an empty sheet.
  void DropImage();

  TGlimmerSheet sheet_;
};

}  // namespace kestrel
