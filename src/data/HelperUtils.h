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

}  // namespace kestrel
