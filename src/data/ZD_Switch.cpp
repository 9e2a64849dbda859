/*
 * Names switches: each record binds only chunk 1, its name, and GetByID fetches one from the
 * global list through RequireRecord.
 */
#include "data/ZD_Switch.h"

#include "data/ErrorMessage.h"

namespace kestrel {

TZetSwitch* ZetSwitch = nullptr;

void TZetSwitchItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  if (id == 1) data.DefineString(&Name, true);
}

TZetSwitchItem* TZetSwitch::GetByID(int32_t id) {
  return RequireRecord(ZetSwitch ? ZetSwitch->Find(id) : nullptr, strings::kMissingSwitch);
}

}  // namespace kestrel
