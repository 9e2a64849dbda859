// The sequencer through FluidSynth into the headless mixer, the silent output
// without a SoundFont, and MIDI music through the audio dispatcher.
#include <gtest/gtest.h>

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
  TMidiPlayer player(platform::OpenFluidSynthMidiOut(device.GetMixer(), platform::SoundFontCandidates()),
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
    for (int i = 0; i < 200 && cadenza.GetMusicPosition() < 100; ++i) {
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
