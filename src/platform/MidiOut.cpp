/*
 * Records what a MidiOut is sent so tests can inspect it, and lists where SoundFonts are looked
 * for. Every RecordingMidiOut method takes the one mutex, so messages sent from several threads
 * keep a single order and readers get a consistent copy.
 */
#include "platform/MidiOut.h"

#include <cstdlib>

namespace kestrel::platform {

void RecordingMidiOut::ShortMessage(uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(Message{false, message, {}});
}

void RecordingMidiOut::LongMessage(const uint8_t* bytes, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(Message{true, 0, std::vector<uint8_t>(bytes, bytes + size)});
}

void RecordingMidiOut::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++resetCount_;
}

std::vector<RecordingMidiOut::Message> RecordingMidiOut::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void RecordingMidiOut::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

int RecordingMidiOut::ResetCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resetCount_;
}

std::vector<std::string> SoundFontCandidates() {
  std::vector<std::string> candidates;
  // An empty KESTREL_SOUNDFONT counts as unset, so it never puts an empty path ahead of the
  // default.
  if (const char* named = std::getenv("KESTREL_SOUNDFONT"); named != nullptr && named[0] != '\0') {
    candidates.emplace_back(named);
  }
  candidates.emplace_back("/usr/share/sounds/sf2/FluidR3_GM.sf2");
  return candidates;
}

}  // namespace kestrel::platform
