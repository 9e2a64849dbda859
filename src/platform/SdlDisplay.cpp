// The SDL2 display: a window or desktop full screen with a renderer, an
// RGB565 streaming texture for the board, the event pump, key state by
// virtual-key code, mouse buttons and joystick 0.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Display.h"

namespace kestrel::platform {
namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  int key;
};

// Keys that go by their place on the keyboard, whatever the layout: all but
// the letters and the digit row. Keypad keys keep their keypad codes whatever
// the Num Lock state.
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
    {SDL_SCANCODE_DELETE, vk::kDelete},   {SDL_SCANCODE_KP_0, vk::Numpad(0)},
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

// The code of the key at `scancode` in the current layout.
int KeyOfScancode(SDL_Scancode scancode) { return vk::FromSdlKey(SDL_GetKeyFromScancode(scancode), scancode); }

constexpr int kBoardWidth = 320;
constexpr int kBoardHeight = 240;

class SdlDisplay : public Display {
 public:
  SdlDisplay() = default;
  ~SdlDisplay() override;

  bool Open(const std::string& title) override;
  void SetTitle(const std::string& title) override;
  std::string WindowTitle() const override;
  bool SetWindowed(int width, int height) override;
  bool SetFullScreen(int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) override;
  void PresentAgain() override;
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
  // Draws the texture into the last destination, scaled with the
  // presentation area to the window, and shows it.
  void Render();

  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool hasImage_ = false;  // the texture holds a presented image
  PresentRect lastDest_;
  int areaWidth_ = 0, areaHeight_ = 0;  // the presentation area of the mode
  bool joystickStarted_ = false;
  SDL_Joystick* joystick_ = nullptr;
  int joysticksTried_ = -1;  // joystick count at the last attempt to open one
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
  joystickStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  window_ = SDL_CreateWindow(TextToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBoardWidth,
                             kBoardHeight, SDL_WINDOW_HIDDEN);
  if (!window_) return Fail("SDL_CreateWindow");
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return Fail("SDL_CreateRenderer");
  return EnsureTexture(kBoardWidth, kBoardHeight);
}

void SdlDisplay::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, TextToUtf8(title).c_str());
}

std::string SdlDisplay::WindowTitle() const { return window_ ? SDL_GetWindowTitle(window_) : std::string(); }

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
  areaWidth_ = width;
  areaHeight_ = height;
  SDL_ShowWindow(window_);
  return true;
}

bool SdlDisplay::SetFullScreen(int width, int height) {
  if (!window_) return Fail("no window");
  SDL_ShowWindow(window_);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return Fail("SDL_SetWindowFullscreen");
  // The area is scaled to the desktop by whole factors in Render.
  areaWidth_ = width;
  areaHeight_ = height;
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
  hasImage_ = true;
  lastDest_ = dest;
  Render();
}

void SdlDisplay::PresentAgain() {
  if (renderer_ && texture_ && hasImage_) Render();
}

void SdlDisplay::Render() {
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
  // Before a mode is set the window is the area, pixel for pixel.
  const int areaWidth = areaWidth_ > 0 ? areaWidth_ : outputWidth;
  const int areaHeight = areaHeight_ > 0 ? areaHeight_ : outputHeight;
  const PresentRect area = WholeFactorRect(areaWidth, areaHeight, outputWidth, outputHeight);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (area.Width() > 0 && area.Height() > 0) {
    const auto x = [&](int v) { return static_cast<int>(area.left + int64_t{v} * area.Width() / areaWidth); };
    const auto y = [&](int v) { return static_cast<int>(area.top + int64_t{v} * area.Height() / areaHeight); };
    const SDL_Rect rect{x(lastDest_.left), y(lastDest_.top), x(lastDest_.right) - x(lastDest_.left),
                        y(lastDest_.bottom) - y(lastDest_.top)};
    SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
  }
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
        const int key = vk::FromSdlKey(e.key.keysym.sym, e.key.keysym.scancode);
        if (key <= 0 || key >= vk::kCount) break;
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
  if (key <= 0) return false;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int s = 0; s < count; ++s)
    if (state[s] && KeyOfScancode(static_cast<SDL_Scancode>(s)) == key) return true;
  return false;
}

KeySample SdlDisplay::SampleKeys() {
  KeySample sample;
  sample.pressed = pressedSinceSample_;
  pressedSinceSample_.reset();
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int s = 0; s < count; ++s) {
    if (!state[s]) continue;
    const int key = KeyOfScancode(static_cast<SDL_Scancode>(s));
    if (key > 0 && key < vk::kCount) sample.down.set(static_cast<size_t>(key));
  }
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
  if (!joystickStarted_) return false;
  SDL_JoystickUpdate();
  if (joystick_ && !SDL_JoystickGetAttached(joystick_)) {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    joysticksTried_ = -1;
  }
  // A pad plugged in later is opened as it arrives; one that cannot be opened
  // is tried again only when the number of joysticks changes.
  const int joysticks = SDL_NumJoysticks();
  if (!joystick_ && joysticks != joysticksTried_) {
    joysticksTried_ = joysticks;
    if (joysticks > 0) joystick_ = SDL_JoystickOpen(0);
    if (!joystick_) return false;
    SDL_JoystickUpdate();  // the new pad's current state
  }
  if (!joystick_) return false;
  state.x = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick_, 0) + 32768);
  state.y = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick_, 1) + 32768);
  state.buttons = 0;
  const int count = SDL_JoystickNumButtons(joystick_);
  for (int b = 0; b < count && b < 32; ++b)
    if (SDL_JoystickGetButton(joystick_, b)) state.buttons |= 1u << b;
  state.hat = 0;
  if (SDL_JoystickNumHats(joystick_) > 0) {
    const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
    if (hat & SDL_HAT_UP) state.hat |= JoystickState::kHatUp;
    if (hat & SDL_HAT_RIGHT) state.hat |= JoystickState::kHatRight;
    if (hat & SDL_HAT_DOWN) state.hat |= JoystickState::kHatDown;
    if (hat & SDL_HAT_LEFT) state.hat |= JoystickState::kHatLeft;
  }
  return true;
}

void SdlDisplay::ShowMessage(const std::string& caption, const std::string& text) {
  const std::string caption8 = TextToUtf8(caption);
  const std::string text8 = TextToUtf8(text);
  std::fprintf(stderr, "%s: %s\n", caption8.c_str(), text8.c_str());
  if (window_) SDL_SetWindowFullscreen(window_, 0);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption8.c_str(), text8.c_str(), window_);
}

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay() { return std::make_unique<SdlDisplay>(); }

int vk::FromSdlKey(int32_t sdlKeycode, int sdlScancode) {
  for (const ScancodeKey& k : kScancodeKeys)
    if (k.scancode == sdlScancode) return k.key;
  if (sdlKeycode >= 'a' && sdlKeycode <= 'z') return Letter(static_cast<char>(sdlKeycode - 'a' + 'A'));
  if (sdlKeycode >= '0' && sdlKeycode <= '9') return Digit(sdlKeycode - '0');
  // The digit row: 1..9, then 0.
  if (sdlScancode >= SDL_SCANCODE_1 && sdlScancode <= SDL_SCANCODE_0)
    return Digit((sdlScancode - SDL_SCANCODE_1 + 1) % 10);
  // A letter key of a layout without Latin letters (Cyrillic, Greek, ...)
  // types no ASCII character at all.
  const bool typesAscii = sdlKeycode > 0 && sdlKeycode < 0x80;
  if (!typesAscii && sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z)
    return Letter(static_cast<char>('A' + (sdlScancode - SDL_SCANCODE_A)));
  return 0;
}

}  // namespace kestrel::platform
