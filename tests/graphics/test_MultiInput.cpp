// Logical buttons from keyboard, mouse and joystick: presses between frames,
// repeat, direction, Alt, inactivity and the joystick thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

#include "data/ErrorMessage.h"
#include "graphics/MultiInput.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;

// Bit layout of Held, Pressed and Repeat: four directions, decision, cancel, the two mouse
// buttons, Shift, Ctrl, then ten digit bits from 0x400 (digit n is 0x400 << n); the keypad
// operators follow from 0x100000 to 0x1000000.
constexpr uint32_t kDownBit = 0x1, kLeftBit = 0x2, kRightBit = 0x4, kUpBit = 0x8, kDecisionBit = 0x10,
                   kCancelBit = 0x20, kMouseLeftBit = 0x40, kMouseRightBit = 0x80, kShiftBit = 0x100,
                   kCtrlBit = 0x200, kDigit0Bit = 0x400;

class MultiInputTest : public ::testing::Test {
 protected:
  // One game frame: the pump samples (several times, as the frame wait
  // does), then the frame's Update.
  void Frame() {
    Pump();
    Pump();
    input.Update();
  }
  void Pump() {
    // Events are dropped; only the sampling done during the pump matters to the input.
    display.PumpEvents([](const platform::DisplayEvent&) {});
  }

  platform::HeadlessDisplay display;
  // Declared after the display, so it is constructed after it and destroyed before it.
  TMultiInput input{&display};
};

TEST_F(MultiInputTest, TapBetweenFramesIsPressedButNotHeld) {
  display.Tap(vk::Letter('Z'));
  Frame();
  // No sample saw Z down, yet the key-down record makes it a press of the decision button for one
  // frame.
  EXPECT_EQ(input.Pressed, kDecisionBit);
  EXPECT_EQ(input.Held, 0u);
  Frame();
  EXPECT_EQ(input.Pressed, 0u);
  // Even when the frame takes a single sample, a tap is a press and not a hold.
  display.Tap(vk::kEscape);
  Pump();
  input.Update();
  EXPECT_EQ(input.Pressed, kCancelBit);
  EXPECT_EQ(input.Held, 0u);
}

TEST_F(MultiInputTest, HeldKeyIsPressedOnceAndHeldUntilReleased) {
  display.Hold(vk::kDown, true);
  Frame();
  EXPECT_EQ(input.Held, kDownBit);
  // The first frame with the key down reports it as both held and pressed; later frames report it
  // only as held.
  EXPECT_EQ(input.Pressed, kDownBit);
  Frame();
  EXPECT_EQ(input.Held, kDownBit);
  EXPECT_EQ(input.Pressed, 0u);
  display.Hold(vk::kDown, false);
  Frame();
  EXPECT_EQ(input.Held, 0u);
}

// A display whose key state runs one sample ahead of its key-down record, as
// a windowing system may deliver the key-down event after its key state
// already shows the key down.
class LateKeyDownDisplay : public platform::HeadlessDisplay {
 public:
  platform::KeySample SampleKeys() override {
    // Each sample returns the previous sample's key-down record and keeps the current one, so the
    // first sample has no records and every record arrives one sample after the key state shows
    // it.
    platform::KeySample sample = HeadlessDisplay::SampleKeys();
    std::swap(sample.pressed, late_);
    return sample;
  }

 private:
  std::bitset<vk::kCount> late_;
};

// Each press shows as Pressed in exactly one frame, however the key state and
// the key-down record fall across the samples. One frame here takes a single
// sample, so a press counted from the state and again from the record would
// show in two frames.
TEST(MultiInputLateKeyDown, EachPressCountsOnce) {
  struct Step {
    std::vector<int> held;  // keys down at this sample
    std::vector<int> taps;  // keys pressed and released before it
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> pressedFrames;  // frames whose Pressed has the decision button
  };
  const int z = vk::Letter('Z'), space = vk::kSpace;
  // Traced: in "tapped between samples" the key state never shows Z and its record arrives at the
  // second sample, so the press lands in frame 1; in "held over two samples" the state shows Z in
  // frame 0 and the late record in frame 1 must not count a second time.
  const Case cases[] = {
      {"held over two samples", {{{z}, {}}, {{z}, {}}, {{}, {}}, {{}, {}}}, {0}},
      {"held over one sample", {{{z}, {}}, {{}, {}}, {{}, {}}}, {0}},
      {"tapped between samples", {{{}, {z}}, {{}, {}}, {{}, {}}}, {1}},
      {"pressed again after a release", {{{z}, {}}, {{z}, {}}, {{}, {}}, {{z}, {}}, {{z}, {}}, {{}, {}}, {{}, {}}},
       {0, 3}},
      {"two keys of the button one after the other", {{{z}, {}}, {{z, space}, {}}, {{space}, {}}, {{}, {}}}, {0}},
      {"tapped while up, then held", {{{}, {z}}, {{z}, {}}, {{z}, {}}, {{}, {}}, {{}, {}}}, {1}},
  };
  for (const Case& c : cases) {
    LateKeyDownDisplay display;
    TMultiInput input(&display);
    std::vector<int> pressedFrames;
    for (size_t frame = 0; frame < c.steps.size(); ++frame) {
      const Step& step = c.steps[frame];
      // Keys absent from this step are released first, then taps, then holds, so a key held in two
      // steps in a row is never released between them.
      for (int key : {z, space})
        if (std::find(step.held.begin(), step.held.end(), key) == step.held.end()) display.Hold(key, false);
      for (int key : step.taps) display.Tap(key);
      for (int key : step.held) display.Hold(key, true);  // a key already down stays down
      display.PumpEvents([](const platform::DisplayEvent&) {});
      input.Update();
      if (input.Pressed & kDecisionBit) pressedFrames.push_back(static_cast<int>(frame));
      // Both keys feed only the decision button, so no other bit may ever show as pressed.
      EXPECT_EQ(input.Pressed & ~kDecisionBit, 0u) << c.name;
    }
    EXPECT_EQ(pressedFrames, c.pressedFrames) << c.name;
  }
}

TEST(MultiInputLateKeyDown, HeldKeyRepeatsOnItsSchedule) {
  LateKeyDownDisplay display;
  TMultiInput input(&display);
  display.Hold(vk::kSpace, true);
  std::vector<int> pressedFrames, repeatFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    display.PumpEvents([](const platform::DisplayEvent&) {});
    input.Update();
    if (input.Pressed) pressedFrames.push_back(frame);
    if (input.Repeat) repeatFrames.push_back(frame);
  }
  // The late record that reaches frame 2 for the already held Space adds no second press.
  EXPECT_EQ(pressedFrames, std::vector<int>{1});
  // Repeat fires on the press frame, then 23 frames later, then every fourth frame.
  EXPECT_EQ(repeatFrames, (std::vector<int>{1, 24, 28, 32, 36, 40}));
}

TEST_F(MultiInputTest, DefaultKeysOfEachButton) {
  struct Case {
    int key;
    uint32_t bits;
  };
  const Case cases[] = {
      {vk::kDown, kDownBit},          {vk::Numpad(2), kDownBit | kDigit0Bit << 2},       {vk::Letter('J'), kDownBit},
      {vk::kLeft, kLeftBit},          {vk::Numpad(4), kLeftBit | kDigit0Bit << 4},       {vk::Letter('H'), kLeftBit},
      {vk::kRight, kRightBit},        {vk::Numpad(6), kRightBit | kDigit0Bit << 6},      {vk::Letter('L'), kRightBit},
      {vk::kUp, kUpBit},              {vk::Numpad(8), kUpBit | kDigit0Bit << 8},         {vk::Letter('K'), kUpBit},
      {vk::kSpace, kDecisionBit},     {vk::kReturn, kDecisionBit},     {vk::Letter('Z'), kDecisionBit},
      {vk::kEscape, kCancelBit},      {vk::kInsert, kCancelBit},       {vk::Letter('X'), kCancelBit},
      {vk::Letter('C'), kCancelBit},  {vk::Letter('V'), kCancelBit},   {vk::Letter('B'), kCancelBit},
      {vk::Letter('N'), kCancelBit},  {vk::Numpad(0), kCancelBit | kDigit0Bit},
      {vk::Digit(0), kDigit0Bit},     {vk::Digit(9), kDigit0Bit << 9}, {vk::Numpad(5), kDigit0Bit << 5},
      {vk::kAdd, 0x100000},           {vk::kSubtract, 0x200000},       {vk::kMultiply, 0x400000},
      {vk::kDivide, 0x800000},        {vk::kDecimal, 0x1000000},       {vk::kShift, kShiftBit},
      {vk::kControl, kCtrlBit},       {vk::kLButton, kMouseLeftBit},   {vk::kRButton, kMouseRightBit},
      {vk::Letter('A'), 0},           {vk::kF12, 0},
  };
  for (const Case& c : cases) {
    display.Hold(c.key, true);
    Frame();
    // Keypad digits also set their digit bit and keypad 0 doubles as cancel; keys such as A and
    // F12 belong to no button.
    EXPECT_EQ(input.Held, c.bits) << "key 0x" << std::hex << c.key;
    display.Hold(c.key, false);
    // Releasing and running one more frame clears Held, so each case starts with nothing down.
    Frame();
  }
  EXPECT_EQ(input.Keys[TMultiInput::kDecision][2], 0) << "the decision button's third slot is empty";
}

TEST_F(MultiInputTest, DirectionFollowsTheAxisThatJoinedLast) {
  struct Case {
    std::vector<int> first, added;
    int32_t direction;
  };
  // Directions use keypad numbers: 2 down, 4 left, 6 right, 8 up. Opposite keys on one axis
  // cancel, so Left with Right gives 0 and adding Up then gives 8; with both axes active, the axis
  // that gained a key in the later update wins, so Right then Up gives 8.
  const Case cases[] = {
      {{vk::kRight}, {vk::kUp}, 8},
      {{vk::kUp}, {vk::kRight}, 6},
      {{vk::kLeft}, {vk::kDown}, 2},
      {{vk::kDown}, {vk::kLeft}, 4},
      {{vk::kLeft}, {vk::kRight}, 0},
      {{vk::kUp}, {vk::kDown}, 0},
      {{vk::kLeft, vk::kRight}, {vk::kUp}, 8},
      {{}, {vk::kDown}, 2},
  };
  for (const Case& c : cases) {
    // A fresh input per case carries no direction history; the display is shared, so each case
    // releases its keys at the end.
    TMultiInput fresh(&display);
    for (int k : c.first) display.Hold(k, true);
    Pump();
    fresh.Update();
    for (int k : c.added) display.Hold(k, true);
    Pump();
    fresh.Update();
    EXPECT_EQ(fresh.Direction, c.direction) << "case with " << c.first.size() << " first keys, direction " << c.direction;
    for (int k : c.first) display.Hold(k, false);
    for (int k : c.added) display.Hold(k, false);
    Pump();
    fresh.Update();
    EXPECT_EQ(fresh.Direction, 0);
  }
}

TEST_F(MultiInputTest, RepeatScheduleAndMoveToNewestPress) {
  display.Hold(vk::kSpace, true);
  std::vector<int> repeatFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    Frame();
    // While Space alone is held, only the decision bit may repeat.
    if (input.Repeat == kDecisionBit) repeatFrames.push_back(frame);
    else EXPECT_EQ(input.Repeat, 0u) << "frame " << frame;
  }
  EXPECT_EQ(repeatFrames, (std::vector<int>{1, 24, 28, 32, 36, 40}));

  // Cancel pressed while decision is held takes over the repeat at once.
  display.Hold(vk::kEscape, true);
  Frame();
  // The new press restarts the schedule for cancel, so the next frame falls inside its long first
  // wait.
  EXPECT_EQ(input.Repeat, kCancelBit);
  Frame();
  EXPECT_EQ(input.Repeat, 0u);

  // A released repeat button stops repeating; the counter waits for the next press.
  display.Hold(vk::kEscape, false);
  // Space stays held, but the repeat follows the newest press, Escape; once that is released
  // nothing repeats for 30 frames, longer than the 23-frame first wait.
  for (int i = 0; i < 30; ++i) {
    Frame();
    EXPECT_EQ(input.Repeat, 0u);
  }
}

TEST_F(MultiInputTest, RepeatWithoutIntervalRepeatsOnlyOnPress) {
  // With an interval of 0, only the press frame repeats and none of the following frames do.
  input.RepeatInterval = 0;
  display.Hold(vk::kSpace, true);
  int repeats = 0;
  for (int i = 0; i < 100; ++i) {
    Frame();
    if (input.Repeat) ++repeats;
  }
  EXPECT_EQ(repeats, 1);
}

TEST_F(MultiInputTest, LongHeldRepeatCounterKeepsItsSchedule) {
  display.Hold(vk::kSpace, true);
  Frame();
  // A counter near 2^30 checks that counting neither wraps nor restarts the long first wait:
  // repeats keep the four-frame spacing, at the third and seventh frames after.
  input.RepeatCounter = (1 << 30) - 2;  // two frames before the counter would wrap
  std::vector<bool> repeats;
  for (int i = 0; i < 8; ++i) {
    Frame();
    repeats.push_back(input.Repeat != 0);
  }
  // The counter is still large, so it did not wrap to a small or negative value.
  EXPECT_GT(input.RepeatCounter, 6 * input.RepeatInterval);
  EXPECT_EQ(repeats, (std::vector<bool>{false, false, true, false, false, false, true, false}));
}

TEST_F(MultiInputTest, AltMasksTheKeyTableButNotShiftCtrlOrMouse) {
  // vk::kMenu is the Alt key; while it is down, only buttons from the key table are suppressed.
  display.Hold(vk::kMenu, true);
  for (int key : {vk::Letter('Z'), vk::kReturn, vk::kShift, vk::kControl, vk::kLButton}) display.Hold(key, true);
  Frame();
  EXPECT_EQ(input.Held, kShiftBit | kCtrlBit | kMouseLeftBit);
  display.Hold(vk::kMenu, false);
  Frame();
  // Z and Return stayed down through the Alt frame, yet releasing Alt makes decision a fresh
  // press.
  EXPECT_EQ(input.Held, kShiftBit | kCtrlBit | kMouseLeftBit | kDecisionBit);
  EXPECT_EQ(input.Pressed, kDecisionBit) << "Z becomes a press once Alt is released";
}

TEST_F(MultiInputTest, FlushForgetsEarlierPresses) {
  display.Tap(vk::kEscape);
  Pump();
  // Flush discards what the pump gathered before any Update could turn it into Pressed.
  input.Flush();
  EXPECT_EQ(input.Pressed, 0u);
}

TEST_F(MultiInputTest, EverythingReadsUpWhileInactive) {
  display.Hold(vk::kSpace, true);
  Frame();
  ASSERT_EQ(input.Held, kDecisionBit);
  display.SetActive(false);
  display.Tap(vk::kEscape);
  Pump();
  // While inactive, even Live and Accumulated read 0 right after a pump, and the Escape tap made
  // then is lost.
  EXPECT_EQ(input.Live | input.Accumulated | input.Held | input.Pressed | input.Repeat, 0u);
  input.Update();
  EXPECT_EQ(input.Held | input.Pressed | input.Repeat, 0u);
  display.SetActive(true);
  Frame();
  EXPECT_EQ(input.Held, kDecisionBit);
  EXPECT_EQ(input.Pressed, kDecisionBit) << "a key held across the inactive time counts as a new press";
}

TEST_F(MultiInputTest, KeyCodesOutsideTheTableAreIgnored) {
  // Codes -1, 256 and 1 << 30 lie outside the key table and 0 names no key, so only vk::kAdd in
  // the last slot sets the plus bit.
  input.Keys[TMultiInput::kPlus] = {-1, 0, 256, 1 << 30, vk::kAdd};
  display.Hold(vk::kAdd, true);
  Frame();
  EXPECT_EQ(input.Held, 0x100000u);
}

TEST(MultiInputJoystick, ThresholdsAndButtons) {
  platform::HeadlessDisplay display;
  // The joystick is present before the input is constructed, so NoJoystick is false from the
  // start.
  display.SetJoystick(platform::JoystickState{});
  TMultiInput input(&display);
  ASSERT_FALSE(input.NoJoystick);
  // The dead zone reaches 8191 either side of 32767, one eighth of 65535 rounded down.
  EXPECT_EQ(input.JoyXLow, 32767u - 8191u);
  EXPECT_EQ(input.JoyXHigh, 32767u + 8191u);
  struct Case {
    uint32_t x, y, buttons, bits;
  };
  // A value exactly at a threshold still counts as centred, and one step beyond it sets the
  // direction. Buttons 0x1 and 0x4 give decision, 0x2 gives cancel, 0x8 to 0x20 give Shift and
  // 0x40 gives nothing.
  const Case cases[] = {
      {32768, 32768, 0, 0},          {input.JoyXLow, 32768, 0, 0},   {input.JoyXLow - 1, 32768, 0, kLeftBit},
      {input.JoyXHigh, 32768, 0, 0}, {input.JoyXHigh + 1, 32768, 0, kRightBit},
      {32768, 0, 0, kUpBit},         {32768, 65535, 0, kDownBit},     {0, 65535, 0, kLeftBit | kDownBit},
      {32768, 32768, 0x1, kDecisionBit}, {32768, 32768, 0x2, kCancelBit}, {32768, 32768, 0x4, kDecisionBit},
      {32768, 32768, 0x8, kShiftBit},    {32768, 32768, 0x10, kShiftBit}, {32768, 32768, 0x20, kShiftBit},
      {32768, 32768, 0x40, 0},
  };
  for (const Case& c : cases) {
    display.SetJoystick(platform::JoystickState{c.x, c.y, c.buttons});
    display.PumpEvents([](const platform::DisplayEvent&) {});
    input.Update();
    EXPECT_EQ(input.Held, c.bits) << "x " << c.x << " y " << c.y << " buttons " << c.buttons;
  }
  // Unplugged later: no buttons from it.
  display.SetJoystick(std::nullopt);
  display.PumpEvents([](const platform::DisplayEvent&) {});
  input.Update();
  EXPECT_EQ(input.Held, 0u);
}

TEST(MultiInputJoystick, AbsentJoystickIsMarked) {
  platform::HeadlessDisplay display;
  TMultiInput input(&display);
  // A joystick absent at construction sets the flag.
  EXPECT_TRUE(input.NoJoystick);
}

TEST(MultiInputJoystick, PluggedInLaterWithItsHatAsDirections) {
  platform::HeadlessDisplay display;
  TMultiInput input(&display);
  ASSERT_TRUE(input.NoJoystick);
  using Joy = platform::JoystickState;
  struct Case {
    uint32_t x, hat, bits;
  };
  const Case cases[] = {
      {32768, Joy::kHatUp, kUpBit},
      {32768, Joy::kHatDown | Joy::kHatLeft, kDownBit | kLeftBit},
      {32768, Joy::kHatRight, kRightBit},
      {0, Joy::kHatRight, kLeftBit | kRightBit},  // stick and hat both count
      {32768, 0, 0},
  };
  for (const Case& c : cases) {
    Joy joy;
    joy.x = c.x;
    joy.hat = c.hat;
    display.SetJoystick(joy);
    display.PumpEvents([](const platform::DisplayEvent&) {});
    // The first Update with a joystick present clears NoJoystick; stick and hat add up, so a stick
    // pushed left with the hat right holds both bits.
    input.Update();
    EXPECT_FALSE(input.NoJoystick);
    EXPECT_EQ(input.Held, c.bits) << "x " << c.x << " hat " << c.hat;
  }
  Joy up;
  up.hat = Joy::kHatUp;
  display.SetJoystick(up);
  display.PumpEvents([](const platform::DisplayEvent&) {});
  input.Update();
  // Hat up alone gives direction 8, as the Up key does.
  EXPECT_EQ(input.Direction, 8);
}

TEST(MultiInputCreate, WithoutADisplayThereIsNoTimer) {
  // No display is registered globally, so the default constructor has nothing to take a timer from
  // and must throw.
  ASSERT_EQ(platform::ActiveDisplay(), nullptr);
  try {
    TMultiInput input;
    FAIL() << "created without a display";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No timer available");
  }
}

TEST(MultiInputCreate, DestroyedInputNoLongerSamples) {
  platform::HeadlessDisplay display;
  {
    // The input is destroyed at the closing brace; the pump below passes only if destruction
    // stopped the display from sampling into it.
    TMultiInput input(&display);
  }
  display.Tap(vk::kSpace);
  display.PumpEvents([](const platform::DisplayEvent&) {});  // must not touch the freed object
  SUCCEED();
}

}  // namespace
}  // namespace kestrel
