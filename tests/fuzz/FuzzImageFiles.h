// Helpers of the image-reader fuzz targets. The readers live in libraries
// that the fuzzer does not instrument for coverage, so random bytes alone
// would hardly ever pass a signature check; these helpers build files that
// are well formed up to the point the fuzzer chooses to break them (valid
// zlib streams, plausible headers, chunk sequences), so every input reaches
// the readers' deeper paths.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::fuzz {

// One zlib stream holding `raw`, at a level the fuzzer picks.
inline std::string Compress(const std::string& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), level) != Z_OK) {
    return std::string();
  }
  out.resize(size);
  return out;
}

// Mostly a small size near the images games use, sometimes one of the
// borders of the readers' checks, sometimes anything.
inline uint32_t Side(FuzzedDataProvider& input, uint32_t small) {
  switch (input.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
      return input.ConsumeIntegralInRange<uint32_t>(8190, 8194);
    case 1:
      return input.ConsumeIntegral<uint32_t>();
    default:
      return input.ConsumeIntegralInRange<uint32_t>(0, small);
  }
}

// `count` bytes: from the fuzzer while it has them, then a pattern.
inline std::string Bytes(FuzzedDataProvider& input, size_t count) {
  std::string out = input.ConsumeBytesAsString(std::min<size_t>(count, input.remaining_bytes() / 2));
  while (out.size() < count) out.push_back(static_cast<char>(out.size() * 37 + 11));
  return out;
}

// Breaks compressed data the way damaged files are broken: cut short,
// a byte changed, or garbage added after the end; or leaves it alone.
inline std::string Damage(FuzzedDataProvider& input, std::string data) {
  switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      data.resize(input.ConsumeIntegralInRange<size_t>(0, data.size()));
      break;
    case 1:
      if (!data.empty()) data[input.ConsumeIntegralInRange<size_t>(0, data.size() - 1)] ^= input.ConsumeIntegral<char>();
      break;
    case 2:
      data += input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 16));
      break;
    default:
      break;
  }
  return data;
}

inline void PutBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// `bytes` bytes of value, low byte first; bytes beyond the fourth are 0.
inline void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<char>(value >> (8 * i)) : '\0');
}

}  // namespace kestrel::fuzz
