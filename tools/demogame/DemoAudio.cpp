// The demo game's music and sound effects, composed and synthesised by code:
// three standard MIDI files (the battle theme loops from a controller-111
// mark) and eight short 16-bit PCM WAV files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DemoGame.h"

namespace kestrel::demo {

namespace {

// ---------------------------------------------------------------- MIDI

constexpr int kTicksPerQuarter = 96;
// Forty-eight ticks; Melody durations and TownTheme's arpeggio steps are counted in these.
constexpr int kTicksPerEighth = kTicksPerQuarter / 2;

// One channel message at an absolute tick; File sorts these and turns the ticks into delta times.
struct TMidiEvent {
  int tick;
  int order;  // events at one tick: note-offs, then controls, then note-ons
  // The raw message: a status byte with the channel in its low four bits, then one or two data
  // bytes, copied into the track unchanged.
  std::vector<uint8_t> bytes;
};

// A song under construction: channel messages at absolute ticks.
class TSong {
 public:
  // A program change at tick 0 with order 1, so it sorts after any note-off and before any note-on
  // at that tick. Channel and program are cast to bytes unchecked, so callers keep them within
  // 0..15 and 0..127.
  void Program(int channel, int program) { Add(0, 1, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}); }
  void Control(int tick, int channel, int controller, int value) {
    Add(tick, 1, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)});
  }
  // Adds the note-on (order 2) and its note-off (order 0, velocity 0) as separate events; because
  // offs sort first, a note ending exactly where the next one starts is released before the next
  // one sounds.
  void Note(int tick, int channel, int note, int length, int velocity) {
    Add(tick, 2, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
    Add(tick + length, 0, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0});
  }
  // A melody of (note, eighths) pairs from `tick`; note 0 is a rest. Returns the end tick.
  int Melody(int tick, int channel, const std::vector<std::pair<int, int>>& notes, int velocity) {
    // Each pair advances by eighths * 48 ticks but sounds 6 ticks shorter to leave a gap; for
    // example {76, 4} plays 186 ticks and the next note starts 192 ticks later. A rest only
    // advances the tick.
    for (const auto& [note, eighths] : notes) {
      if (note > 0) Note(tick, channel, note, eighths * kTicksPerEighth - 6, velocity);
      tick += eighths * kTicksPerEighth;
    }
    return tick;
  }
  // The bytes of a format-0 standard MIDI file at `bpm`, ending at `endTick`.
  std::string File(int bpm, int endTick) {
    // Orders by tick, then by order; stable_sort keeps insertion order among equal keys, so a
    // chord's notes stay in the order they were added.
    std::stable_sort(events_.begin(), events_.end(), [](const TMidiEvent& a, const TMidiEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string track;
    // Microseconds per quarter note, written as three big-endian bytes after the tempo meta-event
    // header; 150 bpm gives 400000 and 84 bpm gives 714285. bpm must not be 0.
    const int tempo = 60000000 / bpm;
    track += std::string("\x00\xFF\x51\x03", 4);
    track += static_cast<char>(tempo >> 16);
    track += static_cast<char>(tempo >> 8);
    track += static_cast<char>(tempo);
    track += std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    // Events carry absolute ticks; each one is written as its distance from the previous event.
    int last = 0;
    for (const TMidiEvent& event : events_) {
      Delta(track, event.tick - last);
      last = event.tick;
      track.append(event.bytes.begin(), event.bytes.end());
    }
    // Pads to endTick before the end-of-track event so the file lasts the full bars even when the
    // last note-off comes earlier; max keeps the delta from going negative if events run past
    // endTick.
    Delta(track, std::max(0, endTick - last));
    track += std::string("\xFF\x2F\x00", 3);
    // Header chunk: length 6, then the format and track-count words of a single-track file, then
    // the ticks per quarter as a 16-bit big-endian value.
    std::string file = "MThd";
    Be32(file, 6);
    file += std::string("\x00\x00\x00\x01", 4);
    file += static_cast<char>(kTicksPerQuarter >> 8);
    file += static_cast<char>(kTicksPerQuarter & 0xFF);
    file += "MTrk";
    // The track length is known only now, so the chunk header is built after the whole track.
    Be32(file, static_cast<uint32_t>(track.size()));
    return file + track;
  }

 private:
  void Add(int tick, int order, std::vector<uint8_t> bytes) { events_.push_back({tick, order, std::move(bytes)}); }
  // Writes a MIDI variable-length quantity: 7-bit groups, most significant first, with 0x80 set on
  // all but the last. 200 splits into groups 0x01 and 0x48 and is written 0x81 0x48; 0 still
  // writes one byte because of the do-while. Five groups cover 35 bits, enough for any int.
  static void Delta(std::string& out, int value) {
    uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value > 0);
    while (n > 0) {
      --n;
      out += static_cast<char>(groups[n] | (n > 0 ? 0x80 : 0));
    }
  }
  // Most significant byte first, as the MIDI chunk lengths require.
  static void Be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  }
  std::vector<TMidiEvent> events_;
};

// 384 ticks, eight eighths; Chords, the bass lines and every song's end tick are counted in bars.
constexpr int kBar = 8 * kTicksPerEighth;

// Holds each chord for one bar on `channel`.
void Chords(TSong& song, int start, int channel, const std::vector<std::vector<int>>& chords, int velocity) {
  // Chord n starts at start + n * 384 and is held 376 ticks, leaving 8 ticks of silence before the
  // next bar.
  for (size_t bar = 0; bar < chords.size(); ++bar)
    for (int note : chords[bar]) song.Note(start + static_cast<int>(bar) * kBar, channel, note, kBar - 8, velocity);
}

// Piano melody on channel 0, string chords on 1 and bass on 2, all eight bars long; the melody's
// eighths add up to 64, matching the 8 * 384 end tick at 84 bpm.
std::string TitleTheme() {
  TSong song;
  song.Program(0, 0);    // piano
  song.Program(1, 48);   // strings
  song.Program(2, 32);   // acoustic bass
  // Controller 7, channel volume, lowers the strings under the piano from tick 0.
  song.Control(0, 1, 7, 70);
  song.Melody(0, 0, {{76, 4}, {74, 2}, {72, 2}, {67, 6}, {64, 2}, {69, 4}, {72, 2}, {74, 2}, {76, 8},
                     {77, 4}, {76, 2}, {74, 2}, {72, 4}, {69, 4}, {74, 4}, {71, 2}, {67, 2}, {72, 8}}, 90);
  Chords(song, 0, 1, {{60, 64, 67}, {59, 64, 67}, {57, 60, 64}, {60, 64, 67}, {57, 60, 65}, {57, 60, 64}, {55, 59, 62}, {55, 60, 64}}, 55);
  const int roots[8] = {48, 40, 45, 48, 41, 45, 43, 48};
  for (int bar = 0; bar < 8; ++bar) {
    // Each bar's bass plays its root for the first half and the note seven semitones higher for
    // the second half, each 184 ticks long.
    song.Note(bar * kBar, 2, roots[bar], kBar / 2 - 8, 80);
    song.Note(bar * kBar + kBar / 2, 2, roots[bar] + 7, kBar / 2 - 8, 70);
  }
  return song.File(84, 8 * kBar);
}

// Flute melody on channel 0, a nylon-guitar arpeggio on 1 and a bass on 2, eight bars at 112 bpm.
std::string TownTheme() {
  TSong song;
  song.Program(0, 73);   // flute
  song.Program(1, 24);   // nylon guitar
  song.Program(2, 32);   // acoustic bass
  song.Melody(0, 0, {{69, 2}, {72, 2}, {77, 2}, {76, 2}, {74, 4}, {72, 4}, {70, 2}, {74, 2}, {79, 2}, {77, 2},
                     {76, 6}, {0, 2}, {69, 2}, {72, 2}, {77, 2}, {81, 2}, {79, 4}, {76, 4}, {77, 2}, {76, 2},
                     {74, 2}, {76, 2}, {77, 8}}, 92);
  const std::vector<std::vector<int>> chords = {{53, 57, 60}, {53, 57, 60}, {58, 62, 65}, {55, 60, 64},
                                                {53, 57, 60}, {55, 60, 64}, {58, 62, 65}, {53, 57, 60}};
  const int roots[8] = {41, 41, 46, 48, 41, 48, 46, 41};
  for (int bar = 0; bar < 8; ++bar) {
    for (int eighth = 0; eighth < 8; ++eighth) {
      // Cycles through the three chord tones by eighth % 3 and lifts the second half of the bar an
      // octave; in bar 0, eighth 5 picks chords[0][2] = 60 and adds 12, giving 72.
      const int note = chords[static_cast<size_t>(bar)][static_cast<size_t>(eighth % 3)] + (eighth >= 4 ? 12 : 0);
      song.Note(bar * kBar + eighth * kTicksPerEighth, 1, note, kTicksPerEighth - 4, 60);
    }
    // Quarter-note bass: the root on beats 0 and 2, seven semitones above it on beats 1 and 3.
    for (int beat = 0; beat < 4; ++beat)
      song.Note(bar * kBar + beat * kTicksPerQuarter, 2, roots[bar] + (beat % 2 == 1 ? 7 : 0), kTicksPerQuarter - 8, 78);
  }
  return song.File(112, 8 * kBar);
}

// One intro bar, then eight bars from tick 384 that the controller-111 mark lets a player repeat;
// the file ends at 384 + 8 * 384 = 3456 ticks.
std::string BattleTheme() {
  TSong song;
  song.Program(0, 56);   // trumpet
  song.Program(1, 48);   // strings
  song.Program(2, 33);   // finger bass
  // Intro bar: a string stab and a drum roll; the loop starts at bar 2.
  song.Note(0, 1, 57, kBar / 2, 100);
  song.Note(0, 1, 64, kBar / 2, 100);
  // Eight eighth-note hits of note 38 on channel 9, with velocity rising by 8 from 60 to 116.
  for (int i = 0; i < 8; ++i) song.Note(i * kTicksPerEighth, 9, 38, 20, 60 + i * 8);
  const int loop = kBar;
  // Order 1 places the mark after note-offs and before the first note-ons at tick 384, so the
  // repeat starts exactly with the melody.
  song.Control(loop, 0, 111, 0);
  song.Melody(loop, 0, {{69, 2}, {72, 2}, {76, 2}, {81, 2}, {79, 3}, {77, 1}, {76, 4}, {77, 2}, {76, 2}, {74, 2},
                        {72, 2}, {71, 4}, {76, 4}, {69, 2}, {72, 2}, {76, 2}, {81, 2}, {83, 3}, {81, 1}, {79, 4},
                        {77, 2}, {79, 2}, {81, 2}, {83, 2}, {81, 8}}, 100);
  Chords(song, loop, 1, {{57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}, {57, 60, 64}, {55, 59, 62}, {53, 57, 60}, {52, 56, 59}}, 60);
  const int roots[8] = {45, 41, 38, 40, 45, 43, 41, 40};
  for (int bar = 0; bar < 8; ++bar) {
    const int start = loop + bar * kBar;
    for (int eighth = 0; eighth < 8; ++eighth) {
      // The bass alternates each eighth between the root and the root an octave up.
      song.Note(start + eighth * kTicksPerEighth, 2, roots[bar] + (eighth % 2 == 1 ? 12 : 0), kTicksPerEighth - 6, 90);
      song.Note(start + eighth * kTicksPerEighth, 9, 42, 20, 50);
    }
    // Note 36 on beats 0 and 2 and note 38 on beats 1 and 3, laid over the eighth-note 42s of each
    // bar.
    for (int beat = 0; beat < 4; ++beat) song.Note(start + beat * kTicksPerQuarter, 9, beat % 2 == 0 ? 36 : 38, 30, 95);
  }
  return song.File(150, loop + 8 * kBar);
}

// ---------------------------------------------------------------- WAV

constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A mono effect under construction, samples -1..1.
class TEffect {
 public:
  // The sample count truncates: 0.05 s gives 1102 samples. The buffer starts silent; Tone and
  // Noise add into it.
  explicit TEffect(double seconds) : samples_(static_cast<size_t>(seconds * kSampleRate), 0.0) {}

  // Adds a tone sweeping from f0 to f1 Hz between two times, with a decaying envelope.
  void Tone(double start, double length, double f0, double f1, double level, bool square) {
    // The phase accumulates per sample so the sweep stays continuous as the frequency changes.
    double phase = 0;
    const int first = static_cast<int>(start * kSampleRate), count = static_cast<int>(length * kSampleRate);
    // Samples past the end of the buffer are dropped, so a tone longer than the effect is cut off.
    for (int i = 0; i < count && first + i < static_cast<int>(samples_.size()); ++i) {
      const double t = static_cast<double>(i) / count;
      // The instantaneous frequency moves linearly from f0 at t = 0 towards f1 as t nears 1.
      phase += 2 * kPi * (f0 + (f1 - f0) * t) / kSampleRate;
      // The square wave follows the sign of the sine, at the lower amplitude of 0.6.
      const double wave = square ? (std::sin(phase) >= 0 ? 0.6 : -0.6) : std::sin(phase);
      // A 40-sample linear fade-in, about 1.8 ms, keeps the onset from clicking, then a quadratic
      // decay follows: halfway through, (1 - 0.5)^2 leaves a quarter of the level.
      const double envelope = std::min(1.0, i / 40.0) * (1.0 - t) * (1.0 - t);
      // Adds rather than assigns, so overlapping calls mix; the sum can pass 1, and File clamps
      // it.
      samples_[static_cast<size_t>(first + i)] += level * wave * envelope;
    }
  }
  // Adds noise, low-passed by `smooth` (0 raw .. 0.95 dull), with a decaying envelope.
  void Noise(double start, double length, double level, double smooth) {
    const int first = static_cast<int>(start * kSampleRate), count = static_cast<int>(length * kSampleRate);
    double filtered = 0;
    for (int i = 0; i < count && first + i < static_cast<int>(samples_.size()); ++i) {
      // A linear congruential step wrapping at 2^32. seed_ carries over between calls and every
      // effect starts from 12345, so the files come out the same on every run.
      seed_ = seed_ * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^23 give 0..2, shifted to -1..1.
      const double white = static_cast<double>(seed_ >> 8) / 8388608.0 - 1.0;
      // One-pole low-pass: smooth 0.6 keeps 60 % of the previous value and takes 40 % of the new
      // noise.
      filtered = filtered * smooth + white * (1 - smooth);
      const double t = static_cast<double>(i) / count;
      samples_[static_cast<size_t>(first + i)] += level * filtered * (1.0 - t) * (1.0 - t);
    }
  }
  // The bytes of a RIFF WAVE file: PCM, mono, 22050 Hz, 16 bits.
  std::string File() const {
    std::string data;
    for (double s : samples_) {
      // Clamps to -1..1 and scales to ±30000, below the 16-bit limit; negative values go out as
      // two's-complement little-endian bytes.
      const int value = static_cast<int>(std::lround(std::clamp(s, -1.0, 1.0) * 30000));
      data += static_cast<char>(value & 0xFF);
      data += static_cast<char>((value >> 8) & 0xFF);
    }
    std::string file = "RIFF";
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data header, hence 36 plus the samples.
    Le32(file, static_cast<uint32_t>(36 + data.size()));
    file += "WAVEfmt ";
    // The fmt chunk: 16 bytes holding format 1 (PCM), 1 channel, the sample rate, bytes per second
    // (22050 * 2), block size 2 and 16 bits per sample.
    Le32(file, 16);
    Le16(file, 1);
    Le16(file, 1);
    Le32(file, kSampleRate);
    Le32(file, kSampleRate * 2);
    Le16(file, 2);
    Le16(file, 16);
    file += "data";
    Le32(file, static_cast<uint32_t>(data.size()));
    return file + data;
  }

 private:
  static void Le16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
  }
  // Low half first, matching the little-endian RIFF layout.
  static void Le32(std::string& out, uint32_t value) {
    Le16(out, value & 0xFFFF);
    Le16(out, value >> 16);
  }
  std::vector<double> samples_;
  uint32_t seed_ = 12345;
};

std::string CursorSound() {
  TEffect e(0.05);
  // One 50 ms square beep at a fixed 1400 Hz.
  e.Tone(0, 0.05, 1400, 1400, 0.35, true);
  return e.File();
}
std::string DecisionSound() {
  TEffect e(0.16);
  // Two square blips rising from 880 to 1320 Hz; the second starts at 0.06 s, 10 ms before the
  // first ends.
  e.Tone(0, 0.07, 880, 880, 0.4, true);
  e.Tone(0.06, 0.10, 1320, 1320, 0.4, true);
  return e.File();
}
std::string CancelSound() {
  TEffect e(0.16);
  // The same shape as DecisionSound but falling from 660 to 440 Hz.
  e.Tone(0, 0.07, 660, 660, 0.4, true);
  e.Tone(0.06, 0.10, 440, 440, 0.4, true);
  return e.File();
}
std::string BuzzerSound() {
  TEffect e(0.22);
  // Two square tones 7 Hz apart, both falling by 10 Hz, whose mix gives a rough, beating buzz.
  e.Tone(0, 0.22, 140, 130, 0.5, true);
  e.Tone(0, 0.22, 147, 137, 0.3, true);
  return e.File();
}
std::string BattleStartSound() {
  TEffect e(0.6);
  // A sine sweeping from 220 to 1400 Hz under a quieter square at 1.5 times its frequency, with
  // moderately filtered noise for the whole 0.6 s.
  e.Tone(0, 0.6, 220, 1400, 0.45, false);
  e.Tone(0, 0.6, 330, 2100, 0.2, true);
  e.Noise(0, 0.6, 0.25, 0.6);
  return e.File();
}
std::string AttackSound() {
  TEffect e(0.18);
  // A single burst of lightly filtered noise.
  e.Noise(0, 0.18, 0.8, 0.35);
  return e.File();
}
std::string DamageSound() {
  TEffect e(0.25);
  // A sine falling from 160 to 60 Hz, with dull noise over the first 0.12 s.
  e.Tone(0, 0.25, 160, 60, 0.8, false);
  e.Noise(0, 0.12, 0.5, 0.8);
  return e.File();
}
std::string ItemUseSound() {
  TEffect e(0.4);
  // Three sine notes entering 80 ms apart; the last runs from 0.16 to 0.40 s, exactly to the end
  // of the buffer.
  e.Tone(0.00, 0.2, 1047, 1047, 0.35, false);
  e.Tone(0.08, 0.2, 1319, 1319, 0.35, false);
  e.Tone(0.16, 0.24, 1568, 1568, 0.35, false);
  return e.File();
}

}  // namespace

// Builds each file in memory and passes its bytes, with a path relative to folder, to
// WriteDemoFile; these file names without extension are the names the map tree and
// FillSystemAndBattle refer to.
void WriteDemoAudio(const std::string& folder) {
  WriteDemoFile(folder, "Music/Title.mid", TitleTheme());
  WriteDemoFile(folder, "Music/Town.mid", TownTheme());
  WriteDemoFile(folder, "Music/Battle.mid", BattleTheme());
  WriteDemoFile(folder, "Sound/Cursor.wav", CursorSound());
  WriteDemoFile(folder, "Sound/Decision.wav", DecisionSound());
  WriteDemoFile(folder, "Sound/Cancel.wav", CancelSound());
  WriteDemoFile(folder, "Sound/Buzzer.wav", BuzzerSound());
  WriteDemoFile(folder, "Sound/BattleStart.wav", BattleStartSound());
  WriteDemoFile(folder, "Sound/Attack.wav", AttackSound());
  WriteDemoFile(folder, "Sound/Damage.wav", DamageSound());
  WriteDemoFile(folder, "Sound/ItemUse.wav", ItemUseSound());
}

}  // namespace kestrel::demo
