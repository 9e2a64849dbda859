#include "audio/MidiPlay.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <queue>
#include <utility>

#include "data/StreamUtils.h"

namespace kestrel {

namespace {

constexpr uint8_t kGmSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr int32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 beats a minute)

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t product = a * b;
  return product >= 0 ? (product + c / 2) / c : (product - c / 2) / c;
}

uint32_t Controller(int channel, int number, int value) {
  return static_cast<uint32_t>(0xB0 | channel) | (static_cast<uint32_t>(number) << 8) |
         (static_cast<uint32_t>(value) << 16);
}

uint32_t BigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

EInvalidMidiFile::EInvalidMidiFile() : Exception(LoadStr(strings::kInvalidMidiFile)) {}

// ---------------------------------------------------------------------------
// Event list

void TMidiEventList::Add(std::unique_ptr<TMidiEvent> event) {
  if (count_ >= kMaxEvents) return;
  buckets_[count_ / kBucketSize].Add(std::move(event));
  ++count_;
}

TMidiEvent* TMidiEventList::Items(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return buckets_[index / kBucketSize].Items(index % kBucketSize);
}

void TMidiEventList::Clear() {
  for (TObjectList<TMidiEvent>& bucket : buckets_) bucket.Clear();
  count_ = 0;
}

// ---------------------------------------------------------------------------
// Track reading

// One track while loading: a view of its bytes, its running status and the
// absolute tick of its next event. Every read checks the bytes left.
struct TMidiPlayer::TrackReader {
  const uint8_t* data = nullptr;
  size_t remaining = 0;
  uint8_t runningStatus = 0;
  int32_t nextTick = 0;

  uint8_t ReadByte() {
    if (remaining == 0) throw EInvalidMidiFile();
    --remaining;
    return *data++;
  }
  // A variable-length quantity: 7 bits a byte while bit 7 is set, at most 4 bytes.
  uint32_t ReadVarLen() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = ReadByte();
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) return value;
    }
    throw EInvalidMidiFile();
  }
  // `count` bytes appended to `out`, checked against the bytes left first.
  void ReadBytes(size_t count, std::vector<uint8_t>& out) {
    if (count > remaining) throw EInvalidMidiFile();
    out.insert(out.end(), data, data + count);
    data += count;
    remaining -= count;
  }
  void AddDelta(uint32_t delta) {
    const int64_t tick = static_cast<int64_t>(nextTick) + delta;
    if (tick > std::numeric_limits<int32_t>::max()) throw EInvalidMidiFile();
    nextTick = static_cast<int32_t>(tick);
  }
};

std::unique_ptr<TMidiEvent> TMidiPlayer::ReadTrackEvent(TrackReader& track) {
  auto event = std::make_unique<TMidiEvent>();
  event->Tick = track.nextTick;
  uint8_t status = track.ReadByte();
  if (status == 0xFF) {
    const uint8_t type = track.ReadByte();
    const uint32_t length = track.ReadVarLen();
    if (length > track.remaining) throw EInvalidMidiFile();
    event->Data.reserve(2 + length);
    event->Data.push_back(status);
    event->Data.push_back(type);
    track.ReadBytes(length, event->Data);
    if (type == 0x51) {
      if (length != 3) throw EInvalidMidiFile();
      event->Tempo = (event->Data[2] << 16) | (event->Data[3] << 8) | event->Data[4];
    }
  } else if (status >= 0xF0) {
    const uint32_t length = track.ReadVarLen();
    if (length > track.remaining) throw EInvalidMidiFile();
    event->Data.reserve(1 + length);
    event->Data.push_back(status);
    track.ReadBytes(length, event->Data);
  } else {
    uint8_t data1 = 0;
    if (status >= 0x80) {
      track.runningStatus = status;
      data1 = track.ReadByte();
    } else {
      if (track.runningStatus == 0) throw EInvalidMidiFile();
      data1 = status;
      status = track.runningStatus;
    }
    uint8_t data2 = 0;
    if (status < 0xC0 || status >= 0xE0) data2 = track.ReadByte();
    event->ShortMessage = status | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16);
  }
  if (track.remaining > 0) track.AddDelta(track.ReadVarLen());
  return event;
}

void TMidiPlayer::MergeTracks(std::vector<TrackReader>& tracks) {
  try {
    // The track with the smallest next tick goes first; on equal ticks the lower track number.
    using Entry = std::pair<int32_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> due;
    for (size_t t = 0; t < tracks.size(); ++t) {
      if (tracks[t].remaining > 0) due.emplace(tracks[t].nextTick, t);
    }
    int32_t firstOfTick = 0;  // index of the first event on the last event's tick
    while (!due.empty()) {
      const size_t t = due.top().second;
      due.pop();
      if (events_.Count() >= TMidiEventList::kMaxEvents) throw EInvalidMidiFile();
      TrackReader& track = tracks[t];
      std::unique_ptr<TMidiEvent> event = ReadTrackEvent(track);
      const int32_t index = events_.Count();
      if (index == 0 || events_.Items(index - 1)->Tick < event->Tick) firstOfTick = index;
      const uint32_t message = event->ShortMessage;
      if ((message & 0xF0) == 0xB0 && ((message >> 8) & 0xFF) == 111) {
        // Merged ticks never decrease, so the first event at or after the
        // loop tick is the first one on this tick.
        loopTick_ = event->Tick;
        loopIndex_ = firstOfTick;
      }
      if (!event->Data.empty() && event->Data[0] == 0xF0) {
        event->SysExIndex = sysExList_.Add(std::make_unique<TMidiSysEx>(event->Data));
      }
      events_.Add(std::move(event));
      if (track.remaining > 0) due.emplace(track.nextTick, t);
    }
    if (events_.Count() == 0) throw EInvalidMidiFile();
    songEnd_ = events_.Items(events_.Count() - 1)->Tick;
  } catch (...) {
    // A fault inside the tracks leaves a piece that plays nothing.
    events_.Clear();
    sysExList_.Clear();
    songEnd_ = 0;
    loopTick_ = 0;
    loopIndex_ = 0;
  }
}

// ---------------------------------------------------------------------------
// Player

TMidiPlayer::TMidiPlayer(std::unique_ptr<platform::MidiOut> out, TMillisecondClock clock, bool startTimer)
    : out_(std::move(out)), clock_(clock ? std::move(clock) : TMillisecondClock(SteadyMilliseconds)) {
  if (!out_) throw EMidiError("No MIDI output");
  for (int c = 0; c < kChannelCount; ++c) {
    channelVolume_[c] = 100;
    channelPan_[c] = 64;
  }
  UpdateTempo();
  if (startTimer) {
    timer_ = std::make_unique<platform::PeriodicTimer>(std::chrono::milliseconds(kTimerPeriodMs),
                                                       [this] { TimerTick(); });
  }
}

TMidiPlayer::~TMidiPlayer() {
  Stop();
  if (timer_) timer_->Stop();
  std::lock_guard<std::mutex> lock(mutex_);
  out_->Reset();
}

void TMidiPlayer::LoadFromFile(const std::string& path) {
  TMemoryStream file;
  file.LoadFromFile(path);
  LoadFromMemory(file.Data().data(), file.Data().size(), path);
}

void TMidiPlayer::LoadFromMemory(const uint8_t* bytes, size_t size, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked(bytes, size, name);
}

void TMidiPlayer::LoadLocked(const uint8_t* bytes, size_t size, const std::string& name) {
  // 1. Whatever played stops and is forgotten; the timer holds no event while we hold the lock.
  StopLocked();
  events_.Clear();
  sysExList_.Clear();
  songEnd_ = loopIndex_ = loopTick_ = 0;
  division_ = trackCount_ = 0;
  fileName_.clear();

  // 2. Header: "MThd", length 6, format, track count, division.
  if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0 || BigEndian32(bytes + 4) != 6) throw EInvalidMidiFile();
  const int32_t trackCount = BigEndian16(bytes + 10);
  const uint16_t division = BigEndian16(bytes + 12);
  // A division of 0 would never advance the clock; SMPTE time (bit 15) is not
  // ticks per quarter note at all. Neither can be played.
  if (division == 0 || (division & 0x8000) != 0) throw EInvalidMidiFile();
  division_ = division;
  tickStep_ = static_cast<int64_t>(division_) * kTimerPeriodMs * 1000;

  // 3. Track headers; each track body stays where it is in `bytes`.
  std::vector<TrackReader> tracks;
  size_t at = 14;
  for (int32_t t = 0; t < trackCount; ++t) {
    if (size - at < 8 || std::memcmp(bytes + at, "MTrk", 4) != 0) throw EInvalidMidiFile();
    const uint32_t length = BigEndian32(bytes + at + 4);
    at += 8;
    if (length > size - at) throw EInvalidMidiFile();
    TrackReader track;
    track.data = bytes + at;
    track.remaining = length;
    at += length;
    track.nextTick = 0;
    track.AddDelta(track.ReadVarLen());
    tracks.push_back(track);
  }
  trackCount_ = trackCount;

  // 4. Entry 0 of the system-exclusive list is the GM reset sent at every start.
  sysExList_.Add(std::make_unique<TMidiSysEx>(std::vector<uint8_t>(std::begin(kGmSystemOn), std::end(kGmSystemOn))));
  // 5. Reset all controllers.
  for (int c = 0; c < kChannelCount; ++c) SendShort(Controller(c, 121, 0));
  // 6. Merge.
  MergeTracks(tracks);
  // 7.
  fileName_ = name;
}

void TMidiPlayer::UpdateTempo() {
  const int64_t e = baseTempo_ * 100 / tempo_;
  int64_t bestDivisor = 0;
  int64_t bestRemainder = 0;
  for (int64_t d = 1; d <= 128; ++d) {
    if (e / d >= 65536) continue;
    if (bestDivisor == 0 || e % d < bestRemainder) {
      bestDivisor = d;
      bestRemainder = e % d;
    }
  }
  int64_t q = bestDivisor == 0 ? 0 : e / bestDivisor;
  int64_t d = bestDivisor;
  if (q == 0) {
    q = e / 1024;
    d = 1024;
  }
  tempoQuotient_ = q;
  tempoDivisor_ = d;
  // A tempo too fast to count in microseconds still advances: never divide by 0.
  effectiveTempo_ = std::max<int64_t>(q * d, 1);
}

void TMidiPlayer::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  // 1.
  StopLocked();
  if (events_.Count() == 0) return;
  // 2.
  eventIndex_ = 0;
  position_ = 0;
  tickRemainder_ = 0;
  balance_ = 50;
  volume_ = 100;
  tempo_ = 100;
  fadingIn_ = fadingOut_ = false;
  fadeLevel_ = 100;
  resetRequested_ = resetSent_ = bendRangeSent_ = volumesSent_ = pansSent_ = false;
  // 3. The first tempo of the file (a tempo of 0 is no tempo).
  baseTempo_ = kDefaultTempo;
  for (int32_t i = 0; i < events_.Count(); ++i) {
    const TMidiEvent& event = *events_.Items(i);
    if (event.DataLength() >= 2 && event.Data[0] == 0xFF && event.Data[1] == 0x51) {
      if (event.Tempo > 0) baseTempo_ = event.Tempo;
      break;
    }
  }
  UpdateTempo();
  // 4. Leading silence: start half a beat before the first sound.
  for (int32_t i = 0; i < events_.Count(); ++i) {
    const TMidiEvent& event = *events_.Items(i);
    const uint32_t status = event.ShortMessage & 0xF0;
    const bool noteOn = status == 0x90;
    const bool loopPoint = status == 0xB0 && ((event.ShortMessage >> 8) & 0xFF) == 111;
    const bool sysEx = !event.Data.empty() && event.Data[0] == 0xF0;
    if (noteOn || loopPoint || sysEx) {
      position_ = std::max(0, event.Tick - division_ / 2);
      break;
    }
  }
  // 5.
  for (int c = 0; c < kChannelCount; ++c) {
    channelVolume_[c] = 100;
    channelPan_[c] = 64;
  }
  // 6.
  looped_ = false;
  startTime_ = Now();
  playing_ = true;
}

void TMidiPlayer::PlayFile(const std::string& path) {
  LoadFromFile(path);
  Play();
}

void TMidiPlayer::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  StopLocked();
}

void TMidiPlayer::StopLocked() {
  if (!playing_) return;
  playing_ = false;
  looped_ = false;
  for (int c = 0; c < kChannelCount; ++c) {
    SendShort(Controller(c, 64, 0));   // sustain off
    SendShort(Controller(c, 123, 0));  // all notes off
  }
}

void TMidiPlayer::FadeIn(int32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  fadingOut_ = false;
  if (milliseconds <= 0) {
    fadingIn_ = false;
    fadeLevel_ = 100;
  } else {
    fadingIn_ = true;
    fadeTime_ = milliseconds;
    fadeLevel_ = 0;
    fadeStartLevel_ = 0;
    fadeStart_ = Now();
  }
  if (volumesSent_) SendVolumesLocked();
}

void TMidiPlayer::FadeOut(int32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  fadingIn_ = false;
  if (milliseconds <= 0) {
    fadingOut_ = false;
    fadeLevel_ = 0;
  } else {
    fadingOut_ = true;
    fadeTime_ = milliseconds;
    fadeStartLevel_ = fadeLevel_;
    fadeStart_ = Now();
  }
  if (volumesSent_) SendVolumesLocked();
}

void TMidiPlayer::SetBalance(int32_t balance) {
  std::lock_guard<std::mutex> lock(mutex_);
  balance_ = std::clamp(balance, 0, 100);
  if (pansSent_) SendPansLocked();
}

void TMidiPlayer::SetVolume(int32_t volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = std::clamp(volume, 0, 100);
  if (volumesSent_) SendVolumesLocked();
}

void TMidiPlayer::SetTempo(int32_t tempo) {
  std::lock_guard<std::mutex> lock(mutex_);
  tempo_ = std::clamp(tempo, 1, 10000);
  UpdateTempo();
}

void TMidiPlayer::SendVolumes() {
  std::lock_guard<std::mutex> lock(mutex_);
  SendVolumesLocked();
}

void TMidiPlayer::SendVolumesLocked() {
  const int64_t now = Now();
  if (fadingIn_ || fadingOut_) {
    const int64_t elapsed = std::clamp<int64_t>(now - fadeStart_, 0, fadeTime_);
    const int64_t change = MulDiv(elapsed, 100, fadeTime_);
    if (fadingIn_) {
      const int64_t level = fadeStartLevel_ + change;
      fadeLevel_ = static_cast<int32_t>(std::min<int64_t>(level, 100));
      if (level >= 100) fadingIn_ = false;
    } else {
      const int64_t level = fadeStartLevel_ - change;
      fadeLevel_ = static_cast<int32_t>(std::max<int64_t>(level, 0));
      if (level <= 0) fadingOut_ = false;
    }
  }
  for (int c = 0; c < kChannelCount; ++c) {
    const int64_t value = MulDiv(MulDiv(channelVolume_[c], volume_, 100), fadeLevel_, 100);
    SendShort(Controller(c, 7, static_cast<int>(std::clamp<int64_t>(value, 0, 127))));
  }
  lastVolumeSend_ = now;
}

void TMidiPlayer::SendPans() {
  std::lock_guard<std::mutex> lock(mutex_);
  SendPansLocked();
}

void TMidiPlayer::SendPansLocked() {
  for (int c = 0; c < kChannelCount; ++c) {
    SendShort(Controller(c, 10, std::clamp(channelPan_[c] + balance_ * 2 - 100, 0, 127)));
  }
}

void TMidiPlayer::SendSysEx(int32_t index) {
  const TMidiSysEx* entry = sysExList_.Items(index);
  if (entry == nullptr) return;
  entry->Send(*out_);
  if (index == 0) {
    resetSent_ = true;
    startTime_ = Now() - 50;
  }
}

int64_t TMidiPlayer::EffectiveTempo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return effectiveTempo_;
}

int32_t TMidiPlayer::FadeLevel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fadeLevel_;
}

void TMidiPlayer::TimerTick() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!playing_) return;
  const int64_t now = Now();
  // 1. GM reset 50 ms after the start; everything else counts from it.
  if (!resetRequested_) {
    if (now - startTime_ >= 50) {
      resetRequested_ = true;
      SendSysEx(0);
    }
    return;
  }
  if (!resetSent_) return;
  // 2. Pitch-bend range of 2 semitones on every channel.
  if (!bendRangeSent_ && now - startTime_ >= 100) {
    bendRangeSent_ = true;
    for (int c = 0; c < kChannelCount; ++c) {
      SendShort(Controller(c, 101, 0));
      SendShort(Controller(c, 100, 0));
      SendShort(Controller(c, 6, 2));
      SendShort(Controller(c, 38, 0));
    }
    return;
  }
  // 3. and 4. Volumes, then pans.
  if (!volumesSent_ && now - startTime_ >= 120) {
    volumesSent_ = true;
    SendVolumesLocked();
    return;
  }
  if (!pansSent_ && now - startTime_ >= 130) {
    pansSent_ = true;
    SendPansLocked();
    return;
  }
  // 5.
  if (now - startTime_ < 140) return;

  // 6. Clock: the position advances in ticks.
  const int64_t t = tickStep_ + tickRemainder_;
  const int64_t position = static_cast<int64_t>(position_.load()) + t / effectiveTempo_;
  position_ = static_cast<int32_t>(std::min<int64_t>(position, std::numeric_limits<int32_t>::max()));
  tickRemainder_ = t % effectiveTempo_;

  // 7. Fades move every 100 ms.
  if ((fadingIn_ || fadingOut_) && now - lastVolumeSend_ >= 100) SendVolumesLocked();

  // 8. Every event that is due.
  for (;;) {
    if (eventIndex_ >= events_.Count()) {
      looped_ = true;
      if (loopTick_ >= songEnd_) return;  // no loop: the piece stays silent
      eventIndex_ = loopIndex_;
      position_ = events_.Items(loopIndex_)->Tick;
      tickRemainder_ = 0;
      // A jump ends the tick, so a song on a single tick cannot loop forever here.
      return;
    }
    const TMidiEvent& event = *events_.Items(eventIndex_);
    if (event.Tick > position_.load()) return;
    ++eventIndex_;
    if (!DispatchEvent(event)) return;
  }
}

bool TMidiPlayer::DispatchEvent(const TMidiEvent& event) {
  if (event.ShortMessage != 0) {
    uint32_t message = event.ShortMessage;
    if ((message & 0xF0) == 0xB0) {
      const int channel = static_cast<int>(message & 0x0F);
      const uint32_t number = (message >> 8) & 0xFF;
      int32_t value = static_cast<int32_t>((message >> 16) & 0xFF);
      if (number == 7) {
        channelVolume_[channel] = value;
        value = std::clamp(value * volume_ / 100 * fadeLevel_ / 100, 0, 127);
        message = Controller(channel, 7, value);
      } else if (number == 10) {
        channelPan_[channel] = value;
        value = std::clamp(value + balance_ * 2 - 100, 0, 127);
        message = Controller(channel, 10, value);
      }
    }
    SendShort(message);
    return true;
  }
  if (event.Data.empty()) return true;
  if (event.Data[0] == 0xFF) {
    // Tempo changes; a tempo of 0 is no tempo. Other meta events are not sent.
    if (event.DataLength() >= 2 && event.Data[1] == 0x51 && event.Tempo > 0) {
      baseTempo_ = event.Tempo;
      UpdateTempo();
    }
    return true;
  }
  if (event.Data[0] == 0xF0) {
    // At most one system-exclusive message a timer period.
    SendSysEx(event.SysExIndex);
    return false;
  }
  return true;  // F7 continuations and other system messages are not sent
}

std::unique_ptr<TMusicPlayer> CreateMidiPlayer() {
  std::unique_ptr<platform::MidiOut> out;
  try {
    out = platform::OpenMidiOut();
  } catch (const platform::MidiError& error) {
    throw EMidiError(error.what());
  }
  return std::make_unique<TMidiPlayer>(std::move(out));
}

}  // namespace kestrel
