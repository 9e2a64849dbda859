// Tile sets: the terrain and passage tables behind a map's tile ids, and the
// conversions between tile ids and table indexes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/Catalog.h"

namespace kestrel {

// Passage flags of a tile-set table entry.
namespace passage {
constexpr uint8_t kBelow = 0x01;    // enterable from below
constexpr uint8_t kLeft = 0x02;     // enterable from the left
constexpr uint8_t kRight = 0x04;    // enterable from the right
constexpr uint8_t kAbove = 0x08;    // enterable from above
constexpr uint8_t kStar = 0x10;     // upper tile drawn above characters; the lower tile decides
constexpr uint8_t kByShape = 0x20;  // passable by autotile shape
constexpr uint8_t kCounter = 0x40;  // the action key reaches across it
}  // namespace passage

// One tile set: its graphic, the terrain and passage flags of each of its 162
// lower and 144 upper tiles, and how its water animates.
class TZetChipSetItem : public TCatalogItem {
 public:
  static constexpr int kLowerTileCount = 162;
  static constexpr int kUpperTileCount = 144;
  static constexpr uint16_t kDefaultTerrain = 1;
  static constexpr uint8_t kDefaultPassage = 0x0F;
  static constexpr uint8_t kEmptyUpperPassage = 0x1F;  // upper index 0: every side and star

  explicit TZetChipSetItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

  // The three tables are written only when they differ from their defaults.
  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // No name or graphic, terrain 1 and passage 15 everywhere, 31 for the empty upper tile.
  void Clear() override;

  // The table index of a tile id: ids below 5000 by their autotile or animated
  // group, 5000..9999 as id - 4982, from 10000 the upper index id - 10000
  // clamped to 0..143. Negative ids give -1. The result may lie outside the
  // tables; the table accessors answer 0 there.
  static int TileIndex(int32_t id);

  // The terrain ID of a lower tile index; 0 outside 0..161.
  int32_t TerrainAt(int index) const;
  // The passage flags of a lower tile index; 0 outside 0..161.
  uint8_t LowerPassAt(int index) const;
  // The passage flags of an upper tile index; 0 outside 0..143.
  uint8_t UpperPassAt(int index) const;
  // The terrain ID of a lower-layer tile id.
  int32_t TerrainOf(int32_t id) const { return TerrainAt(TileIndex(id)); }
  // The passage flags of a lower-layer tile id.
  uint8_t LowerPassOf(int32_t id) const { return LowerPassAt(TileIndex(id)); }
  // The passage flags of an upper-layer tile id.
  uint8_t UpperPassOf(int32_t id) const { return UpperPassAt(TileIndex(id)); }

  std::string GraphicName;  // folder "ChipSet"
  std::array<uint16_t, kLowerTileCount> Terrain;     // terrain ID by lower tile index
  std::array<uint8_t, kLowerTileCount> LowerPassage;  // passage flags by lower tile index
  std::array<uint8_t, kUpperTileCount> UpperPassage;  // passage flags by upper tile index
  int32_t AnimationKind;   // water frames: 0 back and forth, otherwise in a cycle
  int32_t AnimationSpeed;  // 0 slow, otherwise twice as fast

 private:
  bool HasDefaultTerrain() const;
  bool HasDefaultLowerPassage() const;
  bool HasDefaultUpperPassage() const;
};

// The database's list of tile sets.
class TZetChipSet : public TCatalogOf<TZetChipSetItem> {
 public:
  // The tile set with this ID in the database's list; raises the
  // missing-tile-set message when there is none.
  static TZetChipSetItem* GetByID(int32_t id);
};

// The database's tile-set list, created by the database.
extern TZetChipSet* ZetChipSet;

// The lower tile index of a tile id (no upper-layer branch: every id from
// 5000 gives id - 4982); -1 for a negative id.
int TileIdToIndex(int32_t id);
// The canonical tile id of a lower tile index; -1 for a negative index.
int32_t TileIndexToId(int index);

}  // namespace kestrel
