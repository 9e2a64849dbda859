// Autotile placement (shapes from the eight neighbours, water corners,
// masks and wrapping) and the random dungeon generator (anchors, the four
// layouts, walls, borders and upper-layer decorations).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "data/GameRandom.h"
#include "data/MapEditUtils.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"

namespace kestrel {
namespace {

constexpr uint16_t kGrass = 5000;
constexpr uint16_t kAutotile = 4000;   // table index 6
constexpr uint16_t kLinked = 4050;     // table index 7, joins index 6 in the graphic below
constexpr uint16_t kDeepWater = 2000;  // the third water

struct Cell {
  int32_t x, y;
};

// A tile-set graphic in which autotile 7 joins autotile 6.
class JoiningChipSet : public MapChipSetGraphic {
 public:
  void SetChipSet(TZetChipSetItem*) override {}
  int32_t LinkedAutoTile(int index) const override {
    if (index >= 0 && index < 6) return 0;
    return index == 7 ? 6 : -1;
  }
};

std::unique_ptr<TZetMap> MapWithGraphic(int32_t id = 0) {
  return std::make_unique<TZetMap>(id, std::make_unique<JoiningChipSet>(), nullptr);
}

// A layer of `w` x `h` cells of `fill`.
void Prepare(TZetMapLayer& layer, int32_t w, int32_t h, uint16_t fill) {
  layer.Resize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) layer.SetTile(x, y, fill);
  }
}

void Lay(TZetMapLayer& layer, int32_t x, int32_t y, uint16_t tile) {
  layer.AutotileBase = tile;
  layer.PlaceAutotileAt(x, y);
}

TEST(MapEditUtils, LoneWaterTileHasEveryNeighbourBit) {
  auto map = MapWithGraphic();
  Prepare(map->LowerLayer, 3, 3, kGrass);
  Lay(map->LowerLayer, 1, 1, 0);
  EXPECT_EQ(map->LowerLayer.GetTile(1, 1), 46);
  EXPECT_EQ(map->LowerLayer.GetTile(0, 0), kGrass) << "ordinary neighbours keep their id";
}

TEST(MapEditUtils, BlockOfAutotileTakesEdgeAndCornerShapes) {
  // Laid cell by cell, so every cell's shape also depends on the refresh of
  // its neighbours as the block grows.
  auto map = MapWithGraphic();
  TZetMapLayer& layer = map->LowerLayer;
  Prepare(layer, 5, 5, kGrass);
  for (int32_t y = 1; y <= 3; ++y) {
    for (int32_t x = 1; x <= 3; ++x) Lay(layer, x, y, kAutotile);
  }
  const int expected[3][3] = {{34, 20, 36}, {16, 0, 24}, {40, 28, 38}};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(layer.GetTile(x + 1, y + 1), kAutotile + expected[y][x]) << "cell " << x << "," << y;
    }
  }
  // Around a block surrounded by an autotile the graphic joins to it, every
  // cell of the block has the full shape 0.
  Prepare(layer, 5, 5, kLinked);
  for (int32_t y = 1; y <= 3; ++y) {
    for (int32_t x = 1; x <= 3; ++x) Lay(layer, x, y, kAutotile);
  }
  for (int32_t y = 1; y <= 3; ++y) {
    for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(layer.GetTile(x, y), kAutotile);
  }
}

TEST(MapEditUtils, WaterTakesCornerVariantsFromTheThirdWater) {
  auto map = MapWithGraphic();
  TZetMapLayer& layer = map->LowerLayer;
  struct CornerCase {
    std::vector<Cell> deep;  // cells of the third water around the centre
    int32_t expected;
  };
  const CornerCase cases[] = {
      // Different: upper-right, lower-right, lower-left, right, below (shape
      // 38); corner 1 for the deep water to the upper left.
      {{{0, 0}, {1, 0}, {0, 1}}, 38 + 50 * 1},
      // Without the left cell there is no corner (shape 44).
      {{{0, 0}, {1, 0}}, 44},
      // Deep water all around: shape 0 with all four corners.
      {{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 50 * 15},
  };
  for (const CornerCase& c : cases) {
    Prepare(layer, 3, 3, kGrass);
    for (const Cell& d : c.deep) layer.SetTile(d.x, d.y, kDeepWater);
    layer.PlaceAutotile(1, 1, 0, autotile_bits::kAll, true);
    EXPECT_EQ(layer.GetTile(1, 1), c.expected) << c.deep.size() << " deep cells";
  }

  // Deep water takes the corner where the shallow waters meet it.
  Prepare(layer, 3, 3, kGrass);
  layer.SetTile(1, 2, 0);
  layer.SetTile(2, 2, 0);
  layer.SetTile(2, 1, 0);
  layer.PlaceAutotile(1, 1, kDeepWater, autotile_bits::kAll, true);
  const int32_t tile = layer.GetTile(1, 1);
  EXPECT_EQ((tile - kDeepWater) / 50, 8) << "lower-right corner only";
}

TEST(MapEditUtils, MaskKeepsTheOtherBitsAndWrappingBringsCellsIntoRange) {
  auto map = MapWithGraphic();
  TZetMapLayer& layer = map->LowerLayer;
  Prepare(layer, 4, 3, kGrass);
  // Mask 0: every bit from the shape the tile carries (shape 20 = 35).
  layer.PlaceAutotile(1, 1, kAutotile + 20, 0, true);
  EXPECT_EQ(layer.GetTile(1, 1), kAutotile + 20);
  // Shape 49 counts as the plain tile.
  layer.PlaceAutotile(1, 1, kAutotile + 49, 0, true);
  EXPECT_EQ(layer.GetTile(1, 1), kAutotile);
  // apply false changes nothing.
  layer.PlaceAutotile(2, 1, kAutotile, autotile_bits::kAll, false);
  EXPECT_EQ(layer.GetTile(2, 1), kGrass);
  // Outside a non-wrapping layer nothing happens; a wrapping one wraps.
  layer.SetTile(1, 1, kGrass);
  layer.PlaceAutotileWrapped(-1, 1, kAutotile, autotile_bits::kAll, true);
  EXPECT_EQ(layer.GetTile(3, 1), kGrass);
  layer.WrapX = true;
  layer.PlaceAutotileWrapped(-1, 1, kAutotile, autotile_bits::kAll, true);
  EXPECT_EQ(layer.GetTile(3, 1), kAutotile + 46);
  // A neighbour across the wrapped edge is refreshed toward the new cell:
  // (0, 1) now has a same neighbour on its left.
  Lay(layer, 0, 1, kAutotile);
  EXPECT_EQ(layer.GetTile(0, 1), kAutotile + ShapeOfBits[0xFF & ~autotile_bits::kLeft]);
  EXPECT_EQ(layer.GetTile(3, 1), kAutotile + ShapeOfBits[0xFF & ~autotile_bits::kRight]);
}

TEST(MapEditUtils, AnchorCount) {
  EXPECT_EQ(DungeonAnchorCount(120, 120, 3), 10);
  EXPECT_EQ(DungeonAnchorCount(20, 15, 0), 5);
  EXPECT_EQ(DungeonAnchorCount(20, 15, 1'000'000), dungeon_limits::kMaxAnchors + 5);
}

// --- Generated maps

constexpr uint16_t kRock = 4000;  // an autotile, so rock takes shapes
constexpr uint16_t kWall = 5010;
constexpr uint16_t kUpperWall = 5011;
constexpr uint16_t kFloor = 5020;
constexpr uint16_t kFloorA = 5021;
constexpr uint16_t kFloorB = 5022;

std::array<uint16_t, 18> DungeonTiles() {
  std::array<uint16_t, 18> t{};
  t[0] = kRock, t[1] = kWall, t[2] = kUpperWall, t[3] = kFloor, t[4] = kFloorA, t[5] = kFloorB;
  for (int i = 6; i < 18; ++i) t[static_cast<size_t>(i)] = static_cast<uint16_t>(10000 + i);
  return t;
}

bool IsFloor(int32_t tile) {
  const int idx = TileIdToIndex(tile);
  return idx == TileIdToIndex(kFloor) || idx == TileIdToIndex(kFloorA) || idx == TileIdToIndex(kFloorB);
}

struct Case {
  int32_t mode;
  int32_t passageWidth;
  bool tallWalls;
  int32_t w, h;
};

TEST(MapEditUtils, GeneratedMapsKeepAnchorsOnConnectedFloorInsideASolidBorder) {
  const Case cases[] = {
      {0, 0, true, 40, 30},  {0, 1, false, 25, 60}, {1, 0, true, 40, 30}, {1, 1, true, 70, 20},
      {2, 0, true, 40, 30},  {2, 1, false, 33, 27}, {3, 0, true, 40, 30}, {3, 1, false, 30, 30},
      {0, 0, true, 130, 90},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 7u, 99u, 2024u}) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + " width " + std::to_string(c.w) + " seed " +
                   std::to_string(seed) + " passage width " + std::to_string(c.passageWidth));
      TZetMap map(5);
      map.PassageWidth = c.passageWidth;
      map.TallWalls = c.tallWalls;
      map.RoomWidth = 5;
      map.RoomHeight = 3;
      map.LowerLayer.Resize(c.w, c.h);
      std::vector<Cell> events = {{0, 0}, {c.w - 1, c.h - 1}, {c.w / 2, 3}, {7, c.h / 2}};
      for (const Cell& e : events) {
        TZetEventItem* event = map.Events.Append();
        event->X = e.x;
        event->Y = e.y;
      }
      TZetMapTree tree;
      tree.StartPositions.ShipMapId = 5;
      tree.StartPositions.ShipX = c.w - 4;
      tree.StartPositions.ShipY = 2;
      tree.StartPositions.BoatMapId = 6;  // another map: no anchor
      const Cell party{3, c.h - 3};

      RandomSeed(seed);
      map.LowerLayer.GenerateDungeon(false, c.mode, DungeonTiles(), &tree, &map.Events, party.x, party.y);
      const TZetMapLayer& layer = map.LowerLayer;

      // Events on the edge are anchored one cell in.
      std::vector<Cell> anchors = {{1, 1}, {c.w - 2, c.h - 2}, {c.w / 2, 3}, {7, c.h / 2}, {c.w - 4, 2}, party};
      for (const Cell& a : anchors) {
        EXPECT_TRUE(IsFloor(layer.GetTile(a.x, a.y))) << "anchor " << a.x << "," << a.y;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t x = a.x + dx, y = a.y + dy;
            if (x <= 0 || y <= 0 || x >= c.w - 1 || y >= c.h - 1) continue;
            EXPECT_TRUE(IsFloor(layer.GetTile(x, y))) << "around anchor " << a.x << "," << a.y;
          }
        }
      }
      // The border: rock on the left, right and bottom; never floor on top
      // (wall faces may stand there).
      for (int32_t x = 0; x < c.w; ++x) {
        EXPECT_FALSE(IsFloor(layer.GetTile(x, 0)));
        EXPECT_EQ(TileIdToIndex(layer.GetTile(x, c.h - 1)), TileIdToIndex(kRock));
      }
      for (int32_t y = 1; y < c.h; ++y) {
        EXPECT_EQ(TileIdToIndex(layer.GetTile(0, y)), TileIdToIndex(kRock));
        EXPECT_EQ(TileIdToIndex(layer.GetTile(c.w - 1, y)), TileIdToIndex(kRock));
      }
      // Every anchor reachable over floor from the first.
      std::vector<char> seen(static_cast<size_t>(c.w * c.h), 0);
      std::queue<Cell> open;
      open.push(anchors[0]);
      seen[static_cast<size_t>(anchors[0].x + anchors[0].y * c.w)] = 1;
      while (!open.empty()) {
        const Cell p = open.front();
        open.pop();
        const Cell next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const Cell& n : next) {
          if (n.x < 0 || n.y < 0 || n.x >= c.w || n.y >= c.h) continue;
          char& s = seen[static_cast<size_t>(n.x + n.y * c.w)];
          if (s || !IsFloor(layer.GetTile(n.x, n.y))) continue;
          s = 1;
          open.push(n);
        }
      }
      for (const Cell& a : anchors) {
        EXPECT_TRUE(seen[static_cast<size_t>(a.x + a.y * c.w)]) << "unreachable anchor " << a.x << "," << a.y;
      }
      // Above floor stands floor or a wall face, and with tall walls an upper
      // wall face over that.
      for (int32_t y = 1; y < c.h; ++y) {
        for (int32_t x = 0; x < c.w; ++x) {
          if (!IsFloor(layer.GetTile(x, y))) continue;
          const int32_t above = layer.GetTile(x, y - 1);
          ASSERT_TRUE(IsFloor(above) || above == kWall) << "above " << x << "," << y << ": " << above;
          if (above == kWall && c.tallWalls && y >= 2) {
            EXPECT_EQ(layer.GetTile(x, y - 2), kUpperWall);
          }
        }
      }
      if (!c.tallWalls) {
        for (uint16_t tile : layer.Tiles()) EXPECT_NE(tile, kUpperWall);
      }
      // Only the generator's tiles are laid; rock keeps its autotile shapes.
      std::set<int> indexes;
      for (uint16_t tile : layer.Tiles()) indexes.insert(TileIdToIndex(tile));
      const std::set<int> allowed = {TileIdToIndex(kRock),  TileIdToIndex(kWall),   TileIdToIndex(kUpperWall),
                                     TileIdToIndex(kFloor), TileIdToIndex(kFloorA), TileIdToIndex(kFloorB)};
      for (int idx : indexes) EXPECT_TRUE(allowed.count(idx)) << "index " << idx;
    }
  }
}

TEST(MapEditUtils, AMapOfWidthPlusHeight240WithThreeEventsHasTenAnchors) {
  // A layout number the generator does not know lays floor only around the
  // anchors, so each anchor shows as a lone 3 x 3 island of floor.
  for (uint32_t seed : {1u, 2u, 3u}) {
    TZetMap map(4);
    map.LowerLayer.Resize(120, 120);
    for (int32_t i = 1; i <= 3; ++i) {
      TZetEventItem* event = map.Events.Append();
      event->X = 30 * i;
      event->Y = 30 * i;
    }
    RandomSeed(seed);
    map.LowerLayer.GenerateDungeon(false, 9, DungeonTiles(), nullptr, &map.Events, -1, -1);
    // Count the islands (a solid border cuts the ones at the edge).
    std::vector<char> seen(120 * 120, 0);
    int islands = 0;
    for (int32_t i = 0; i < 120 * 120; ++i) {
      if (seen[static_cast<size_t>(i)] || !IsFloor(map.LowerLayer.Tiles()[static_cast<size_t>(i)])) continue;
      ++islands;
      std::vector<Cell> open = {{i % 120, i / 120}};
      seen[static_cast<size_t>(i)] = 1;
      while (!open.empty()) {
        const Cell p = open.back();
        open.pop_back();
        for (const Cell& n : {Cell{p.x + 1, p.y}, Cell{p.x - 1, p.y}, Cell{p.x, p.y + 1}, Cell{p.x, p.y - 1}}) {
          if (!IsFloor(map.LowerLayer.GetTile(n.x, n.y)) || seen[static_cast<size_t>(n.x + n.y * 120)]) continue;
          seen[static_cast<size_t>(n.x + n.y * 120)] = 1;
          open.push_back(n);
        }
      }
    }
    EXPECT_EQ(islands, 10) << "seed " << seed;
  }
}

TEST(MapEditUtils, UpperLayerDecorationsFollowTheObjectOptions) {
  const std::array<uint16_t, 18> tiles = DungeonTiles();
  const std::set<int32_t> object1 = {tiles[6], tiles[7], tiles[8], tiles[9]};
  const Cell party{10, 10};
  for (bool options : {false, true}) {
    std::set<int32_t> laid;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      TZetMap map(2);
      map.UpperObject2 = options;
      map.UpperObject3 = options;
      map.UpperLayer.Resize(40, 30);
      RandomSeed(seed);
      map.UpperLayer.GenerateDungeon(true, 3, tiles, nullptr, &map.Events, party.x, party.y);
      for (uint16_t tile : map.UpperLayer.Tiles()) laid.insert(tile);
      EXPECT_EQ(map.UpperLayer.GetTile(party.x, party.y), map.UpperLayer.DefaultTile)
          << "no decoration where the party arrives";
    }
    laid.erase(TZetMap::kUpperDefaultTile);
    if (!options) {
      EXPECT_EQ(laid, object1) << "only object 1 without the object options";
    } else {
      EXPECT_GT(laid.size(), object1.size()) << "objects 2 and 3 appear with their options";
    }
  }
  // A decoration whose first tiles are empty is tested against empty tiles,
  // which anchors do not stop; the party's cell still stays free.
  std::array<uint16_t, 18> sparse = tiles;
  sparse[6] = sparse[7] = sparse[8] = TZetMap::kUpperDefaultTile;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    TZetMap map(2);
    map.UpperObject2 = false;
    map.UpperObject3 = false;
    map.UpperLayer.Resize(40, 30);
    RandomSeed(seed);
    map.UpperLayer.GenerateDungeon(true, 3, sparse, nullptr, nullptr, party.x, party.y);
    EXPECT_EQ(map.UpperLayer.GetTile(party.x, party.y), map.UpperLayer.DefaultTile) << "seed " << seed;
  }
  // Other layouts leave the upper layer empty.
  TZetMap map(2);
  map.UpperLayer.Resize(20, 15);
  map.UpperLayer.SetTile(3, 3, 10005);
  map.UpperLayer.GenerateDungeon(true, 0, tiles, nullptr, nullptr, -1, -1);
  for (uint16_t tile : map.UpperLayer.Tiles()) EXPECT_EQ(tile, TZetMap::kUpperDefaultTile);
}

TEST(MapEditUtils, TinyMapsAndOffMapAnchorsStayInside) {
  for (int32_t mode = 0; mode <= 4; ++mode) {
    for (const Cell size : {Cell{1, 1}, Cell{2, 3}, Cell{3, 4}, Cell{1, 9}, Cell{9, 1}, Cell{0, 0}}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " size " + std::to_string(size.x) + "x" + std::to_string(size.y));
      TZetMap map(1);
      map.PassageWidth = 1;
      map.RoomWidth = -7;
      map.RoomHeight = 1'000'000;
      map.LowerLayer.Resize(size.x, size.y);
      map.UpperLayer.Resize(size.x, size.y);
      TZetEventItem* event = map.Events.Append();
      event->X = -40;
      event->Y = 1'000'000;
      TZetMapTree tree;
      tree.StartPositions.AirshipMapId = 1;
      tree.StartPositions.AirshipX = 500;
      tree.StartPositions.AirshipY = -500;
      RandomSeed(11);
      map.UpperLayer.GenerateDungeon(true, mode, DungeonTiles(), &tree, &map.Events, 99, 99);
      map.LowerLayer.GenerateDungeon(false, mode, DungeonTiles(), &tree, &map.Events, 99, 99);
      if (size.x > 0) {
        EXPECT_TRUE(IsFloor(map.LowerLayer.GetTile(size.x - 1, size.y - 1))) << "the party's clamped cell";
      }
    }
  }
}

}  // namespace
}  // namespace kestrel
