/*
 * Implements the parts of Display shared by every platform: the pump loop with its sampler list,
 * the whole-factor presentation rectangle, and the pointer to the display in use.
 */
#include "platform/Display.h"

#include <algorithm>
#include <cstdint>

namespace kestrel::platform {
namespace {
// Not owned: SetActiveDisplay only stores the pointer, so the caller must keep the display alive
// while it is set.
Display* g_activeDisplay = nullptr;
}  // namespace

void Display::PumpEvents(const std::function<void(const DisplayEvent&)>& handler) {
  DisplayEvent event;
  while (PollEvent(event)) handler(event);
  // A sampler may remove itself or others while running; iterate over a copy.
  const std::vector<Sampler> samplers = samplers_;
  for (const Sampler& s : samplers) s.run();
}

int Display::AddSampler(std::function<void()> sampler) {
  // Handles start at 1 and only grow, so a removed handle is never handed out again.
  const int handle = nextHandle_++;
  samplers_.push_back({handle, std::move(sampler)});
  return handle;
}

void Display::RemoveSampler(int handle) {
  // An unknown handle removes nothing.
  samplers_.erase(std::remove_if(samplers_.begin(), samplers_.end(),
                                 [handle](const Sampler& s) { return s.handle == handle; }),
                  samplers_.end());
}

PresentRect WholeFactorRect(int width, int height, int screenWidth, int screenHeight) {
  if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) return PresentRect{};
  // Integer division gives the largest whole factor; for example, 320x240 on 1920x1080 gives
  // min(6, 4) = 4, so the image is 1280x960 at left 320, top 60.
  const int factor = std::min(screenWidth / width, screenHeight / height);
  int64_t w, h;
  if (factor >= 1) {
    w = int64_t{width} * factor;
    h = int64_t{height} * factor;
  } else if (int64_t{screenWidth} * height <= int64_t{screenHeight} * width) {
    w = screenWidth;
    h = std::max<int64_t>(1, int64_t{screenWidth} * height / width);
  } else {
    h = screenHeight;
    w = std::max<int64_t>(1, int64_t{screenHeight} * width / height);
  }
  const int left = static_cast<int>((screenWidth - w) / 2);
  const int top = static_cast<int>((screenHeight - h) / 2);
  return PresentRect{left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

Display* ActiveDisplay() { return g_activeDisplay; }
void SetActiveDisplay(Display* display) { g_activeDisplay = display; }

}  // namespace kestrel::platform
