// The database's variable names: one named entry per variable the game defines.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

namespace kestrel {

// One variable: its name, shown by the debug scene.
class TZetVariableItem : public TCatalogItem {
 public:
  explicit TZetVariableItem(int32_t id = 0) : TCatalogItem(id) {}

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empties the name.
  void Clear() override { Name.clear(); }
};

// The list of variable names; its count is the number of variables the game defines.
class TZetVariable : public TCatalogOf<TZetVariableItem> {
 public:
  // The variable with this ID from the global list; raises the missing-variable message.
  static TZetVariableItem* GetByID(int32_t id);
};

extern TZetVariable* ZetVariable;

}  // namespace kestrel
