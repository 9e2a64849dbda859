// Feeds arbitrary bytes, after a valid header, to the database loader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* db = new kestrel::TZetDataBase();
  kestrel::TMemoryStream stream;
  kestrel::WritePackedString(stream, kestrel::kDataBaseHeader);
  stream.WriteBuffer(data, size);
  stream.SetPosition(0);
  db->Reset();
  try {
    db->LoadFromStream(stream);
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
