// Folder functions and small helpers used all over the program.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// The folder of the program file, ending with a path delimiter.
std::string GetExeDir();
// `path` with a path delimiter appended unless it already ends with one.
std::string AddTrailingBackslash(const std::string& path);
// The system temporary folder, ending with a path delimiter.
std::string GetTempDir();
// The user's documents folder (the desktop when there is none), ending with a path delimiter.
std::string GetPersonalDir();
// low when value < low, else high when value > high, else value.
int32_t ClampInt(int32_t value, int32_t low, int32_t high);
// a * b, or the 64-bit limit of the product's sign when it does not fit.
int64_t MulSaturated(int64_t a, int64_t b);
// True for A..Z and a..z only.
bool IsAsciiLetter(uint8_t c);

// Holds `value` in `variable` while the scope lasts, also when it is left by
// an exception, then puts back what was there (a flag such as "reading a
// save" that must not outlive a failed read).
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& variable, T value) : variable_(variable), old_(variable) { variable_ = value; }
  ~TScopedValue() { variable_ = old_; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& variable_;
  T old_;
};

}  // namespace kestrel
