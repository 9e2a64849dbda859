// Byte streams and the packed integers and strings of every data and save file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

// A seekable byte stream. Exact reads (ReadBuffer and the helpers built on it)
// raise EReadError when fewer bytes are left than asked for.
class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to `count` bytes; returns how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes `count` bytes at the position; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  // Moves the position; a position outside 0..Size() raises EReadError.
  virtual void SetPosition(int64_t position) = 0;

  int64_t Remaining() const { return Size() - Position(); }
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  uint8_t ReadByte();
  void WriteByte(uint8_t value);
  // Reads `count` bytes into a string, checking the count against the bytes left.
  std::string ReadBytes(size_t count);
};

// A growable stream in memory; the form every file takes while it is parsed or built.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  void SetPosition(int64_t position) override;

  // Empties the stream.
  void Clear();
  // Replaces the contents with the whole file; raises EFOpenError when it cannot be read.
  void LoadFromFile(const std::string& path);
  // Writes the contents to `path` atomically: the old file stays whole on failure.
  void SaveToFile(const std::string& path) const;

  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// A read-only stream over bytes owned by someone else (embedded resources, fuzz input).
class TByteStream : public TStream {
 public:
  TByteStream(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(size_); }
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  void SetPosition(int64_t position) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Reads a packed integer: big-endian 7-bit groups, bit 7 set on all bytes but the last.
int32_t ReadPackedInt(TStream& stream);
// Writes a packed integer, preceded by the count of group bytes when `withCount`.
void WritePackedInt(TStream& stream, int32_t value, bool withCount = false);
// Reads a packed length or count and checks that it is 0..limit; raises EReadError otherwise.
int32_t ReadPackedCount(TStream& stream, int64_t limit);
// Reads a packed byte length followed by that many bytes.
std::string ReadPackedString(TStream& stream);
// Writes a packed byte length followed by the bytes of `text`.
void WritePackedString(TStream& stream, const std::string& text);

}  // namespace kestrel
