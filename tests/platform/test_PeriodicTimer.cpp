// The periodic timer thread: it ticks about once a period and stopping joins it.
#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace kestrel::platform {
namespace {

TEST(PeriodicTimer, TicksEveryPeriodUntilStopped) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer(std::chrono::milliseconds(1), [&ticks] {
    ++ticks;
    if (ticks == 3) throw std::runtime_error("a failing tick does not end the timer");
  });
  EXPECT_EQ(timer.Period(), std::chrono::microseconds(1000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  timer.Stop();
  const int counted = ticks.load();
  // Absolute deadlines keep the count close to 200 even on a busy machine;
  // the bounds only rule out a timer that stalls or runs free.
  EXPECT_GT(counted, 50);
  EXPECT_LE(counted, 210);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks.load(), counted);  // joined: no tick after Stop
  timer.Stop();                      // a second Stop is harmless
}

TEST(PeriodicTimer, StopDoesNotWaitForTheNextDeadline) {
  PeriodicTimer timer(std::chrono::seconds(30), [] {});
  const auto start = std::chrono::steady_clock::now();
  timer.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kestrel::platform
