// The owning list of objects used by the MIDI sequencer for its event buckets
// and its system-exclusive messages.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace kestrel {

// A list that owns its objects: clearing or freeing the list frees them.
template <typename T>
class TObjectList {
 public:
  // Appends `item`, which the list now owns; returns its index.
  int Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // The object at `index` (from 0); null outside 0..Count()-1.
  T* Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
  }
  // Frees every object, then empties the list.
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kestrel
