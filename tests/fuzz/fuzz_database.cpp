// Feeds arbitrary bytes, after a valid header, to the database loader.
#include <cstddef>
#include <cstdint>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::TZetDataBase db;  // a fresh one per input: nothing carries over
  kestrel::TMemoryStream stream;
  kestrel::WritePackedString(stream, kestrel::kDataBaseHeader);
  stream.WriteBuffer(data, size);
  stream.SetPosition(0);
  try {
    db.LoadFromStream(stream);
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
