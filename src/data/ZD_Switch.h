// The database's switch names: one named entry per switch the game defines.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

namespace kestrel {

// One switch: its name, shown by the debug scene.
class TZetSwitchItem : public TCatalogItem {
 public:
  explicit TZetSwitchItem(int32_t id = 0) : TCatalogItem(id) {}

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empties the name.
  void Clear() override { Name.clear(); }
};

// The list of switch names; its count is the number of switches the game defines.
class TZetSwitch : public TCatalogOf<TZetSwitchItem> {
 public:
  // The switch with this ID from the global list; raises the missing-switch message.
  static TZetSwitchItem* GetByID(int32_t id);
};

extern TZetSwitch* ZetSwitch;

}  // namespace kestrel
