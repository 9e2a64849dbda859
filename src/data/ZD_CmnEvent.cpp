/*
 * Loads, saves and resets common events. They reuse the script handling of TZetBaseEventPageItem,
 * with chunk 21 holding the script size and chunk 22 the script bytes. The static lookups read the
 * global ZetCommonEvent list and raise a message instead of returning null.
 */
#include "data/ZD_CmnEvent.h"

#include "data/ErrorMessage.h"

namespace kestrel {

TZetCommonEvent* ZetCommonEvent = nullptr;

TZetCommonEventItem::TZetCommonEventItem(int32_t id) : TZetBaseEventPageItem(id) { TZetCommonEventItem::Clear(); }

void TZetCommonEventItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    // Trigger is a single byte, so it is read and written as a one-byte raw block.
    case 11: data.DefineBlock(&Trigger, 1); break;
    case 12: data.DefineBoolean(&UseSwitch, false); break;
    case 13: data.DefineInteger(&SwitchId, 1); break;
    default: DefineScriptFields(21, 22, id, data); break;
  }
}

void TZetCommonEventItem::Clear() {
  // The base Clear resets the script to a single end line; the fields below then return to the
  // trigger-when-called defaults.
  TZetBaseEventPageItem::Clear();
  Name.clear();
  Trigger = kCalled;
  UseSwitch = false;
  SwitchId = 1;
}

TZetCommonEventItem* TZetCommonEvent::GetByIndex(int index) {
  return RequireRecord(ZetCommonEvent ? ZetCommonEvent->ItemByIndex(index) : nullptr, strings::kMissingCommonEvent);
}

// A null global list is handled like an absent ID.
TZetCommonEventItem* TZetCommonEvent::GetByID(int32_t id) {
  return RequireRecord(ZetCommonEvent ? ZetCommonEvent->Find(id) : nullptr, strings::kMissingCommonEvent);
}

}  // namespace kestrel
