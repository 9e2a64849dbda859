/*
 * Turns records into a chain of field chunks and back, and keeps lists of records sorted by ID. A
 * record only describes field id in a TCatalogVarData. SaveToStream asks for ids 1 to 999 and
 * writes each non-default field as id, length and bytes, ending with 0. LoadFromStream reads
 * chunks until that 0 and has the record describe each id it meets. TCatalog writes its count and
 * then each item's ID followed by its record; GetOrAdd, Delete and Find rely on items_ staying in
 * ID order.
 */
#include "data/Catalog.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "data/ErrorMessage.h"

namespace kestrel {

namespace {
// The highest field id SaveToStream asks for; a field described under a larger id is never saved,
// though LoadFromStream would still read it.
constexpr int kLastFieldId = 999;
}  // namespace

// --- TCatalogVarData

void TCatalogVarData::DefineData(uint8_t k, void* a, int32_t s) {
  kind = k;
  address = a;
  size = s;
  integerDefault = 2147483647;
}

void TCatalogVarData::DefineInteger(int32_t* a, int32_t defaultValue) {
  kind = ckInteger;
  address = a;
  size = 0;
  integerDefault = defaultValue;
}

void TCatalogVarData::DefineBoolean(bool* a, bool defaultValue) {
  kind = ckByte;
  address = a;
  size = 1;
  byteDefault = defaultValue ? 1 : 0;
  boolTarget = true;
}

void TCatalogVarData::DefineByte(uint8_t* a, uint8_t defaultValue) {
  kind = ckByte;
  address = a;
  size = 1;
  byteDefault = defaultValue;
  // Set explicitly because saving and loading reuse one descriptor and reset only its kind between
  // ids, so a true left by a Boolean field would otherwise apply here.
  boolTarget = false;
}

void TCatalogVarData::DefineDouble(double* a, double defaultValue) {
  kind = ckDouble;
  address = a;
  size = 8;
  doubleDefault = defaultValue;
}

void TCatalogVarData::DefineString(std::string* a, bool omit) {
  kind = ckString;
  address = a;
  size = 0;
  omitEmpty = omit;
}

void TCatalogVarData::DefineObject(TCatalogStreamObject* object) {
  DefineData(ckObject, object, 0);
}

void TCatalogVarData::DefineBlock(void* a, int32_t s) { DefineData(ckFixedBlock, a, s); }

// --- TCatalogBaseItem

void TCatalogBaseItem::Assign(const TCatalogBaseItem& source) {
  // Copies by writing the source's stream form and reading it back, so only described fields are
  // copied and anything left out comes from Clear.
  if (&source == this) return;
  TMemoryStream scratch;
  source.SaveToStream(scratch);
  scratch.SetPosition(0);
  LoadFromStream(scratch);
}

void TCatalogBaseItem::SaveToStream(TStream& stream) const {
  // Describing a field hands out its address; saving reads through it only.
  auto* self = const_cast<TCatalogBaseItem*>(this);
  // One descriptor serves every id, so DefineField must set each member its kind relies on.
  TCatalogVarData d;
  TMemoryStream scratch;
  for (int id = 1; id <= kLastFieldId; ++id) {
    d.kind = ckNone;
    self->DefineField(id, d, false);
    switch (d.kind) {
      case ckNone:
        continue;
      case ckInteger: {
        const int32_t v = *static_cast<const int32_t*>(d.address);
        // Values equal to the default are left out, relying on Clear in LoadFromStream to restore
        // them; a field with default 0 holding 5 gives its id, then 5 in the integer form selected
        // by true.
        if (v == d.integerDefault) continue;
        WritePackedInt(stream, id);
        WritePackedInt(stream, v, true);
        break;
      }
      case ckByte: {
        // A bool is folded to 0 or 1 before the default test.
        const uint8_t v = d.boolTarget ? (*static_cast<const bool*>(d.address) ? 1 : 0)
                                       : *static_cast<const uint8_t*>(d.address);
        if (v == d.byteDefault) continue;
        WritePackedInt(stream, id);
        WritePackedInt(stream, 1);
        stream.WriteByte(v);
        break;
      }
      case ckDouble: {
        double v;
        std::memcpy(&v, d.address, 8);
        if (v == d.doubleDefault) continue;
        WritePackedInt(stream, id);
        WritePackedInt(stream, 8);
        stream.WriteBuffer(&v, 8);
        break;
      }
      case ckString: {
        const auto& s = *static_cast<const std::string*>(d.address);
        // An empty string is still written, with length 0, unless the field was defined with
        // omitEmpty.
        if (s.empty() && d.omitEmpty) continue;
        WritePackedInt(stream, id);
        WritePackedString(stream, s);
        break;
      }
      // Fixed blocks have no default and are always written.
      case ckFixedBlock:
        WritePackedInt(stream, id);
        WritePackedInt(stream, d.size);
        stream.WriteBuffer(d.address, static_cast<size_t>(d.size));
        break;
      case ckHeapBlock: {
        // The length written is the vector's byte size now, not the size captured when the field
        // was defined.
        const size_t bytes = d.heapBytes(d.address);
        WritePackedInt(stream, id);
        WritePackedInt(stream, static_cast<int32_t>(bytes));
        stream.WriteBuffer(d.heapData(d.address), bytes);
        break;
      }
      case ckObject:
      case ckObject2: {
        // The sub-object goes into a scratch buffer first because its length must precede its
        // bytes.
        scratch.Clear();
        static_cast<const TCatalogStreamObject*>(d.address)->SaveToStream(scratch);
        WritePackedInt(stream, id);
        WritePackedInt(stream, static_cast<int32_t>(scratch.Size()));
        stream.WriteBuffer(scratch.Data().data(), scratch.Data().size());
        break;
      }
      default:
        continue;
    }
  }
  WritePackedInt(stream, 0);
}

void TCatalogBaseItem::LoadFromStream(TStream& stream) {
  // Clearing first gives every field missing from the stream its cleared value.
  Clear();
  TCatalogVarData d;
  for (;;) {
    const int32_t id = ReadPackedInt(stream);
    if (id == 0) break;
    // A chunk can never be longer than what is left of the stream.
    const int32_t length = ReadPackedCount(stream, stream.Remaining());
    // The chunk's end is fixed before the field is looked at, so unknown ids, size mismatches and
    // sub-objects that read more or less all leave the stream at the next chunk.
    const int64_t end = stream.Position() + length;
    d.kind = ckNone;
    DefineField(id, d, true);
    switch (d.kind) {
      case ckInteger:
        *static_cast<int32_t*>(d.address) = ReadPackedInt(stream);
        break;
      case ckFixedBlock:
      case ckDouble:
        // A chunk whose length differs from the field's size is skipped, so a double chunk of
        // length 4 leaves the cleared value.
        if (length == d.size) stream.ReadBuffer(d.address, static_cast<size_t>(length));
        break;
      case ckByte:
        if (length == d.size) {
          const uint8_t b = stream.ReadByte();
          if (d.boolTarget)
            *static_cast<bool*>(d.address) = b != 0;
          else
            *static_cast<uint8_t*>(d.address) = b;
        }
        break;
      case ckHeapBlock: {
        // heapResize makes enough zeroed elements to cover length bytes (6 bytes into 4-byte
        // elements gives 2), then the bytes fill its start.
        void* block = d.heapResize(d.address, static_cast<size_t>(length));
        stream.ReadBuffer(block, static_cast<size_t>(length));
        break;
      }
      case ckString:
        *static_cast<std::string*>(d.address) = stream.ReadBytes(static_cast<size_t>(length));
        break;
      case ckObject:
      case ckObject2:
        static_cast<TCatalogStreamObject*>(d.address)->LoadFromStream(stream);
        break;
      default:
        break;
    }
    // The declared length decides where the next chunk starts.
    stream.SetPosition(end);
  }
}

// --- TCatalog

void TCatalog::LoadItemFromStream(int index, TStream& stream) {
  if (TCatalogItem* item = ItemByIndex(index)) item->LoadFromStream(stream);
}

void TCatalog::SaveItemToStream(int index, TStream& stream) const {
  if (TCatalogItem* item = ItemByIndex(index)) item->SaveToStream(stream);
}

void TCatalog::Assign(const TCatalog& source) {
  if (&source == this) return;
  // The copy's items come from this list's factory and take the source's fields through Assign.
  Clear();
  for (const auto& item : source.items_) GetOrAdd(item->ID)->Assign(*item);
}

void TCatalog::LoadFromStream(TStream& stream) {
  Clear();
  try {
    // Every item takes at least two bytes: its ID and its record's end mark.
    const int32_t count = ReadPackedCount(stream, stream.Remaining() / 2);
    // Items are appended as they come and put in ID order once at the end, so
    // a file listing its IDs in any order loads in n log n rather than moving
    // the list for every insertion. An ID met again loads into the same item;
    // the index of IDs is only built once the IDs leave ascending order.
    std::unordered_map<int32_t, TCatalogItem*> byId;
    bool ordered = true;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadPackedInt(stream);
      TCatalogItem* item = nullptr;
      // With IDs 1, 2, 5, 3: at 3 the last ID is not below it and Find fails, so the map gets 1, 2
      // and 5, 3 is appended and mapped, and the sort gives 1, 2, 3, 5. A repeated ID found by
      // Find is reloaded through the base record loader, which clears first, so the later copy
      // wins.
      if (!ordered) {
        if (auto found = byId.find(id); found != byId.end()) item = found->second;
      } else if (!items_.empty() && items_.back()->ID >= id && (item = Find(id)) == nullptr) {
        ordered = false;
        for (const auto& known : items_) byId.emplace(known->ID, known.get());
      }
      // A new ID gets a fresh item from the factory; in unordered mode it also enters the map so a
      // later repeat finds it.
      if (item == nullptr) {
        auto fresh = factory_(id);
        fresh->SetID(id);
        items_.push_back(std::move(fresh));
        item = items_.back().get();
        if (!ordered) byId.emplace(id, item);
      }
      item->LoadFromStream(stream);
    }
    if (!ordered)
      std::sort(items_.begin(), items_.end(),
                [](const std::unique_ptr<TCatalogItem>& a, const std::unique_ptr<TCatalogItem>& b) {
                  return a->ID < b->ID;
                });
  } catch (...) {
    // Emptied on any failure before rethrowing, so a half-read list never remains.
    Clear();
    throw;
  }
}

void TCatalog::SaveToStream(TStream& stream) const {
  // The form LoadFromStream reads: the count, then each ID followed by its record.
  WritePackedInt(stream, Count());
  for (const auto& item : items_) {
    WritePackedInt(stream, item->ID);
    item->SaveToStream(stream);
  }
}

void TCatalog::Clear() { items_.clear(); }

std::vector<std::unique_ptr<TCatalogItem>> TCatalog::TakeAll() {
  std::vector<std::unique_ptr<TCatalogItem>> items;
  items.swap(items_);
  return items;
}

TCatalogItem* TCatalog::GetOrAdd(int32_t id) {
  // An existing ID is returned; otherwise the new item goes in before the first larger ID, keeping
  // the order.
  auto it = std::lower_bound(items_.begin(), items_.end(), id,
                             [](const std::unique_ptr<TCatalogItem>& item, int32_t v) { return item->ID < v; });
  if (it != items_.end() && (*it)->ID == id) return it->get();
  auto item = factory_(id);
  item->SetID(id);
  return items_.insert(it, std::move(item))->get();
}

TCatalogItem* TCatalog::Append() {
  // IDs 1, 2, 7 give a new item 8.
  const int32_t id = items_.empty() ? 1 : items_.back()->ID + 1;
  auto item = factory_(id);
  item->SetID(id);
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TCatalog::Remove(int32_t id) {
  // Linear search; every later item's ID then drops by one, so removing 2 from 1, 2, 3, 4 leaves
  // 1, 2, 3.
  auto it = std::find_if(items_.begin(), items_.end(),
                         [id](const std::unique_ptr<TCatalogItem>& item) { return item->ID == id; });
  if (it == items_.end()) return;
  it = items_.erase(it);
  for (; it != items_.end(); ++it) (*it)->SetID((*it)->ID - 1);
}

void TCatalog::Delete(int32_t id) {
  auto it = std::lower_bound(items_.begin(), items_.end(), id,
                             [](const std::unique_ptr<TCatalogItem>& item, int32_t v) { return item->ID < v; });
  // A missing ID does nothing, and a gap stays in the IDs.
  if (it != items_.end() && (*it)->ID == id) items_.erase(it);
}

TCatalogItem* TCatalog::ItemByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

TCatalogItem* TCatalog::Find(int32_t id) const {
  if (items_.empty() || items_.back()->ID < id) return nullptr;
  // Fast path for a list holding IDs 1..n in positions 0..n-1: ID 3 is checked at position 2
  // before the binary search.
  if (id >= 1 && id <= Count() && items_[static_cast<size_t>(id - 1)]->ID == id)
    return items_[static_cast<size_t>(id - 1)].get();
  auto it = std::lower_bound(items_.begin(), items_.end(), id,
                             [](const std::unique_ptr<TCatalogItem>& item, int32_t v) { return item->ID < v; });
  return (it != items_.end() && (*it)->ID == id) ? it->get() : nullptr;
}

void TCatalog::Resize(int n) {
  // A list that already holds exactly IDs 1..n is cleared in place: records
  // with default sub-lists are cleared before every load, and rebuilding
  // their items each time would dominate loading.
  bool dense = Count() == std::max(n, 0);
  // With n 3, IDs 1, 2, 3 are cleared in place and keep their addresses; IDs 1, 2, 4 or another
  // count rebuild the list; a negative n counts as 0.
  for (int i = 0; dense && i < Count(); ++i) dense = items_[static_cast<size_t>(i)]->ID == i + 1;
  if (dense) {
    for (auto& item : items_) item->Clear();
    return;
  }
  Clear();
  items_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int id = 1; id <= n; ++id) {
    auto item = factory_(id);
    item->SetID(id);
    items_.push_back(std::move(item));
  }
}

}  // namespace kestrel
