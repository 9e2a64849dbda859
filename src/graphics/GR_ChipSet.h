// The tile-set graphic of the current map and the drawing of single map
// tiles by tile id: animated water and autotiles assembled from 8x8
// quarters, animated tiles, lower tiles and upper tiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/ZD_MapResources.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

class TZetChipSetItem;

// A place on the tile-set sheet in 8-pixel units.
struct TZetTileCell {
  uint8_t X = 0;  // 8-pixel units
  uint8_t Y = 0;  // 8-pixel units
  bool operator==(const TZetTileCell&) const = default;
};

// What the analysis of a loaded graphic found about one lower-layer table index.
struct TZetTileInfo {
  TZetTileCell Cell;           // autotiles (6..17) and lower tiles (18..161)
  int32_t LinkedAutoTile = 0;  // autotiles: the first autotile that joins it, or -1
  bool Empty = false;          // lower tiles: the 16x16 cell is all index 0
  bool Solid = false;          // no pixel of index 0
};

// What the analysis of a loaded graphic found about one upper tile.
struct TZetUpperTileInfo {
  TZetTileCell Cell;
  bool Empty = false;  // the 16x16 cell is all index 0
};

// The graphic of the current map's tile set: a 480x256 sheet analysed once per
// load, from which single tiles are drawn onto a board by tile id.
class TZetChipSetGraphic : public MapChipSetGraphic {
 public:
  static constexpr int32_t kSheetWidth = 480;   // pixels
  static constexpr int32_t kSheetHeight = 256;  // pixels
  static constexpr int kTileInfoCount = 162;    // lower-layer table indexes
  static constexpr int kUpperInfoCount = 144;   // upper tiles

  // Makes the blank 480x256 sheet; nothing is bound.
  TZetChipSetGraphic();

  // Binds a tile-set record (not owned, may be null) and loads its graphic.
  void SetChipSet(TZetChipSetItem* chipSet) override;
  // Loads and analyses the "ChipSet" graphic `name`; does nothing when the
  // name equals the last one. An empty name leaves the sheet blank. Raises
  // when the file is missing or is not an 8-bit image.
  void LoadGraphic(const std::string& name);
  // The first autotile (6..17) whose corner piece matches autotile `index`'s,
  // -1 when none or when index is outside 0..17; 0 for indexes 0..5.
  int32_t LinkedAutoTile(int index) const override;
  // Index 0 of the sheet becomes see-through, and wholly see-through tiles are skipped.
  void SetTransparent(bool transparent);
  // Opacity 255 - 30*level (the map events' transparency levels).
  void SetTransparency(int32_t level);
  // Whether the lower-layer tile has no see-through pixel. Ids above 99999
  // answer false; ids whose table index is outside 0..161 fail the internal check.
  bool IsOpaqueTile(int32_t id) const;
  // Draws tile `tileId` with its top-left at (x, y), size pixels square, in
  // the animation frame of `counter` (a count that advances once a frame).
  void DrawTile(TGlimmerBoard& board, int32_t x, int32_t y, int32_t size, int32_t tileId, int32_t counter);

  // The bound tile-set record, or null.
  TZetChipSetItem* ChipSet() const { return fChipSet; }
  // The graphic name of the last load.
  const std::string& FileName() const { return fFileName; }
  // The tile-set graphic.
  TGlimmerSheet& Sheet() { return fSheet; }
  const TGlimmerSheet& Sheet() const { return fSheet; }
  // The analysis of lower-layer table index 0..161 (not checked).
  const TZetTileInfo& TileInfo(int index) const { return fTileInfo[static_cast<size_t>(index)]; }
  // The analysis of upper tile 0..143 (not checked).
  const TZetUpperTileInfo& UpperInfo(int index) const { return fUpperInfo[static_cast<size_t>(index)]; }

 private:
  // The four quarter offsets (top-left, top-right, bottom-left, bottom-right) in 8-pixel units.
  using TQuarters = std::array<TZetTileCell, 4>;

  // Finds the solid, empty and joining tiles of the freshly loaded sheet.
  void Analyse();
  // Stretches the 16x16 sheet area at `cell` onto (x, y, size, size).
  void DrawCell(TZetTileCell cell, int32_t size, TGlimmerBoard& board, int32_t x, int32_t y);
  // Draws four quarters of half x half pixels, or one 16x16 copy when they form one block.
  void DrawQuarters(TZetTileCell base, const TQuarters& quarters, int32_t x, int32_t y, TGlimmerBoard& board,
                    int32_t half);
  void DrawWater(TGlimmerBoard& board, int32_t x, int32_t y, int32_t size, int32_t tileId, int32_t counter);

  TZetChipSetItem* fChipSet = nullptr;
  std::string fFileName;
  TGlimmerSheet fSheet;
  std::array<TZetTileInfo, kTileInfoCount> fTileInfo{};
  std::array<TZetUpperTileInfo, kUpperInfoCount> fUpperInfo{};
};

}  // namespace kestrel
