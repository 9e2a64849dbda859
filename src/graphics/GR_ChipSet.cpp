#include "graphics/GR_ChipSet.h"

#include <algorithm>
#include <climits>

#include "data/AssertionFailure.h"
#include "data/RuntimeData.h"
#include "data/ZD_ChipSet.h"

namespace kestrel {

namespace {

constexpr char kUnit[] = "GR_ChipSet";

using TQuarterSet = std::array<TZetTileCell, 4>;
using TQuarterTable = std::array<TQuarterSet, 50>;

// Quarter offsets of the first water graphic by shape (id mod 50), in units
// from the sheet's top-left corner.
constexpr TQuarterTable kWaterQuarters = {{
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // shape 0
    {{{0, 6}, {1, 8}, {0, 9}, {1, 9}}},  // shape 1
    {{{0, 8}, {1, 6}, {0, 9}, {1, 9}}},  // shape 2
    {{{0, 6}, {1, 6}, {0, 9}, {1, 9}}},  // shape 3
    {{{0, 8}, {1, 8}, {0, 9}, {1, 7}}},  // shape 4
    {{{0, 6}, {1, 8}, {0, 9}, {1, 7}}},  // shape 5
    {{{0, 8}, {1, 6}, {0, 9}, {1, 7}}},  // shape 6
    {{{0, 6}, {1, 6}, {0, 9}, {1, 7}}},  // shape 7
    {{{0, 8}, {1, 8}, {0, 7}, {1, 9}}},  // shape 8
    {{{0, 6}, {1, 8}, {0, 7}, {1, 9}}},  // shape 9
    {{{0, 8}, {1, 6}, {0, 7}, {1, 9}}},  // shape 10
    {{{0, 6}, {1, 6}, {0, 7}, {1, 9}}},  // shape 11
    {{{0, 8}, {1, 8}, {0, 7}, {1, 7}}},  // shape 12
    {{{0, 6}, {1, 8}, {0, 7}, {1, 7}}},  // shape 13
    {{{0, 8}, {1, 6}, {0, 7}, {1, 7}}},  // shape 14
    {{{0, 6}, {1, 6}, {0, 7}, {1, 7}}},  // shape 15
    {{{0, 2}, {1, 8}, {0, 3}, {1, 9}}},  // shape 16
    {{{0, 2}, {1, 6}, {0, 3}, {1, 9}}},  // shape 17
    {{{0, 2}, {1, 8}, {0, 3}, {1, 7}}},  // shape 18
    {{{0, 2}, {1, 6}, {0, 3}, {1, 7}}},  // shape 19
    {{{0, 4}, {1, 4}, {0, 9}, {1, 9}}},  // shape 20
    {{{0, 4}, {1, 4}, {0, 9}, {1, 7}}},  // shape 21
    {{{0, 4}, {1, 4}, {0, 7}, {1, 9}}},  // shape 22
    {{{0, 4}, {1, 4}, {0, 7}, {1, 7}}},  // shape 23
    {{{0, 8}, {1, 2}, {0, 9}, {1, 3}}},  // shape 24
    {{{0, 8}, {1, 2}, {0, 7}, {1, 3}}},  // shape 25
    {{{0, 6}, {1, 2}, {0, 9}, {1, 3}}},  // shape 26
    {{{0, 6}, {1, 2}, {0, 7}, {1, 3}}},  // shape 27
    {{{0, 8}, {1, 8}, {0, 5}, {1, 5}}},  // shape 28
    {{{0, 6}, {1, 8}, {0, 5}, {1, 5}}},  // shape 29
    {{{0, 8}, {1, 6}, {0, 5}, {1, 5}}},  // shape 30
    {{{0, 6}, {1, 6}, {0, 5}, {1, 5}}},  // shape 31
    {{{0, 2}, {1, 2}, {0, 3}, {1, 3}}},  // shape 32
    {{{0, 4}, {1, 4}, {0, 5}, {1, 5}}},  // shape 33
    {{{0, 0}, {1, 4}, {0, 3}, {1, 9}}},  // shape 34
    {{{0, 0}, {1, 4}, {0, 3}, {1, 7}}},  // shape 35
    {{{0, 4}, {1, 0}, {0, 9}, {1, 3}}},  // shape 36
    {{{0, 4}, {1, 0}, {0, 7}, {1, 3}}},  // shape 37
    {{{0, 8}, {1, 2}, {0, 5}, {1, 1}}},  // shape 38
    {{{0, 6}, {1, 2}, {0, 5}, {1, 1}}},  // shape 39
    {{{0, 2}, {1, 8}, {0, 1}, {1, 5}}},  // shape 40
    {{{0, 2}, {1, 6}, {0, 1}, {1, 5}}},  // shape 41
    {{{0, 0}, {1, 0}, {0, 3}, {1, 3}}},  // shape 42
    {{{0, 0}, {1, 4}, {0, 1}, {1, 5}}},  // shape 43
    {{{0, 2}, {1, 2}, {0, 1}, {1, 1}}},  // shape 44
    {{{0, 4}, {1, 0}, {0, 5}, {1, 1}}},  // shape 45
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // shape 46
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // shape 47
    {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}},  // shape 48
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // shape 49
}};
// Quarter offsets of an autotile by shape, in units from its base cell.
constexpr TQuarterTable kAutoTileQuarters = {{
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // shape 0
    {{{4, 0}, {3, 4}, {2, 5}, {3, 5}}},  // shape 1
    {{{2, 4}, {5, 0}, {2, 5}, {3, 5}}},  // shape 2
    {{{4, 0}, {5, 0}, {2, 5}, {3, 5}}},  // shape 3
    {{{2, 4}, {3, 4}, {2, 5}, {5, 1}}},  // shape 4
    {{{4, 0}, {3, 4}, {2, 5}, {5, 1}}},  // shape 5
    {{{2, 4}, {5, 0}, {2, 5}, {5, 1}}},  // shape 6
    {{{4, 0}, {5, 0}, {2, 5}, {5, 1}}},  // shape 7
    {{{2, 4}, {3, 4}, {4, 1}, {3, 5}}},  // shape 8
    {{{4, 0}, {3, 4}, {4, 1}, {3, 5}}},  // shape 9
    {{{2, 4}, {5, 0}, {4, 1}, {3, 5}}},  // shape 10
    {{{4, 0}, {5, 0}, {4, 1}, {3, 5}}},  // shape 11
    {{{2, 4}, {3, 4}, {4, 1}, {5, 1}}},  // shape 12
    {{{4, 0}, {3, 4}, {4, 1}, {5, 1}}},  // shape 13
    {{{2, 4}, {5, 0}, {4, 1}, {5, 1}}},  // shape 14
    {{{4, 0}, {5, 0}, {4, 1}, {5, 1}}},  // shape 15
    {{{0, 4}, {1, 4}, {0, 5}, {1, 5}}},  // shape 16
    {{{0, 4}, {5, 0}, {0, 5}, {1, 5}}},  // shape 17
    {{{0, 4}, {1, 4}, {0, 5}, {5, 1}}},  // shape 18
    {{{0, 4}, {5, 0}, {0, 5}, {5, 1}}},  // shape 19
    {{{2, 2}, {3, 2}, {2, 3}, {3, 3}}},  // shape 20
    {{{2, 2}, {3, 2}, {2, 3}, {5, 1}}},  // shape 21
    {{{2, 2}, {3, 2}, {4, 1}, {3, 3}}},  // shape 22
    {{{2, 2}, {3, 2}, {4, 1}, {5, 1}}},  // shape 23
    {{{4, 4}, {5, 4}, {4, 5}, {5, 5}}},  // shape 24
    {{{4, 4}, {5, 4}, {4, 1}, {5, 5}}},  // shape 25
    {{{4, 0}, {5, 4}, {4, 5}, {5, 5}}},  // shape 26
    {{{4, 0}, {5, 4}, {4, 1}, {5, 5}}},  // shape 27
    {{{2, 6}, {3, 6}, {2, 7}, {3, 7}}},  // shape 28
    {{{4, 0}, {3, 6}, {2, 7}, {3, 7}}},  // shape 29
    {{{2, 6}, {5, 0}, {2, 7}, {3, 7}}},  // shape 30
    {{{4, 0}, {5, 0}, {2, 7}, {3, 7}}},  // shape 31
    {{{0, 4}, {5, 4}, {0, 5}, {5, 5}}},  // shape 32
    {{{2, 2}, {3, 2}, {2, 7}, {3, 7}}},  // shape 33
    {{{0, 2}, {1, 2}, {0, 3}, {1, 3}}},  // shape 34
    {{{0, 2}, {1, 2}, {0, 3}, {5, 1}}},  // shape 35
    {{{4, 2}, {5, 2}, {4, 3}, {5, 3}}},  // shape 36
    {{{4, 2}, {5, 2}, {4, 1}, {5, 3}}},  // shape 37
    {{{4, 6}, {5, 6}, {4, 7}, {5, 7}}},  // shape 38
    {{{4, 0}, {5, 6}, {4, 7}, {5, 7}}},  // shape 39
    {{{0, 6}, {1, 6}, {0, 7}, {1, 7}}},  // shape 40
    {{{0, 6}, {5, 0}, {0, 7}, {1, 7}}},  // shape 41
    {{{0, 2}, {5, 2}, {0, 3}, {5, 3}}},  // shape 42
    {{{0, 2}, {1, 2}, {0, 7}, {1, 7}}},  // shape 43
    {{{0, 6}, {5, 6}, {0, 7}, {5, 7}}},  // shape 44
    {{{4, 2}, {5, 2}, {4, 7}, {5, 7}}},  // shape 45
    {{{0, 2}, {5, 2}, {0, 7}, {5, 7}}},  // shape 46
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // shape 47
    {{{2, 4}, {3, 4}, {2, 5}, {3, 5}}},  // shape 48
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // shape 49
}};

// Base cells of the 18 special table indexes: three waters, three animated
// tiles, twelve autotiles.
// clang-format off
constexpr std::array<TZetTileCell, 18> kBaseCells = {{
    {0, 0}, {0, 0}, {0, 0},                                    // waters
    {6, 8}, {8, 8}, {10, 8},                                   // animated tiles
    {0, 16}, {6, 16}, {0, 24}, {6, 24}, {12, 0}, {18, 0},      // autotiles 6..11
    {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24},  // autotiles 12..17
}};
// clang-format on

constexpr int kFirstAnimated = 3;
constexpr int kFirstAutoTile = 6;
constexpr int kLastAutoTile = 17;
constexpr int kFirstLowerIndex = 18;

// The quarters that replace a water tile's own where its edge bits are set.
constexpr TQuarterSet kWaterEdges = {{{0, 10}, {1, 10}, {0, 11}, {1, 11}}};
constexpr TQuarterSet kThirdWaterEdges = {{{0, 12}, {1, 12}, {0, 13}, {1, 13}}};

// The three water tables: the second moves the shore pieces (y below 8) six
// units right; the third takes its open water from rows 14 and 15.
std::array<TQuarterTable, 3> MakeWaterTables() {
  std::array<TQuarterTable, 3> tables{kWaterQuarters, kWaterQuarters, kWaterQuarters};
  for (int shape = 0; shape < 50; ++shape) {
    for (TZetTileCell& q : tables[1][static_cast<size_t>(shape)]) {
      if (q.Y < 8) q.X = static_cast<uint8_t>(q.X + 6);
    }
    for (TZetTileCell& q : tables[2][static_cast<size_t>(shape)]) {
      if (q.Y == 8) {
        q.Y = 14;
      } else if (q.Y == 9) {
        q.Y = 15;
      }
    }
  }
  tables[2][49] = kThirdWaterEdges;
  return tables;
}

const std::array<TQuarterTable, 3> kWaterTables = MakeWaterTables();

// Cell of lower tile k (0..143), in units.
TZetTileCell LowerCell(int k) {
  return TZetTileCell{static_cast<uint8_t>((k / 96) * 12 + 24 + (k % 6) * 2), static_cast<uint8_t>(((k % 96) / 6) * 2)};
}

// Cell of upper tile k (0..143), in units.
TZetTileCell UpperCell(int k) {
  const int m = k + 48;
  return TZetTileCell{static_cast<uint8_t>((m / 96) * 12 + 36 + (k % 6) * 2), static_cast<uint8_t>(((m % 96) / 6) * 2)};
}

TRect CellRect(TZetTileCell cell) {
  const int32_t x = cell.X * 8;
  const int32_t y = cell.Y * 8;
  return Rect(x, y, x + 16, y + 16);
}

TRect QuarterRect(TZetTileCell base, TZetTileCell quarter) {
  const int32_t x = (base.X + quarter.X) * 8;
  const int32_t y = (base.Y + quarter.Y) * 8;
  return Rect(x, y, x + 8, y + 8);
}

// value mod divisor, never negative (a counter that went below 0 still animates).
int32_t FloorMod(int32_t value, int32_t divisor) {
  const int32_t r = value % divisor;
  return r < 0 ? r + divisor : r;
}

}  // namespace

TZetChipSetGraphic::TZetChipSetGraphic() { fSheet.SetSize(kSheetWidth, kSheetHeight); }

void TZetChipSetGraphic::SetChipSet(TZetChipSetItem* chipSet) {
  fChipSet = chipSet;
  LoadGraphic(chipSet != nullptr ? chipSet->GraphicName : std::string());
}

void TZetChipSetGraphic::LoadGraphic(const std::string& name) {
  if (name == fFileName) return;
  fFileName = name;
  fSheet.Clear();
  try {
    if (!name.empty()) {
      std::string path;
      FindResourceFile(name, "ChipSet", ImageExtensions, 2, path);
      fSheet.LoadFromFile(path, true);
    }
  } catch (...) {
    Analyse();  // the tables describe the blank sheet left by the failed load
    throw;
  }
  Analyse();
}

void TZetChipSetGraphic::Analyse() {
  // Waters and animated tiles: solid when their whole areas are.
  const bool waterSolid = fSheet.IsRectSolid(Rect(0, 0, 96, 64)) && fSheet.IsRectSolid(Rect(0, 64, 48, 128));
  for (int i = 0; i < kFirstAnimated; ++i) fTileInfo[static_cast<size_t>(i)].Solid = waterSolid;
  for (int i = kFirstAnimated; i < kFirstAutoTile; ++i) {
    const int32_t x = 48 + (i - kFirstAnimated) * 16;
    fTileInfo[static_cast<size_t>(i)].Solid = fSheet.IsRectSolid(Rect(x, 64, x + 16, 128));
  }

  // Autotiles: the first autotile whose top-left cell equals this one's
  // piece 16 pixels to the right of its base joins it.
  for (int i = kFirstAutoTile; i <= kLastAutoTile; ++i) {
    TZetTileInfo& info = fTileInfo[static_cast<size_t>(i)];
    const TZetTileCell base = kBaseCells[static_cast<size_t>(i)];
    info.Cell = base;
    info.LinkedAutoTile = -1;
    const TRect piece = CellRect(TZetTileCell{static_cast<uint8_t>(base.X + 2), base.Y});
    for (int j = kFirstAutoTile; j <= kLastAutoTile; ++j) {
      if (fSheet.RectsEqual(CellRect(kBaseCells[static_cast<size_t>(j)]), piece)) {
        info.LinkedAutoTile = j;
        break;
      }
    }
    const TRect block = Rect(base.X * 8, base.Y * 8, base.X * 8 + 48, base.Y * 8 + 64);
    info.Solid = fSheet.IsRectSolid(block);
  }

  for (int index = kFirstLowerIndex; index < kTileInfoCount; ++index) {
    TZetTileInfo& info = fTileInfo[static_cast<size_t>(index)];
    info.Cell = LowerCell(index - kFirstLowerIndex);
    info.Empty = fSheet.IsRectEmpty(CellRect(info.Cell));
    info.Solid = fSheet.IsRectSolid(CellRect(info.Cell));
  }
  for (int k = 0; k < kUpperInfoCount; ++k) {
    TZetUpperTileInfo& info = fUpperInfo[static_cast<size_t>(k)];
    info.Cell = UpperCell(k);
    info.Empty = fSheet.IsRectEmpty(CellRect(info.Cell));
  }
}

int32_t TZetChipSetGraphic::LinkedAutoTile(int index) const {
  if (index < 0 || index > kLastAutoTile) return -1;
  return fTileInfo[static_cast<size_t>(index)].LinkedAutoTile;
}

void TZetChipSetGraphic::SetTransparent(bool transparent) { fSheet.Transparent = transparent; }

void TZetChipSetGraphic::SetTransparency(int32_t level) {
  fSheet.Opacity = static_cast<int32_t>(std::clamp<int64_t>(255 - int64_t{30} * level, INT32_MIN, INT32_MAX));
}

bool TZetChipSetGraphic::IsOpaqueTile(int32_t id) const {
  int32_t index = 0;
  if (id < 3000) {
    index = id / 1000;
  } else if (id < 4000) {
    index = (id - 3000) / 50 + kFirstAnimated;
  } else if (id < 5000) {
    index = (id - 4000) / 50 + kFirstAutoTile;
  } else if (id <= 99999) {
    index = id - 4982;
  } else {
    return false;
  }
  AssertCheck(index >= 0 && index < kTileInfoCount, kUnit, 473);
  return fTileInfo[static_cast<size_t>(index)].Solid;
}

void TZetChipSetGraphic::DrawTile(TGlimmerBoard& board, int32_t x, int32_t y, int32_t size, int32_t tileId,
                                  int32_t counter) {
  AssertCheck(tileId >= 0, kUnit, 488);
  AssertCheck(fChipSet != nullptr, kUnit, 489);
  // Positions and sizes far beyond any board are held where adding them cannot overflow.
  constexpr int32_t kFar = 1 << 28;
  x = std::clamp(x, -kFar, kFar);
  y = std::clamp(y, -kFar, kFar);
  size = std::clamp(size, -kFar, kFar);
  if (tileId < 3000) {
    DrawWater(board, x, y, size, tileId, counter);
  } else if (tileId < 4000) {
    // Only the three animated tiles exist (ids 3000..3149); other ids draw nothing.
    const int index = (tileId - 3000) / 50 + kFirstAnimated;
    if (index >= kFirstAutoTile) return;
    TZetTileCell cell = kBaseCells[static_cast<size_t>(index)];
    cell.Y = static_cast<uint8_t>(cell.Y + FloorMod(counter / 6, 4) * 2);
    DrawCell(cell, size, board, x, y);
  } else if (tileId < 5000) {
    // Only the twelve autotiles exist (ids 4000..4599); other ids draw nothing.
    const int index = (tileId - 4000) / 50 + kFirstAutoTile;
    if (index > kLastAutoTile) return;
    DrawQuarters(kBaseCells[static_cast<size_t>(index)], kAutoTileQuarters[static_cast<size_t>(tileId % 50)], x, y,
                 board, size / 2);
  } else if (tileId < 10000) {
    const int index = tileId - 4982;
    AssertCheck(index < kTileInfoCount, kUnit, 583);
    const TZetTileInfo& info = fTileInfo[static_cast<size_t>(index)];
    if (info.Empty && fSheet.Transparent) return;
    DrawCell(info.Cell, size, board, x, y);
  } else if (tileId < 20000) {
    const int k = std::clamp(tileId - 10000, 0, kUpperInfoCount - 1);
    const TZetUpperTileInfo& info = fUpperInfo[static_cast<size_t>(k)];
    if (info.Empty && fSheet.Transparent) return;
    DrawCell(info.Cell, size, board, x, y);
  }
  // Ids of 20000 and above draw nothing.
}

void TZetChipSetGraphic::DrawWater(TGlimmerBoard& board, int32_t x, int32_t y, int32_t size, int32_t tileId,
                                   int32_t counter) {
  const int water = tileId / 1000;
  TQuarters quarters = kWaterTables[static_cast<size_t>(water)][static_cast<size_t>(tileId % 50)];
  const TQuarterSet& edges = water == 2 ? kThirdWaterEdges : kWaterEdges;
  const int edgeBits = (tileId % 1000) / 50;
  for (size_t q = 0; q < 4; ++q) {
    if ((edgeBits & (1 << q)) != 0) quarters[q] = edges[q];
  }

  const int32_t t = fChipSet->AnimationSpeed != 0 ? counter / 12 : counter / 24;
  int32_t frame = 0;
  if (fChipSet->AnimationKind == 0) {
    frame = FloorMod(t, 4) * 2;
    if (frame == 6) frame = 2;  // frames 0, 2, 4, 2: back and forth
  } else {
    frame = FloorMod(t, 3) * 2;  // frames 0, 2, 4: in a cycle
  }
  for (TZetTileCell& q : quarters) q.X = static_cast<uint8_t>(q.X + frame);
  DrawQuarters(TZetTileCell{0, 0}, quarters, x, y, board, size / 2);
}

void TZetChipSetGraphic::DrawCell(TZetTileCell cell, int32_t size, TGlimmerBoard& board, int32_t x, int32_t y) {
  board.StretchDraw(Rect(x, y, x + size, y + size), fSheet, CellRect(cell));
}

void TZetChipSetGraphic::DrawQuarters(TZetTileCell base, const TQuarters& quarters, int32_t x, int32_t y,
                                      TGlimmerBoard& board, int32_t half) {
  const TZetTileCell q0 = quarters[0];
  const bool oneBlock = quarters[1] == TZetTileCell{static_cast<uint8_t>(q0.X + 1), q0.Y} &&
                        quarters[2] == TZetTileCell{q0.X, static_cast<uint8_t>(q0.Y + 1)} &&
                        quarters[3] == TZetTileCell{static_cast<uint8_t>(q0.X + 1), static_cast<uint8_t>(q0.Y + 1)};
  if (oneBlock) {
    DrawCell(TZetTileCell{static_cast<uint8_t>(base.X + q0.X), static_cast<uint8_t>(base.Y + q0.Y)}, 2 * half, board, x,
             y);
    return;
  }
  const int32_t xs[4] = {x, x + half, x, x + half};
  const int32_t ys[4] = {y, y, y + half, y + half};
  for (size_t q = 0; q < 4; ++q) {
    board.StretchDraw(Rect(xs[q], ys[q], xs[q] + half, ys[q] + half), fSheet, QuarterRect(base, quarters[q]));
  }
}

}  // namespace kestrel
