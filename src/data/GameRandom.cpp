/*
 * Random draws come from one Mersenne Twister that starts at seed 5489 until Randomize or
 * RandomSeed reseeds it. While a replacement source is set, Random asks it instead and clamps its
 * answer into range.
 */
#include "data/GameRandom.h"

#include <chrono>
#include <random>

namespace kestrel {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator{5489u};
  return generator;
}

TRandomSource gSource = nullptr;
void* gSourceContext = nullptr;

}  // namespace

void SetRandomSource(TRandomSource source, void* context) {
  gSource = source;
  gSourceContext = context;
}

void Randomize() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the 64-bit tick count into 32 bits by XOR of its two halves.
  RandomSeed(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32));
}

void RandomSeed(uint32_t seed) { Generator().seed(seed); }

int32_t Random(int32_t n) {
  if (n <= 0) return 0;
  if (gSource != nullptr) {
    const int32_t value = gSource(n, gSourceContext);
    // For n = 5, a source answer of 7 becomes 4 and -3 becomes 0.
    return value < 0 ? 0 : (value >= n ? n - 1 : value);
  }
  std::uniform_int_distribution<int32_t> range(0, n - 1);
  return range(Generator());
}

}  // namespace kestrel
