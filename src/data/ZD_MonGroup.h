// Troops of the database: the monsters a battle is fought against, where they
// stand, where the troop can be met, and the troop's battle event pages.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "data/CountedBytes.h"
#include "data/ZD_Event.h"

namespace kestrel {

// One member of a troop: a monster and its screen position. Its list position
// is its troop index.
class TZetMonGroupMonsterItem : public TCatalogItem {
 public:
  explicit TZetMonGroupMonsterItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Monster 1 at (0, 0), not hidden.
  void Clear() override;

  int32_t MonsterId = 1;
  int32_t X = 0;  // screen pixels of the monster's centre
  int32_t Y = 0;  // screen pixels of the monster's centre
  bool Hidden = false;  // absent until an event command makes it appear
};

// The members of a troop.
class TZetMonGroupMonster : public TCatalogOf<TZetMonGroupMonsterItem> {
 public:
  // The member at a list position, or null at or past the end.
  TZetMonGroupMonsterItem* ItemAt(int index) const { return ItemByIndex(index); }
};

// The condition under which a troop's battle event page runs.
class TZetBattleEventTrigger : public TCatalogBaseItem {
 public:
  // Bits of Flags; every set bit must hold.
  static constexpr uint16_t kSwitchA = 0x1;
  static constexpr uint16_t kSwitchB = 0x2;
  static constexpr uint16_t kVariable = 0x4;
  static constexpr uint16_t kPartyTurn = 0x8;
  static constexpr uint16_t kFatigue = 0x10;
  static constexpr uint16_t kMonsterHp = 0x20;
  static constexpr uint16_t kHeroHp = 0x40;
  static constexpr uint16_t kMonsterTurn = 0x80;
  static constexpr uint16_t kHeroTurn = 0x100;
  static constexpr uint16_t kHeroCommand = 0x200;

  TZetBattleEventTrigger() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // No condition bits (the page never runs) and the table defaults.
  void Clear() override;

  // Held in memory as the file's two little-endian bytes.
  static_assert(std::endian::native == std::endian::little);
  uint16_t Flags = 0;
  int32_t SwitchA = 1;
  int32_t SwitchB = 1;
  int32_t VariableId = 1;
  int32_t VariableValue = 0;  // the variable must be at least this
  int32_t PartyTurnA = 0;     // period
  int32_t PartyTurnB = 0;     // offset
  int32_t FatigueMin = 0;
  int32_t FatigueMax = 100;
  int32_t MonsterIndex = 0;   // troop index whose HP is tested
  int32_t MonsterHpMin = 0;   // percent
  int32_t MonsterHpMax = 100;
  int32_t HeroId = 1;         // hero whose HP is tested
  int32_t HeroHpMin = 0;      // percent
  int32_t HeroHpMax = 100;
  int32_t MonsterTurnIndex = 0;
  int32_t MonsterTurnA = 0;
  int32_t MonsterTurnB = 0;
  int32_t HeroTurnId = 1;
  int32_t HeroTurnA = 0;
  int32_t HeroTurnB = 0;
  int32_t CommandHeroId = 1;
  int32_t CommandId = 1;      // battle command that hero must have chosen
};

// One battle event page of a troop: a trigger and a script. ID = page number.
class TZetBattleEventPageItem : public TZetBaseEventPageItem {
 public:
  explicit TZetBattleEventPageItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Default trigger and a script of one end line.
  void Clear() override;

  TZetBattleEventTrigger Trigger;
};

// The battle event pages of a troop.
class TZetBattleEventPage : public TCatalogOf<TZetBattleEventPageItem> {};

// One troop of the database.
class TZetMonGroupItem : public TCatalogItem {
 public:
  explicit TZetMonGroupItem(int32_t id = 0);
  TZetMonGroupItem(const TZetMonGroupItem&) = delete;
  TZetMonGroupItem& operator=(const TZetMonGroupItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // No members, no terrains, one default page.
  void Clear() override;

  // Whether the troop may be met by random encounter on this terrain; true
  // outside the stored terrain bytes.
  bool TerrainAllowed(int32_t terrainId) const;

  TZetMonGroupMonster Members;
  int32_t AutoArrange = 0;    // not 0: members are placed by the formation formulas
  TCountedBytes Terrains;     // chunks 4/5: one byte per terrain ID from 1, 0 = not there
  bool RandomAppearance = false;
  TZetBattleEventPage Pages;
};

// The troops of the database, ID = troop ID from 1.
class TZetMonGroup : public TCatalogOf<TZetMonGroupItem> {
 public:
  // The troop with this ID from the database; raises the missing-troop message when absent.
  static TZetMonGroupItem* GetByID(int32_t troopId);
};

extern TZetMonGroup* ZetMonGroup;

}  // namespace kestrel
