// Battle settings of the database, the battle commands heroes can have, the
// per-hero battle data of weapons and skills, and the formation formulas that
// place battlers on the battle screen.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"

namespace kestrel {

// How one hero moves and what it shows while attacking with a weapon or using
// a skill; the entry's ID is the hero's ID.
class TZetCBADataItem : public TCatalogItem {
 public:
  explicit TZetCBADataItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets every field to its default.
  void Clear() override;

  int32_t Reserved2 = 0;            // chunk 2: carried through loading only
  int32_t WeaponAnimationMode = 0;  // chunk 3: not 0, the weapon is shown as a battle animation
  int32_t WeaponSprite = 0;         // chunk 4: position in the set's weapon list; negative = none
  int32_t Movement = 0;             // chunk 5: 0 none, 1 step, 2 jump forward, 3 move to the target
  int32_t AfterImage = 0;           // chunk 6: 1 = after-images while moving
  int32_t ExtraAttacks = 0;         // chunk 7: the attack pose plays this many extra times
  bool Ranged = false;              // chunk 8: the attack is a projectile
  int32_t ProjectileSprite = 0;     // chunk 9: position in the set's weapon list
  int32_t ProjectileSpeed = 0;      // chunk 12: 0, 1 or 2 = flight of 40, 80 or 120 pose-timer units
  int32_t WeaponAnimation = 1;      // chunk 13: battle animation ID of the weapon
  int32_t SkillPose = 3;            // chunk 14: battle pose row while using a skill
};

// The per-hero battle data of one weapon or skill, keyed by hero ID.
class TZetCBAData : public TCatalogOf<TZetCBADataItem> {
 public:
  // The entry of this hero; raises the missing-battle-animation message when absent.
  TZetCBADataItem* GetByID(int32_t heroId) const;
};

// One battle command: a name shown in the command window and a kind.
class TZetBattleCMDItem : public TCatalogItem {
 public:
  explicit TZetBattleCMDItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty name, kind attack.
  void Clear() override;

  // 0 attack, 1 skill, 2 skill subset, 3 defend, 4 item, 5 escape, 6 special
  // (any other value behaves like 6).
  int32_t Kind = 0;  // chunk 2
};

// The battle commands of the database, ID = command ID from 1.
class TZetBattleCMD : public TCatalogOf<TZetBattleCMDItem> {
 public:
  // The command at a list position; raises the missing-battle-command message when absent.
  TZetBattleCMDItem* GetByIndex(int index) const;
  // The command with this ID; raises the missing-battle-command message when absent.
  TZetBattleCMDItem* GetByID(int32_t commandId) const;
};

// The battle settings record: screen layout, window style, automatic placement,
// what a defeat does, and the battle commands.
class TZetBattle : public TCatalogBaseItem {
 public:
  TZetBattle();
  TZetBattle(const TZetBattle&) = delete;
  TZetBattle& operator=(const TZetBattle&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Resets every setting and leaves one default command.
  void Clear() override;

  // Empties `list` and fills it with default commands of IDs 1..n.
  static void SetCommandCount(TZetBattleCMD& list, int n);

  // Screen x of hero i of n. c: battle condition 0..4, f: formation, terrain:
  // terrain ID (0 none), rowOffset: 24 front row, 0 back row.
  static int32_t HeroScreenX(int c, int f, int32_t terrain, int n, int i, int32_t rowOffset);
  // Screen y of hero i of n (the caller subtracts 24).
  static int32_t HeroScreenY(int c, int f, int32_t terrain, int n, int i);
  // Screen x of monster i of n whose picture is 2 * halfWidth pixels wide.
  static int32_t MonsterScreenX(int c, int f, int32_t terrain, int n, int i, int32_t halfWidth);
  // Screen y of monster i of n (the caller subtracts half the picture height).
  static int32_t MonsterScreenY(int c, int f, int32_t terrain, int n, int i);
  // Facing of monster i in battle condition c: 1 faces the other way, 0 the normal way.
  static int32_t MonsterFacing(int c, int i);

  // Defeat in a random battle does not end the game (stored under chunks 4 and 15).
  bool DefeatContinues() const { return DefeatContinuesValue != 0; }

  int32_t AutoPlacement = 0;         // chunk 2: not 0, heroes are placed by the formation formulas
  int32_t DefeatContinuesValue = 0;  // chunks 4 and 15
  int32_t Reserved6 = 0;             // chunk 6: carried through loading only
  int32_t Layout = 0;                // chunk 7: battle screen layout 0, 1 or 2
  uint8_t Reserved9 = 1;             // chunk 9: carried through loading only
  TZetBattleCMD Commands;            // chunk 10
  int32_t DefeatCommonEvent = 1;     // chunk 16: common event run after a defeat that continues
  int32_t WindowStyle = 0;           // chunk 20: 1 = compact battle windows
  bool TranslucentWindows = false;   // chunk 24
  bool DefeatMoves = false;          // chunk 25: after a defeat that continues, move the party
  int32_t DefeatMapId = 1;           // chunk 26
  int32_t DefeatX = 0;               // chunk 27: tiles
  int32_t DefeatY = 0;               // chunk 28: tiles
  int32_t DefeatFacing = 0;          // chunk 29: 0 keeps the facing, 1..4 set it
};

extern TZetBattle* ZetBattle;

}  // namespace kestrel
