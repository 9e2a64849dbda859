/*
 * Thin wrappers over the platform folder functions, plus small arithmetic and character helpers
 * that keep no state.
 */
#include "data/HelperUtils.h"

#include <limits>

#include "platform/Files.h"

namespace kestrel {

std::string GetExeDir() { return platform::ProgramFolder(); }

std::string AddTrailingBackslash(const std::string& path) {
  // An empty path takes no early return and becomes "/".
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return path;
  return path + '/';
}

std::string GetTempDir() { return platform::TempFolder(); }

std::string GetPersonalDir() { return platform::DocumentsFolder(); }

int32_t ClampInt(int32_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int64_t MulSaturated(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  // On overflow, the sign of the true product picks the limit: max * 2 gives max, and max * -2
  // gives min.
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace kestrel
