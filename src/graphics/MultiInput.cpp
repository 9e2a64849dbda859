#include "graphics/MultiInput.h"

#include <bitset>

#include "data/ErrorMessage.h"
#include "platform/Display.h"
#include "platform/VirtualKeys.h"

namespace kestrel {

TMultiInput* MainInput = nullptr;

namespace {

constexpr int kNoTimerAvailable = 65382;

constexpr uint32_t Bit(int button) { return 1u << button; }

// Buttons of the joystick's buttons 1..6.
constexpr uint32_t kJoystickButtonBits[6] = {Bit(TMultiInput::kDecision), Bit(TMultiInput::kCancel),
                                             Bit(TMultiInput::kDecision), Bit(TMultiInput::kShift),
                                             Bit(TMultiInput::kShift),    Bit(TMultiInput::kShift)};

// Keeps a long-held repeat counter from overflowing while staying on the
// same phase of the repeat schedule.
constexpr int32_t kRepeatCounterWrap = 1 << 30;

}  // namespace

TMultiInput::TMultiInput(platform::Display* display)
    : display_(display ? display : platform::ActiveDisplay()) {
  if (!display_) RaiseStr(kNoTimerAvailable);
  DefaultKeys();
  SetupJoystick();
  samplerHandle_ = display_->AddSampler([this] { MultiInputPoll(); });
}

TMultiInput::~TMultiInput() { display_->RemoveSampler(samplerHandle_); }

void TMultiInput::DefaultKeys() {
  namespace vk = platform::vk;
  for (auto& slots : Keys) slots.fill(0);
  Keys[kDown] = {vk::kDown, vk::Numpad(2), vk::Letter('J')};
  Keys[kLeft] = {vk::kLeft, vk::Numpad(4), vk::Letter('H')};
  Keys[kRight] = {vk::kRight, vk::Numpad(6), vk::Letter('L')};
  Keys[kUp] = {vk::kUp, vk::Numpad(8), vk::Letter('K')};
  Keys[kDecision] = {vk::kSpace, vk::kReturn, 0, vk::Letter('Z')};
  Keys[kCancel] = {vk::kEscape,     vk::Numpad(0),    vk::kInsert,      vk::Letter('X'),
                   vk::Letter('C'), vk::Letter('V'), vk::Letter('B'), vk::Letter('N')};
  for (int n = 0; n < 10; ++n) Keys[kDigit0 + n] = {vk::Numpad(n), vk::Digit(n)};
  Keys[kPlus] = {vk::kAdd};
  Keys[kMinus] = {vk::kSubtract};
  Keys[kTimes] = {vk::kMultiply};
  Keys[kDivide] = {vk::kDivide};
  Keys[kPoint] = {vk::kDecimal};
}

void TMultiInput::SetupJoystick() {
  // The platform scales every axis to 0..65535.
  constexpr uint32_t kMin = 0, kMax = 65535;
  const uint32_t centre = (kMin + kMax) >> 1;
  const uint32_t dead = ((kMax - kMin) >> 1) * 25 / 100;
  JoyXLow = JoyYLow = centre - dead;
  JoyXHigh = JoyYHigh = centre + dead;
  platform::JoystickState state;
  NoJoystick = JoystickId != 0 || !display_->ReadJoystick(state);
}

void TMultiInput::MultiInputPoll() {
  if (!display_->IsActive()) {
    display_->SampleKeys();  // presses made in the background do not count later
    Live = Accumulated = Held = Pressed = Repeat = 0;
    return;
  }
  const uint32_t previous = Live;
  uint32_t live = 0;
  platform::JoystickState joy;
  // The joystick is asked at every sample, so one plugged in after start-up
  // is taken up as it arrives.
  NoJoystick = JoystickId != 0 || !display_->ReadJoystick(joy);
  if (!NoJoystick) {
    if (joy.x < JoyXLow) live |= Bit(kLeft);
    if (joy.x > JoyXHigh) live |= Bit(kRight);
    if (joy.y < JoyYLow) live |= Bit(kUp);
    if (joy.y > JoyYHigh) live |= Bit(kDown);
    // The first hat (a pad's D-pad) gives the same four directions.
    if (joy.hat & platform::JoystickState::kHatLeft) live |= Bit(kLeft);
    if (joy.hat & platform::JoystickState::kHatRight) live |= Bit(kRight);
    if (joy.hat & platform::JoystickState::kHatUp) live |= Bit(kUp);
    if (joy.hat & platform::JoystickState::kHatDown) live |= Bit(kDown);
    for (int b = 0; b < 6; ++b)
      if (joy.buttons & (1u << b)) live |= kJoystickButtonBits[b];
  }
  const platform::KeySample keys = display_->SampleKeys();
  const auto test = [](const std::bitset<platform::vk::kCount>& set, int32_t key) {
    return key > 0 && key < platform::vk::kCount && set.test(static_cast<size_t>(key));
  };
  // Buttons of the keys in `set`: the key table only while Alt is up, the
  // mouse buttons, Shift and Ctrl always.
  const auto buttonsOf = [&](const std::bitset<platform::vk::kCount>& set) {
    uint32_t bits = 0;
    if (!test(keys.down, platform::vk::kMenu)) {
      for (int button = 0; button < kButtonCount; ++button)
        for (int32_t key : Keys[button])
          if (test(set, key)) bits |= Bit(button);
    }
    if (test(set, platform::vk::kLButton)) bits |= Bit(kMouseLeft);
    if (test(set, platform::vk::kRButton)) bits |= Bit(kMouseRight);
    if (test(set, platform::vk::kShift)) bits |= Bit(kShift);
    if (test(set, platform::vk::kControl)) bits |= Bit(kCtrl);
    return bits;
  };
  live |= buttonsOf(keys.down);
  // A press is a button that was up at the previous sample and has gone down
  // since: down now, or gone down and up again in between (a tap, seen only
  // in the record of key-downs). The key-down record may come a sample after
  // the key state already showed the key down; a button down at the previous
  // sample has had its press counted, so its late key-down is not a second one.
  Accumulated |= (live | buttonsOf(keys.pressed)) & ~previous;
  Live = live;
}

void TMultiInput::Update() {
  Held = Live;
  Pressed = Accumulated;
  Accumulated = 0;
  UpdateRepeat();
  UpdateDirection();
}

void TMultiInput::Flush() {
  Update();
  Update();
}

void TMultiInput::UpdateRepeat() {
  if (Pressed != 0) {
    RepeatCounter = 1;
    int highest = kButtonCount - 1;
    while (highest > 0 && (Pressed & Bit(highest)) == 0) --highest;
    RepeatButton = static_cast<uint8_t>(highest);
  }
  Repeat = 0;
  if (RepeatCounter <= 0 || (Held & Bit(RepeatButton)) == 0) return;
  const bool first = RepeatCounter == 1;
  // An interval below 1 would divide by zero: such a button repeats only when pressed.
  const bool periodic =
      RepeatInterval > 0 && RepeatCounter >= 6 * RepeatInterval && RepeatCounter % RepeatInterval == 0;
  if (first || periodic) Repeat = Bit(RepeatButton);
  ++RepeatCounter;
  if (RepeatCounter >= kRepeatCounterWrap && RepeatInterval > 0 && RepeatInterval < (1 << 20))
    RepeatCounter -= (kRepeatCounterWrap / (2 * RepeatInterval)) * RepeatInterval;
}

void TMultiInput::UpdateDirection() {
  int dx = 0, dy = 0;
  if (Held & Bit(kDown)) ++dy;
  if (Held & Bit(kUp)) --dy;
  if (Held & Bit(kLeft)) --dx;
  if (Held & Bit(kRight)) ++dx;
  if (dx != 0 && dy != 0) {
    if (AxisPreference == 0)
      dy = 0;
    else
      dx = 0;
  } else if (dx != 0) {
    AxisPreference = 1;
  } else if (dy != 0) {
    AxisPreference = 0;
  }
  if (dy > 0)
    Direction = 2;
  else if (dx < 0)
    Direction = 4;
  else if (dx > 0)
    Direction = 6;
  else if (dy < 0)
    Direction = 8;
  else
    Direction = 0;
}

}  // namespace kestrel
