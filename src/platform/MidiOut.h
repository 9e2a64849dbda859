// The MIDI output that the sequencer plays through: an abstract device taking
// short and system-exclusive messages, the FluidSynth software synthesizer
// mixed into our sound output, and a recording form for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Mixer.h"

namespace kestrel::platform {

// A MIDI output that could not be opened; the text says why.
class MidiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A MIDI output device. Calls may come from any thread; each device
// serialises them itself.
class MidiOut {
 public:
  virtual ~MidiOut() = default;

  // Sends a channel message packed as status | data1 << 8 | data2 << 16.
  virtual void ShortMessage(uint32_t message) = 0;
  // Sends a system-exclusive message given whole, from its F0 (or F7) byte on.
  virtual void LongMessage(const uint8_t* bytes, size_t size) = 0;
  // Silences every channel at once and returns it to its power-on state.
  virtual void Reset() = 0;
};

// A MIDI output that keeps every message it is given, for tests.
class RecordingMidiOut : public MidiOut {
 public:
  // One message as it was sent.
  struct Message {
    bool isLong = false;
    uint32_t shortMessage = 0;   // status | data1 << 8 | data2 << 16 (short messages)
    std::vector<uint8_t> bytes;  // the whole message (long messages)
  };

  void ShortMessage(uint32_t message) override;
  void LongMessage(const uint8_t* bytes, size_t size) override;
  void Reset() override;

  // A copy of the messages sent so far, oldest first.
  std::vector<Message> Messages() const;
  // Forgets the messages sent so far.
  void Clear();
  // How many times Reset was called.
  int ResetCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  int resetCount_ = 0;
};

// Where SoundFonts are looked for, in order: the file named by the
// environment variable KESTREL_SOUNDFONT (when set), then Debian's General
// MIDI SoundFont "/usr/share/sounds/sf2/FluidR3_GM.sf2".
std::vector<std::string> SoundFontCandidates();

// A clock in microseconds.
using MicrosecondClock = std::function<int64_t()>;

// A MIDI output that plays nothing: whole-program tests that do not listen
// to music use it instead of loading a SoundFont.
class SilentMidiOut : public MidiOut {
 public:
  void ShortMessage(uint32_t) override {}
  void LongMessage(const uint8_t*, size_t) override {}
  void Reset() override {}
};

// When the SoundFont is loaded: before the output is returned, or on a
// thread of the output's own (start-up does not wait for it; messages sent
// meanwhile are played from the first on once it is in, spaced as they were
// sent, so a piece started early starts late but whole).
enum class SoundFontLoad { kNow, kInBackground };

// Opens the FluidSynth synthesizer as a stream of `mixer` at its output rate,
// with the first of `soundFonts` that exists; only the samples of the
// presets that pieces select are read from it. Without a SoundFont, or with
// one that does not load, the output is silent and the reason is written
// once to stderr. Raises MidiError when the synthesizer itself cannot be made.
//
// Each message sounds one device block (kDeviceBlockFrames) after the time
// `clock` (the steady clock when empty) shows when it is sent, at its own
// place within the mixed blocks; so the spacing of the sequencer's messages
// survives into the sound.
std::unique_ptr<MidiOut> OpenFluidSynthMidiOut(std::shared_ptr<Mixer> mixer,
                                               const std::vector<std::string>& soundFonts,
                                               MicrosecondClock clock = nullptr,
                                               SoundFontLoad load = SoundFontLoad::kNow);

// Opens the output game code uses: the factory set by SetMidiOutFactory when
// there is one, else FluidSynth with SoundFontCandidates() on a sound output
// of its own (OpenAudioDevice), the SoundFont loaded in the background.
// Raises MidiError on failure.
std::unique_ptr<MidiOut> OpenMidiOut();

// Replaces how OpenMidiOut makes the output (tests that run the whole program
// install a SilentMidiOut); an empty function restores the default.
void SetMidiOutFactory(std::function<std::unique_ptr<MidiOut>()> factory);

}  // namespace kestrel::platform
