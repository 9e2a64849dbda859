// The audio dispatcher and the flat Cadenza functions on a headless device:
// choosing the music player, sound channels with reservation and reuse, and
// the never-raising flat layer.
#include "audio/Cadenza.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "platform/AudioPump.h"
#include "platform/MidiOut.h"

namespace kestrel {
namespace {

using test::PcmWave;
using test::Sine;

// Every WAV player made in these tests mixes into a headless device; MIDI
// music goes to a silent output (the sequencer's sound is tested on its own).
class CadenzaTest : public testing::Test {
 protected:
  CadenzaTest() {
    platform::SetAudioDeviceFactory([] { return std::make_unique<platform::HeadlessAudioDevice>(48000); });
    platform::SetMidiOutFactory([] { return std::make_unique<platform::SilentMidiOut>(); });
  }
  ~CadenzaTest() override {
    CadenzaFinalize();
    platform::SetMidiOutFactory(nullptr);
    platform::SetAudioDeviceFactory(nullptr);
  }

  // A short sound (0.1 s at 48 kHz) written under `name`; returns its path.
  std::string Sound(const std::string& name, size_t frames = 4800) {
    return folder_.Write(name, PcmWave(1, 48000, 16, Sine(frames, 48000, 480, 8000)));
  }
  platform::HeadlessAudioDevice& Device(TAudioCadenza& cadenza) {
    return static_cast<platform::HeadlessAudioDevice&>(cadenza.WavePlayer()->Device());
  }

  test::TempFolder folder_;
};

TEST_F(CadenzaTest, MusicIsChosenByContentThenByMp3Extension) {
  TAudioCadenza cadenza;
  ASSERT_TRUE(cadenza.OpenWave());
  EXPECT_TRUE(cadenza.OpenMidi());

  const std::string wavAsMidi = Sound("theme.mid");
  EXPECT_TRUE(cadenza.PlayMusic(wavAsMidi));
  EXPECT_TRUE(cadenza.IsMusicPlaying());
  EXPECT_EQ(cadenza.WavePlayer()->MusicBuffer().FileName(), wavAsMidi);
  EXPECT_TRUE(cadenza.WavePlayer()->MusicBuffer().Buffer(0)->IsLooping());
  EXPECT_FALSE(cadenza.IsMusicLooped());  // WAV music has no looped flag

  struct Case {
    const char* what;
    std::string file;
  };
  const Case refused[] = {
      {"a MIDI file cut after its header", folder_.Write("song.mid", std::string("MThd\0\0\0\6", 8))},
      {"an MP3 file with a header and no frames", folder_.Write("song.MP3", "ID3\3\0\0\0\0")},
      {"an MP3 without its extension", folder_.Write("song.bin", "ID3\3\0\0\0\0")},
      {"a file of three bytes", folder_.Write("short.wav", "RIF")},
      {"a missing file", folder_.Path() + "missing.wav"},
      {"a folder", folder_.Path()},
      {"no name", ""},
      {"a broken WAV", folder_.Write("bad.wav", "RIFF\4\0\0\0WAVE")},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(cadenza.PlayMusic(c.file)) << c.what;
    EXPECT_FALSE(cadenza.IsMusicPlaying()) << c.what;  // every attempt stops the music first
  }
}

TEST_F(CadenzaTest, MusicControlsReachTheWavMusicBuffer) {
  TAudioCadenza cadenza;
  ASSERT_TRUE(cadenza.OpenWave());
  ASSERT_TRUE(cadenza.PlayMusic(Sound("m.wav", 96000)));
  EXPECT_TRUE(cadenza.SetMusicVolume(100));
  EXPECT_TRUE(cadenza.SetMusicTempo(50));
  EXPECT_TRUE(cadenza.SetMusicBalance(0));
  const TWaveBuffer& music = cadenza.WavePlayer()->MusicBuffer();
  for (int i = 0; i < TWaveBuffer::kBufferCount; ++i) {
    EXPECT_EQ(music.Buffer(i)->GetFrequency(), 24000u);
    EXPECT_EQ(music.Buffer(i)->GetPan(), -3000);
  }
  Device(cadenza).Pull(48000);  // one second at half speed: half a second of the file
  EXPECT_EQ(cadenza.GetMusicPosition(), 0);
  Device(cadenza).Pull(96000);  // 1.5 s of the file
  EXPECT_EQ(cadenza.GetMusicPosition(), 1);
  EXPECT_TRUE(cadenza.FadeOutMusic(0));
  EXPECT_EQ(music.FadeLevel(0), 0);
  EXPECT_TRUE(cadenza.StopMusic());
  EXPECT_FALSE(cadenza.IsMusicPlaying());
  EXPECT_EQ(cadenza.GetMusicPosition(), 0);
}

TEST_F(CadenzaTest, PreloadedSoundsPlayFromTheirChannel) {
  TAudioCadenza cadenza;
  EXPECT_TRUE(cadenza.LoadSound("anything.wav"));  // true even without a WAV player
  EXPECT_EQ(cadenza.AllocChannel(), -1);
  ASSERT_TRUE(cadenza.OpenWave());

  const std::string cursor = Sound("cursor.wav");
  EXPECT_TRUE(cadenza.LoadSound(cursor));
  EXPECT_EQ(cadenza.FindReservedSound(cursor), 0);
  EXPECT_TRUE(cadenza.IsReserved(0));
  EXPECT_TRUE(cadenza.PlaySound(cursor, 100, 100, 50));
  EXPECT_TRUE(cadenza.WavePlayer()->GetChannel(0).IsPlaying());
  EXPECT_EQ(cadenza.FindSound(cursor), 0);

  const std::string other = Sound("other.wav");
  EXPECT_TRUE(cadenza.PlaySound(other, 100, 100, 50));
  EXPECT_EQ(cadenza.FindSound(other), 1);

  EXPECT_TRUE(cadenza.ReleaseSound(folder_.Path() + "never.wav"));  // never loaded: nothing changes
  EXPECT_TRUE(cadenza.IsReserved(0));
  EXPECT_TRUE(cadenza.ReleaseSound(cursor));
  EXPECT_FALSE(cadenza.IsReserved(0));
  EXPECT_EQ(cadenza.FindSound(cursor), 0);  // the channel keeps its file

  EXPECT_FALSE(cadenza.PlaySound(folder_.Path() + "missing.wav", 100, 100, 50));
  EXPECT_TRUE(cadenza.StopSounds());
  for (int c = 0; c < TAudioCadenza::kSoundChannelCount; ++c) {
    EXPECT_FALSE(cadenza.WavePlayer()->GetChannel(c).IsPlaying());
  }
}

TEST_F(CadenzaTest, FullChannelsHandOutTheNextOneRoundRobin) {
  TAudioCadenza cadenza;
  ASSERT_TRUE(cadenza.OpenWave());
  // Four reserved, twelve playing long sounds: every channel is busy.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(cadenza.LoadSound(Sound("r" + std::to_string(i) + ".wav")));
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(cadenza.PlaySound(Sound("p" + std::to_string(i) + ".wav", 48000), 100, 100, 50));
  }
  EXPECT_EQ(cadenza.LastChannel(), 15);
  const std::string fresh = Sound("fresh.wav", 48000);
  EXPECT_TRUE(cadenza.PlaySound(fresh, 100, 100, 50));
  EXPECT_EQ(cadenza.FindSound(fresh), 0);  // (15 + 1) mod 16: a reserved channel, replaced
  EXPECT_TRUE(cadenza.IsReserved(0));      // and it keeps its flag
  const std::string next = Sound("next.wav", 48000);
  EXPECT_TRUE(cadenza.PlaySound(next, 100, 100, 50));
  EXPECT_EQ(cadenza.FindSound(next), 1);

  // Once a channel is free again, it is chosen first.
  cadenza.WavePlayer()->GetChannel(9).Stop();
  EXPECT_EQ(cadenza.AllocChannel(), 9);
}

TEST_F(CadenzaTest, ClosingTheWaveOutputForgetsReservations) {
  TAudioCadenza cadenza;
  ASSERT_TRUE(cadenza.OpenWave());
  ASSERT_TRUE(cadenza.LoadSound(Sound("a.wav")));
  ASSERT_TRUE(cadenza.LoadSound(Sound("b.wav")));
  EXPECT_TRUE(cadenza.CloseWave());
  EXPECT_EQ(cadenza.WavePlayer(), nullptr);
  EXPECT_TRUE(cadenza.StopSounds());
  ASSERT_TRUE(cadenza.OpenWave());
  for (int c = 0; c < TAudioCadenza::kSoundChannelCount; ++c) EXPECT_FALSE(cadenza.IsReserved(c));
  EXPECT_EQ(cadenza.AllocChannel(), 0);
}

TEST_F(CadenzaTest, FlatFunctionsNeedAnInstanceAndNeverRaise) {
  EXPECT_FALSE(CadenzaPlayMusic("x.wav"));
  EXPECT_FALSE(CadenzaStopSounds());
  EXPECT_FALSE(CadenzaFinalize());
  EXPECT_EQ(CadenzaGetMusicPosition(), 0);

  ASSERT_TRUE(CadenzaInitialize());
  TAudioCadenza* first = CadenzaInstance;
  EXPECT_FALSE(CadenzaInitialize());
  EXPECT_EQ(CadenzaInstance, first);
  EXPECT_TRUE(CadenzaOpenMidi());
  EXPECT_TRUE(CadenzaOpenWave());
  EXPECT_FALSE(CadenzaPlayMusic(nullptr));
  EXPECT_FALSE(CadenzaPlaySound(nullptr, 100, 100, 50));

  const std::string music = Sound("music.wav", 48000);
  EXPECT_TRUE(CadenzaPlayMusic(music.c_str()));
  EXPECT_TRUE(CadenzaSetMusicVolume(100));
  // The platform's audio pump drives the fade, as the frame wait does.
  auto& device = static_cast<platform::HeadlessAudioDevice&>(CadenzaInstance->WavePlayer()->Device());
  int64_t now = 0;
  CadenzaInstance->WavePlayer()->SetClock([&now] { return now; });
  EXPECT_TRUE(CadenzaFadeOutMusic(200));
  EXPECT_TRUE(CadenzaFadeOutMusic(200));  // ignored: already fading out
  now = 250;
  platform::PumpAudio();
  EXPECT_EQ(CadenzaInstance->WavePlayer()->MusicBuffer().FadeLevel(0), 0);
  EXPECT_EQ(test::Rms(device.Pull(480), 0, 1), 0.0);
  EXPECT_TRUE(CadenzaIsMusicPlaying());
  EXPECT_FALSE(CadenzaIsMusicLooped());
  EXPECT_TRUE(CadenzaFadeInMusic(0));
  EXPECT_TRUE(CadenzaSetMusicTempo(100));
  EXPECT_TRUE(CadenzaSetMusicBalance(50));
  EXPECT_TRUE(CadenzaStopMusic());

  const std::string sound = Sound("se.wav");
  EXPECT_TRUE(CadenzaLoadSound(sound.c_str()));
  EXPECT_TRUE(CadenzaPlaySound(sound.c_str(), 80, 100, 50));
  EXPECT_TRUE(CadenzaReleaseSound(sound.c_str()));
  EXPECT_TRUE(CadenzaCloseWave());
  EXPECT_FALSE(CadenzaPlaySound(sound.c_str(), 80, 100, 50));
  EXPECT_TRUE(CadenzaFinalize());
  EXPECT_EQ(CadenzaInstance, nullptr);
  platform::PumpAudio();  // no pump left behind
}

TEST(ExpandFileNameTest, MakesRelativeNamesAbsolute) {
  EXPECT_EQ(ExpandFileName(""), "");
  EXPECT_EQ(ExpandFileName("/a/b/../c.wav"), "/a/c.wav");
  const std::string relative = ExpandFileName("Sound/x.wav");
  EXPECT_EQ(relative.front(), '/');
  EXPECT_NE(relative.find("/Sound/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
