// MIDI music is not built yet: the factory says so once and fails, so the
// dispatcher runs without a MIDI player.
#include <atomic>
#include <cstdio>

#include "audio/MusicPlayer.h"
#include "data/ErrorMessage.h"

namespace kestrel {

std::unique_ptr<TMusicPlayer> CreateMidiPlayer() {
  static std::atomic<bool> reported{false};
  const char* message = "Kestrel: MIDI music is not supported yet.";
  if (!reported.exchange(true)) std::fprintf(stderr, "%s\n", message);
  throw Exception(message);
}

}  // namespace kestrel
