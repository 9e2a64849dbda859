// The commands of troop battle pages: monster HP, SP, conditions and
// appearance, battle animations, battle branches, ending the battle, forced
// flight, combos, class and battle-command changes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Animation.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "world/HeroFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_Scripter.h"

namespace kestrel::testing {
namespace {

// The battle scene as the commands see it, recording what they ask of it.
class RecordingBattle : public TZetgBattleControl, public TZetgBattleContext {
 public:
  // In ForcedFlight the cases use 4 for a pincer and 3 for a surround, and the value decides
  // whether a flight asked to respect them happens.
  int32_t Condition() const override { return condition; }
  bool EscapeAllowed() const override { return escapeAllowed; }
  // Each flight that goes ahead records "chance 100" first. A blocked flight records nothing at
  // all.
  void SetEscapeChance(int32_t percent) override { calls.push_back("chance " + std::to_string(percent)); }
  // Recorded as "stop". It appears only in the party's flight, between the chance and the fleeing
  // heroes, and never when monsters flee.
  void ClearRunning() override { calls.push_back("stop"); }
  // Records "hero N" or "monster N" from the battler's side and ID. The expected lists therefore
  // show both which battlers fled and in what order.
  void EscapeAction(TZetgUnitItem& battler) override {
    calls.push_back((battler.IsHero() ? "hero " : "monster ") + std::to_string(battler.ID));
  }
  void ChangeBackground(const std::string& name) override { calls.push_back("backdrop " + name); }
  void AbortBattle() override { calls.push_back("abort"); }
  int32_t LastTargetKind() const override { return lastTargetKind; }
  int32_t LastTargetIndex() const override { return lastTargetIndex; }
  int32_t LastActorId() const override { return lastActorId; }

  // The defaults allow escape and give no last target (index -1). Tests change these fields per
  // case before running a command.
  int32_t condition = 0;
  bool escapeAllowed = true;
  int32_t lastTargetKind = 0;
  int32_t lastTargetIndex = -1;
  int32_t lastActorId = 0;
  std::vector<std::string> calls;
};

// The monster and hero animation commands look up this animation's frame count.
constexpr int32_t kAnimation = 5;
// A waited-for animation sets the wait counter to twice this count: 2 * 7 = 14.
constexpr int kAnimationFrames = 7;

class BattlePageTest : public ::testing::Test {
 protected:
  // The setup order matters. Monster MaxSp is set before NewGame, sound 10 is named so
  // DefeatedSounds can find it, and six battle commands exist so command 6 is valid. The three
  // troop items are appended only after NewGame.
  BattlePageTest() {
    world.MakeHeroes(3);
    world.SetInitialParty({1, 2});
    for (int id = 1; id <= 3; ++id) world.Monster(id).MaxSp = 30;
    ZetAnimation->Resize(kAnimation);
    ZetAnimation->Find(kAnimation)->Frames.Resize(kAnimationFrames);
    ZetSystem->Sounds[10].Name = "Defeated";
    ZetBattle->Commands.Resize(6);
    world.NewGame();
    for (int id = 1; id <= 3; ++id) ZetgMonster->Append()->Setup(id);
    // Scene 2 counts as a running battle here. The backdrop test sets 0 to stand for outside a
    // battle.
    ZetgSystem->SceneId = 2;
    ZetgWorld.Battle = &battle;
    ZetgWorld.BattleControl = &battle;
  }
  // Only the control link is unhooked. ZetgWorld.Battle keeps pointing at this fixture's recorder.
  ~BattlePageTest() override { ZetgWorld.BattleControl = nullptr; }

  // Runs a script to its end (waits are not counted down).
  void Run(const TZetEventScriptList& script) {
    // Runs at most 100 steps and stops as soon as the script ends. A script that waits just uses
    // up the steps, because nothing counts the wait down.
    ZetgScripter->StartScript(0, script);
    for (int i = 0; i < 100 && ZetgScripter->IsRunning(); ++i) ZetgScripter->Execute();
  }
  // Takes a 0-based troop position: items 0..2 come from monsters 1..3.
  TZetgMonsterItem& Monster(int index) { return ZetgMonster->ItemAt(index); }
  int DefeatedSounds() const {
    int n = 0;
    // rfind at position 0 is a starts-with test, so each "sound Defeated..." call counts once.
    for (const std::string& call : world.audio.calls) n += call.rfind("sound Defeated", 0) == 0 ? 1 : 0;
    return n;
  }

  HeroWorld world;
  RecordingBattle battle;
};

TEST_F(BattlePageTest, MonsterHpChangesAndADefeatByScript) {
  ZetgSystem->SetVariable(1, 40);
  struct Case {
    const char* what;
    std::vector<int32_t> params;  // monster 0: p1 heal/lose, p2 operand kind, p3 value, p4 may die
    int32_t startHp;
    int32_t hp;
    bool defeated;  // the defeated sound and the death fade
  };
  // p2 picks the operand: 0 is a number, 1 a variable, 2 a percentage of current HP. For example,
  // losing variable 1 (40) from 50 leaves 10, and losing 25% of 80 takes 20 and leaves 60. With p4
  // 0, a loss of 999 stops at 1 HP.
  const std::vector<Case> cases = {
      {"heal a number", {0, 0, 0, 30}, 50, 80, false},
      {"lose a variable", {0, 1, 1, 1}, 50, 10, false},
      {"half of 1 HP is still 1", {0, 1, 2, 50, 1}, 1, 0, true},
      {"a quarter of 80", {0, 1, 2, 25, 1}, 80, 60, false},
      {"may not die keeps 1 HP", {0, 1, 0, 999, 0}, 50, 1, false},
      {"may die", {0, 1, 0, 999, 1}, 50, 0, true},
      {"the dead stay dead and silent", {0, 1, 0, 10, 1}, 0, 0, false},
      {"the dead are not healed", {0, 0, 0, 10}, 0, 0, false},
      {"an unknown operand is 0", {0, 1, 7, 10, 1}, 50, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh monster 1, its own HP, no fade and an empty audio log. This
    // keeps the counts per case.
    Monster(0).Setup(1);
    Monster(0).Hp = c.startHp;
    Monster(0).DeathFadeCounter = 0;
    world.audio.calls.clear();
    Run(Script({{13110, 0, c.params}}));
    EXPECT_EQ(Monster(0).Hp, c.hp);
    EXPECT_EQ(DefeatedSounds(), c.defeated ? 1 : 0);
    // Only a defeat caused by this command starts the fade at its full length. A monster that is
    // already dead gets neither the fade nor the sound.
    EXPECT_EQ(Monster(0).DeathFadeCounter, c.defeated ? TZetgMonsterItem::kDeathFadeFrames : 0);
  }
}

TEST_F(BattlePageTest, MonsterSpConditionsAndAppearance) {
  ZetgSystem->SetVariable(2, 12);
  world.Condition(3);
  Monster(1).Sp = 10;
  Monster(2).Present = 0;
  // The SP steps run 10 + 15 = 25, then 25 - 12 = 13. The cap of 30 set in the fixture is not
  // reached, and the unknown operand 9 changes nothing.
  Run(Script({{13120, 0, {1, 0, 0, 15}},    // monster 1 gains 15 SP
              {13120, 0, {1, 1, 1, 2}},     // and loses variable 2 (12)
              {13120, 0, {1, 0, 9, 50}},    // an unknown operand gains nothing
              {13130, 0, {0, 0, 3}},        // monster 0 gets condition 3
              {13130, 0, {1, 0, 3}},        // so does monster 1 ...
              {13130, 0, {1, 1, 3}},        // ... which loses it again
              {13150, 0, {2}}}));           // monster 2 appears
  EXPECT_EQ(Monster(1).Sp, 13);
  EXPECT_TRUE(Monster(0).HasState(3));
  EXPECT_FALSE(Monster(1).HasState(3));
  EXPECT_EQ(Monster(2).Present, 1);
  EXPECT_TRUE(Monster(2).IsAlive());

  // A troop index past the end names a missing monster.
  for (int32_t code : {13110, 13120, 13130, 13150}) {
    try {
      Run(Script({{code, 0, {3, 0, 0, 1}}}));
      ADD_FAILURE() << code << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingMonster)) << code;
    }
  }
}

TEST_F(BattlePageTest, BattleAnimationsOnEitherSideAndTheirWait) {
  struct Case {
    const char* what;
    std::vector<int32_t> params;  // animation, target, wait, side, (fifth parameter)
    bool onHeroes;
    int32_t target;  // the side's target after conversion
    int32_t wait;
  };
  // The side (p4) counts only when a fifth parameter exists, so the four-parameter case still
  // plays on monster 2. For heroes, the hero ID is converted to a party position. Only the low
  // byte of the wait flag counts, so 0x100 does not wait and 0xFF does.
  const std::vector<Case> cases = {
      {"monster 1", {kAnimation, 1, 0}, false, 1, 0},
      {"every monster, waited for", {kAnimation, -1, 1, 0, 0}, false, -1, 2 * kAnimationFrames},
      {"the side needs five parameters", {kAnimation, 2, 1, 1}, false, 2, 2 * kAnimationFrames},
      {"hero 2 is party position 1", {kAnimation, 2, 1, 1, 0}, true, 1, 2 * kAnimationFrames},
      {"every hero; only the low byte waits", {kAnimation, -1, 0x100, 1, 0}, true, -1, 0},
      {"the whole screen", {kAnimation, -2, 0xFF, 1, 0}, true, -2, 2 * kAnimationFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZetgMonster->AnimationActive = false;
    ZetgPlayer->Animating = false;
    // A single step is run, so WaitCounter is read right after the command and before anything
    // counts it down.
    ZetgScripter->StartScript(0, Script({{13260, 0, c.params}}));
    ZetgScripter->Execute();
    EXPECT_EQ(ZetgScripter->WaitCounter, c.wait);
    EXPECT_EQ(ZetgPlayer->Animating, c.onHeroes);
    EXPECT_EQ(ZetgMonster->AnimationActive, !c.onHeroes);
    EXPECT_EQ(c.onHeroes ? ZetgPlayer->AnimationTarget : ZetgMonster->AnimationTarget, c.target);
    EXPECT_EQ(c.onHeroes ? ZetgPlayer->AnimationId : ZetgMonster->AnimationId, kAnimation);
  }
  // Hero 3 is not in the party: nothing plays and nobody waits.
  ZetgPlayer->Animating = ZetgMonster->AnimationActive = false;
  // The party is heroes 1 and 2, so hero 3 has no party position.
  ZetgScripter->StartScript(0, Script({{13260, 0, {kAnimation, 3, 1, 1, 0}}}));
  ZetgScripter->Execute();
  EXPECT_EQ(ZetgScripter->WaitCounter, 0);
  EXPECT_FALSE(ZetgPlayer->Animating);
  EXPECT_FALSE(ZetgMonster->AnimationActive);
}

TEST_F(BattlePageTest, BattleBranchesRunTheirBlockOrTheElse) {
  ZetgSystem->SetSwitch(1, 1);
  ZetgSystem->SetVariable(1, 5);
  // Restriction 1 makes monster 1 and hero 2 not commandable. Hero 1 and monster 0 stay
  // commandable.
  world.Condition(4).Restriction = 1;  // cannot act
  Monster(1).AddState(4);
  world.Hero(2).AddState(4);
  world.Hero(1).LastCommandId = 6;
  battle.lastTargetKind = 4;
  battle.lastTargetIndex = 2;
  battle.lastActorId = 1;
  struct Case {
    std::vector<int32_t> params;
    bool holds;
  };
  // For variable branches the parameters are kind, variable, operand kind, operand, operator. In
  // the examples, 0 means equal (5 == 5), 3 means greater (5 > 4) and 5 means not equal (5 != 5 is
  // false). Operator 6 is unknown and fails.
  const std::vector<Case> cases = {
      {{0, 1, 0}, true},         {{0, 1, 1}, false},          // switch 1 on / off
      {{1, 1, 0, 5, 0}, true},   {{1, 1, 0, 4, 3}, true},     // variable 1 == 5, > 4
      {{1, 1, 1, 1, 5}, false},  {{1, 1, 0, 5, 6}, false},    // != variable 1 (itself), unknown operator
      {{2, 1}, true},            {{2, 2}, false},             // hero 1 / hero 2 commandable
      {{3, 0}, true},            {{3, 1}, false},             // monster 0 / monster 1 commandable
      {{4, 2}, true},            {{4, 1}, false},             // the last target is monster 2
      {{5, 1, 6}, true},         {{5, 1, 5}, false},          // hero 1 chose command 6
      {{5, 2, 6}, false},        {{9}, false},                // another hero; an unknown kind
  };
  for (const Case& c : cases) {
    std::string what;
    for (int32_t p : c.params) what += std::to_string(p) + " ";
    SCOPED_TRACE(what);
    ZetgSystem->SetSwitch(11, 0);
    ZetgSystem->SetSwitch(12, 0);
    // The branch is followed by a then-block that turns on switch 11, then an else (23310) that
    // turns on switch 12, then the end (23311). Exactly one of the two switches ends up on.
    Run(Script({{13310, 0, c.params},
                {10210, 1, {0, 11, 11, 0}},
                {23310, 0},
                {10210, 1, {0, 12, 12, 0}},
                {23311, 0}}));
    EXPECT_EQ(ZetgSystem->GetSwitch(11), c.holds ? 1 : 0);
    EXPECT_EQ(ZetgSystem->GetSwitch(12), c.holds ? 0 : 1);
  }
  // A monster target needs a target kind on monsters: one hero is not one.
  battle.lastTargetKind = 1;
  ZetgSystem->SetSwitch(11, 0);
  Run(Script({{13310, 0, {4, 2}}, {10210, 1, {0, 11, 11, 0}}, {23311, 0}}));
  EXPECT_EQ(ZetgSystem->GetSwitch(11), 0);
  // Without a running battle the last command is nobody's.
  ZetgWorld.BattleControl = nullptr;
  battle.lastTargetKind = 3;
  Run(Script({{13310, 0, {4, 2}}, {10210, 1, {0, 11, 11, 0}}, {23311, 0}, {13310, 0, {5, 1, 6}},
              {10210, 1, {0, 11, 11, 0}}, {23311, 0}}));
  EXPECT_EQ(ZetgSystem->GetSwitch(11), 0);
}

TEST_F(BattlePageTest, EndingTheBattleAndTheBackdropNeedARunningBattle) {
  // Backdrop and end are passed on in script order, with the backdrop name taken from the
  // command's text.
  Run(Script({{13210, 0, {}, "Cave"}, {13410}}));
  EXPECT_EQ(battle.calls, (std::vector<std::string>{"backdrop Cave", "abort"}));
  // Outside a battle both do nothing.
  battle.calls.clear();
  ZetgSystem->SceneId = 0;
  // Scene 0 with the control still linked: ending the battle and forcing a flight record nothing.
  Run(Script({{13410}, {1006, 0, {0}}}));
  ZetgWorld.BattleControl = nullptr;
  ZetgSystem->SceneId = 2;
  // Scene 2 without a control link: nothing is recorded either. Every one of these commands needs
  // both a battle scene and a linked control.
  Run(Script({{13210, 0, {}, "Cave"}, {13410}, {1006, 0, {0}}}));
  EXPECT_TRUE(battle.calls.empty());
}

TEST_F(BattlePageTest, ForcedFlight) {
  world.Condition(4).Restriction = 1;  // cannot act and never wears off: out of the fight
  struct Case {
    const char* what;
    std::vector<int32_t> params;
    int32_t condition;
    bool allowed;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> partyFlees = {"chance 100", "stop", "hero 1", "hero 2"};
  const std::vector<std::string> monstersFlee = {"chance 100", "monster 1", "monster 3"};
  // p3 (respect the formation) counts only when present. A pincer (4) holds only the party and a
  // surround (3) holds only monsters. One single monster can never leave a surround.
  const std::vector<Case> cases = {
      {"the party", {0}, 0, true, partyFlees},
      {"not when escaping is not allowed", {0}, 0, false, {}},
      {"not out of a pincer when asked", {0, 0, 1}, 4, true, {}},
      {"out of a pincer otherwise", {0, 0, 0}, 4, true, partyFlees},
      {"the third parameter counts only when there", {0, 0}, 4, true, partyFlees},
      {"a surround does not hold the party", {0, 0, 1}, 3, true, partyFlees},
      {"every living monster", {1}, 0, true, monstersFlee},
      {"not out of a surround when asked", {1, 0, 1}, 3, true, {}},
      {"out of a surround otherwise", {1, 0, 0}, 3, true, monstersFlee},
      {"one monster", {2, 2}, 0, true, {"chance 100", "monster 3"}},
      {"a dead monster does not move", {2, 1}, 4, true, {"chance 100"}},
      {"never one monster out of a surround", {2, 2, 0}, 3, true, {}},
      {"an unknown side", {3}, 0, true, {}},
  };
  // Troop item 1 is dead for every case. That is why monster flights list only two monsters and
  // the {2, 1} case records just the chance.
  Monster(1).Hp = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    battle.calls.clear();
    battle.condition = c.condition;
    battle.escapeAllowed = c.allowed;
    Run(Script({{1006, 0, c.params}}));
    EXPECT_EQ(battle.calls, c.calls);
  }
  // A hero held by a lasting cannot-act condition stays.
  world.Hero(2).AddState(4);
  battle.calls.clear();
  battle.condition = 0;
  Run(Script({{1006, 0, {0}}}));
  // Hero 2 now has condition 4, so only hero 1 flees. The stop is still recorded.
  EXPECT_EQ(battle.calls, (std::vector<std::string>{"chance 100", "stop", "hero 1"}));
}

TEST_F(BattlePageTest, CombosClassesAndBattleCommands) {
  world.Job(2).Name = "Knight";
  // Hero 4 is past the three heroes made in the fixture and changes nothing. Hero 0 below raises
  // the missing-hero error instead.
  Run(Script({{1007, 0, {2, 4, 3}},           // hero 2: command 4 three times
              {1007, 0, {4, 1, 9}},           // past the heroes: nothing
              {1008, 0, {1, 3, 2, 0, 0, 0, 0}},  // hero 3 becomes class 2
              {1009, 0, {0, 0, 6, 1}}}));     // every member gains command 6
  EXPECT_EQ(world.Hero(2).ComboCommandId, 4);
  EXPECT_EQ(world.Hero(2).ComboCount, 3);
  EXPECT_EQ(world.Hero(3).ClassId(), 2);
  bool found1 = false, found3 = false;
  // The search covers every command slot because the test does not rely on which slot the command
  // lands in.
  for (int i = 0; i < TZetgPlayerItem::kCommandSlots; ++i) {
    found1 = found1 || world.Hero(1).BattleCommand(i) == 6;
    found3 = found3 || world.Hero(3).BattleCommand(i) == 6;
  }
  EXPECT_TRUE(found1);
  // Command 1009 with p1 0 reaches party members only, and hero 3 is outside the party.
  EXPECT_FALSE(found3);  // not a member
  try {
    Run(Script({{1007, 0, {0, 1, 1}}}));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingHero));
  }
}

// The turn conditions of troop pages ("turns mod a = b mod a") take any
// value a troop record holds without a trap.
TEST_F(BattlePageTest, TurnConditionsOfTroopPagesTakeEveryRecordValue) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  using T = TZetBattleEventTrigger;
  struct Case {
    uint16_t flag;
    int32_t a, b, turn;
    bool runs;
  };
  // The extremes cover the pairs where plain 32-bit remainder or negation would overflow, such as
  // kMin with -1. For example, a turn of 0 with a = -1 compares 0 with kMin mod -1, which is 0, so
  // the page runs. With a = kMax and b = 0 both sides are 0.
  const Case cases[] = {
      {T::kPartyTurn, -1, kMin, 0, true},      {T::kPartyTurn, kMin, -1, 5, false},
      {T::kPartyTurn, kMin, kMin, kMax, false},  {T::kPartyTurn, kMax, 0, 0, true},
      {T::kMonsterTurn, -1, kMin, 0, true},    {T::kMonsterTurn, kMin, 3, 3, true},
      {T::kMonsterTurn, -1, kMax, 3, false},   {T::kHeroTurn, -1, kMin, 7, true},
      {T::kHeroTurn, kMin, -1, 5, false},      {T::kHeroTurn, kMin, kMin, 0, true},
  };
  ZetMonGroup->Resize(1);
  TZetMonGroupItem& troop = *ZetMonGroup->Find(1);
  troop.Pages.Resize(1);
  TZetBattleEventTrigger& trigger = troop.Pages.ItemByIndex(0)->Trigger;
  // Monster position 0 and hero 1 are the battlers whose turn counts the monster and hero
  // conditions read.
  trigger.MonsterTurnIndex = 0;
  trigger.HeroTurnId = 1;
  for (const Case& c : cases) {
    trigger.Flags = c.flag;
    // All three A/B pairs and all three turn counters get the same values. The flag alone then
    // decides which condition is tested.
    trigger.PartyTurnA = trigger.MonsterTurnA = trigger.HeroTurnA = c.a;
    trigger.PartyTurnB = trigger.MonsterTurnB = trigger.HeroTurnB = c.b;
    ZetgPartyInfo->TurnCount = Monster(0).TurnCount = world.Hero(1).TurnCount = c.turn;
    // The battle scripter is cleared before each check so every case is judged on its own.
    ZetgBattleScripter->Clear();
    EXPECT_EQ(ZetgBattleScripter->CheckPages(1, 1, nullptr), c.runs)
        << "flag " << c.flag << ", a " << c.a << ", b " << c.b << ", turn " << c.turn;
  }
}

}  // namespace
}  // namespace kestrel::testing
