/*
 * Stores each tile set's terrain and passage tables and turns map tile ids into indexes into them.
 * Lower-layer ids below 5000 fall into groups starting at indexes 0, 3 and 6. Water ids take 1000
 * ids per index, and animated tiles and autotiles take 50 ids per index, so many ids share one
 * index. Ids from 5000 get one index each from 18, and upper-layer ids from 10000 index the upper
 * table. DefineField skips writing a table that still equals the Clear defaults.
 */
#include "data/ZD_ChipSet.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "data/ErrorMessage.h"

namespace kestrel {

// The terrain table is kept in memory in its file byte order.
static_assert(std::endian::native == std::endian::little);

// Global tile-set list read by the static GetByID; it stays null until assigned.
TZetChipSet* ZetChipSet = nullptr;

namespace {

// First ids of the tile groups.
constexpr int32_t kAnimatedFirstId = 3000;
constexpr int32_t kAutoTileFirstId = 4000;
constexpr int32_t kOrdinaryFirstId = 5000;
constexpr int32_t kUpperFirstId = 10000;
// Lower indexes where the groups start.
constexpr int kAnimatedFirstIndex = 3;
constexpr int kAutoTileFirstIndex = 6;
constexpr int kOrdinaryFirstIndex = 18;
// Water autotiles take 1000 ids each, animated tiles and autotiles 50.
constexpr int32_t kWaterIdSpan = 1000;
constexpr int32_t kShapeIdSpan = 50;

// The lower index of an id below 5000 by its group; ids from 5000 count on from 18.
int LowerIndexOf(int32_t id) {
  // Worked examples: id 2500 gives 2, id 3120 gives 120 / 50 + 3 = 5, and id 4075 gives 75 / 50 +
  // 6 = 7.
  if (id < kAnimatedFirstId) return id / kWaterIdSpan;
  if (id < kAutoTileFirstId) return (id - kAnimatedFirstId) / kShapeIdSpan + kAnimatedFirstIndex;
  if (id < kOrdinaryFirstId) return (id - kAutoTileFirstId) / kShapeIdSpan + kAutoTileFirstIndex;
  // Id 5000 gives 18 and id 5143 gives 161, the last lower index; larger ids give indexes past the
  // table.
  return id - (kOrdinaryFirstId - kOrdinaryFirstIndex);
}

}  // namespace

// --- TZetChipSetItem

void TZetChipSetItem::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&GraphicName, true); break;
    case 3:
      // When writing, a table equal to its defaults is skipped. When reading, the block is always
      // defined, so a stored table is read in; the terrain block is 162 entries of two bytes in
      // file byte order.
      if (reading || !HasDefaultTerrain()) data.DefineBlock(Terrain.data(), sizeof(Terrain));
      break;
    case 4:
      if (reading || !HasDefaultLowerPassage()) data.DefineBlock(LowerPassage.data(), sizeof(LowerPassage));
      break;
    case 5:
      if (reading || !HasDefaultUpperPassage()) data.DefineBlock(UpperPassage.data(), sizeof(UpperPassage));
      break;
    case 11: data.DefineInteger(&AnimationKind, 0); break;
    case 12: data.DefineInteger(&AnimationSpeed, 0); break;
    default: break;
  }
}

void TZetChipSetItem::Clear() {
  Name.clear();
  GraphicName.clear();
  Terrain.fill(kDefaultTerrain);
  LowerPassage.fill(kDefaultPassage);
  UpperPassage.fill(kDefaultPassage);
  // Upper index 0 is the empty tile: 0x1F is all four side flags plus the star flag.
  // HasDefaultUpperPassage leaves this entry out of its check.
  UpperPassage[0] = kEmptyUpperPassage;
  AnimationKind = 0;
  AnimationSpeed = 0;
}

bool TZetChipSetItem::HasDefaultTerrain() const {
  return std::all_of(Terrain.begin(), Terrain.end(), [](uint16_t t) { return t == kDefaultTerrain; });
}

bool TZetChipSetItem::HasDefaultLowerPassage() const {
  return std::all_of(LowerPassage.begin(), LowerPassage.end(), [](uint8_t p) { return p == kDefaultPassage; });
}

bool TZetChipSetItem::HasDefaultUpperPassage() const {
  // The empty upper tile (index 0) is not compared.
  return std::all_of(UpperPassage.begin() + 1, UpperPassage.end(), [](uint8_t p) { return p == kDefaultPassage; });
}

int TZetChipSetItem::TileIndex(int32_t id) {
  if (id < 0) return -1;
  // Example: id 10050 gives 50, and id 10200 is clamped to 143. Ids from 5000 to 9999 go to
  // LowerIndexOf and may give indexes above 161.
  if (id >= kUpperFirstId) return static_cast<int>(std::min<int32_t>(id - kUpperFirstId, kUpperTileCount - 1));
  return LowerIndexOf(id);
}

int32_t TZetChipSetItem::TerrainAt(int index) const {
  // Out-of-range indexes, including the -1 given for negative ids, answer 0 instead of reading
  // outside the table.
  if (index < 0 || index >= kLowerTileCount) return 0;
  return Terrain[static_cast<size_t>(index)];
}

uint8_t TZetChipSetItem::LowerPassAt(int index) const {
  if (index < 0 || index >= kLowerTileCount) return 0;
  return LowerPassage[static_cast<size_t>(index)];
}

uint8_t TZetChipSetItem::UpperPassAt(int index) const {
  if (index < 0 || index >= kUpperTileCount) return 0;
  return UpperPassage[static_cast<size_t>(index)];
}

// --- TZetChipSet

TZetChipSetItem* TZetChipSet::GetByID(int32_t id) {
  // A null global list is handled like an absent ID, so both raise the missing-tile-set message.
  TZetChipSetItem* item = ZetChipSet != nullptr ? ZetChipSet->Find(id) : nullptr;
  return RequireRecord(item, strings::kMissingTileSet);
}

// --- Tile id conversions

int TileIdToIndex(int32_t id) {
  // Unlike TileIndex, this has no upper-layer branch: id 10000 gives 10000 - 4982 = 5018.
  if (id < 0) return -1;
  return LowerIndexOf(id);
}

int32_t TileIndexToId(int index) {
  if (index < 0) return -1;
  // Each group gives back its first id. Index 1 gives 1000, index 4 gives 3050 and index 7 gives
  // 4050, so id 4075 turns into index 7 and back into id 4050.
  if (index < kAnimatedFirstIndex) return index * kWaterIdSpan;
  if (index < kAutoTileFirstIndex)
    return (index - kAnimatedFirstIndex) * kShapeIdSpan + kAnimatedFirstId;
  if (index < kOrdinaryFirstIndex)
    return (index - kAutoTileFirstIndex) * kShapeIdSpan + kAutoTileFirstId;
  // Indexes past the table still count on from 5000, saturating rather than overflowing.
  constexpr int32_t kOffset = kOrdinaryFirstId - kOrdinaryFirstIndex;
  if (index > std::numeric_limits<int32_t>::max() - kOffset) return std::numeric_limits<int32_t>::max();
  // Example: index 18 gives 5000, and index 161 gives 5143.
  return index + kOffset;
}

}  // namespace kestrel
