// Hero records of the database: the fixed description every live hero starts from.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"
#include "data/ParamCurves.h"

namespace kestrel {

// One entry of a hero's (or a class's) skill-learning list; its own ID only
// orders the list.
class TZetPlayerLearningItem : public TCatalogItem {
 public:
  explicit TZetPlayerLearningItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Level 1, skill 1.
  void Clear() override;

  int32_t Level = 1;    // chunk 1: level at which the skill is learnt
  int32_t SkillID = 1;  // chunk 2
};

// The skill-learning list of one hero or class, walked in list order.
class TZetPlayerLearning : public TCatalogOf<TZetPlayerLearningItem> {
 public:
  // The entry at a list position from 0; null at or past the end.
  TZetPlayerLearningItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// One hero: names, sprite and face, level range, parameter and experience
// curves, initial equipment, skills by level, resistances, battle commands
// and battle placement.
class TZetPlayerItem : public TCatalogItem {
 public:
  static constexpr int kEquipSlots = 5;    // weapon, shield (or second weapon), armour, helmet, accessory
  static constexpr int kCommandSlots = 7;  // stored; only slots 0..5 are read
  static constexpr uint8_t kDefaultRank = 2;  // rank C

  explicit TZetPlayerItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets every field to its default: default curves, empty learning list and
  // rank arrays, every battle command empty.
  void Clear() override;
  // Drops trailing default ranks and ranks past the database's conditions and
  // attributes, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // The curve value of stat 0..5 at level 1..99; 0 outside.
  int32_t Param(int stat, int level) const;
  // Stores a curve value; ignored outside the bounds of Param.
  void SetParam(int stat, int level, int32_t value);
  // The item ID of equipment slot 0..4; 0 outside.
  int32_t InitialEquipment(int slot) const;
  // Stores the item ID of equipment slot 0..4; ignored outside.
  void SetInitialEquipment(int slot, int32_t itemId);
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

  std::string Title;               // chunk 2
  std::string SpriteName;          // chunk 3: character sheet of folder "CharSet"
  int32_t SpriteIndex = 0;         // chunk 4
  bool SpriteTranslucent = false;  // chunk 5
  int32_t InitialLevel = 1;        // chunk 7
  int32_t FinalLevel = 99;         // chunk 8
  bool CriticalHits = true;        // chunk 9: critical hits possible
  int32_t CriticalChance = 30;     // chunk 10: one critical hit in this many attacks (0: none)
  std::string FaceName;            // chunk 15: face file of folder "FaceSet"
  int32_t FaceIndex = 0;           // chunk 16
  bool TwoWeapons = false;         // chunk 21
  bool EquipmentLocked = false;    // chunk 22
  bool AutoBattle = false;         // chunk 23
  bool MightyGuard = false;        // chunk 24
  int32_t ExpBase = 300;           // chunk 41
  int32_t ExpIncrease = 300;       // chunk 42
  int32_t ExpCorrection = 0;       // chunk 43
  int32_t UnarmedAnimation = 1;    // chunk 56: battle animation ID
  int32_t ClassID = 0;             // chunk 57: 0 = no class
  int32_t Reserved58 = 0;          // chunk 58: carried through loading only
  int32_t BattleX = 220;           // chunk 59: pixels, for manual placement
  int32_t BattleY = 120;           // chunk 60: pixels, for manual placement
  int32_t BattleAnimationSet = 1;  // chunk 62: battle-pose set ID
  TZetPlayerLearning Learning;     // chunk 63
  int32_t Reserved64 = 0;          // chunk 64: carried through loading only
  uint8_t Reserved66 = 0;          // chunk 66: carried through loading only
  std::string Reserved67;          // chunk 67: carried through loading only

 private:
  TParamCurves curves_;                      // chunk 31
  uint16_t equipment_[kEquipSlots];          // chunk 51
  int32_t commands_[kCommandSlots];          // chunk 80
  // Trimmed when saving; the trim changes no answer for an existing ID.
  mutable TCountedBytes statusRanks_;       // chunks 71/72
  mutable TCountedBytes attribRanks_;       // chunks 73/74
};

// The list of all heroes, one global owned by the database.
class TZetPlayer : public TCatalogOf<TZetPlayerItem> {
 public:
  // The hero with this ID from the global list; raises the missing-hero message.
  static TZetPlayerItem* GetByID(int32_t id);
};

extern TZetPlayer* ZetPlayer;

}  // namespace kestrel
