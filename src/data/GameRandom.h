// The program's one random generator: seeded once at start-up, shared by
// every unit that draws random numbers.
#pragma once

#include <cstdint>

namespace kestrel {

// Seeds the generator from the clock (the main form does this once at start-up).
void Randomize();
// Seeds the generator with a fixed value, so that a run can be repeated.
void RandomSeed(uint32_t seed);
// A uniform integer 0..n-1; 0 when n is 0 or less.
int32_t Random(int32_t n);

// A replacement source of draws (for repeatable tests): while set, Random(n)
// with n > 0 asks it and keeps its answer within 0..n-1. Null restores the generator.
using TRandomSource = int32_t (*)(int32_t n, void* context);
void SetRandomSource(TRandomSource source, void* context);

}  // namespace kestrel
