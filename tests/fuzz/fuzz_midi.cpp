// Feeds the MIDI loader twice per input: the raw bytes, and a well-framed file
// whose header fields come from the first bytes and whose tracks are cut from
// the rest, so that the event reader and the merge are reached directly.
// Whatever loads is played for a few hundred timer periods on a recording
// output with a stepped clock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/MidiPlay.h"
#include "platform/MidiOut.h"

namespace {

void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// Byte 0: track count 1..4; byte 1: division (times 8); the rest split evenly into tracks.
std::string FramedFile(const uint8_t* data, size_t size) {
  const uint32_t tracks = 1u + data[0] % 4u;
  const uint32_t division = 1u + data[1] * 8u;
  std::string file = "MThd";
  Put32(file, 6);
  file += std::string{0, 1, 0, static_cast<char>(tracks), static_cast<char>(division >> 8),
                      static_cast<char>(division & 0xFF)};
  const size_t body = size - 2;
  size_t at = 2;
  for (uint32_t t = 0; t < tracks; ++t) {
    const size_t length = t + 1 == tracks ? size - at : body / tracks;
    file += "MTrk";
    Put32(file, static_cast<uint32_t>(length));
    file.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  return file;
}

void LoadAndPlay(const uint8_t* data, size_t size) {
  int64_t now = 0;
  kestrel::TMidiPlayer player(std::make_unique<kestrel::platform::RecordingMidiOut>(), [&now] { return now; },
                              false);
  try {
    player.LoadFromMemory(data, size, "fuzz.mid");
  } catch (const kestrel::EInvalidMidiFile&) {
    return;
  }
  player.Play();
  player.SetTempo(static_cast<int32_t>(size % 10001));
  for (now = 1; now <= 400; ++now) player.TimerTick();
  player.FadeOut(50);
  for (; now <= 500; ++now) player.TimerTick();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAndPlay(data, size);
  if (size >= 3) {
    const std::string framed = FramedFile(data, size);
    LoadAndPlay(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
  }
  return 0;
}
