// Feeds arbitrary bytes to the record and list readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ErrorMessage.h"

namespace {

using namespace kestrel;

class TInner : public TCatalogBaseItem {
 public:
  int32_t Value = 0;
  std::string Text;
  void DefineField(int id, TCatalogVarData& d, bool) override {
    if (id == 1) d.DefineInteger(&Value, 0);
    if (id == 2) d.DefineString(&Text, true);
  }
  void Clear() override {
    Value = 0;
    Text.clear();
  }
};

class TFuzzRecord : public TCatalogItem {
 public:
  explicit TFuzzRecord(int32_t id = 0) : TCatalogItem(id) {}
  int32_t Number = 0;
  bool Flag = false;
  uint8_t Small = 0;
  double Ratio = 0;
  int16_t Block[3] = {};
  std::vector<int16_t> Heap;
  TInner Inner;
  void DefineField(int id, TCatalogVarData& d, bool) override {
    switch (id) {
      case 1: d.DefineString(&Name, true); break;
      case 2: d.DefineInteger(&Number, 0); break;
      case 3: d.DefineBoolean(&Flag, false); break;
      case 4: d.DefineByte(&Small, 0); break;
      case 5: d.DefineDouble(&Ratio, 0); break;
      case 7: d.DefineBlock(Block, sizeof(Block)); break;
      case 8: d.DefineVector(&Heap); break;
      case 9: d.DefineObject(&Inner); break;
      default: break;
    }
  }
  void Clear() override {
    Name.clear();
    Number = 0;
    Flag = false;
    Small = 0;
    Ratio = 0;
    Heap.clear();
    Inner.Clear();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader: a single record or a list of records.
  TByteStream stream(data + 1, size - 1);
  try {
    if (data[0] & 1) {
      TCatalogOf<TFuzzRecord> list;
      list.LoadFromStream(stream);
      // Whatever order the stream gave, the list holds each ID once, ascending,
      // and every ID is found where it is.
      for (int i = 0; i < list.Count(); ++i) {
        const TFuzzRecord* item = list.ItemByIndex(i);
        if (i > 0 && list.ItemByIndex(i - 1)->ID >= item->ID) std::abort();
        if (list.Find(item->ID) != item) std::abort();
      }
      TMemoryStream out;
      list.SaveToStream(out);
    } else {
      TFuzzRecord record;
      record.LoadFromStream(stream);
      TMemoryStream out;
      record.SaveToStream(out);
    }
  } catch (const kestrel::Exception&) {
  }
  return 0;
}
