// Autotile placement by the 8-neighbour rule and the random dungeon
// generator, both operations of TZetMapLayer.
#include "data/MapEditUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "data/GameRandom.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"

namespace kestrel {

// Indexed by the eight neighbour bits that PlaceAutotile collects; the entry is added to an
// autotile's base id to choose its shape.
const std::array<uint8_t, 256> ShapeOfBits = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  // 0
    16, 16, 17, 17, 18, 18, 19, 19, 16, 16, 17, 17, 18, 18, 19, 19,  // 16
    20, 20, 20, 20, 21, 21, 21, 21, 22, 22, 22, 22, 23, 23, 23, 23,  // 32
    34, 34, 34, 34, 35, 35, 35, 35, 34, 34, 34, 34, 35, 35, 35, 35,  // 48
    24, 26, 24, 26, 24, 26, 24, 26, 25, 27, 25, 27, 25, 27, 25, 27,  // 64
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32,  // 80
    36, 36, 36, 36, 36, 36, 36, 36, 37, 37, 37, 37, 37, 37, 37, 37,  // 96
    42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42,  // 112
    28, 29, 30, 31, 28, 29, 30, 31, 28, 29, 30, 31, 28, 29, 30, 31,  // 128
    40, 40, 41, 41, 40, 40, 41, 41, 40, 40, 41, 41, 40, 40, 41, 41,  // 144
    33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33,  // 160
    43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43,  // 176
    38, 39, 38, 39, 38, 39, 38, 39, 38, 39, 38, 39, 38, 39, 38, 39,  // 192
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,  // 208
    45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45,  // 224
    46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46,  // 240
};

// Read in PlaceAutotile to recover the neighbour bits of the shape a cell already has, so that
// bits outside the update mask stay as they were.
const std::array<uint8_t, 50> BitsOfShape = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  25,
    27,  29,  31,  35,  39,  43,  47,  70,  78,  71,  79,  140, 141, 142, 143, 95,
    175, 59,  63,  103, 111, 206, 207, 157, 159, 127, 191, 223, 239, 255, 0,   0,  0,
};

namespace {

constexpr int32_t kFirstLowerTile = 5000;  // ids below are autotiles (with a shape)
constexpr int32_t kShapesPerAutotile = 50;
constexpr int32_t kWaterCornerStep = 50;  // water: base + 50 x corner variant + shape
constexpr int kLastWaterIndex = 2;        // table indexes 0..2 are the three waters
constexpr int kFirstAutotileIndex = 6;    // below: water and animated tiles, which join each other

// The eight neighbours of a cell in bit order, each with the bits of its own
// shape that face the cell: the ones it recomputes when the cell changes.
struct Neighbour {
  int32_t dx, dy;
  uint8_t bit;
  uint8_t facingMask;
};
// Example: the left neighbour (-1, 0) has the cell on its right, so its facing mask 0x46 is
// kUpperRight | kLowerRight | kRight. The upper-left neighbour sees the cell only at its lower
// right, so its mask is 0x04.
constexpr Neighbour kNeighbours[] = {
    {-1, -1, autotile_bits::kUpperLeft, 0x04}, {1, -1, autotile_bits::kUpperRight, 0x08},
    {1, 1, autotile_bits::kLowerRight, 0x01},  {-1, 1, autotile_bits::kLowerLeft, 0x02},
    {-1, 0, autotile_bits::kLeft, 0x46},       {0, -1, autotile_bits::kAbove, 0x8C},
    {1, 0, autotile_bits::kRight, 0x19},       {0, 1, autotile_bits::kBelow, 0x23},
};

// A modulo that also maps negatives into 0..size-1: with size 20, -1 gives 19 and 41 gives 1. size
// must be positive.
int32_t WrapInto(int32_t v, int32_t size) {
  const int32_t r = v % size;
  return r < 0 ? r + size : r;
}

}  // namespace

// Negative counts give no anchors; counts above kMaxAnchors are cut to it.
int32_t DungeonEventAnchors(int32_t eventCount) { return std::clamp(eventCount, 0, dungeon_limits::kMaxAnchors); }

int32_t DungeonAnchorCount(int32_t width, int32_t height, int32_t eventCount) {
  // Negative sizes count as 0, and the sum is taken in 64 bits so that it cannot overflow.
  // Example: a 120 x 90 map with 7 events gives 210 / 100 = 2, plus 7, plus 5, which is 14
  // anchors.
  const int64_t size = std::max(int64_t{width}, int64_t{0}) + std::max(int64_t{height}, int64_t{0});
  const auto extra = static_cast<int32_t>(std::min<int64_t>(size / 100, dungeon_limits::kMaxAnchors));
  return extra + DungeonEventAnchors(eventCount) + 5;
}

// --- Autotile placement

void TZetMapLayer::PlaceAutotile(int32_t x, int32_t y, int32_t tile, uint8_t mask, bool apply) {
  // Cells outside the layer and negative tile ids are ignored.
  if (x < 0 || x >= width_ || y < 0 || y >= height_ || tile < 0) return;
  // Shape 49 stands for the plain autotile.
  if (tile < kFirstLowerTile && tile % kShapesPerAutotile == 49) tile -= 49;
  if (!apply) return;

  const int idx = TileIdToIndex(tile);
  // keep holds the bits of the shape the passed id already carries. Ids from kFirstLowerTile up
  // have no shape and keep nothing.
  const uint8_t keep = tile < kFirstLowerTile ? BitsOfShape[static_cast<size_t>(tile % kShapesPerAutotile)] : 0;
  const MapChipSetGraphic* graphic = Owner != nullptr ? Owner->ChipSetGraphic() : nullptr;

  int neighbourIndex[8];
  uint8_t different = 0;
  // A neighbour counts as the same when it lies off the layer (-1), has the same index, is linked
  // to this autotile by the chip set graphic, or when both indexes are below kFirstAutotileIndex.
  // Any other neighbour sets its bit.
  for (int i = 0; i < 8; ++i) {
    const Neighbour& nb = kNeighbours[i];
    const int n = TileIdToIndex(GetTile(x + nb.dx, y + nb.dy));
    neighbourIndex[i] = n;
    const bool same = n == -1 || n == idx || (graphic != nullptr && graphic->LinkedAutoTile(n) == idx) ||
                      (idx < kFirstAutotileIndex && n < kFirstAutotileIndex);
    if (!same) different |= nb.bit;
  }
  // Bits inside mask are recomputed and the rest come from the current shape. With mask 0x46, only
  // the upper-right, lower-right and right bits can change.
  const uint8_t bits = static_cast<uint8_t>((different & mask) | (keep & ~mask));

  int32_t result = TileIndexToId(idx);
  // Only autotile ids take a shape offset; ids from kFirstLowerTile up are written back as their
  // base id.
  if (result < kFirstLowerTile) result += ShapeOfBits[bits];

  // Water also picks one of 16 corner variants. For shallow water, a side counts when that
  // neighbour is deep water, and a diagonal counts when its bit is clear. For deep water, a
  // direction counts when that neighbour is shallow or off the layer.
  if (idx >= 0 && idx <= kLastWaterIndex) {
    // Neighbour order in kNeighbours: UL, UR, LR, LL, L, A, R, B.
    bool ul, ur, lr, ll, l, a, r, b;
    if (idx < kLastWaterIndex) {
      const auto deep = [&](int i) { return neighbourIndex[i] == kLastWaterIndex; };
      l = deep(4), a = deep(5), r = deep(6), b = deep(7);
      ul = (bits & autotile_bits::kUpperLeft) == 0;
      ur = (bits & autotile_bits::kUpperRight) == 0;
      lr = (bits & autotile_bits::kLowerRight) == 0;
      ll = (bits & autotile_bits::kLowerLeft) == 0;
    } else {
      // Beyond the edge of the layer (index -1) counts as shallow water too.
      const auto shallow = [&](int i) { return neighbourIndex[i] < kLastWaterIndex; };
      ul = shallow(0), ur = shallow(1), lr = shallow(2), ll = shallow(3);
      l = shallow(4), a = shallow(5), r = shallow(6), b = shallow(7);
    }
    // A corner needs its diagonal and both sides next to it. Upper-left plus upper-right gives
    // corner 3, which adds 150 to the id.
    int32_t corner = 0;
    if (ul && a && l) corner += 1;
    if (ur && a && r) corner += 2;
    if (ll && b && l) corner += 4;
    if (lr && b && r) corner += 8;
    result += kWaterCornerStep * corner;
  }
  // Writing only on a change keeps SetTile away from cells that already match.
  if (result != GetTile(x, y)) SetTile(x, y, static_cast<uint16_t>(result));
}

void TZetMapLayer::PlaceAutotileWrapped(int32_t x, int32_t y, int32_t tile, uint8_t mask, bool apply) {
  // Wrapping applies only along the axes the layer wraps. On other axes, out-of-range coordinates
  // pass through for PlaceAutotile to drop.
  if (WrapX && width_ > 0) x = WrapInto(x, width_);
  if (WrapY && height_ > 0) y = WrapInto(y, height_);
  PlaceAutotile(x, y, tile, mask, apply);
}

void TZetMapLayer::PlaceAutotileAt(int32_t x, int32_t y) {
  // The cell gets AutotileBase with all eight bits recomputed. Then each neighbour whose tile id
  // is 0 or more is recomputed with its own tile, but only on the bits that face this cell.
  PlaceAutotile(x, y, AutotileBase, autotile_bits::kAll, true);
  for (const Neighbour& nb : kNeighbours) {
    const int32_t tile = GetTile(x + nb.dx, y + nb.dy);
    if (tile >= 0) PlaceAutotileWrapped(x + nb.dx, y + nb.dy, tile, nb.facingMask, true);
  }
}

// --- Random dungeon generator

namespace {

// Indexes into the 18-entry tile table given to GenerateDungeon. Each object slot begins a run of
// four tiles for a 2 x 2 decoration.
enum GeneratorSlot {
  kRock = 0,
  kWallFace = 1,
  kUpperWallFace = 2,
  kFloor = 3,
  kFloorVariant1 = 4,
  kFloorVariant2 = 5,
  kObject1 = 6,
  kObject2 = 10,
  kObject3 = 14,
};

// Room marks are 30000 + the path's number, in 32 bits so that any number of
// anchors fits; untouched cells carry a value no mark can take.
constexpr int32_t kUntouched = -1;
constexpr int32_t kFirstRoomMark = 30000;

struct Point {
  int32_t x, y;
};

// The generator's settings of the owner map (defaults without one).
struct Settings {
  int32_t passageWidth = 0;
  int32_t roomWidth = 4;
  int32_t roomHeight = 2;
  bool solidBorder = true;
  bool tallWalls = true;
  bool floorVariant1 = true;
  bool floorVariant2 = true;
  bool upperObject2 = true;
  bool upperObject3 = true;
  int32_t mapId = 0;
};

// Without an owner map the defaults apply and the map ID stays 0, so no vehicle start position can
// match it.
Settings SettingsOf(const TZetMap* map) {
  Settings s;
  if (map == nullptr) return s;
  s.passageWidth = map->PassageWidth;
  s.roomWidth = map->RoomWidth;
  s.roomHeight = map->RoomHeight;
  s.solidBorder = map->SolidBorder;
  s.tallWalls = map->TallWalls;
  s.floorVariant1 = map->FloorVariant1;
  s.floorVariant2 = map->FloorVariant2;
  s.upperObject2 = map->UpperObject2;
  s.upperObject3 = map->UpperObject3;
  s.mapId = map->ID;
  return s;
}

class DungeonBuilder {
 public:
  // q_ and r_ are sized width x height and start as rock (0) and kUntouched. w_ and h_ are read
  // once here, so the layer's size must not change while building.
  DungeonBuilder(TZetMapLayer& layer, const std::array<uint16_t, 18>& tiles, const Settings& settings)
      : layer_(layer),
        tiles_(tiles),
        s_(settings),
        w_(layer.Width()),
        h_(layer.Height()),
        q_(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0),
        r_(q_.size(), kUntouched) {
    // Room half-sizes beyond the map change nothing but the time taken.
    s_.roomWidth = std::clamp(s_.roomWidth, 0, 2 * w_);
    s_.roomHeight = std::clamp(s_.roomHeight, 0, 2 * h_);
  }

  void MakeAnchors(const TZetMapTree* mapTree, const TZetEvent* events, int32_t partyX, int32_t partyY);
  void BuildUpper();
  void BuildLower(int32_t mode);

 private:
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < w_ && y >= 0 && y < h_; }
  size_t At(int32_t x, int32_t y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * w_; }
  // Reads outside the map give 0 (rock) and writes there are dropped, so the passes below may step
  // one cell past an edge.
  uint16_t Q(int32_t x, int32_t y) const { return Inside(x, y) ? q_[At(x, y)] : 0; }
  void SetQ(int32_t x, int32_t y, uint16_t v) {
    if (Inside(x, y)) q_[At(x, y)] = v;
  }
  uint16_t Floor() const { return tiles_[kFloor]; }
  int32_t WallHeight() const { return s_.tallWalls ? 2 : 1; }
  // Needs w_ and h_ of at least 1, which GenerateDungeon checks before building.
  Point Clamped(int32_t x, int32_t y) const { return {std::clamp(x, 0, w_ - 1), std::clamp(y, 0, h_ - 1)}; }

  void TryObject(int32_t x, int32_t y, int first, bool ownTiles, bool& flag);
  void Passages();
  void Caves();
  void CutRoom(int32_t x, int32_t y, int32_t mark);
  void Maze();
  void Walk(int32_t x, int32_t y, int heading, int32_t hStep, int32_t vStep);
  void SetRing(uint16_t v);
  // Goes through PlaceAutotileAt so that the neighbours' shapes follow the new tile.
  void Lay(int32_t x, int32_t y, uint16_t tile) {
    layer_.AutotileBase = tile;
    layer_.PlaceAutotileAt(x, y);
  }
  void Finish();

  TZetMapLayer& layer_;
  const std::array<uint16_t, 18>& tiles_;
  Settings s_;
  int32_t w_, h_;
  std::vector<uint16_t> q_;  // the cells chosen; 0 = rock
  std::vector<int32_t> r_;   // room marks; kUntouched where none
  std::vector<Point> anchors_;
  bool hasParty_ = false;
  Point party_{-1, -1};
};

void DungeonBuilder::MakeAnchors(const TZetMapTree* mapTree, const TZetEvent* events, int32_t partyX,
                                 int32_t partyY) {
  // The count is 0 without events, so events is dereferenced only when it is non-null.
  const int32_t eventCount = DungeonEventAnchors(events != nullptr ? events->Count() : 0);
  const int32_t count = DungeonAnchorCount(w_, h_, eventCount);
  anchors_.assign(static_cast<size_t>(count), Point{0, 0});
  for (int32_t i = 0; i < eventCount; ++i) {
    const TZetEventItem* event = events->GetByIndex(i);
    Point p = Clamped(event->X, event->Y);
    // Event anchors are pushed one cell in from each edge: x = 0 becomes 1, and x = w-1 becomes
    // w-2. Clamped then pulls the point back inside on maps narrower than 3.
    if (p.x == 0) p.x = 1;
    if (p.x == w_ - 1) p.x = w_ - 2;
    if (p.y == 0) p.y = 1;
    if (p.y == h_ - 1) p.y = h_ - 2;
    anchors_[static_cast<size_t>(i)] = Clamped(p.x, p.y);
  }
  for (int32_t i = eventCount; i < count; ++i) {
    // Random anchors fall in x 1..w-2 and y 2..h-2. On tiny maps, max(…, 1) keeps n positive and
    // Clamped keeps the point inside.
    const int32_t x = Random(std::max(w_ - 2, 1)) + 1;
    const int32_t y = Random(std::max(h_ - 3, 1)) + 2;
    anchors_[static_cast<size_t>(i)] = Clamped(x, y);
  }
  if (mapTree != nullptr) {
    const TZetMapStartPosition& start = mapTree->StartPositions;
    for (int kind = TZetMapStartPosition::kBoat; kind <= TZetMapStartPosition::kAirship; ++kind) {
      // A vehicle start counts only when it is set (map id not 0) and lies on this map; it
      // overwrites slot eventCount + kind.
      if (start.MapId(kind) == 0 || start.MapId(kind) != s_.mapId) continue;
      anchors_[static_cast<size_t>(eventCount + kind)] = Clamped(start.X(kind), start.Y(kind));
    }
  }
  // A negative partyX means there is no party. Otherwise the party position overwrites slot
  // eventCount.
  if (partyX >= 0) {
    party_ = Clamped(partyX, partyY);
    hasParty_ = true;
    anchors_[static_cast<size_t>(eventCount)] = party_;
  }
  // Each slot is swapped with a random one, so the order in which Passages and Caves join the
  // anchors is random.
  for (int32_t j = 0; j < count; ++j) {
    std::swap(anchors_[static_cast<size_t>(j)], anchors_[static_cast<size_t>(Random(count))]);
  }
}

// One try of a 2 x 2 decoration at (x, y): tiles first..first+3 (upper-left,
// upper-right, lower-left, lower-right). `ownTiles`: each further cell is
// tested with its own tile, else with the tile of the cell before it.
void DungeonBuilder::TryObject(int32_t x, int32_t y, int first, bool ownTiles, bool& flag) {
  const Point cells[4] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
  // flag carries over between calls. A Random hit in BuildUpper sets it, any blocked cell clears
  // it, and it stays set after a placement. The first cell must be rock; each other cell may
  // already be taken only when the tile tested there is the layer's DefaultTile.
  if (Q(x, y) != 0) flag = false;
  for (int i = 1; i < 4; ++i) {
    const uint16_t tested = tiles_[static_cast<size_t>(first + (ownTiles ? i : i - 1))];
    if (Q(cells[i].x, cells[i].y) != 0 && tested != layer_.DefaultTile) flag = false;
  }
  if (hasParty_) {
    // The party arrives on its cell: no decoration may cover it.
    for (const Point& c : cells) {
      if (c.x == party_.x && c.y == party_.y) flag = false;
    }
  }
  if (!flag) return;
  // A placed object goes both to the layer and to q_, so later tries that overlap it find those
  // cells taken.
  for (int i = 0; i < 4; ++i) {
    const uint16_t tile = tiles_[static_cast<size_t>(first + i)];
    layer_.SetTile(cells[i].x, cells[i].y, tile);
    SetQ(cells[i].x, cells[i].y, tile);
  }
}

void DungeonBuilder::BuildUpper() {
  // The upper layer starts filled, and anchors are marked 1 in q_ so that no object's upper-left
  // tile lands on one.
  layer_.Fill();
  // Q and R start cleared (the constructor).
  for (const Point& a : anchors_) SetQ(a.x, a.y, 1);
  bool flag = false;
  // Rows start at the wall height, and x stops at w-3 and y at h-3, so a block's lower-right cell
  // stays off the last row and column.
  for (int32_t y = WallHeight(); y <= h_ - 3; ++y) {
    for (int32_t x = 1; x <= w_ - 3; ++x) {
      // Chances per cell are 1 in 32 for the first object, and 1 in 64 and 1 in 128 for the others
      // when they are enabled. All three tries share one flag.
      if (Random(32) == 0) flag = true;
      TryObject(x, y, kObject1, false, flag);
      if (s_.upperObject2) {
        if (Random(64) == 0) flag = true;
        TryObject(x, y, kObject2, true, flag);
      }
      if (s_.upperObject3) {
        if (Random(128) == 0) flag = true;
        TryObject(x, y, kObject3, false, flag);
      }
    }
  }
}

void DungeonBuilder::Passages() {
  const uint16_t floor = Floor();
  // hrun lays a row from one end to the other, both ends included. Given a branch pointer, it
  // picks each cell as the next start with chance 1 in 16, and the last hit wins.
  const auto hrun = [&](int32_t row, int32_t from, int32_t to, Point* branch) {
    const int32_t step = from <= to ? 1 : -1;
    for (int32_t x = from;; x += step) {
      SetQ(x, row, floor);
      if (branch != nullptr && Random(16) == 15) *branch = {x, row};
      if (x == to) break;
    }
  };
  const auto vrun = [&](int32_t column, int32_t from, int32_t to) {
    for (int32_t y = std::min(from, to); y <= std::max(from, to); ++y) SetQ(column, y, floor);
  };
  // Consecutive anchors are joined by L-shaped runs. An aligned pair always takes the
  // horizontal-first shape, which then lays only the straight line between them.
  Point start = anchors_.empty() ? Point{0, 0} : anchors_[0];
  for (size_t j = 0; j + 1 < anchors_.size(); ++j) {
    const Point target = anchors_[j + 1];
    Point branch = target;
    bool shapeH = start.x == target.x || start.y == target.y;
    if (!shapeH) shapeH = Random(2) == 0;
    Point chosen{-1, -1};
    if (shapeH) {
      if (start.x >= target.x) {
        hrun(target.y, target.x, start.x, &chosen);
        vrun(start.x, start.y, target.y);
      } else {
        hrun(start.y, start.x, target.x, &chosen);
        vrun(target.x, start.y, target.y);
      }
      // Only the horizontal-first shape can branch: the next pair's run then starts from a random
      // cell on this run instead of at the target.
      if (chosen.x >= 0) branch = chosen;
    } else if (start.x >= target.x) {
      hrun(start.y, start.x, target.x, nullptr);
      vrun(target.x, start.y, target.y);
    } else {
      vrun(start.x, start.y, target.y);
      hrun(target.y, start.x, target.x, nullptr);
    }
    start = branch;
  }
}

void DungeonBuilder::CutRoom(int32_t x, int32_t y, int32_t mark) {
  // The room spans roomWidth/2 plus 0 or 1 on each side, clipped to the map. For example, x = 10
  // with roomWidth 4 gives a left edge of 8 or 7 and a right edge of 12 or 13.
  const int32_t left = std::max(0, x - Random(2) - s_.roomWidth / 2);
  const int32_t top = std::max(0, y - Random(2) - s_.roomHeight / 2);
  const int32_t right = std::min(Random(2) + s_.roomWidth / 2 + x, w_ - 1);
  const int32_t bottom = std::min(Random(2) + s_.roomHeight / 2 + y, h_ - 1);
  for (int32_t cy = top; cy <= bottom; ++cy) {
    for (int32_t cx = left; cx <= right; ++cx) r_[At(cx, cy)] = mark;
  }
}

void DungeonBuilder::Caves() {
  const auto visit = [&](int32_t x, int32_t y, int32_t mark) {
    int32_t& cell = r_[At(x, y)];
    // Where a path enters a cell already marked by another path, a room is cut around that
    // crossing.
    if (cell != kUntouched && cell != mark) CutRoom(x, y, mark);
    cell = mark;
  };
  for (size_t j = 0; j + 1 < anchors_.size(); ++j) {
    const int32_t mark = kFirstRoomMark + static_cast<int32_t>(j);
    const Point a = anchors_[j];
    const Point b = anchors_[j + 1];
    const int32_t sx = a.x < b.x ? 1 : -1;
    // The path runs along a's row, then b's column, stopping just before b; the rooms cut at every
    // anchor below cover the endpoints.
    for (int32_t x = a.x; x != b.x; x += sx) visit(x, a.y, mark);
    const int32_t sy = a.y < b.y ? 1 : -1;
    for (int32_t y = a.y; y != b.y; y += sy) visit(b.x, y, mark);
  }
  for (size_t j = 0; j < anchors_.size(); ++j) {
    CutRoom(anchors_[j].x, anchors_[j].y, kFirstRoomMark + static_cast<int32_t>(j));
  }
  for (size_t i = 0; i < q_.size(); ++i) {
    // Every marked cell becomes floor; the marks serve only to find crossings.
    if (r_[i] != kUntouched) q_[i] = Floor();
  }
}

void DungeonBuilder::SetRing(uint16_t v) {
  for (int32_t x = 0; x < w_; ++x) {
    SetQ(x, 0, v);
    SetQ(x, h_ - 1, v);
  }
  for (int32_t y = 0; y < h_; ++y) {
    SetQ(0, y, v);
    SetQ(w_ - 1, y, v);
  }
}

// Headings: 0 up, 1 right, 2 down, 3 left.
void DungeonBuilder::Walk(int32_t x, int32_t y, int heading, int32_t hStep, int32_t vStep) {
  constexpr int32_t dx[] = {0, 1, 0, -1};
  constexpr int32_t dy[] = {-1, 0, 1, 0};
  int previous = -1;
  for (;;) {
    // Random(8) gives 4..7 half the time, which keeps the heading. The first move must follow the
    // heading or the walk ends at once, a chance of 5 in 8. Later, a move straight back is turned
    // a quarter clockwise.
    int d = Random(8);
    if (d >= 4) d = heading;
    if (previous < 0) {
      if (d != heading) return;
    } else if (d == (previous + 2) % 4) {
      d = (d + 1) % 4;
    }
    // Horizontal moves go hStep cells and vertical ones vStep. A walk stops at the edge or at the
    // first cell already set, so walls between earlier walks stay intact.
    const int32_t step = d % 2 == 1 ? hStep : vStep;
    for (int32_t i = 0; i < step; ++i) {
      if (!Inside(x, y) || Q(x, y) != 0) return;
      SetQ(x, y, Floor());
      x += dx[d];
      y += dy[d];
    }
    previous = d;
  }
}

void DungeonBuilder::Maze() {
  // A floor ring makes the walks stop at the border; it is turned back to rock at the end.
  SetRing(Floor());
  constexpr int32_t hStep = 4;
  const int32_t vStep = s_.tallWalls ? (s_.passageWidth > 0 ? 6 : 8) : (s_.passageWidth > 0 ? 5 : 6);
  for (int32_t y = 1; y < h_ - 1; y += vStep) {
    Walk(1, y, 1, hStep, vStep);
    // Right-hand walks start on the last column of the 4-cell grid: width 31 gives 29 / 4 * 4 + 1
    // = 29.
    Walk((w_ - 2) / 4 * 4 + 1, y, 3, hStep, vStep);
  }
  for (int32_t x = 1; x < w_ - 1; x += 4) {
    Walk(x, 1, 2, hStep, vStep);
    Walk(x, (h_ - 2) / 4 * 4 + 1, 0, hStep, vStep);
  }
  // The anchors are then joined by passages laid over the maze.
  Passages();
  SetRing(0);
}

void DungeonBuilder::BuildLower(int32_t mode) {
  const uint16_t rock = tiles_[kRock];
  // q_ is cleared and the whole layer set to rock before any layout, so every mode starts alike.
  std::fill(q_.begin(), q_.end(), uint16_t{0});
  for (int32_t y = 0; y < h_; ++y) {
    for (int32_t x = 0; x < w_; ++x) layer_.SetTile(x, y, rock);
  }
  switch (mode) {
    case 0: Passages(); break;
    case 1: Caves(); break;
    case 2: Maze(); break;
    case 3:
      // Mode 3 opens the whole map below the wall rows, leaving column 0 and the top rows as rock.
      for (int32_t y = WallHeight(); y < h_; ++y) {
        for (int32_t x = 1; x < w_; ++x) SetQ(x, y, Floor());
      }
      break;
    default: break;  // an unknown layout: rock with floor at the anchors
  }
  Finish();
}

void DungeonBuilder::Finish() {
  const uint16_t floor = Floor();
  // Every cell is first placed as the rock autotile, so rock shapes are right before floors are
  // laid over them.
  layer_.AutotileBase = tiles_[kRock];
  for (int32_t y = 0; y < h_; ++y) {
    for (int32_t x = 0; x < w_; ++x) layer_.PlaceAutotileAt(x, y);
  }
  if (s_.passageWidth > 0) {
    // Widening copies each set cell one step left, then one step up. Each pass reads a snapshot,
    // so a copy never spreads further within the same pass.
    std::vector<uint16_t> before = q_;
    for (int32_t y = 1; y < h_; ++y) {
      for (int32_t x = 1; x < w_ - 1; ++x) {
        if (before[At(x + 1, y)] != 0) q_[At(x, y)] = before[At(x + 1, y)];
      }
    }
    before = q_;
    for (int32_t y = 1; y < h_ - 1; ++y) {
      for (int32_t x = 1; x < w_; ++x) {
        if (before[At(x, y + 1)] != 0) q_[At(x, y)] = before[At(x, y + 1)];
      }
    }
  }
  // The eight cells around each anchor become floor. The border ring may then be made rock, and
  // the anchor cells are set last, so an anchor on the edge stays floor.
  for (const Point& a : anchors_) {
    for (const Neighbour& nb : kNeighbours) SetQ(a.x + nb.dx, a.y + nb.dy, floor);
  }
  if (s_.solidBorder) SetRing(0);
  for (const Point& a : anchors_) SetQ(a.x, a.y, floor);
  for (uint16_t& cell : q_) {
    if (cell != floor) continue;
    // Of 16 draws, 1..3 give variant 1 (3 in 16) and 4 gives variant 2 (1 in 16), each when it is
    // enabled. Other floor cells stay plain.
    const int32_t r = Random(16);
    if (r >= 1 && r <= 3 && s_.floorVariant1) {
      cell = tiles_[kFloorVariant1];
    } else if (r == 4 && s_.floorVariant2) {
      cell = tiles_[kFloorVariant2];
    }
  }
  for (int32_t y = 0; y < h_; ++y) {
    for (int32_t x = 0; x < w_; ++x) {
      // Only non-rock cells are laid; rock is already in place from the first pass.
      if (Q(x, y) != 0) Lay(x, y, Q(x, y));
    }
  }
  // Walls: a floor cell under rock gets a wall face above it; a one- or
  // two-cell gap between floors becomes floor instead.
  for (int32_t y = 1; y < h_; ++y) {
    for (int32_t x = 0; x < w_; ++x) {
      if (Q(x, y) == 0 || Q(x, y - 1) != 0) continue;
      const bool twoAboveFloor = y >= 2 && Q(x, y - 2) != 0;
      Lay(x, y - 1, twoAboveFloor ? floor : tiles_[kWallFace]);
      // With tall walls, the cell two above gets an upper wall face, unless a floor three above
      // turns both gap cells into floor.
      if (s_.tallWalls && y >= 2 && !twoAboveFloor) {
        if (y >= 3 && Q(x, y - 3) != 0) {
          Lay(x, y - 1, floor);
          Lay(x, y - 2, floor);
        } else {
          Lay(x, y - 2, tiles_[kUpperWallFace]);
        }
      }
    }
  }
}

}  // namespace

void TZetMapLayer::GenerateDungeon(bool isUpper, int32_t mode, const std::array<uint16_t, 18>& tiles,
                                   const TZetMapTree* mapTree, const TZetEvent* events, int32_t partyX,
                                   int32_t partyY) {
  // A layer with no cells is left unchanged.
  if (width_ <= 0 || height_ <= 0) return;
  DungeonBuilder builder(*this, tiles, SettingsOf(Owner));
  // Anchors are made for both layers, so the same random draws are used whichever layer is built.
  builder.MakeAnchors(mapTree, events, partyX, partyY);
  if (isUpper) {
    // The upper layer is decorated only in mode 3; in other modes it is just filled.
    if (mode == 3) {
      builder.BuildUpper();
    } else {
      Fill();
    }
  } else {
    builder.BuildLower(mode);
  }
}

}  // namespace kestrel
