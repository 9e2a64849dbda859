// A random source for the tests: the draws answered from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "data/GameRandom.h"

namespace kestrel::testing {

// Answers the random draws from a script (0 once it runs out) and notes the
// range of every draw. kCentre answers the middle of the range.
class ScriptedRandom {
 public:
  static constexpr int32_t kCentre = -1;

  ScriptedRandom() { SetRandomSource(&ScriptedRandom::Draw, this); }
  ~ScriptedRandom() { SetRandomSource(nullptr, nullptr); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  void Push(std::initializer_list<int32_t> values) { answers.insert(answers.end(), values); }
  // Forgets what is left of the script and the noted ranges, then scripts `values`.
  void Set(std::initializer_list<int32_t> values) {
    answers.assign(values);
    ranges.clear();
  }

  std::deque<int32_t> answers;
  std::vector<int32_t> ranges;

 private:
  static int32_t Draw(int32_t n, void* context) {
    auto* self = static_cast<ScriptedRandom*>(context);
    self->ranges.push_back(n);
    if (self->answers.empty()) return 0;
    const int32_t value = self->answers.front();
    self->answers.pop_front();
    return value == kCentre ? (n - 1) / 2 : value;
  }
};

}  // namespace kestrel::testing
