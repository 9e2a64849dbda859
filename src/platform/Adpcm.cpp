/*
 * Decodes Microsoft ADPCM into interleaved 16-bit little-endian PCM. ParseAdpcmFormat reads the
 * format chunk into AdpcmFormat and rejects layouts the decoder cannot handle. DecodeMsAdpcm then
 * walks the data one block at a time: each block's header seeds a ChannelState per channel and
 * gives two plain samples, and every later nibble goes through ChannelState::Decode. State does
 * not carry from one block to the next.
 */
#include "platform/Adpcm.h"

#include <algorithm>
#include <limits>

namespace kestrel::platform {

namespace {

// Step scale factors indexed by the raw nibble, with 256 meaning 1.0.
constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};
// Caps the step so that multiplying it by the largest factor, 768, still fits in int32.
constexpr int32_t kMaxStep = std::numeric_limits<int32_t>::max() / 768;
constexpr size_t kCommonFormatSize = 16;
constexpr uint32_t kMaxCoefficients = 256;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The most sample frames a block of `bytes` bytes can hold.
uint32_t FramesInBlock(uint32_t bytes, uint32_t channels) { return 2 + (bytes - 7 * channels) * 2 / channels; }

// The running state of one channel inside a block.
struct ChannelState {
  int32_t coefficient1 = 0;
  int32_t coefficient2 = 0;
  int32_t step = 0;
  int32_t sample1 = 0;  // the newer of the last two samples
  int32_t sample2 = 0;

  int16_t Decode(uint8_t nibble) {
    const int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
    // The coefficients are scaled by 256. With s1 = 1000, s2 = 900, c1 = 512 and c2 = -256, the
    // prediction is 281600 >> 8 = 1100.
    const int64_t prediction =
        (static_cast<int64_t>(sample1) * coefficient1 + static_cast<int64_t>(sample2) * coefficient2) >> 8;
    const int64_t value = std::clamp<int64_t>(prediction + static_cast<int64_t>(signedNibble) * step, -32768, 32767);
    // With step 20 and nibble 3, the output is 1100 + 60 = 1160, and the new step is 4600 >> 8 =
    // 17. The step never drops below 16.
    step = std::clamp<int32_t>(static_cast<int32_t>((static_cast<int64_t>(kAdaptation[nibble]) * step) >> 8), 16,
                               kMaxStep);
    sample2 = sample1;
    sample1 = static_cast<int32_t>(value);
    return static_cast<int16_t>(value);
  }
};

void PutSample(std::vector<uint8_t>& out, int32_t value) {
  // Stores the low 16 bits in two's complement, low byte first.
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

AdpcmResult ParseAdpcmFormat(const uint8_t* body, size_t size, AdpcmFormat& format) {
  // Common part, extra size (2), samples per block (2), coefficient count (2).
  if (size < kCommonFormatSize + 6) return AdpcmResult::kBadData;
  // Fixed offsets into the chunk body: channels at 2, rate at 4, block align at 12, bits at 14,
  // the extra size at 16 (skipped), samples per block at 18, the coefficient count at 20 and the
  // coefficients from 22.
  format.channels = U16(body + 2);
  format.samplesPerSecond = U32(body + 4);
  format.blockAlign = U16(body + 12);
  format.bitsPerSample = U16(body + 14);
  format.samplesPerBlock = U16(body + 18);
  const uint32_t coefficientCount = U16(body + 20);
  if (coefficientCount == 0 || coefficientCount > kMaxCoefficients) return AdpcmResult::kBadData;
  // size is at least 22 here, so the subtraction cannot wrap. Each coefficient pair takes 4 bytes.
  if (size - 22 < static_cast<size_t>(coefficientCount) * 4) return AdpcmResult::kBadData;
  format.coefficients.resize(static_cast<size_t>(coefficientCount) * 2);
  // format is already filled in when the checks below return kUnsupported.
  for (uint32_t i = 0; i < coefficientCount * 2; ++i) format.coefficients[i] = S16(body + 22 + i * 2);

  const uint32_t channels = format.channels;
  if (channels < 1 || channels > 2 || format.bitsPerSample != 4) return AdpcmResult::kUnsupported;
  if (format.blockAlign < 7 * channels) return AdpcmResult::kUnsupported;
  // A full block must be able to hold the frames it claims.
  if (format.samplesPerBlock < 2 || format.samplesPerBlock > FramesInBlock(format.blockAlign, channels)) {
    return AdpcmResult::kUnsupported;
  }
  return AdpcmResult::kOk;
}

AdpcmResult DecodeMsAdpcm(const AdpcmFormat& format, const uint8_t* data, size_t size, std::vector<uint8_t>& pcm) {
  pcm.clear();
  const uint32_t channels = format.channels;
  const size_t coefficientCount = format.coefficients.size() / 2;
  // Checked again here because the format may not have come through ParseAdpcmFormat.
  if (channels < 1 || channels > 2 || format.blockAlign < 7 * channels || format.samplesPerBlock < 2 ||
      coefficientCount == 0) {
    return AdpcmResult::kUnsupported;
  }
  // The output size is known before anything is allocated: at most four
  // times the input, so a hostile file cannot ask for more.
  const size_t fullBlocks = size / format.blockAlign;
  const size_t tail = size % format.blockAlign;
  size_t frames = fullBlocks * format.samplesPerBlock;
  if (tail >= 7 * channels) {
    frames += std::min<uint32_t>(format.samplesPerBlock, FramesInBlock(static_cast<uint32_t>(tail), channels));
  }
  // Two bytes per sample per channel.
  pcm.reserve(frames * channels * 2);

  for (size_t offset = 0; offset < size; offset += format.blockAlign) {
    const auto blockBytes = static_cast<uint32_t>(std::min<size_t>(format.blockAlign, size - offset));
    // A tail shorter than the block header ends decoding without an error.
    if (blockBytes < 7 * channels) break;
    const uint8_t* block = data + offset;
    const uint32_t blockFrames = std::min<uint32_t>(format.samplesPerBlock, FramesInBlock(blockBytes, channels));

    ChannelState state[2];
    for (uint32_t c = 0; c < channels; ++c) {
      const uint8_t predictor = block[c];
      if (predictor >= coefficientCount) {
        pcm.clear();
        // Clearing keeps kBadData from leaving a partial decode in pcm.
        return AdpcmResult::kBadData;
      }
      state[c].coefficient1 = format.coefficients[predictor * 2];
      state[c].coefficient2 = format.coefficients[predictor * 2 + 1];
      // The header fields follow the per-channel predictor bytes: the steps, then sample1, then
      // sample2, each 2 bytes per channel.
      state[c].step = S16(block + channels + c * 2);
      state[c].sample1 = S16(block + channels * 3 + c * 2);
      state[c].sample2 = S16(block + channels * 5 + c * 2);
    }
    // The header's two samples come first, the older one leading.
    for (uint32_t c = 0; c < channels; ++c) PutSample(pcm, state[c].sample2);
    for (uint32_t c = 0; c < channels; ++c) PutSample(pcm, state[c].sample1);

    // Then one nibble per sample, high nibble first, channels alternating.
    const uint8_t* nibbles = block + 7 * channels;
    const uint32_t nibbleCount = (blockFrames - 2) * channels;
    for (uint32_t n = 0; n < nibbleCount; ++n) {
      const uint8_t byte = nibbles[n / 2];
      const auto nibble = static_cast<uint8_t>(n % 2 == 0 ? byte >> 4 : byte & 0x0F);
      // With two channels, the high nibble of each byte goes to the first channel and the low
      // nibble to the second.
      PutSample(pcm, state[n % channels].Decode(nibble));
    }
  }
  return AdpcmResult::kOk;
}

}  // namespace kestrel::platform
