// The periodic timer thread: it keeps ticking through a failing tick, and
// stopping joins it without waiting for the next deadline. Nothing here
// depends on how fast the machine is: the waits are for conditions, with
// bounds far beyond any real delay.
#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace kestrel::platform {
namespace {

// Waits until `done` holds, or a minute has passed; true when it held.
template <typename Condition>
bool WaitFor(Condition done) {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(PeriodicTimer, TicksOnAfterAFailingTickAndStopJoinsTheThread) {
  std::atomic<int> ticks{0};
  std::atomic<bool> inTick{false};
  std::atomic<bool> stopped{false};
  std::atomic<int> ticksAfterStop{0};
  PeriodicTimer timer(std::chrono::milliseconds(1), [&] {
    inTick = true;
    if (stopped) ++ticksAfterStop;
    const int n = ++ticks;
    std::this_thread::yield();
    inTick = false;
    if (n == 3) throw std::runtime_error("a failing tick does not end the timer");
  });
  EXPECT_EQ(timer.Period(), std::chrono::microseconds(1000));
  ASSERT_TRUE(WaitFor([&] { return ticks >= 10; })) << "the timer stalled after " << ticks << " ticks";
  timer.Stop();
  stopped = true;
  EXPECT_FALSE(inTick);  // a tick in progress finished before Stop returned
  const int counted = ticks;
  timer.Stop();  // a second Stop is harmless
  EXPECT_EQ(ticks, counted);
  EXPECT_EQ(ticksAfterStop, 0);
}

TEST(PeriodicTimer, StopDoesNotWaitForTheNextDeadline) {
  PeriodicTimer timer(std::chrono::hours(1), [] {});
  auto stopping = std::async(std::launch::async, [&timer] { timer.Stop(); });
  // Waiting for the deadline would take an hour; a minute is ample for a join.
  EXPECT_EQ(stopping.wait_for(std::chrono::minutes(1)), std::future_status::ready);
}

}  // namespace
}  // namespace kestrel::platform
