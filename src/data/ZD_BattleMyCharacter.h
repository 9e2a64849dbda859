// Battle-animation sets of the database: the 32 poses a hero is drawn with in
// battle and the weapon sprites its weapons and projectiles use.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"

namespace kestrel {

// One battle pose: a row of a battle character sheet, or a battle animation.
// ID = pose number + 1.
class TZetBattleMyCharacterItem : public TCatalogItem {
 public:
  explicit TZetBattleMyCharacterItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty name and sheet, row 0, drawn from the sheet, animation 1.
  void Clear() override;

  std::string Sheet;       // file in the asset folder "BattleCharSet"
  int32_t Row = 0;         // cells start at y = Row * 48
  int32_t UseAnimation = 0;  // not 0: the pose plays battle animation AnimationId
  int32_t AnimationId = 1;
};

// The poses of one set, by pose number.
class TZetBattleMyCharacter : public TCatalogOf<TZetBattleMyCharacterItem> {
 public:
  // The pose at a list position; raises the missing-battle-pose message when absent.
  TZetBattleMyCharacterItem* GetByIndex(int index) const;
};

// One weapon sprite: a row of a weapon sheet. ID = position + 1.
class TZetCBAWeaponItem : public TCatalogItem {
 public:
  explicit TZetCBAWeaponItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empty name and sheet, row 0.
  void Clear() override;

  std::string Sheet;  // file in the asset folder "BattleWeapon"
  int32_t Row = 0;    // cells start at y = Row * 64
};

// The weapon sprites of one set, by position.
class TZetCBAWeapon : public TCatalogOf<TZetCBAWeaponItem> {
 public:
  // The weapon sprite at a list position; raises the missing-weapon-animation message when absent.
  TZetCBAWeaponItem* GetByIndex(int index) const;
};

// One battle-animation set: poses, weapon sprites and the attack pose speed.
class TZetAnimation2Item : public TCatalogItem {
 public:
  static constexpr int kPoseCount = 32;
  static constexpr int kWeaponCount = 32;
  static constexpr int kNamedPoses = 12;

  explicit TZetAnimation2Item(int32_t id = 0);
  TZetAnimation2Item(const TZetAnimation2Item&) = delete;
  TZetAnimation2Item& operator=(const TZetAnimation2Item&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // 32 poses (the first twelve named), 32 empty weapon sprites, speed 20.
  void Clear() override;

  int32_t AttackSpeed = 20;  // pose-timer units per attack cell (the timer advances 2 a frame)
  TZetBattleMyCharacter Poses;
  TZetCBAWeapon Weapons;
};

// The battle-animation sets of the database, ID = set ID from 1.
class TZetAnimation2 : public TCatalogOf<TZetAnimation2Item> {
 public:
  // The set with this ID from the database; raises the missing-animation message when absent.
  static TZetAnimation2Item* GetByID(int32_t setId);
  // The set at a list position of the database; raises the missing-animation message when absent.
  static TZetAnimation2Item* GetByIndex(int index);
};

extern TZetAnimation2* ZetAnimation2;

}  // namespace kestrel
