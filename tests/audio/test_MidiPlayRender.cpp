// The sequencer through FluidSynth into the headless mixer, the silent output
// without a SoundFont, and MIDI music through the audio dispatcher.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/Cadenza.h"
#include "audio/MidiPlay.h"
#include "fixtures/MidiFiles.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "platform/AudioDevice.h"
#include "platform/MidiOut.h"

namespace kestrel {
namespace {

using test::MidiFile;
using test::MidiTrack;

bool HaveSoundFont() {
  for (const std::string& candidate : platform::SoundFontCandidates()) {
    if (std::filesystem::is_regular_file(candidate)) return true;
  }
  return false;
}

// Half a second of a piano note at 120 beats a minute.
std::string ShortPiece() {
  return MidiFile(480, {MidiTrack().Program(0, 0, 0).NoteOn(0, 0, 60, 110).NoteOn(0, 0, 64, 110)
                            .NoteOff(480, 0, 60).NoteOff(0, 0, 64).End(480)});
}

TEST(MidiRender, FluidSynthPlaysAGeneratedFileIntoTheMixer) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  platform::HeadlessAudioDevice device(48000);
  int64_t now = 0;
  TMidiPlayer player(platform::OpenFluidSynthMidiOut(device.GetMixer(), platform::SoundFontCandidates(),
                                                     [&now] { return now * 1000; }),
                     [&now] { return now; }, false);
  const std::string file = ShortPiece();
  player.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "piece.mid");
  player.Play();

  // One timer period, then one millisecond of sound, as the two threads would.
  std::vector<int16_t> startUp;
  std::vector<int16_t> music;
  for (now = 1; now <= 640; ++now) {
    player.TimerTick();
    const std::vector<int16_t> block = device.Pull(48);
    (now < 140 ? startUp : music).insert((now < 140 ? startUp : music).end(), block.begin(), block.end());
  }
  EXPECT_EQ(test::Rms(startUp, 0, 1), 0.0);  // nothing sounds during the start-up sequence
  EXPECT_GT(test::Rms(music, 0, 2), 300.0);  // left
  EXPECT_GT(test::Rms(music, 1, 2), 300.0);  // right
  player.Stop();
}

// The sound of notes sent to FluidSynth at given clock times, as the audio
// thread would pull it: one 1024-frame block at each multiple of 1024 frames
// of the clock, the messages sent in between.
struct TimedNote {
  int64_t sentUs;
  int channel;
};
std::vector<int16_t> RenderNotes(const std::vector<TimedNote>& notes, int blocks) {
  constexpr uint32_t kRate = 48000;
  platform::HeadlessAudioDevice device(kRate);
  int64_t nowUs = 0;
  auto out = platform::OpenFluidSynthMidiOut(device.GetMixer(), platform::SoundFontCandidates(),
                                             [&nowUs] { return nowUs; });
  std::vector<int16_t> sound;
  size_t next = 0;
  for (int block = 0; block < blocks; ++block) {
    const int64_t pulledUs = static_cast<int64_t>(block) * platform::kDeviceBlockFrames * 1000000 / kRate;
    for (; next < notes.size() && notes[next].sentUs <= pulledUs; ++next) {
      nowUs = notes[next].sentUs;
      out->ShortMessage(static_cast<uint32_t>(0x90 | notes[next].channel) | (60u << 8) | (127u << 16));
    }
    nowUs = pulledUs;
    const std::vector<int16_t> part = device.Pull(platform::kDeviceBlockFrames);
    sound.insert(sound.end(), part.begin(), part.end());
  }
  return sound;
}

// The first frame at which `sound` (minus `without`, when given) is audible.
int64_t Onset(const std::vector<int16_t>& sound, const std::vector<int16_t>* without) {
  for (size_t i = 0; i < sound.size(); ++i) {
    const int difference = sound[i] - (without ? (*without)[i] : 0);
    if (difference > 64 || difference < -64) return static_cast<int64_t>(i / 2);
  }
  return -1;
}

TEST(MidiRender, NotesSentFiveMillisecondsApartSoundFiveMillisecondsApart) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  // The same piano note on two channels, the second 5 ms after the first,
  // at several places within the device's 21.3 ms blocks. Each note is
  // found alone: the first in the sound of the first note only, the second
  // as the difference the second note makes.
  for (const int64_t firstUs : {40000, 45000, 50000, 57000, 61300}) {
    SCOPED_TRACE(firstUs);
    const std::vector<int16_t> first = RenderNotes({{firstUs, 0}}, 12);
    const std::vector<int16_t> both = RenderNotes({{firstUs, 0}, {firstUs + 5000, 1}}, 12);
    const int64_t onsetFirst = Onset(first, nullptr);
    const int64_t onsetSecond = Onset(both, &first);
    ASSERT_GE(onsetFirst, 0);
    ASSERT_GE(onsetSecond, 0);
    EXPECT_NEAR(onsetSecond - onsetFirst, 240, 48);  // 5 ms +- 1 ms at 48 kHz
    // A note sounds one device block after it was sent: never earlier than
    // the synthesizer's 64-frame step allows, and later only by the piano's
    // attack (about 70 frames to pass the threshold).
    const int64_t due = firstUs * 48 / 1000 + 1024;
    EXPECT_GE(onsetFirst, due - 32);
    EXPECT_LE(onsetFirst, due + 32 + 128);
  }
}

// An organ note held 300 ms, sent as the sequencer would while the SoundFont
// loads in the background: once the SoundFont is in, the note sounds whole
// and is let go 300 ms later, not started and stopped in one breath.
TEST(MidiRender, APieceStartedWhileTheSoundFontLoadsPlaysWholeWithItsTiming) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  platform::HeadlessAudioDevice device(48000);
  int64_t nowUs = 0;
  auto out = platform::OpenFluidSynthMidiOut(device.GetMixer(), platform::SoundFontCandidates(),
                                             [&nowUs] { return nowUs; }, platform::SoundFontLoad::kInBackground);
  std::vector<int16_t> sound;
  int64_t onset = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int step = 0; onset < 0 || static_cast<int64_t>(sound.size() / 2) < onset + 48 * 800; ++step) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the SoundFont never sounded";
    nowUs = int64_t{step} * 1000;
    if (step == 0) {
      out->ShortMessage(0x10C0);             // program 16, an organ: it holds its level
      out->ShortMessage(0x7F3C90);           // note 60 on
    }
    if (step == 300) out->ShortMessage(0x003C80);  // note 60 off
    const std::vector<int16_t> block = device.Pull(48);
    sound.insert(sound.end(), block.begin(), block.end());
    if (onset < 0) {
      onset = Onset(sound, nullptr);
      // Silence while the SoundFont loads: give the loader time in real time.
      if (onset < 0 && step > 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const auto window = [&](int64_t fromMs, int64_t toMs) {
    return std::vector<int16_t>(sound.begin() + (onset + 48 * fromMs) * 2, sound.begin() + (onset + 48 * toMs) * 2);
  };
  const double held = test::Rms(window(50, 250), 0, 2);
  const double released = test::Rms(window(500, 700), 0, 2);
  EXPECT_GT(held, 800.0) << "released " << released;  // about 1700 held, 170 when let go at once
  EXPECT_LT(released, held / 4) << "held " << held;
}

// Presets are chosen only as a piece needs them: after a General MIDI reset,
// a note on a channel that was given no program still sounds with the
// channel's default (the drum kit on channel 10), and so does a note after
// the output's own reset.
TEST(MidiRender, ChannelsWithoutAProgramPlayTheirDefaultPreset) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  for (const int channel : {0, 9}) {
    SCOPED_TRACE(channel);
    platform::HeadlessAudioDevice device(48000);
    auto out = platform::OpenFluidSynthMidiOut(device.GetMixer(), platform::SoundFontCandidates());
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    out->LongMessage(gmOn, sizeof gmOn);
    out->ShortMessage(static_cast<uint32_t>(0x90 | channel) | (38u << 8) | (120u << 16));  // a snare on the drums
    EXPECT_GT(test::Rms(device.Pull(9600), 0, 2), 300.0);
    out->Reset();
    device.Pull(480);  // the rest of the synthesizer's block already rendered
    EXPECT_LT(test::Rms(device.Pull(4800), 0, 2), 10.0);  // the reset silenced the note
    out->ShortMessage(static_cast<uint32_t>(0x90 | channel) | (38u << 8) | (120u << 16));
    EXPECT_GT(test::Rms(device.Pull(9600), 0, 2), 300.0);
  }
}

TEST(MidiRender, WithoutASoundFontTheOutputIsSilentAndSaysWhyOnce) {
  platform::HeadlessAudioDevice device(48000);
  testing::internal::CaptureStderr();
  auto out = platform::OpenFluidSynthMidiOut(device.GetMixer(), {"/nonexistent/kestrel-test.sf2"});
  auto again = platform::OpenFluidSynthMidiOut(device.GetMixer(), {"/nonexistent/kestrel-test.sf2"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("MIDI music is silent"), std::string::npos) << said;
  EXPECT_NE(said.find("/nonexistent/kestrel-test.sf2"), std::string::npos) << said;
  EXPECT_EQ(said.find("silent"), said.rfind("silent")) << "said more than once: " << said;

  out->ShortMessage(0x7F3C90);
  const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  out->LongMessage(reset, sizeof reset);
  out->Reset();
  EXPECT_EQ(test::Rms(device.Pull(4800), 0, 1), 0.0);
}

TEST(MidiRender, KestrelSoundfontIsTriedBeforeDebiansSoundFont) {
  {
    test::ScopedEnv env("KESTREL_SOUNDFONT", "/opt/fonts/mine.sf2");
    EXPECT_EQ(platform::SoundFontCandidates(),
              (std::vector<std::string>{"/opt/fonts/mine.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}));
  }
  test::ScopedEnv empty("KESTREL_SOUNDFONT", "");
  EXPECT_EQ(platform::SoundFontCandidates(), std::vector<std::string>{"/usr/share/sounds/sf2/FluidR3_GM.sf2"});
}

TEST(MidiRender, TheDispatcherPlaysMidiMusicInTicks) {
  KESTREL_REQUIRE(HaveSoundFont(), "no General MIDI SoundFont installed");
  platform::SetAudioDeviceFactory([] { return std::make_unique<platform::HeadlessAudioDevice>(48000); });
  test::TempFolder folder;
  const std::string song = folder.Write("song.mid", ShortPiece());
  {
    TAudioCadenza cadenza;
    ASSERT_TRUE(cadenza.OpenMidi());
    ASSERT_TRUE(cadenza.PlayMusic(song));
    EXPECT_TRUE(cadenza.IsMusicPlaying());
    EXPECT_TRUE(cadenza.SetMusicVolume(80));
    EXPECT_TRUE(cadenza.SetMusicTempo(150));
    EXPECT_TRUE(cadenza.SetMusicBalance(30));
    EXPECT_TRUE(cadenza.FadeInMusic(100));
    // A generous bound: 100 ticks take about 150 ms after the start-up sequence.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         cadenza.GetMusicPosition() < 100 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(cadenza.GetMusicPosition(), 100);  // ticks, not seconds
    EXPECT_TRUE(cadenza.StopMusic());
    EXPECT_FALSE(cadenza.IsMusicPlaying());
    EXPECT_EQ(cadenza.GetMusicPosition(), 0);
    // A truncated MIDI file is refused without disturbing the player.
    EXPECT_FALSE(cadenza.PlayMusic(folder.Write("bad.mid", std::string("MThd\0\0\0\6", 8))));
  }
  platform::SetAudioDeviceFactory(nullptr);
}

}  // namespace
}  // namespace kestrel
