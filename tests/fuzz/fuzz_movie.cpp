// Feeds movie files to the movie decoder: opening, reading every picture and
// block of sound, and scaling the pictures must end without a fault. Odd
// first bytes take the rest as the whole file; even ones take it as byte
// patches over a small valid AVI (uncompressed pictures and PCM sound) built
// here, so the fuzzer starts inside a real movie.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/MovieDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  PutId(b, id);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) b.push_back(0);
  return b;
}
Bytes List(const char* type, const Bytes& body) {
  Bytes inner;
  PutId(inner, type);
  inner.insert(inner.end(), body.begin(), body.end());
  return Chunk("LIST", inner);
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stream header: type, handler, scale, rate, length, sample size.
Bytes StreamHeader(const char* type, const char* handler, uint32_t rate, uint32_t length, uint32_t sampleSize) {
  Bytes b;
  PutId(b, type);
  PutId(b, handler);
  for (int i = 0; i < 3; ++i) Put32(b, 0);  // flags, priority and language, initial frames
  Put32(b, 1);                              // scale
  Put32(b, rate);
  Put32(b, 0);  // start
  Put32(b, length);
  Put32(b, 0);           // suggested buffer size
  Put32(b, 0xFFFFFFFF);  // quality
  Put32(b, sampleSize);
  for (int i = 0; i < 4; ++i) Put16(b, 0);  // frame rectangle
  return b;
}

// Six 8x6 24-bit pictures at 10 a second and 0.6 s of 8 kHz mono sound.
Bytes SmallAvi() {
  constexpr uint32_t kWidth = 8, kHeight = 6, kPictures = 6, kPictureBytes = kWidth * kHeight * 3;
  Bytes main;
  Put32(main, 100000);  // microseconds per picture
  Put32(main, 20000);
  Put32(main, 0);
  Put32(main, 0);  // flags
  Put32(main, kPictures);
  Put32(main, 0);
  Put32(main, 2);  // streams
  Put32(main, 4096);
  Put32(main, kWidth);
  Put32(main, kHeight);
  for (int i = 0; i < 4; ++i) Put32(main, 0);

  Bytes bitmap;
  Put32(bitmap, 40);
  Put32(bitmap, kWidth);
  Put32(bitmap, kHeight);
  Put16(bitmap, 1);
  Put16(bitmap, 24);
  Put32(bitmap, 0);
  Put32(bitmap, kPictureBytes);
  for (int i = 0; i < 4; ++i) Put32(bitmap, 0);

  Bytes wave;
  Put16(wave, 1);
  Put16(wave, 1);
  Put32(wave, 8000);
  Put32(wave, 16000);
  Put16(wave, 2);
  Put16(wave, 16);

  const Bytes header = List("hdrl", Chunk("avih", main) +
                                        List("strl", Chunk("strh", StreamHeader("vids", "DIB ", 10, kPictures, 0)) +
                                                         Chunk("strf", bitmap)) +
                                        List("strl", Chunk("strh", StreamHeader("auds", "\0\0\0\0", 8000, 4800, 2)) +
                                                         Chunk("strf", wave)));
  Bytes movie;
  for (uint32_t p = 0; p < kPictures; ++p) {
    Bytes picture(kPictureBytes, static_cast<uint8_t>(p * 40));
    Bytes sound;
    for (int s = 0; s < 800; ++s) Put16(sound, static_cast<uint32_t>((s % 40) * 300));
    movie = movie + Chunk("00db", picture) + Chunk("01wb", sound);
  }
  Bytes file;
  PutId(file, "AVI ");
  file = file + header + List("movi", movie);
  return Chunk("RIFF", file);
}

// Applies (offset high, offset low, value) triples to `base`; a leftover byte cuts its length.
Bytes Patched(Bytes base, const uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 3 <= size; i += 3) base[((data[i] << 8) | data[i + 1]) % base.size()] = data[i + 2];
  if (i < size) base.resize(base.size() * data[i] / 256);
  return base;
}

// One scratch file per fuzzing process, rewritten for every input.
const std::string& ScratchPath() {
  static const std::string path = "/tmp/kestrel_fuzz_movie_" + std::to_string(getpid()) + ".avi";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kestrel::platform::MovieDecoder;
  if (size == 0) return 0;
  static const Bytes base = SmallAvi();
  const Bytes bytes = (data[0] & 1) != 0 ? Bytes(data + 1, data + size) : Patched(base, data + 1, size - 1);
  std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  try {
    MovieDecoder decoder(ScratchPath(), 48000);
    std::vector<uint16_t> pixels(64 * 48);
    bool pictures = true, sound = true;
    for (int step = 0; step < 200 && (pictures || sound); ++step) {
      const MovieDecoder::Read p = decoder.PeekPicture();
      if (p == MovieDecoder::Read::Ok) {
        decoder.TakePicture();
        decoder.ScalePicture(pixels.data(), 64, 48, 64 * 2);
      }
      pictures = p != MovieDecoder::Read::End;
      sound = decoder.NextSound() != MovieDecoder::Read::End;
    }
  } catch (const kestrel::platform::MediaError&) {
  } catch (const std::bad_alloc&) {
  }
  std::remove(ScratchPath().c_str());
  return 0;
}
