// Our Microsoft ADPCM decoder: a block worked by hand, short last blocks and
// hostile formats. The comparison with an independent encoder lives with the
// WAV player's tests.
#include <gtest/gtest.h>

#include "fixtures/WaveFiles.h"
#include "platform/Adpcm.h"

namespace kestrel::platform {
namespace {

using test::Le16;
using test::Le32;

// A "fmt " body of tag 2 with the standard seven coefficient pairs.
std::string AdpcmFormatBody(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock,
                            uint16_t coefficientCount = 7, uint16_t bits = 4) {
  // Each run of 14 values makes seven pairs, and the loop below repeats the table with i % 14, so
  // a count of 300 still writes all 600 values.
  static const int16_t kStandard[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
  // The extra size counts two bytes for samplesPerBlock, two for the coefficient count and four
  // per pair: 4 + 4 * 7 = 32 for the standard table, so the whole body is 50 bytes.
  std::string body = Le16(2) + Le16(channels) + Le32(22050) + Le32(11155) + Le16(blockAlign) + Le16(bits) +
                     Le16(4 + 4 * coefficientCount) + Le16(samplesPerBlock) + Le16(coefficientCount);
  for (uint16_t i = 0; i < coefficientCount * 2; ++i) body += Le16(static_cast<uint16_t>(kStandard[i % 14]));
  return body;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& pcm) {
  std::vector<int16_t> out;
  // The bytes are read in little-endian pairs, and i + 1 < size drops an odd trailing byte.
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) out.push_back(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8)));
  return out;
}

AdpcmFormat Parsed(const std::string& body) {
  AdpcmFormat format;
  // EXPECT rather than ASSERT: a refused body fails the test but still returns the format, so the
  // test goes on.
  EXPECT_EQ(ParseAdpcmFormat(reinterpret_cast<const uint8_t*>(body.data()), body.size(), format), AdpcmResult::kOk);
  return format;
}

TEST(AdpcmTest, DecodesAMonoBlockWorkedByHand) {
  // A mono header is 7 bytes (predictor, step, newer sample, older sample), so blockAlign 9 leaves
  // 2 bytes of nibbles: 4 samples plus the 2 from the header make 6.
  const AdpcmFormat format = Parsed(AdpcmFormatBody(1, 9, 6));
  // Predictor 0 (256, 0), step 16, newer sample 100, older sample 50; nibbles 1, 0, -1, 0.
  const std::vector<uint8_t> block = {0, 16, 0, 100, 0, 50, 0, 0x10, 0xF0};
  std::vector<uint8_t> pcm;
  ASSERT_EQ(DecodeMsAdpcm(format, block.data(), block.size(), pcm), AdpcmResult::kOk);
  // The older sample comes out first, then the newer one. Nibbles are read high before low, and
  // the step stays 16 throughout: 100 + 16 = 116, 116 + 0 = 116, 116 - 16 = 100, then 100.
  EXPECT_EQ(Samples(pcm), (std::vector<int16_t>{50, 100, 116, 116, 100, 100}));

  // A last block cut after its first nibble byte yields the samples it holds; a tail shorter than a header none.
  std::vector<uint8_t> twoBlocks = block;
  // The copy takes the 7-byte header plus one nibble byte: 2 header samples and 2 decoded ones.
  twoBlocks.insert(twoBlocks.end(), block.begin(), block.begin() + 8);
  ASSERT_EQ(DecodeMsAdpcm(format, twoBlocks.data(), twoBlocks.size(), pcm), AdpcmResult::kOk);
  EXPECT_EQ(Samples(pcm).size(), 6u + 4u);
  ASSERT_EQ(DecodeMsAdpcm(format, block.data(), 6, pcm), AdpcmResult::kOk);
  // The same pcm vector is reused, so this also shows that a short input clears earlier output
  // rather than leaving it.
  EXPECT_TRUE(pcm.empty());
}

TEST(AdpcmTest, StereoBlocksInterleaveTheChannels) {
  // A stereo header is 14 bytes, interleaving each field left then right, so blockAlign 15 leaves
  // one byte: one nibble per channel, plus two header samples each, gives 3.
  const AdpcmFormat format = Parsed(AdpcmFormatBody(2, 15, 3));
  // Left: predictor 0, step 16, samples 10/20; right: predictor 2 (0, 0), step 32, samples -5/-6.
  const std::vector<uint8_t> block = {0, 2, 16, 0, 32, 0, 10, 0, 0xFB, 0xFF, 20, 0, 0xFA, 0xFF, 0x21};
  std::vector<uint8_t> pcm;
  ASSERT_EQ(DecodeMsAdpcm(format, block.data(), block.size(), pcm), AdpcmResult::kOk);
  // Left nibble 2: 10 + 2*16 = 42; right nibble 1: 0 + 1*32 = 32.
  EXPECT_EQ(Samples(pcm), (std::vector<int16_t>{20, -6, 10, -5, 42, 32}));
}

TEST(AdpcmTest, HostileFormatsAndBlocksAreRefused) {
  struct Case {
    const char* what;
    std::string body;
    AdpcmResult expected;
  };
  // A mono block of 256 bytes holds a 7-byte header and 249 nibble bytes: 2 + 498 = 500 samples,
  // so 501 cannot fit.
  const std::string good = AdpcmFormatBody(1, 256, 500);
  const Case cases[] = {
      {"too short for the extra fields", good.substr(0, 20), AdpcmResult::kBadData},
      {"no coefficients", AdpcmFormatBody(1, 256, 500, 0), AdpcmResult::kBadData},
      {"more coefficients than the chunk holds", good.substr(0, good.size() - 2), AdpcmResult::kBadData},
      {"absurd coefficient count", AdpcmFormatBody(1, 256, 500, 300), AdpcmResult::kBadData},
      {"three channels", AdpcmFormatBody(3, 256, 100), AdpcmResult::kUnsupported},
      {"no channels", AdpcmFormatBody(0, 256, 100), AdpcmResult::kUnsupported},
      {"8 bits per sample", AdpcmFormatBody(1, 256, 500, 7, 8), AdpcmResult::kUnsupported},
      {"block smaller than its header", AdpcmFormatBody(2, 13, 2), AdpcmResult::kUnsupported},
      {"more samples per block than fit", AdpcmFormatBody(1, 256, 501), AdpcmResult::kUnsupported},
      {"fewer than two samples per block", AdpcmFormatBody(1, 256, 1), AdpcmResult::kUnsupported},
  };
  for (const Case& c : cases) {
    AdpcmFormat format;
    EXPECT_EQ(ParseAdpcmFormat(reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size(), format), c.expected)
        << c.what;
  }

  const AdpcmFormat format = Parsed(AdpcmFormatBody(1, 9, 6));
  // Predictor index 7 is one past the seven coefficient pairs (indices 0 to 6).
  const std::vector<uint8_t> badPredictor = {7, 16, 0, 100, 0, 50, 0, 0x10, 0xF0};
  std::vector<uint8_t> pcm;
  EXPECT_EQ(DecodeMsAdpcm(format, badPredictor.data(), badPredictor.size(), pcm), AdpcmResult::kBadData);
  // A block refused as bad data leaves no samples behind.
  EXPECT_TRUE(pcm.empty());
}

TEST(AdpcmTest, HugeStepsSaturateInsteadOfOverflowing) {
  const AdpcmFormat format = Parsed(AdpcmFormatBody(1, 256, 500));
  std::vector<uint8_t> block(256, 0x77);  // every nibble 7: the step grows by 768/256 each time
  block[0] = 1;                            // predictor (512, -256)
  block[1] = 0xFF;
  block[2] = 0x7F;  // step 32767
  std::vector<uint8_t> pcm;
  // Both header samples are 0x7777, which is 30583. Predictor (512, -256) gives 2 * 30583 - 30583
  // = 30583, and adding 7 * 32767 must clamp rather than wrap.
  ASSERT_EQ(DecodeMsAdpcm(format, block.data(), block.size(), pcm), AdpcmResult::kOk);
  const std::vector<int16_t> samples = Samples(pcm);
  ASSERT_EQ(samples.size(), 500u);
  // From then on the prediction is 2 * 32767 - 30583 = 34951, or 32767 once both samples are at
  // the top, plus a positive nibble, so every later sample stays clamped at 32767.
  EXPECT_EQ(samples.back(), 32767);
}

}  // namespace
}  // namespace kestrel::platform
