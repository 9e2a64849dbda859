// The real program under a virtual X server: it opens its window for the test
// game and ends cleanly when the window is closed the way a window manager's
// close button closes it (the WM_DELETE_WINDOW message).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TestGame.h"
#include "platform/Files.h"
// Xlib last: its macros clash with Kestrel's headers.
#include "fixtures/XServer.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

using test::FindWindow;
using test::PressCloseButton;
using test::ReadText;
using test::Spawn;
using test::Stop;
using test::WaitForExit;
using test::WaitUntil;
using test::WindowImage;
using test::Xlib;

TEST(KestrelUnderXvfb, OpensItsWindowAndClosesCleanlyOnTheCloseButton) {
  const std::string program = platform::ProgramFolder() + "../kestrel";
  KESTREL_REQUIRE(test::XvfbInstalled(), "Xvfb is not installed");
  KESTREL_REQUIRE(fs::exists(program), "the kestrel program is not built beside the tests");
  Xlib x;
  KESTREL_REQUIRE(x.Complete(), "libX11 is not available");

  test::TempFolder game;
  test::WriteTestGame(game.Path(), test::kTestGameIni);
  fs::copy_file(program, game.Path() + "kestrel");
  fs::create_directories(game.Path() + "config");

  test::XvfbServer xvfb(x, game.Path() + "xvfb.log");
  KESTREL_REQUIRE(xvfb.Ready(),
                  "Xvfb did not start on " << xvfb.Name() << "\n" << ReadText(game.Path() + "xvfb.log"));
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
  WaitUntil(
      [&] { return (window = FindWindow(x, display, DefaultRootWindow(display), "Kestrel Test Game", attributes)) != 0; },
      60);
  EXPECT_NE(window, 0u) << ReadText(game.Path() + "kestrel.log");
  int status = -1;
  bool ended = false;
  if (window) {
    // Double size in a window: 640x480.
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    // Let the frame loop draw the title picture, then press the close button.
    const bool drawn =
        WaitUntil([&] { return !WindowImage(x, display, window, attributes.width, attributes.height).Blank(); }, 60);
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
