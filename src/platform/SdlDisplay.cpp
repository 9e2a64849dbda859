// The SDL2 display: a window or desktop full screen with a renderer, an
// RGB565 streaming texture for the board, the event pump, key state by
// virtual-key code, mouse buttons and joystick 0.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/Display.h"

namespace kestrel::platform {
namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  int key;
};

// The one table from physical keys to the virtual-key codes the game uses.
// Keypad keys keep their keypad codes whatever the Num Lock state.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, vk::kBack},  {SDL_SCANCODE_TAB, vk::kTab},
    {SDL_SCANCODE_RETURN, vk::kReturn},   {SDL_SCANCODE_RETURN2, vk::kReturn},
    {SDL_SCANCODE_LSHIFT, vk::kShift},    {SDL_SCANCODE_RSHIFT, vk::kShift},
    {SDL_SCANCODE_LCTRL, vk::kControl},   {SDL_SCANCODE_RCTRL, vk::kControl},
    {SDL_SCANCODE_LALT, vk::kMenu},       {SDL_SCANCODE_RALT, vk::kMenu},
    {SDL_SCANCODE_PAUSE, vk::kPause},     {SDL_SCANCODE_ESCAPE, vk::kEscape},
    {SDL_SCANCODE_SPACE, vk::kSpace},     {SDL_SCANCODE_PAGEUP, vk::kPrior},
    {SDL_SCANCODE_PAGEDOWN, vk::kNext},   {SDL_SCANCODE_END, vk::kEnd},
    {SDL_SCANCODE_HOME, vk::kHome},       {SDL_SCANCODE_LEFT, vk::kLeft},
    {SDL_SCANCODE_UP, vk::kUp},           {SDL_SCANCODE_RIGHT, vk::kRight},
    {SDL_SCANCODE_DOWN, vk::kDown},       {SDL_SCANCODE_INSERT, vk::kInsert},
    {SDL_SCANCODE_DELETE, vk::kDelete},   {SDL_SCANCODE_0, vk::Digit(0)},
    {SDL_SCANCODE_1, vk::Digit(1)},       {SDL_SCANCODE_2, vk::Digit(2)},
    {SDL_SCANCODE_3, vk::Digit(3)},       {SDL_SCANCODE_4, vk::Digit(4)},
    {SDL_SCANCODE_5, vk::Digit(5)},       {SDL_SCANCODE_6, vk::Digit(6)},
    {SDL_SCANCODE_7, vk::Digit(7)},       {SDL_SCANCODE_8, vk::Digit(8)},
    {SDL_SCANCODE_9, vk::Digit(9)},       {SDL_SCANCODE_A, vk::Letter('A')},
    {SDL_SCANCODE_B, vk::Letter('B')},    {SDL_SCANCODE_C, vk::Letter('C')},
    {SDL_SCANCODE_D, vk::Letter('D')},    {SDL_SCANCODE_E, vk::Letter('E')},
    {SDL_SCANCODE_F, vk::Letter('F')},    {SDL_SCANCODE_G, vk::Letter('G')},
    {SDL_SCANCODE_H, vk::Letter('H')},    {SDL_SCANCODE_I, vk::Letter('I')},
    {SDL_SCANCODE_J, vk::Letter('J')},    {SDL_SCANCODE_K, vk::Letter('K')},
    {SDL_SCANCODE_L, vk::Letter('L')},    {SDL_SCANCODE_M, vk::Letter('M')},
    {SDL_SCANCODE_N, vk::Letter('N')},    {SDL_SCANCODE_O, vk::Letter('O')},
    {SDL_SCANCODE_P, vk::Letter('P')},    {SDL_SCANCODE_Q, vk::Letter('Q')},
    {SDL_SCANCODE_R, vk::Letter('R')},    {SDL_SCANCODE_S, vk::Letter('S')},
    {SDL_SCANCODE_T, vk::Letter('T')},    {SDL_SCANCODE_U, vk::Letter('U')},
    {SDL_SCANCODE_V, vk::Letter('V')},    {SDL_SCANCODE_W, vk::Letter('W')},
    {SDL_SCANCODE_X, vk::Letter('X')},    {SDL_SCANCODE_Y, vk::Letter('Y')},
    {SDL_SCANCODE_Z, vk::Letter('Z')},    {SDL_SCANCODE_KP_0, vk::Numpad(0)},
    {SDL_SCANCODE_KP_1, vk::Numpad(1)},   {SDL_SCANCODE_KP_2, vk::Numpad(2)},
    {SDL_SCANCODE_KP_3, vk::Numpad(3)},   {SDL_SCANCODE_KP_4, vk::Numpad(4)},
    {SDL_SCANCODE_KP_5, vk::Numpad(5)},   {SDL_SCANCODE_KP_6, vk::Numpad(6)},
    {SDL_SCANCODE_KP_7, vk::Numpad(7)},   {SDL_SCANCODE_KP_8, vk::Numpad(8)},
    {SDL_SCANCODE_KP_9, vk::Numpad(9)},   {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply},
    {SDL_SCANCODE_KP_PLUS, vk::kAdd},     {SDL_SCANCODE_KP_MINUS, vk::kSubtract},
    {SDL_SCANCODE_KP_PERIOD, vk::kDecimal}, {SDL_SCANCODE_KP_DIVIDE, vk::kDivide},
    {SDL_SCANCODE_KP_ENTER, vk::kReturn}, {SDL_SCANCODE_F1, vk::kF1},
    {SDL_SCANCODE_F2, vk::kF1 + 1},       {SDL_SCANCODE_F3, vk::kF1 + 2},
    {SDL_SCANCODE_F4, vk::kF4},           {SDL_SCANCODE_F5, vk::kF5},
    {SDL_SCANCODE_F6, vk::kF1 + 5},       {SDL_SCANCODE_F7, vk::kF1 + 6},
    {SDL_SCANCODE_F8, vk::kF1 + 7},       {SDL_SCANCODE_F9, vk::kF9},
    {SDL_SCANCODE_F10, vk::kF10},         {SDL_SCANCODE_F11, vk::kF1 + 10},
    {SDL_SCANCODE_F12, vk::kF12},
};

int KeyOfScancode(SDL_Scancode scancode) {
  for (const ScancodeKey& k : kScancodeKeys)
    if (k.scancode == scancode) return k.key;
  return 0;
}

constexpr int kBoardWidth = 320;
constexpr int kBoardHeight = 240;

class SdlDisplay : public Display {
 public:
  SdlDisplay() = default;
  ~SdlDisplay() override;

  bool Open(const std::string& title) override;
  void SetTitle(const std::string& title) override;
  bool SetWindowed(int width, int height) override;
  bool SetFullScreen(int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) override;
  std::string LastError() const override { return lastError_; }

  uint32_t Ticks() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
  void Sleep(uint32_t ms) override { SDL_Delay(ms); }
  void IdleUntil(uint32_t tick) override;
  void WaitEvent() override { SDL_WaitEventTimeout(nullptr, 100); }

  bool IsActive() override { return active_; }
  bool IsKeyDown(int key) override;
  KeySample SampleKeys() override;
  bool IsMouseButtonDown(int button) override;
  bool ReadJoystick(JoystickState& state) override;

  void ShowCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  bool ScreenSaverEnabled() override { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }
  void SetScreenSaver(bool enabled) override { enabled ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver(); }
  void ShowMessage(const std::string& caption, const std::string& text) override;

 protected:
  bool PollEvent(DisplayEvent& event) override;

 private:
  bool Fail(const char* what);
  bool EnsureTexture(int width, int height);

  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  SDL_Joystick* joystick_ = nullptr;
  bool active_ = true;  // until the window manager says otherwise
  std::bitset<vk::kCount> pressedSinceSample_;
  std::string lastError_;
};

SdlDisplay::~SdlDisplay() {
  if (joystick_) SDL_JoystickClose(joystick_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
  // The last SDL user also lets SDL release its library state (D-Bus and the like).
  if (sdlStarted_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool SdlDisplay::Fail(const char* what) {
  lastError_ = std::string(what) + ": " + SDL_GetError();
  return false;
}

bool SdlDisplay::Open(const std::string& title) {
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
  sdlStarted_ = true;
  // A missing joystick subsystem only means no joystick.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0) joystick_ = SDL_JoystickOpen(0);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBoardWidth,
                             kBoardHeight, SDL_WINDOW_HIDDEN);
  if (!window_) return Fail("SDL_CreateWindow");
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return Fail("SDL_CreateRenderer");
  return EnsureTexture(kBoardWidth, kBoardHeight);
}

void SdlDisplay::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

bool SdlDisplay::EnsureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    textureWidth_ = textureHeight_ = 0;
    return Fail("SDL_CreateTexture");
  }
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

bool SdlDisplay::SetWindowed(int width, int height) {
  if (!window_) return Fail("no window");
  if (SDL_SetWindowFullscreen(window_, 0) != 0) return Fail("SDL_SetWindowFullscreen");
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) return Fail("SDL_RenderSetLogicalSize");
  SDL_ShowWindow(window_);
  return true;
}

bool SdlDisplay::SetFullScreen(int width, int height) {
  if (!window_) return Fail("no window");
  SDL_ShowWindow(window_);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return Fail("SDL_SetWindowFullscreen");
  if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) return Fail("SDL_RenderSetLogicalSize");
  return true;
}

void SdlDisplay::Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) {
  if (!renderer_ || !pixels || width <= 0 || height <= 0 || !EnsureTexture(width, height)) return;
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
  const auto* source = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(target) + static_cast<ptrdiff_t>(y) * pitch,
                source + static_cast<ptrdiff_t>(y) * rowStride, static_cast<size_t>(width) * 2);
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect rect{dest.left, dest.top, dest.Width(), dest.Height()};
  SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::IdleUntil(uint32_t tick) {
  const uint32_t now = Ticks();
  if (static_cast<int32_t>(tick - now) <= 0) return;
  // Sleep at most a millisecond so the pump keeps sampling the devices.
  SDL_WaitEventTimeout(nullptr, 1);
}

bool SdlDisplay::PollEvent(DisplayEvent& event) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        event = DisplayEvent{DisplayEvent::Kind::Quit};
        return true;
      case SDL_KEYDOWN: {
        const int key = KeyOfScancode(e.key.keysym.scancode);
        if (key == 0) break;
        if (!e.key.repeat) pressedSinceSample_.set(static_cast<size_t>(key));
        event = DisplayEvent{DisplayEvent::Kind::KeyDown};
        event.key = key;
        event.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        event.repeat = e.key.repeat != 0;
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) pressedSinceSample_.set(vk::kLButton);
        if (e.button.button == SDL_BUTTON_RIGHT) pressedSinceSample_.set(vk::kRButton);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          active_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          event = DisplayEvent{DisplayEvent::Kind::Activate};
          event.active = active_;
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          event = DisplayEvent{DisplayEvent::Kind::Expose};
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

bool SdlDisplay::IsKeyDown(int key) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (const ScancodeKey& k : kScancodeKeys)
    if (k.key == key && k.scancode < count && state[k.scancode]) return true;
  return false;
}

KeySample SdlDisplay::SampleKeys() {
  KeySample sample;
  sample.pressed = pressedSinceSample_;
  pressedSinceSample_.reset();
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (const ScancodeKey& k : kScancodeKeys)
    if (k.scancode < count && state[k.scancode]) sample.down.set(static_cast<size_t>(k.key));
  if (IsMouseButtonDown(1)) sample.down.set(vk::kLButton);
  if (IsMouseButtonDown(2)) sample.down.set(vk::kRButton);
  return sample;
}

bool SdlDisplay::IsMouseButtonDown(int button) {
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  if (button == 1) return (buttons & SDL_BUTTON_LMASK) != 0;
  if (button == 2) return (buttons & SDL_BUTTON_RMASK) != 0;
  return false;
}

bool SdlDisplay::ReadJoystick(JoystickState& state) {
  if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) return false;
  SDL_JoystickUpdate();
  state.x = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick_, 0) + 32768);
  state.y = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick_, 1) + 32768);
  state.buttons = 0;
  const int count = SDL_JoystickNumButtons(joystick_);
  for (int b = 0; b < count && b < 32; ++b)
    if (SDL_JoystickGetButton(joystick_, b)) state.buttons |= 1u << b;
  return true;
}

void SdlDisplay::ShowMessage(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (window_) SDL_SetWindowFullscreen(window_, 0);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), window_);
}

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay() { return std::make_unique<SdlDisplay>(); }

}  // namespace kestrel::platform
