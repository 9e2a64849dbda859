// Skill records of the database.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"
#include "data/ZD_Battle.h"
#include "data/ZD_System.h"

namespace kestrel {

// One skill: cost, scope, strength and effects, or the special effect of a
// teleport, escape or switch skill, with its animation and sound.
class TZetSkillItem : public TCatalogItem {
 public:
  // Skill kinds (chunk 8); a kind 4 + n is normal and belongs to skill subset n.
  static constexpr uint8_t kNormal = 0;
  static constexpr uint8_t kTeleport = 1;
  static constexpr uint8_t kEscape = 2;
  static constexpr uint8_t kSwitch = 3;
  static constexpr uint8_t kFirstSubset = 4;

  explicit TZetSkillItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets every field to its default: a silent sound, empty flag arrays and one
  // default per-hero battle entry.
  void Clear() override;
  // Drops trailing zero flags and flags past the database's conditions and
  // attributes, then writes the record.
  void SaveToStream(TStream& stream) const override;

  // True unless the skill is a teleport, escape or switch skill.
  bool IsNormal() const { return Kind != kTeleport && Kind != kEscape && Kind != kSwitch; }
  // The condition flag byte for a condition ID; 0 outside the array.
  uint8_t StatusFlag(int32_t conditionId) const { return statusFlags_.At(conditionId, 0); }
  // The attribute flag byte for an attribute ID; 0 outside the array.
  uint8_t AttribFlag(int32_t attributeId) const { return attribFlags_.At(attributeId, 0); }
  // Resizes the condition flag array to n bytes; new bytes are 0.
  void SetStatusFlagCount(int32_t n) { statusFlags_.Resize(n, 0); }
  // Resizes the attribute flag array to n bytes; new bytes are 0.
  void SetAttribFlagCount(int32_t n) { attribFlags_.Resize(n, 0); }

  std::string Description;        // chunk 2: help line
  std::string Reserved3;          // chunk 3: carried through loading only
  std::string Reserved4;          // chunk 4: carried through loading only
  int32_t FailureKind = 0;        // chunk 7: 3 = behaves like a physical attack against enemies
  uint8_t Kind = kNormal;         // chunk 8
  int32_t SpCostType = 0;         // chunk 9: 0 points (chunk 11), other values percent (chunk 10)
  int32_t SpCostPercent = 0;      // chunk 10: percent of maximum SP
  int32_t SpCost = 0;             // chunk 11: points
  uint8_t Scope = 0;              // chunk 12: 0 one enemy, 1 all enemies, 2 user, 3 one ally, 4 all allies
  int32_t SwitchID = 1;           // chunk 13
  int32_t BattleAnimation = 1;    // chunk 14
  TZetSound Sound;                // chunk 16: teleport, escape and switch skills
  bool SwitchOnMap = true;        // chunk 18
  bool SwitchInBattle = false;    // chunk 19
  int32_t ReverseStatus = 0;      // chunk 20: not 0 = enemy scopes cure, ally scopes inflict
  int32_t PhysicalRate = 0;       // chunk 21
  int32_t MagicalRate = 3;        // chunk 22
  int32_t Variance = 4;           // chunk 23: spread of the amount, in tenths
  int32_t Power = 0;              // chunk 24
  int32_t SuccessRate = 100;      // chunk 25: percent
  bool AffectsHp = false;         // chunk 31
  bool AffectsSp = false;         // chunk 32
  bool AffectsAttack = false;     // chunk 33
  bool AffectsDefense = false;    // chunk 34
  bool AffectsSpirit = false;     // chunk 35
  bool AffectsAgility = false;    // chunk 36
  bool Absorbs = false;           // chunk 37
  bool IgnoresDefense = false;    // chunk 38
  uint8_t Reserved39 = 0;         // chunk 39: carried through loading only
  bool AttribShift = false;       // chunk 45
  int32_t Reserved49 = -1;        // chunk 49: carried through loading only
  TZetCBAData CBAData;            // chunk 50: per-hero battle data

 private:
  mutable TCountedBytes statusFlags_;  // chunks 41/42, trimmed when saving
  mutable TCountedBytes attribFlags_;  // chunks 43/44, trimmed when saving
};

// The list of all skills, one global owned by the database.
class TZetSkill : public TCatalogOf<TZetSkillItem> {
 public:
  // The skill with this ID from the global list; raises the missing-skill message.
  static TZetSkillItem* GetByID(int32_t id);
};

extern TZetSkill* ZetSkill;

}  // namespace kestrel
