// Pictures: smooth moves, transparency, the wind-down of a stopped turn, map
// scrolling, the split into halves, drawing with the screen's flash, and the
// list of 50 in the save.
#include "world/ZGD_Picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"
#include "fixtures/TileFixtures.h"
#include "world/ZGD_Screen.h"

namespace kestrel {
namespace {

// The board colour of test::kUntouchedColour (pure blue) in RGB565.
constexpr uint16_t kUntouched = 0x001F;

using testing::Bytes;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// An index with some red and some green (see MakeIndexedBitmap).
constexpr uint8_t kImageIndex = 37;

// A picture shown at (x, y) with neutral looks and no image.
void ShowPlain(TZetgPictureItem& picture, int32_t x, int32_t y, bool fixedToMap = false, int32_t effect = 0,
               int32_t power = 0) {
  picture.Show("", x, y, fixedToMap, 100, 0, 0, false, 100, 100, 100, 100, effect, power);
}

// Moves a picture to (x, y) keeping its other looks.
void MoveTo(TZetgPictureItem& picture, int32_t x, int32_t y, int32_t frames, int32_t effect = 0, int32_t power = 0) {
  picture.Move(x, y, 100, 0, 0, 100, 100, 100, 100, effect, power, frames);
}

TEST(PictureItem, MoveReachesEachTenthOverTenFramesAndZeroFramesJumpsAtTheNextUpdate) {
  TZetgPictureItem picture(1);
  ShowPlain(picture, 0, 0);
  picture.Move(100, -50, 200, 40, 60, 0, 200, 100, 100, 0, 0, 10);
  for (int frame = 1; frame <= 10; ++frame) {
    picture.Update();
    EXPECT_EQ(picture.CurrentX, 10.0 * frame) << frame;
    EXPECT_EQ(picture.CurrentY, -5.0 * frame) << frame;
    EXPECT_EQ(picture.Magnification, 100.0 + 10.0 * frame) << frame;
    EXPECT_EQ(picture.FramesLeft, 10 - frame);
  }
  EXPECT_EQ(picture.TopTransparency, 40.0);
  EXPECT_EQ(picture.BottomTransparency, 60.0);
  EXPECT_EQ(picture.Red, 0.0);
  EXPECT_EQ(picture.Green, 200.0);
  picture.Update();
  EXPECT_EQ(picture.CurrentX, 100.0);

  MoveTo(picture, 30, 7, 0);
  EXPECT_EQ(picture.CurrentX, 100.0);  // nothing moves before the update
  picture.Update();
  EXPECT_EQ(picture.CurrentX, 30.0);
  EXPECT_EQ(picture.CurrentY, 7.0);
}

TEST(PictureItem, TransparencyGivesOpacityKeptWithinTheByteRange) {
  struct Case {
    double transparency;
    int32_t opacity;
  };
  // 50 % is 255 - 127.5, rounded to even.
  for (const Case& c : {Case{0, 255}, Case{50, 128}, Case{100, 0}, Case{150, 0}, Case{-20, 255}, Case{10, 230}}) {
    TZetgPictureItem picture(1);
    picture.TopTransparency = c.transparency;
    picture.BottomTransparency = c.transparency;
    EXPECT_EQ(picture.TopOpacity(), c.opacity) << c.transparency;
    EXPECT_EQ(picture.BottomOpacity(), c.opacity) << c.transparency;
  }
}

TEST(PictureItem, StoppedRotationCompletesTheTurnInProgressThenStandsUpright) {
  TZetgPictureItem picture(1);
  ShowPlain(picture, 0, 0, false, TZetgPictureItem::kEffectRotation, 10);
  for (int i = 0; i < 5; ++i) picture.Update();
  EXPECT_EQ(picture.Angle, 50.0);

  // Asked to stop at once: it turns on to 250, then the next step completes the turn.
  MoveTo(picture, 0, 0, 0, 0, 0);
  EXPECT_EQ(picture.Effect, 0);
  std::vector<int32_t> angles;
  for (int i = 0; i < 22; ++i) {
    picture.Update();
    angles.push_back(picture.DrawAngle());
  }
  EXPECT_EQ(angles[19], 250);
  EXPECT_EQ(angles[20], 0);
  EXPECT_EQ(angles[21], 0);
  EXPECT_EQ(picture.Angle, 0.0);

  // Asked to stop over 60 frames (longer than a turn of 25 frames): it keeps
  // turning past whole turns until 25 frames are left, then completes the turn.
  ShowPlain(picture, 0, 0, false, TZetgPictureItem::kEffectRotation, 10);
  for (int i = 0; i < 5; ++i) picture.Update();
  MoveTo(picture, 0, 0, 60, 0, 0);
  int uprightAt = 0;
  for (int update = 1; update <= 60 && uprightAt == 0; ++update) {
    picture.Update();
    if (picture.Angle == 0.0) uprightAt = update;
    if (update == 21) {
      EXPECT_EQ(picture.Angle, 260.0);  // a whole turn passed without stopping
    }
  }
  EXPECT_EQ(uprightAt, 47);
}

TEST(PictureItem, MoveOfAMapFixedPictureAddsTheDistanceLeftOfAnUnfinishedMove) {
  TZetgPictureItem picture(1);
  ShowPlain(picture, 0, 0, true);
  MoveTo(picture, 100, 0, 10);
  for (int i = 0; i < 5; ++i) picture.Update();  // halfway: 50 of 100
  MoveTo(picture, 20, 0, 1);
  EXPECT_EQ(picture.StartX, 50.0);
  EXPECT_EQ(picture.TargetX, 70.0);  // 20 + the 50 still open
}

TEST(PictureList, MapFixedPicturesFollowTheCameraAndOthersStay) {
  TZetgPicture pictures;
  ShowPlain(*pictures.Items(1), 100, 100, true);
  ShowPlain(*pictures.Items(2), 100, 100, false);
  TZetgScrollListener& companion = pictures;
  companion.MapScrolledRight(16);  // the camera moves 1 px right: the picture 1 px left
  companion.MapScrolledDown(40);
  EXPECT_EQ(pictures.Items(1)->CurrentX, 99.0);
  EXPECT_EQ(pictures.Items(1)->TargetX, 99.0);
  EXPECT_EQ(pictures.Items(1)->StartX, 99.0);
  EXPECT_EQ(pictures.Items(1)->CurrentY, 97.5);
  EXPECT_EQ(pictures.Items(2)->CurrentX, 100.0);
  companion.MapScrolledLeft(32);
  companion.MapScrolledUp(8);
  EXPECT_EQ(pictures.Items(1)->CurrentX, 101.0);
  EXPECT_EQ(pictures.Items(1)->CurrentY, 98.0);
  pictures.UpdateAll();  // no move: the shifted target holds the picture where it is
  EXPECT_EQ(pictures.Items(1)->CurrentX, 101.0);
}

class PictureDrawing : public ::testing::Test {
 protected:
  PictureDrawing() {
    folder.WriteImage("Picture", "block", test::MakeIndexedBitmap(20, 10, [](int, int) { return kImageIndex; }));
    board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  }
  int IndexAt(int x, int y) const { return test::IndexOfColour(board.ScanLine(y)[x]); }
  uint16_t ColourAt(int x, int y) const { return board.ScanLine(y)[x]; }

  test::ScopedGameFolder folder;
  TZetgScreen screen;
  ScopedGlobal<TZetgScreen> screenScope{ZetgScreen, &screen};
  TGlimmerBoard board{320, 240};
  TZetgPictureItem picture{1};
};

TEST_F(PictureDrawing, TransparentColourKeepsOneHalfInEachSheet) {
  picture.Show("block", 50, 50, false, 100, 0, 0, true, 100, 100, 100, 100, 0, 0);
  TGlimmerSheet& upper = picture.UpperSheet();
  TGlimmerSheet& lower = picture.LowerSheet();
  ASSERT_EQ(upper.Width(), 20);
  ASSERT_EQ(upper.Height(), 10);
  EXPECT_TRUE(upper.Transparent);
  EXPECT_TRUE(upper.IsRectSolid(Rect(0, 0, 20, 5)));
  EXPECT_TRUE(upper.IsRectEmpty(Rect(0, 5, 20, 10)));
  EXPECT_TRUE(lower.IsRectEmpty(Rect(0, 0, 20, 5)));
  EXPECT_TRUE(lower.IsRectSolid(Rect(0, 5, 20, 10)));

  picture.Show("block", 50, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  EXPECT_FALSE(picture.UpperSheet().Transparent);
  EXPECT_TRUE(picture.UpperSheet().IsRectSolid(Rect(0, 0, 20, 10)));

  picture.Erase();
  EXPECT_EQ(picture.Name, "");
  EXPECT_EQ(picture.UpperSheet().Width(), 0);
  EXPECT_EQ(picture.LowerSheet().Height(), 0);
}

TEST_F(PictureDrawing, MissingImageRaisesAndLeavesNothingToDraw) {
  picture.Show("block", 50, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  EXPECT_ANY_THROW(picture.Show("nowhere", 50, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0));
  EXPECT_EQ(picture.UpperSheet().Width(), 0);
  picture.Draw(board);
  EXPECT_EQ(ColourAt(50, 50), kUntouched);
}

TEST_F(PictureDrawing, OwnToneAndTheScreenFlashApplyButNotTheScreenTint) {
  screen.StartTint(0, 0, 0, 0, 0);  // a black screen tint that pictures ignore
  picture.Show("block", 50, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
  picture.Draw(board);
  EXPECT_EQ(IndexAt(41, 46), kImageIndex);  // top-left: (50 - 10, 50 - 5) rounded away
  EXPECT_EQ(IndexAt(59, 54), kImageIndex);
  EXPECT_EQ(ColourAt(39, 50), kUntouched);

  screen.StartFlash(31, 31, 31, 32, 10, 0);  // full white flash
  picture.Draw(board);
  EXPECT_EQ(ColourAt(50, 50), 0xFFDF);  // white, with the flash's green on its 5-bit scale doubled

  screen.StartFlash(0, 0, 0, 0, 0, 0);
  picture.Move(50, 50, 100, 0, 0, 0, 100, 100, 100, 0, 0, 0);  // no red of its own
  picture.Update();
  picture.Draw(board);
  EXPECT_EQ(ColourAt(50, 50) >> 11, 0);
  EXPECT_NE(ColourAt(50, 50), 0);
}

TEST_F(PictureDrawing, ShakeMovesThePictureAndEveryEffectDrawsBothHalves) {
  screen.ShakeX = 3;
  picture.Show("block", 50, 50, false, 100, 0, 0, true, 100, 100, 100, 100, 0, 0);
  picture.Draw(board);
  EXPECT_EQ(ColourAt(42, 50), kUntouched);
  EXPECT_EQ(IndexAt(43, 46), kImageIndex);
  EXPECT_EQ(IndexAt(43, 54), kImageIndex);
  screen.ShakeX = 0;

  struct Case {
    const char* what;
    int32_t effect;
  };
  for (const Case& c : {Case{"turning", TZetgPictureItem::kEffectRotation}, Case{"waving", TZetgPictureItem::kEffectWave}}) {
    board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
    picture.Show("block", 50, 50, false, 100, 0, 0, true, 100, 100, 100, 100, c.effect, 0);
    picture.Draw(board);
    EXPECT_EQ(IndexAt(50, 46), kImageIndex) << c.what << ": upper half";
    EXPECT_EQ(IndexAt(50, 53), kImageIndex) << c.what << ": lower half";
  }
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  picture.Show("block", 50, 50, false, 100, 0, 0, true, 100, 100, 100, 100, 3, 0);  // no such effect
  picture.Draw(board);
  EXPECT_EQ(ColourAt(50, 50), kUntouched);
}

TEST(PictureList, NumbersOutsideOneToFiftyAreIgnoredAndTheListAlwaysHoldsFifty) {
  TZetgPicture pictures;
  EXPECT_EQ(pictures.Count(), 50);
  for (int32_t id : {0, -1, 51, 1000}) EXPECT_EQ(pictures.Items(id), nullptr) << id;
  for (int32_t id : {1, 50}) EXPECT_EQ(pictures.Items(id)->ID, id);

  TZetgPictureItem source(0);
  ShowPlain(source, 12, 34);
  const Bytes record = SaveBytes(source);
  Bytes list{3};
  for (int32_t id : {2, 60, 50}) {
    list.push_back(static_cast<uint8_t>(id));
    list.insert(list.end(), record.begin(), record.end());
  }
  LoadBytes(pictures, list);
  EXPECT_EQ(pictures.Count(), 50);
  EXPECT_EQ(pictures.Items(2)->CurrentX, 12.0);
  EXPECT_EQ(pictures.Items(50)->CurrentY, 34.0);
  EXPECT_EQ(pictures.Items(3)->CurrentX, 0.0);

  // A list that cannot be read raises and leaves 50 empty pictures behind.
  Bytes broken = list;
  broken.resize(broken.size() - 3);
  EXPECT_THROW(LoadBytes(pictures, broken), EReadError);
  ASSERT_EQ(pictures.Count(), 50);
  EXPECT_EQ(pictures.Items(2)->CurrentX, 0.0);
  pictures.UpdateAll();
}

TEST(PictureItem, RecordRoundTripKeepsAMoveInProgress) {
  TZetgPictureItem picture(1);
  picture.Show("", 10, 20, true, 150, 30, 40, true, 90, 80, 70, 60, TZetgPictureItem::kEffectWave, 5);
  picture.Move(110, 120, 50, 10, 0, 100, 100, 100, 100, TZetgPictureItem::kEffectWave, 9, 8);
  for (int i = 0; i < 3; ++i) picture.Update();
  const Bytes bytes = SaveBytes(picture);
  TZetgPictureItem copy(1);
  LoadBytes(copy, bytes);
  EXPECT_EQ(SaveBytes(copy), bytes);
  EXPECT_EQ(copy.FramesLeft, 5);
  EXPECT_EQ(copy.WavePhase, 24);
  EXPECT_EQ(copy.CurrentX, picture.CurrentX);
  EXPECT_EQ(copy.EffectPower, picture.EffectPower);
  EXPECT_TRUE(copy.FixedToMap);
  EXPECT_TRUE(copy.TransparentColour);

  TZetgPictureItem cleared(1);
  EXPECT_EQ(SaveBytes(cleared), Bytes{0});  // every default is left out
}

}  // namespace
}  // namespace kestrel
