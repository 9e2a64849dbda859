// Our decoder of Microsoft ADPCM (WAV format tag 2) to 16-bit PCM, in place
// of the system's audio compression manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::platform {

// The fields of an ADPCM "fmt " chunk that decoding needs.
struct AdpcmFormat {
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint16_t blockAlign = 0;      // bytes per block, all channels
  uint16_t bitsPerSample = 0;   // 4 for every file this decoder accepts
  uint16_t samplesPerBlock = 0; // sample frames per full block
  std::vector<int16_t> coefficients;  // pairs (first, second), 256 = 1.0
};

enum class AdpcmResult {
  kOk,
  kUnsupported,  // a format the decoder cannot convert (channels, bits, block layout)
  kBadData,      // a truncated format chunk or a block naming a missing predictor
};

// Reads the whole "fmt " chunk body of a format-tag-2 file: the common 16
// bytes, the extra size, samples per block, the coefficient count and the
// coefficients, each checked against the chunk's size and the block layout.
AdpcmResult ParseAdpcmFormat(const uint8_t* body, size_t size, AdpcmFormat& format);

// Decodes `size` bytes of blocks into interleaved little-endian 16-bit PCM
// bytes (replacing `pcm`). A short last block yields the samples its bytes
// hold; a tail shorter than a block header is dropped.
AdpcmResult DecodeMsAdpcm(const AdpcmFormat& format, const uint8_t* data, size_t size, std::vector<uint8_t>& pcm);

}  // namespace kestrel::platform
