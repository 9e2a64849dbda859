#include "world/ZGD_Panorama.h"

#include <gtest/gtest.h>

#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"
#include "fixtures/TileFixtures.h"
#include "world/ZGD_Map.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// Column x of the test images has palette index x % 200 + 1 in every row.
TBitmap ColumnImage(int width, int height) {
  return test::MakeIndexedBitmap(width, height, [](int x, int) { return static_cast<uint8_t>(x % 200 + 1); });
}

class PanoramaTest : public ::testing::Test {
 protected:
  // A panorama of the map with these loops on a map of this size.
  void SetUpMap(bool hLoop, bool vLoop, int32_t mapWidth, int32_t mapHeight, bool followMap = true) {
    panorama.Setup("", true, hLoop, vLoop, false, false, false, false, false, followMap, 0, 0, mapWidth, mapHeight);
  }
  // The palette index the board shows at (x, y); -1 where nothing was drawn.
  int IndexAt(int x, int y) const { return test::IndexOfColour(board.ScanLine(y)[x]); }
  void ClearBoard() { board.FillRect(Rect(0, 0, board.Width(), board.Height()), test::kUntouchedColour); }

  test::ScopedGameFolder folder;
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  TZetgPanorama panorama;
  TGlimmerBoard board{320, 240};
};

TEST_F(PanoramaTest, AxisThatNeitherLoopsFollowsTheMapScrollAcrossTheImageExcess) {
  struct Case {
    const char* what;
    int32_t mapWidth, imageWidth, scrollX;
    bool followMap;
    int32_t offsetX;
  };
  const Case cases[] = {
      {"640 px on 40 tiles, right edge", 40, 640, 5120, true, 10240},
      {"640 px on 40 tiles, half way", 40, 640, 2560, true, 5120},
      {"image narrower than the screen", 40, 300, 5120, true, 0},
      {"image excess below the map's range", 40, 400, 5120, true, 2560},
      {"map of the screen's width", 20, 640, 0, true, 0},
      {"not following the map", 40, 640, 5120, false, 0},
      {"wide map and image: 64-bit products", 2000, 20000, (2000 - 20) * 256, true, 629760},
  };
  for (const Case& c : cases) {
    SetUpMap(false, false, c.mapWidth, 15, c.followMap);
    panorama.ImageWidth = c.imageWidth;
    map.ScrollX = c.scrollX;
    panorama.SyncWithMap();
    EXPECT_EQ(panorama.OffsetX, c.offsetX) << c.what;
  }

  // Vertically the same, wrapped into the image.
  SetUpMap(false, false, 40, 30);
  panorama.ImageHeight = 480;
  map.ScrollY = 3840;
  panorama.SyncWithMap();
  EXPECT_EQ(panorama.OffsetY, 7680);
  // A map moving on a non-looping axis syncs instead of shifting.
  map.ScrollY = 1920;
  panorama.MapScrolledUp(1920);
  EXPECT_EQ(panorama.OffsetY, 3840);
}

TEST_F(PanoramaTest, LoopingAxisMovesHalfTheMapDistanceAndDriftsBySpeedSquared) {
  SetUpMap(true, true, 40, 30);
  panorama.ImageWidth = 100;
  panorama.ImageHeight = 50;
  panorama.MapScrolledRight(32);  // 2 px of map, 1 px of panorama
  EXPECT_EQ(panorama.OffsetX, 32);
  panorama.MapScrolledLeft(64);
  EXPECT_EQ(panorama.OffsetX, 100 * 32 - 32);
  panorama.MapScrolledDown(16);
  panorama.MapScrolledUp(48);
  EXPECT_EQ(panorama.OffsetY, 50 * 32 - 32);

  struct Case {
    int32_t hSpeed, vSpeed;
    int32_t dx, dy;  // the change in 1/32 px
  };
  const Case cases[] = {{3, 0, -9, 0}, {-3, 0, 9, 0}, {0, 2, 0, -4}, {0, -5, 0, 25}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    panorama.Setup("", true, true, true, true, true, false, false, false, true, c.hSpeed, c.vSpeed, 40, 30);
    panorama.SetX(1000);
    panorama.SetY(1000);
    panorama.UpdateAutoScroll();
    EXPECT_EQ(panorama.OffsetX, 1000 + c.dx) << c.hSpeed;
    EXPECT_EQ(panorama.OffsetY, 1000 + c.dy) << c.vSpeed;
  }
  // Without the loop there is no drift, and no drift without auto-scroll.
  panorama.Setup("", true, false, true, true, false, false, false, false, true, 3, 3, 40, 30);
  panorama.SetY(1000);
  panorama.UpdateAutoScroll();
  EXPECT_EQ(panorama.OffsetY, 1000);

  // Offsets wrap into the image, never negative, whatever the value.
  panorama.SetX(-1);
  EXPECT_EQ(panorama.OffsetX, 3199);
  panorama.SetX(-(int64_t{1} << 40));
  EXPECT_GE(panorama.OffsetX, 0);
  EXPECT_LT(panorama.OffsetX, 3200);
  panorama.ImageWidth = 0;
  panorama.SetX(77);
  EXPECT_EQ(panorama.OffsetX, 0);
}

TEST_F(PanoramaTest, CellsReadAcrossTheWrapSeamAndNeverLeftOfTheImage) {
  folder.WriteImage("Panorama", "Strip", ColumnImage(100, 40));
  SetUpMap(true, true, 40, 30);
  panorama.Name = "Strip";
  panorama.Reload();
  ASSERT_EQ(panorama.ImageWidth, 100);
  ASSERT_EQ(panorama.ImageHeight, 40);
  EXPECT_EQ(panorama.Sheet().Width(), 116);
  EXPECT_EQ(panorama.Sheet().Height(), 56);

  ClearBoard();
  panorama.DrawCell(board, 92, 0, 0, 0);
  EXPECT_EQ(IndexAt(92, 0), 93);  // column 92
  EXPECT_EQ(IndexAt(99, 15), 100);
  EXPECT_EQ(IndexAt(100, 0), 1);  // across the seam: column 0
  EXPECT_EQ(IndexAt(107, 15), 8);
  panorama.DrawCell(board, 112, 0, 0, 0);
  EXPECT_EQ(IndexAt(112, 0), 13);  // x 112 reads column 12
  panorama.DrawCell(board, 160, 32, 0, 0);  // row 32 reads rows 32..39, then 0..7
  EXPECT_EQ(test::BlockIndex(board, 160, 32, 1, 16), 61);

  // Shaken further than the image is wide: the column still lies inside it.
  ClearBoard();
  panorama.DrawCell(board, 0, 0, 250, -90);
  EXPECT_EQ(IndexAt(0, 0), 51);
  panorama.SetX(50 * 32);
  panorama.DrawCell(board, 16, 16, 0, 0);
  EXPECT_EQ(IndexAt(16, 16), 67);

  // An image narrower than a cell repeats across the seam.
  folder.WriteImage("Panorama", "Narrow", ColumnImage(6, 5));
  panorama.Name = "Narrow";
  panorama.Reload();
  ClearBoard();
  panorama.SetX(0);
  panorama.SetY(0);
  panorama.DrawCell(board, 0, 0, 0, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(IndexAt(x, 15), x % 6 + 1) << x;
}

TEST_F(PanoramaTest, EnabledWithoutANameIsBlankAndDisabledDrawsNothing) {
  SetUpMap(true, true, 20, 15);
  panorama.Reload();
  EXPECT_EQ(panorama.ImageWidth, 16);
  EXPECT_EQ(panorama.ImageHeight, 16);
  ClearBoard();
  panorama.DrawCell(board, 32, 48, 0, 0);
  EXPECT_EQ(test::BlockIndex(board, 32, 48, 16, 16), 0);

  panorama.Setup("Strip", false, true, true, false, false, false, false, false, true, 0, 0, 20, 15);
  panorama.Reload();
  EXPECT_EQ(panorama.ImageWidth, 0);
  EXPECT_EQ(panorama.Sheet().Width(), 0);
  ClearBoard();
  panorama.DrawCell(board, 0, 0, 0, 0);
  EXPECT_EQ(IndexAt(0, 0), -1);

  // A missing file raises and leaves no image behind.
  panorama.Setup("Nowhere", true, true, true, false, false, false, false, false, true, 0, 0, 20, 15);
  EXPECT_THROW(panorama.Reload(), Exception);
  EXPECT_EQ(panorama.ImageWidth, 0);

  // The battle's frame layer loads from "Frame" whatever Enabled says.
  folder.WriteImage("Frame", "Border", ColumnImage(30, 20));
  panorama.Enabled = false;
  panorama.LoadFrame("Border");
  EXPECT_EQ(panorama.ImageWidth, 30);
}

TEST_F(PanoramaTest, SaveChunkIsEmptyAndLoadingReloadsTheImage) {
  folder.WriteImage("Panorama", "Strip", ColumnImage(100, 40));
  panorama.Setup("Strip", true, true, true, false, false, false, false, false, true, 0, 0, 20, 15);
  panorama.Reload();
  panorama.SetX(640);
  EXPECT_EQ(SaveBytes(panorama), Bytes{0});
  panorama.Clear();
  EXPECT_EQ(panorama.OffsetX, 0);
  EXPECT_EQ(panorama.ImageWidth, 0);
  LoadBytes(panorama, Bytes{0});
  EXPECT_EQ(panorama.ImageWidth, 100);
}

}  // namespace
}  // namespace kestrel
