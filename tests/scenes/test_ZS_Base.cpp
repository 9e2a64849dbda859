// The scene base: frame step, fades, flash and the screen transitions, on the
// headless display.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "data/GameRandom.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"
#include "scenes/ZS_Base.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
// The number of board pixels; kBlack and the block count use it.
constexpr int kPixels = kBoardWidth * kBoardHeight;

// A headless display that also counts, at every present, how many pixels
// already show `Target`, and can fall behind by a given time at one present.
class RecordingDisplay : public platform::HeadlessDisplay {
 public:
  void Present(const uint16_t* pixels, int width, int height, int rowStride,
               const platform::PresentRect& dest) override {
    // The base presents first, so LastImage holds this frame when it is counted.
    HeadlessDisplay::Present(pixels, width, height, rowStride, dest);
    if (Target) {
      int matching = 0;
      // Compares only up to the shorter picture.
      for (size_t i = 0; i < LastImage().size() && i < Target->size(); ++i) matching += LastImage()[i] == (*Target)[i];
      Matches.push_back(matching);
    }
    // The lag is added once, at the chosen present; with the default -1 no present matches.
    if (PresentCount() == LagAtPresent) AdvanceClock(LagMilliseconds);
  }

  const std::vector<uint16_t>* Target = nullptr;
  std::vector<int> Matches;
  int LagAtPresent = -1;
  uint32_t LagMilliseconds = 0;
};

// A scene whose picture covers the whole board through a sheet, so that the
// board's brightness applies to it. No pixel of it is black, and none has
// the top bit set (the old picture's pixels all do).
class PictureScene : public TZetScene {
 public:
  PictureScene() {
    sheet_.SetSize(kBoardWidth, kBoardHeight);
    // Blue is at least 40 for every index, so no colour is black.
    for (int i = 0; i < 256; ++i) sheet_.SetPaletteEntry(i, static_cast<uint8_t>(i / 2), 255 - i, 40 + i / 2);
    sheet_.UpdateColorTable();
    for (int y = 0; y < kBoardHeight; ++y)
      for (int x = 0; x < kBoardWidth; ++x) sheet_.ScanLine(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
  void Draw() override {
    ++Draws;
    MainDraw->Board->Draw(0, 0, sheet_, sheet_.BoundsRect());
  }
  int Draws = 0;

 private:
  TGlimmerSheet sheet_;
};

// Flattens the board row by row, Width() pixels from each ScanLine.
std::vector<uint16_t> Pixels(const TGlimmerBoard& board) {
  std::vector<uint16_t> out;
  for (int y = 0; y < board.Height(); ++y) out.insert(out.end(), board.ScanLine(y), board.ScanLine(y) + board.Width());
  return out;
}

// Whether two board pictures are the same; a difference names how many
// pixels differ and the first of them.
::testing::AssertionResult SamePicture(const std::vector<uint16_t>& got, const std::vector<uint16_t>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " pixels where " << want.size() << " were wanted";
  size_t differing = 0, first = 0;
  // Walks backwards so `first` ends on the lowest differing index; the post-decrement test stops
  // after index 0.
  for (size_t i = got.size(); i-- > 0;)
    if (got[i] != want[i]) {
      ++differing;
      first = i;
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  // The index is turned back into a board column and row.
  return ::testing::AssertionFailure() << differing << " pixels differ; the first, (" << first % kBoardWidth << ","
                                       << first / kBoardWidth << "), is 0x" << std::hex << got[first]
                                       << " where 0x" << want[first] << " was wanted";
}

class SceneBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display is made active before the draw and input objects built on it, and TearDown
    // clears the globals before freeing those objects.
    platform::SetActiveDisplay(&display_);
    draw_ = std::make_unique<TGlimmerDraw>(&display_);
    // 60 frames a second with a lag limit of 20 frames, the limit the DrawAndWait test halves.
    draw_->SetFrameRate(60);
    draw_->SetMaxLag(20);
    MainDraw = draw_.get();
    input_ = std::make_unique<TMultiInput>(&display_);
    MainInput = input_.get();
    // A fixed seed keeps the random orders the same between runs.
    RandomSeed(7);
    // The scene's picture at full brightness, and an old screen that differs from it everywhere.
    scene_.Draw();
    newPicture_ = Pixels(*MainDraw->Board);
    scene_.Draws = 0;
    PaintOldScreen();
  }
  void TearDown() override {
    MainInput = nullptr;
    input_.reset();
    MainDraw = nullptr;
    draw_.reset();
    platform::SetActiveDisplay(nullptr);
  }

  void PaintOldScreen() {
    TGlimmerBoard& board = *MainDraw->Board;
    for (int y = 0; y < kBoardHeight; ++y)
      for (int x = 0; x < kBoardWidth; ++x) board.ScanLine(y)[x] = static_cast<uint16_t>(0x8000 | ((x + 3 * y) & 0x7FFF));
    oldPicture_ = Pixels(board);
  }
  int Waits() const { return display_.FrameWaits(); }

  RecordingDisplay display_;
  std::unique_ptr<TGlimmerDraw> draw_;
  std::unique_ptr<TMultiInput> input_;
  PictureScene scene_;
  std::vector<uint16_t> newPicture_;
  std::vector<uint16_t> oldPicture_;
};

const std::vector<uint16_t> kBlack(kPixels, 0);

TEST_F(SceneBaseTest, EveryShowingKindEndsOnTheScenePicture) {
  struct Case {
    int kind;
    int waits;
  };
  // Kinds 0 to 18 wait 41 frames; kind 19 is instant and waits none.
  const Case cases[] = {{0, 41},  {1, 41},  {2, 41},  {3, 41},  {4, 41},  {5, 41},  {6, 41},
                        {7, 41},  {8, 41},  {9, 41},  {10, 41}, {11, 41}, {12, 41}, {13, 41},
                        {14, 41}, {15, 41}, {16, 41}, {17, 41}, {18, 41}, {19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PaintOldScreen();
    // Each case starts from full brightness, whatever the last case left.
    MainDraw->Board->Brightness = 100;
    const int before = Waits();
    scene_.ShowWithTransition(c.kind);
    EXPECT_EQ(Waits() - before, c.waits);
    EXPECT_TRUE(SamePicture(Pixels(*MainDraw->Board), newPicture_));
    EXPECT_TRUE(SamePicture(display_.LastImage(), newPicture_));
  }
}

TEST_F(SceneBaseTest, KindTwentyAndUnknownKindsKeepTheScreenFor41Frames) {
  // Twenty, 21, 254 and -1 all wait 41 frames and leave the old picture on the board.
  for (int kind : {20, 21, 254, -1}) {
    SCOPED_TRACE(kind);
    PaintOldScreen();
    const int before = Waits();
    scene_.ShowWithTransition(kind);
    EXPECT_EQ(Waits() - before, 41);
    EXPECT_TRUE(SamePicture(Pixels(*MainDraw->Board), oldPicture_));
    EXPECT_TRUE(SamePicture(display_.LastImage(), oldPicture_));
  }
}

TEST_F(SceneBaseTest, EveryHidingKindEndsBlackAtBrightnessZero) {
  struct Case {
    int kind;
    int waits;
    bool presentsBlack;  // the last presented frame is already black
  };
  // The fade, kind 0, takes 34 waits (100 in steps of 3); kinds 16, 17, 18, 20 and unknown kinds
  // end black on the board before that black has been presented.
  const Case cases[] = {{0, 34, true},   {1, 41, true},   {2, 41, true},   {3, 41, true},   {4, 41, true},
                        {5, 41, true},   {6, 41, true},   {7, 41, true},   {8, 41, true},   {9, 41, true},
                        {10, 41, true},  {11, 41, true},  {12, 41, true},  {13, 41, true},  {14, 41, true},
                        {15, 41, true},  {16, 41, false}, {17, 41, false}, {18, 41, false}, {19, 0, true},
                        {20, 41, false}, {77, 41, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MainDraw->Board->Brightness = 100;
    const int before = Waits();
    scene_.HideWithTransition(c.kind);
    EXPECT_EQ(Waits() - before, c.waits);
    EXPECT_EQ(MainDraw->Board->Brightness, 0);
    EXPECT_TRUE(SamePicture(Pixels(*MainDraw->Board), kBlack));
    // static_cast<bool> turns the assertion result into pass or fail.
    EXPECT_EQ(static_cast<bool>(SamePicture(display_.LastImage(), kBlack)), c.presentsBlack);
  }
}

TEST_F(SceneBaseTest, RandomBlocksAdd120BlocksAPresentedStep) {
  display_.Target = &newPicture_;
  scene_.ShowWithTransition(TZetScene::kTransitionRandomBlocks);
  ASSERT_EQ(display_.Matches.size(), 41u);
  // Each presented step adds 120 blocks of 16 pixels; the 41st present repeats step 40, where 40 *
  // 1920 = 76800 covers the whole board.
  for (int step = 0; step < 41; ++step) EXPECT_EQ(display_.Matches[step], 16 * 120 * std::min(step + 1, 40)) << step;
}

TEST_F(SceneBaseTest, BlockKindsKeepDrawingWhileTheDisplayLags) {
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(kind);
    PaintOldScreen();
    // Timing is reset so clock time from earlier cases does not count as lag.
    MainDraw->ResetTiming();
    display_.Target = &newPicture_;
    display_.Matches.clear();
    // At the third presented step the game falls 15 frames behind.
    display_.LagAtPresent = display_.PresentCount() + 3;
    // At 60 frames a second, 250 ms puts the game 15 frames behind.
    display_.LagMilliseconds = 250;
    scene_.ShowWithTransition(kind);
    // Lagging steps are skipped, so fewer than 41 frames are presented, yet the board still ends
    // on the new picture.
    EXPECT_LT(display_.Matches.size(), 41u);
    EXPECT_TRUE(SamePicture(Pixels(*MainDraw->Board), newPicture_));
  }
}

TEST_F(SceneBaseTest, BlockOrdersArePermutationsOfTheScreen) {
  for (int kind : {1, 2, 3}) {
    const std::vector<int32_t> order = TransitionBlockOrder(kind);
    // Each order holds all 4800 blocks, none twice.
    EXPECT_EQ(std::set<int32_t>(order.begin(), order.end()).size(), 4800u) << kind;
  }
  // The top-down order brings the first band's blocks within the first steps.
  const std::vector<int32_t> down = TransitionBlockOrder(2);
  // The first 800 blocks of the top-down order fall in the first 1600 indices, and those of the
  // bottom-up order in the last 1600.
  for (int p = 0; p < 800; ++p) EXPECT_LT(down[p], 1600) << p;
  const std::vector<int32_t> up = TransitionBlockOrder(3);
  for (int p = 0; p < 800; ++p) EXPECT_GE(up[p], 3200) << p;
}

TEST_F(SceneBaseTest, FadesStepTheBrightnessAndFlushKeysPressedMeanwhile) {
  struct Case {
    bool in;
    int start;
    double step;
    int waits;
  };
  // Waits are the steps needed to reach the end, 100 / 3 rounded up to 34 and 50 / 10 = 5;
  // starting at the target, or a step of zero or the wrong sign, waits none.
  const Case cases[] = {
      {true, 0, 3.0, 34}, {true, 0, 1.0, 100}, {true, 100, 3.0, 0}, {true, 50, 10.0, 5},
      {true, 0, 0.0, 0},  // a step that cannot move the brightness ends at once
      {false, 100, 3.0, 34}, {false, 100, 20.0, 5}, {false, 0, 3.0, 0}, {false, 100, -2.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.in ? "in " : "out ") << c.start << " by " << c.step);
    MainDraw->Board->Brightness = c.start;
    std::vector<platform::HeadlessFrame> script(3);
    // A Return tap on the second scripted frame lands inside a fade of two or more frames.
    script[1].taps = {vk::kReturn};
    display_.Script(script);
    const int before = Waits();
    const int presents = display_.PresentCount();
    if (c.in)
      scene_.FadeIn(c.step);
    else
      scene_.FadeOut(c.step);
    EXPECT_EQ(Waits() - before, c.waits);
    EXPECT_EQ(MainDraw->Board->Brightness, c.in ? 100 : 0);
    // One present per waited frame, plus the final picture.
    EXPECT_EQ(display_.PresentCount() - presents, c.waits + 1);  // every frame, then the final picture
    // Taps still waiting in the script are played out by this one wait.
    MainDraw->WaitFrame();
    MainInput->Update();
    // Fades shorter than two frames end before the tap; the rest must have flushed it.
    if (c.waits >= 2) {
      EXPECT_EQ(MainInput->Pressed & (1u << TMultiInput::kDecision), 0u);
    }
  }
}

TEST_F(SceneBaseTest, AKeyTappedBeforeAFrameIsSeenWithoutAFlush) {
  // The control case of the fades' flush: without it the tap would show.
  std::vector<platform::HeadlessFrame> script(1);
  script[0].taps = {vk::kReturn};
  // A single scripted frame carries the tap with nothing waiting in between.
  display_.Script(script);
  MainDraw->WaitFrame();
  MainInput->Update();
  EXPECT_NE(MainInput->Pressed & (1u << TMultiInput::kDecision), 0u);
}

TEST_F(SceneBaseTest, ShowingWithFadeAfterHidingFadesIn) {
  // The mosaic hide leaves brightness at 0, so the fade show starts from black.
  scene_.HideWithTransition(TZetScene::kTransitionMosaic);
  const int before = Waits();
  scene_.ShowWithTransition(TZetScene::kTransitionFade);
  EXPECT_EQ(Waits() - before, 34);
  EXPECT_EQ(MainDraw->Board->Brightness, 100);
  EXPECT_TRUE(SamePicture(Pixels(*MainDraw->Board), newPicture_));
}

TEST_F(SceneBaseTest, FlashIsTwentyFramesEndingAtFullBrightness) {
  const int before = Waits();
  scene_.Flash();
  // A flash waits 20 frames and leaves the scene's picture presented at full brightness.
  EXPECT_EQ(Waits() - before, 20);
  EXPECT_EQ(MainDraw->Board->Brightness, 100);
  EXPECT_TRUE(SamePicture(display_.LastImage(), newPicture_));
}

TEST_F(SceneBaseTest, DrawAndWaitSkipsDrawingWhileTheDisplayLags) {
  scene_.DrawAndWait();
  EXPECT_EQ(scene_.Draws, 1);
  // 200 ms at 60 frames a second is 12 frames behind, so the second call skips Draw.
  display_.AdvanceClock(200);  // 12 frames behind: at least half the limit of 20
  scene_.DrawAndWait();
  EXPECT_EQ(scene_.Draws, 1);
}

TEST_F(SceneBaseTest, ResetClearsBothWorkBoards) {
  // Showing fills the work boards first, so Reset has something to clear.
  scene_.ShowWithTransition(TZetScene::kTransitionInstant);
  scene_.Reset();
  EXPECT_TRUE(SamePicture(Pixels(*scene_.OldFrame), kBlack));
  EXPECT_TRUE(SamePicture(Pixels(*scene_.NewFrame), kBlack));
}

// ---------------------------------------------------------------------------
// The drawing helpers on their own.

TEST(SceneDrawing, MosaicOfSizeOneCopiesAndLargerSizesRepeatSquares) {
  TGlimmerBoard source(kBoardWidth, kBoardHeight), dest(kBoardWidth, kBoardHeight);
  for (int y = 0; y < kBoardHeight; ++y)
    for (int x = 0; x < kBoardWidth; ++x) source.ScanLine(y)[x] = static_cast<uint16_t>(x + 320 * y);
  // Size 1 copies the source exactly.
  DrawMosaic(dest, source, 1);
  EXPECT_EQ(Pixels(dest), Pixels(source));
  DrawMosaic(dest, source, 41);
  // Every destination pixel repeats a source pixel on the n-grid (shifted by the phase).
  const std::vector<uint16_t> mosaic = Pixels(dest);
  const std::set<uint16_t> distinct(mosaic.begin(), mosaic.end());
  // Squares of 41 pixels give at most 9 columns across 320 and 7 rows down 240, so at most 63
  // distinct values.
  EXPECT_LE(distinct.size(), 9u * 7u);
}

TEST(SceneDrawing, WaveShiftsRowsAndBlanksWhatIsUncovered) {
  TGlimmerBoard source(kBoardWidth, kBoardHeight), dest(kBoardWidth, kBoardHeight);
  for (int y = 0; y < kBoardHeight; ++y)
    for (int x = 0; x < kBoardWidth; ++x) source.ScanLine(y)[x] = static_cast<uint16_t>(1000 + x);
  const int amplitude = 10;
  DrawWave(dest, source, amplitude);
  for (int y : {0, 3, 17, 239}) {
    // Row y is shifted by TableSin((16 * amplitude + 8 * y) % 256) * 2 * amplitude; a column taken
    // from outside the board reads 0.
    const int e = static_cast<int>(TableSin((16 * amplitude + 8 * y) % 256) * 2 * amplitude);
    for (int x : {0, 5, 100, 300, 319}) {
      const int from = x + e;
      const uint16_t expected = from >= 0 && from < kBoardWidth ? static_cast<uint16_t>(1000 + from) : 0;
      EXPECT_EQ(dest.ScanLine(y)[x], expected) << "row " << y << " column " << x;
    }
  }
}

TEST(SceneDrawing, ZoomRectanglesGrowAndShrinkAroundTheFocus) {
  const TPoint centre{160, 120};
  // Showing at step 40 and hiding at step 0 use the whole board; the opposite ends have zero
  // width.
  EXPECT_EQ(ZoomSourceRect(false, 0, centre), (TRect{0, 0, 320, 240}));
  EXPECT_EQ(ZoomSourceRect(true, 40, centre), (TRect{0, 0, 320, 240}));
  EXPECT_EQ(ZoomSourceRect(true, 0, centre).Width(), 0);
  EXPECT_EQ(ZoomSourceRect(false, 40, centre).Width(), 0);
  // A focus in a corner keeps the rectangle on the board.
  for (int step = 0; step <= 40; ++step) {
    for (bool show : {false, true}) {
      const TRect r = ZoomSourceRect(show, step, TPoint{319, 239});
      EXPECT_GE(r.Left, 0);
      EXPECT_GE(r.Top, 0);
      EXPECT_LE(r.Right, 320);
      EXPECT_LE(r.Bottom, 240);
    }
  }
}

TEST(SceneDrawing, CrossFadeWeightsReachBothEnds) {
  TGlimmerBoard a(kBoardWidth, kBoardHeight), b(kBoardWidth, kBoardHeight), out(kBoardWidth, kBoardHeight);
  a.FillRect(TRect{0, 0, 320, 240}, RGBColor(255, 0, 255));
  b.FillRect(TRect{0, 0, 320, 240}, RGBColor(0, 255, 8));
  // With weight 0 the formula gives a + b / 256, which is just a, since b's channels are under
  // 256.
  BlendBoards(out, a, b, 0);
  EXPECT_EQ(Pixels(out), Pixels(a));
  // With weight 256, b * 257 >> 8 keeps each channel of b, e.g. 31 * 257 >> 8 = 31.
  BlendBoards(out, a, b, 256);
  EXPECT_EQ(Pixels(out), Pixels(b));
  BlendBoards(out, a, b, 128);
  const uint16_t p = out.ScanLine(0)[0];
  // Red: 31 * (256 - 128) >> 8 = 15, and b adds nothing.
  EXPECT_EQ(p >> 11, (31u * 128) >> 8);                 // red half-way from 31 to 0
  // Green: 63 * 129 >> 8 = 31, and a adds nothing.
  EXPECT_EQ((p >> 5) & 63, (63u * 129) >> 8);           // green half-way from 0 to 63
}

// Every pixel of the blend, channel by channel, for widths that the blend
// takes eight pixels at a time and those with pixels left over.
TEST(SceneDrawing, CrossFadeBlendsEveryPixelByTheChannelFormula) {
  // Eight and 320 are multiples of eight; 13 leaves five pixels over.
  for (int width : {8, 13, 320}) {
    TGlimmerBoard a(width, 20), b(width, 20), out(width, 20);
    uint32_t seed = 12345;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < width; ++x) {
        // A linear congruential step fills both boards, so the run repeats exactly.
        seed = seed * 1103515245u + 12345u;
        a.ScanLine(y)[x] = static_cast<uint16_t>(seed >> 16);
        seed = seed * 1103515245u + 12345u;
        // An all-ones row checks that a full channel does not spill into the next one at any
        // weight.
        b.ScanLine(y)[x] = static_cast<uint16_t>(y == 0 ? 0xFFFF : seed >> 16);  // row 0: white over anything
      }
    for (int weight : {0, 1, 6, 128, 249, 255, 256}) {
      BlendBoards(out, a, b, weight);
      int wrong = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t p = a.ScanLine(y)[x], q = b.ScanLine(y)[x];
          const auto mix = [&](uint32_t shift, uint32_t mask) {
            // The two weights add to 257 and the sum is shifted down by 8, each channel taken
            // apart by shift and mask.
            return ((((p >> shift) & mask) * (256 - weight) + ((q >> shift) & mask) * (weight + 1)) >> 8) << shift;
          };
          const uint32_t want = mix(11, 31) | mix(5, 63) | mix(0, 31);
          // Only the first three wrong pixels for each width and weight are reported.
          if (out.ScanLine(y)[x] != want && ++wrong <= 3)
            ADD_FAILURE() << "width " << width << " weight " << weight << " pixel (" << x << "," << y << "): got "
                          << out.ScanLine(y)[x] << ", want " << want;
        }
    }
  }
}

}  // namespace
}  // namespace kestrel
