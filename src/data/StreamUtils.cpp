/*
 * Exact reads and writes built on each stream's partial Read and Write, a growable owned buffer, a
 * borrowed read-only span, and the packed integer and string codec. Exact reads and packed strings
 * check lengths against Remaining() before allocating, so a corrupt count raises EReadError
 * instead of causing a huge allocation. TByteStream's Write returns 0, so WriteBuffer on it raises
 * EWriteError for any non-empty write.
 */
#include "data/StreamUtils.h"

#include <algorithm>
#include <cstring>

#include "data/ErrorMessage.h"
#include "platform/Files.h"

namespace kestrel {

namespace {
const char kReadError[] = "Stream read error";
const char kWriteError[] = "Stream write error";
}  // namespace

void TStream::ReadBuffer(void* buffer, size_t count) {
  // A zero count returns without calling Read, so it never raises, even at the end of the stream.
  if (count == 0) return;
  if (Read(buffer, count) != count) throw EReadError(kReadError);
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count == 0) return;
  if (Write(buffer, count) != count) throw EWriteError(kWriteError);
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

void TStream::WriteByte(uint8_t value) { WriteBuffer(&value, 1); }

std::string TStream::ReadBytes(size_t count) {
  // The count is checked against the bytes left before the string is allocated, so a corrupt count
  // fails cheaply.
  if (static_cast<int64_t>(count) > Remaining()) throw EReadError(kReadError);
  std::string s(count, '\0');
  ReadBuffer(s.data(), count);
  return s;
}

// --- TMemoryStream

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // The inner min keeps the subtraction from wrapping if the position were past the end; n is then
  // 0.
  const size_t n = std::min(count, data_.size() - std::min(position_, data_.size()));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // Writes overwrite in place and grow the buffer only by the part that lies past the end.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

void TMemoryStream::SetPosition(int64_t position) {
  // The end itself, Size(), is a valid position.
  if (position < 0 || position > Size()) throw EReadError(kReadError);
  position_ = static_cast<size_t>(position);
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw EFOpenError("Cannot open file \"" + path + "\"");
  // data_ is replaced only after a successful read, so a failed load leaves the stream unchanged.
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  std::string error;
  if (!platform::ReplaceFileAtomically(path, data_.data(), data_.size(), &error))
    throw EWriteError("Cannot write file \"" + path + "\": " + error);
}

// --- TByteStream

size_t TByteStream::Read(void* buffer, size_t count) {
  const size_t n = std::min(count, size_ - std::min(position_, size_));
  if (n > 0) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

size_t TByteStream::Write(const void*, size_t) { return 0; }

void TByteStream::SetPosition(int64_t position) {
  if (position < 0 || position > Size()) throw EReadError(kReadError);
  position_ = static_cast<size_t>(position);
}

// --- packed values

int32_t ReadPackedInt(TStream& stream) {
  // Each byte's low 7 bits are shifted in; for example, 0x82 0x2C gives (2 << 7) | 44 = 300.
  uint32_t value = 0;
  uint8_t b;
  do {
    b = stream.ReadByte();
    value = (value << 7) | (b & 0x7F);
  } while (b & 0x80);
  return static_cast<int32_t>(value);
}

void WritePackedInt(TStream& stream, int32_t value, bool withCount) {
  const uint32_t u = static_cast<uint32_t>(value);
  // n is the number of 7-bit groups: the highest i with bits at or above bit 7*i gives i + 1. For
  // 300, 300 >> 7 = 2, so n = 2; a negative value has bit 31 set and takes 5 groups.
  int n = 1;
  for (int i = 4; i >= 1; --i) {
    if ((u >> (7 * i)) != 0) {
      n = i + 1;
      break;
    }
  }
  // Six bytes hold the optional count plus at most five groups.
  uint8_t bytes[6];
  int len = 0;
  if (withCount) bytes[len++] = static_cast<uint8_t>(n);
  // For 300 this writes 2 | 0x80 = 0x82, and the last byte is 300 & 0x7F = 44, which has bit 7
  // clear.
  for (int k = n - 1; k >= 1; --k) bytes[len++] = static_cast<uint8_t>(((u >> (7 * k)) & 0x7F) | 0x80);
  bytes[len++] = static_cast<uint8_t>(u & 0x7F);
  stream.WriteBuffer(bytes, static_cast<size_t>(len));
}

int32_t ReadPackedCount(TStream& stream, int64_t limit) {
  const int32_t n = ReadPackedInt(stream);
  // A negative result comes from a five-group encoding with bit 31 set.
  if (n < 0 || n > limit) throw EReadError(kReadError);
  return n;
}

std::string ReadPackedString(TStream& stream) {
  // The length counts bytes and is capped by the bytes left in the stream.
  const int32_t length = ReadPackedCount(stream, stream.Remaining());
  return stream.ReadBytes(static_cast<size_t>(length));
}

void WritePackedString(TStream& stream, const std::string& text) {
  WritePackedInt(stream, static_cast<int32_t>(text.size()));
  stream.WriteBuffer(text.data(), text.size());
}

}  // namespace kestrel
