// The tile-set graphic: tile drawing read back by palette index on a
// synthetic chip set whose every 8x8 quarter has its own index, the analysis
// of solid, empty and joining tiles, and loading.
#include <gtest/gtest.h>

#include "data/AssertionFailure.h"
#include "data/ZD_ChipSet.h"
#include "fixtures/TileFixtures.h"
#include "graphics/GR_ChipSet.h"

namespace kestrel {
namespace {

using test::BlockIndex;
using test::QuarterIndex;

// Where the four quarters of a drawn tile came from, as sheet pixels
// (top-left, top-right, bottom-left, bottom-right); an empty list means
// nothing is drawn.
struct TileCase {
  const char* name;
  // The tile id as DrawTile takes it. The cases use water from 0, animated tiles from 3000,
  // autotiles from 4000, lower tiles from 5000 and upper tiles from 10000.
  int32_t id;
  // The animation counter passed to DrawTile; water and animated tiles pick their frame from it.
  int32_t counter;
  int32_t kind;   // AnimationKind
  int32_t speed;  // AnimationSpeed
  // Each entry is the sheet pixel of a quarter's source, compared through QuarterIndex(x / 8, y /
  // 8).
  std::vector<TPoint> quarters;
};

// The four quarters of the 16x16 block at sheet pixel (x, y).
std::vector<TPoint> Block(int x, int y) { return {{x, y}, {x + 8, y}, {x, y + 8}, {x + 8, y + 8}}; }

// Each test binds chipSet_ to a sheet from test::MakeQuarterChipSet, so every 8x8 quarter read
// back identifies the place it came from.
class ChipSetGraphic : public testing::Test {
 protected:
  void SetUp() override {
    chipSet_.GraphicName = "tiles";
    Load(test::MakeQuarterChipSet());
  }
  // SetChipSet loads the named file, so the image must be written first. Tests that alter the
  // bitmap pass a new name, because the same name is not read again.
  void Load(const TBitmap& bitmap, const std::string& name = "tiles") {
    game_.WriteImage("ChipSet", name, bitmap);
    chipSet_.GraphicName = name;
    graphic_.SetChipSet(&chipSet_);
  }
  // Draws the tile at (8, 8) of a board filled with the untouched colour and
  // checks each quarter (half x half pixels) against the expected sheet quarter.
  void ExpectTile(const TileCase& c, int32_t size = 16) {
    SCOPED_TRACE(c.name);
    chipSet_.AnimationKind = c.kind;
    chipSet_.AnimationSpeed = c.speed;
    TGlimmerBoard board(size + 16, size + 16);
    board.FillRect(Rect(0, 0, board.Width(), board.Height()), test::kUntouchedColour);
    graphic_.DrawTile(board, 8, 8, size, c.id, c.counter);
    // At size 32 each quarter covers 16x16 board pixels, and at size 8 only 4x4, so the block
    // check follows whatever DrawTile stretched it to.
    const int half = size / 2;
    const TPoint at[4] = {{8, 8}, {8 + half, 8}, {8, 8 + half}, {8 + half, 8 + half}};
    for (int q = 0; q < 4; ++q) {
      const int expected = c.quarters.empty() ? -1 : QuarterIndex(c.quarters[q].X / 8, c.quarters[q].Y / 8);
      EXPECT_EQ(BlockIndex(board, at[q].X, at[q].Y, half, half), expected) << "quarter " << q;
    }
    // Nothing outside the tile's square.
    EXPECT_EQ(BlockIndex(board, 0, 0, board.Width(), 8), -1);
    EXPECT_EQ(IndexAt(board, 0, 8), -1);
    EXPECT_EQ(IndexAt(board, 8 + size, 8 + size), -1);
  }
  static int IndexAt(const TGlimmerBoard& board, int x, int y) { return test::IndexOfColour(board.ScanLine(y)[x]); }

  test::ScopedGameFolder game_;
  TZetChipSetItem chipSet_;
  TZetChipSetGraphic graphic_;
};

// Water frames step 16 pixels right. Slow animation advances every 24 counts and fast every 12.
// Kind 0 runs 0, 16, 32, 16 and back to 0 over 96 counts, while kind 1 wraps from 32 to 0 at 72.
// Edge bits come from the id's offset in its range divided by 50: 50 sets bit 0, 750 sets all
// four, and 800 sets only a higher bit, which is ignored. The remainder modulo 50 picks the shore
// shape, with 47 drawing as 0.
TEST_F(ChipSetGraphic, WaterQuartersEdgesAndAnimation) {
  const std::vector<TileCase> cases = {
      {"water 0, counter 0", 0, 0, 0, 0, Block(0, 64)},
      {"slow back and forth: 16", 0, 24, 0, 0, Block(16, 64)},
      {"slow back and forth: 32", 0, 48, 0, 0, Block(32, 64)},
      {"slow back and forth: back to 16", 0, 72, 0, 0, Block(16, 64)},
      {"slow back and forth: 0 again", 0, 96, 0, 0, Block(0, 64)},
      {"slow, not yet the next frame", 0, 23, 0, 0, Block(0, 64)},
      {"fast: a frame every 12", 0, 12, 0, 1, Block(16, 64)},
      {"cycle: 32", 0, 48, 1, 0, Block(32, 64)},
      {"cycle: wraps to 0", 0, 72, 1, 0, Block(0, 64)},
      {"edge bit 0 takes q0 from (0,80)", 50, 0, 0, 0, {{0, 80}, {8, 64}, {0, 72}, {8, 72}}},
      {"all four edge bits", 750, 0, 0, 0, Block(0, 80)},
      {"edge bits beyond the fourth are ignored", 800, 0, 0, 0, Block(0, 64)},
      {"edges move with the frame", 50, 24, 0, 0, {{16, 80}, {24, 64}, {16, 72}, {24, 72}}},
      {"shape 1: shore q0", 1, 0, 0, 0, {{0, 48}, {8, 64}, {0, 72}, {8, 72}}},
      {"shape 46: the four shore corners", 46, 0, 0, 0, Block(0, 0)},
      {"shape 47 repeats shape 0", 47, 0, 0, 0, Block(0, 64)},
      {"second water shares open water", 1000, 0, 0, 0, Block(0, 64)},
      {"second water: shore six units right", 1001, 0, 0, 0, {{48, 48}, {8, 64}, {0, 72}, {8, 72}}},
      {"second water edge", 1050, 0, 0, 0, {{0, 80}, {8, 64}, {0, 72}, {8, 72}}},
      {"third water: rows 14 and 15", 2000, 0, 0, 0, Block(0, 112)},
      {"third water: shape 49", 2049, 0, 0, 0, Block(0, 96)},
      {"third water edge from (0,96)", 2050, 0, 0, 0, {{0, 96}, {8, 112}, {0, 120}, {8, 120}}},
      {"third water shore keeps its place", 2001, 0, 0, 0, {{0, 48}, {8, 112}, {0, 120}, {8, 120}}},
  };
  for (const TileCase& c : cases) ExpectTile(c);
}

// Animated tiles take 50 ids per kind, from 3000 to 3149. Each kind moves 16 pixels right, and the
// frame moves 16 pixels down every 6 counts, wrapping after four frames at 24. So 3149 is kind 2
// at counter 12, the third frame, giving block (80, 96). Autotiles ignore the counter, and 4600
// lies past the last kind.
TEST_F(ChipSetGraphic, AnimatedTilesAutotilesLowerAndUpperTiles) {
  // Lower tiles are laid out six across: 5007 is row 1, column 1 at (208, 16), and 5096 starts a
  // second group at x 288. Upper tiles continue below that group, so 10000 sits at (288, 128) and
  // 10048 at (384, 0), and ids past 10143 draw the last one.
  const std::vector<TileCase> cases = {
      {"animated 3000, counter 0", 3000, 0, 0, 0, Block(48, 64)},
      {"animated 3000, second frame", 3000, 6, 0, 0, Block(48, 80)},
      {"animated 3000, fourth frame", 3000, 23, 0, 0, Block(48, 112)},
      {"animated 3000, wraps", 3000, 24, 0, 0, Block(48, 64)},
      {"animated 3050", 3050, 0, 0, 0, Block(64, 64)},
      {"animated 3149, third frame", 3149, 12, 0, 0, Block(80, 96)},
      {"animated kind that does not exist", 3150, 0, 0, 0, {}},
      {"autotile 4000: one block", 4000, 0, 0, 0, Block(16, 160)},
      {"autotile 4001: four quarters", 4001, 0, 0, 0, {{32, 128}, {24, 160}, {16, 168}, {24, 168}}},
      {"autotile 4049", 4049, 0, 0, 0, Block(0, 128)},
      {"autotile 4050 (index 7)", 4050, 0, 0, 0, Block(64, 160)},
      {"autotile 4550 (index 17)", 4550, 0, 0, 0, Block(160, 224)},
      {"autotiles do not animate", 4000, 48, 0, 0, Block(16, 160)},
      {"autotile kind that does not exist", 4600, 0, 0, 0, {}},
      {"lower 5000", 5000, 0, 0, 0, Block(192, 0)},
      {"lower 5007", 5007, 0, 0, 0, Block(208, 16)},
      {"lower 5096", 5096, 0, 0, 0, Block(288, 0)},
      {"lower 5143", 5143, 0, 0, 0, Block(368, 112)},
      {"upper 10000", 10000, 0, 0, 0, Block(288, 128)},
      {"upper 10048", 10048, 0, 0, 0, Block(384, 0)},
      {"upper 10143", 10143, 0, 0, 0, Block(464, 240)},
      {"upper beyond 143 is clamped", 10500, 0, 0, 0, Block(464, 240)},
      {"20000 draws nothing", 20000, 0, 0, 0, {}},
      {"65535 draws nothing", 65535, 0, 0, 0, {}},
  };
  for (const TileCase& c : cases) ExpectTile(c);
}

// The quarter sources are the same at 32 and 8 pixels; only the drawn size changes.
TEST_F(ChipSetGraphic, OtherSizesStretchQuartersAndCells) {
  ExpectTile({"water quarters at 32", 50, 0, 0, 0, {{0, 80}, {8, 64}, {0, 72}, {8, 72}}}, 32);
  ExpectTile({"lower cell at 32", 5000, 0, 0, 0, Block(192, 0)}, 32);
  ExpectTile({"autotile at 8", 4001, 0, 0, 0, {{32, 128}, {24, 160}, {16, 168}, {24, 168}}}, 8);
}

// Clearing (208, 0) empties lower 5001, whose analysis entry is TileInfo(19), and clearing (304,
// 128) empties upper 10001, UpperInfo(1). An empty tile is not solid.
TEST_F(ChipSetGraphic, EmptyTilesAreSkippedOnlyWhileTransparent) {
  TBitmap bitmap = test::MakeQuarterChipSet();
  auto clearCell = [&](int x, int y) {
    for (int r = 0; r < 16; ++r) std::fill_n(bitmap.Row(y + r) + x, 16, 0);
  };
  clearCell(208, 0);    // lower 5001
  clearCell(304, 128);  // upper 10001
  Load(bitmap, "holes");
  EXPECT_TRUE(graphic_.TileInfo(19).Empty);
  EXPECT_FALSE(graphic_.TileInfo(19).Solid);
  EXPECT_TRUE(graphic_.UpperInfo(1).Empty);
  EXPECT_FALSE(graphic_.UpperInfo(0).Empty);

  for (int32_t id : {5001, 10001}) {
    SCOPED_TRACE(id);
    // When not transparent, the cleared tile is still drawn in index 0. When transparent, the draw
    // is skipped and the board stays untouched.
    graphic_.SetTransparent(false);
    TGlimmerBoard board(16, 16);
    board.FillRect(Rect(0, 0, 16, 16), test::kUntouchedColour);
    graphic_.DrawTile(board, 0, 0, 16, id, 0);
    EXPECT_EQ(BlockIndex(board, 0, 0, 16, 16), 0);  // index 0 drawn as black
    graphic_.SetTransparent(true);
    board.FillRect(Rect(0, 0, 16, 16), test::kUntouchedColour);
    graphic_.DrawTile(board, 0, 0, 16, id, 0);
    EXPECT_EQ(BlockIndex(board, 0, 0, 16, 16), -1);
  }
  // The flag lives on the sheet, so the loop's last call, true, is what remains.
  EXPECT_TRUE(graphic_.Sheet().Transparent);
}

// LinkedAutoTile gives the autotile whose first cell matches another's corner piece. After the
// copies, 6 and 10 both give 8 and 7 gives itself. 9 has no match, and the out-of-range 20 and -1
// also give -1. Each hole written below turns its tile not opaque, as the false results for 3100,
// 4350 and 5095 show.
TEST_F(ChipSetGraphic, AnalysisFindsOpaqueTilesAndJoiningAutotiles) {
  TBitmap bitmap = test::MakeQuarterChipSet();
  auto copyCell = [&](int fromX, int fromY, int toX, int toY) {
    for (int r = 0; r < 16; ++r) std::copy_n(bitmap.Row(fromY + r) + fromX, 16, bitmap.Row(toY + r) + toX);
  };
  copyCell(0, 192, 16, 128);   // autotile 6's corner piece is autotile 8's first cell
  copyCell(48, 128, 64, 128);  // autotile 7's corner piece is its own first cell
  copyCell(0, 192, 112, 0);    // autotile 10 matches 8 too; 6 is not it (its first cell is unchanged)
  bitmap.Row(100)[40] = 0;     // a hole in the water
  bitmap.Row(127)[95] = 0;     // a hole in the third animated tile
  bitmap.Row(70)[150] = 0;     // a hole in autotile 13 (block at (144,64))
  bitmap.Row(255)[287] = 0;    // a hole in lower tile 95 (index 113)
  Load(bitmap, "analysed");

  // 2 gives 0 from the base sheet's own pixels, with no copy made for it.
  EXPECT_EQ(graphic_.LinkedAutoTile(6), 8);
  EXPECT_EQ(graphic_.LinkedAutoTile(7), 7);
  EXPECT_EQ(graphic_.LinkedAutoTile(10), 8);
  EXPECT_EQ(graphic_.LinkedAutoTile(9), -1);
  EXPECT_EQ(graphic_.LinkedAutoTile(2), 0);
  EXPECT_EQ(graphic_.LinkedAutoTile(20), -1);
  EXPECT_EQ(graphic_.LinkedAutoTile(-1), -1);
  EXPECT_EQ(graphic_.TileInfo(6).Cell, (TZetTileCell{0, 16}));
  EXPECT_EQ(graphic_.TileInfo(114).Cell, (TZetTileCell{36, 0}));

  const std::vector<std::pair<int32_t, bool>> opaque = {
      {0, false},    {1000, false}, {2999, false}, {3000, true},  {3050, true}, {3100, false}, {4000, true},
      {4350, false}, {4550, true},  {5000, true},  {5095, false}, {5143, true}, {-999, false}, {100000, false}};
  for (const auto& [id, expected] : opaque) EXPECT_EQ(graphic_.IsOpaqueTile(id), expected) << id;
}

TEST_F(ChipSetGraphic, InternalChecksRefuseImpossibleIds) {
  TGlimmerBoard board(16, 16);
  // IsOpaqueTile raises for upper 10000 even though DrawTile accepts it, and 5144 lies just past
  // the last lower tile. An unbound graphic raises on any draw.
  for (int32_t id : {10000, 5144, 99999, -1000}) EXPECT_THROW(graphic_.IsOpaqueTile(id), EAssertionFailed) << id;
  for (int32_t id : {-1, 5144, 9999}) EXPECT_THROW(graphic_.DrawTile(board, 0, 0, 16, id, 0), EAssertionFailed) << id;
  try {
    graphic_.IsOpaqueTile(10000);
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Falló al insertar (GR_ChipSet, line 473)");
  }
  TZetChipSetGraphic unbound;
  EXPECT_THROW(unbound.DrawTile(board, 0, 0, 16, 5000, 0), EAssertionFailed);
}

// The same graphic name skips loading but still rebinds ChipSet() to the new record, so the old
// pixels survive.
TEST_F(ChipSetGraphic, LoadingIsSkippedForTheSameNameAndRaisesForBadFiles) {
  EXPECT_EQ(graphic_.FileName(), "tiles");
  const uint8_t before = graphic_.Sheet().ScanLine(0)[0];
  // The same name again: the file is not read (another picture under that name is ignored).
  game_.WriteImage("ChipSet", "tiles", test::MakeIndexedBitmap(480, 256, [](int, int) { return 7; }));
  TZetChipSetItem other;
  other.GraphicName = "tiles";
  graphic_.SetChipSet(&other);
  EXPECT_EQ(graphic_.ChipSet(), &other);
  EXPECT_EQ(graphic_.Sheet().ScanLine(0)[0], before);

  // A graphic name that resolves differs in letter case only from the file.
  graphic_.LoadGraphic("TILES");
  EXPECT_EQ(graphic_.Sheet().ScanLine(0)[0], 7);

  // A missing file raises and leaves a zeroed sheet whose analysis no longer finds lower 5000
  // opaque.
  EXPECT_ANY_THROW(graphic_.LoadGraphic("missing"));
  EXPECT_EQ(graphic_.Sheet().ScanLine(0)[0], 0);
  EXPECT_TRUE(graphic_.IsOpaqueTile(5000) == false);  // the tables describe the blank sheet

  TBitmap truecolour;
  truecolour.SetSize(480, 256, 24);
  game_.WriteImage("ChipSet", "rgb", truecolour);
  // A 24-bit picture is refused the same way.
  EXPECT_ANY_THROW(graphic_.LoadGraphic("rgb"));

  // Unbinding clears the name but keeps a blank 480-pixel sheet.
  graphic_.SetChipSet(nullptr);
  EXPECT_EQ(graphic_.FileName(), "");
  EXPECT_EQ(graphic_.Sheet().Width(), 480);
  EXPECT_TRUE(graphic_.Sheet().IsRectEmpty(graphic_.Sheet().BoundsRect()));
}

// Each level lowers opacity by 30: 255 - 30 * 2 = 195 and 255 - 30 * 7 = 45.
TEST_F(ChipSetGraphic, TransparencyLevelsSetTheSheetOpacity) {
  for (const auto& [level, opacity] : std::vector<std::pair<int32_t, int32_t>>{{0, 255}, {2, 195}, {7, 45}}) {
    graphic_.SetTransparency(level);
    EXPECT_EQ(graphic_.Sheet().Opacity, opacity);
  }
}

}  // namespace
}  // namespace kestrel
