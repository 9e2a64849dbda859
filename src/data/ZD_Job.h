// Class (job) records of the database: hero properties that replace the hero
// record's own while a hero belongs to the class.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"
#include "data/ParamCurves.h"
#include "data/ZD_Player.h"

namespace kestrel {

// A class's skill-learning list has the same entries as a hero's.
using TZetJobLearningItem = TZetPlayerLearningItem;
using TZetJobLearning = TZetPlayerLearning;

// One class: battle options, parameter and experience curves, skills by
// level, resistances, battle commands and battle-pose set.
class TZetJobItem : public TCatalogItem {
 public:
  static constexpr int kCommandSlots = 7;     // stored; only slots 0..5 are read
  static constexpr uint8_t kDefaultRank = 2;  // rank C

  explicit TZetJobItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets every field to its default: default curves, empty learning list and
  // rank arrays, every battle command empty.
  void Clear() override;
  // Drops trailing default ranks and ranks past the database's conditions and
  // attributes, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // The curve value of stat 0..5 (max HP, max SP, attack, defence, spirit,
  // agility) at level 1..99; 0 outside.
  int32_t Param(int stat, int level) const { return curves_.At(stat, level); }
  // Stores a curve value; ignored outside the bounds of Param.
  void SetParam(int stat, int level, int32_t value) { curves_.Set(stat, level, value); }
  // The battle-command ID of slot 0..5; -1 for any other slot.
  int32_t BattleCommand(int slot) const;
  // The resistance rank (0..4 = A..E) against a condition; 2 outside the array.
  uint8_t StatusRank(int32_t conditionId) const { return statusRanks_.At(conditionId, kDefaultRank); }
  // The resistance rank (0..4 = A..E) against an attribute; 2 outside the array.
  uint8_t AttribRank(int32_t attributeId) const { return attribRanks_.At(attributeId, kDefaultRank); }
  // The number of condition ranks the record holds.
  int32_t StatusRankCount() const { return statusRanks_.Length(); }
  // Resizes the condition rank array to n bytes; new bytes are rank 2.
  void SetStatusRankCount(int32_t n) { statusRanks_.Resize(n, kDefaultRank); }
  // Resizes the attribute rank array to n bytes; new bytes are rank 2.
  void SetAttribRankCount(int32_t n) { attribRanks_.Resize(n, kDefaultRank); }

  std::string Reserved2;           // chunk 2: carried through loading only
  bool TwoWeapons = false;         // chunk 21
  bool EquipmentLocked = false;    // chunk 22
  bool AutoBattle = false;         // chunk 23
  bool MightyGuard = false;        // chunk 24
  int32_t ExpBase = 300;           // chunk 41
  int32_t ExpIncrease = 300;       // chunk 42
  int32_t ExpCorrection = 0;       // chunk 43
  int32_t BattleAnimationSet = 1;  // chunk 62: battle-pose set ID
  TZetJobLearning Learning;        // chunk 63

 private:
  TParamCurves curves_;               // chunk 31
  int32_t commands_[kCommandSlots];   // chunk 80
  // Trimmed when saving; the trim changes no answer for an existing ID.
  mutable TCountedBytes statusRanks_;  // chunks 71/72
  mutable TCountedBytes attribRanks_;  // chunks 73/74
};

// The list of all classes, one global owned by the database.
class TZetJob : public TCatalogOf<TZetJobItem> {
 public:
  // The class with this ID from the global list; raises the missing-class message.
  static TZetJobItem* GetByID(int32_t id);
};

extern TZetJob* ZetJob;

}  // namespace kestrel
