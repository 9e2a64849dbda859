// The battle animation graphic: timing tables from the cues, mirrored cells,
// drawing a frame's cells with their offsets, zoom, tone and transparency,
// reloading when the cell size changes, and the cue sounds of a frame.
#include <gtest/gtest.h>

#include "audio/Cadenza.h"
#include "data/ZD_Animation.h"
#include "fixtures/TileFixtures.h"
#include "fixtures/WaveFiles.h"
#include "graphics/GR_Animation.h"
#include "platform/AudioDevice.h"

namespace kestrel {
namespace {

// Every pixel of a cell image differs from its left-right neighbours and
// from the same pixel of the next cell.
uint8_t CellIndex(int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 3) % 255); }

// Every test starts from the same two "burst" pictures, filled by CellIndex so any drawn pixel can
// be traced back to its cell and position. "Battle" holds 96-pixel cells, five across and two
// down. "Battle2" holds 128-pixel cells.
class AnimationGraphic : public testing::Test {
 protected:
  void SetUp() override {
    game_.WriteImage("Battle", "burst", test::MakeIndexedBitmap(480, 192, CellIndex));
    game_.WriteImage("Battle2", "burst", test::MakeIndexedBitmap(640, 256, CellIndex));
    animation_.Picture = "burst";
  }
  // Every cue flashes the same colour (red 31, green 16, blue 0), so the tests vary only the
  // frame, the flash kind, the level and the shake kind. As the cases below use them, flash kind 0
  // is none, 1 is the target and 2 is the screen.
  TZetAnimationTimingItem* AddCue(int32_t frame, uint8_t flash, int32_t strength, int32_t shake) {
    TZetAnimationTimingItem* cue = animation_.Cues.Append();
    cue->Frame = frame;
    cue->Flash = flash;
    cue->FlashRed = 31;
    cue->FlashGreen = 16;
    cue->FlashBlue = 0;
    cue->FlashLevel = strength;
    cue->Shake = shake;
    return cue;
  }
  // Returns the appended cell so a test can change its zoom, tone or transparency afterwards and
  // watch the next draw pick it up.
  TZetAnimationCellItem* AddCell(int frame, int32_t cell, int32_t x, int32_t y) {
    TZetAnimationCellItem* item = animation_.Frames.ItemAt(frame)->Cells.Append();
    item->Cell = cell;
    item->X = x;
    item->Y = y;
    return item;
  }
  // Both ends are inclusive, so TargetLevels(1, 8) returns eight levels.
  std::vector<int32_t> TargetLevels(int from, int to) const {
    std::vector<int32_t> levels;
    for (int f = from; f <= to; ++f) levels.push_back(graphic_.TargetFlashAt(f).Level);
    return levels;
  }

  test::ScopedGameFolder game_;
  TZetAnimationItem animation_;
  TZetAnimationGraphic graphic_;
};

// A cue at frame 3 starts at table index 2 and lasts six entries, with level strength * (7 - k) /
// 6 truncated for k = 0 to 5 and capped at 31. Strength 24 gives 28, 24, 20, 16, 12, 8. Strength
// 31 gives 36 capped to 31, then 31, 25, 20, 15, 10.
TEST_F(AnimationGraphic, TargetFlashFadesBySixthsFromTheCueFrame) {
  struct Case {
    int32_t strength;
    std::vector<int32_t> levels;  // frames 1 to 8
  };
  for (const Case& c : std::vector<Case>{{24, {0, 28, 24, 20, 16, 12, 8, 0}}, {31, {0, 31, 31, 25, 20, 15, 10, 0}}}) {
    SCOPED_TRACE(c.strength);
    animation_.Cues.Clear();
    AddCue(3, 1, c.strength, 0);
    graphic_.SetAnimation(&animation_, false, false);
    EXPECT_EQ(TargetLevels(1, 8), c.levels);
    // The target flash carries the cue's colour, and a target-kind cue leaves the screen table
    // untouched.
    EXPECT_EQ(graphic_.TargetFlashAt(2), (TZetAnimationFlash{31, 16, 0, c.levels[1]}));
    EXPECT_EQ(graphic_.ScreenFlashAt(2), TZetAnimationFlash{});
  }
}

// The frame-0 target flash would begin at index -1 with level 7, so index 0 holds 6 and index 4
// holds 2. The frame-1 screen flash at strength 12 runs from 14 at index 0 down to 4 at index 5.
// The frame-4 shake covers indexes 3 to 8, replacing the earlier shake from 3 on, which leaves
// index 9 clear.
TEST_F(AnimationGraphic, ScreenFlashShakeOverlapsAndTableEdges) {
  AddCue(0, 1, 6, 0);   // frame number 0: its first frame (-1) falls outside
  AddCue(1, 2, 12, 2);  // screen flash and screen shake from frame 0: overwrites the shake
  AddCue(4, 0, 31, 1);  // no flash, target shake from frame 3: overwrites again
  AddCue(29, 1, 6, 2);  // 20 frames: the tables end at frame 29
  AddCue(40, 1, 6, 2);  // wholly outside
  graphic_.SetAnimation(&animation_, false, false);
  // With the last cue at 40, the last timing frame is 20, yet the tables hold 30 entries. The
  // frame-29 cue therefore writes index 28 (target 7) and index 29 (shake 2), while the frame-40
  // cue writes nothing.
  EXPECT_EQ(graphic_.TableSize(), 30);
  const std::vector<int32_t> shakes = {2, 2, 2, 1, 1, 1, 1, 1, 1, 0};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(graphic_.ShakeAt(f), shakes[static_cast<size_t>(f)]) << f;
  EXPECT_EQ(graphic_.ScreenFlashAt(0).Level, 14);
  EXPECT_EQ(graphic_.ScreenFlashAt(5).Level, 4);
  EXPECT_EQ(graphic_.TargetFlashAt(0).Level, 6);
  EXPECT_EQ(graphic_.TargetFlashAt(4).Level, 2);
  EXPECT_EQ(graphic_.TargetFlashAt(28).Level, 7);
  EXPECT_EQ(graphic_.ShakeAt(29), 2);
  // Outside the tables: nothing, never a read past the end.
  EXPECT_EQ(graphic_.ShakeAt(30), 0);
  EXPECT_EQ(graphic_.TargetFlashAt(-1), TZetAnimationFlash{});
  EXPECT_EQ(graphic_.ScreenFlashAt(1000), TZetAnimationFlash{});

  graphic_.SetAnimation(&animation_, false, true);  // noFlash: everything stays zero
  for (int f = 0; f < graphic_.TableSize(); ++f) {
    EXPECT_EQ(graphic_.ShakeAt(f), 0);
    EXPECT_EQ(graphic_.TargetFlashAt(f), TZetAnimationFlash{});
    EXPECT_EQ(graphic_.ScreenFlashAt(f), TZetAnimationFlash{});
  }
}

// The cap and the list order are separate rules. {5, 3} gives 3 because the last cue counts, not
// the largest, while {2, 25} gives 20. An empty list and a graphic with no animation bound both
// give 0.
TEST_F(AnimationGraphic, LastTimingFrameIsTheLastCueInListOrderAtMostTwenty) {
  struct Case {
    std::vector<int32_t> frames;
    int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{{}, 0}, {{5, 3}, 3}, {{2, 25}, 20}, {{20}, 20}}) {
    animation_.Cues.Clear();
    for (int32_t f : c.frames) AddCue(f, 0, 0, 0);
    graphic_.SetAnimation(&animation_, false, false);
    EXPECT_EQ(graphic_.LastTimingFrame(), c.expected);
  }
  TZetAnimationGraphic unbound;
  EXPECT_EQ(unbound.LastTimingFrame(), 0);
}

// The cell is centred on the anchor plus its offset, 48 being half of 96. Unmirrored, its left
// edge is 160 + 20 - 48 = 132. Mirrored, the x offset is negated, giving 92. The top, 120 - 10 -
// 48 = 62, is the same either way.
TEST_F(AnimationGraphic, MirroredCellsStayInPlaceAndOffsetsAreNegated) {
  AddCell(0, 6, 20, -10);  // cell 6: second row, second column
  struct Case {
    bool mirror;
    int left;  // board column of the cell's left edge when drawn at x 160
  };
  for (const Case& c : std::vector<Case>{{false, 160 + 20 - 48}, {true, 160 - 20 - 48}}) {
    SCOPED_TRACE(c.mirror);
    graphic_.SetAnimation(&animation_, c.mirror, false);
    TGlimmerBoard board(320, 240);
    board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
    graphic_.DrawFrame(board, 160, 120, 0, false);
    const int top = 120 - 10 - 48;
    // Every nineteenth row is sampled. When mirrored, board column x reads source column 96 + 95 -
    // x, so the pixels are reversed within the cell's own square.
    for (int y = 0; y < 96; y += 19) {
      for (int x = 0; x < 96; ++x) {
        const int sourceX = 96 + (c.mirror ? 95 - x : x);
        ASSERT_EQ(test::IndexOfColour(board.ScanLine(top + y)[c.left + x]), CellIndex(sourceX, 96 + y))
            << x << "," << y;
      }
    }
    // The row above the cell and the column just right of it keep the untouched colour, which
    // IndexOfColour reports as -1.
    EXPECT_EQ(test::IndexOfColour(board.ScanLine(top - 1)[c.left]), -1);
    EXPECT_EQ(test::IndexOfColour(board.ScanLine(top)[c.left + 96]), -1);
  }
  // Every cell of the mirrored sheet is its own cell reversed.
  TGlimmerSheet& cells = graphic_.Cells();
  TGlimmerSheet& mirrored = graphic_.MirroredCells();
  // Each 96-pixel cell is reversed in its own place rather than across the whole sheet. For
  // example, x 200 lies in cell 2, 8 pixels in, so it matches the unmirrored x 192 + 95 - 8 = 279.
  for (int y : {0, 95, 96, 191}) {
    for (int x : {0, 95, 96, 200, 479}) {
      EXPECT_EQ(mirrored.ScanLine(y)[x], cells.ScanLine(y)[(x / 96) * 96 + 95 - x % 96]) << x << "," << y;
    }
  }
}

// The kind-2 cue at frame 3 gives the screen table level 28 at index 2, the same frame the cell is
// on.
TEST_F(AnimationGraphic, CellsTakeZoomToneTransparencyAndTheScreenFlash) {
  TZetAnimationCellItem* cell = AddCell(2, 0, 0, 0);
  AddCue(3, 2, 24, 0);  // screen flash in frame 2
  graphic_.SetAnimation(&animation_, false, false);
  TGlimmerBoard board(320, 240);
  TGlimmerSheet& sheet = graphic_.Cells();

  // Zoom 100, transparency 0: unscaled and opaque, centred.
  graphic_.DrawCell(board, 160, 120, 2, 0, false, false);
  EXPECT_EQ(sheet.Opacity, 255);
  EXPECT_EQ(sheet.ScreenColor.FlashLevel(), 0);
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  graphic_.DrawCell(board, 160, 120, 2, 0, false, false);
  // A 96-pixel cell centred on (160, 120) spans columns 112 to 207 and rows 72 to 167.
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(72)[112]), CellIndex(0, 0));
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(167)[207]), CellIndex(95, 95));
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(71)[112]), -1);

  // The screen flash of the frame, the cell's tone and transparency 50.
  cell->Transparency = 50;
  cell->Red = 150;
  cell->Saturation = 40;
  // Passing true takes the frame's screen flash (level 28, red 31) into ScreenColor. Transparency
  // 50 gives 255 * 50 / 100 = 127 after truncation. The cell's tone goes into OwnColor with no
  // flash.
  graphic_.DrawCell(board, 160, 120, 2, 0, true, false);
  EXPECT_EQ(sheet.Opacity, 127);
  EXPECT_EQ(sheet.ScreenColor.FlashLevel(), 28);
  EXPECT_EQ(sheet.ScreenColor.FlashRed(), 31);
  EXPECT_EQ(sheet.OwnColor.ToneRed(), 150);
  EXPECT_EQ(sheet.OwnColor.Saturation(), 40);
  EXPECT_EQ(sheet.OwnColor.FlashLevel(), 0);

  // Zoom 50: a 48x48 square centred on the anchor.
  cell->Transparency = 0;
  cell->Red = 100;
  cell->Saturation = 100;
  // At zoom 50 the square is 48 pixels, covering columns 136 to 183 and rows 96 to 143. Its last
  // pixel shows source 94, not 95.
  cell->Zoom = 50;
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  graphic_.DrawCell(board, 160, 120, 2, 0, false, false);
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(96)[136]), CellIndex(0, 0));
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(143)[183]), CellIndex(94, 94));
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(95)[136]), -1);
  EXPECT_EQ(test::IndexOfColour(board.ScanLine(144)[183]), -1);

  // A frame or cell the record does not have draws nothing.
  board.FillRect(Rect(0, 0, 320, 240), test::kUntouchedColour);
  // Cell 1 of frame 2, frames 20 and -1, and frame 99 for DrawFrame all lie outside this record.
  // None of them throws or touches the board.
  graphic_.DrawCell(board, 160, 120, 2, 1, true, false);
  graphic_.DrawCell(board, 160, 120, 20, 0, true, false);
  graphic_.DrawCell(board, 160, 120, -1, 0, true, false);
  graphic_.DrawFrame(board, 160, 120, 99, false);
  EXPECT_EQ(test::BlockIndex(board, 0, 0, 320, 240), -1);
}

// Tinted draws put the given colour and level into OwnColor's flash, rounding halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4, while 7.4 and 7.6 round to the nearest.
TEST_F(AnimationGraphic, TintedCellsRoundTheLevelHalvesToEven) {
  AddCell(0, 0, 0, 0);
  graphic_.SetAnimation(&animation_, false, false);
  TGlimmerBoard board(320, 240);
  TGlimmerSheet& sheet = graphic_.Cells();
  for (const auto& [level, rounded] : std::vector<std::pair<double, int32_t>>{{2.5, 2}, {3.5, 4}, {7.4, 7}, {7.6, 8}}) {
    graphic_.DrawFrameTinted(board, 160, 120, 0, 5, 6, 7, level, false);
    EXPECT_EQ(sheet.OwnColor.FlashLevel(), rounded) << level;
    EXPECT_EQ(sheet.OwnColor.FlashBlue(), 7);
  }
  graphic_.DrawCellTinted(board, 160, 120, 0, 0, 1, 2, 3, 9.0, false, false);
  EXPECT_EQ(sheet.OwnColor.FlashLevel(), 9);
}

// A plain DrawCell or DrawFrame takes the tone and saturation from the cell record but leaves the
// flash level 9 and blue 3 that the earlier tinted draw set.
TEST_F(AnimationGraphic, PlainDrawSetsTheToneAndKeepsAnEarlierFlash) {
  TZetAnimationCellItem* cell = AddCell(0, 0, 0, 0);
  graphic_.SetAnimation(&animation_, false, false);
  TGlimmerBoard board(320, 240);
  TGlimmerSheet& sheet = graphic_.Cells();
  graphic_.DrawCellTinted(board, 160, 120, 0, 0, 1, 2, 3, 9.0, false, false);
  cell->Red = 150;
  cell->Saturation = 40;
  for (const bool wholeFrame : {false, true}) {
    if (wholeFrame)
      graphic_.DrawFrame(board, 160, 120, 0, false);
    else
      graphic_.DrawCell(board, 160, 120, 0, 0, false, false);
    EXPECT_EQ(sheet.OwnColor.ToneRed(), 150) << wholeFrame;
    EXPECT_EQ(sheet.OwnColor.Saturation(), 40) << wholeFrame;
    EXPECT_EQ(sheet.OwnColor.FlashLevel(), 9) << wholeFrame;
    EXPECT_EQ(sheet.OwnColor.FlashBlue(), 3) << wholeFrame;
  }
  // A tinted draw still replaces the flash.
  graphic_.DrawCellTinted(board, 160, 120, 0, 0, 4, 5, 6, 0.0, false, false);
  EXPECT_EQ(sheet.OwnColor.FlashLevel(), 0);
}

// Reloading is decided by the image name together with the cell size.
TEST_F(AnimationGraphic, CellsReloadWhenTheNameOrTheCellSizeChanges) {
  graphic_.SetAnimation(&animation_, false, false);
  EXPECT_EQ(graphic_.ImageName(), "burst");
  EXPECT_EQ(graphic_.Cells().Width(), 480);
  EXPECT_EQ(graphic_.MirroredCells().Width(), 480);

  // The same name again is not read again.
  game_.WriteImage("Battle", "burst", test::MakeIndexedBitmap(480, 96, [](int, int) { return 9; }));
  // The height stays 192 from the first read, while the mirror argument is still stored.
  graphic_.SetAnimation(&animation_, true, false);
  EXPECT_EQ(graphic_.Cells().Height(), 192);
  EXPECT_TRUE(graphic_.Mirror());

  // Large cells come from "Battle2" even under the same name.
  animation_.LargeCells = true;
  // LargeCells switches the source to "Battle2", whose cells are 128 pixels wide, so the first
  // mirrored pixel comes from column 127.
  graphic_.SetAnimation(&animation_, false, false);
  EXPECT_EQ(graphic_.Cells().Width(), 640);
  EXPECT_EQ(graphic_.MirroredCells().ScanLine(0)[0], CellIndex(127, 0));

  // Clear resets both the image name and the mirror flag.
  graphic_.Clear();
  EXPECT_EQ(graphic_.ImageName(), "");
  EXPECT_FALSE(graphic_.Mirror());

  animation_.Picture = "missing";
  // A missing picture raises and leaves the cell sheet blank.
  EXPECT_ANY_THROW(graphic_.SetAnimation(&animation_, false, false));
  EXPECT_TRUE(graphic_.Cells().IsRectEmpty(graphic_.Cells().BoundsRect()));
}

TEST_F(AnimationGraphic, FrameSoundsPlayTheCuesOfTheFrameExceptSilence) {
  // Sounds go to a headless device at 48000 Hz, and the factory is reset at the end so later tests
  // do not inherit it.
  platform::SetAudioDeviceFactory([] { return std::make_unique<platform::HeadlessAudioDevice>(48000); });
  ASSERT_TRUE(CadenzaInitialize());
  ASSERT_TRUE(CadenzaOpenWave());
  const std::string wave = test::PcmWave(1, 48000, 16, test::Sine(480, 48000, 440, 4000));
  const std::string boom = game_.Write("Sound/boom.wav", wave);
  const std::string later = game_.Write("Sound/later.wav", wave);
  const std::string silence = game_.Write("Sound/(OFF).wav", wave);  // must never be played
  AddCue(2, 0, 0, 0)->Sound.Name = "boom";
  AddCue(2, 0, 0, 0)->Sound.Name = "(OFF)";
  AddCue(3, 0, 0, 0)->Sound.Name = "later";
  graphic_.SetAnimation(&animation_, false, false);

  // PlayFrameSounds takes the frame index, so index 1 plays the cues whose Frame is 2. "(OFF)" is
  // never played even though a file of that name exists, and the frame-3 cue waits for index 2.
  graphic_.PlayFrameSounds(1);
  EXPECT_GE(CadenzaInstance->FindSound(boom), 0);
  EXPECT_EQ(CadenzaInstance->FindSound(silence), -1);
  EXPECT_EQ(CadenzaInstance->FindSound(later), -1);
  graphic_.PlayFrameSounds(2);
  EXPECT_GE(CadenzaInstance->FindSound(later), 0);

  CadenzaFinalize();
  platform::SetAudioDeviceFactory(nullptr);
}

}  // namespace
}  // namespace kestrel
