// The battle scene (scene id 2): a fight between the party and a troop with
// time gauges, the party and actor commands, the nested target, skill and
// item menus, the action queue and the troop's battle events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "graphics/GlimmerSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/ItemSkillWindows.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_BattleWindows.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetgPanorama;
class TZetgUnitItem;
class TZetgPlayerItem;
class TZetgMonsterItem;
class TZetBattleScene;

// Leaves every nested loop of a battle at its end; caught only by the scene's Update.
class EZetBattleEnd : public Exception {
 public:
  EZetBattleEnd() : Exception("battle ended") {}
};

// The hooks the live world calls while a battle runs; each forwards to the scene.
class TZetBattleLinks : public TZetgBattleContext,
                        public TZetgBattleActions,
                        public TZetgBattleParty,
                        public TZetgBattleControl {
 public:
  explicit TZetBattleLinks(TZetBattleScene& scene) : scene_(scene) {}

  // --- Battle context
  int32_t Condition() const override;
  void SetCondition(int32_t condition) override;
  int32_t Formation() const override;
  int32_t Terrain() const override;
  bool FirstStrike() const override;

  // --- Battle actions
  void RefreshHeroPose(TZetgPlayerItem& hero) override;
  bool InterpreterWaiting() const override;
  int32_t EndPhase() const override;
  bool AutoBattle() const override;
  // The set-up's EscapeAllowed: the heroes' escape walk and the forced-flight command ask the same.
  bool EscapeAllowed() const override;
  void RunBattleEvents(TZetgPlayerItem& hero, int32_t timing) override;
  void ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target) override;
  void ValidateTarget(TZetgPlayerItem& hero) override;
  void StartSkillAnimation(TZetgPlayerItem& hero) override;
  bool StartReflectedAnimation(TZetgPlayerItem& hero) override;
  void ApplySkillEffects(TZetgPlayerItem& hero) override;

  // --- Party changes by scripts
  int32_t GetReadyQueueEntry(int32_t slot) const override;
  void SetReadyQueueEntry(int32_t slot, int32_t position) override;
  void RelayoutParty() override;
  void PartyShrank() override;
  void LoadBattleGraphics(TZetgPlayerItem& hero) override;

  // --- The battle event commands
  void SetEscapeChance(int32_t percent) override;
  void ClearRunning() override;
  void EscapeAction(TZetgUnitItem& battler) override;
  void ChangeBackground(const std::string& name) override;
  void AbortBattle() override;
  int32_t LastTargetKind() const override;
  int32_t LastTargetIndex() const override;
  int32_t LastActorId() const override;

 private:
  TZetBattleScene& scene_;
};

// The battle scene.
class TZetBattleScene : public TZetScene {
 public:
  static constexpr int32_t kFullGauge = 300000;
  static constexpr int32_t kEndCountdownFrames = 60;

  // Battle results.
  static constexpr uint8_t kResultVictory = 0;
  static constexpr uint8_t kResultEscape = 1;
  static constexpr uint8_t kResultDefeat = 2;
  static constexpr uint8_t kResultAborted = 3;

  // Command states.
  static constexpr uint8_t kPartyCommand = 0;
  static constexpr uint8_t kMemberSelect = 1;
  static constexpr uint8_t kActorCommand = 2;
  static constexpr uint8_t kEscaping = 4;

  // End phases.
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kDefeatSequence = 1;
  static constexpr int32_t kVictorySequence = 2;
  static constexpr int32_t kEnded = 3;

  TZetBattleScene();
  ~TZetBattleScene() override;

  // --- Lifecycle and the frame step
  void Reset() override;
  void Update() override;
  void Draw() override;
  // One frame of battle logic without input decisions (every nested loop runs it).
  void UpdateFrame();
  // A pause of at least minFrames and at most maxFrames frames; Decision or
  // Shift ends it after minFrames, a held Cancel extends it.
  void WaitFrames(int32_t minFrames, int32_t maxFrames);
  // One frame of a nested loop: the input update, UpdateFrame, DrawAndWait.
  void NestedFrame();

  // --- Called from the event commands and the heroes' battle sprites
  void LoadBackground();
  [[noreturn]] void AbortBattle();
  void RunBattleEvents(TZetgUnitItem* battler, int32_t timing);
  void CheckBattleEnd();

  // --- Small operations the windows and the event commands use
  static int CompareDrawOrder(const TOrder& a, const TOrder& b);
  bool CanPartyEscape() const;
  bool CanActorEscape() const;
  int32_t GetReadyQueueEntry(int32_t i) const;
  void SetReadyQueueEntry(int32_t i, int32_t value);
  void SetCommandState(uint8_t state);
  void SetupActorCommands(int32_t heroId, int32_t x, int32_t y);

  // --- The flow
  void StartBattle();
  void OpenPartyCommand();
  // Fight, Auto and Escape (grey while the party cannot escape) into the party command window.
  void DrawPartyCommands();
  void PartyCommandStep();
  void CancelToPartyCommand();
  void BeginMemberSelect();
  void OpenCommandsForCursor();
  void OpenCommandsForMember(int32_t partyIndex);
  void SlideWindowsIn();
  void SlideWindowsOut();
  // Nine frames (layouts 1 and 2) in which the party command, status and actor
  // command windows move `step` pixels a frame, arriving at the given x.
  void SlideWindows(int32_t partyX, int32_t statusX, int32_t actorX, int32_t step);
  void FightCommand();
  void AutoCommand();
  bool ChooseMonsterTarget();
  bool ChooseAllyTarget();
  bool ChooseSkillTarget(int32_t skillId);
  bool SkillMenu(int32_t commandId);
  bool ChooseItemTarget(int32_t itemId);
  bool ItemMenu();
  void QueueActorAction(int32_t partyIndex);
  void QueueMonsterAction(int32_t monsterIndex);
  void ProcessActionQueue();
  // The party half of the gauge tick (the status window runs it).
  void TickPartyGauges(int32_t sumAgi);
  // The monster half of the gauge tick.
  void TickMonsterGauges(int32_t sumAgi);
  // The whole tick: the agility sum, the party, then the monsters.
  void TickGauges();
  // The agility sum of the present party members and monsters.
  int32_t GaugeAgilitySum() const;
  // Whether either side's battle animation plays.
  bool AnimationPlaying() const;
  bool HeroAnimationPlaying() const;
  // The battle interpreter waits on a counter or an any-key wait.
  bool InterpreterWaiting() const;
  // Whether every party member is permanently disabled (gauges stop).
  bool PartyDisabled() const;
  // The party member at a party index, or null.
  static TZetgPlayerItem* Member(int32_t partyIndex);
  // The number of party members (0 without a party).
  static int32_t PartySize();
  // The battle layout (0, 1 or 2) and the window style (1 compact rows).
  static int32_t Layout();
  static int32_t WindowStyle();
  static bool Translucent();
  // Whether Draw paints the actor command window: not in layout 2 while the
  // member under the status window's cursor acts automatically.
  bool ActorCommandsPainted() const;
  // The screen's shake offsets.
  static int32_t ShakeX();
  static int32_t ShakeY();
  // Makes the scene's hooks the world's while a battle runs.
  void InstallLinks();
  void RemoveLinks();

  // --- Set-up fields (written by whoever starts a battle)
  int32_t TroopId = 0;
  std::string BackdropName;     // picture of folder "Backdrop"
  bool EscapeAllowed = false;
  bool DefeatContinues = false;
  bool FirstStrike = false;     // cleared after the first executed action
  TZetResultHandle ResultTarget;  // receives the result (a branch slot of the battle command)

  // --- State
  std::unique_ptr<TGlimmerSheet> BackdropSheet;
  uint8_t CommandState = kPartyCommand;
  bool Started = false;
  TZetBattleStatusWindow StatusWindow;
  TZetWindow PartyCommandWindow;
  TZetCommandWindow2 ActorCommandWindow;
  TZetSkillWindow SkillWindow;
  TZetItemWindow ItemWindow;
  TZetBattleStatusWindow AllyTargetWindow;
  TZetBattleMonsterWindow MonsterTargetWindow;
  TZetBattleMessageWindow BattleMessageWindow;
  int32_t MessageLine = 0;
  int32_t ActorIndex = 0;
  TZetgPlayerItem* Actor = nullptr;
  int32_t ItemTopRow = 0;
  int32_t ItemCursor = 0;
  int32_t EscapeChance = 0;
  std::vector<TZetgUnitItem*> ActionQueue;
  bool StartedInDark = false;
  std::array<int32_t, 5> ReadyQueue{-1, -1, -1, -1, -1};
  bool TargetSelecting = false;
  int32_t EndPhase = kRunning;
  int32_t EndCountdown = 0;
  bool DefeatPending = false;
  bool VictoryPending = false;
  int32_t TargetMarkerX = 0;
  int32_t TargetMarkerY = 0;
  int32_t Formation = 0;        // placement variant of the formation formulas (set-up)
  int32_t Condition = 0;        // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer (set-up)
  std::unique_ptr<TZetgPanorama> BackgroundLayer1;
  std::unique_ptr<TZetgPanorama> BackgroundLayer2;
  int32_t TerrainId = 0;        // 0 none (set-up)
  TZetgUnitItem* ReflectingUser = nullptr;
  uint8_t ReflectedTargetKind = 0;
  bool SkillAnimationPending = false;
  bool AutoBattle = false;
  bool EventBattle = false;     // set-up
  uint8_t LastTargetKind = 0;
  int32_t LastTargetIndex = -1;
  int32_t LastActorId = 0;
  bool RunEvents = false;
  bool Running = true;
  bool CancelHeld = false;

  // Nested menus (target, skill, item) open now; while one is, the status and
  // actor command windows open no commands, so no second menu starts inside a choice.
  int32_t MenuDepth = 0;
  // The result the last battle wrote (the field's script host hands it to the interpreter's escape check).
  uint8_t LastResult = 0;
  // The battle test runs this battle (its end goes to the game-over scene id).
  bool BattleTest = false;
  // The layered terrain background is in use.
  bool LayeredBackground = false;
  bool SecondLayer = false;
  // The battlers in draw order, rebuilt by each Draw (kept to reuse its storage).
  std::vector<TOrder> DrawOrder;

  TZetBattleLinks Links;

  // ---- Actions, effects and battle end (ZS_BattleActions.cpp, ZS_BattleEnd.cpp) ----
  // One action of a battler; false keeps it at the head of the action queue.
  bool ExecuteAction(TZetgUnitItem& battler);
  // Each held condition wears off or counts a turn with its HP and SP change.
  void ProcessTurnStates(TZetgUnitItem& battler);
  // A single target that died moves to the first living one; whether it lives.
  bool ValidateTarget(TZetgUnitItem& battler);
  // Empties the battle message lines from MessageLine to the last.
  void ClearMessageLines();
  void ExecuteBasicAction(TZetgUnitItem& battler);
  // A hero's approach pose and its motion toward the target.
  void PrepareAttackPose(TZetgUnitItem& battler);
  void ExecuteAttack(TZetgUnitItem& battler);
  // A monster's attack on one target (repeated by a double attack).
  void AttackTarget(TZetgUnitItem& attacker, TZetgUnitItem& target);
  // One strike of a hero's battle sprite.
  void ActorAttackTarget(TZetgPlayerItem& hero, TZetgUnitItem& target);
  void ApplyActorAttack(TZetgPlayerItem& hero, TZetgUnitItem& target);
  void ApplyAttack(TZetgUnitItem& attacker, TZetgUnitItem& target);
  void SelfDestruct(TZetgMonsterItem& monster);
  void EscapeAction(TZetgUnitItem& battler);
  void UseSkill(TZetgUnitItem& battler);
  // A skill used through an item without its own announcement.
  void UseSkillSilently(TZetgUnitItem& battler);
  // A monster's whole skill: animation, reflection and effects.
  void ApplySkill(TZetgUnitItem& user);
  // The three skill phases of a hero's battle sprite.
  void StartSkillAnimation(TZetgPlayerItem& hero);
  bool StartReflectedAnimation(TZetgPlayerItem& hero);
  void ApplySkillEffects(TZetgPlayerItem& hero);
  // The skill's effects on one target; whether anything took effect.
  bool ApplySkillToTarget(TZetgUnitItem& user, TZetgUnitItem& target);
  void ExecuteTransform(TZetgMonsterItem& monster);
  void UseItem(TZetgUnitItem& battler);
  void ApplyMedicine(TZetgUnitItem& user, TZetgUnitItem& target);
  // The primitive effects; each answers whether anything happened. Chances
  // are percent; kind 1 SP, 2 attack, 3 defence, 4 spirit, 5 agility.
  bool DamageHp(TZetgUnitItem& target, int32_t amount, int32_t chance, int32_t releaseTenths, int32_t popupTimer);
  bool HealHp(TZetgUnitItem& target, int32_t amount, int32_t chance);
  bool LowerParameter(TZetgUnitItem& target, int32_t kind, int32_t chance, int32_t amount);
  bool RaiseParameter(TZetgUnitItem& target, int32_t kind, int32_t chance, int32_t amount);
  bool AbsorbHp(TZetgUnitItem& user, TZetgUnitItem& target, int32_t chance, int32_t amount);
  bool AbsorbSp(TZetgUnitItem& user, TZetgUnitItem& target, int32_t chance, int32_t amount);
  bool InflictState(TZetgUnitItem& target, int32_t state, int32_t chance);
  bool CureState(TZetgUnitItem& target, int32_t state, int32_t chance);
  bool LowerAttributeDefence(TZetgUnitItem& target, int32_t attribute, int32_t chance);
  bool RaiseAttributeDefence(TZetgUnitItem& target, int32_t attribute, int32_t chance);
  void ShowMiss(TZetgUnitItem& target);
  bool UnitDefeated(TZetgUnitItem& target);
  void ReleaseStatesByDamage(TZetgUnitItem& target);

  void Victory();
  void Defeat();
  void ShowMessagePool();
  void BeginEscape();
  void FinishEscape();
  bool TryEscape();
  // Writes the result, returns to the map or ends the game, and raises
  // EZetBattleEnd; a call made while the battle is already ending only raises.
  [[noreturn]] void EndBattle(uint8_t result);
  // The pooled lines of a victory: the victory text, the experience, the gold
  // and each dropped item.
  static std::vector<std::string> VictoryLines(int32_t exp, int32_t gold, const std::vector<int32_t>& drops);
  // Whether a defeat goes to the game-over scene.
  static bool DefeatEndsGame(bool eventBattle, int32_t defeatContinuesSetting, bool defeatContinues);
  // EndBattle runs.
  bool EndingBattle = false;

 private:
  // Shows a text on line 0 of the battle message window for a skippable while, then hides it.
  void AnnounceText(const std::string& text, int32_t minFrames, int32_t maxFrames);
  void PlayAttackAnimation(TZetgUnitItem& attacker);
  // The hit of a normal attack; `actor` for a hero's battle sprite.
  void Strike(TZetgUnitItem& attacker, TZetgUnitItem& target, bool actor);
  void BeginSkill(TZetgUnitItem& battler, bool announce);
  // Where a skill's animation plays for the user's target kind.
  static int32_t SkillAnimationTarget(const TZetgUnitItem& user, bool& partySide);
  // A revival skill on allies needs no living target; others validate it.
  bool SkillTargetStands(TZetgUnitItem& user, int32_t skillId);
  static uint8_t ReflectedKind(uint8_t kind);
  void ApplySkillToTargets(TZetgUnitItem& user, uint8_t kind);

 public:
  // ---- End of actions, effects and battle end ----

 private:
  TZetgWorldLinks savedLinks_;
  bool linksInstalled_ = false;
  // The database's translucent-window flag while a layout-0 battle holds it off; -1 untouched.
  int32_t savedTranslucent_ = -1;
};

// The program's battle scene.
extern TZetBattleScene* BattleScene;

}  // namespace kestrel
