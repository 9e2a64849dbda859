// The six parameter curves that hero and class records share, in their file layout.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrel {

// Six stats over levels 1..99 as 16-bit values, stat-major: the value of stat
// s at level L sits at position s * 99 + L - 1, little-endian in the file.
struct TParamCurves {
  static constexpr int kStatCount = 6;  // max HP, max SP, attack, defence, spirit, agility
  static constexpr int kMaxLevel = 99;
  static_assert(std::endian::native == std::endian::little, "curves are kept in file byte order");

  uint16_t Values[kStatCount * kMaxLevel];

  // The value of stat 0..5 at level 1..99; 0 outside.
  int32_t At(int stat, int level) const {
    if (!InRange(stat, level)) return 0;
    return Values[stat * kMaxLevel + level - 1];
  }
  // Stores a value (kept as 16 bits); ignored outside the bounds of At.
  void Set(int stat, int level, int32_t value) {
    if (InRange(stat, level)) Values[stat * kMaxLevel + level - 1] = static_cast<uint16_t>(value);
  }
  // The cleared curves: maximum SP 0, every other stat 1, at every level.
  void Reset() {
    static const TParamCurves cleared = [] {
      TParamCurves c;
      for (int i = 0; i < kStatCount * kMaxLevel; ++i) c.Values[i] = i / kMaxLevel == 1 ? 0 : 1;
      return c;
    }();
    std::memcpy(Values, cleared.Values, sizeof(Values));
  }

 private:
  static bool InRange(int stat, int level) {
    return stat >= 0 && stat < kStatCount && level >= 1 && level <= kMaxLevel;
  }
};

}  // namespace kestrel
