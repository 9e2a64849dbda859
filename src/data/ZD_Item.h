// Item records of the database: common items, equipment, medicine, books,
// seeds, skill items and switch items.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"
#include "data/ZD_Battle.h"

namespace kestrel {

// One item: price and uses, what it gives when equipped, what it heals, cures
// or inflicts, who may use it, and how a weapon looks in battle.
class TZetItemItem : public TCatalogItem {
 public:
  // Item kinds (chunk 3). Kinds 1..5 are equipment for slots 0..4.
  static constexpr uint8_t kCommon = 0;
  static constexpr uint8_t kWeapon = 1;
  static constexpr uint8_t kShield = 2;
  static constexpr uint8_t kArmor = 3;
  static constexpr uint8_t kHelmet = 4;
  static constexpr uint8_t kAccessory = 5;
  static constexpr uint8_t kMedicine = 6;
  static constexpr uint8_t kBook = 7;
  static constexpr uint8_t kSeed = 8;
  static constexpr uint8_t kSkillItem = 9;
  static constexpr uint8_t kSwitchItem = 10;

  explicit TZetItemItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets every field to its default: empty arrays and one default per-hero
  // battle entry.
  void Clear() override;
  // Drops trailing zero flags and flags past the database's conditions and
  // attributes, then writes the record; the usability arrays stay as they are.
  void SaveToStream(TStream& stream) const override;

  // Whether the hero with this ID may use or equip the item; true outside the array.
  bool UsableByHero(int32_t heroId) const { return heroUsable_.At(heroId, 1) != 0; }
  // Whether a hero of a class may use or equip the item, by position (class ID
  // + 1; position 1 is no class); true outside the array.
  bool UsableByClass(int32_t position) const { return classUsable_.At(position, 1) != 0; }
  // The condition flag byte for a condition ID; 0 outside the array.
  uint8_t StatusFlag(int32_t conditionId) const { return statusFlags_.At(conditionId, 0); }
  // The attribute flag byte for an attribute ID; 0 outside the array.
  uint8_t AttribFlag(int32_t attributeId) const { return attribFlags_.At(attributeId, 0); }
  // Resizes the condition flag array to n bytes; new bytes are 0.
  void SetStatusFlagCount(int32_t n) { statusFlags_.Resize(n, 0); }
  // Resizes the attribute flag array to n bytes; new bytes are 0.
  void SetAttribFlagCount(int32_t n) { attribFlags_.Resize(n, 0); }
  // The equipment slot 0..4 of kinds 1..5; -1 for every other kind.
  int EquipSlot() const { return Kind >= kWeapon && Kind <= kAccessory ? Kind - 1 : -1; }
  // True for a weapon.
  bool IsWeapon() const { return Kind == kWeapon; }
  // True for a shield, armour, helmet or accessory.
  bool IsArmor() const { return Kind >= kShield && Kind <= kAccessory; }
  // True for a weapon held in both hands.
  bool IsTwoHanded() const { return IsWeapon() && TwoHanded == 1; }
  // Empties a per-hero battle list and fills it with default entries of IDs 1..n.
  static void SetCBADataCount(TZetCBAData& list, int n) { list.Resize(n); }

  std::string Description;          // chunk 2: help line
  uint8_t Kind = kCommon;           // chunk 3
  int32_t Price = 0;                // chunk 5
  int32_t Uses = 1;                 // chunk 6: uses per piece; 0 = never consumed
  int32_t Attack = 0;               // chunk 11: added while equipped
  int32_t Defense = 0;              // chunk 12
  int32_t Spirit = 0;               // chunk 13
  int32_t Agility = 0;              // chunk 14
  uint8_t TwoHanded = 0;            // chunk 15: weapon, 1 = two-handed
  int32_t SpCost = 0;               // chunk 16: weapon, SP per attack
  int32_t HitRate = 90;             // chunk 17: weapon, percent; -1 counts as 90
  int32_t CriticalBonus = 0;        // chunk 18: weapon, percent added
  int32_t BattleAnimation = 1;      // chunk 20: weapon, battle animation ID
  bool Preemptive = false;          // chunk 21
  bool DoubleAttack = false;        // chunk 22
  bool AttackAll = false;           // chunk 23
  bool IgnoreEvasion = false;       // chunk 24
  bool PreventCritical = false;     // chunk 25
  bool RaiseEvasion = false;        // chunk 26
  bool HalfSpCost = false;          // chunk 27
  bool NoTerrainDamage = false;     // chunk 28
  bool Cursed = false;              // chunk 29
  uint8_t MedicineScope = 0;        // chunk 31: 0 one member, 1 the whole party
  int32_t HpPercent = 0;            // chunk 32: percent of maximum HP restored
  int32_t HpPoints = 0;             // chunk 33
  int32_t SpPercent = 0;            // chunk 34: percent of maximum SP restored
  int32_t SpPoints = 0;             // chunk 35
  bool MapOnly = false;             // chunk 37: medicine not usable in battle
  bool DeadOnly = false;            // chunk 38: medicine works only at 0 HP
  int32_t GainMaxHp = 0;            // chunk 41: seed
  int32_t GainMaxSp = 0;            // chunk 42
  int32_t GainAttack = 0;           // chunk 43
  int32_t GainDefense = 0;          // chunk 44
  int32_t GainSpirit = 0;           // chunk 45
  int32_t GainAgility = 0;          // chunk 46
  uint8_t SkillAnnounce = 0;        // chunk 51: 1 = the skill announces itself
  int32_t SkillID = 1;              // chunk 53
  int32_t SwitchID = 1;             // chunk 55
  bool SwitchOnMap = true;          // chunk 57
  bool SwitchInBattle = false;      // chunk 58
  int32_t StatusChance = 0;         // chunk 67: percent
  int32_t ArmorStatusMode = 0;      // chunk 68: 0 protects, 1 gives the conditions
  int32_t Reserved69 = -1;          // chunk 69: carried through loading only
  TZetCBAData CBAData;              // chunk 70: per-hero weapon battle data
  bool UsableAsSkill = false;       // chunk 71: equipment usable as the skill of chunk 53
  int32_t ProjectilePath = 0;       // chunk 75: 0 straight line, other values an arc
  int32_t ProjectileTarget = 0;     // chunk 76: 0 target, 1 troop centre, 2 all at once, 3 each in turn

 private:
  TCountedBytes heroUsable_;            // chunks 61/62
  mutable TCountedBytes statusFlags_;   // chunks 63/64, trimmed when saving
  mutable TCountedBytes attribFlags_;   // chunks 65/66, trimmed when saving
  TCountedBytes classUsable_;           // chunks 72/73
};

// The list of all items, one global owned by the database.
class TZetItem : public TCatalogOf<TZetItemItem> {
 public:
  // The item with this ID from the global list; raises the missing-item message.
  static TZetItemItem* GetByID(int32_t id);
};

extern TZetItem* ZetItem;

}  // namespace kestrel
