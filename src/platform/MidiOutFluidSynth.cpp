// FluidSynth behind MidiOut: the only file that includes FluidSynth. The
// synthesizer is rendered by the mixer's audio thread as a stream, so MIDI
// music mixes with every other sound.
#include <fluidsynth.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/AudioDevice.h"
#include "platform/MidiOut.h"

namespace kestrel::platform {

namespace {

// Output level of the synthesizer (FluidSynth's own default is 0.2, which
// leaves General MIDI pieces far quieter than WAV music).
constexpr double kSynthGain = 0.4;

// Keeps FluidSynth's chatter off stderr; its errors still show.
void QuietFluidSynthLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  });
}

// Says once per run why MIDI music is silent.
void ReportSilence(const std::string& why) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) std::fprintf(stderr, "Kestrel: MIDI music is silent: %s\n", why.c_str());
}

// The synthesizer's samples as a stream of the mixer.
class FluidStream : public StreamSource {
 public:
  explicit FluidStream(fluid_synth_t* synth) : synth_(synth) {}

  void MixInto(float* accumulator, size_t frames) override {
    if (left_.size() < frames) {
      left_.resize(frames);
      right_.resize(frames);
    }
    fluid_synth_write_float(synth_, static_cast<int>(frames), left_.data(), 0, 1, right_.data(), 0, 1);
    for (size_t i = 0; i < frames; ++i) {
      accumulator[i * 2] += left_[i] * 32767.0f;
      accumulator[i * 2 + 1] += right_[i] * 32767.0f;
    }
  }

 private:
  fluid_synth_t* synth_;
  std::vector<float> left_;
  std::vector<float> right_;
};

class FluidSynthMidiOut : public MidiOut {
 public:
  FluidSynthMidiOut(std::shared_ptr<Mixer> mixer, std::unique_ptr<AudioDevice> device)
      : device_(std::move(device)), mixer_(std::move(mixer)) {}

  ~FluidSynthMidiOut() override {
    // The audio thread stops calling the stream before the synthesizer goes.
    if (stream_) mixer_->RemoveStream(stream_.get());
    stream_.reset();
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
  }
  FluidSynthMidiOut(const FluidSynthMidiOut&) = delete;
  FluidSynthMidiOut& operator=(const FluidSynthMidiOut&) = delete;

  // Makes the synthesizer and loads the first SoundFont that loads; silent without one.
  void Open(const std::vector<std::string>& soundFonts) {
    QuietFluidSynthLog();
    std::string tried;
    std::string soundFont;
    for (const std::string& candidate : soundFonts) {
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) {
        soundFont = candidate;
        break;
      }
      tried += (tried.empty() ? "\"" : ", \"") + candidate + "\"";
    }
    if (soundFont.empty()) {
      ReportSilence(tried.empty() ? "no SoundFont is named"
                                  : "no SoundFont found (tried " + tried + "); set KESTREL_SOUNDFONT to name one");
      return;
    }
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) throw MidiError("Cannot set up the software synthesizer");
    fluid_settings_setnum(settings_, "synth.sample-rate", static_cast<double>(mixer_->OutputRate()));
    fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
    // Locking the SoundFont's samples into RAM costs seconds at start for nothing we need.
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) throw MidiError("Cannot start the software synthesizer");
    if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
      ReportSilence("the SoundFont \"" + soundFont + "\" could not be loaded");
      delete_fluid_synth(synth_);
      synth_ = nullptr;
      return;
    }
    stream_ = std::make_shared<FluidStream>(synth_);
    mixer_->AddStream(stream_);
  }

  void ShortMessage(uint32_t message) override {
    if (synth_ == nullptr) return;
    const int status = static_cast<int>(message & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
      case 0x90: fluid_synth_noteon(synth_, channel, data1, data2); break;  // velocity 0 is a note-off
      case 0xA0: fluid_synth_key_pressure(synth_, channel, data1, data2); break;
      case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
      case 0xC0: fluid_synth_program_change(synth_, channel, data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, channel, data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7)); break;
      default: break;  // running-status data or system messages: not channel messages
    }
  }

  void LongMessage(const uint8_t* bytes, size_t size) override {
    if (synth_ == nullptr || size < 2 || bytes[0] != 0xF0) return;
    // FluidSynth takes the body without the framing F0 and F7.
    size_t length = size - 1;
    if (bytes[size - 1] == 0xF7) --length;
    if (length == 0) return;
    fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(length), nullptr, nullptr,
                      nullptr, 0);
  }

  void Reset() override {
    if (synth_ != nullptr) fluid_synth_system_reset(synth_);
  }

 private:
  std::unique_ptr<AudioDevice> device_;  // when the output owns its sound output; freed last
  std::shared_ptr<Mixer> mixer_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::shared_ptr<FluidStream> stream_;
};

}  // namespace

std::unique_ptr<MidiOut> OpenFluidSynthMidiOut(std::shared_ptr<Mixer> mixer,
                                               const std::vector<std::string>& soundFonts) {
  if (!mixer) throw MidiError("No sound output for the software synthesizer");
  auto out = std::make_unique<FluidSynthMidiOut>(std::move(mixer), nullptr);
  out->Open(soundFonts);
  return out;
}

std::unique_ptr<MidiOut> OpenMidiOut() {
  std::unique_ptr<AudioDevice> device = OpenAudioDevice();
  if (!device) throw MidiError("No sound output for the software synthesizer");
  std::shared_ptr<Mixer> mixer = device->GetMixer();
  auto out = std::make_unique<FluidSynthMidiOut>(std::move(mixer), std::move(device));
  out->Open(SoundFontCandidates());
  return out;
}

}  // namespace kestrel::platform
