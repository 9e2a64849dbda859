// The internal-error check of the program: a condition that only a fault in
// Kestrel itself (never game data) can break raises EAssertionFailed, whose
// text names the check's unit and line so that a report points at the spot.
#pragma once

#include <string>

#include "data/ErrorMessage.h"

namespace kestrel {

// The message internal checks raise with; the world's checks use the
// spelling without the accent.
inline constexpr char kAssertionMessage[] = "Falló al insertar";
inline constexpr char kWorldAssertionMessage[] = "Fallo al insertar";

// Raised by a failed internal check; ends the game through the application's
// error handling like any other exception.
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAssertionFailed with "<message> (<unit>, line <line>)" when the
// condition is false.
inline void AssertCheck(bool condition, const char* unit, int line, const char* message = kAssertionMessage) {
  if (!condition) {
    throw EAssertionFailed(std::string(message) + " (" + unit + ", line " + std::to_string(line) + ")");
  }
}

}  // namespace kestrel
