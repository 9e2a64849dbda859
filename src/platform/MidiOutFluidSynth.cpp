// FluidSynth behind MidiOut: the only file that includes FluidSynth. The
// synthesizer is rendered by the mixer's audio thread as a stream, so MIDI
// music mixes with every other sound; messages wait for their own place in
// the sound instead of all starting at the next device block.
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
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

int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A message as the sequencer sent it, stamped with the clock time it was sent.
struct TimedMessage {
  int64_t sentUs = 0;
  uint32_t shortMessage = 0;   // when `bytes` is empty
  std::vector<uint8_t> bytes;  // a system-exclusive message, from its F0 on
};

// The synthesizer with presets chosen as late as a piece allows. Selecting a
// preset reads its samples, so a channel gets its default preset (a piano;
// the drum kit on the drum channel) only at its first note, not when the
// synthesizer is reset: a piece then keeps in memory only the presets it
// selects or plays (the default drum kit alone is 11 MB of General MIDI
// samples).
class LazySynth {
 public:
  explicit LazySynth(fluid_synth_t* synth) : synth_(synth) {}
  fluid_synth_t* Synth() const { return synth_; }

  // Every channel back to its power-on state, with no preset chosen yet;
  // with `effects` the reverb and chorus fall silent as well (FluidSynth's
  // whole reset, which reads the default presets' samples for a moment).
  void Reset(bool effects = false) {
    if (effects) fluid_synth_system_reset(synth_);
    for (int c = 0; c < kChannels; ++c) {
      fluid_synth_all_sounds_off(synth_, c);
      fluid_synth_cc(synth_, c, 121, 0);  // reset all controllers
      fluid_synth_cc(synth_, c, 0, 0);    // bank select
      fluid_synth_cc(synth_, c, 32, 0);
      fluid_synth_pitch_bend(synth_, c, 8192);
      fluid_synth_unset_program(synth_, c);
      programPending_[c] = true;
    }
  }

  // Hands one message to the synthesizer.
  void Apply(const TimedMessage& message) {
    if (!message.bytes.empty()) {
      const std::vector<uint8_t>& bytes = message.bytes;
      // General MIDI System On (F0 7E dev 09 01 F7, or 03 for level 2) resets here.
      if (bytes.size() >= 5 && bytes[1] == 0x7E && bytes[3] == 0x09 && (bytes[4] == 0x01 || bytes[4] == 0x03)) {
        Reset();
        return;
      }
      // FluidSynth takes the body without the framing F0 and F7.
      size_t length = bytes.size() - 1;
      if (bytes.back() == 0xF7) --length;
      if (length > 0) {
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data() + 1), static_cast<int>(length), nullptr,
                          nullptr, nullptr, 0);
      }
      return;
    }
    const uint32_t m = message.shortMessage;
    const int status = static_cast<int>(m & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = static_cast<int>((m >> 8) & 0x7F);
    const int data2 = static_cast<int>((m >> 16) & 0x7F);
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
      case 0x90:  // velocity 0 is a note-off
        if (data2 > 0 && programPending_[channel]) ChooseProgram(channel, 0);
        fluid_synth_noteon(synth_, channel, data1, data2);
        break;
      case 0xA0: fluid_synth_key_pressure(synth_, channel, data1, data2); break;
      case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
      case 0xC0: ChooseProgram(channel, data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, channel, data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7)); break;
      default: break;  // running-status data or system messages: not channel messages
    }
  }

 private:
  static constexpr int kChannels = 16;

  void ChooseProgram(int channel, int program) {
    programPending_[channel] = false;
    fluid_synth_program_change(synth_, channel, program);
  }

  fluid_synth_t* synth_;
  bool programPending_[kChannels] = {};
};

// The synthesizer as a stream of the mixer, playing each message at its own
// place in the sound rather than at the start of the next device block.
//
// A message sent at clock time t is due one device block later: at the frame
// the audio clock reaches at t + latency. The audio clock ties frames to
// clock time at an anchor (a frame and the time its block was asked for);
// the anchor moves only when a block is asked for more than the latency away
// from where the clock expects it (a stalled device, a drifting sound card),
// so the ordinary jitter of the audio thread does not move the notes. Each
// block is rendered in slices that end where the next message is due, on
// FluidSynth's own block grid, whose 64 frames are the finest step at which
// it starts a note.
class TimedSynth : public StreamSource {
 public:
  // Messages kept while nothing pulls the sound (a device that never plays):
  // past this the oldest is applied at once, so memory stays bounded.
  static constexpr size_t kMaxPending = 4096;

  TimedSynth(uint32_t rate, MicrosecondClock clock, size_t latencyFrames)
      : rate_(std::max<uint32_t>(rate, 1)),
        clock_(std::move(clock)),
        latencyFrames_(static_cast<int64_t>(latencyFrames)) {}

  // Hands over the synthesizer once its SoundFont is loaded (from any
  // thread). Until then nothing sounds and messages wait in order; the first
  // block after this plays the first waiting message at once and every later
  // one as far after it as it was sent, so a piece started during the load
  // starts from its beginning with its own timing.
  void Attach(fluid_synth_t* synth) {
    grid_ = std::max(fluid_synth_get_internal_bufsize(synth), 1);
    lazy_ = std::make_unique<LazySynth>(synth);
    lazy_->Reset();
    synth_.store(synth, std::memory_order_release);
  }

  void Queue(TimedMessage message) {
    message.sentUs = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.size() >= kMaxPending) {
      if (synth_.load(std::memory_order_acquire) != nullptr) lazy_->Apply(pending_.front());
      pending_.pop_front();
    }
    pending_.push_back(std::move(message));
  }

  // Forgets every message not yet played and silences the synthesizer.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    delayUs_ = 0;
    if (synth_.load(std::memory_order_acquire) != nullptr) lazy_->Reset(true);
  }

  void MixInto(float* accumulator, size_t frames) override {
    fluid_synth_t* synth = synth_.load(std::memory_order_acquire);
    if (synth == nullptr) return;  // the SoundFont is still loading
    if (!attached_) {
      attached_ = true;
      std::lock_guard<std::mutex> lock(mutex_);
      if (!pending_.empty()) delayUs_ = std::max<int64_t>(0, clock_() - pending_.front().sentUs);
    }
    if (left_.size() < frames) {
      left_.resize(frames);
      right_.resize(frames);
    }
    const int64_t now = clock_();
    const int64_t expected = anchorUs_ + (rendered_ - anchorFrame_) * 1000000 / rate_;
    const int64_t latencyUs = latencyFrames_ * 1000000 / rate_;
    if (!anchored_ || now - expected > latencyUs || expected - now > latencyUs) {
      anchored_ = true;
      anchorUs_ = now;
      anchorFrame_ = rendered_;
    }
    size_t done = 0;
    while (done < frames) {
      size_t slice = frames - done;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!pending_.empty()) {
          const int64_t due = GridFrame(DueFrame(pending_.front().sentUs + delayUs_));
          // A message applied now takes effect at the synthesizer's next block.
          const int64_t effective = (rendered_ + grid_ - 1) / grid_ * grid_;
          if (due > effective) {
            slice = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(slice), due - rendered_));
            break;
          }
          lazy_->Apply(pending_.front());
          pending_.pop_front();
        }
      }
      fluid_synth_write_float(synth, static_cast<int>(slice), left_.data() + done, 0, 1, right_.data() + done, 0, 1);
      done += slice;
      rendered_ += static_cast<int64_t>(slice);
    }
    for (size_t i = 0; i < frames; ++i) {
      accumulator[i * 2] += left_[i] * 32767.0f;
      accumulator[i * 2 + 1] += right_[i] * 32767.0f;
    }
  }

 private:
  // The frame of the audio clock at which a message sent at `sentUs` sounds.
  int64_t DueFrame(int64_t sentUs) const {
    return anchorFrame_ + latencyFrames_ + (sentUs - anchorUs_) * static_cast<int64_t>(rate_) / 1000000;
  }
  // The nearest start of a synthesizer block.
  int64_t GridFrame(int64_t frame) const { return frame <= 0 ? 0 : (frame + grid_ / 2) / grid_ * grid_; }

  std::atomic<fluid_synth_t*> synth_{nullptr};
  std::unique_ptr<LazySynth> lazy_;  // written before synth_ is published; used under mutex_
  uint32_t rate_;
  MicrosecondClock clock_;
  int64_t latencyFrames_;
  int64_t grid_ = 1;  // written before synth_ is published

  std::mutex mutex_;  // guards pending_ and delayUs_; the rest belongs to the audio thread
  std::deque<TimedMessage> pending_;
  int64_t delayUs_ = 0;  // how long the SoundFont load held back the piece playing since
  bool attached_ = false;

  int64_t rendered_ = 0;  // frames rendered since the start, the audio clock
  bool anchored_ = false;
  int64_t anchorUs_ = 0;
  int64_t anchorFrame_ = 0;
  std::vector<float> left_;
  std::vector<float> right_;
};

class FluidSynthMidiOut : public MidiOut {
 public:
  FluidSynthMidiOut(std::shared_ptr<Mixer> mixer, std::unique_ptr<AudioDevice> device, MicrosecondClock clock)
      : device_(std::move(device)),
        mixer_(std::move(mixer)),
        clock_(clock ? std::move(clock) : MicrosecondClock(SteadyMicroseconds)) {}

  ~FluidSynthMidiOut() override {
    if (loader_.joinable()) loader_.join();
    // The audio thread stops calling the stream before the synthesizer goes.
    if (stream_) mixer_->RemoveStream(stream_.get());
    stream_.reset();
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
  }
  FluidSynthMidiOut(const FluidSynthMidiOut&) = delete;
  FluidSynthMidiOut& operator=(const FluidSynthMidiOut&) = delete;

  // Makes the synthesizer and loads the first SoundFont that exists, now or
  // on a thread of its own; silent without one.
  void Open(const std::vector<std::string>& soundFonts, SoundFontLoad load) {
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
    // Only the samples of the presets a piece selects are read (a General
    // MIDI SoundFont holds well over a hundred megabytes of them).
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) throw MidiError("Cannot start the software synthesizer");
    stream_ = std::make_shared<TimedSynth>(mixer_->OutputRate(), clock_, kDeviceBlockFrames);
    mixer_->AddStream(stream_);
    if (load == SoundFontLoad::kInBackground)
      loader_ = std::thread([this, soundFont] { Load(soundFont); });
    else
      Load(soundFont);
  }

  void ShortMessage(uint32_t message) override {
    if (stream_) stream_->Queue(TimedMessage{0, message, {}});
  }

  void LongMessage(const uint8_t* bytes, size_t size) override {
    if (!stream_ || size < 2 || bytes[0] != 0xF0) return;
    stream_->Queue(TimedMessage{0, 0, std::vector<uint8_t>(bytes, bytes + size)});
  }

  void Reset() override {
    if (stream_) stream_->Reset();
  }

 private:
  // Loads the SoundFont into the synthesizer and hands it to the stream.
  void Load(const std::string& soundFont) {
    // No preset is chosen yet: the stream chooses them as pieces need them.
    if (fluid_synth_sfload(synth_, soundFont.c_str(), 0) == FLUID_FAILED) {
      ReportSilence("the SoundFont \"" + soundFont + "\" could not be loaded");
      return;
    }
    stream_->Attach(synth_);
  }

  std::unique_ptr<AudioDevice> device_;  // when the output owns its sound output; freed last
  std::shared_ptr<Mixer> mixer_;
  MicrosecondClock clock_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::shared_ptr<TimedSynth> stream_;
  std::thread loader_;  // loads the SoundFont in the background
};

std::function<std::unique_ptr<MidiOut>()>& Factory() {
  static std::function<std::unique_ptr<MidiOut>()> factory;
  return factory;
}

}  // namespace

std::unique_ptr<MidiOut> OpenFluidSynthMidiOut(std::shared_ptr<Mixer> mixer,
                                               const std::vector<std::string>& soundFonts, MicrosecondClock clock,
                                               SoundFontLoad load) {
  if (!mixer) throw MidiError("No sound output for the software synthesizer");
  auto out = std::make_unique<FluidSynthMidiOut>(std::move(mixer), nullptr, std::move(clock));
  out->Open(soundFonts, load);
  return out;
}

std::unique_ptr<MidiOut> OpenMidiOut() {
  if (Factory()) {
    if (auto out = Factory()()) return out;
  }
  std::unique_ptr<AudioDevice> device = OpenAudioDevice();
  if (!device) throw MidiError("No sound output for the software synthesizer");
  std::shared_ptr<Mixer> mixer = device->GetMixer();
  auto out = std::make_unique<FluidSynthMidiOut>(std::move(mixer), std::move(device), nullptr);
  out->Open(SoundFontCandidates(), SoundFontLoad::kInBackground);
  return out;
}

void SetMidiOutFactory(std::function<std::unique_ptr<MidiOut>()> factory) { Factory() = std::move(factory); }

}  // namespace kestrel::platform
