// MP3 music on a headless sound output: MP3 files made here by an independent
// encoder decode, loop and set Looped; fades, volume, balance and tempo reach
// what is heard; files that are not MP3 raise the DirectShow error.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/AudioCadenza.h"
#include "audio/MP3Player.h"
#include "fixtures/MediaFiles.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "graphics/GlimmerDraw.h"

namespace kestrel {
namespace {

constexpr uint32_t kRate = 48000;

// Interleaved stereo samples of one channel.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, size_t channel) {
  std::vector<int16_t> out;
  for (size_t i = channel; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

// The frequency of a steady tone from its zero crossings, in Hz.
double ToneFrequency(const std::vector<int16_t>& mono, uint32_t rate) {
  int crossings = 0;
  for (size_t i = 1; i < mono.size(); ++i) crossings += (mono[i - 1] < 0) != (mono[i] < 0);
  return crossings / 2.0 / (static_cast<double>(mono.size()) / rate);
}

class MP3PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    KESTREL_REQUIRE(test::HaveTool("lame") || test::HaveTool("ffmpeg"), "neither lame nor ffmpeg is installed");
    mp3_ = test::MakeMp3(folder_, "tone.mp3", 0.5);
    ASSERT_FALSE(mp3_.empty());
    auto device = std::make_unique<platform::HeadlessAudioDevice>(kRate);
    device_ = device.get();
    player_ = std::make_unique<TMP3Player>(std::move(device));
    player_->SetClock([this] { return now_; });
  }

  // Full volume, centre, normal speed: what the dispatcher sets after every Play.
  void Audible() {
    player_->SetVolume(100);
    player_->SetBalance(50);
    player_->SetTempo(100);
    player_->FadeIn(0);
  }
  std::vector<int16_t> Pull(double seconds) { return device_->Pull(static_cast<size_t>(seconds * kRate)); }

  test::TempFolder folder_;
  std::string mp3_;
  platform::HeadlessAudioDevice* device_ = nullptr;
  std::unique_ptr<TMP3Player> player_;
  int64_t now_ = 1000;
};

TEST_F(MP3PlayerTest, StartsSilentUntilTheCallerSetsLevels) {
  EXPECT_EQ(player_->Volume(), 0);
  EXPECT_EQ(player_->Balance(), 0);
  EXPECT_EQ(player_->Tempo(), 0);
  EXPECT_EQ(player_->FadeLevel(), 0);
  player_->Play(mp3_);
  EXPECT_TRUE(player_->Playing());
  EXPECT_EQ(test::Rms(Pull(0.1), 0, 1), 0.0);
}

TEST_F(MP3PlayerTest, DecodesLoopsFromTheStartAndSetsLooped) {
  Audible();
  player_->Play(mp3_);
  ASSERT_TRUE(player_->IsPlaying());
  const std::vector<int16_t> first = Pull(0.3);
  EXPECT_GT(test::Rms(first, 0, 2), 3000.0);
  EXPECT_NEAR(ToneFrequency(Channel(first, 0), kRate), 440.0, 10.0);
  EXPECT_FALSE(player_->Looped());
  EXPECT_NEAR(player_->GetPosition(), 0.3, 0.05);

  // The piece (0.5 s and the encoder's padding) ends within the next 0.5 s and starts again.
  const std::vector<int16_t> across = Pull(0.5);
  EXPECT_TRUE(player_->Looped());
  EXPECT_TRUE(player_->Playing());
  EXPECT_LT(player_->GetPosition(), 0.45);
  EXPECT_GT(test::Rms(Pull(0.2), 0, 2), 3000.0);  // still sounding after the loop

  player_->Stop();
  EXPECT_FALSE(player_->Playing());
  EXPECT_FALSE(player_->Looped());
  EXPECT_EQ(player_->GetPosition(), 0.0);
  EXPECT_EQ(test::Rms(Pull(0.05), 0, 1), 0.0);
}

TEST_F(MP3PlayerTest, TempoIsThePlaybackRate) {
  Audible();
  player_->Play(mp3_);
  struct Case {
    int32_t tempo;
    int32_t stored;
    double rate;
    double hz;  // of the 440 Hz tone as heard
  };
  const Case cases[] = {{100, 100, 1.0, 440}, {150, 150, 1.5, 660}, {50, 50, 0.5, 220}};
  for (const Case& c : cases) {
    player_->Stop();
    player_->SetTempo(c.tempo);
    player_->Play(mp3_);
    EXPECT_EQ(player_->Tempo(), c.stored);
    EXPECT_DOUBLE_EQ(player_->Rate(), c.rate);
    EXPECT_NEAR(ToneFrequency(Channel(Pull(0.2), 0), kRate), c.hz, c.hz * 0.03) << "tempo " << c.tempo;
  }
  // Set while playing, too.
  player_->SetTempo(200);
  EXPECT_NEAR(ToneFrequency(Channel(Pull(0.1), 0), kRate), 880.0, 30.0);

  const Case clamped[] = {{0, 1, 0.01, 0}, {-5, 1, 0.01, 0}, {20000, 10000, 100.0, 0}};
  for (const Case& c : clamped) {
    player_->SetTempo(c.tempo);
    EXPECT_EQ(player_->Tempo(), c.stored);
    EXPECT_DOUBLE_EQ(player_->Rate(), c.rate);
    EXPECT_NO_THROW(Pull(0.05));  // the voice keeps its speed within what the mixer plays
  }
}

TEST_F(MP3PlayerTest, VolumeAndBalanceInHundredthsOfADecibel) {
  struct Case {
    int32_t volume;
    int32_t fadeLevel;  // 100 or 0
    int32_t output;
  };
  const Case cases[] = {{100, 100, 0},    {50, 100, -1750}, {1, 100, -3465},  {0, 100, -10000},
                        {100, 0, -10000}, {150, 100, 0},    {-3, 100, -10000}};
  for (const Case& c : cases) {
    player_->SetVolume(c.volume);
    if (c.fadeLevel == 0)
      player_->FadeOut(0);
    else
      player_->FadeIn(0);
    EXPECT_EQ(player_->OutputVolume(), c.output) << c.volume << " at " << c.fadeLevel;
  }
  const std::pair<int32_t, int32_t> balances[] = {{0, -3000}, {50, 0}, {100, 3000}, {-8, -3000}, {300, 3000}};
  for (const auto& [balance, pan] : balances) {
    player_->SetBalance(balance);
    EXPECT_EQ(player_->OutputPan(), pan) << balance;
  }

  // Balance 0 turns the right side down by 30 dB.
  Audible();
  player_->Play(mp3_);
  player_->SetBalance(0);
  const std::vector<int16_t> heard = Pull(0.2);
  const double left = test::Rms(heard, 0, 2);
  const double right = test::Rms(heard, 1, 2);
  EXPECT_GT(left, 3000.0);
  EXPECT_NEAR(right / left, std::pow(10.0, -3000 / 2000.0), 0.005);
}

TEST_F(MP3PlayerTest, FadesFollowTheClock) {
  Audible();
  player_->Play(mp3_);
  player_->FadeOut(0);  // silent at once
  EXPECT_EQ(player_->FadeLevel(), 0);
  EXPECT_FALSE(player_->FadingOut());
  EXPECT_EQ(test::Rms(Pull(0.05), 0, 1), 0.0);

  player_->FadeIn(1000);
  EXPECT_TRUE(player_->FadingIn());
  EXPECT_EQ(player_->FadeTime(), 1000);
  EXPECT_EQ(player_->FadeStart(), now_);
  const std::pair<int64_t, int32_t> steps[] = {{0, 0}, {250, 25}, {504, 50}, {995, 100}, {1200, 100}};
  for (const auto& [after, level] : steps) {
    now_ = 1000 + after;
    player_->Update();
    EXPECT_EQ(player_->FadeLevel(), level) << after << " ms";
  }
  EXPECT_FALSE(player_->FadingIn());

  player_->FadeOut(400);  // always from full level
  EXPECT_EQ(player_->FadeLevel(), 100);
  player_->FadeIn(5000);  // a fade-in replaces a fade-out
  EXPECT_TRUE(player_->FadingIn());
  EXPECT_FALSE(player_->FadingOut());
  now_ += 100;
  player_->FadeIn(10);  // ignored while fading in
  EXPECT_EQ(player_->FadeTime(), 5000);
  player_->Update();
  EXPECT_EQ(player_->FadeLevel(), 2);

  player_->FadeOut(200);
  now_ += 200;
  player_->Update();
  EXPECT_EQ(player_->FadeLevel(), 0);
  EXPECT_FALSE(player_->FadingOut());

  player_->FadeIn(-50);  // a negative time is no fade
  EXPECT_EQ(player_->FadeLevel(), 100);
  EXPECT_FALSE(player_->FadingIn());
  // Fade state survives Stop and Play.
  player_->Stop();
  player_->Play(mp3_);
  EXPECT_EQ(player_->FadeLevel(), 100);
  EXPECT_GT(test::Rms(Pull(0.1), 0, 2), 3000.0);
}

TEST_F(MP3PlayerTest, RefusedFilesRaiseTheDirectShowErrorAndLeaveNothingPlaying) {
  Audible();
  const std::string whole = test::MakeMp3(folder_, "whole.mp3", 0.3);
  std::string bytes;
  {
    std::FILE* f = std::fopen(whole.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"a missing file", folder_.Path() + "missing.mp3", "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"a folder", folder_.Path(), "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"no name", "", "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"an empty file", folder_.Write("empty.mp3", ""), "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
      {"an ID3 header alone", folder_.Write("id3.mp3", std::string("ID3\3\0\0\0\0\0\0", 10)),
       "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
      {"text", folder_.Write("text.mp3", std::string(5000, 'a')), "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
      {"a WAV file", folder_.Write("wave.mp3", test::PcmWave(1, 8000, 16, test::Sine(800, 8000, 100, 500))),
       "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
  };
  for (const Case& c : cases) {
    player_->Play(mp3_);
    try {
      player_->Play(c.path);
      ADD_FAILURE() << c.what << " played";
    } catch (const EDirectShowError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_FALSE(player_->Playing()) << c.what;  // the earlier piece was stopped first
    EXPECT_EQ(test::Rms(Pull(0.02), 0, 1), 0.0) << c.what;
  }

  // Damaged files play what they hold and still loop, without hanging.
  const std::string damaged[] = {
      folder_.Write("cut.mp3", bytes.substr(0, bytes.size() / 2 + 7)),
      folder_.Write("holed.mp3",
                    bytes.substr(0, bytes.size() / 3) + std::string(700, '\xff') + bytes.substr(bytes.size() / 3)),
  };
  for (const std::string& path : damaged) {
    player_->Play(path);
    Pull(1.0);
    EXPECT_TRUE(player_->Looped()) << path;
    EXPECT_GT(test::Rms(Pull(0.1), 0, 2), 1000.0) << path;
  }
}

// The dispatcher plays MP3 files by their extension in any case and reports their loop.
TEST(MP3PlayerCadenzaTest, DispatcherPlaysMp3AndReportsItsLoop) {
  test::TempFolder folder;
  KESTREL_REQUIRE(test::HaveTool("lame") || test::HaveTool("ffmpeg"), "neither lame nor ffmpeg is installed");
  const std::string mp3 = test::MakeMp3(folder, "Theme.MP3", 0.2);
  ASSERT_FALSE(mp3.empty());
  std::shared_ptr<platform::Mixer> mixer;
  platform::SetAudioDeviceFactory([&mixer] {
    auto device = std::make_unique<platform::HeadlessAudioDevice>(kRate);
    if (!mixer) mixer = device->GetMixer();  // the MP3 player's, made first
    return device;
  });
  {
    TAudioCadenza cadenza;
    ASSERT_TRUE(mixer);
    ASSERT_TRUE(cadenza.PlayMusic(mp3));
    EXPECT_TRUE(cadenza.SetMusicVolume(100));
    EXPECT_TRUE(cadenza.FadeInMusic(0));
    EXPECT_TRUE(cadenza.IsMusicPlaying());
    EXPECT_FALSE(cadenza.IsMusicLooped());
    std::vector<int16_t> out(kRate / 2 * 2);
    mixer->Mix(out.data(), kRate / 2);
    EXPECT_GT(test::Rms(out, 0, 2), 1000.0);
    EXPECT_TRUE(cadenza.IsMusicLooped());
    EXPECT_TRUE(cadenza.StopMusic());
    EXPECT_FALSE(cadenza.IsMusicLooped());
    // Without the extension it is not taken for MP3.
    EXPECT_FALSE(cadenza.PlayMusic(folder.Write("theme.bin", std::string(64, '\xff'))));
  }
  platform::SetAudioDeviceFactory(nullptr);
}

}  // namespace
}  // namespace kestrel
