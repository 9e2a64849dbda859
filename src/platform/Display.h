// The platform under the display component and the input: one window (or
// desktop full screen) that shows the 16-bit board, a millisecond clock, the
// event pump, and the state of keyboard, mouse and first joystick. Game code
// talks to this interface only; SdlDisplay.cpp and HeadlessDisplay.cpp
// implement it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/VirtualKeys.h"

namespace kestrel::platform {

// A rectangle in presentation pixels: left/top inclusive, right/bottom exclusive.
struct PresentRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PresentRect&) const = default;
};

// One event taken from the pump.
struct DisplayEvent {
  enum class Kind { KeyDown, Quit, Activate, Expose };
  Kind kind = Kind::Expose;
  int key = 0;          // KeyDown: virtual-key code
  bool alt = false;     // KeyDown: an Alt key was down
  bool repeat = false;  // KeyDown: produced by auto-repeat of a held key
  bool active = false;  // Activate: the program is now in the foreground
};

// One sample of the keyboard and mouse buttons, by virtual-key code.
struct KeySample {
  std::bitset<vk::kCount> down;     // down now
  std::bitset<vk::kCount> pressed;  // gone down since the previous sample (a tap may be up again)
};

// Position and buttons of a joystick, axes scaled to 0..65535.
struct JoystickState {
  // Directions of the first hat (the D-pad of most pads).
  static constexpr uint32_t kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;
  uint32_t x = 32768, y = 32768;
  uint32_t buttons = 0;  // bit n set: button n + 1 down
  uint32_t hat = 0;      // kHat* bits of the directions pushed
};

// Where an area of `width` x `height` pixels is shown on a screen of
// `screenWidth` x `screenHeight`: scaled by the largest whole factor that
// fits, so every pixel becomes an equal square, and centred (the rest stays
// black). A screen smaller than the area shows it scaled down to fit, keeping
// its aspect. Empty when either size is not positive.
PresentRect WholeFactorRect(int width, int height, int screenWidth, int screenHeight);

class Display {
 public:
  virtual ~Display() = default;

  // Opens the window (hidden until a mode is applied); false when the
  // platform cannot give one (LastError says why).
  // Titles and message texts are game text in the active code page or UTF-8
  // (see TextToUtf8); the platform shows them as characters.
  virtual bool Open(const std::string& title) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The title the window shows.
  virtual std::string WindowTitle() const = 0;
  // Shows a window whose client area is width x height presentation pixels.
  virtual bool SetWindowed(int width, int height) = 0;
  // Goes full screen with a presentation area of width x height pixels,
  // scaled to the desktop; false when that size is refused.
  virtual bool SetFullScreen(int width, int height) = 0;
  // Clears the presentation area black and shows the RGB565 image
  // (rowStride bytes from one row to the next, may be negative) scaled by
  // nearest neighbour into `dest`.
  virtual void Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) = 0;
  // Shows the last presented image again where it was (after the window was
  // uncovered); nothing before the first presentation.
  virtual void PresentAgain() = 0;
  // The text of the last platform failure.
  virtual std::string LastError() const = 0;

  // Milliseconds of a monotonic clock.
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Sleeps until Ticks() reaches `tick`, an event arrives, or about a
  // millisecond passes, whichever comes first.
  virtual void IdleUntil(uint32_t tick) = 0;
  // Blocks until an event is waiting (or a short while passes).
  virtual void WaitEvent() = 0;
  // Called once at every frame wait; the headless platform steps its script here.
  virtual void FrameWaitBegins() {}

  // Takes every waiting event, in order, to `handler`, then runs the samplers.
  // An exception from `handler` leaves the remaining events queued.
  void PumpEvents(const std::function<void(const DisplayEvent&)>& handler);
  // Registers a function run at the end of every pump; returns its handle.
  int AddSampler(std::function<void()> sampler);
  void RemoveSampler(int handle);

  // True while the program is in the foreground.
  virtual bool IsActive() = 0;
  // The current state of one key (virtual-key code).
  virtual bool IsKeyDown(int key) = 0;
  // Keys down now and keys gone down since the previous call, the mouse
  // buttons as vk::kLButton and vk::kRButton; clears the record of presses,
  // so every press shows in exactly one sample however short it was.
  virtual KeySample SampleKeys() = 0;
  // 1 left, 2 right.
  virtual bool IsMouseButtonDown(int button) = 0;
  // True when joystick 0 exists and its position could be read. A joystick
  // plugged in after start-up is taken up here.
  virtual bool ReadJoystick(JoystickState& state) = 0;

  virtual void ShowCursor(bool visible) = 0;
  virtual bool ScreenSaverEnabled() = 0;
  virtual void SetScreenSaver(bool enabled) = 0;
  // Shows an error message box (or its equivalent) and returns when it is closed.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;

 protected:
  // Delivers the next waiting event; false when there is none.
  virtual bool PollEvent(DisplayEvent& event) = 0;

 private:
  struct Sampler {
    int handle;
    std::function<void()> run;
  };
  std::vector<Sampler> samplers_;
  int nextHandle_ = 1;
};

// The SDL2 implementation (window, renderer, keyboard, mouse, joystick 0).
std::unique_ptr<Display> CreateSdlDisplay();

// The display the program runs on; null until the application sets it.
Display* ActiveDisplay();
void SetActiveDisplay(Display* display);

}  // namespace kestrel::platform
