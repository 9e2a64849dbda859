// Keyboard, mouse and joystick input turned into 25 logical buttons.
#pragma once

#include <array>
#include <cstdint>

namespace kestrel {

namespace platform {
class Display;
}

// Samples the keyboard, the mouse buttons and the first joystick into 25
// logical buttons, and gives the game per frame the held and newly pressed
// buttons, key repeat and a four-way direction.
class TMultiInput {
 public:
  static constexpr int kButtonCount = 25;
  static constexpr int kKeysPerButton = 8;

  // Button numbers (the bit of button n is 1 << n).
  enum Button : int {
    kDown = 0, kLeft = 1, kRight = 2, kUp = 3, kDecision = 4, kCancel = 5, kMouseLeft = 6, kMouseRight = 7,
    kShift = 8, kCtrl = 9, kDigit0 = 10, kPlus = 20, kMinus = 21, kTimes = 22, kDivide = 23, kPoint = 24
  };

  // Sets the defaults, reads the joystick and starts sampling inside the
  // display's event pump (the active display when `display` is null). With
  // no display to sample there is no timer: raises "No timer available".
  // The display must outlive this object.
  explicit TMultiInput(platform::Display* display = nullptr);
  ~TMultiInput();
  TMultiInput(const TMultiInput&) = delete;
  TMultiInput& operator=(const TMultiInput&) = delete;

  // Clears the key table and fills in the default keys.
  void DefaultKeys();
  // Reads the joystick's range into the thresholds; sets NoJoystick when it does not answer.
  void SetupJoystick();
  // Takes the sample over as this frame's Held and Pressed, then works out Repeat and Direction.
  void Update();
  // Update twice, so that earlier presses no longer show as Pressed.
  void Flush();
  // One sample of the devices into Live and Accumulated (run by the event pump).
  void MultiInputPoll();

  int32_t JoystickId = 0;
  int32_t RepeatInterval = 4;  // frames; the first repeat comes after 6 intervals
  // Virtual-key codes of each button's keys; 0 is an empty slot.
  std::array<std::array<int32_t, kKeysPerButton>, kButtonCount> Keys{};
  uint32_t Live = 0;         // buttons down at the last sample
  uint32_t Accumulated = 0;  // buttons gone down since the last Update
  uint32_t Held = 0;         // buttons down in this frame
  uint32_t Pressed = 0;      // buttons gone down since the previous frame
  uint32_t Repeat = 0;       // the repeat button's bit in the frames where it repeats
  // Joystick axis limits (0..65535) outside which the stick counts as pushed.
  uint32_t JoyXLow = 0, JoyXHigh = 0, JoyYLow = 0, JoyYHigh = 0;
  uint8_t RepeatButton = 0;
  int32_t RepeatCounter = 0;  // frames since RepeatButton was pressed, the press frame being 1
  uint8_t AxisPreference = 0;  // which axis wins on a diagonal: 0 horizontal, 1 vertical
  int32_t Direction = 0;       // 2 down, 4 left, 6 right, 8 up, 0 none
  bool NoJoystick = true;  // no joystick answered at the last sample (or at creation)

 private:
  void UpdateRepeat();
  void UpdateDirection();

  platform::Display* display_;
  int samplerHandle_ = 0;
};

// The program's input object.
extern TMultiInput* MainInput;

// The bits of the buttons in Held, Pressed and Repeat.
inline constexpr uint32_t kDownBit = 1u << TMultiInput::kDown, kLeftBit = 1u << TMultiInput::kLeft,
                          kRightBit = 1u << TMultiInput::kRight, kUpBit = 1u << TMultiInput::kUp;
inline constexpr uint32_t kDecisionBit = 1u << TMultiInput::kDecision, kCancelBit = 1u << TMultiInput::kCancel,
                          kShiftBit = 1u << TMultiInput::kShift;

}  // namespace kestrel
