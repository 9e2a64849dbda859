// Movie playback on the headless display: a short AVI made here with ffmpeg
// plays to its end with its pictures presented over the board in order and
// its sound mixed; the sound of an MPEG program stream (stored after its
// pictures) starts on time and plays out whole; placement doubles with the
// zoomed presentation; the display keys still act; the movie stands still in
// the background; files that are not movies raise the DirectShow error; the
// clock is reset after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/MediaFiles.h"
#include "fixtures/Require.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WaveFiles.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/GlimmerDrawMovie.h"
#include "platform/AudioDevice.h"
#include "platform/HeadlessDisplay.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

namespace vk = platform::vk;
using platform::PresentRect;

enum class Shade { Red, Blue, Board, Other };

Shade ShadeOf(uint16_t pixel, uint16_t board) {
  if (pixel == board) return Shade::Board;
  const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
  if (r > 24 && g < 12 && b < 8) return Shade::Red;
  if (b > 24 && g < 12 && r < 8) return Shade::Blue;
  return Shade::Other;
}

// A headless display that remembers every presentation: when, whether the
// program was in the foreground, where, and the shade at a few points; it
// also pulls the movie's sound as a sound card would, as much as its virtual
// clock moves on, and keeps what it heard.
class RecordingDisplay : public platform::HeadlessDisplay {
 public:
  struct Shown {
    uint32_t tick;
    bool active;
    PresentRect dest;
    int width;
    std::vector<uint16_t> probes;  // pixels at the probe points
  };

  void Present(const uint16_t* pixels, int width, int height, int rowStride, const PresentRect& dest) override {
    HeadlessDisplay::Present(pixels, width, height, rowStride, dest);
    Shown s{Ticks(), IsActive(), dest, width, {}};
    for (const auto& [x, y] : probes)
      s.probes.push_back(x < width && y < height ? LastImage()[static_cast<size_t>(y) * width + x] : 0);
    shown.push_back(s);
  }
  void IdleUntil(uint32_t tick) override {
    const uint32_t from = Ticks();
    HeadlessDisplay::IdleUntil(tick);
    Hear(Ticks() - from);
  }
  void Sleep(uint32_t ms) override {
    HeadlessDisplay::Sleep(ms);
    Hear(ms);
  }
  void WaitEvent() override {
    const uint32_t from = Ticks();
    HeadlessDisplay::WaitEvent();
    Hear(Ticks() - from);
  }

  // Starts listening to a new sound output: what is heard from now on.
  void Listen(std::shared_ptr<platform::Mixer> output) {
    mixer = std::move(output);
    heard.clear();
    heardMs_ = 0;
  }
  // The loudest 100 ms heard (root mean square of the left channel).
  double SoundHeard() const {
    double loudest = 0;
    const size_t block = mixer ? mixer->OutputRate() / 10 : 4800;
    for (size_t i = 0; i + block * 2 <= heard.size(); i += block * 2) {
      const std::vector<int16_t> part(heard.begin() + static_cast<std::ptrdiff_t>(i),
                                      heard.begin() + static_cast<std::ptrdiff_t>(i + block * 2));
      loudest = std::max(loudest, test::Rms(part, 0, 2));
    }
    return loudest;
  }
  void ShowCursor(bool visible) override {
    HeadlessDisplay::ShowCursor(visible);
    if (visible && !IsActive()) cursorShownInBackground = true;
  }

  std::vector<std::pair<int, int>> probes;  // presentation pixels
  std::vector<Shown> shown;
  std::shared_ptr<platform::Mixer> mixer;
  std::vector<int16_t> heard;  // interleaved stereo at the mixer's rate, from Listen on
  bool cursorShownInBackground = false;

 private:
  void Hear(uint32_t ms) {
    if (!mixer || ms == 0) return;
    heardMs_ += ms;
    const size_t due = static_cast<size_t>(heardMs_ * mixer->OutputRate() / 1000);
    const size_t frames = due - heard.size() / 2;
    std::vector<int16_t> out(frames * 2);
    mixer->Mix(out.data(), frames);
    heard.insert(heard.end(), out.begin(), out.end());
  }

  uint64_t heardMs_ = 0;
};

class GlimmerDrawMovieTest : public testing::Test {
 protected:
  // The movie is made once for all the tests here.
  static void SetUpTestSuite() {
    shared_ = new test::TempFolder;
    // Half a second of red, then half a second of blue, at 10 pictures a second, with a tone.
    sharedMovie_ =
        test::MakeMovie(*shared_, "movie.avi",
                        "-f lavfi -i \"color=c=red:s=64x48:r=10:d=0.5 [r]; color=c=blue:s=64x48:r=10:d=0.5 [b];"
                        " [r][b] concat [out0]\" -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1"
                        " -c:v mjpeg -q:v 2 -c:a pcm_s16le -shortest");
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  void SetUp() override {
    movie_ = sharedMovie_;
    KESTREL_REQUIRE(test::HaveTool("ffmpeg"), "ffmpeg is not installed");
    ASSERT_FALSE(movie_.empty()) << "ffmpeg did not make the test movie";
    platform::SetAudioDeviceFactory([this] {
      auto device = std::make_unique<platform::HeadlessAudioDevice>(48000);
      display_.Listen(device->GetMixer());
      return device;
    });
    draw_.SetFrameRate(60);
    draw_.SetScreenMode(smWindow);
    draw_.Initialize();
    draw_.Board->FillRect(TRect{0, 0, 320, 240}, RGBColor(0, 160, 0));
    board_ = draw_.Board->ScanLine(0)[0];
  }
  void TearDown() override { platform::SetAudioDeviceFactory(nullptr); }

  // The presentations made while the movie played (the last one shows the board again).
  std::vector<RecordingDisplay::Shown> MovieFrames() const {
    std::vector<RecordingDisplay::Shown> frames(display_.shown.begin(), display_.shown.end());
    if (!frames.empty()) frames.pop_back();
    return frames;
  }
  void ExpectCleanedUp() {
    EXPECT_FALSE(draw_.MoviePlaying);
    EXPECT_EQ(draw_.MovieRect, TRect{});
    EXPECT_EQ(draw_.BaseTime, draw_.Elapsed());  // timing reset: no catching up on the movie's time
    EXPECT_EQ(draw_.FrameCount, 0);
  }

  static inline test::TempFolder* shared_ = nullptr;
  static inline std::string sharedMovie_;
  test::TempFolder folder_;
  std::string movie_;
  RecordingDisplay display_;
  TGlimmerDraw draw_{&display_};
  uint16_t board_ = 0;
};

TEST_F(GlimmerDrawMovieTest, PlaysToItsEndWithItsPicturesPresentedInOrder) {
  display_.probes = {{40, 30}, {5, 5}, {200, 200}};  // inside the movie, outside, outside
  draw_.FrameCount = 7;
  const uint32_t before = display_.Ticks();
  draw_.PlayMovie(movie_, 20, 10, 64, 48);
  const uint32_t took = display_.Ticks() - before;
  EXPECT_GE(took, 950u);
  EXPECT_LE(took, 1150u);

  const auto frames = MovieFrames();
  ASSERT_GE(frames.size(), 10u);
  std::string order;
  for (const auto& f : frames) {
    const Shade inside = ShadeOf(f.probes[0], board_);
    if (order.empty() || order.back() != "RB"[inside == Shade::Blue]) order += "RB"[inside == Shade::Blue];
    EXPECT_TRUE(inside == Shade::Red || inside == Shade::Blue);
    EXPECT_EQ(f.probes[1], board_);
    EXPECT_EQ(f.probes[2], board_);
    EXPECT_EQ(f.dest, (PresentRect{0, 0, 320, 240}));
  }
  EXPECT_EQ(order, "RB");
  // Pictures follow their timestamps: the blue half starts half a second in.
  for (const auto& f : frames) {
    if (ShadeOf(f.probes[0], board_) == Shade::Blue) {
      EXPECT_GE(f.tick - before, 480u);
      break;
    }
  }
  EXPECT_GT(display_.SoundHeard(), 1000.0);
  // The board is shown again without the movie.
  EXPECT_EQ(display_.shown.back().probes[0], board_);
  ExpectCleanedUp();
}

// MPEG program streams store their pictures up to a second ahead of their
// sound. The sound must still start at its timestamp, measured on the
// virtual clock in what the mixer gave out, and play out whole before the
// movie ends; a sound stream that begins later than the pictures waits for its time.
TEST_F(GlimmerDrawMovieTest, MpegSoundStartsOnTimeAndPlaysOutWhole) {
  for (const bool soundStreamStartsLate : {false, true}) {
    SCOPED_TRACE(soundStreamStartsLate ? "sound stream starts late" : "silence, then the tone");
    const std::string mpeg =
        test::MakeMpegWithTone(folder_, "tone.mpg", 2.0, 0.5, soundStreamStartsLate);
    ASSERT_FALSE(mpeg.empty());
    const uint32_t before = display_.Ticks();
    draw_.PlayMovie(mpeg, 0, 0, 160, 120);
    EXPECT_LE(display_.Ticks() - before, 2300u);

    const std::vector<int16_t>& heard = display_.heard;
    const double msPerFrame = 1000.0 / display_.mixer->OutputRate();
    const auto loud = [&](size_t frame) { return std::abs(heard[frame * 2]) > 1000; };
    size_t first = 0;
    while (first < heard.size() / 2 && !loud(first)) ++first;
    ASSERT_LT(first, heard.size() / 2) << "no sound came out";
    size_t last = heard.size() / 2 - 1;
    while (!loud(last)) --last;
    // The tone starts half a second into the movie (the encoder shifts it by about 10 ms).
    EXPECT_NEAR(first * msPerFrame, 500.0, 50.0);
    // All of its 1.5 seconds came out, without a hole.
    EXPECT_GE((last - first) * msPerFrame, 1470.0);
    size_t longestQuiet = 0;
    for (size_t i = first, quiet = 0; i <= last; ++i) {
      quiet = loud(i) ? 0 : quiet + 1;
      longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet * msPerFrame, 5.0);
    ExpectCleanedUp();
  }
}

TEST_F(GlimmerDrawMovieTest, MovieWindowDoublesOnTheZoomedPresentation) {
  struct Case {
    TRect display;
    TRect movie;
    PresentRect expected;
  };
  const Case cases[] = {
      {{0, 0, 320, 240}, {10, 20, 110, 70}, {10, 20, 110, 70}},
      {{0, 0, 640, 480}, {10, 20, 110, 70}, {20, 40, 220, 140}},
      {{160, 120, 480, 360}, {10, 20, 110, 70}, {170, 140, 270, 190}},  // full screen, unzoomed
      {{0, 0, 320, 240}, {50, 50, 40, 40}, {50, 50, 50, 50}},           // inverted: nothing shown
      {{0, 0, 640, 480}, {0, 0, 100000, 5}, {0, 0, 4096, 10}},          // cut to the largest picture
      {{0, 0, 320, 240}, {-2147483647, 0, 2147483647, 1}, {-1073741824, 0, -1073737728, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(MovieWindowRect(c.display, c.movie), c.expected);

  draw_.SetScreenZoom(true);
  display_.probes = {{25, 45}, {15, 45}, {219, 139}, {221, 141}};
  draw_.PlayMovie(movie_, 10, 20, 100, 50);
  const auto frames = MovieFrames();
  ASSERT_FALSE(frames.empty());
  for (const auto& f : frames) {
    EXPECT_EQ(f.width, 640);
    EXPECT_NE(ShadeOf(f.probes[0], board_), Shade::Board);
    EXPECT_EQ(f.probes[1], board_);
    EXPECT_NE(ShadeOf(f.probes[2], board_), Shade::Board);
    EXPECT_EQ(f.probes[3], board_);
  }
  ExpectCleanedUp();
}

TEST_F(GlimmerDrawMovieTest, DisplayKeysStillAct) {
  draw_.InMain = true;  // the play-movie command runs inside the game's frame routine
  display_.probes = {{25, 45}};

  // F5 in the third picture's wait: later pictures are presented doubled.
  display_.Script({{}, {}, {{}, {vk::kF5}}});
  draw_.PlayMovie(movie_, 10, 20, 100, 50);
  EXPECT_TRUE(draw_.ScreenZoom());
  const auto frames = MovieFrames();
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames.front().width, 320);
  EXPECT_EQ(frames.back().width, 640);
  EXPECT_NE(ShadeOf(frames.back().probes[0], board_), Shade::Board);
  ExpectCleanedUp();

  // F12 resets the game out of the movie; quitting aborts it. Both clean up.
  display_.Script({{}, {{}, {vk::kF12}}});
  EXPECT_THROW(draw_.PlayMovie(movie_, 0, 0, 64, 48), EGlimmerDrawReset);
  ExpectCleanedUp();
  std::vector<int16_t> out(480 * 2);
  display_.mixer->Mix(out.data(), 480);
  EXPECT_EQ(test::Rms(out, 0, 1), 0.0);  // the movie's sound is gone from the mixer

  platform::HeadlessFrame quit;
  quit.quit = true;
  display_.Script({{}, quit});
  EXPECT_THROW(draw_.PlayMovie(movie_, 0, 0, 64, 48), EGlimmerDrawAbort);
  ExpectCleanedUp();
}

TEST_F(GlimmerDrawMovieTest, StandsStillWhileTheProgramIsInTheBackground) {
  platform::HeadlessFrame away;
  away.active = false;
  display_.Script({{}, {}, away, away, away, away, away, away, away, away, away, away});
  const uint32_t before = display_.Ticks();
  draw_.PlayMovie(movie_, 0, 0, 64, 48);
  const auto frames = MovieFrames();
  ASSERT_GE(frames.size(), 10u);  // every picture is still shown, once back in the foreground
  for (const auto& f : frames) EXPECT_TRUE(f.active);
  EXPECT_TRUE(display_.cursorShownInBackground);
  EXPECT_GE(display_.Ticks() - before, 950u + 10 * 9);  // the time away is added to the movie's
  ExpectCleanedUp();
}

TEST_F(GlimmerDrawMovieTest, SoundOnlyMovieTakesItsTime) {
  const std::string sound = test::MakeMovie(
      folder_, "sound.avi", "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.6 -c:a pcm_s16le");
  ASSERT_FALSE(sound.empty());
  const uint32_t before = display_.Ticks();
  draw_.PlayMovie(sound, 0, 0, 64, 48);
  EXPECT_GE(display_.Ticks() - before, 580u);
  EXPECT_LE(display_.Ticks() - before, 700u);
  ExpectCleanedUp();
}

TEST_F(GlimmerDrawMovieTest, FilesThatAreNotMoviesRaiseTheDirectShowError) {
  const std::string playlist =
      folder_.Write("list.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + movie_ + "\n#EXT-X-ENDLIST\n");
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"a missing file", folder_.Path() + "missing.avi", "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"no name", "", "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"text", folder_.Write("text.avi", std::string(3000, 't')), "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
      {"a playlist naming another file", playlist, "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
      {"another protocol", "concat:" + movie_ + "|" + movie_, "DirectShow Error(VFW_E_NOT_FOUND)"},
      {"a RIFF header alone", folder_.Write("riff.avi", std::string("RIFF\x04\0\0\0AVI ", 12)),
       "DirectShow Error(VFW_E_UNKNOWN_FILE_TYPE)"},
  };
  for (const Case& c : cases) {
    try {
      draw_.PlayMovie(c.path, 0, 0, 64, 48);
      ADD_FAILURE() << c.what << " played";
    } catch (const EDirectShowError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_FALSE(draw_.MoviePlaying) << c.what;
    EXPECT_EQ(draw_.MovieRect, TRect{}) << c.what;
  }

  // Without movies nothing happens at all.
  draw_.SetUseMovie(false);
  const int presented = display_.PresentCount();
  EXPECT_NO_THROW(draw_.PlayMovie(movie_, 0, 0, 64, 48));
  EXPECT_EQ(display_.PresentCount(), presented);
}

TEST_F(GlimmerDrawMovieTest, DamagedMoviesPlayWhatTheyHoldAndEnd) {
  std::string bytes;
  {
    std::FILE* f = std::fopen(movie_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  std::string holed = bytes;
  for (size_t i = holed.size() / 3; i < holed.size() / 3 + 2000 && i < holed.size(); i += 7) holed[i] = '\x5a';
  const std::string damaged[] = {
      folder_.Write("cut.avi", bytes.substr(0, bytes.size() / 2)),
      folder_.Write("holed.avi", holed),
  };
  for (const std::string& path : damaged) {
    const uint32_t before = display_.Ticks();
    EXPECT_NO_THROW(draw_.PlayMovie(path, 0, 0, 64, 48)) << path;
    EXPECT_LE(display_.Ticks() - before, 1500u) << path;
    ExpectCleanedUp();
  }
}

}  // namespace
}  // namespace kestrel
