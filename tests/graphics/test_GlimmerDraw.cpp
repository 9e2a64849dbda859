// The display component on the headless platform: the frame clock, the
// display keys, modes, presenting, the idle loop and its error handling.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "fixtures/HeadlessImage.h"
#include "fixtures/TempFolder.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/GlimmerPng.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
using platform::HeadlessFrame;

// A frame wait in which `held` keys are down and `taps` keys are tapped.
HeadlessFrame Input(std::vector<int> held, std::vector<int> taps = {}) {
  // Any field not set keeps HeadlessFrame's default.
  HeadlessFrame f;
  f.held = std::move(held);
  f.taps = std::move(taps);
  return f;
}

class GlimmerDrawTest : public ::testing::Test {
 protected:
  // Every test starts at 60 frames a second, MaxLag 20, windowed and unzoomed, unlike the defaults
  // checked in ConstructorValues.
  GlimmerDrawTest() {
    draw.SetFrameRate(60);
    draw.SetMaxLag(20);
    draw.SetScreenMode(smWindow);
    draw.SetScreenZoom(false);
  }

  // Declared before draw so that it exists when draw takes its address, and destroyed after draw.
  platform::HeadlessDisplay display;
  TGlimmerDraw draw{&display};
};

TEST_F(GlimmerDrawTest, ConstructorValues) {
  platform::HeadlessDisplay other;
  TGlimmerDraw fresh(&other);
  EXPECT_EQ(fresh.FrameRate(), 20);
  // 20 frames a second gives 1000 / 20 = 50 ms per frame.
  EXPECT_DOUBLE_EQ(fresh.FrameInterval, 50.0);
  EXPECT_EQ(fresh.MaxLag(), 4);
  EXPECT_EQ(fresh.ScreenMode(), smFullScreen);
  EXPECT_FALSE(fresh.ScreenZoom());
  EXPECT_TRUE(fresh.LowResolution());
  EXPECT_TRUE(fresh.UseMovie());
  ASSERT_NE(fresh.Board, nullptr);
  EXPECT_EQ(fresh.Board->Width(), 320);
  EXPECT_EQ(fresh.Board->Height(), 240);
  EXPECT_EQ(fresh.Elapsed(), 0u);
}

TEST_F(GlimmerDrawTest, FramesFallDueEverySixtiethAndTheBaseMovesEachSecond) {
  draw.ResetTiming();
  const uint32_t base0 = draw.BaseTime;
  for (int frame = 1; frame <= 180; ++frame) {
    draw.WaitFrame();
    // Frame k - 1 ends as soon as the clock passes base + (k - 1) * 1000/60.
    const double due = base0 + (frame - 1) * 1000.0 / 60.0;
    ASSERT_EQ(draw.Elapsed(), static_cast<uint32_t>(std::floor(due)) + 1) << "frame " << frame;
    // Every 60 frames BaseTime moves on 1000 ms and FrameCount wraps: after frame 60, BaseTime is
    // base0 + 1000 and FrameCount is 0.
    ASSERT_EQ(draw.BaseTime, base0 + 1000u * static_cast<uint32_t>(frame / 60)) << "frame " << frame;
    ASSERT_EQ(draw.FrameCount, frame % 60);
    // Just after its wait a frame is almost one interval ahead of the next due time.
    ASSERT_EQ(draw.LagCount(), -1);
  }
  // Each WaitFrame makes exactly one frame wait on the display.
  EXPECT_EQ(display.FrameWaits(), 180);
}

TEST_F(GlimmerDrawTest, FrameRateAndMaxLagSetters) {
  // Rates of 0 or below are ignored, so the 60 set by the fixture stays.
  for (int32_t bad : {0, -5}) {
    draw.SetFrameRate(bad);
    EXPECT_EQ(draw.FrameRate(), 60);
    EXPECT_DOUBLE_EQ(draw.FrameInterval, 1000.0 / 60.0);
  }
  // Values under 1 read back as 1.
  const std::pair<int32_t, int32_t> lags[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {20, 20}};
  for (const auto& [set, read] : lags) {
    draw.SetMaxLag(set);
    EXPECT_EQ(draw.MaxLag(), read) << "set " << set;
  }
}

TEST_F(GlimmerDrawTest, LagCountRoundsHalvesToEven) {
  draw.SetFrameRate(100);  // 10 ms frames
  // Lag is the time behind in frames, rounded half to even, minus FrameCount: 5 ms is 0.5 and
  // gives 0, 15 gives 1.5 and then 2, 25 gives 2.5 and then 2, and 35 gives 3.5 and then 4.
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {4, 0}, {5, 0}, {6, 1}, {15, 2}, {25, 2}, {35, 4}};
  for (const auto& [ms, lag] : cases) {
    draw.ResetTiming();
    display.AdvanceClock(ms);
    EXPECT_EQ(draw.LagCount(), lag) << ms << " ms behind";
  }
  draw.ResetTiming();
  // With no time passed, lag is 0 - 3 = -3.
  draw.FrameCount = 3;  // ahead of the clock
  EXPECT_EQ(draw.LagCount(), -3);
}

TEST_F(GlimmerDrawTest, LongWaitOrLongLagRestartsTheSchedule) {
  draw.ResetTiming();
  // A wait that is itself held up (a window being dragged).
  bool stalled = false;
  // The sampler runs while the frame waits and jumps the clock 500 ms, on its first call only.
  const int handle = display.AddSampler([&] {
    if (!stalled) display.AdvanceClock(500);
    stalled = true;
  });
  draw.WaitFrame();
  // Removed so that later waits leave the clock alone.
  display.RemoveSampler(handle);
  // Both are 0 afterward: the schedule began again from the current time instead of counting the
  // 30 frames the 500 ms spanned.
  EXPECT_EQ(draw.LagCount(), 0);
  EXPECT_EQ(draw.FrameCount, 0);

  // A frame that took far longer than MaxLag frames.
  draw.WaitFrame();
  // 2000 ms is 120 frames at 60 a second, well over MaxLag 20.
  display.AdvanceClock(2000);
  ASSERT_GT(draw.LagCount(), draw.MaxLag());
  // Taken before the wait: the restarted schedule must begin one tick past the clock as it stands
  // here.
  const uint32_t restart = draw.Elapsed() + 1;
  draw.WaitFrame();
  EXPECT_EQ(draw.BaseTime, restart);
  EXPECT_EQ(draw.FrameCount, 1);
  EXPECT_EQ(draw.LagCount(), -1);

  // Behind, but within MaxLag: the schedule is kept so the game catches up.
  draw.ResetTiming();
  display.AdvanceClock(100);
  draw.WaitFrame();
  // 100 ms is 6 frames; after one wait FrameCount is 1, so lag is 6 - 1 = 5, within MaxLag, and
  // the schedule is kept.
  EXPECT_EQ(draw.LagCount(), 5);
}

TEST_F(GlimmerDrawTest, F12DuringTheWaitResetsAndOnMainStartsAgain) {
  draw.Initialize();
  int entries = 0;
  int framesInPass = 0;
  // Counts entries and frames; on its second entry it returns after three frames, which ends the
  // second AppIdle.
  draw.OnMain = [&] {
    ++entries;
    framesInPass = 0;
    for (;;) {
      ++framesInPass;
      draw.WaitFrame();
      if (entries == 2 && framesInPass == 3) return;
    }
  };
  // F12 is tapped during the third wait.
  display.Script({HeadlessFrame{}, HeadlessFrame{}, Input({}, {vk::kF12})});
  // Caps the waits, so a reset that never comes stops the test instead of looping forever.
  display.SetFrameCap(50);
  // WaitFrame raises the reset in the third wait of the first entry; AppIdle catches it and leaves
  // InMain false.
  draw.AppIdle();  // the reset is swallowed here
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(framesInPass, 3);
  EXPECT_FALSE(draw.InMain);
  draw.AppIdle();
  EXPECT_EQ(entries, 2);
}

TEST_F(GlimmerDrawTest, DisplayKeysDoNothingOutsideTheLoop) {
  draw.Initialize();
  // All three keys are tapped in a single wait while no game loop runs.
  display.Script({Input({}, {vk::kF12, vk::kF4, vk::kF5})});
  EXPECT_NO_THROW(draw.WaitFrame());
  EXPECT_EQ(draw.ScreenMode(), smWindow);
  EXPECT_FALSE(draw.ScreenZoom());
}

TEST_F(GlimmerDrawTest, DisplayKeysToggleModeAndZoomOnce) {
  draw.Initialize();
  struct Step {
    HeadlessFrame input;
    TScreenMode mode;
    bool zoom;
  };
  // Each step is one scripted frame, and its expected mode and zoom are checked right after its
  // wait.
  const std::vector<Step> steps = {
      {Input({vk::kF4}), smFullScreen, false},                // F4 toggles
      {Input({vk::kF4}), smFullScreen, false},                // its auto-repeat does not
      {Input({}), smFullScreen, false},                       // released
      {Input({vk::kMenu, vk::kF4}), smFullScreen, false},     // Alt+F4 does not
      {Input({vk::kMenu}, {vk::kReturn}), smWindow, false},   // Alt+Enter does
      {Input({}, {vk::kReturn}), smWindow, false},            // Enter alone does not
      {Input({}, {vk::kF5}), smWindow, true},                 // F5 zooms
      {Input({vk::kMenu}, {vk::kF5}), smWindow, false},       // also with Alt
  };
  std::vector<HeadlessFrame> script;
  for (const Step& s : steps) script.push_back(s.input);
  display.Script(script);
  size_t step = 0;
  draw.OnMain = [&] {
    // step is shared with the test body, so finding step equal to steps.size() afterward proves
    // every check ran inside OnMain.
    for (; step < steps.size(); ++step) {
      draw.WaitFrame();
      EXPECT_EQ(draw.ScreenMode(), steps[step].mode) << "step " << step;
      EXPECT_EQ(draw.ScreenZoom(), steps[step].zoom) << "step " << step;
    }
  };
  draw.AppIdle();
  EXPECT_EQ(step, steps.size());
}

TEST_F(GlimmerDrawTest, ModesAndDisplayRects) {
  struct Case {
    TScreenMode mode;
    bool zoom, acceptLow;
    TRect rect;
    bool lowAfter;
    int modeWidth;
  };
  const Case cases[] = {
      {smWindow, false, true, {0, 0, 320, 240}, true, 320},
      {smWindow, true, true, {0, 0, 640, 480}, true, 640},
      {smFullScreen, false, true, {0, 0, 320, 240}, true, 320},
      {smFullScreen, true, true, {0, 0, 320, 240}, true, 320},
      {smFullScreen, false, false, {160, 120, 480, 360}, false, 640},
      {smFullScreen, true, false, {0, 0, 640, 480}, false, 640},
  };
  // Each case builds its own display and draw, so no mode carries over from one case to the next.
  for (const Case& c : cases) {
    platform::HeadlessDisplay screen;
    screen.AcceptLowResolution(c.acceptLow);
    TGlimmerDraw d(&screen);
    d.SetScreenMode(c.mode);
    d.SetScreenZoom(c.zoom);
    int modeChanges = 0;
    d.OnModeChange = [&] { ++modeChanges; };
    d.Initialize();
    // When full screen refuses low resolution, the mode is 640 wide and the unzoomed board is
    // centred at (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120; zoomed, it fills the mode.
    EXPECT_EQ(d.DisplayRect, c.rect) << "mode " << c.mode << " zoom " << c.zoom << " low " << c.acceptLow;
    EXPECT_EQ(d.LowResolution(), c.lowAfter);
    EXPECT_EQ(screen.IsFullScreen(), c.mode == smFullScreen);
    EXPECT_EQ(screen.ModeWidth(), c.modeWidth);
    // OnModeChange fires once for each Initialize.
    EXPECT_EQ(modeChanges, 1);
  }
}

TEST_F(GlimmerDrawTest, ZoomInFullScreenWithoutLowResolution) {
  display.AcceptLowResolution(false);
  draw.SetScreenMode(smFullScreen);
  draw.Initialize();
  EXPECT_EQ(draw.DisplayRect, (TRect{160, 120, 480, 360}));
  // Changing zoom after Initialize recomputes DisplayRect at once.
  draw.SetScreenZoom(true);
  EXPECT_EQ(draw.DisplayRect, (TRect{0, 0, 640, 480}));
  draw.SetScreenMode(smWindow);
  // In a window the zoomed board keeps its 640x480 rect.
  EXPECT_EQ(draw.DisplayRect, (TRect{0, 0, 640, 480}));
  EXPECT_FALSE(display.IsFullScreen());
}

TEST_F(GlimmerDrawTest, FlipPresentsTheBoard) {
  draw.SetScreenZoom(true);
  draw.Initialize();
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) draw.Board->ScanLine(y)[x] = static_cast<uint16_t>(x * 7 + y * 331);
  draw.Flip();
  ASSERT_EQ(display.LastImageWidth(), 320);
  ASSERT_EQ(display.LastImageHeight(), 240);
  // The presented image stays 320x240, and zoom only scales its destination.
  EXPECT_EQ(display.LastDest(), (platform::PresentRect{0, 0, 640, 480}));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(display.LastImage()[static_cast<size_t>(y * 320 + x)], static_cast<uint16_t>(x * 7 + y * 331));

  // The presented frame written as PNG reads back with the same colours.
  test::TempFolder temp;
  test::SaveLastPresentedPng(display, temp.Path() + "frame.png");
  TBitmap png;
  LoadPngFromFile(png, temp.Path() + "frame.png");
  const TBitmap expected = test::LastPresentedBitmap(display);
  EXPECT_EQ(png.Width, 320);
  EXPECT_EQ(png.BitsPerPixel, 24);
  EXPECT_EQ(png.Pixels, expected.Pixels);
  // 319 * 7 + 239 * 331 = 81342, which wraps in 16 bits to 15806, that is 0x3DBE.
  const uint8_t* corner = expected.Row(239) + 319 * 3;  // pixel 0x3DBE: red 7 of 31 widens to 57
  EXPECT_EQ(corner[0], 57);

  // CloseQuery releases the board.
  draw.CloseQuery();
  const int presents = display.PresentCount();
  draw.Flip();  // the board is gone: nothing to present
  EXPECT_EQ(display.PresentCount(), presents);
}

TEST_F(GlimmerDrawTest, UncoveredWindowShowsTheBoardOrThePlayingMovie) {
  draw.Initialize();
  constexpr uint16_t kBoard = 0x07E0, kMovie = 0x001F;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) draw.Board->ScanLine(y)[x] = kBoard;
  display.PostExpose();
  draw.ProcessMessages();
  // The expose is answered by presenting the board once.
  ASSERT_EQ(display.PresentCount(), 1);
  EXPECT_EQ(display.LastImage()[0], kBoard);

  // A movie shows its picture composed over the board; uncovering the window
  // shows that picture again, not the bare board.
  draw.MoviePlaying = true;
  const std::vector<uint16_t> picture(320 * 240, kMovie);
  // The test presents the movie picture itself, making the second presentation.
  display.Present(picture.data(), 320, 240, 640, {0, 0, 320, 240});
  display.PostExpose();
  draw.ProcessMessages();
  // The expose makes the third presentation, repeating the last picture with its 320x240
  // destination.
  ASSERT_EQ(display.PresentCount(), 3);
  EXPECT_EQ(display.LastImage(), picture);
  EXPECT_EQ(display.LastDest(), (platform::PresentRect{0, 0, 320, 240}));
  draw.MoviePlaying = false;
}

TEST_F(GlimmerDrawTest, ScreenSaverIsOffWhileRunning) {
  ASSERT_TRUE(display.ScreenSaverEnabled());
  draw.Initialize();
  // The screen saver stays off from Initialize until CloseQuery.
  EXPECT_FALSE(display.ScreenSaverEnabled());
  draw.CloseQuery();
  EXPECT_TRUE(display.ScreenSaverEnabled());
}

TEST_F(GlimmerDrawTest, BackgroundFreezesTheWaitUntilActiveAgain) {
  draw.Initialize();
  HeadlessFrame inactive;
  inactive.active = false;
  // Three waits in the background, then one in the foreground.
  display.Script({inactive, inactive, inactive, HeadlessFrame{}});
  // One WaitFrame blocks through all four scripted waits and returns only once the program is
  // active.
  draw.WaitFrame();
  EXPECT_EQ(display.FrameWaits(), 4);
  EXPECT_TRUE(display.IsActive());
  EXPECT_FALSE(display.CursorVisible());
  EXPECT_EQ(draw.FrameCount, 1) << "the schedule restarted when the program came back";
}

TEST_F(GlimmerDrawTest, QuitDuringTheWaitAbortsAndRunEndsQuietly) {
  draw.Initialize();
  HeadlessFrame quit;
  quit.quit = true;
  // Quit arrives in the second wait.
  display.Script({HeadlessFrame{}, quit});
  int entries = 0;
  draw.OnMain = [&] {
    ++entries;
    for (;;) draw.WaitFrame();
  };
  // Run catches the abort raised from WaitFrame, returns 0 and shows no message.
  EXPECT_EQ(draw.Run(), 0);
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(draw.Terminated());
  EXPECT_TRUE(display.Messages().empty());
}

TEST_F(GlimmerDrawTest, ExceptionsReachingTheApplication) {
  struct Case {
    std::function<void()> raise;
    std::vector<std::string> messages;
  };
  // Each exception maps to the messages shown and the exit code: any message gives 1, and the
  // abort gives 0 with none.
  const Case cases[] = {
      {[] { throw Exception("Un script a échoué."); }, {"Un script a échoué."}},
      {[] { throw std::bad_alloc(); }, {"Out of memory"}},
      {[] { throw EGlimmerDrawAbort(); }, {}},
      {[] { throw EDirectDrawError("SDL_CreateWindow: no display"); }, {"DirectDraw Error(SDL_CreateWindow: no display)"}},
  };
  for (const Case& c : cases) {
    platform::HeadlessDisplay screen;
    // A fresh draw keeps its default full screen, so leaving full screen before the message can be
    // checked.
    TGlimmerDraw d(&screen);
    d.SetTitle("Sin título");
    d.Initialize();
    ASSERT_TRUE(screen.IsFullScreen());
    d.OnMain = c.raise;
    const int code = d.Run();
    EXPECT_EQ(screen.Messages(), c.messages);
    EXPECT_EQ(code, c.messages.empty() ? 0 : 1);
    EXPECT_FALSE(screen.IsFullScreen()) << "full screen is left before the message";
    EXPECT_FALSE(d.InMain);
  }
}

TEST_F(GlimmerDrawTest, InputIsSampledWhileTheFrameWaits) {
  // Reads keys from the same display, so each Update sees the frame that the last WaitFrame
  // consumed.
  TMultiInput input(&display);
  display.Script({Input({}, {vk::kSpace}), Input({vk::kUp}), Input({vk::kUp, vk::kRight}), Input({})});
  struct Expect {
    uint32_t held, pressed;
    int32_t direction;
  };
  // A tap shows as pressed but not held; pressed holds only keys newly down, so adding Right to a
  // held Up gives 0xC held and 0x4 pressed.
  const Expect frames[] = {{0, 0x10, 0}, {0x8, 0x8, 8}, {0xC, 0x4, 6}, {0, 0, 0}};
  for (const Expect& e : frames) {
    draw.WaitFrame();
    input.Update();
    EXPECT_EQ(input.Held, e.held);
    EXPECT_EQ(input.Pressed, e.pressed);
    EXPECT_EQ(input.Direction, e.direction);
  }
}

TEST_F(GlimmerDrawTest, RunawayLoopStopsAtTheFrameCap) {
  draw.Initialize();
  // After 30 waits the display throws FrameCapReached, which Run lets through, unlike the reset
  // and the abort.
  display.SetFrameCap(30);
  draw.OnMain = [&] {
    for (;;) draw.WaitFrame();
  };
  EXPECT_THROW(draw.Run(), platform::FrameCapReached);
}

TEST_F(GlimmerDrawTest, MovieOffDoesNothingAndAMissingMovieRaises) {
  draw.SetUseMovie(false);
  const uint32_t ticks = display.Ticks();
  // With movies off, PlayMovie returns without presenting, waiting or moving the clock.
  EXPECT_NO_THROW(draw.PlayMovie("Movie/Intro.avi", 0, 0, 320, 240));
  EXPECT_EQ(display.PresentCount(), 0);
  EXPECT_EQ(display.FrameWaits(), 0);
  EXPECT_EQ(display.Ticks(), ticks);
  draw.SetUseMovie(true);
  // With movies on, the missing file raises EDirectShowError.
  EXPECT_THROW(draw.PlayMovie("Movie/Intro.avi", 0, 0, 320, 240), EDirectShowError);
}

}  // namespace
}  // namespace kestrel
