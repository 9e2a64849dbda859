// Monster records of the database: picture, parameters, rewards, resistances
// and the list of actions a monster chooses from in battle.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"

namespace kestrel {

// One action a monster may take, with the condition under which it may and its rating.
class TZetMonsterActItem : public TCatalogItem {
 public:
  explicit TZetMonsterActItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // A plain attack, always allowed, rating 50.
  void Clear() override;

  uint8_t Kind = 0;           // 0 basic action, 1 skill, 2 transform
  uint8_t Basic = 0;          // 0 attack, 1 double attack, 2 defend, 3 observe, 4 charge,
                              // 5 self-destruct, 6 escape, 7 do nothing
  int32_t SkillId = 1;        // kind 1
  int32_t TransformId = 1;    // kind 2: monster ID to become
  uint8_t ConditionKind = 0;  // 0 always, 1 switch on, 2 party turn, 3 living monsters,
                              // 4 own HP %, 5 own SP %, 6 party average level, 7 party fatigue
  int32_t ConditionA = 0;     // turn period, or the lowest value of a range
  int32_t ConditionB = 0;     // turn offset, or the highest value of a range
  int32_t ConditionSwitch = 1;
  bool SwitchOnAfter = false;
  int32_t SwitchOnId = 1;
  bool SwitchOffAfter = false;
  int32_t SwitchOffId = 1;
  int32_t Rating = 50;
};

// The action list of a monster, tried in list order.
class TZetMonsterAct : public TCatalogOf<TZetMonsterActItem> {
 public:
  // The action at a list position, or null at or past the end.
  TZetMonsterActItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// One monster kind of the database.
class TZetMonsterItem : public TCatalogItem {
 public:
  explicit TZetMonsterItem(int32_t id = 0);
  TZetMonsterItem(const TZetMonsterItem&) = delete;
  TZetMonsterItem& operator=(const TZetMonsterItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Resets every field and leaves one default action.
  void Clear() override;
  // Writes the record with both rank arrays trimmed of trailing default ranks.
  void SaveToStream(TStream& stream) const override;

  // Resistance rank 0..4 of a condition; 1 outside the stored ranks.
  uint8_t StatusRank(int32_t conditionId) const;
  // Resistance rank 0..4 of an attribute; 2 outside the stored ranks.
  uint8_t AttribRank(int32_t attributeId) const;
  // Resizes the condition ranks to n; new entries are 1.
  void SetStatusRankCount(int32_t n);
  // Resizes the attribute ranks to n; new entries are 2.
  void SetAttribRankCount(int32_t n);
  // Chance of a critical hit in percent: 0 when critical hits are off or the
  // stored "1 in this many" is not positive, else 100 / that number.
  double CriticalChance() const;

  std::string Picture;  // file name in the asset folder "Monster"
  int32_t Hue = 0;      // hue rotation of the picture in degrees
  int32_t MaxHp = 10;
  int32_t MaxSp = 10;
  int32_t Attack = 10;
  int32_t Defense = 10;
  int32_t Spirit = 10;
  int32_t Agility = 10;
  bool Translucent = false;
  int32_t Experience = 0;
  int32_t Gold = 0;
  int32_t DropItem = 0;        // item ID, 0 = none
  int32_t DropChance = 100;    // percent
  bool CriticalHits = false;
  int32_t CriticalRate = 30;   // 1 in this many
  bool MissesOften = false;    // hit rate 70 instead of 90
  bool Floats = false;         // drawn with a bob of up to 4 pixels
  TCountedBytes StatusRanks;  // chunks 31/32: one rank per condition ID from 1
  TCountedBytes AttribRanks;  // chunks 33/34: one rank per attribute ID from 1
  TZetMonsterAct Actions;

 private:
  // The rank arrays as SaveToStream writes them; DefineField hands these out
  // while saving.
  mutable TCountedBytes saveStatus_;
  mutable TCountedBytes saveAttrib_;
};

// The monsters of the database, ID = monster ID from 1.
class TZetMonster : public TCatalogOf<TZetMonsterItem> {
 public:
  // The monster with this ID from the database; raises the missing-monster message when absent.
  static TZetMonsterItem* GetByID(int32_t monsterId);
};

extern TZetMonster* ZetMonster;

}  // namespace kestrel
