// The headless display: a virtual clock that jumps instead of sleeping, input
// played from a per-frame script, a sink that keeps the last presented image,
// and a message-box sink. Tests run the game on it deterministically.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Display.h"

namespace kestrel::platform {

// Thrown when a run passes its frame cap. It is deliberately not a
// std::exception, so no game-level handler swallows it: it reaches the test
// and fails it.
struct FrameCapReached {
  int frames;
};

// What the player does during one frame wait.
struct HeadlessFrame {
  std::vector<int> held;  // keys held from this wait on (vk codes; vk::kLButton / kRButton are the mouse)
  std::vector<int> taps;  // keys pressed and released again within this wait
  bool active = true;     // the program is in the foreground
  bool quit = false;      // the user closes the window
  bool expose = false;    // the window is uncovered and must be drawn again
};

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay();

  // Plays `frames` from the next frame wait on, one per wait; afterwards every key is up.
  void Script(std::vector<HeadlessFrame> frames);
  // Frame waits after which FrameCapReached is thrown (default 100000).
  void SetFrameCap(int frames) { frameCap_ = frames; }
  int FrameWaits() const { return frameWaits_; }

  // Direct control of the devices, outside any script.
  void Hold(int key, bool down);
  void Tap(int key);
  // Queues an auto-repeat key-down of a held key.
  void RepeatKey(int key);
  void SetActive(bool active);
  void PostQuit();
  void PostExpose();
  void SetJoystick(std::optional<JoystickState> state) { joystick_ = state; }
  void AdvanceClock(uint32_t ms) { ticks_ += ms; }
  // When false, full screen refuses the 320x240 presentation size.
  void AcceptLowResolution(bool accept) { acceptLowResolution_ = accept; }

  // The last image presented, as width x height RGB565 pixels without padding.
  const std::vector<uint16_t>& LastImage() const { return lastImage_; }
  int LastImageWidth() const { return lastWidth_; }
  int LastImageHeight() const { return lastHeight_; }
  const PresentRect& LastDest() const { return lastDest_; }
  int PresentCount() const { return presentCount_; }
  bool IsFullScreen() const { return fullScreen_; }
  int ModeWidth() const { return modeWidth_; }
  int ModeHeight() const { return modeHeight_; }
  bool CursorVisible() const { return cursorVisible_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  // 0, or 1 once a message box was shown (the program ends with an error).
  int ExitCode() const { return exitCode_; }

  bool Open(const std::string& title) override;
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string WindowTitle() const override { return title_; }
  bool SetWindowed(int width, int height) override;
  bool SetFullScreen(int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) override;
  // Presents the last image again (through Present, so subclasses see it).
  void PresentAgain() override;
  std::string LastError() const override { return "headless display refused the mode"; }

  uint32_t Ticks() override { return ticks_; }
  void Sleep(uint32_t ms) override { ticks_ += ms; }
  void IdleUntil(uint32_t tick) override;
  void WaitEvent() override { ticks_ += 10; }
  void FrameWaitBegins() override;

  bool IsActive() override { return active_; }
  bool IsKeyDown(int key) override;
  KeySample SampleKeys() override;
  bool IsMouseButtonDown(int button) override;
  bool ReadJoystick(JoystickState& state) override;

  void ShowCursor(bool visible) override { cursorVisible_ = visible; }
  bool ScreenSaverEnabled() override { return screenSaver_; }
  void SetScreenSaver(bool enabled) override { screenSaver_ = enabled; }
  void ShowMessage(const std::string& caption, const std::string& text) override;

 protected:
  bool PollEvent(DisplayEvent& event) override;

 private:
  void ApplyFrame(const HeadlessFrame& frame);
  void QueueKeyDown(int key, bool repeat);

  uint32_t ticks_ = 5000;
  std::deque<HeadlessFrame> script_;
  bool scriptRunning_ = false;
  int frameCap_ = 100000;
  int frameWaits_ = 0;
  std::deque<DisplayEvent> events_;
  std::bitset<vk::kCount> held_;
  std::bitset<vk::kCount> pressedSinceSample_;
  bool active_ = true;
  std::optional<JoystickState> joystick_;
  bool acceptLowResolution_ = true;
  std::string title_;
  bool fullScreen_ = false;
  int modeWidth_ = 0, modeHeight_ = 0;
  bool cursorVisible_ = true;
  bool screenSaver_ = true;
  std::vector<uint16_t> lastImage_;
  int lastWidth_ = 0, lastHeight_ = 0;
  PresentRect lastDest_;
  int presentCount_ = 0;
  std::vector<std::string> messages_;
  int exitCode_ = 0;
};

}  // namespace kestrel::platform
