// MIDI music: Standard MIDI Files read into one time-ordered event list and
// played by a sequencer of our own on a 1 ms timer, through a MIDI output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/ObjList.h"
#include "data/ErrorMessage.h"
#include "platform/MidiOut.h"
#include "platform/PeriodicTimer.h"

namespace kestrel {

namespace strings {
constexpr int kInvalidMidiFile = 65130;
}  // namespace strings

// A millisecond clock; the sequencer's start-up steps and fades count with it.
using TMillisecondClock = std::function<int64_t()>;

// The MIDI output could not be opened; the text is the output's own reason.
class EMidiError : public Exception {
 public:
  using Exception::Exception;
};

// A file that is not a usable Standard MIDI File ("Arch. MIDI no válido").
class EInvalidMidiFile : public Exception {
 public:
  EInvalidMidiFile();
};

// One event of the merged song.
class TMidiEvent {
 public:
  int32_t Tick = 0;           // absolute time in ticks (file division units)
  uint32_t ShortMessage = 0;  // status | data1 << 8 | data2 << 16; 0 for meta and system-exclusive events
  int32_t Tempo = 0;          // microseconds per quarter note, for meta event FF 51
  int32_t SysExIndex = -1;    // entry in the player's system-exclusive list (F0 events only)
  std::vector<uint8_t> Data;  // meta: FF, type, data; system-exclusive: status, then its bytes

  int32_t DataLength() const { return static_cast<int32_t>(Data.size()); }
};

// The song's events in ten buckets of 10000, so that the largest song needs
// no single large allocation.
class TMidiEventList {
 public:
  static constexpr int kBucketSize = 10000;
  static constexpr int kBucketCount = 10;
  static constexpr int kMaxEvents = kBucketSize * kBucketCount;

  // Appends an event; ignored once the list holds kMaxEvents.
  void Add(std::unique_ptr<TMidiEvent> event);
  int32_t Count() const { return count_; }
  // The event at `index`; null outside 0..Count()-1.
  TMidiEvent* Items(int32_t index) const;
  // Frees every event.
  void Clear();

 private:
  TObjectList<TMidiEvent> buckets_[kBucketCount];
  int32_t count_ = 0;
};

// A system-exclusive message of the song, kept ready to send.
class TMidiSysEx {
 public:
  explicit TMidiSysEx(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Sends the whole message as a long message.
  void Send(platform::MidiOut& out) const { out.LongMessage(bytes_.data(), bytes_.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The MIDI sequencer: loads a file, plays it with a GM reset and a fixed
// start-up sequence, loops at controller 111 and applies volume, balance,
// tempo and fades on top of the file's own controllers. The timer thread and
// the main thread share the player under one mutex; Playing, Looped and
// Position can be read at any time without it.
class TMidiPlayer : public TMusicPlayer {
 public:
  static constexpr int kChannelCount = 16;
  static constexpr int kTimerPeriodMs = 1;

  // Plays through `out`. Without `clock` the steady clock is used. With
  // `startTimer` a 1 ms timer thread calls TimerTick; tests leave it off and
  // call TimerTick themselves with a clock they step.
  explicit TMidiPlayer(std::unique_ptr<platform::MidiOut> out, TMillisecondClock clock = nullptr,
                       bool startTimer = true);
  // Stops, ends the timer, resets and closes the output.
  ~TMidiPlayer() override;
  TMidiPlayer(const TMidiPlayer&) = delete;
  TMidiPlayer& operator=(const TMidiPlayer&) = delete;

  // Stops and loads the file at `path`; raises EInvalidMidiFile for a bad
  // header or track header (a fault inside the tracks leaves a piece that
  // plays nothing) and file errors as they are.
  void LoadFromFile(const std::string& path);
  // LoadFromFile over bytes already in memory; `name` becomes FileName().
  void LoadFromMemory(const uint8_t* bytes, size_t size, const std::string& name);
  // Plays the loaded piece from its start with the start-up sequence;
  // volume, balance and tempo return to 100, 50 and 100. Nothing without events.
  void Play();
  // Stops playing and silences every channel.
  void Stop() override;
  // Fades from silence to full level over `milliseconds` (0: full level at once).
  void FadeIn(int32_t milliseconds) override;
  // Fades from the current level to silence over `milliseconds` (0: silent at once).
  void FadeOut(int32_t milliseconds) override;
  // Balance 0..100 (50 centre), clamped; sent at once once the start-up has sent the pans.
  void SetBalance(int32_t balance) override;
  // Volume 0..100, clamped; sent at once once the start-up has sent the volumes.
  void SetVolume(int32_t volume) override;
  // Tempo 1..10000 percent, clamped; takes effect at once.
  void SetTempo(int32_t tempo) override;
  // Advances a running fade, then sends controller 7 on every channel.
  void SendVolumes();
  // Sends controller 10 on every channel.
  void SendPans();
  // One timer period of the sequencer: start-up steps, clock, fades, events.
  void TimerTick();

  // Loads `path` and plays it.
  void PlayFile(const std::string& path) override;
  bool IsPlaying() const override { return Playing(); }
  bool IsLooped() const override { return Looped(); }
  // The current tick.
  double GetPosition() const override { return Position(); }

  bool Playing() const { return playing_.load(); }
  // True once the end was reached, until Stop or Play.
  bool Looped() const { return looped_.load(); }
  // The current position in ticks.
  int32_t Position() const { return position_.load(); }

  // What was loaded (for inspection; call while the player is not playing).
  const std::string& FileName() const { return fileName_; }
  int32_t Division() const { return division_; }
  int32_t TrackCount() const { return trackCount_; }
  int32_t SongEnd() const { return songEnd_; }
  int32_t LoopTick() const { return loopTick_; }
  int32_t LoopIndex() const { return loopIndex_; }
  const TMidiEventList& Events() const { return events_; }
  int32_t SysExCount() const { return sysExList_.Count(); }
  // Microseconds per quarter note as played: the file's tempo scaled by Tempo.
  int64_t EffectiveTempo() const;
  int32_t FadeLevel() const;

 private:
  struct TrackReader;

  void StopLocked();
  void LoadLocked(const uint8_t* bytes, size_t size, const std::string& name);
  void MergeTracks(std::vector<TrackReader>& tracks);
  std::unique_ptr<TMidiEvent> ReadTrackEvent(TrackReader& track);
  void UpdateTempo();
  void SendVolumesLocked();
  void SendPansLocked();
  void SendSysEx(int32_t index);
  void SendShort(uint32_t message) { out_->ShortMessage(message); }
  // Sends one due event; false when the tick must end after it.
  bool DispatchEvent(const TMidiEvent& event);
  int64_t Now() const { return clock_(); }

  mutable std::mutex mutex_;
  std::unique_ptr<platform::MidiOut> out_;
  TMillisecondClock clock_;

  std::string fileName_;
  int32_t division_ = 0;   // ticks per quarter note
  int32_t trackCount_ = 0;
  int32_t songEnd_ = 0;    // tick of the last event
  int32_t loopTick_ = 0;
  int32_t loopIndex_ = 0;
  TMidiEventList events_;
  TObjectList<TMidiSysEx> sysExList_;  // entry 0 is GM System On

  int64_t tickStep_ = 0;          // division * timer period in microseconds
  int64_t baseTempo_ = 500000;    // microseconds per quarter note
  int64_t effectiveTempo_ = 500000;
  int64_t tempoQuotient_ = 62500;
  int64_t tempoDivisor_ = 8;

  int32_t channelVolume_[kChannelCount] = {};
  int32_t channelPan_[kChannelCount] = {};
  int32_t eventIndex_ = 0;
  int64_t tickRemainder_ = 0;  // time units (ticks * microseconds) not yet a whole tick

  int32_t balance_ = 50;
  int32_t volume_ = 100;
  int32_t tempo_ = 100;  // percent
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  int32_t fadeTime_ = 0;  // ms
  int32_t fadeLevel_ = 100;
  int32_t fadeStartLevel_ = 100;
  int64_t fadeStart_ = 0;       // ms, of the clock
  int64_t lastVolumeSend_ = 0;  // ms, of the clock

  bool resetRequested_ = false;
  bool resetSent_ = false;
  bool bendRangeSent_ = false;
  bool volumesSent_ = false;
  bool pansSent_ = false;
  int64_t startTime_ = 0;  // ms, of the clock

  std::atomic<bool> playing_{false};
  std::atomic<bool> looped_{false};
  std::atomic<int32_t> position_{0};

  std::unique_ptr<platform::PeriodicTimer> timer_;  // last: started once everything else exists
};

}  // namespace kestrel
