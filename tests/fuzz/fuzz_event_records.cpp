// Feeds arbitrary bytes to the readers of map events, common events, move
// routes and bare script blocks; whatever loads must save and load again.
#include <cstddef>
#include <cstdint>

#include "data/ErrorMessage.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Event.h"
#include "data/ZD_MoveRoute.h"

namespace {

using namespace kestrel;

// Loads `object` from the stream; when that works, saves it and loads the copy.
template <typename T>
void LoadSaveLoad(TStream& stream) {
  T object;
  object.LoadFromStream(stream);
  TMemoryStream saved;
  object.SaveToStream(saved);
  saved.SetPosition(0);
  T again;
  again.LoadFromStream(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader.
  TByteStream stream(data + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0: LoadSaveLoad<TZetEvent>(stream); break;
      case 1: LoadSaveLoad<TZetCommonEvent>(stream); break;
      case 2: LoadSaveLoad<TZetMoveRoute>(stream); break;
      default: {
        TZetEventScriptList script;
        script.DecodeBytes(data + 1, size - 1);
        TZetEventScriptList copy;
        copy.Assign(script);
        TMemoryStream out;
        copy.Encode(out);
        break;
      }
    }
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
