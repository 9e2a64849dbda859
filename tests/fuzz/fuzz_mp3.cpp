// Feeds MP3 data to the decoder and plays it through the streaming voice,
// looping, at a rate taken from the first byte. Odd first bytes take the rest
// as the whole file; even ones take it as byte patches over a valid stream of
// silent frames, so the fuzzer starts deep inside real frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Mp3Decoder.h"

namespace {

// Eight silent MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz (417 bytes each).
std::vector<uint8_t> SilentFrames() {
  std::vector<uint8_t> bytes;
  for (int frame = 0; frame < 8; ++frame) {
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x44};
    bytes.insert(bytes.end(), header, header + 4);
    bytes.insert(bytes.end(), 417 - 4, 0);
  }
  return bytes;
}

// Applies (offset high, offset low, value) triples to `base`; a leftover byte cuts its length.
std::vector<uint8_t> Patched(std::vector<uint8_t> base, const uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 3 <= size; i += 3) base[((data[i] << 8) | data[i + 1]) % base.size()] = data[i + 2];
  if (i < size) base.resize(base.size() * data[i] / 256);
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kestrel::platform::MediaError;
  using kestrel::platform::Mp3Decoder;
  using kestrel::platform::Mp3Stream;
  if (size == 0) return 0;
  const double rate = 0.25 + (data[0] % 16) * 0.25;
  std::vector<uint8_t> bytes =
      (data[0] & 1) != 0 ? std::vector<uint8_t>(data + 1, data + size) : Patched(SilentFrames(), data + 1, size - 1);
  std::unique_ptr<Mp3Decoder> decoder;
  try {
    decoder = std::make_unique<Mp3Decoder>(std::move(bytes));
  } catch (const MediaError&) {
    return 0;
  }
  Mp3Stream stream(std::move(decoder), 48000);
  stream.SetVolume(0);
  stream.SetRate(rate);
  std::vector<float> accumulator(1024 * 2);
  for (int block = 0; block < 16; ++block) stream.MixInto(accumulator.data(), 1024);
  if (stream.Position() < 0) std::abort();
  return 0;
}
