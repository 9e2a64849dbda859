// The SDL2 display: a window or desktop full screen with a renderer, an
// RGB565 streaming texture for the board, the event pump, key state by
// virtual-key code, mouse buttons and joystick 0.
#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// The texture format the board is converted to: the window's own format for
// the software renderer (its copy to the window is then a plain copy), else
// the renderer's first 32-bit format; RGB565 as it is when there is none.
uint32_t ChooseTextureFormat(uint32_t windowFormat, const SDL_RendererInfo& info) {
  const auto usable = [](uint32_t format) {
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888 ||
           format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_BGR888;
  };
  if (usable(windowFormat)) return windowFormat;
  for (uint32_t i = 0; i < info.num_texture_formats; ++i)
    if (usable(info.texture_formats[i])) return info.texture_formats[i];
  return SDL_PIXELFORMAT_RGB565;
}

// RGB565 to a 32-bit pixel (alpha or padding byte 0xFF) in two lookups:
// the five and six bits of each colour are widened by repeating their top
// bits (so white stays white), and that widening splits cleanly between the
// pixel's high byte (red, top of green) and low byte (rest of green, blue).
struct PixelTables {
  uint32_t high[256];
  uint32_t low[256];
  void Build(bool redLow) {
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t r5 = v >> 3, gHigh = v & 7;  // the high byte: rrrrrggg
      const uint32_t gLow = v >> 5, b5 = v & 31;  // the low byte: gggbbbbb
      const uint32_t r = (r5 << 3) | (r5 >> 2), b = (b5 << 3) | (b5 >> 2);
      const uint32_t gFromHigh = (gHigh << 5) | (gHigh >> 1), gFromLow = gLow << 2;
      high[v] = 0xFF000000u | (gFromHigh << 8) | (redLow ? r : r << 16);
      low[v] = (gFromLow << 8) | (redLow ? b << 16 : b);
    }
  }
  uint32_t operator()(uint32_t p) const { return high[p >> 8] | low[p & 0xFF]; }
};

#if defined(__SSE2__)
// Eight RGB565 pixels as two groups of four 32-bit pixels, widened as PixelTables does.
template <bool kRedLow>
inline void Expand8(const uint16_t* in, __m128i& first, __m128i& second) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i r5 = _mm_srli_epi16(p, 11);
  const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63));
  const __m128i b5 = _mm_and_si128(p, _mm_set1_epi16(31));
  const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
  const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
  const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
  // Per pixel two 16-bit halves: green over the low colour, 0xFF over the high one.
  const __m128i low = _mm_or_si128(kRedLow ? r : b, _mm_slli_epi16(g, 8));
  const __m128i high = _mm_or_si128(kRedLow ? b : r, _mm_set1_epi16(static_cast<short>(0xFF00)));
  first = _mm_unpacklo_epi16(low, high);
  second = _mm_unpackhi_epi16(low, high);
}

template <bool kRedLow>
int ExpandRowVector(const uint16_t* row, int width, int scale, uint32_t* out) {
  int x = 0;
  if (scale == 1) {
    for (; x + 8 <= width; x += 8) {
      __m128i a, b;
      Expand8<kRedLow>(row + x, a, b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), b);
    }
  } else if (scale == 2) {
    for (; x + 8 <= width; x += 8) {
      __m128i a, b;
      Expand8<kRedLow>(row + x, a, b);
      auto* o = reinterpret_cast<__m128i*>(out + 2 * x);
      _mm_storeu_si128(o, _mm_unpacklo_epi32(a, a));
      _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(a, a));
      _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(b, b));
      _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(b, b));
    }
  }
  return x;
}
#endif

// Writes one row of RGB565 pixels as 32-bit pixels, each `scale` times.
void ExpandRow(const PixelTables& tables, bool redLow, const uint16_t* row, int width, int scale, uint32_t* out) {
  int x = 0;
#if defined(__SSE2__)
  x = redLow ? ExpandRowVector<true>(row, width, scale, out) : ExpandRowVector<false>(row, width, scale, out);
#else
  (void)redLow;
#endif
  out += static_cast<ptrdiff_t>(x) * scale;
  for (; x < width; ++x) {
    const uint32_t pixel = tables(row[x]);
    for (int i = 0; i < scale; ++i) *out++ = pixel;
  }
}

class SdlDisplay : public Display {
 public:
  SdlDisplay();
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
  // Where the last destination lies in the window: scaled with the
  // presentation area to the window's pixels.
  SDL_Rect DestinationRect() const;
  // Draws the texture into the last destination and shows it.
  void Render();

  // KESTREL_EXIT_AFTER_FIRST_FRAME=n (1 or more): the program writes the
  // wall-clock time of its n-th presented frame to stderr and ends there (the
  // start-up benchmark measures from its exec to that line).
  long presentsBeforeExit_ = 0;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool software_ = false;  // the renderer draws with the processor
  uint32_t textureFormat_ = SDL_PIXELFORMAT_RGB565;
  PixelTables tables_{};  // RGB565 to textureFormat_
  bool redLow_ = false;   // textureFormat_ keeps red in its lowest byte
  int textureWidth_ = 0, textureHeight_ = 0;
  bool hasImage_ = false;  // the texture holds a presented image
  PresentRect lastDest_;
  int areaWidth_ = 0, areaHeight_ = 0;  // the presentation area of the mode
  bool joystickStarted_ = false;
  SDL_Joystick* joystick_ = nullptr;
  int joysticksTried_ = -1;  // joystick count at the last attempt to open one
  bool active_ = true;  // until the window manager says otherwise
  std::bitset<vk::kCount> pressedSinceSample_;
  bool pumped_ = false;  // PollEvent has read the devices in the current pump
  std::string lastError_;
};

SdlDisplay::SdlDisplay() {
  const char* exitFlag = std::getenv("KESTREL_EXIT_AFTER_FIRST_FRAME");
  presentsBeforeExit_ = exitFlag != nullptr ? std::max(0L, std::strtol(exitFlag, nullptr, 10)) : 0;
}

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
  // The software renderer unless SDL_RENDER_DRIVER names another: the board
  // is converted and scaled into the texture by whole factors here, so a
  // frame is one plain copy to the window, and no OpenGL driver is loaded
  // (on a machine without a graphics card that driver alone takes a tenth
  // of a second to start and tens of megabytes). Its window surface is then
  // kept in plain memory rather than behind an OpenGL texture.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool wantSoftware = named == nullptr || named[0] == '\0' || SDL_strcasecmp(named, "software") == 0;
  if (wantSoftware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ = SDL_CreateWindow(TextToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBoardWidth,
                             kBoardHeight, SDL_WINDOW_HIDDEN);
  if (!window_) return Fail("SDL_CreateWindow");
  if (wantSoftware) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return Fail("SDL_CreateRenderer");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  textureFormat_ = ChooseTextureFormat(software_ ? SDL_GetWindowPixelFormat(window_) : static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN), info);
  redLow_ = textureFormat_ == SDL_PIXELFORMAT_ABGR8888 || textureFormat_ == SDL_PIXELFORMAT_BGR888;
  tables_.Build(redLow_);
  return EnsureTexture(kBoardWidth, kBoardHeight);
}

void SdlDisplay::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, TextToUtf8(title).c_str());
}

std::string SdlDisplay::WindowTitle() const { return window_ ? SDL_GetWindowTitle(window_) : std::string(); }

bool SdlDisplay::EnsureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    textureWidth_ = textureHeight_ = 0;
    return Fail("SDL_CreateTexture");
  }
  // Opaque: the copy to the window is a plain copy, not a blend.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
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
  if (!renderer_ || !pixels || width <= 0 || height <= 0) return;
  lastDest_ = dest;
  // The software renderer gets the image at its final size, so that its copy
  // to the window does no scaling; a renderer with a graphics card scales.
  int scale = 1;
  if (software_ && textureFormat_ != SDL_PIXELFORMAT_RGB565) {
    const SDL_Rect rect = DestinationRect();
    if (rect.w > width && rect.w % width == 0 && rect.h == rect.w / width * height) scale = rect.w / width;
  }
  if (!EnsureTexture(width * scale, height * scale)) return;
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
  const auto* source = reinterpret_cast<const uint8_t*>(pixels);
  auto* out = static_cast<uint8_t*>(target);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(source + static_cast<ptrdiff_t>(y) * rowStride);
    uint8_t* first = out + static_cast<ptrdiff_t>(y) * scale * pitch;
    switch (textureFormat_) {
      case SDL_PIXELFORMAT_RGB565: std::memcpy(first, row, static_cast<size_t>(width) * 2); break;
      default: ExpandRow(tables_, redLow_, row, width, scale, reinterpret_cast<uint32_t*>(first)); break;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(scale) * SDL_BYTESPERPIXEL(textureFormat_);
    for (int copy = 1; copy < scale; ++copy) std::memcpy(first + static_cast<ptrdiff_t>(copy) * pitch, first, rowBytes);
  }
  SDL_UnlockTexture(texture_);
  hasImage_ = true;
  Render();
  if (presentsBeforeExit_ > 0 && --presentsBeforeExit_ == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "Kestrel: frame presented at %lld.%09ld\n", static_cast<long long>(now.tv_sec),
                 now.tv_nsec);
    std::fflush(stderr);
    std::_Exit(0);
  }
}

void SdlDisplay::PresentAgain() {
  if (renderer_ && texture_ && hasImage_) Render();
}

SDL_Rect SdlDisplay::DestinationRect() const {
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return SDL_Rect{0, 0, 0, 0};
  // Before a mode is set the window is the area, pixel for pixel.
  const int areaWidth = areaWidth_ > 0 ? areaWidth_ : outputWidth;
  const int areaHeight = areaHeight_ > 0 ? areaHeight_ : outputHeight;
  const PresentRect area = WholeFactorRect(areaWidth, areaHeight, outputWidth, outputHeight);
  if (area.Width() <= 0 || area.Height() <= 0) return SDL_Rect{0, 0, 0, 0};
  const auto x = [&](int v) { return static_cast<int>(area.left + int64_t{v} * area.Width() / areaWidth); };
  const auto y = [&](int v) { return static_cast<int>(area.top + int64_t{v} * area.Height() / areaHeight); };
  return SDL_Rect{x(lastDest_.left), y(lastDest_.top), x(lastDest_.right) - x(lastDest_.left),
                  y(lastDest_.bottom) - y(lastDest_.top)};
}

void SdlDisplay::Render() {
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
  const SDL_Rect rect = DestinationRect();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (rect.w <= 0 || rect.h <= 0) {
    SDL_RenderClear(renderer_);
  } else {
    // Only what the image leaves uncovered is cleared black.
    const int right = rect.x + rect.w, bottom = rect.y + rect.h;
    const SDL_Rect borders[] = {{0, 0, outputWidth, rect.y},
                                {0, bottom, outputWidth, outputHeight - bottom},
                                {0, rect.y, rect.x, rect.h},
                                {right, rect.y, outputWidth - right, rect.h}};
    for (const SDL_Rect& border : borders)
      if (border.w > 0 && border.h > 0) SDL_RenderFillRect(renderer_, &border);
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
  // Every waiting event is taken, then the devices are read once more and
  // what that brought is taken too; only then does the pump end and the
  // samplers read the key state. SDL_PollEvent would stop at the marker an
  // idle wait (SDL_WaitEventTimeout) leaves in the queue, so a key-down read
  // during the wait came one pump after the key state already showed it.
  SDL_Event e;
  for (;;) {
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
      if (pumped_) {
        pumped_ = false;
        return false;
      }
      SDL_PumpEvents();
      pumped_ = true;
      continue;
    }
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
