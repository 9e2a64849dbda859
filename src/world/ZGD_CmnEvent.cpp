/*
 * Keeps one run state, with its own scripter, for each database common event. UpdateParallel walks
 * the states in list order and steps the script of each parallel event whose switch condition
 * holds, starting it from its top when idle. Reset and LoadFromStream both clear first and then
 * add any missing items, so every database event ends with a state.
 */
#include "world/ZGD_CmnEvent.h"

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_System.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetgCommonEvent* ZetgCommonEvent = nullptr;

// --- TZetgCommonEventItem

TZetgCommonEventItem::TZetgCommonEventItem(int32_t id)
    : TCatalogItem(id), scripter_(std::make_unique<TZetgRegularScripter>()) {}

TZetgCommonEventItem::~TZetgCommonEventItem() = default;

void TZetgCommonEventItem::DefineField(int id, TCatalogVarData& data, bool) {
  if (id == 1) data.DefineObject(scripter_.get());
}

bool TZetgCommonEventItem::SwitchHolds(const TZetCommonEventItem& record) {
  // An event without a switch condition always holds; one with a switch condition fails when there
  // is no live system.
  return !record.UseSwitch || (ZetgSystem != nullptr && ZetgSystem->GetSwitch(record.SwitchId) != 0);
}

void TZetgCommonEventItem::UpdateParallel() {
  const TZetCommonEventItem& record = *TZetCommonEvent::GetByID(ID);
  if (!SwitchHolds(record) || record.Trigger != TZetCommonEventItem::kParallel) return;
  // The frame shares the record's lines: starting again costs no copy.
  if (!scripter_->IsRunning()) scripter_->StartScript(0, record.Script);
  scripter_->Update();
}

bool TZetgCommonEventItem::IsAutoStartReady() const {
  const TZetCommonEventItem& record = *TZetCommonEvent::GetByID(ID);
  return SwitchHolds(record) && record.Trigger == TZetCommonEventItem::kAutostart && record.Script.Count() > 1;
}

// --- TZetgCommonEvent

void TZetgCommonEvent::EnsureItems() {
  const int count = ZetCommonEvent != nullptr ? ZetCommonEvent->Count() : 0;
  // GetOrAdd keeps existing items, so after a load only the IDs the save lacked get fresh states.
  for (int32_t id = 1; id <= count; ++id) GetOrAdd(id);
}

void TZetgCommonEvent::Reset() {
  Clear();
  EnsureItems();
}

void TZetgCommonEvent::LoadFromStream(TStream& stream) {
  Clear();
  // A save made against another database version is skipped, leaving every state fresh.
  const bool current = ZetgWorld.Party != nullptr && ZetSystem != nullptr &&
                       ZetgWorld.Party->DataBaseStamp() == ZetSystem->SaveCount;
  if (current) TCatalogOf<TZetgCommonEventItem>::LoadFromStream(stream);
  EnsureItems();
}

TZetgCommonEventItem& TZetgCommonEvent::ItemAt(int index) const {
  return *RequireRecord(ItemByIndex(index), strings::kMissingCommonEvent);
}

void TZetgCommonEvent::UpdateParallel() {
  for (int i = 0; i < Count(); ++i) ItemAt(i).UpdateParallel();
}

}  // namespace kestrel
