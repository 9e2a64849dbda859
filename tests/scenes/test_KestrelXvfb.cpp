// The real program under a virtual X server: it opens its window for the test
// game and ends cleanly when the window is closed the way a window manager's
// close button closes it (the WM_DELETE_WINDOW message).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/TempFolder.h"
#include "fixtures/TestGame.h"
#include "platform/Files.h"
// Xlib last: its macros clash with Kestrel's headers.
#include "fixtures/XServer.h"
#include <X11/Xutil.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::FindWindow;
using test::PressCloseButton;
using test::ReadText;
using test::Spawn;
using test::Stop;
using test::WaitForExit;
using test::Xlib;

// True when the window shows something other than black (the game has drawn).
bool ShowsPicture(const Xlib& x, Display* display, Window window, int width, int height) {
  XImage* image = x.GetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < height && !lit; y += 7)
    for (int x0 = 0; x0 < width && !lit; x0 += 7) lit = (XGetPixel(image, x0, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

TEST(KestrelUnderXvfb, OpensItsWindowAndClosesCleanlyOnTheCloseButton) {
  const std::string program = platform::ProgramFolder() + "../kestrel";
  if (!test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (!fs::exists(program)) GTEST_SKIP() << "the kestrel program is not built beside the tests";
  Xlib x;
  if (!x.Complete()) GTEST_SKIP() << "libX11 is not available";

  test::TempFolder game;
  test::WriteTestGame(game.Path(), test::kTestGameIni);
  fs::copy_file(program, game.Path() + "kestrel");
  fs::create_directories(game.Path() + "config");

  test::XvfbServer xvfb(x, game.Path() + "xvfb.log");
  if (!xvfb.Ready()) GTEST_SKIP() << "Xvfb did not start on " << xvfb.Name();
  Display* display = xvfb.XDisplay();
  const std::string displayName = xvfb.Name();

  // Test play skips the start-up logo; the title picture is shown.
  const pid_t kestrel = Spawn({game.Path() + "kestrel", "TestPlay", "", "Window"},
                              {"DISPLAY=" + displayName, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "XDG_CONFIG_HOME=" + game.Path() + "config",
                               // libdbus, loaded by SDL's X11 back end, keeps buffers until exit; the
                               // program's own code is leak-checked by the headless whole-run tests.
                               "ASAN_OPTIONS=detect_leaks=0"},
                              game.Path() + "kestrel.log");
  XWindowAttributes attributes{};
  Window window = 0;
  for (auto end = Clock::now() + std::chrono::seconds(60); !window && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = FindWindow(x, display, DefaultRootWindow(display), "Kestrel Test Game", attributes);
  }
  EXPECT_NE(window, 0u) << ReadText(game.Path() + "kestrel.log");
  int status = -1;
  bool ended = false;
  if (window) {
    // Double size in a window: 640x480.
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    // Let the frame loop draw the title picture, then press the close button.
    bool drawn = false;
    for (auto end = Clock::now() + std::chrono::seconds(60); !drawn && Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      drawn = ShowsPicture(x, display, window, attributes.width, attributes.height);
    }
    EXPECT_TRUE(drawn) << "the window stayed black";
    PressCloseButton(x, display, window);
    ended = WaitForExit(kestrel, 30, status);
  }
  if (!ended) Stop(kestrel);

  const std::string log = ReadText(game.Path() + "kestrel.log");
  ASSERT_TRUE(ended) << "the program did not end after the close\n" << log;
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  // The program's error box writes "caption: text" to stderr too; there must be none.
  EXPECT_EQ(log.find("Kestrel Test Game:"), std::string::npos) << log;
}

}  // namespace
}  // namespace kestrel
