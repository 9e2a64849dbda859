/*
 * The constructor starts a worker thread running Run. Run sleeps on the condition variable until
 * the next deadline and calls the tick outside the mutex. It returns once Stop has set stopping_
 * under that mutex and woken it.
 */
#include "platform/PeriodicTimer.h"

#include <algorithm>
#include <utility>

namespace kestrel::platform {

PeriodicTimer::PeriodicTimer(std::chrono::microseconds period, std::function<void()> tick)
    : period_(std::max(period, std::chrono::microseconds(1))), tick_(std::move(tick)) {
  thread_ = std::thread([this] { Run(); });
}

PeriodicTimer::~PeriodicTimer() { Stop(); }

void PeriodicTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PeriodicTimer::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + period_;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) return;
    }
    try {
      if (tick_) tick_();
    } catch (...) {
      // A failing tick must not end the program from a foreign thread.
    }
    deadline += period_;
    const Clock::time_point now = Clock::now();
    // With a 10 ms period, after a two-second stall the next tick comes 10 ms from now, not about
    // 200 ticks back to back.
    if (now - deadline > kMaxLag) deadline = now + period_;
  }
}

}  // namespace kestrel::platform
