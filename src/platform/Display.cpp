#include "platform/Display.h"

#include <algorithm>

namespace kestrel::platform {
namespace {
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
  const int handle = nextHandle_++;
  samplers_.push_back({handle, std::move(sampler)});
  return handle;
}

void Display::RemoveSampler(int handle) {
  samplers_.erase(std::remove_if(samplers_.begin(), samplers_.end(),
                                 [handle](const Sampler& s) { return s.handle == handle; }),
                  samplers_.end());
}

Display* ActiveDisplay() { return g_activeDisplay; }
void SetActiveDisplay(Display* display) { g_activeDisplay = display; }

}  // namespace kestrel::platform
