/*
 * Holds the global variable list, reads each entry's name from field 1, and finds entries by ID,
 * raising the missing-variable message when absent.
 */
#include "data/ZD_Variable.h"

#include "data/ErrorMessage.h"

namespace kestrel {

TZetVariable* ZetVariable = nullptr;

void TZetVariableItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  if (id == 1) data.DefineString(&Name, true);
}

TZetVariableItem* TZetVariable::GetByID(int32_t id) {
  return RequireRecord(ZetVariable ? ZetVariable->Find(id) : nullptr, strings::kMissingVariable);
}

}  // namespace kestrel
