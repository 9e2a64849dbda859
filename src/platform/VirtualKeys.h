// Key codes Kestrel uses for its keyboard: the Windows virtual-key numbers
// that the input table and the display keys are written in. The SDL layer
// maps its keys to these numbers; the headless layer takes them as they are.
#pragma once

#include <cstdint>

namespace kestrel::platform::vk {

// Number of distinct codes; every code is below this.
constexpr int kCount = 256;

constexpr int kLButton = 0x01;
constexpr int kRButton = 0x02;
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12;  // Alt
constexpr int kPause = 0x13;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21;
constexpr int kNext = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
// Digit keys '0'..'9' are 0x30..0x39 and letters 'A'..'Z' are 0x41..0x5A.
constexpr int kDigit0 = 0x30;
constexpr int kLetterA = 0x41;
constexpr int kNumpad0 = 0x60;  // keypad digits 0x60..0x69
constexpr int kMultiply = 0x6A;
constexpr int kAdd = 0x6B;
constexpr int kSubtract = 0x6D;
constexpr int kDecimal = 0x6E;
constexpr int kDivide = 0x6F;
constexpr int kF1 = 0x70;  // F1..F12 are 0x70..0x7B
constexpr int kF4 = 0x73;
constexpr int kF5 = 0x74;
constexpr int kF9 = 0x78;
constexpr int kF10 = 0x79;
constexpr int kF12 = 0x7B;

// The code of letter `c` ('A'..'Z').
constexpr int Letter(char c) { return kLetterA + (c - 'A'); }
// The code of digit key `n` (0..9).
constexpr int Digit(int n) { return kDigit0 + n; }
// The code of keypad digit `n` (0..9).
constexpr int Numpad(int n) { return kNumpad0 + n; }

// The code of an SDL key. Letters and digits follow the keyboard layout, as
// the labels on the keys do (`sdlKeycode`: on a German layout the key in the
// place of the US Y gives 'Z'); keys that type no Latin letter fall back to
// their US place, and the digit row gives its digits even where the layout
// puts symbols there (French). The keypad and every other key go by their
// place (`sdlScancode`), whatever the layout and the Num Lock state.
// 0 for a key Kestrel has no code for. Built with the SDL display.
int FromSdlKey(int32_t sdlKeycode, int sdlScancode);

}  // namespace kestrel::platform::vk
