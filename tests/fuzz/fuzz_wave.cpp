// Feeds the RIFF WAVE parser and the MS ADPCM decoder twice per input: the raw
// bytes, and a well-framed file whose format fields and sample data come from
// the input, so that deep paths are reached without coverage of the library.
// Whatever loads is mixed for a few frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/WavePlayer.h"
#include "platform/Mixer.h"
#include "platform/SoundBuffer.h"

namespace {

void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  Put16(s, 0, v & 0xFFFF);
  Put16(s, 2, v >> 16);
  return s;
}

// Control byte: bit 0 ADPCM, bit 1 stereo, bit 2 8-bit PCM, bits 3-5 coefficient count - 1.
std::string FramedFile(const uint8_t* data, size_t size) {
  const uint8_t control = data[0];
  const size_t fmtSize = std::min<size_t>(data[1], size - 2);
  std::string fmt(reinterpret_cast<const char*>(data + 2), fmtSize);
  const std::string samples(reinterpret_cast<const char*>(data + 2 + fmtSize), size - 2 - fmtSize);
  const bool adpcm = control & 1;
  const uint32_t channels = (control & 2) ? 2 : 1;
  if (fmt.size() >= 16) {
    Put16(fmt, 0, adpcm ? 2 : 1);
    Put16(fmt, 2, channels);
    Put16(fmt, 14, adpcm ? 4 : ((control & 4) ? 8 : 16));
  }
  if (adpcm && fmt.size() >= 22) Put16(fmt, 20, ((control >> 3) & 7) + 1);
  std::string body = "WAVEfmt " + Le32(static_cast<uint32_t>(fmt.size())) + fmt + "data" +
                     Le32(static_cast<uint32_t>(samples.size())) + samples;
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

void Exercise(const uint8_t* data, size_t size) {
  kestrel::TWaveData wave;
  try {
    kestrel::ParseWaveFile(data, size, wave);
  } catch (const kestrel::Exception&) {
    return;
  }
  auto mixer = std::make_shared<kestrel::platform::Mixer>(48000);
  try {
    kestrel::platform::SoundBuffer buffer(mixer, wave.Format, wave.Samples.data(), wave.Samples.size());
    buffer.SetFrequency(wave.Format.samplesPerSecond * 3);
    buffer.Play(true);
    int16_t out[256 * 2];
    mixer->Mix(out, 256);
  } catch (const kestrel::platform::SoundError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Exercise(data, size);
  if (size >= 2) {
    const std::string file = FramedFile(data, size);
    Exercise(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  }
  return 0;
}
