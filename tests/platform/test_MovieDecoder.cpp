// The movie decoder reads pictures and sound each in its own order, keeping
// what it reads past for the other; the movie's sound stream places each
// block at its time.
#include <gtest/gtest.h>

#include "fixtures/Require.h"

#include <string>
#include <vector>

#include "fixtures/MediaFiles.h"
#include "fixtures/TempFolder.h"
#include "platform/MovieDecoder.h"

namespace kestrel::platform {
namespace {

struct Contents {
  int pictures = 0;
  size_t soundFrames = 0;
  bool picturesInOrder = true;
  bool soundInOrder = true;
};

// Reads everything, all of one stream before the other.
Contents ReadAll(const std::string& path, bool soundFirst) {
  MovieDecoder decoder(path, 48000);
  Contents c;
  double lastPicture = -1;
  double lastSound = -1;
  const auto pictures = [&] {
    for (MovieDecoder::Read r; (r = decoder.PeekPicture()) != MovieDecoder::Read::End;) {
      EXPECT_EQ(r, MovieDecoder::Read::Ok);  // far below the bound of what is kept
      if (r != MovieDecoder::Read::Ok) return;
      c.picturesInOrder = c.picturesInOrder && decoder.PictureTime() > lastPicture;
      lastPicture = decoder.PictureTime();
      decoder.TakePicture();
      ++c.pictures;
    }
  };
  const auto sound = [&] {
    for (MovieDecoder::Read r; (r = decoder.NextSound()) != MovieDecoder::Read::End;) {
      EXPECT_EQ(r, MovieDecoder::Read::Ok);
      if (r != MovieDecoder::Read::Ok) return;
      c.soundInOrder = c.soundInOrder && decoder.SoundTime() > lastSound;
      lastSound = decoder.SoundTime();
      c.soundFrames += decoder.Sound().size() / 2;
    }
  };
  if (soundFirst) {
    sound();
    pictures();
  } else {
    pictures();
    sound();
  }
  return c;
}

TEST(MovieDecoderTest, PicturesAndSoundComeWholeInEitherOrder) {
  test::TempFolder folder;
  const std::string mpeg = test::MakeMpegWithTone(folder, "tone.mpg", 2.0, 0.5);
  KESTREL_REQUIRE(!mpeg.empty(), "ffmpeg is not installed");
  const Contents soundFirst = ReadAll(mpeg, true);
  const Contents picturesFirst = ReadAll(mpeg, false);
  for (const Contents& c : {soundFirst, picturesFirst}) {
    EXPECT_EQ(c.pictures, 50);
    EXPECT_NEAR(static_cast<double>(c.soundFrames), 2.0 * 48000, 48000 * 0.05);
    EXPECT_TRUE(c.picturesInOrder);
    EXPECT_TRUE(c.soundInOrder);
  }
  EXPECT_EQ(soundFirst.soundFrames, picturesFirst.soundFrames);
}

TEST(MovieSoundStreamTest, PlacesEachBlockAtItsTime) {
  constexpr uint32_t kRate = 1000;  // one frame a millisecond
  MovieSoundStream stream(kRate);
  const auto mix = [&](size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    stream.MixInto(out.data(), frames);
    std::vector<int> left;
    for (size_t i = 0; i < frames; ++i) left.push_back(static_cast<int>(out[i * 2]));
    return left;
  };
  const std::vector<int16_t> ones(2 * 2, 1), twos(2 * 2, 2), threes(2 * 2, 3);

  EXPECT_EQ(mix(3), (std::vector<int>{0, 0, 0}));  // nothing queued: silence, and time goes on
  EXPECT_EQ(stream.PlayedFrames(), 3u);
  stream.Push(ones.data(), 2, 3);                   // due now
  stream.Push(twos.data(), 2, 25);                  // 20 ms after the first ends: silence between
  stream.Push(threes.data(), 2, 26);                // overlaps (late): follows at once
  const std::vector<int> heard = mix(30);
  std::vector<int> expected(30, 0);
  expected[0] = expected[1] = 1;
  expected[22] = expected[23] = 2;
  expected[24] = expected[25] = 3;
  EXPECT_EQ(heard, expected);

  stream.Push(ones.data(), 2, 33);  // due just as the time line reaches it
  stream.SetPaused(true);
  EXPECT_EQ(mix(5), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(stream.PlayedFrames(), 33u);  // a pause stands still
  EXPECT_EQ(stream.QueuedFrames(), 2u);
  stream.SetPaused(false);
  EXPECT_EQ(mix(3), (std::vector<int>{1, 1, 0}));
  stream.Push(twos.data(), 2, 41);  // 5 ms after the time line: rounding between blocks, no silence
  EXPECT_EQ(mix(2), (std::vector<int>{2, 2}));
}

}  // namespace
}  // namespace kestrel::platform
