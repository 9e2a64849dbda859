// The SDL display's keys, joystick, window title and full-screen scaling:
// letters follow the keyboard layout, the first hat of a pad plugged in late
// gives directions, game-text titles reach the window as UTF-8, and full
// screen scales the board by whole factors. Runs under SDL's dummy driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include "fixtures/Require.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Display.h"
#include "platform/VirtualKeys.h"

namespace kestrel::platform {
namespace {

bool DummyDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::string(driver) == "dummy";
}

TEST(WholeFactorRect, LargestWholeFactorCentredOrScaledDownToFit) {
  struct Case {
    int width, height, screenWidth, screenHeight;
    PresentRect expected;
  };
  const Case cases[] = {
      {320, 240, 1920, 1080, {320, 60, 1600, 1020}},  // 4x, not 4.5x
      {320, 240, 1280, 720, {160, 0, 1120, 720}},     // 3x
      {320, 240, 1366, 768, {203, 24, 1163, 744}},    // 3x, odd margin rounded down
      {320, 240, 3840, 2160, {480, 0, 3360, 2160}},   // 9x
      {320, 240, 320, 240, {0, 0, 320, 240}},
      {320, 240, 639, 479, {159, 119, 479, 359}},     // just short of 2x
      {640, 480, 1920, 1080, {320, 60, 1600, 1020}},  // the 640x480 area at 2x
      {320, 240, 1024, 768, {32, 24, 992, 744}},
      // Smaller than the area: scaled down, aspect kept, centred.
      {320, 240, 300, 240, {0, 7, 300, 232}},
      {320, 240, 320, 200, {27, 0, 293, 200}},
      {320, 240, 1, 1, {0, 0, 1, 1}},
      {320, 240, 0, 768, {}},
      {0, 240, 1024, 768, {}},
  };
  for (const Case& c : cases) {
    const PresentRect r = WholeFactorRect(c.width, c.height, c.screenWidth, c.screenHeight);
    EXPECT_EQ(r, c.expected) << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight
                             << ": got " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(SdlKeys, LettersAndDigitsFollowTheLayoutTheKeypadItsPlace) {
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int expected;
  };
  const Case cases[] = {
      {SDLK_z, SDL_SCANCODE_Z, vk::Letter('Z')},          // US
      {SDLK_z, SDL_SCANCODE_Y, vk::Letter('Z')},          // German: Z where the US Y is
      {SDLK_y, SDL_SCANCODE_Z, vk::Letter('Y')},
      {SDLK_a, SDL_SCANCODE_Q, vk::Letter('A')},          // French
      {SDLK_m, SDL_SCANCODE_SEMICOLON, vk::Letter('M')},  // French M beside L
      {SDLK_COMMA, SDL_SCANCODE_M, 0},                    // ... and a comma where the US M is
      {SDLK_1, SDL_SCANCODE_1, vk::Digit(1)},
      {SDLK_0, SDL_SCANCODE_0, vk::Digit(0)},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, vk::Digit(1)},  // the French digit row types symbols
      {0xE9, SDL_SCANCODE_2, vk::Digit(2)},
      {0xE0, SDL_SCANCODE_0, vk::Digit(0)},
      {0x444, SDL_SCANCODE_A, vk::Letter('A')},  // Cyrillic: its US place
      {0xF6, SDL_SCANCODE_SEMICOLON, 0},         // German o umlaut
      {SDLK_KP_2, SDL_SCANCODE_KP_2, vk::Numpad(2)},
      {SDLK_DOWN, SDL_SCANCODE_KP_2, vk::Numpad(2)},  // Num Lock off
      {SDLK_KP_0, SDL_SCANCODE_KP_0, vk::Numpad(0)},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, vk::kAdd},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::kReturn},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::kReturn},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, vk::kEscape},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, vk::kLeft},
      {SDLK_F12, SDL_SCANCODE_F12, vk::kF12},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::kShift},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vk::FromSdlKey(c.keycode, c.scancode), c.expected)
        << "keycode " << c.keycode << " scancode " << c.scancode;
}

TEST(SdlDisplayDummy, KeyEventsAreNamedByTheLayout) {
  KESTREL_REQUIRE(DummyDriver(), "needs SDL_VIDEODRIVER=dummy");
  auto display = CreateSdlDisplay();
  ASSERT_TRUE(display->Open("Kestrel")) << display->LastError();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_z;
  e.key.keysym.scancode = SDL_SCANCODE_Y;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<int> keys;
  display->PumpEvents([&](const DisplayEvent& event) {
    if (event.kind == DisplayEvent::Kind::KeyDown) keys.push_back(event.key);
  });
  EXPECT_EQ(keys, std::vector<int>{vk::Letter('Z')});
  const KeySample sample = display->SampleKeys();
  EXPECT_TRUE(sample.pressed.test(vk::Letter('Z')));
  EXPECT_FALSE(sample.pressed.test(vk::Letter('Y')));
}

// A key-down that arrives while the frame wait idles must reach the very
// next pump: SDL's own polling stops at the marker its idle wait left in the
// queue, which kept such a key-down waiting one pump behind the key state.
TEST(SdlDisplayDummy, KeyDownQueuedDuringTheIdleWaitReachesTheNextPump) {
  KESTREL_REQUIRE(DummyDriver(), "needs SDL_VIDEODRIVER=dummy");
  auto display = CreateSdlDisplay();
  ASSERT_TRUE(display->Open("Kestrel")) << display->LastError();
  display->PumpEvents([](const DisplayEvent&) {});
  (void)display->SampleKeys();
  for (int round = 0; round < 3; ++round) {
    display->IdleUntil(display->Ticks() + 1000);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_DOWN;
    e.key.keysym.scancode = SDL_SCANCODE_DOWN;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<int> keys;
    display->PumpEvents([&](const DisplayEvent& event) {
      if (event.kind == DisplayEvent::Kind::KeyDown) keys.push_back(event.key);
    });
    EXPECT_EQ(keys, std::vector<int>{vk::kDown}) << "round " << round;
    EXPECT_TRUE(display->SampleKeys().pressed.test(vk::kDown)) << "round " << round;
  }
  int late = 0;
  display->PumpEvents([&](const DisplayEvent& event) { late += event.kind == DisplayEvent::Kind::KeyDown; });
  EXPECT_EQ(late, 0) << "no key-down is left for a later pump";
}

TEST(SdlDisplayDummy, GameTextTitlesReachTheWindowAsUtf8) {
  KESTREL_REQUIRE(DummyDriver(), "needs SDL_VIDEODRIVER=dummy");
  auto display = CreateSdlDisplay();
  SetActiveCodePage(kCodePageWestern);
  ASSERT_TRUE(display->Open("Caf\xE9")) << display->LastError();
  EXPECT_EQ(display->WindowTitle(), "Caf\u00E9");
  display->SetTitle("No\xEBl \x80");
  EXPECT_EQ(display->WindowTitle(), "No\u00EBl \u20AC");
  SetActiveCodePage(kCodePageJapanese);
  display->SetTitle("\x83\x68\x83\x89\x83\x53\x83\x93\x93\x60\x90\xE0");
  EXPECT_EQ(display->WindowTitle(), "\u30C9\u30E9\u30B4\u30F3\u4F1D\u8AAC");
  display->SetTitle("Sin t\u00EDtulo");  // Kestrel's own default, already UTF-8
  EXPECT_EQ(display->WindowTitle(), "Sin t\u00EDtulo");
  SetActiveCodePage(0);
}

// The SDL window whose title is `title` (window ids count up from 1).
SDL_Window* FindWindow(const std::string& title) {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && title == SDL_GetWindowTitle(window)) return window;
  }
  return nullptr;
}

TEST(SdlDisplayDummy, FullScreenScalesTheBoardByAWholeFactor) {
  KESTREL_REQUIRE(DummyDriver(), "needs SDL_VIDEODRIVER=dummy");
  auto display = CreateSdlDisplay();
  ASSERT_TRUE(display->Open("whole factor")) << display->LastError();
  ASSERT_TRUE(display->SetFullScreen(320, 240)) << display->LastError();
  SDL_Window* window = FindWindow("whole factor");
  ASSERT_NE(window, nullptr);
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  ASSERT_NE(renderer, nullptr);
  int width = 0, height = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &width, &height), 0);
  const PresentRect area = WholeFactorRect(320, 240, width, height);
  const int factor = area.Width() / 320;
  KESTREL_REQUIRE(factor >= 2 && area.left != 0, "the desktop is " << width << "x" << height);

  // Columns alternate between two colours, so every board pixel shows as
  // exactly `factor` screen pixels.
  std::vector<uint16_t> board(320 * 240);
  for (int i = 0; i < 320 * 240; ++i) board[static_cast<size_t>(i)] = (i % 2) ? 0xF800 : 0x07E0;
  display->Present(board.data(), 320, 240, 640, {0, 0, 320, 240});
  std::vector<uint32_t> row(static_cast<size_t>(width));
  const SDL_Rect line{0, area.top, width, 1};
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &line, SDL_PIXELFORMAT_ARGB8888, row.data(), width * 4), 0)
      << SDL_GetError();
  for (int x = 0; x < width; ++x) {
    uint32_t want = 0xFF000000;  // black beside the board
    if (x >= area.left && x < area.right) want = ((x - area.left) / factor) % 2 ? 0xFFFF0000 : 0xFF00FF00;
    ASSERT_EQ(row[static_cast<size_t>(x)], want) << "screen column " << x << " at " << factor << "x";
  }
  // Shown again after the window was uncovered: the same picture.
  display->PresentAgain();
  std::vector<uint32_t> again(static_cast<size_t>(width));
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &line, SDL_PIXELFORMAT_ARGB8888, again.data(), width * 4), 0);
  EXPECT_EQ(again, row);
}

TEST(SdlDisplayDummy, PadPluggedInLaterGivesItsHat) {
  KESTREL_REQUIRE(DummyDriver(), "needs SDL_VIDEODRIVER=dummy");
#if SDL_VERSION_ATLEAST(2, 0, 14)
  auto display = CreateSdlDisplay();
  ASSERT_TRUE(display->Open("Kestrel")) << display->LastError();
  KESTREL_REQUIRE(SDL_NumJoysticks() == 0, "a real joystick is attached");
  JoystickState state;
  EXPECT_FALSE(display->ReadJoystick(state));

  // The dummy driver's window never has the focus, and SDL ignores pads
  // without it unless told otherwise.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTUP);
  SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
  ASSERT_TRUE(display->ReadJoystick(state));
  EXPECT_EQ(state.hat, JoystickState::kHatLeft | JoystickState::kHatUp);
  EXPECT_EQ(state.buttons, 0x2u);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
  ASSERT_TRUE(display->ReadJoystick(state));
  EXPECT_EQ(state.hat, 0u);

  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  EXPECT_FALSE(display->ReadJoystick(state));
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
#else
  KESTREL_REQUIRE(false, "SDL before 2.0.14 has no virtual joystick");
#endif
}

}  // namespace
}  // namespace kestrel::platform
