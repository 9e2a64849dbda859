// A periodic timer on a thread of its own, the stand-in for a multimedia
// timer event: the MIDI sequencer's clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrel::platform {

// Calls a function every period on its own thread. Each call aims at an
// absolute deadline (start + n * period), so lateness does not add up; a
// timer that falls more than kMaxLag behind (a suspended machine) starts
// counting afresh from now instead of calling in a burst.
class PeriodicTimer {
 public:
  static constexpr std::chrono::milliseconds kMaxLag{100};

  // Starts calling `tick` every `period` (at least 1 microsecond). An
  // exception that leaves `tick` is swallowed; the timer goes on.
  PeriodicTimer(std::chrono::microseconds period, std::function<void()> tick);
  // Stops the timer.
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Stops the timer and joins its thread: once this returns `tick` is not
  // running and will not run again. Must not be called from `tick` itself.
  void Stop();
  std::chrono::microseconds Period() const { return period_; }

 private:
  void Run();

  std::chrono::microseconds period_;
  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kestrel::platform
