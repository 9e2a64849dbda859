// Tile sets: their tables, tile-id conversions, lookups and hostile input.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "data/ErrorMessage.h"
#include "data/ZD_ChipSet.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;

TEST(ZD_ChipSet, ClearedTileSetHasDefaultTablesAndWritesNoneOfThem) {
  TZetChipSetItem tiles(4);
  LoadBytes(tiles, {0x00});
  struct Case {
    const char* what;
    int32_t actual;
    int32_t expected;
  };
  const Case cases[] = {
      {"terrain 0", tiles.TerrainAt(0), 1},
      {"terrain 161", tiles.TerrainAt(161), 1},
      {"lower 0", tiles.LowerPassAt(0), 15},
      {"lower 161", tiles.LowerPassAt(161), 15},
      {"upper 0 (empty tile)", tiles.UpperPassAt(0), 31},
      {"upper 1", tiles.UpperPassAt(1), 15},
      {"upper 143", tiles.UpperPassAt(143), 15},
      {"animation kind", tiles.AnimationKind, 0},
      {"animation speed", tiles.AnimationSpeed, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_TRUE(tiles.Name.empty());
  EXPECT_TRUE(tiles.GraphicName.empty());
  EXPECT_EQ(SaveBytes(tiles), Bytes{0x00});

  // Only upper entry 0 changed: still no chunk 5.
  tiles.UpperPassage[0] = 0;
  EXPECT_EQ(SaveBytes(tiles), Bytes{0x00});
}

TEST(ZD_ChipSet, SmallTileSetLoadsAndSavesByteExact) {
  Bytes terrain;
  // The terrain table holds two bytes per tile, low byte first; entry 20 is 300 = 0x012C, so it is
  // stored as 0x2C, 0x01, and every other entry is 1.
  for (int i = 0; i < TZetChipSetItem::kLowerTileCount; ++i) {
    const uint16_t t = i == 20 ? 300 : 1;
    terrain.push_back(static_cast<uint8_t>(t & 0xFF));
    terrain.push_back(static_cast<uint8_t>(t >> 8));
  }
  // The upper passage table holds one byte per tile. Entry 0 is set to 31 to match its cleared
  // default, and entry 143 gets the value that UpperPassOf(10143) checks below.
  Bytes upper(TZetChipSetItem::kUpperTileCount, 15);
  upper[0] = 31;
  upper[143] = 0x1F;
  const Bytes record = ChunkBuilder()
                           .String(1, "World")
                           .String(2, "WorldTiles")
                           .Block(3, terrain)
                           .Block(5, upper)
                           .Integer(11, 1)
                           .End();
  // Chunk 3 follows the two name chunks (7 and 12 bytes); its 324-byte length takes two bytes.
  const size_t chunk3 = 7 + 12;
  // The length bytes 0x82, 0x44 read as (0x02 << 7) | 0x44 = 256 + 68 = 324, which is 2 bytes ×
  // 162 tiles. So kLowerTileCount is 162, and valid lower indexes run 0..161.
  ASSERT_EQ(record[chunk3], 0x03);
  ASSERT_EQ(record[chunk3 + 1], 0x82);
  ASSERT_EQ(record[chunk3 + 2], 0x44);

  TZetChipSetItem tiles;
  LoadBytes(tiles, record);
  EXPECT_EQ(tiles.Name, "World");
  EXPECT_EQ(tiles.GraphicName, "WorldTiles");
  EXPECT_EQ(tiles.TerrainAt(20), 300);
  // Id 5002 maps to lower index 18 + 2 = 20, the entry that was written as 300.
  EXPECT_EQ(tiles.TerrainOf(5002), 300);
  // Id 10143 falls in the upper range: 10143 − 10000 = upper index 143.
  EXPECT_EQ(tiles.UpperPassOf(10143), 0x1F);
  EXPECT_EQ(tiles.LowerPassAt(20), 15);
  EXPECT_EQ(tiles.AnimationKind, 1);
  // Saving reproduces the record byte for byte, so chunk order and the two-byte length are kept.
  EXPECT_EQ(SaveBytes(tiles), record);

  // A table chunk of the wrong size is skipped; the next chunk still reads.
  LoadBytes(tiles, ChunkBuilder().Block(4, Bytes(161, 0)).Integer(12, 1).End());
  // 15 is the default, so none of the 161 zero bytes reached the lower table.
  EXPECT_EQ(tiles.LowerPassAt(0), 15);
  EXPECT_EQ(tiles.AnimationSpeed, 1);
}

// Ids 0–2999 map to indexes 0–2 in bands of 1000. Ids 3000–3149 map to indexes 3–5 in bands of 50
// (3050 → 4). Ids 4000–4999 count on from 6 in bands of 50 (4599 → 6 + 11 = 17). From 5000 each id
// has its own index starting at 18. The combined TileIndex sends ids from 10000 upward to the
// upper table, clamped at 143. Any negative id gives −1.
TEST(ZD_ChipSet, TileIdsMapToTableIndexes) {
  struct Case {
    int32_t id;
    int index;
  };
  const Case cases[] = {
      {0, 0},      {999, 0},    {2999, 2},   {3000, 3},    {3050, 4},     {3149, 5},   {4000, 6},
      {4049, 6},   {4599, 17},  {4999, 25},  {5000, 18},   {5143, 161},   {5200, 218}, {9999, 5017},
      {10000, 0},  {10143, 143}, {10500, 143}, {INT32_MAX, 143}, {-1, -1},   {INT32_MIN, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(TZetChipSetItem::TileIndex(c.id), c.index) << "id " << c.id;

  // TileIdToIndex knows no upper range: 10500 continues the per-id run as 10500 − 5000 + 18 = 5518
  // instead of clamping.
  const Case lowerOnly[] = {{-5, -1}, {0, 0}, {3149, 5}, {4599, 17}, {5143, 161}, {10500, 5518}};
  for (const Case& c : lowerOnly) EXPECT_EQ(TileIdToIndex(c.id), c.index) << "id " << c.id;

  // TileIndexToId gives the first id of each band, such as 17 → 4550 and 5 → 3100. Indexes past
  // the bands keep counting per id, so 161 → 5143, and INT_MAX comes out unchanged without
  // overflow.
  const Case canonical[] = {{0, 0},       {2, 2000},      {3, 3000},        {5, 3100},    {6, 4000},
                            {17, 4550},   {18, 5000},     {161, 5143},      {-1, -1},     {INT_MAX, INT32_MAX}};
  for (const Case& c : canonical) EXPECT_EQ(TileIndexToId(c.id), c.index) << "index " << c.id;

  // Every lower index must survive the trip to an id and back, which holds because each index
  // converts to the first id of its band.
  for (int index = 0; index < TZetChipSetItem::kLowerTileCount; ++index)
    EXPECT_EQ(TileIdToIndex(TileIndexToId(index)), index) << "index " << index;
}

// Lower and terrain tables accept indexes 0..161 and the upper table 0..143; anything outside
// reads as 0 instead of a default. The id forms go through the same check, e.g. LowerPassOf(5200)
// gives index 218, which is out of range.
TEST(ZD_ChipSet, TablesAnswerZeroOutsideTheirRange) {
  TZetChipSetItem tiles;
  struct Case {
    const char* what;
    std::function<int32_t(const TZetChipSetItem&)> read;
  };
  const Case cases[] = {
      {"terrain -1", [](const TZetChipSetItem& t) { return t.TerrainAt(-1); }},
      {"terrain 162", [](const TZetChipSetItem& t) { return t.TerrainAt(162); }},
      {"lower -1", [](const TZetChipSetItem& t) { return t.LowerPassAt(-1); }},
      {"lower 162", [](const TZetChipSetItem& t) { return t.LowerPassAt(162); }},
      {"upper -1", [](const TZetChipSetItem& t) { return t.UpperPassAt(-1); }},
      {"upper 144", [](const TZetChipSetItem& t) { return t.UpperPassAt(144); }},
      {"lower pass of 5200", [](const TZetChipSetItem& t) { return t.LowerPassOf(5200); }},
      {"terrain of 9999", [](const TZetChipSetItem& t) { return t.TerrainOf(9999); }},
      {"lower pass of -1", [](const TZetChipSetItem& t) { return t.LowerPassOf(-1); }},
      {"upper pass of -1", [](const TZetChipSetItem& t) { return t.UpperPassOf(-1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(tiles), 0) << c.what;
}

TEST(ZD_ChipSet, LookupByIdUsesTheDatabaseList) {
  TZetChipSet list;
  // Ids 1 and 3 are present, so id 2 must miss as well: lookup goes by record ID, not by position.
  LoadBytes(list, ListBytes({{1, ChunkBuilder().String(1, "Inside").End()},
                             {3, ChunkBuilder().String(1, "Outside").End()}}));
  // GetByID reads the global ZetChipSet, so the test points it at the local list and restores it
  // afterwards.
  TZetChipSet* saved = ZetChipSet;
  ZetChipSet = &list;
  EXPECT_EQ(TZetChipSet::GetByID(3)->Name, "Outside");
  for (int32_t missing : {0, 2, 4, -1}) {
    try {
      TZetChipSet::GetByID(missing);
      ADD_FAILURE() << "id " << missing << " found";
    } catch (const Exception& e) {
      // A missing id raises an Exception whose text is the kMissingTileSet string.
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingTileSet));
    }
  }
  ZetChipSet = saved;
}

TEST(ZD_ChipSet, TruncatedTileSetsRaiseAReadError) {
  Bytes lower(TZetChipSetItem::kLowerTileCount, 0x0F);
  // The non-default value 0x40 at entry 7 proves that the full load read chunk 4.
  lower[7] = 0x40;
  const Bytes record = ChunkBuilder().String(1, "Cave").Block(4, lower).Integer(11, 1).End();
  const Bytes list = ListBytes({{1, record}});
  // Every proper prefix of the list, including the empty one, must raise EReadError and leave the
  // list with no items rather than a partly read one.
  for (size_t length = 0; length < list.size(); ++length) {
    const Bytes prefix(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(length));
    TZetChipSet tileSets;
    EXPECT_THROW(LoadBytes(tileSets, prefix), EReadError) << "cut at " << length;
    EXPECT_EQ(tileSets.Count(), 0);
  }
  TZetChipSet tileSets;
  LoadBytes(tileSets, list);
  EXPECT_EQ(tileSets.Find(1)->LowerPassAt(7), 0x40);
}

}  // namespace
}  // namespace kestrel
