// WAV playback on the headless device: the RIFF parser's rules and hostile
// files, levels, tempo, the four rotating voices, fades driven by the pump,
// and MS ADPCM compared with an independent encoder's own decode.
#include "audio/WavePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "platform/Files.h"

namespace kestrel {
namespace {

using test::Le16;
using test::Le32;
using test::PcmFormatBody;
using test::PcmWave;
using test::RiffWave;
using test::Rms;
using test::Sine;

// A WAV player on a headless device with a clock the test moves.
class WavePlayerTest : public testing::Test {
 protected:
  // The device runs at 48000 frames per second. The clock lambda reads now_ on every call, so a
  // test moves time by changing now_ and nothing else.
  WavePlayerTest() {
    auto device = std::make_unique<platform::HeadlessAudioDevice>(48000);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // player owns the device, so device_ is valid only while player_ lives.
    device_ = device.get();
    player_ = std::make_unique<TWavePlayer>(std::move(device));
    player_->SetClock([this] { return now_; });
  }

  // Stores the bytes under name in the temporary folder and returns what folder_.Write returns,
  // which the tests then pass to LoadFromFile.
  std::string Write(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }

  test::TempFolder folder_;
  // Time the player sees through SetClock. The fade test advances it in the same units as the fade
  // durations, and the levels follow in proportion.
  int64_t now_ = 1000;
  // Not owned. Members are destroyed in reverse order, so player_ and its device go before folder_
  // and its files.
  platform::HeadlessAudioDevice* device_ = nullptr;
  std::unique_ptr<TWavePlayer> player_;
};

// Adapts a std::string holding raw file bytes to the pointer and size form ParseWaveFile takes.
void Parse(const std::string& file, TWaveData& wave) {
  ParseWaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), wave);
}

TEST(WaveParserTest, HostileFilesAreRejectedQuickly) {
  const std::string fmt = PcmFormatBody(1, 22050, 16);
  const std::string data(8, '\0');
  // Format tag 2 with 1 channel, 22050 Hz, block align 256, 4 bits per sample and an extra size of
  // 32. That is 2 bytes of samples per block (500), 2 bytes of coefficient count (7) and 7 pairs
  // of 16-bit coefficients.
  std::string adpcmFmt = Le16(2) + Le16(1) + Le32(22050) + Le32(11155) + Le16(256) + Le16(4) + Le16(32) +
                         Le16(500) + Le16(7);
  // Fourteen zero words are the seven coefficient pairs, giving the 2 + 2 + 28 = 32 extra bytes
  // declared above.
  for (int i = 0; i < 14; ++i) adpcmFmt += Le16(0);
  std::string threeChannelAdpcm = adpcmFmt;
  // Byte 2 is the low byte of the channel count, which follows the two-byte format tag.
  threeChannelAdpcm[2] = 3;
  struct Case {
    const char* what;
    std::string file;
    bool acm;  // EAcmError rather than EInvalidWaveFile
  };
  // The lengths 0xFFFFFFFF and 0xFFFFFFF0 are large enough to wrap a 32-bit offset when added to
  // it, so those cases catch a length that is not checked against the bytes left. substr(0, 22)
  // keeps the ADPCM count of seven coefficients but drops all of them. Only the three-channel
  // ADPCM case expects EAcmError.
  const Case cases[] = {
      {"empty", "", false},
      {"RIFF header only", "RIFF", false},
      {"not WAVE", "RIFF" + Le32(4) + "AVI ", false},
      {"no chunks", RiffWave({}), false},
      {"fmt shorter than 16 bytes", RiffWave({{"fmt ", fmt.substr(0, 14)}, {"data", data}}), false},
      {"format tag 85", RiffWave({{"fmt ", Le16(85) + fmt.substr(2)}, {"data", data}}), false},
      {"no data chunk", RiffWave({{"fmt ", fmt}}), false},
      {"data before fmt only", RiffWave({{"data", data}, {"fmt ", fmt}}), false},
      {"data longer than the file", RiffWave({{"fmt ", fmt}}) + "data" + Le32(100) + data, false},
      {"fmt longer than the file", "RIFF" + Le32(100) + "WAVEfmt " + Le32(0xFFFFFFFF) + fmt, false},
      {"chunk skip past the end", RiffWave({{"fmt ", fmt}}) + "LIST" + Le32(0xFFFFFFF0) + data, false},
      {"odd chunk misaligns the parse", RiffWave({{"fmt ", fmt}, {"junk", "abc"}}) + "\0data" + Le32(8) + data,
       false},
      {"zero bytes per second", RiffWave({{"fmt ", PcmFormatBody(1, 22050, 16, 0) .replace(8, 4, Le32(0))},
                                          {"data", data}}),
       false},
      {"ADPCM fmt without coefficients", RiffWave({{"fmt ", adpcmFmt.substr(0, 22)}, {"data", data}}), false},
      {"ADPCM with three channels", RiffWave({{"fmt ", threeChannelAdpcm}, {"data", data}}), true},
  };
  // For every non-ACM case, the parse must throw EInvalidWaveFile with this exact text. Any other
  // exception type escapes the loop and fails the test, and returning normally is reported as
  // "accepted".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWaveData wave;
    if (c.acm) {
      EXPECT_THROW(Parse(c.file, wave), EAcmError);
    } else {
      try {
        Parse(c.file, wave);
        ADD_FAILURE() << "accepted";
      } catch (const EInvalidWaveFile& e) {
        EXPECT_STREQ(e.what(), "Invalid wave file");
      }
    }
  }
}

// Two extra bytes after the 16-byte PCM fmt body, plus chunks before fmt, between fmt and data and
// after data, must all be passed over.
TEST(WaveParserTest, SkipsOtherChunksBeforeAndAfterFmt) {
  // Two 16-bit samples, 1000 and -1000, stored little-endian as the data chunk's four bytes.
  const std::string samples = Le16(1000) + Le16(static_cast<uint16_t>(-1000));
  TWaveData wave;
  Parse(RiffWave({{"junk", "1234"}, {"fmt ", PcmFormatBody(2, 44100, 16) + "xx"}, {"LIST", "INFOabcd"},
                  {"data", samples}, {"tail", "z"}}),
        wave);
  EXPECT_EQ(wave.Format.channels, 2);
  EXPECT_EQ(wave.Format.samplesPerSecond, 44100u);
  EXPECT_EQ(wave.Format.bitsPerSample, 16);
  // 44100 frames per second times 2 channels times 2 bytes gives 176400.
  EXPECT_EQ(wave.BytesPerSecond, 176400u);
  // The samples come back as the data chunk's bytes unchanged, and the "tail" chunk after data
  // adds nothing.
  EXPECT_EQ(std::string(wave.Samples.begin(), wave.Samples.end()), samples);
}

TEST_F(WavePlayerTest, VolumeAndBalanceMapToDecibels) {
  struct Case {
    int32_t volume;
    int32_t balance;
    double left;
    double right;
  };
  const Case cases[] = {
      {100, 50, 1.0, 1.0},
      {50, 50, 0.1334, 0.1334},   // (50 * 100 div 100) * 35 - 3500 = -17.5 dB
      {100, 0, 1.0, 0.0316},      // balance 0: pan -3000
      {100, 100, 0.0316, 1.0},
      {0, 50, 0.0, 0.0},
  };
  // 9600 mono frames at 48000 Hz last 0.2 s, more than the 4800 frames pulled per case, so each
  // measurement sees sound throughout.
  const std::string path = Write("tone.wav", PcmWave(1, 48000, 16, Sine(9600, 48000, 480, 12000)));
  TWaveBuffer& buffer = player_->MusicBuffer();
  buffer.LoadFromFile(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " balance " << c.balance);
    // Arguments are volume, tempo, balance and loop. Stopping after each pull makes the next case
    // start from the beginning of the sound.
    buffer.Play(c.volume, 100, c.balance, false);
    // The device returns interleaved stereo, which is why Rms reads offset 0 or 1 with stride 2.
    const std::vector<int16_t> out = device_->Pull(4800);
    buffer.Stop();
    // A sine with peak 12000 has an RMS of 12000/√2, so each ratio below is the linear gain of
    // that side.
    const double full = 12000 / std::sqrt(2.0);
    EXPECT_NEAR(Rms(out, 0, 2) / full, c.left, 0.003);
    EXPECT_NEAR(Rms(out, 1, 2) / full, c.right, 0.003);
  }
}

TEST_F(WavePlayerTest, TempoChangesFrequencyOnTheChosenVoices) {
  const std::string path44 = Write("a.wav", PcmWave(1, 44100, 16, std::vector<int16_t>(441, 100)));
  const std::string path22 = Write("b.wav", PcmWave(2, 22050, 8, std::vector<int16_t>(441, 100)));
  TWaveBuffer& buffer = player_->MusicBuffer();
  buffer.LoadFromFile(path44);
  buffer.SetTempo(TWaveBuffer::kAllBuffers, 200);
  // kAllBuffers applies tempo to every voice: 44100 × 200 / 100 = 88200.
  for (int i = 0; i < TWaveBuffer::kBufferCount; ++i) EXPECT_EQ(buffer.Buffer(i)->GetFrequency(), 88200u);
  buffer.LoadFromFile(path22);
  // 22050 × 1 / 100 = 220.5, which becomes 220. The reload has put voice 1 back at the file's own
  // 22050.
  buffer.SetTempo(2, 1);
  EXPECT_EQ(buffer.Buffer(2)->GetFrequency(), 220u);
  EXPECT_EQ(buffer.Buffer(1)->GetFrequency(), 22050u);
  // Tempo 0 gives the same 220 as tempo 1.
  buffer.SetTempo(1, 0);
  EXPECT_EQ(buffer.Buffer(1)->GetFrequency(), 220u);
  // 22050 × 1000000 / 100 would be far above the 100000 the frequency is held to.
  buffer.SetTempo(0, 1000000);
  EXPECT_EQ(buffer.Buffer(0)->GetFrequency(), 100000u);
}

TEST_F(WavePlayerTest, TempoTwoHundredPlaysTwiceAsFast) {
  // 0.1 s of sound: 4800 output frames at tempo 100, 2400 at tempo 200.
  const std::string path = Write("s.wav", PcmWave(1, 22050, 16, Sine(2205, 22050, 441, 8000)));
  // Channels must exist before GetChannel, which otherwise throws (see the failed-load test).
  player_->SetChannelCount(2);
  player_->GetChannel(0).LoadFromFile(path);
  player_->GetChannel(1).LoadFromFile(path);
  player_->GetChannel(0).Play(100, 100, 50, false);
  player_->GetChannel(1).Play(100, 200, 50, false);
  // At tempo 200 the 0.1 s sound lasts 2400 output frames. So it is still playing after 2350 and
  // stopped after 2450, while the tempo-100 channel needs 4800.
  device_->Pull(2350);
  EXPECT_TRUE(player_->GetChannel(1).IsPlaying());
  device_->Pull(100);
  EXPECT_FALSE(player_->GetChannel(1).IsPlaying());
  EXPECT_TRUE(player_->GetChannel(0).IsPlaying());
  device_->Pull(2400);
  EXPECT_FALSE(player_->GetChannel(0).IsPlaying());
}

TEST_F(WavePlayerTest, PlaysRotateOverTheFourVoices) {
  const std::string path = Write("s.wav", PcmWave(1, 48000, 16, Sine(4800, 48000, 480, 8000)));
  TWaveBuffer& buffer = player_->MusicBuffer();
  // With nothing loaded, Play neither starts a voice nor advances the rotation.
  buffer.Play(100, 100, 50, false);  // nothing loaded: nothing happens
  EXPECT_EQ(buffer.NextBuffer(), 0);
  buffer.LoadFromFile(path);
  for (int i = 0; i < 4; ++i) {
    buffer.Play(100, 100, 50, false);
    // Each later voice starts 100 frames after the one before it.
    device_->Pull(100);
  }
  EXPECT_EQ(buffer.NextBuffer(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(buffer.Buffer(i)->IsPlaying()) << i;
  // Positions are in bytes, at 2 per mono 16-bit frame. Voice 0 has run 400 frames (800 bytes) and
  // voice 3 has run 100.
  EXPECT_EQ(buffer.Buffer(0)->GetCurrentPosition(), 400u * 2);
  EXPECT_EQ(buffer.Buffer(3)->GetCurrentPosition(), 100u * 2);
  // The rotation index wrapped to 0, so voice 0 is rewound. Voice 1 keeps its 300 frames.
  buffer.Play(100, 100, 50, false);  // the fifth play restarts the oldest voice
  EXPECT_EQ(buffer.Buffer(0)->GetCurrentPosition(), 0u);
  EXPECT_EQ(buffer.Buffer(1)->GetCurrentPosition(), 300u * 2);
  EXPECT_DOUBLE_EQ(buffer.GetPosition(), 0.0);  // the first playing voice is voice 0
  // 24000 frames are 0.5 s, well past the 0.1 s sound, so no voice is left playing and the
  // position reads 0.
  device_->Pull(24000);
  EXPECT_NEAR(buffer.GetPosition(), 0.0, 1e-9);  // all ended after 0.1 s
  EXPECT_FALSE(buffer.IsPlaying());
}

TEST_F(WavePlayerTest, FadesFollowTheClockThroughThePump) {
  const std::string path = Write("m.wav", PcmWave(1, 48000, 16, Sine(4800, 48000, 480, 8000)));
  TWaveBuffer& music = player_->MusicBuffer();
  music.LoadFromFile(path);
  music.Play(100, 100, 50, true);
  music.FadeOut(1000);
  EXPECT_EQ(music.FadeLevel(0), 100);
  now_ += 30;
  // Only 30 units have passed since the fade began, below the 50 needed for an update.
  player_->Pump();  // under 50 ms since the last update: nothing yet
  EXPECT_EQ(music.FadeLevel(0), 100);
  now_ += 470;
  player_->Pump();
  // 500 of 1000 have passed, so the level is half of 100.
  EXPECT_EQ(music.FadeLevel(0), 50);
  // A fade level maps to volume like Play's volume does: 50 × 35 - 3500 = -1750.
  EXPECT_EQ(music.Buffer(0)->GetVolume(), 50 * 35 - 3500);
  music.FadeOut(100);  // ignored while fading out
  now_ += 600;
  // The fade kept its 1000 duration. 1100 have now passed, so the level is 0.
  player_->Pump();
  EXPECT_EQ(music.FadeLevel(0), 0);
  // Level 0 gives -10000, not the -3500 the formula would give.
  EXPECT_EQ(music.Buffer(0)->GetVolume(), -10000);
  // The looping voice keeps playing at full attenuation and outputs exact zeros.
  const std::vector<int16_t> silent = device_->Pull(480);
  EXPECT_EQ(Rms(silent, 0, 1), 0.0);
  EXPECT_TRUE(music.IsPlaying());

  music.FadeIn(1000);
  now_ += 250;
  player_->Pump();
  // 250 of a 1000 fade-in give level 25.
  EXPECT_EQ(music.FadeLevel(0), 25);
  music.FadeOut(1000);  // a fade-out during a fade-in starts from full level
  EXPECT_EQ(music.FadeLevel(0), 100);
  // A zero duration jumps straight to the end level.
  music.FadeIn(0);
  EXPECT_EQ(music.FadeLevel(0), 100);
  music.FadeOut(0);
  EXPECT_EQ(music.FadeLevel(0), 0);
  music.FadeIn(-5);  // a negative time counts as 0
  // Checking voice 3 shows the immediate fade reaches voices other than voice 0.
  EXPECT_EQ(music.FadeLevel(3), 100);
}

TEST_F(WavePlayerTest, PositionCountsSecondsOfTheFirstPlayingVoice) {
  const std::string path = Write("m.wav", PcmWave(2, 22050, 16, Sine(22050, 22050, 441, 8000, 2)));
  TWaveBuffer& music = player_->MusicBuffer();
  music.LoadFromFile(path);
  music.Play(100, 100, 50, true);
  // 24000 output frames at 48000 are 0.5 s. The position is reported in seconds of the sound, not
  // in device frames, even though the file runs at 22050 Hz.
  device_->Pull(24000);
  EXPECT_NEAR(music.GetPosition(), 0.5, 0.001);
}

TEST_F(WavePlayerTest, FailedLoadsLeaveTheBufferEmpty) {
  TWaveBuffer& buffer = player_->MusicBuffer();
  buffer.LoadFromFile(Write("ok.wav", PcmWave(1, 22050, 16, std::vector<int16_t>(10, 1))));
  EXPECT_FALSE(buffer.FileName().empty());
  // The parser accepts this 24-bit fmt, and the device then refuses it with the bad-format error.
  const std::string wide = RiffWave({{"fmt ", PcmFormatBody(1, 22050, 24)}, {"data", std::string(6, '\0')}});
  try {
    buffer.LoadFromFile(Write("24bit.wav", wide));
    ADD_FAILURE() << "24-bit samples accepted";
  } catch (const EDirectSoundError& e) {
    EXPECT_STREQ(e.what(), "DirectSound Error(DSERR_BADFORMAT)");
  }
  // The failed load also discards the file loaded before it: no name and no voice 0.
  EXPECT_TRUE(buffer.FileName().empty());
  EXPECT_EQ(buffer.Buffer(0), nullptr);
  EXPECT_THROW(buffer.LoadFromFile(folder_.Path() + "missing.wav"), EFOpenError);
  // No channels were created in this fixture, so index 0 is out of range.
  EXPECT_THROW(player_->GetChannel(0), Exception);
}

TEST_F(WavePlayerTest, ChannelCountGrowsAndShrinks) {
  player_->SetChannelCount(16);
  EXPECT_EQ(player_->ChannelCount(), 16);
  player_->SetChannelCount(3);
  EXPECT_EQ(player_->ChannelCount(), 3);
  // A negative count ends with zero channels.
  player_->SetChannelCount(-4);
  EXPECT_EQ(player_->ChannelCount(), 0);
}

TEST_F(WavePlayerTest, MsAdpcmDecodesCloseToSoxsOwnDecode) {
  // Without sox the test is skipped rather than failed.
  KESTREL_REQUIRE(std::system("command -v sox >/dev/null 2>&1") == 0, "sox is not installed");
  const std::string dir = folder_.Path();
  for (const char* channels : {"1", "2"}) {
    SCOPED_TRACE(testing::Message() << channels << " channel(s)");
    // Makes 0.5 s of two sines at 22050 Hz, encodes them as MS ADPCM, then has sox decode that
    // back to 16-bit PCM as the reference.
    const std::string command = "cd '" + dir + "' && sox -n -r 22050 -c " + channels +
                                " -b 16 tone.wav synth 0.5 sine 440 sine 660 && sox tone.wav -e ms-adpcm adpcm.wav && "
                                "sox adpcm.wav -e signed-integer -b 16 ref.wav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TWaveBuffer& buffer = player_->MusicBuffer();
    buffer.LoadFromFile(dir + "adpcm.wav");
    // The voice holds 16-bit PCM, so the ADPCM is decoded before it reaches the device.
    EXPECT_EQ(buffer.Buffer(0)->Format().bitsPerSample, 16);
    // Turns the character '1' or '2' into the number 1 or 2.
    EXPECT_EQ(buffer.Buffer(0)->Format().channels, channels[0] - '0');

    std::vector<uint8_t> adpcm;
    std::vector<uint8_t> ref;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "adpcm.wav", adpcm));
    ASSERT_TRUE(platform::ReadWholeFile(dir + "ref.wav", ref));
    TWaveData ours;
    TWaveData theirs;
    ParseWaveFile(adpcm.data(), adpcm.size(), ours);
    ParseWaveFile(ref.data(), ref.size(), theirs);
    EXPECT_EQ(ours.Format.samplesPerSecond, 22050u);
    // Our decode may hold the padding samples of the last block beyond sox's length.
    ASSERT_GE(ours.Samples.size(), theirs.Samples.size());
    // 0.5 s × 22050 × 2 bytes is 22050 bytes for mono, so anything at or below 20000 means the
    // decode came out short.
    ASSERT_GT(theirs.Samples.size(), 20000u);
    int worst = 0;
    for (size_t i = 0; i + 1 < theirs.Samples.size(); i += 2) {
      // Builds each little-endian 16-bit sample from two bytes. The cast to int16_t restores the
      // sign before the difference is taken.
      const auto a = static_cast<int16_t>(ours.Samples[i] | (ours.Samples[i + 1] << 8));
      const auto b = static_cast<int16_t>(theirs.Samples[i] | (theirs.Samples[i + 1] << 8));
      worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace kestrel
