// The record stream under every data and save file: field descriptors, the
// record base, the list element and the ID-ordered owning list.
//
// A record class only lists its fields in DefineField; loading, saving,
// clearing to defaults and copying come from the base classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "data/StreamUtils.h"

namespace kestrel {

// Anything with its own stream form: a record or a list. Sub-record and list
// fields of a record (kinds 4 and 5) point at one of these.
class TCatalogStreamObject {
 public:
  virtual ~TCatalogStreamObject() = default;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
};

// Field kinds of the record stream.
enum TCatalogKind : uint8_t {
  ckInteger = 0,     // signed 32-bit, written with its count byte
  ckFixedBlock = 1,  // `size` bytes in place
  ckHeapBlock = 2,   // a growable block (a vector in memory)
  ckString = 3,      // a byte string
  ckObject = 4,      // a record or list with its own stream form
  ckObject2 = 5,     // the same as ckObject
  ckByte = 6,        // one byte: Booleans and small numbers
  ckDouble = 7,      // a 64-bit float, little-endian
  ckNone = 8,        // not a field of this record
};

// The descriptor of one record field, filled by DefineField for one field id.
struct TCatalogVarData {
  uint8_t kind = ckNone;
  void* address = nullptr;
  int32_t size = 0;
  int32_t integerDefault = 0;
  uint8_t byteDefault = 0;
  double doubleDefault = 0.0;
  bool omitEmpty = false;
  // A byte field held in a C++ bool: stored values are folded to 0 or 1.
  bool boolTarget = false;
  // Heap blocks: resize the vector at `address` to hold `bytes` bytes and
  // return its storage; report its byte size; give its storage for writing.
  void* (*heapResize)(void* vector, size_t bytes) = nullptr;
  size_t (*heapBytes)(const void* vector) = nullptr;
  const void* (*heapData)(const void* vector) = nullptr;

  void DefineData(uint8_t kind, void* address, int32_t size);
  void DefineInteger(int32_t* address, int32_t defaultValue);
  void DefineBoolean(bool* address, bool defaultValue);
  void DefineByte(uint8_t* address, uint8_t defaultValue);
  void DefineDouble(double* address, double defaultValue);
  void DefineString(std::string* address, bool omitEmpty);
  // A sub-record or list (kind 4).
  void DefineObject(TCatalogStreamObject* object);
  // A fixed block of `size` bytes in place (kind 1).
  void DefineBlock(void* address, int32_t size);
  // A heap block held in a vector of plain values (kind 2).
  template <typename T>
  void DefineVector(std::vector<T>* vector) {
    static_assert(std::is_trivially_copyable_v<T>);
    kind = ckHeapBlock;
    address = vector;
    size = static_cast<int32_t>(vector->size() * sizeof(T));
    integerDefault = 2147483647;
    heapResize = [](void* v, size_t bytes) -> void* {
      auto* vec = static_cast<std::vector<T>*>(v);
      vec->assign((bytes + sizeof(T) - 1) / sizeof(T), T{});
      return vec->data();
    };
    heapBytes = [](const void* v) -> size_t {
      return static_cast<const std::vector<T>*>(v)->size() * sizeof(T);
    };
    heapData = [](const void* v) -> const void* { return static_cast<const std::vector<T>*>(v)->data(); };
  }
};

// The base of every serializable record.
class TCatalogBaseItem : public TCatalogStreamObject {
 public:
  // Describes field `id` in `data` (whose kind the caller set to ckNone);
  // leaves the kind at ckNone for ids the record does not have. `reading` is
  // true while loading, so a record may size an array before its block is read.
  virtual void DefineField(int id, TCatalogVarData& data, bool reading) = 0;
  // Sets every field to its cleared value.
  virtual void Clear() {}
  // Makes this record a copy of `source` (the fields it describes).
  virtual void Assign(const TCatalogBaseItem& source);
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
};

// A record with an ID, the element of a TCatalog.
class TCatalogItem : public TCatalogBaseItem {
 public:
  explicit TCatalogItem(int32_t id = 0) : ID(id) {}
  virtual void SetID(int32_t id) { ID = id; }

  int32_t ID;
  std::string Name;
};

// An owning list of items of one class, kept in ascending ID order.
class TCatalog : public TCatalogStreamObject {
 public:
  using Factory = std::function<std::unique_ptr<TCatalogItem>(int32_t id)>;

  explicit TCatalog(Factory factory) : factory_(std::move(factory)) {}
  ~TCatalog() override = default;
  TCatalog(const TCatalog&) = delete;
  TCatalog& operator=(const TCatalog&) = delete;

  virtual void LoadItemFromStream(int index, TStream& stream);
  virtual void SaveItemToStream(int index, TStream& stream) const;
  virtual void Assign(const TCatalog& source);
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

  // Frees every item.
  void Clear();
  // Empties the list, handing its items to the caller.
  std::vector<std::unique_ptr<TCatalogItem>> TakeAll();
  // The item with this ID, created (in ID order) when missing.
  TCatalogItem* GetOrAdd(int32_t id);
  // A new item with the ID after the last one (1 for an empty list).
  TCatalogItem* Append();
  // Frees the item with this ID; the items after it move down one ID.
  void Remove(int32_t id);
  // Frees the item with this ID; the other items keep their IDs.
  void Delete(int32_t id);
  int Count() const { return static_cast<int>(items_.size()); }
  // The item at a list position, or null past the end.
  TCatalogItem* ItemByIndex(int index) const;
  // The item with this ID, or null.
  TCatalogItem* Find(int32_t id) const;
  // Makes items 1..n in their cleared state (clearing them in place when the
  // list already holds exactly those IDs).
  void Resize(int n);

 private:
  Factory factory_;
  std::vector<std::unique_ptr<TCatalogItem>> items_;
};

// A TCatalog of one item class T with typed access.
template <typename T>
class TCatalogOf : public TCatalog {
 public:
  TCatalogOf() : TCatalog([](int32_t id) -> std::unique_ptr<TCatalogItem> { return std::make_unique<T>(id); }) {}
  T* GetOrAdd(int32_t id) { return static_cast<T*>(TCatalog::GetOrAdd(id)); }
  T* Append() { return static_cast<T*>(TCatalog::Append()); }
  T* ItemByIndex(int index) const { return static_cast<T*>(TCatalog::ItemByIndex(index)); }
  T* Find(int32_t id) const { return static_cast<T*>(TCatalog::Find(id)); }
};

}  // namespace kestrel
