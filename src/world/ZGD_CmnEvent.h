// The run states of the database's common events: one parallel interpreter
// per common event, and the tests the map interpreter uses for autostart ones.
#pragma once

#include <cstdint>
#include <memory>

#include "data/Catalog.h"
#include "world/ZGD_Scripter.h"

namespace kestrel {

class TZetCommonEventItem;

// The run state of one common event; its ID is the common event's ID.
class TZetgCommonEventItem : public TCatalogItem {
 public:
  explicit TZetgCommonEventItem(int32_t id = 0);
  ~TZetgCommonEventItem() override;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Nothing is reset.
  void Clear() override {}

  // The per-frame run of a parallel common event.
  void UpdateParallel();
  // Autostart trigger, switch condition holds, and more than the end line.
  bool IsAutoStartReady() const;
  TZetgRegularScripter& Scripter() { return *scripter_; }

 private:
  // The database record (65280 when missing) and whether its switch condition holds.
  static bool SwitchHolds(const TZetCommonEventItem& record);
  std::unique_ptr<TZetgRegularScripter> scripter_;
};

// The run states in the order of the database's common events (save chunk 114).
class TZetgCommonEvent : public TCatalogOf<TZetgCommonEventItem> {
 public:
  // Clear, then one item for each database common event.
  void Reset();
  // Reads the saved list only when the party's database stamp matches the
  // database's save counter; then makes sure every database common event has an item.
  void LoadFromStream(TStream& stream) override;
  // The item at a 0-based position; raises 65280 when there is none.
  TZetgCommonEventItem& ItemAt(int index) const;
  // UpdateParallel of every item in list order.
  void UpdateParallel();

 private:
  void EnsureItems();
};

extern TZetgCommonEvent* ZetgCommonEvent;

}  // namespace kestrel
