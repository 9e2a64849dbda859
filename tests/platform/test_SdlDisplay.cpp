// The SDL display: it runs under SDL's dummy video driver (as the tests and
// a headless `kestrel` do), and under a real X server (Xvfb) the presented
// board is on screen, pixel for pixel, at 1x and 2x.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Require.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TempFolder.h"
#include "platform/Display.h"
#include "platform/VirtualKeys.h"
// Xlib last: its macros clash with Kestrel's headers.
#include "fixtures/XServer.h"

namespace kestrel {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The test pattern: no pixel is black, neighbours differ in every row and column.
uint16_t PatternPixel(int x, int y) {
  const int r = x % 31 + 1;
  const int g = y % 64;
  const int b = (x / 31 + (y / 64) * 11) % 32;
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

std::vector<uint16_t> Pattern() {
  std::vector<uint16_t> pixels(static_cast<size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[static_cast<size_t>(y * kWidth + x)] = PatternPixel(x, y);
  return pixels;
}

TEST(SdlDisplayDummy, RunsUnderTheDummyDriver) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  KESTREL_REQUIRE(driver && std::string(driver) == "dummy", "needs SDL_VIDEODRIVER=dummy");
  auto display = platform::CreateSdlDisplay();
  ASSERT_TRUE(display->Open("Kestrel")) << display->LastError();
  EXPECT_TRUE(display->SetWindowed(640, 480)) << display->LastError();
  const std::vector<uint16_t> pixels = Pattern();
  display->Present(pixels.data(), kWidth, kHeight, kWidth * 2, {0, 0, 640, 480});
  // Rows given bottom-up (negative stride) are accepted as well.
  display->Present(pixels.data() + (kHeight - 1) * kWidth, kWidth, kHeight, -kWidth * 2, {0, 0, 640, 480});
  EXPECT_TRUE(display->SetFullScreen(320, 240)) << display->LastError();
  display->Present(pixels.data(), kWidth, kHeight, kWidth * 2, {0, 0, 320, 240});
  int events = 0;
  display->PumpEvents([&](const platform::DisplayEvent&) { ++events; });
  EXPECT_FALSE(display->IsKeyDown(platform::vk::kF12));
  EXPECT_TRUE(display->IsActive());
  const uint32_t t0 = display->Ticks();
  display->Sleep(2);
  EXPECT_GE(display->Ticks() - t0, 2u);
  const bool saver = display->ScreenSaverEnabled();
  display->SetScreenSaver(!saver);
  EXPECT_EQ(display->ScreenSaverEnabled(), !saver);
  display->SetScreenSaver(saver);
}

// The child half of the smoke test: opens a window on $DISPLAY, presents the
// pattern at $KESTREL_SMOKE_ZOOM and keeps it there until it is killed.
TEST(SdlDisplaySmoke, DISABLED_ChildPresentsPattern) {
  const char* zoomText = std::getenv("KESTREL_SMOKE_ZOOM");
  const char* readyText = std::getenv("KESTREL_SMOKE_READY_FD");
  ASSERT_TRUE(zoomText && readyText);
  const int zoom = std::atoi(zoomText);
  const int readyFd = std::atoi(readyText);
  auto display = platform::CreateSdlDisplay();
  ASSERT_TRUE(display->Open("Kestrel smoke")) << display->LastError();
  ASSERT_TRUE(display->SetWindowed(kWidth * zoom, kHeight * zoom)) << display->LastError();
  const std::vector<uint16_t> pixels = Pattern();
  const auto start = std::chrono::steady_clock::now();
  bool quit = false;  // SDL turns the parent's SIGTERM into a quit event
  for (int frame = 0; !quit && std::chrono::steady_clock::now() - start < std::chrono::seconds(30); ++frame) {
    display->PumpEvents([&](const platform::DisplayEvent& e) { quit |= e.kind == platform::DisplayEvent::Kind::Quit; });
    display->Present(pixels.data(), kWidth, kHeight, kWidth * 2, {0, 0, kWidth * zoom, kHeight * zoom});
    if (frame == 10) {
      const char ready = 'R';
      ASSERT_EQ(write(readyFd, &ready, 1), 1);
    }
    display->Sleep(16);
  }
}

// Waits up to `ms` for a readable byte on `fd`; false on time-out or end.
bool ReadWithTimeout(int fd, char* buffer, size_t size, int ms, size_t* got) {
  pollfd p{fd, POLLIN, 0};
  *got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
    const ssize_t n = read(fd, buffer + *got, size - *got);
    if (n <= 0) return *got > 0;
    *got += static_cast<size_t>(n);
    if (*got == size) return true;
    for (size_t i = 0; i < *got; ++i)
      if (buffer[i] == '\n' || buffer[i] == 'R') return true;
  }
  return *got > 0;
}

// A process started by this test and ended by it.
class ChildProcess {
 public:
  ~ChildProcess() { Stop(); }
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env, int keepFd) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
      if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

using test::Screenshot;

bool Near(int got, int want) { return std::abs(got - want) <= 8; }

// The part of the screen that is not black: left, top, right, bottom (inclusive).
struct LitArea {
  int left, top, right, bottom;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

LitArea LitAreaOf(const Screenshot& shot) {
  LitArea area{shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (p[0] > 4 || p[1] > 4 || p[2] > 4) {
        area.left = std::min(area.left, x);
        area.right = std::max(area.right, x);
        area.top = std::min(area.top, y);
        area.bottom = std::max(area.bottom, y);
      }
    }
  return area;
}

// Checks that `shot` holds the pattern at `zoom`, wherever the window is.
void ExpectPatternOnScreen(const Screenshot& shot, int zoom) {
  const LitArea area = LitAreaOf(shot);
  const int left = area.left, top = area.top;
  ASSERT_EQ(area.Width(), kWidth * zoom) << "visible width at " << zoom << "x";
  ASSERT_EQ(area.Height(), kHeight * zoom) << "visible height at " << zoom << "x";
  int wrong = 0;
  for (int y = 0; y < kHeight * zoom && wrong < 10; ++y)
    for (int x = 0; x < kWidth * zoom && wrong < 10; ++x) {
      const uint16_t want = PatternPixel(x / zoom, y / zoom);
      const uint8_t* got = shot.At(left + x, top + y);
      const int r = ((want >> 11) & 31) << 3, g = ((want >> 5) & 63) << 2, b = (want & 31) << 3;
      if (!Near(got[0], r) || !Near(got[1], g) || !Near(got[2], b)) {
        ++wrong;
        ADD_FAILURE() << "screen pixel (" << x << "," << y << ") at " << zoom << "x is " << int(got[0]) << ","
                      << int(got[1]) << "," << int(got[2]) << ", wanted about " << r << "," << g << "," << b;
      }
    }
}

TEST(SdlDisplaySmoke, PatternIsOnTheXServerScreenAt1xAnd2x) {
  KESTREL_REQUIRE(test::XvfbInstalled(), "Xvfb is not installed");
  KESTREL_REQUIRE(test::ImportInstalled(), "ImageMagick's import is not installed");
  test::Xlib x;
  KESTREL_REQUIRE(x.Complete(), "libX11 is not available");
  test::TempFolder temp;
  test::XvfbServer xvfb(x, temp.Path() + "xvfb.log");
  KESTREL_REQUIRE(xvfb.Ready(),
                  "Xvfb did not start on " << xvfb.Name() << "\n" << test::ReadText(temp.Path() + "xvfb.log"));
  const std::string display = xvfb.Name();
  size_t got = 0;

  for (int zoom : {1, 2}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    int readyPipe[2];
    ASSERT_EQ(pipe(readyPipe), 0);
    ChildProcess child;
    child.Start({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=SdlDisplaySmoke.DISABLED_ChildPresentsPattern"},
                {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "KESTREL_SMOKE_ZOOM=" + std::to_string(zoom),
                 // The child runs its one test whichever shard this run is.
                 "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0",
                 "KESTREL_SMOKE_READY_FD=" + std::to_string(readyPipe[1]),
                 // libdbus, loaded by SDL's X11 back end, keeps a buffer until exit; our own
                 // code is leak-checked by the dummy-driver test above.
                 "ASAN_OPTIONS=detect_leaks=0"},
                readyPipe[1]);
    close(readyPipe[1]);
    char ready = 0;
    const bool isReady = ReadWithTimeout(readyPipe[0], &ready, 1, 20000, &got);
    close(readyPipe[0]);
    ASSERT_TRUE(isReady && ready == 'R') << "the SDL window did not come up on " << display;

    // The window may be mapped before its first picture reaches the screen:
    // screenshots are taken until the lit area has the window's size.
    const std::string shotPath = temp.Path() + "screen" + std::to_string(zoom) + ".ppm";
    Screenshot shot;
    std::string failed;
    test::WaitUntil(
        [&] {
          failed = test::TakeScreenshot(display, "root", shotPath, shot);
          const LitArea area = LitAreaOf(shot);
          return !failed.empty() || (area.Width() == kWidth * zoom && area.Height() == kHeight * zoom);
        },
        60);
    child.Stop();
    ASSERT_EQ(failed, "");
    ExpectPatternOnScreen(shot, zoom);
  }
}

}  // namespace
}  // namespace kestrel
