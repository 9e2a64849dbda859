// The live heroes: one record per database hero for the whole game, with
// overridable name, title, sprite and face, level and experience, parameter
// modifiers over the curves of the hero or its class, skills, five
// equipment slots, battle commands, class change and the map-step effects
// of conditions. Saved as chunk 108.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "world/ZGD_Unit.h"

namespace kestrel {

class TZetPlayerItem;
class TZetJobItem;
class TZetItemItem;
class TZetPlayerLearning;
class TZetAnimationGraphic;
class TZetAnimation2Item;
class TGlimmerBoard;
struct TZetgHeroSprites;
struct TZetgHeroSpritesDeleter {
  void operator()(TZetgHeroSprites* sprites) const;
};

// Decoded battle images by file path, shared by the heroes for one battle so
// that a file is decoded once however many poses use it.
using TZetgImageCache = std::map<std::string, std::unique_ptr<TGlimmerSheet>>;

class TZetgPlayerItem : public TZetgUnitItem {
 public:
  static constexpr int kEquipSlots = 5;    // weapon, shield (or second weapon), armour, helmet, accessory
  static constexpr int kCommandSlots = 7;  // stored; slots 0..5 are read
  static constexpr int32_t kMaxExp = 9999999;
  static constexpr int32_t kUnreachableExp = 10000000;
  static constexpr char kDatabaseText[] = "\x01";  // a name or title that stands for the database's

  explicit TZetgPlayerItem(int32_t id = 0);
  ~TZetgPlayerItem() override;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The hero's initial state from its database record.
  void Clear() override;
  // The saved record; counts agree with their blocks, equipment past the
  // item list is dropped, HP and SP stay within the maxima.
  void LoadFromStream(TStream& stream) override;

  // --- Battler answers
  std::string GetName() const override;
  int32_t GetMaxHp() const override;
  int32_t GetMaxSp() const override;
  int32_t GetBaseAtk() const override;
  int32_t GetBaseDef() const override;
  int32_t GetBaseSpi() const override;
  int32_t GetBaseAgi() const override;
  int32_t GetHandAgi() const override;
  int32_t GetAttributeRank(int32_t attributeId) const override;
  int32_t GetStateRank(int32_t conditionId) const override;
  bool HasWeaponAttribute(int32_t attributeId) const override;
  int32_t GetWeaponStateChance(int32_t conditionId) const override;
  int32_t GetArmorStateProtection(int32_t conditionId) const override;
  double GetCriticalChance() const override;
  int32_t GetHitRate() const override;
  bool HasMightyGuard() const override { return MightyGuard; }
  bool HasPreemptive() const override;
  bool HasDoubleAttack() const override;
  bool AttacksAll() const override;
  bool IgnoresEvasion() const override;
  bool PreventsCritical() const override;
  bool RaisesEvasion() const override;
  bool HalvesSpCost() const override;
  bool NoTerrainDamage() const override;
  int32_t WeaponSpCost() const override;
  bool IsAlly(const TZetgUnitItem& other) const override;
  bool IsHero() const override { return true; }
  bool IsAutoControlled() const override { return false; }
  bool CanUseItem(int32_t itemId) const override;
  // The automatic action of a hero that acts by itself.
  void ChooseAction() override;
  void FullRecover() override;

  // --- Database record
  // The hero's database record; raises the missing-hero message.
  const TZetPlayerItem& Record() const;
  // The class record while the class field is 1 or more, else null.
  const TZetJobItem* Job() const;
  // Stat 0..5 at a level from the class's curves (class field 1 or more) or the hero's.
  int32_t Curve(int stat, int32_t level) const;

  // --- Name, title, sprite, face
  void SetName(const std::string& text);
  std::string GetTitle() const;
  void SetTitle(const std::string& text);
  std::string SpriteName() const;
  int32_t SpriteIndex() const;
  int32_t SpriteTransparency() const;
  void SetSprite(const std::string& file, int32_t index, bool transparent);
  std::string FaceName() const;
  int32_t FaceIndex() const;
  void SetFace(const std::string& file, int32_t index);
  int32_t BattleAnimationSet() const;
  void SetBattleAnimationSet(int32_t id) { BattlePoseSet = id; }

  // --- Levels
  int32_t Level() const { return LevelValue; }
  int32_t Exp() const { return ExpValue; }
  int32_t ExpForLevel(int64_t level) const;
  int32_t ExpForNextLevel() const { return ExpForLevel(int64_t{LevelValue} + 1); }
  int32_t MaxLevel() const;
  void AddExp(int32_t amount, bool showMessages);
  void SubExp(int32_t amount);
  void LevelUpBy(int32_t n, bool showMessages);
  void LevelDownBy(int32_t n);

  // --- Parameters
  // Kind 0 max HP, 1 max SP, 2 attack, 3 defence, 4 spirit, 5 agility.
  void AddStatMod(int32_t kind, int32_t amount);
  void SubStatMod(int32_t kind, int32_t amount) { AddStatMod(kind, amount == INT32_MIN ? INT32_MAX : -amount); }
  int32_t StatTotal() const { return GetAtk() + GetDef() + GetSpi() + GetAgi(); }
  int32_t StateRankCount() const;
  // The attack of the attacking hand with the conditions' halving or doubling.
  int32_t GetHandAtk() const;

  // --- The attacking hand in battle
  bool HandWeaponHasAttribute(int32_t attributeId) const;
  int32_t HandWeaponStateChance(int32_t conditionId) const;
  // The normal attack damage of the attacking hand on a target.
  int32_t HandAttackDamage(TZetgUnitItem& target);
  // The battle animation of the first weapon (or of the bare hands).
  int32_t WeaponAnimation() const;
  // The second weapon's battle animation of a two-weapon hero holding two items; else 0.
  int32_t SecondWeaponAnimation() const;

  // --- The automatic action's scores
  double SkillScore(int32_t skillId);
  double SkillScoreOn(int32_t skillId, TZetgUnitItem& target);
  double AttackScore();
  double AttackScoreOn(TZetgUnitItem& monster);
  // The hero's position in the party, 0 when it is not a member.
  int32_t PartyPosition() const;

  // --- Skills (ascending IDs)
  int32_t SkillCount() const { return static_cast<int32_t>(Skills.size()); }
  int32_t SkillAt(int32_t index) const;
  bool HasSkill(int32_t skillId) const;
  void LearnSkill(int32_t skillId);
  void ForgetSkill(int32_t skillId);

  // --- Equipment
  int32_t EquipmentAt(int32_t slot) const;
  bool IsEquipped(int32_t itemId) const;
  // Whether the hero (its class, or itself) may use or equip the item.
  bool IsItemUsable(const TZetItemItem& item) const;
  bool CanEquip(int32_t slot, int32_t itemId) const;
  void Equip(int32_t slot, int32_t itemId);
  void Unequip(int32_t slot) { Equip(slot, 0); }
  void SetEquipmentRaw(int32_t slot, int32_t itemId);
  int32_t EquipCandidateCount(int32_t slot) const;
  int32_t EquipCandidateAt(int32_t slot, int32_t n) const;
  void ApplyEquipmentStates();

  // --- Battle items
  void BuildBattleItemList();
  void AddBattleItem(int32_t itemId, int32_t quantity);
  int32_t BattleItemCount() const { return static_cast<int32_t>(BattleItemIds.size()); }
  int32_t BattleItemIdAt(int32_t index) const;
  int32_t BattleItemCountAt(int32_t index) const;

  // --- Class, commands, step effects
  void ChangeClass(int32_t classId, bool stayAtLevel1, int32_t skillMode, int32_t statMode, bool showMessages);
  int32_t BattleCommand(int32_t index) const;
  void SetBattleCommand(int32_t index, int32_t command);
  void ChangeBattleCommand(int32_t command, bool add);
  void ApplyStepStateEffects();

  // --- Battle sprite
  static constexpr int kPoseRows = 32;
  // Pose codes.
  static constexpr uint8_t kPoseStand = 0, kPoseStrikeA = 1, kPoseStrikeB = 2, kPoseSkillReturn = 4,
                           kPoseSkill = 5, kPoseItem = 6, kPoseDamaged = 8, kPoseDefend = 10,
                           kPoseRowChange = 11, kPoseApproach = 12, kPoseReturn = 13, kPoseVictory = 14,
                           kPoseStandby = 15, kPoseEscape = 16, kPoseIdle = 17;

  void ResetBattlePose();
  // Loads the 32 poses and the weapon and projectile strips of both hands.
  // A missing or unreadable file leaves its strips empty (nothing is drawn).
  void LoadBattleGraphics(TZetgImageCache* cache = nullptr);
  bool SelectHand(int32_t hand);
  void SetPoseAnimation(int32_t animationId, bool mirrored);
  void UpdateBattleFrame();
  void DrawBattler(TGlimmerBoard& board);
  // Frame `frame` of battle animation `animationId` on the hero, by the
  // animation's position setting (top, middle or bottom).
  void DrawAnimation(TGlimmerBoard& board, TZetAnimationGraphic& graphic, int32_t animationId, int32_t frame);
  // The pose after a change of conditions: 7 dead, 9 under another top
  // condition, else the saved pose when it is 1, 2 or 13, else 15.
  void ShowConditionPose();
  int32_t BattleBaseY() const { return Y + 24; }
  int32_t BattleFacing(int32_t condition, int32_t index) const;
  static int32_t StartFacing(int32_t condition, int32_t index);
  // The pose row of the animation set the current pose shows.
  int32_t PoseRow() const;
  bool PoseHasAnimation() const;
  bool PoseDone();
  bool ApproachStep();
  bool ReturnStep();
  bool StrikeStep();
  bool ProjectileStep();
  void ProjectilePosition(int32_t slot, int32_t tx, int32_t ty);
  void PlayWeaponAnimation(int32_t animationId);
  void StrikeHit();
  void SkillHit();
  void EscapeStep();
  void SequenceStill();
  void SequenceStep();
  void SequenceMove();
  // The hero's animation set, or null when the database has none of its ID.
  const TZetAnimation2Item* AnimationSet() const;
  TZetgHeroSprites* Sprites() const { return sprites_.get(); }

  // The pose timer is the battler's animation counter; the pending row its
  // requested row; the saved pose its return pose; the approach point its move target.
  int32_t& PoseTimer = AnimationCounter;
  int32_t& PendingRow = RequestedRow;
  int32_t BlinkCounter = 0;
  int32_t AnimCell = 0;
  int32_t HitCounter = 0;
  int32_t HitsDone = 0;
  int32_t ProjectileTime = 20;
  // One position per monster of the troop (slot 0 for a single projectile).
  std::vector<int32_t> ProjectileX, ProjectileY;
  int32_t TrailX1 = 0, TrailY1 = 0, TrailX2 = 0, TrailY2 = 0, TrailX3 = 0, TrailY3 = 0;
  int32_t MoveKind = 0;
  int32_t AfterImage = 0;
  int32_t ExtraHits = 0;
  bool Ranged = false;
  int32_t ArcShot = 0;
  int32_t ShotMode = 0;
  int32_t ShotSpeed = 0;
  int32_t PoseAnimationId = 0;
  int32_t PoseAnimationFrame = 0;
  uint8_t PoseAnimationPose = 18;
  int32_t LastCommandId = 0;
  int32_t ComboCommandId = 0;
  int32_t ComboCount = 1;
  bool ActsAutomatically = false;
  int32_t TotalHits = 0;
  bool GraphicsLoaded = false;

  // --- Saved fields (chunk ids)
  std::string NameValue;             // 1
  std::string TitleValue;            // 2
  std::string SpriteFile;            // 11
  int32_t SpriteIndexValue = 0;      // 12
  int32_t SpriteTransparencyValue = 0;  // 13
  std::string FaceFile;              // 21
  int32_t FaceIndexValue = 0;        // 22
  int32_t LevelValue = 1;            // 31
  int32_t ExpValue = 0;              // 32
  std::array<int32_t, 6> Mods{};     // 33, 34, 41-44: max HP, max SP, attack, defence, spirit, agility
  int32_t SkillCountField = 0;       // 51
  std::vector<uint16_t> Skills;      // 52
  std::array<uint16_t, kEquipSlots> Equipment{};   // 61
  std::array<int32_t, kCommandSlots> Commands{};   // 80
  uint8_t CustomCommands = 0;        // 83
  bool TwoWeapons = false;           // 92
  bool FixedEquipment = false;       // 93
  bool AutoBattle = false;           // 94
  bool MightyGuard = false;          // 95
  int32_t BattlePoseSet = 0;         // 96

  // --- Not saved
  int32_t Hand = 0;  // the attacking hand, 0 or 1
  std::vector<uint16_t> BattleItemIds;
  std::vector<uint8_t> BattleItemCounts;

 protected:
  bool EquipmentKeepsState(int32_t id) const override;
  void ReapplyEquipmentStates() override { ApplyEquipmentStates(); }
  void RefreshPose() override;

 private:
  // The item record in a slot, or null for an empty slot or an ID past the item list.
  const TZetItemItem* ItemIn(int32_t slot) const;
  // The weapon in the attacking hand's slot, or null.
  const TZetItemItem* HandWeapon() const;
  // The learning list of the class (class field 1 or more) or of the hero.
  const TZetPlayerLearning& Learning() const;
  // The experience parameters of the class or the hero.
  void ExpParameters(int32_t& base, int32_t& increase, int32_t& correction) const;
  // Sum of an item field over the five slots.
  int32_t EquipmentSum(int32_t TZetItemItem::*field) const;
  // Adds the conditions an item gives: lasting ones always, others in battle.
  void AddItemStates(const TZetItemItem& item);
  // Kind fits the slot for this hero.
  bool KindFits(int32_t slot, const TZetItemItem& item) const;
  void CapHpSp();
  void SyncCounts();
  // Copies the flags, pose set and commands of the hero (class 0) or a class.
  void TakeClassSettings(int32_t classId);
  // Pool lines: the level line, then each learned skill line.
  void PoolLine(const std::string& line) const;

  bool loading_ = false;
  bool classChanging_ = false;
  std::unique_ptr<TZetgHeroSprites, TZetgHeroSpritesDeleter> sprites_;

  // Pose 12 is over: the strikes begin.
  void BeginStrikes();
  // The second hand follows the first.
  void SecondHand();
  // The end of the strikes: pose timer 25 (unless the hero never moved), the end pose, after-action pages.
  void EndStrikes(uint8_t pose, bool moved);
  // The weapon of the striking hand in poses 1 and 2 with its battler entry, else null.
  const TZetItemItem* ShownWeapon() const;
  // The frame count of a battle animation, 0 when there is none.
  static int32_t AnimationFrames(int32_t animationId);
};

// The live heroes by hero ID.
class TZetgPlayer : public TCatalogOf<TZetgPlayerItem> {
 public:
  TZetgPlayer();
  ~TZetgPlayer() override;

  // --- The party in battle
  void StopAnimation();
  void PrepareBattle();
  void RefreshFacing();
  void RelayoutParty();
  void PlayAnimation(int32_t animationId, bool mirrored, int32_t target);
  void UpdateFrame();
  void ResetTurnCounters();
  TZetAnimationGraphic& AnimationGraphic() { return *animationGraphic_; }

  bool Animating = false;
  int32_t AnimationId = 0;
  int32_t AnimationTarget = 0;  // party index, -1 every member, -2 the whole screen
  int32_t AnimationCounter = 0;
  // The battle images decoded this battle.
  TZetgImageCache ImageCache;

  // One hero per database hero, each in its initial state.
  void Reset();
  // The saved heroes of IDs 1..the database's hero count (others are
  // dropped), then a fresh hero for every database hero the save lacks.
  void LoadFromStream(TStream& stream) override;
  // The hero at a list position; raises the missing-hero message.
  TZetgPlayerItem& ItemAt(int index) const;
  // The hero with an ID; raises the missing-hero message.
  TZetgPlayerItem& FindById(int32_t id) const;

 private:
  // Home position of member k of n.
  void PlaceMember(TZetgPlayerItem& hero, int32_t k, int32_t n, int32_t condition);
  std::unique_ptr<TZetAnimationGraphic> animationGraphic_;
};

// The live hero with an ID; raises the missing-hero message without one.
TZetgPlayerItem& LiveHero(int32_t id);

}  // namespace kestrel
