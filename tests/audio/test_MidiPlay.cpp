// The MIDI sequencer on a recording MIDI output with a clock stepped by hand:
// loading and merging, the start-up sequence, tempo, looping, fades and Stop.
#include "audio/MidiPlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "fixtures/MidiFiles.h"

namespace kestrel {
namespace {

using platform::RecordingMidiOut;
using test::MidiFile;
using test::MidiTrack;

// Packs a short MIDI message the way the recorder reports it: status in the low byte, then the
// first and second data bytes. For example, Msg(0x90, 60, 100) is 0x90 | 0x3C00 | 0x640000 =
// 0x643C90.
uint32_t Msg(int status, int data1, int data2 = 0) {
  return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16);
}

// A player on a recording output whose clock and timer the test drives.
class MidiHarness {
 public:
  // The player owns the recording output, and out_ keeps a plain pointer to it, so Out() and
  // Take() are valid only while player lives. The clock given here reads the harness's own now, so
  // time moves only when a test moves it.
  MidiHarness() {
    auto out = std::make_unique<RecordingMidiOut>();
    out_ = out.get();
    player = std::make_unique<TMidiPlayer>(std::move(out), [this] { return now; }, false);
  }

  void Load(const std::string& file) {
    // The name passed here is what FileName() reports after a load that succeeds; a load refused
    // at the header leaves it empty.
    player->LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "test.mid");
  }
  // Loads, plays and forgets what load and Play sent.
  void Start(const std::string& file) {
    Load(file);
    player->Play();
    // Loading sends a controller reset on every channel and Play may send more; clearing here
    // means later Take() calls see only what timer ticks send.
    out_->Clear();
  }
  // Runs the timer once a millisecond until the clock reads `time`.
  void RunUntil(int64_t time) {
    // The clock is advanced before each tick, so the player sees times now+1 through time, one
    // each. A time at or before now runs nothing.
    while (now < time) {
      ++now;
      player->TimerTick();
    }
  }
  // Runs past the 140 ms start-up so that the next tick advances the clock.
  void RunStartUp() {
    // Meant to be called right after Start with now at the play time: 139 ticks cover the start-up
    // messages, and the tick that reaches 140 ms sends the file's first events.
    RunUntil(now + 139);
    out_->Clear();
  }
  // The messages sent since the last call.
  std::vector<RecordingMidiOut::Message> Take() {
    // Returns a copy of what was recorded, then empties the recorder, so consecutive calls never
    // report a message twice.
    std::vector<RecordingMidiOut::Message> sent = out_->Messages();
    out_->Clear();
    return sent;
  }
  std::vector<uint32_t> TakeShort() {
    // Keeps only short messages; long ones such as system exclusive are dropped, so tests
    // comparing controller lists are not disturbed by them.
    std::vector<uint32_t> shorts;
    for (const auto& m : Take()) {
      if (!m.isLong) shorts.push_back(m.shortMessage);
    }
    return shorts;
  }
  RecordingMidiOut& Out() { return *out_; }

  int64_t now = 0;
  std::unique_ptr<TMidiPlayer> player;

 private:
  RecordingMidiOut* out_;
};

// One controller message per channel, from channel 0 to 15. The expected lists in the tests depend
// on this order; AllChannels(7, 100) is B0 07 64 through BF 07 64.
std::vector<uint32_t> AllChannels(int number, int value) {
  std::vector<uint32_t> messages;
  for (int c = 0; c < 16; ++c) messages.push_back(Msg(0xB0 | c, number, value));
  return messages;
}

// ---------------------------------------------------------------------------
// Loading

TEST(MidiLoad, BadHeadersRaiseTheInvalidFileError) {
  // Placed after each faulty header, so in most cases the header itself is the only thing wrong
  // with the file.
  const std::string goodTrack = test::MidiChunk("MTrk", MidiTrack().NoteOn(0, 0, 60, 100).End().Body());
  struct Case {
    const char* what;
    std::string file;
  };
  // A valid header chunk holds length 6, then format, track count and division; the two bytes
  // 0x01E0 give a division of 480. The SMPTE case sets the division's top bit, and the five-byte
  // delta goes past the four bytes a variable-length number may take.
  const Case cases[] = {
      {"empty", ""},
      {"not MThd", "RIFF" + std::string("\0\0\0\6\0\1\0\1\1\xE0", 10) + goodTrack},
      {"header length 7", test::MidiChunk("MThd", std::string("\0\1\0\1\1\xE0\0", 7)) + goodTrack},
      {"truncated header", std::string("MThd\0\0\0\6\0\1", 10)},
      {"division 0", test::MidiChunk("MThd", std::string("\0\1\0\1\0\0", 6)) + goodTrack},
      {"SMPTE division", test::MidiChunk("MThd", std::string("\0\1\0\1\xE7\x28", 6)) + goodTrack},
      {"track id not MTrk", test::MidiChunk("MThd", std::string("\0\1\0\1\1\xE0", 6)) +
                                test::MidiChunk("XTrk", MidiTrack().End().Body())},
      {"missing second track", test::MidiChunk("MThd", std::string("\0\1\0\2\1\xE0", 6)) + goodTrack},
      {"track longer than the file", test::MidiChunk("MThd", std::string("\0\1\0\1\1\xE0", 6)) +
                                         test::MidiChunk("MTrk", MidiTrack().End().Body(), 0x7FFFFFF0)},
      {"empty track", test::MidiChunk("MThd", std::string("\0\1\0\1\1\xE0", 6)) + test::MidiChunk("MTrk", "")},
      {"five-byte first delta", test::MidiChunk("MThd", std::string("\0\1\0\1\1\xE0", 6)) +
                                    test::MidiChunk("MTrk", std::string("\x81\x81\x81\x81\x01\x90\x3C\x40", 8))},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so each refusal is checked on a player that has never loaded
    // anything.
    MidiHarness h;
    try {
      h.Load(c.file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EInvalidMidiFile& error) {
      EXPECT_STREQ(error.what(), "Arch. MIDI no válido") << c.what;
    }
    // A refused load must leave no events and no file name behind.
    EXPECT_EQ(h.player->Events().Count(), 0) << c.what;
    EXPECT_EQ(h.player->FileName(), "") << c.what;
  }
}

TEST(MidiLoad, FileErrorsPassUnchanged) {
  MidiHarness h;
  // A file that cannot be opened raises the open error itself, not the invalid-MIDI error used for
  // bad contents.
  EXPECT_THROW(h.player->LoadFromFile("/nonexistent/kestrel/song.mid"), EFOpenError);
}

// Unlike bad headers, these faults inside a track do not raise: the load succeeds with no events,
// keeps the name, and Play does not start.
TEST(MidiLoad, FaultsInsideTracksLeaveAPieceThatPlaysNothing) {
  struct Case {
    const char* what;
    MidiTrack track;
  };
  const Case cases[] = {
      {"tempo of two bytes", MidiTrack().NoteOn(0, 0, 60, 100).Meta(0, 0x51, std::string("\x07\xA1", 2)).End()},
      {"running status before any status", MidiTrack().Running(0, 60, 100).End()},
      {"meta longer than the track", MidiTrack().NoteOn(0, 0, 60, 100).Raw(std::string("\0\xFF\x01\x7F" "abc", 7))},
      {"system exclusive longer than the track", MidiTrack().NoteOn(0, 0, 60, 100).Raw(std::string("\0\xF0\x8F\x7F\x01", 5))},
      {"note cut short", MidiTrack().NoteOn(0, 0, 60, 100).Raw(std::string("\0\x90\x3C", 3))},
      {"five-byte delta", MidiTrack().NoteOn(0, 0, 60, 100).Raw(std::string("\x81\x81\x81\x81\x01", 5)).End()},
      {"ticks beyond 31 bits", [] {
         MidiTrack t;
         // Nine deltas of 0x0FFFFFFF ticks add up to 2415919095, past the 2147483647 that 31 bits
         // hold.
         for (int i = 0; i < 9; ++i) t.NoteOn(0x0FFFFFFF, 0, 60, 100);
         return t.End();
       }()},
      {"no events at all", MidiTrack()},
  };
  for (const Case& c : cases) {
    MidiHarness h;
    std::vector<MidiTrack> tracks{c.track};
    // A Case cannot hold an empty track list, so this case clears the list and the file is written
    // with no tracks at all.
    if (std::string(c.what) == "no events at all") tracks.clear();
    ASSERT_NO_THROW(h.Load(MidiFile(480, tracks))) << c.what;
    EXPECT_EQ(h.player->Events().Count(), 0) << c.what;
    EXPECT_EQ(h.player->SysExCount(), 0) << c.what;
    EXPECT_EQ(h.player->FileName(), "test.mid") << c.what;
    h.player->Play();
    EXPECT_FALSE(h.player->Playing()) << c.what;
  }
}

TEST(MidiLoad, TheEventCapOf100000EmptiesTheSong) {
  // With 99999 notes plus the end event the song holds exactly 100000 events and loads whole; with
  // 100000 notes plus the end it holds 100001, and the whole song is dropped rather than cut
  // short.
  for (const int notes : {99999, 100000}) {
    MidiTrack track;
    for (int i = 0; i < notes; ++i) track.NoteOn(1, 0, 60, i % 2 ? 0 : 100);
    track.End();  // one more event: 100000 and 100001 in all
    MidiHarness h;
    h.Load(MidiFile(480, {track}));
    EXPECT_EQ(h.player->Events().Count(), notes == 99999 ? 100000 : 0) << notes;
  }
}

TEST(MidiLoad, TracksMergeByTickThenTrackAndLoadResetsControllers) {
  MidiTrack first;
  first.Program(0, 0, 5).Tempo(0, 400000).NoteOn(10, 0, 60, 100).Running(0, 62, 90).End(20);
  MidiTrack second;
  second.Program(0, 1, 7).Controller(5, 1, 7, 80).NoteOn(5, 1, 64, 100).SysEx(3, 0xF0, std::string("\x41\x10\xF7", 3)).End();
  MidiHarness h;
  // Ticks in the first track: program and tempo at 0, two notes at 10, end at 30. Ticks in the
  // second: program at 0, controller at 5, note at 10, SysEx at 13, end at 13. At equal ticks the
  // first track's events come first.
  h.Load(MidiFile(96, {first, second}));

  // Loading alone sends controller 121, reset all controllers, on every channel.
  EXPECT_EQ(h.TakeShort(), AllChannels(121, 0));
  EXPECT_EQ(h.player->Division(), 96);
  EXPECT_EQ(h.player->TrackCount(), 2);
  struct Expected {
    int32_t tick;
    uint32_t shortMessage;
    std::vector<uint8_t> data;
  };
  // The tempo meta keeps its bytes; 0x061A80 is 400000 microseconds a beat, as the Tempo field
  // checked below reports.
  const std::vector<Expected> expected = {
      {0, Msg(0xC0, 5), {}},
      {0, 0, {0xFF, 0x51, 0x06, 0x1A, 0x80}},
      {0, Msg(0xC1, 7), {}},
      {5, Msg(0xB1, 7, 80), {}},
      {10, Msg(0x90, 60, 100), {}},
      {10, Msg(0x90, 62, 90), {}},  // running status
      {10, Msg(0x91, 64, 100), {}},
      {13, 0, {0xF0, 0x41, 0x10, 0xF7}},
      {13, 0, {0xFF, 0x2F}},
      {30, 0, {0xFF, 0x2F}},
  };
  ASSERT_EQ(h.player->Events().Count(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const TMidiEvent& event = *h.player->Events().Items(static_cast<int32_t>(i));
    EXPECT_EQ(event.Tick, expected[i].tick) << i;
    EXPECT_EQ(event.ShortMessage, expected[i].shortMessage) << i;
    EXPECT_EQ(event.Data, expected[i].data) << i;
  }
  EXPECT_EQ(h.player->Events().Items(1)->Tempo, 400000);
  EXPECT_EQ(h.player->Events().Items(7)->SysExIndex, 1);  // entry 0 is the GM reset
  // Two entries: the GM reset at index 0 and the file's one message at index 1.
  EXPECT_EQ(h.player->SysExCount(), 2);
  EXPECT_EQ(h.player->SongEnd(), 30);
  EXPECT_EQ(h.player->LoopTick(), 0);
  // Indexes outside 0 to Count()-1 give a null pointer instead of raising.
  EXPECT_EQ(h.player->Events().Items(-1), nullptr);
  EXPECT_EQ(h.player->Events().Items(10), nullptr);
}

TEST(MidiLoad, TheLastController111IsTheLoopPoint) {
  MidiTrack track;
  // The two controller 111 events fall on ticks 100 and 200; the later one sets the loop, and the
  // end falls on tick 300.
  track.NoteOn(0, 0, 60, 100).Controller(100, 0, 111, 0).NoteOn(100, 0, 62, 100).NoteOn(0, 0, 64, 100)
      .Controller(0, 0, 111, 0).End(100);
  MidiHarness h;
  h.Load(MidiFile(480, {track}));
  EXPECT_EQ(h.player->LoopTick(), 200);
  // Index 0 is the note at tick 0 and index 1 the first controller at tick 100, so index 2, the
  // note at tick 200, is the first event on the loop tick.
  EXPECT_EQ(h.player->LoopIndex(), 2);  // the first event on tick 200
}

// ---------------------------------------------------------------------------
// Playing

TEST(MidiPlay, StartUpSequenceThenTheFirstEvents) {
  MidiHarness h;
  h.Start(MidiFile(480, {MidiTrack().Program(0, 0, 19).NoteOn(0, 0, 60, 100).End(480)}));
  ASSERT_TRUE(h.player->Playing());

  // Nothing goes out before 50 ms: start-up messages are spread over the first 140 ms of play.
  h.RunUntil(49);
  EXPECT_TRUE(h.Take().empty());
  h.RunUntil(50);  // GM System On
  auto sent = h.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].isLong);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));

  h.RunUntil(99);
  EXPECT_TRUE(h.Take().empty());
  h.RunUntil(100);  // pitch-bend range of 2 semitones, channel by channel
  std::vector<uint32_t> bend;
  for (int c = 0; c < 16; ++c) {
    // The four messages per channel are RPN 0 (pitch-bend range) selected by controllers 101 and
    // 100, then data entry 6 = 2 semitones and 38 = 0 cents.
    for (const uint32_t m : {Msg(0xB0 | c, 101, 0), Msg(0xB0 | c, 100, 0), Msg(0xB0 | c, 6, 2), Msg(0xB0 | c, 38, 0)}) {
      bend.push_back(m);
    }
  }
  EXPECT_EQ(h.TakeShort(), bend);
  h.RunUntil(119);
  EXPECT_TRUE(h.Take().empty());
  h.RunUntil(120);
  // At 120 ms, volume 100 on every channel; at 130 ms, pan 64 (centre).
  EXPECT_EQ(h.TakeShort(), AllChannels(7, 100));
  h.RunUntil(130);
  EXPECT_EQ(h.TakeShort(), AllChannels(10, 64));
  h.RunUntil(139);
  EXPECT_TRUE(h.Take().empty());
  h.RunUntil(140);
  EXPECT_EQ(h.TakeShort(), (std::vector<uint32_t>{Msg(0xC0, 19), Msg(0x90, 60, 100)}));
}

TEST(MidiPlay, LeadingSilenceIsSkippedToHalfABeatBeforeTheFirstNote) {
  MidiHarness h;
  h.Start(MidiFile(480, {MidiTrack().Program(0, 0, 1).NoteOn(1920, 0, 60, 100).End(480)}));
  // The first note is at tick 1920, four beats of 480; half a beat earlier is 1920 - 240 = 1680.
  EXPECT_EQ(h.player->Position(), 1680);
  h.RunStartUp();
  h.RunUntil(h.now + 1);
  EXPECT_EQ(h.TakeShort(), std::vector<uint32_t>{Msg(0xC0, 1)});  // events before the start go at once
}

TEST(MidiPlay, EventsFollowTheTempoOfTheFile) {
  // Division 1000 at 1000000 us a beat is one tick a millisecond; the change
  // at tick 100 to 500000 makes it two.
  MidiTrack track;
  // The first note is at tick 0 and goes out on the first tick after start-up. Tick 100 arrives
  // 100 ms later, and the last note, 200 ticks after that at two ticks a millisecond, 100 ms after
  // that.
  track.Tempo(0, 1000000).NoteOn(0, 0, 50, 100).Tempo(100, 500000).NoteOn(0, 0, 60, 100).NoteOn(200, 0, 70, 100).End();
  MidiHarness h;
  h.Start(MidiFile(1000, {track}));
  EXPECT_EQ(h.player->EffectiveTempo(), 1000000);
  h.RunStartUp();
  std::vector<std::pair<int64_t, int>> notes;  // ms after the start-up, key
  for (int ms = 1; ms <= 200; ++ms) {
    h.RunUntil(h.now + 1);
    for (const uint32_t m : h.TakeShort()) {
      if ((m & 0xF0) == 0x90) notes.emplace_back(ms, static_cast<int>((m >> 8) & 0x7F));
    }
    if (ms == 150) {
      EXPECT_EQ(h.player->EffectiveTempo(), 500000);
      // At 150 ms: 100 ticks in the first 100 ms, then 50 ms at two ticks a millisecond, 100 + 100
      // = 200.
      EXPECT_EQ(h.player->Position(), 200);
    }
  }
  EXPECT_EQ(notes, (std::vector<std::pair<int64_t, int>>{{1, 50}, {100, 60}, {200, 70}}));

  h.player->SetTempo(200);  // twice as fast as the file's tempo of the moment
  EXPECT_EQ(h.player->EffectiveTempo(), 250000);
  // The song ends at tick 300 and jumps back to tick 0, where the tempo event is 1000000; at 200
  // percent that is 1000000 * 100 / 200 = 500000.
  h.RunUntil(h.now + 1);  // the loop back to the start meets the first tempo again
  EXPECT_EQ(h.player->EffectiveTempo(), 500000);
}

TEST(MidiPlay, TempoIsKeptAsAQuotientAndASmallDivisorAndNeverZero) {
  struct Case {
    uint32_t fileTempo;
    int32_t percent;
    int64_t effective;
  };
  // Expected values sit at or below the exact quotient: 500000 * 100 / 3 = 16666666 is kept as
  // 16666624, and 0xFFFFFF * 100 = 1677721500 as 1677720576.
  const Case cases[] = {
      {500000, 100, 500000},     // 62500 * 8
      {500000, 3, 16666624},     // no divisor up to 128 fits 16 bits: 16276 * 1024
      {600001, 100, 600001},     // 600001 = 13 * 46154 + ... the smallest remainder wins
      {50, 10000, 1},            // computes to 0: held at 1 microsecond
      {0xFFFFFF, 1, 1677720576},  // 1638399 * 1024
  };
  for (const Case& c : cases) {
    MidiHarness h;
    h.Start(MidiFile(480, {MidiTrack().Tempo(0, c.fileTempo).NoteOn(0, 0, 60, 100).End()}));
    h.player->SetTempo(c.percent);
    const int64_t e = static_cast<int64_t>(c.fileTempo) * 100 / c.percent;
    // For 600001 only a bound is checked: the kept value may lie up to 127 below the exact
    // quotient e, never above it.
    if (c.effective == 600001) {
      EXPECT_LE(h.player->EffectiveTempo(), e);
      EXPECT_GT(h.player->EffectiveTempo(), e - 128);
    } else {
      EXPECT_EQ(h.player->EffectiveTempo(), c.effective) << c.fileTempo << " at " << c.percent;
    }
    h.RunStartUp();
    h.RunUntil(h.now + 5);  // plays without dividing by zero
  }
}

TEST(MidiPlay, Controller111LoopsFromTheFirstEventOnItsTick) {
  // Division 480 at 1000000 us: 0.48 ticks a millisecond; 7680 ticks take 16 s.
  MidiTrack track;
  // No end event, so the song ends at the last note, 3840 + 3840 = 7680 ticks; the controller 111
  // at tick 3840 sets the loop.
  track.Tempo(0, 1000000).NoteOn(0, 0, 40, 100).NoteOn(3840, 0, 50, 100).Controller(0, 0, 111, 0)
      .NoteOn(3840, 0, 60, 100);
  MidiHarness h;
  h.Start(MidiFile(480, {track}));
  EXPECT_EQ(h.player->LoopTick(), 3840);
  EXPECT_EQ(h.player->SongEnd(), 7680);
  h.RunStartUp();
  while (!h.player->Looped() && h.now < 40000) h.RunUntil(h.now + 1);
  ASSERT_TRUE(h.player->Looped());
  EXPECT_TRUE(h.player->Playing());
  EXPECT_EQ(h.player->Position(), 3840);
  h.Take();
  h.RunUntil(h.now + 1);
  // After the jump, the events on tick 3840 go out in file order, the note before the controller.
  EXPECT_EQ(h.TakeShort(), (std::vector<uint32_t>{Msg(0x90, 50, 100), Msg(0xB0, 111, 0)}));
}

TEST(MidiPlay, AnEndWithoutALoopPointLoopsFromTheStart) {
  MidiHarness h;
  // No end event and no loop point: the song ends with the note off at tick 10, and since the
  // first note is at tick 0 there is no leading silence to skip.
  h.Start(MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).NoteOff(10, 0, 60)}));
  h.RunStartUp();
  while (!h.player->Looped() && h.now < 5000) h.RunUntil(h.now + 1);
  ASSERT_TRUE(h.player->Looped());
  EXPECT_EQ(h.player->Position(), 0);
  h.Take();
  h.RunUntil(h.now + 1);
  EXPECT_EQ(h.TakeShort(), std::vector<uint32_t>{Msg(0x90, 60, 100)});
}

TEST(MidiPlay, ALoopPointOnTheLastTickPlaysOnceThenStaysSilent) {
  MidiHarness h;
  // The controller 111 is the last event, so the loop starts and ends on tick 100 with nothing in
  // between.
  h.Start(MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).Controller(100, 0, 111, 0)}));
  h.RunStartUp();
  h.RunUntil(h.now + 400);
  EXPECT_TRUE(h.player->Looped());
  EXPECT_TRUE(h.player->Playing());
  h.Take();
  h.RunUntil(h.now + 400);
  EXPECT_TRUE(h.Take().empty());
}

TEST(MidiPlay, ASongOnOneTickLoopsOncePerTimerPeriod) {
  // Every event on tick 480 and no loop point: each jump back ends the period.
  MidiHarness h;
  h.Start(MidiFile(480, {MidiTrack().NoteOn(480, 0, 60, 100).NoteOff(0, 0, 60)}));
  // Every event is on tick 480, so play starts half a beat earlier, at 480 - 240.
  EXPECT_EQ(h.player->Position(), 240);
  h.RunStartUp();
  h.RunUntil(h.now + 1000);
  EXPECT_TRUE(h.player->Looped());
  h.Take();
  h.RunUntil(h.now + 1);
  // After the jump back, the next period sends both events on the tick, the note on and then its
  // note off.
  EXPECT_EQ(h.TakeShort(), (std::vector<uint32_t>{Msg(0x90, 60, 100), Msg(0x80, 60, 64)}));
}

TEST(MidiPlay, OneSystemExclusiveMessageATimerPeriod) {
  MidiTrack track;
  track.SysEx(0, 0xF0, std::string("\x41\x01\xF7", 3)).SysEx(0, 0xF0, std::string("\x41\x02\xF7", 3))
      .SysEx(0, 0xF7, std::string("\x01", 1)).NoteOn(0, 0, 60, 100).End(100);
  MidiHarness h;
  h.Start(MidiFile(480, {track}));
  h.RunStartUp();
  // Three system exclusive events and a note share tick 0, but only one system exclusive message
  // goes out each tick.
  h.RunUntil(h.now + 1);
  auto sent = h.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xF0, 0x41, 0x01, 0xF7}));
  h.RunUntil(h.now + 1);
  sent = h.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xF0, 0x41, 0x02, 0xF7}));
  h.RunUntil(h.now + 1);  // the F7 packet is not sent; the note is
  EXPECT_EQ(h.TakeShort(), std::vector<uint32_t>{Msg(0x90, 60, 100)});
}

TEST(MidiPlay, FileVolumesAndPansAreScaledByVolumeFadeAndBalance) {
  MidiTrack track;
  track.Controller(0, 3, 7, 100).Controller(0, 3, 10, 64).NoteOn(0, 3, 60, 100).End(1000);
  MidiHarness h;
  h.Start(MidiFile(480, {track}));
  h.RunUntil(60);
  h.Take();
  // Set during start-up, so the volumes at 120 ms and pans at 130 ms already carry them: 100
  // scaled by 50 percent gives 50.
  h.player->SetVolume(50);  // before 120 ms: goes out with the start-up volumes
  h.player->SetBalance(70);
  EXPECT_TRUE(h.Take().empty());
  h.RunUntil(119);
  h.Take();
  h.RunUntil(120);
  EXPECT_EQ(h.TakeShort(), AllChannels(7, 50));
  h.RunUntil(130);
  EXPECT_EQ(h.TakeShort(), AllChannels(10, 104));  // 64 + 70 * 2 - 100
  h.RunUntil(140);
  // Channel 3's own volume and pan from the file are scaled the same way as the start-up ones
  // before going out with its note.
  EXPECT_EQ(h.TakeShort(), (std::vector<uint32_t>{Msg(0xB3, 7, 50), Msg(0xB3, 10, 104), Msg(0x93, 60, 100)}));

  h.player->SetVolume(250);  // clamped to 100
  auto volumes = AllChannels(7, 100);
  // Channel 3 holds the file's volume of 100 instead of the start-up default, so its entry is
  // written separately even though the scaled value is also 100.
  volumes[3] = Msg(0xB3, 7, 100);
  EXPECT_EQ(h.TakeShort(), volumes);
  h.player->SetBalance(-5);  // clamped to 0
  // Balance 0 gives 64 + 0 * 2 - 100, which is below 0, so every pan, channel 3's included, goes
  // out as 0.
  auto pans = AllChannels(10, 0);
  EXPECT_EQ(h.TakeShort(), pans);
}

TEST(MidiPlay, FadesMoveEvery100MsAndReachTheirEnd) {
  MidiHarness h;
  h.Start(MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).End(100000)}));
  h.RunStartUp();
  const int64_t start = h.now;
  h.player->FadeIn(1000);
  // A fade-in starts at level 0 and sends volume 0 on every channel at once.
  EXPECT_EQ(h.TakeShort(), AllChannels(7, 0));
  h.RunUntil(start + 600);
  // 1000 ms from 0 to 100 moves 10 every 100 ms, so 600 ms gives 60.
  EXPECT_EQ(h.player->FadeLevel(), 60);
  h.Take();
  h.player->FadeOut(2000);  // from 60: down by 5 every 100 ms, 0 after 1200 ms
  h.RunUntil(start + 600 + 1199);
  EXPECT_EQ(h.player->FadeLevel(), 5);
  h.Take();
  h.RunUntil(start + 600 + 1200);
  EXPECT_EQ(h.player->FadeLevel(), 0);
  EXPECT_EQ(h.TakeShort(), AllChannels(7, 0));
  h.RunUntil(start + 5000);
  EXPECT_TRUE(h.Take().empty());  // the fade is over: no more volume messages

  h.player->FadeIn(0);
  EXPECT_EQ(h.player->FadeLevel(), 100);
  h.player->FadeOut(0);
  EXPECT_EQ(h.player->FadeLevel(), 0);
  // A fade of zero time jumps to its end and sends the volumes at once; the last one is for
  // channel 15.
  EXPECT_EQ(h.TakeShort().back(), Msg(0xBF, 7, 0));
}

TEST(MidiPlay, StopSilencesEveryChannelOnlyWhilePlaying) {
  MidiHarness h;
  h.Start(MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).End(10)}));
  h.RunStartUp();
  h.RunUntil(h.now + 100);
  ASSERT_TRUE(h.player->Looped());
  h.Take();
  h.player->Stop();
  EXPECT_FALSE(h.player->Playing());
  EXPECT_FALSE(h.player->Looped());
  std::vector<uint32_t> off;
  for (int c = 0; c < 16; ++c) {
    // Controller 64 (sustain) off, then 123 (all notes off), channel by channel.
    off.push_back(Msg(0xB0 | c, 64, 0));
    off.push_back(Msg(0xB0 | c, 123, 0));
  }
  EXPECT_EQ(h.TakeShort(), off);
  h.player->Stop();
  // The second Stop and the later ticks send nothing, since the piece no longer plays.
  h.RunUntil(h.now + 100);
  EXPECT_TRUE(h.Take().empty());
}

TEST(MidiPlay, PlayRestartsWithDefaultsAndLoadingStopsFirst) {
  MidiHarness h;
  const std::string file = MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).End(1000)});
  h.Start(file);
  h.RunStartUp();
  h.player->SetVolume(10);
  h.player->FadeOut(100);
  h.RunUntil(h.now + 500);
  h.player->Play();
  // Play resets the fade to full level, and the volumes sent at 120 ms after it are 100 again
  // despite the earlier SetVolume(10).
  EXPECT_EQ(h.player->FadeLevel(), 100);
  h.RunUntil(h.now + 119);
  h.Take();
  h.RunUntil(h.now + 1);
  EXPECT_EQ(h.TakeShort(), AllChannels(7, 100));

  h.Load(file);  // stops the piece that plays
  EXPECT_FALSE(h.player->Playing());
}

// Hands every message on to a recorder that outlives the player.
class ForwardingOut : public platform::MidiOut {
 public:
  // The player owns and destroys its output, so messages are passed on to a recorder the test
  // keeps, which can still be read after the player is gone.
  explicit ForwardingOut(RecordingMidiOut& to) : to_(to) {}
  void ShortMessage(uint32_t message) override { to_.ShortMessage(message); }
  void LongMessage(const uint8_t* bytes, size_t size) override { to_.LongMessage(bytes, size); }
  void Reset() override { to_.Reset(); }

 private:
  RecordingMidiOut& to_;
};

TEST(MidiPlay, DestroyingThePlayerStopsAndResetsTheOutput) {
  RecordingMidiOut recorder;
  {
    int64_t now = 0;
    TMidiPlayer player(std::make_unique<ForwardingOut>(recorder), [&now] { return now; }, false);
    const std::string file = MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).End(10)});
    player.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "t.mid");
    player.Play();
    recorder.Clear();
  }
  // 16 channels, each with sustain off and all notes off, as Stop sends; then the output is reset
  // once.
  EXPECT_EQ(recorder.Messages().size(), 32u);  // sustain and notes off on every channel
  EXPECT_EQ(recorder.ResetCount(), 1);
}

TEST(MidiPlay, TheRealTimerPlaysAndStopsCleanly) {
  auto out = std::make_unique<RecordingMidiOut>();
  RecordingMidiOut* recorder = out.get();
  // Built with the output alone, this player runs on its own timer and real time, not the
  // harness's clock.
  auto player = std::make_unique<TMidiPlayer>(std::move(out));
  const std::string file = MidiFile(480, {MidiTrack().NoteOn(0, 0, 60, 100).End(10)});
  player->LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "t.mid");
  player->Play();
  // A generous bound: the piece takes about 150 ms, far longer on a loaded machine or under a sanitizer.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !player->Looped() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(player->Looped());
  bool sawNote = false;
  for (const auto& m : recorder->Messages()) sawNote = sawNote || (!m.isLong && m.shortMessage == Msg(0x90, 60, 100));
  EXPECT_TRUE(sawNote);
  // Loading again while the timer runs never leaves it reading freed events.
  for (int i = 0; i < 20; ++i) {
    player->LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "t.mid");
    player->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Destroying the player while its timer runs is the last thing checked; it must end without a
  // crash.
  player.reset();
}

}  // namespace
}  // namespace kestrel
