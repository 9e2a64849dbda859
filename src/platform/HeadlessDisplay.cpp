/*
 * Drives the display from a queue of scripted frames. Each frame wait pops one HeadlessFrame and
 * turns it into held-key changes, taps and queued events, which PollEvent hands out one at a time.
 * Key state lives in two bitsets: held_ for what is down now, and pressedSinceSample_ for presses
 * since the last SampleKeys call, which clears it. Present copies the caller's pixels so tests can
 * inspect them, and the clock moves only when a call advances it.
 */
#include "platform/HeadlessDisplay.h"

#include <cstdio>
#include <cstring>

namespace kestrel::platform {
namespace {
// Code 0 and codes at or above vk::kCount are rejected, so every bitset index taken below stays in
// range.
bool ValidKey(int key) { return key > 0 && key < vk::kCount; }
}  // namespace

HeadlessDisplay::HeadlessDisplay() = default;

void HeadlessDisplay::Script(std::vector<HeadlessFrame> frames) {
  script_.assign(frames.begin(), frames.end());
  scriptRunning_ = true;
}

void HeadlessDisplay::QueueKeyDown(int key, bool repeat) {
  DisplayEvent e{DisplayEvent::Kind::KeyDown};
  e.key = key;
  // Alt is read from held_ when the event is queued, which is why ApplyFrame presses Alt before
  // the other keys.
  e.alt = held_.test(vk::kMenu);
  e.repeat = repeat;
  events_.push_back(e);
}

void HeadlessDisplay::Hold(int key, bool down) {
  // Holding a key already down or releasing one already up does nothing, so no duplicate key-down
  // is queued. A release queues no event, and mouse buttons mark a press but queue no key-down.
  if (!ValidKey(key) || held_.test(static_cast<size_t>(key)) == down) return;
  held_.set(static_cast<size_t>(key), down);
  if (!down) return;
  pressedSinceSample_.set(static_cast<size_t>(key));
  if (key != vk::kLButton && key != vk::kRButton) QueueKeyDown(key, false);
}

void HeadlessDisplay::Tap(int key) {
  if (!ValidKey(key)) return;
  pressedSinceSample_.set(static_cast<size_t>(key));
  if (key != vk::kLButton && key != vk::kRButton) QueueKeyDown(key, false);
}

void HeadlessDisplay::RepeatKey(int key) {
  if (ValidKey(key) && held_.test(static_cast<size_t>(key))) QueueKeyDown(key, true);
}

void HeadlessDisplay::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  DisplayEvent e{DisplayEvent::Kind::Activate};
  e.active = active;
  events_.push_back(e);
}

void HeadlessDisplay::PostQuit() { events_.push_back(DisplayEvent{DisplayEvent::Kind::Quit}); }

void HeadlessDisplay::PostExpose() { events_.push_back(DisplayEvent{DisplayEvent::Kind::Expose}); }

void HeadlessDisplay::ApplyFrame(const HeadlessFrame& frame) {
  std::bitset<vk::kCount> wanted;
  for (int key : frame.held)
    if (ValidKey(key)) wanted.set(static_cast<size_t>(key));
  // Releases first, then Alt, so key-downs carry the new Alt state.
  for (int key = 1; key < vk::kCount; ++key)
    if (held_.test(static_cast<size_t>(key)) && !wanted.test(static_cast<size_t>(key))) Hold(key, false);
  if (wanted.test(vk::kMenu)) Hold(vk::kMenu, true);
  for (int key = 1; key < vk::kCount; ++key) {
    if (!wanted.test(static_cast<size_t>(key))) continue;
    // A key still held from the previous wait gets one auto-repeat key-down per wait; Alt never
    // repeats.
    if (held_.test(static_cast<size_t>(key))) {
      if (key != vk::kMenu) RepeatKey(key);
    } else {
      Hold(key, true);
    }
  }
  for (int key : frame.taps) Tap(key);
  SetActive(frame.active);
  if (frame.expose) PostExpose();
  if (frame.quit) PostQuit();
}

void HeadlessDisplay::FrameWaitBegins() {
  ++frameWaits_;
  // The count includes the wait that throws: with a cap of 3, the fourth wait throws.
  if (frameWaits_ > frameCap_) {
    std::fprintf(stderr, "headless display: frame cap of %d frames reached\n", frameCap_);
    throw FrameCapReached{frameCap_};
  }
  if (!scriptRunning_) return;
  // Once the script runs out, one default frame releases every key and makes the program active.
  // Scripting then stops, so later direct Hold calls are not undone.
  if (script_.empty()) {
    ApplyFrame(HeadlessFrame{});
    scriptRunning_ = false;
    return;
  }
  const HeadlessFrame frame = script_.front();
  script_.pop_front();
  ApplyFrame(frame);
}

bool HeadlessDisplay::Open(const std::string& title) {
  title_ = title;
  return true;
}

bool HeadlessDisplay::SetWindowed(int width, int height) {
  fullScreen_ = false;
  modeWidth_ = width;
  modeHeight_ = height;
  return true;
}

bool HeadlessDisplay::SetFullScreen(int width, int height) {
  // Only the width is checked, so any mode 320 pixels wide is refused, whatever its height.
  if (width == 320 && !acceptLowResolution_) return false;
  fullScreen_ = true;
  modeWidth_ = width;
  modeHeight_ = height;
  return true;
}

void HeadlessDisplay::Present(const uint16_t* pixels, int width, int height, int rowStride,
                              const PresentRect& dest) {
  ++presentCount_;
  lastDest_ = dest;
  if (!pixels || width <= 0 || height <= 0) {
    lastImage_.clear();
    lastWidth_ = lastHeight_ = 0;
    return;
  }
  lastWidth_ = width;
  lastHeight_ = height;
  // rowStride is in bytes and each row copies width * 2 bytes, so padding is dropped: width 320
  // with stride 1280 copies 640 bytes per row.
  lastImage_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* source = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = 0; y < height; ++y)
    std::memcpy(lastImage_.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                source + static_cast<ptrdiff_t>(y) * rowStride, static_cast<size_t>(width) * 2);
}

void HeadlessDisplay::PresentAgain() {
  if (presentCount_ == 0 || lastImage_.empty()) return;
  // The copy is needed because Present resizes and overwrites lastImage_, which would otherwise be
  // its own source. Stored rows have no padding, hence the stride of lastWidth_ * 2.
  const std::vector<uint16_t> image = lastImage_;
  Present(image.data(), lastWidth_, lastHeight_, lastWidth_ * 2, lastDest_);
}

void HeadlessDisplay::IdleUntil(uint32_t tick) {
  // The signed difference survives wraparound: ticks_ 0xFFFFFFF0 and tick 0x10 differ by +32, so
  // the clock moves. An earlier tick is ignored and the clock never goes back.
  if (static_cast<int32_t>(tick - ticks_) > 0) ticks_ = tick;
}

bool HeadlessDisplay::IsKeyDown(int key) { return ValidKey(key) && held_.test(static_cast<size_t>(key)); }

KeySample HeadlessDisplay::SampleKeys() {
  KeySample sample{held_, pressedSinceSample_};
  pressedSinceSample_.reset();
  return sample;
}

bool HeadlessDisplay::IsMouseButtonDown(int button) {
  if (button == 1) return held_.test(vk::kLButton);
  if (button == 2) return held_.test(vk::kRButton);
  return false;
}

bool HeadlessDisplay::ReadJoystick(JoystickState& state) {
  if (!joystick_) return false;
  state = *joystick_;
  return true;
}

void HeadlessDisplay::ShowMessage(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  messages_.push_back(text);
  // Any message sets the exit code to 1, and nothing here resets it.
  exitCode_ = 1;
}

bool HeadlessDisplay::PollEvent(DisplayEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace kestrel::platform
