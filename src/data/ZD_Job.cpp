/*
 * Loads, resets, saves and looks up class records with the same DefineField, Clear and GetByID
 * pattern as the other records. SaveToStream trims the two rank arrays before the base writer
 * runs. The curves and the battle commands are stored as raw fixed-size blocks.
 */
#include "data/ZD_Job.h"

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Status.h"

namespace kestrel {

TZetJob* ZetJob = nullptr;

// --- TZetJobItem

TZetJobItem::TZetJobItem(int32_t id) : TCatalogItem(id) { TZetJobItem::Clear(); }

void TZetJobItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineString(&Reserved2, true); break;
    case 21: data.DefineBoolean(&TwoWeapons, false); break;
    case 22: data.DefineBoolean(&EquipmentLocked, false); break;
    case 23: data.DefineBoolean(&AutoBattle, false); break;
    case 24: data.DefineBoolean(&MightyGuard, false); break;
    // The whole curve table is one block whose size comes from the array, so changing the table's
    // shape changes the stored chunk.
    case 31: data.DefineBlock(curves_.Values, sizeof(curves_.Values)); break;
    case 41: data.DefineInteger(&ExpBase, 300); break;
    case 42: data.DefineInteger(&ExpIncrease, 300); break;
    case 43: data.DefineInteger(&ExpCorrection, 0); break;
    case 62: data.DefineInteger(&BattleAnimationSet, 1); break;
    case 63: data.DefineObject(&Learning); break;
    case 71: data.DefineInteger(&statusRanks_.Count, 0); break;
    case 72: data.DefineVector(&statusRanks_.Bytes); break;
    case 73: data.DefineInteger(&attribRanks_.Count, 0); break;
    case 74: data.DefineVector(&attribRanks_.Bytes); break;
    // All seven command slots form one block of seven 32-bit values.
    case 80: data.DefineBlock(commands_, sizeof(commands_)); break;
    default: break;
  }
}

void TZetJobItem::Clear() {
  Name.clear();
  Reserved2.clear();
  TwoWeapons = EquipmentLocked = AutoBattle = MightyGuard = false;
  curves_.Reset();
  ExpBase = 300;
  ExpIncrease = 300;
  ExpCorrection = 0;
  BattleAnimationSet = 1;
  Learning.Clear();
  statusRanks_.Clear();
  attribRanks_.Clear();
  // All seven slots, the unread seventh included, so no stale value is ever written.
  for (auto& command : commands_) command = -1;
}

// Rank 2 is the fill value because StatusRank and AttribRank answer 2 outside the array. For
// example, ranks 0,2,2 become 0 and the dropped positions still read 2.
void TZetJobItem::SaveToStream(TStream& stream) const {
  statusRanks_.Trim(kDefaultRank, ZetStatus ? ZetStatus->Count() : -1);
  attribRanks_.Trim(kDefaultRank, ZetAttrib ? ZetAttrib->Count() : -1);
  TCatalogItem::SaveToStream(stream);
}

// Slot 6 is stored but never returned.
int32_t TZetJobItem::BattleCommand(int slot) const {
  if (slot < 0 || slot > 5) return -1;
  return commands_[slot];
}

TZetJobItem* TZetJob::GetByID(int32_t id) {
  return RequireRecord(ZetJob ? ZetJob->Find(id) : nullptr, strings::kMissingClass);
}

}  // namespace kestrel
