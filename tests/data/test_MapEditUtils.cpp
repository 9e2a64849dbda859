// Autotile placement (shapes from the eight neighbours, water corners,
// masks and wrapping) and the random dungeon generator (anchors, the four
// layouts, walls, borders and upper-layer decorations, and one fixed
// generation of each layout cell for cell).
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

// --- Fixed generations
//
// One generation per layout, cell for cell, from a fixed sequence of random
// numbers, with the two passes run as on entering the map (the upper layer,
// then the lower one, drawing from the same sequence). A model of the rules
// written apart from this code (not kept in the tree) gives the same grids;
// the note of each case names the cells that were also worked out by hand.

// Draws from a fixed linear congruential sequence: the same numbers on every
// platform, whatever the standard library's distributions do.
class FixedDraws {
 public:
  explicit FixedDraws(uint32_t seed) : state_(seed) { SetRandomSource(&FixedDraws::Draw, this); }
  ~FixedDraws() { SetRandomSource(nullptr, nullptr); }
  FixedDraws(const FixedDraws&) = delete;
  FixedDraws& operator=(const FixedDraws&) = delete;

 private:
  static int32_t Draw(int32_t n, void* context) {
    uint32_t& s = static_cast<FixedDraws*>(context)->state_;
    s = s * 1103515245u + 12345u;
    return static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(n));
  }
  uint32_t state_;
};

// Plain (non-autotile) generator tiles, so that each cell reads as one
// character: rock '#', wall face '=', upper wall face '^', floor '.', floor
// variants ',' and ':'; upper objects 1, 2 and 3 are 'a'..'d', 'e'..'h' and
// 'i'..'l' (upper-left, upper-right, lower-left, lower-right), the empty
// upper tile ' '.
constexpr uint16_t kFirstObjectTile = 10001;

std::array<uint16_t, 18> PlainLowerTiles() {
  std::array<uint16_t, 18> t{};
  for (size_t i = 0; i < 6; ++i) t[i] = static_cast<uint16_t>(5000 + i);
  return t;
}

std::array<uint16_t, 18> PlainUpperTiles() {
  std::array<uint16_t, 18> t{};
  for (size_t i = 6; i < 18; ++i) t[i] = static_cast<uint16_t>(kFirstObjectTile + (i - 6));
  return t;
}

std::vector<std::string> Rows(const TZetMapLayer& layer) {
  static const char kLower[] = "#=^.,:";
  std::vector<std::string> rows;
  for (int32_t y = 0; y < layer.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < layer.Width(); ++x) {
      const int32_t tile = layer.GetTile(x, y);
      char c = '?';
      if (tile >= 5000 && tile < 5006) c = kLower[tile - 5000];
      if (tile == TZetMap::kUpperDefaultTile) c = ' ';
      if (tile >= kFirstObjectTile && tile < kFirstObjectTile + 12) {
        c = static_cast<char>('a' + (tile - kFirstObjectTile));
      }
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

struct FixedGeneration {
  const char* what;
  uint32_t seed;
  int32_t mode, width, height;
  int32_t passageWidth, roomWidth, roomHeight;
  bool solidBorder, tallWalls, floorVariant1, floorVariant2, upperObjects;
  std::vector<Cell> events;
  Cell ship;  // the ship's start on this map; x < 0: none
  Cell party;
  std::vector<std::string> upper;  // empty: the upper layer stays empty
  std::vector<std::string> lower;
};

TEST(MapEditUtils, FixedGenerationsOfEveryLayout) {
  const FixedGeneration cases[] = {
      // Anchors (1,6) (12,2) (3,7) (3,9) (3,9) (4,2): the event on column 0
      // is anchored at (1,6), the ship's start at (12,2), the party at (3,9)
      // and a random one on it again. By hand: the first passage (1,6) ->
      // (12,2) runs along row 6 and draws 15 at (2,6), (3,6) and (10,6); the
      // last of them is the branch point, so the second passage starts at
      // (10,6) and opens (10,7) on its way down. (4,4), (4,5), (5,4), (5,5),
      // (11,4) and (11,5) are floor as two rock cells between floors; (6..10,5)
      // are wall faces and (6..10,4) upper faces, with rock at row 3 above
      // them; (1..2,4) and (1..2,3) the same over the event's anchor; row 0
      // has only plain faces over row 1. Floor draws: row 1 gives 0 14 3 and 12 11 3 (variant
      // 1 at (5,1) and (13,1)), (2,5) draws 4 (variant 2).
      {"passages", 94, 0, 16, 12, 0, 4, 2, true, true, true, true, false, {{0, 6}}, {12, 2}, {3, 9},
       {},
       {"###===#####===##",
        "###..,#####..,##",
        "###..,#####...##",
        "#^^.:.#####...##",
        "#==...^^^^^.:###",
        "#.:...=====..###",
        "#.:,,.:,:..,.###",
        "#.,.....:..#####",
        "##,..###########",
        "##,..###########",
        "##,..###########",
        "################"}},
      // Anchors (11,1) (18,4) (14,3) (18,3) (2,7) (1,4); the event on row 0
      // is anchored at (11,1). By hand: the first path runs along row 1 and
      // down column 18 to (18,3), so the path from anchor 3 meets that mark on
      // its first cell and cuts a room there first (draws 0 0 0 0: columns
      // 16..19, the right edge min(20, 19), rows 2..4). The room around
      // (11,1) draws 1 1 0 1: columns 8..13, rows 0..3; without a solid
      // border row 0 keeps it, and (7,0) is a wall face over (7,1), which
      // widening took from (8,1) (row 0 itself is not widened). The room
      // around (18,4) draws 0 1 0 1: columns 16..19, rows 2..6, and widening
      // adds (15,6). Row 0's floor draws 11 14 2 7 8 2 give variant 1 at
      // (10,0) and (13,0); (3,1) draws 4 and stays floor (variant 2 is off).
      {"caves", 32, 1, 20, 10, 1, 5, 2, false, false, true, false, false, {{11, 0}}, {-1, -1}, {2, 7},
       {},
       {"#===###=..,..,======",
        "=,..===.....,.......",
        "......,,...,.....,..",
        "......,......,.....,",
        ",.....#####..,.,....",
        "..,...#####..,...,..",
        "...,..#########.....",
        "......##############",
        "....,,##############",
        ",.....##############"}},
      // Tall walls, passage width 0: vertical step 8. By hand: the walker from
      // (1,9) draws 7 (its heading, right: (1..4,9)), 0 (up: (5,9) to (5,2),
      // eight cells), then 2, a reversal turned clockwise to left, which ends
      // on painted (5,1); the walker from (13,9) draws 4 (left: (13..10,9))
      // then 1, a reversal turned to down: (9,9) to (9,13) until the ring.
      // The walker from (1,13) draws 3 on its first move and ends. Without a
      // solid border the anchor (1,4) opens (0,3..5), under a wall face and an
      // upper face at (0,2) and (0,1). The first passage (5,5) -> (1,4) is of
      // shape H and its last horizontal cell (5,4) became the branch point.
      {"maze, tall walls", 22, 2, 17, 15, 0, 4, 2, false, true, false, true, false, {}, {-1, -1}, {5, 5},
       {},
       {"#=============###",
        "^.............###",
        "=.......#########",
        "........#^^^#####",
        "........^===#####",
        "........=:..#####",
        "##.....:....#####",
        "#^....###...^^###",
        "#=...:###...==###",
        "#.....###.....###",
        "#####.###.###.###",
        "#####.###.###.###",
        "#####.###.###.###",
        "#####.###.###.###",
        "#################"}},
      // Passage width 1 without tall walls: vertical step 5. By hand: the
      // walker from (1,9) draws 6 (up: (1,9) to (1,5), five cells) then 3
      // (left: (1,4), then the ring); widening takes (1,3) from (1,4) and
      // (1,2) is the one-cell gap under row 1's floor. The walker from (13,6)
      // runs left to (10,6), down (9,6..10), right (9..12,11) and up
      // (13,11..7); widening copies that column to column 12 but not further:
      // (11,7) and (11,8) stay rock, each pass reading the cells as they were.
      // Without a solid border the anchor (13,2) opens (14,1..3), while column
      // 0 stays rock: widening never writes it.
      {"maze, passage width", 2, 2, 15, 13, 1, 4, 2, false, false, false, false, false, {}, {-1, -1}, {6, 6},
       {},
       {"#==============",
        "#..............",
        "#.##...........",
        "#.##.....###...",
        "#.##.....===..#",
        "#.##..........#",
        "#.##..........#",
        "#.##......##..#",
        "#.##...#..##..#",
        "#.##...#..==..#",
        "####...#......#",
        "########......#",
        "###############"}},
      // Upper anchors (2,3) (8,3) (3,2) (8,3) (11,5). By hand: object 1's
      // draw sets the flag at (6,1) and object 2's at (10,1), and both blocks
      // are free; at (1,3) object 1's draw sets it again, but the block would
      // take (2,3), an anchor, so the flag is cleared and nothing is laid
      // until object 3's draw sets it at (9,4). Lower: floor from row 1 (wall
      // height 1), the border taken back; row 1's floor draws 12 3 2 1 2 1 10
      // 2 3 0 3 1 give ". , , , , , . , , . , ,".
      {"open floor", 16, 3, 14, 9, 0, 4, 2, true, false, true, true, true, {}, {-1, -1}, {2, 3},
       {"              ",
        "      ab  ef  ",
        "      cd  gh  ",
        "              ",
        "         ij   ",
        "         kl   ",
        "              ",
        "              ",
        "              "},
       {"#============#",
        "#.,,,,,.,,.,,#",
        "#..........,.#",
        "#.,.,..,.,.,:#",
        "#....:.......#",
        "#..:....,....#",
        "#:.:...,..:.,#",
        "#.......:,..,#",
        "##############"}},
  };
  for (const FixedGeneration& c : cases) {
    SCOPED_TRACE(c.what);
    TZetMap map(5);
    map.PassageWidth = c.passageWidth;
    map.RoomWidth = c.roomWidth;
    map.RoomHeight = c.roomHeight;
    map.SolidBorder = c.solidBorder;
    map.TallWalls = c.tallWalls;
    map.FloorVariant1 = c.floorVariant1;
    map.FloorVariant2 = c.floorVariant2;
    map.UpperObject2 = c.upperObjects;
    map.UpperObject3 = c.upperObjects;
    map.LowerLayer.Resize(c.width, c.height);
    map.UpperLayer.Resize(c.width, c.height);
    for (const Cell& e : c.events) {
      TZetEventItem* event = map.Events.Append();
      event->X = e.x;
      event->Y = e.y;
    }
    TZetMapTree tree;
    if (c.ship.x >= 0) {
      tree.StartPositions.ShipMapId = 5;
      tree.StartPositions.ShipX = c.ship.x;
      tree.StartPositions.ShipY = c.ship.y;
    }
    FixedDraws draws(c.seed);
    map.UpperLayer.GenerateDungeon(true, c.mode, PlainUpperTiles(), &tree, &map.Events, c.party.x, c.party.y);
    map.LowerLayer.GenerateDungeon(false, c.mode, PlainLowerTiles(), &tree, &map.Events, c.party.x, c.party.y);
    const std::vector<std::string> emptyUpper(static_cast<size_t>(c.height),
                                              std::string(static_cast<size_t>(c.width), ' '));
    EXPECT_EQ(Rows(map.UpperLayer), c.upper.empty() ? emptyUpper : c.upper);
    EXPECT_EQ(Rows(map.LowerLayer), c.lower);
  }
}

}  // namespace
}  // namespace kestrel
