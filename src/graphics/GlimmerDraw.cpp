/*
 * Opens the platform display, presents the 320x240 board and runs the game loop at a fixed frame
 * rate. Run calls AppIdle until `terminated_` is set; AppIdle runs OnMain once and then WaitFrame,
 * and exceptions from either reach AppException, which shows a message and ends the loop. Frame
 * pacing shares StartTime, BaseTime, FrameCount and FrameInterval: frame n is due at BaseTime + n
 * × FrameInterval milliseconds after StartTime. The screen-mode, zoom and movie setters only store
 * their value until Initialize has opened the display, which then applies them.
 */
#include "graphics/GlimmerDraw.h"

#include "platform/AudioPump.h"

#include <cmath>
#include <new>

#include "platform/Display.h"
#include "platform/VirtualKeys.h"

namespace kestrel {

TGlimmerDraw* MainDraw = nullptr;

namespace {

constexpr int kDirectDrawError = 65299;
constexpr int kOutOfMemory = 65528;

// Low-resolution full screen and the plain window present 320x240; zoom and
// the 640x480 full screen use twice that.
constexpr int32_t kZoomedWidth = 2 * kBoardWidth;
constexpr int32_t kZoomedHeight = 2 * kBoardHeight;

}  // namespace

EDirectDrawError::EDirectDrawError(const std::string& platformText)
    : Exception(FormatStr(kDirectDrawError, platformText)) {}

// Falls back to the platform's active display and raises when there is none; the board exists from
// here on, before Initialize opens the display.
TGlimmerDraw::TGlimmerDraw(platform::Display* display)
    : display_(display ? display : platform::ActiveDisplay()) {
  if (!display_) throw EDirectDrawError("no display platform");
  StartTime = display_->Ticks();
  FrameInterval = 1000.0 / frameRate_;
  Board = std::make_unique<TGlimmerBoard>(kBoardWidth, kBoardHeight);
}

TGlimmerDraw::~TGlimmerDraw() {
  // Restores the screen saver only when Initialize ran; a second call finds no board and does
  // nothing.
  CloseQuery();
  if (MainDraw == this) MainDraw = nullptr;
}

void TGlimmerDraw::Initialize() {
  // Repeated calls do nothing, so the screen saver state saved below is the one from before the
  // game changed it.
  if (initialized_) return;
  if (!display_->Open(title_)) throw EDirectDrawError(display_->LastError());
  initialized_ = true;
  if (useMovie_) CreateMovieGraph();
  SavedScreenSaver = display_->ScreenSaverEnabled();
  display_->SetScreenSaver(false);
  ApplyScreenMode();
}

void TGlimmerDraw::CloseQuery() {
  if (!Board) return;
  if (initialized_) display_->SetScreenSaver(SavedScreenSaver);
  Board.reset();
}

uint32_t TGlimmerDraw::Elapsed() { return display_->Ticks() - StartTime; }

int32_t TGlimmerDraw::LagCount() {
  // Frames behind schedule, rounded: at 60 frames a second the interval is 16.667 ms, so with
  // Elapsed 1050, BaseTime 1000 and FrameCount 1 this gives (50 − 16.667) / 16.667 = 2.
  const double behind = static_cast<double>(Elapsed()) - static_cast<double>(BaseTime) - FrameCount * FrameInterval;
  // nearbyint rounds halves to even in the default rounding mode.
  const double lag = std::nearbyint(behind / FrameInterval);
  if (lag > INT32_MAX) return INT32_MAX;
  if (lag < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(lag);
}

void TGlimmerDraw::WaitFrame() {
  for (;;) {
    display_->FrameWaitBegins();
    display_->Sleep(1);
    // When too far behind, the schedule restarts from now instead of rushing frames to catch up.
    if (LagCount() > maxLag_) ResetTiming();
    const uint32_t started = Elapsed();
    for (;;) {
      ProcessMessages();
      const double due = static_cast<double>(BaseTime) + FrameCount * FrameInterval;
      if (static_cast<double>(Elapsed()) > due) break;
      // `due` is measured from StartTime, so it is turned back into display ticks; the extra
      // millisecond puts the wake-up past `due`, because the break needs Elapsed to exceed it
      // strictly.
      display_->IdleUntil(StartTime + static_cast<uint32_t>(std::floor(due)) + 1);
    }
    ++FrameCount;
    // At 60 frames a second, after frame 60 BaseTime moves on exactly 1000 ms and the count starts
    // again.
    if (FrameCount >= frameRate_) {
      // Re-anchoring every second keeps rounding from accumulating.
      BaseTime += 1000;
      FrameCount = 0;
    }
    // A wait that was itself held up (window dragged) starts a new schedule.
    if (static_cast<double>(Elapsed()) > static_cast<double>(started) + 2 * FrameInterval) ResetTiming();
    // When inactive, it blocks for an event, restarts the schedule and waits out one more frame
    // before returning.
    if (display_->IsActive()) return;
    // In the background the game stays frozen until something happens.
    display_->WaitEvent();
    ResetTiming();
  }
}

void TGlimmerDraw::ResetTiming() {
  BaseTime = Elapsed();
  FrameCount = 0;
}

void TGlimmerDraw::Flip() {
  if (!Board) return;
  // The board is stretched into DisplayRect, for example (160,120)–(480,360) in the unzoomed
  // 640x480 full screen.
  const platform::PresentRect dest{DisplayRect.Left, DisplayRect.Top, DisplayRect.Right, DisplayRect.Bottom};
  display_->Present(Board->Bits(), Board->Width(), Board->Height(), Board->RowStride(), dest);
}

void TGlimmerDraw::ProcessMessages() {
  display_->PumpEvents([this](const platform::DisplayEvent& e) { HandleEvent(e); });
  // Music fades and other audio housekeeping run on the main thread here.
  platform::PumpAudio();
  // A Quit event only sets the flag; throwing here unwinds OnMain from wherever it pumped
  // messages.
  if (terminated_) AbortMainLoop();
}

void TGlimmerDraw::AbortMainLoop() {
  terminated_ = true;
  throw EGlimmerDrawAbort();
}

// Caught in AppIdle, so OnMain starts again on the next pass.
void TGlimmerDraw::Reset() { throw EGlimmerDrawReset(); }

void TGlimmerDraw::ToggleScreenMode() { SetScreenMode(screenMode_ == smWindow ? smFullScreen : smWindow); }

void TGlimmerDraw::HandleEvent(const platform::DisplayEvent& event) {
  using Kind = platform::DisplayEvent::Kind;
  switch (event.kind) {
    case Kind::Quit:
      terminated_ = true;
      break;
    case Kind::KeyDown:
      // Auto-repeat of a held key never acts twice.
      if (!event.repeat) KeyDown(event.key, event.alt);
      break;
    case Kind::Activate:
      UpdateCursor();
      break;
    case Kind::Expose:
      // While a movie plays the screen shows its picture over the board:
      // that is what is shown again, not the bare board.
      if (MoviePlaying)
        display_->PresentAgain();
      else
        Flip();
      break;
  }
}

void TGlimmerDraw::KeyDown(int key, bool alt) {
  // The display keys act only while the game loop waits inside OnMain.
  if (!InMain) return;
  // F4 without Alt or Alt+Return switches window and full screen; F5 toggles zoom; F12 resets.
  if ((key == platform::vk::kF4 && !alt) || (key == platform::vk::kReturn && alt))
    ToggleScreenMode();
  else if (key == platform::vk::kF5)
    SetScreenZoom(!screenZoom_);
  else if (key == platform::vk::kF12)
    Reset();
}

void TGlimmerDraw::AppIdle() {
  // Guards against entering OnMain again while it is already running.
  if (InMain) return;
  InMain = true;
  try {
    if (OnMain) OnMain();
    WaitFrame();
  } catch (const EGlimmerDrawReset&) {
    // Swallowed: the next idle pass enters OnMain again from its start.
  } catch (...) {
    InMain = false;
    throw;
  }
  InMain = false;
}

void TGlimmerDraw::AppException(std::exception_ptr error) {
  std::string message;
  try {
    // An abort leaves the message empty, so the loop ends without a dialog or an error exit code.
    std::rethrow_exception(error);
  } catch (const EGlimmerDrawReset&) {
    return;  // a reset outside the loop has nothing to unwind
  } catch (const EGlimmerDrawAbort&) {
  } catch (const std::bad_alloc&) {
    message = LoadStr(kOutOfMemory);
  } catch (const std::exception& e) {
    message = e.what();
  }
  // Leaves full screen first so the message box can be seen.
  if (screenMode_ == smFullScreen) {
    try {
      SetScreenMode(smWindow);
    } catch (const std::exception&) {
      // Leaving full screen is a courtesy before the message; the message still comes.
    }
  }
  if (!message.empty()) {
    display_->ShowMessage(title_, message);
    exitCode_ = 1;
  }
  terminated_ = true;
}

int TGlimmerDraw::Run() {
  while (!terminated_) {
    try {
      AppIdle();
    } catch (const std::exception&) {
      AppException(std::current_exception());
    }
  }
  return exitCode_;
}

void TGlimmerDraw::SetFrameRate(int32_t rate) {
  // Zero or negative rates are ignored, which keeps FrameInterval finite.
  if (rate <= 0) return;
  frameRate_ = rate;
  FrameInterval = 1000.0 / rate;
}

// Any value below 2 becomes 1: both 0 and −5 give 1.
void TGlimmerDraw::SetMaxLag(int32_t lag) { maxLag_ = lag < 2 ? 1 : lag; }

void TGlimmerDraw::SetScreenMode(TScreenMode mode) {
  if (mode == screenMode_) return;
  screenMode_ = mode;
  // Before Initialize the mode is only stored; Initialize applies it.
  if (!initialized_) return;
  ApplyScreenMode();
  if (MoviePlaying) PlaceMovieWindow();
  ResetTiming();
}

void TGlimmerDraw::SetScreenZoom(bool zoom) {
  if (zoom == screenZoom_) return;
  screenZoom_ = zoom;
  if (!initialized_) return;
  if (screenMode_ == smFullScreen)
    SetFullScreenDisplayRect();
  else
    SizeWindow();
  if (MoviePlaying) PlaceMovieWindow();
  ResetTiming();
}

void TGlimmerDraw::SetLowResolution(bool low) {
  lowResolution_ = low;
  if (initialized_ && screenMode_ == smFullScreen) ApplyScreenMode();
}

void TGlimmerDraw::SetUseMovie(bool use) {
  if (use == useMovie_) return;
  useMovie_ = use;
  if (!initialized_) return;
  if (use)
    CreateMovieGraph();
  else
    ReleaseMovieGraph();
}

void TGlimmerDraw::SetTitle(const std::string& title) {
  title_ = title;
  if (initialized_) display_->SetTitle(title);
}

void TGlimmerDraw::SetFullScreenDisplayRect() {
  if (lowResolution_)
    DisplayRect = TRect{0, 0, kBoardWidth, kBoardHeight};
  else if (screenZoom_)
    DisplayRect = TRect{0, 0, kZoomedWidth, kZoomedHeight};
  else
    DisplayRect = TRect{kBoardWidth / 2, kBoardHeight / 2, kBoardWidth * 3 / 2, kBoardHeight * 3 / 2};
}

void TGlimmerDraw::SizeWindow() {
  DisplayRect = screenZoom_ ? TRect{0, 0, kZoomedWidth, kZoomedHeight} : TRect{0, 0, kBoardWidth, kBoardHeight};
  if (!display_->SetWindowed(DisplayRect.Right, DisplayRect.Bottom)) throw EDirectDrawError(display_->LastError());
}

void TGlimmerDraw::ApplyScreenMode() {
  display_->ShowCursor(false);
  if (screenMode_ == smFullScreen) {
    // If 320x240 cannot be set, low resolution is dropped for good and 640x480 is tried; only a
    // failure of that raises.
    if (lowResolution_ && !display_->SetFullScreen(kBoardWidth, kBoardHeight)) lowResolution_ = false;
    if (!lowResolution_ && !display_->SetFullScreen(kZoomedWidth, kZoomedHeight))
      throw EDirectDrawError(display_->LastError());
    SetFullScreenDisplayRect();
  } else {
    SizeWindow();
  }
  UpdateCursor();
  if (OnModeChange) OnModeChange();
}

// The mouse cursor is hidden while the window is active and shown otherwise.
void TGlimmerDraw::UpdateCursor() { display_->ShowCursor(!display_->IsActive()); }

}  // namespace kestrel
