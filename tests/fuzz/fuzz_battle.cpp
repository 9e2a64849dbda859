// Battles whose monster, skill and troop records come from the fuzzer: every
// number of a record (stats, rewards, action conditions and ratings, the
// troop's members and its battle-page conditions) is read with the edges of
// FuzzNumbers.h, and the records go through their file form into the
// database. The battle scene on the headless platform then either fights
// (the first byte's bit 0: frame by frame as the main loop runs it, with
// input, update and drawing) or, much cheaper, only queues its battlers for
// a few rounds: each monster chooses its action and the troop's pages are
// checked around each action, without carrying the actions out. So every
// monster's action choice and every page check meets the values for a few
// turns.
//
// Each monster, skill and page condition starts with a byte that may have
// its values drawn afresh on every run (see RecordValues), from the extremes
// alone half of the time: the fuzzer keeps a battle and lets a record try
// new values while it mutates the rest.
//
// The heroes act by themselves and the keys press Decision, so nothing waits
// for a player; in a fight every idle battler's time gauge is topped up to
// full before each frame, so that turns pass in a few frames (the timing of
// the gauges is not what this target checks). A record may make the game
// raise its error (a missing skill, say); it must never crash, trip an
// internal check, or leave gold outside 0..999999 or a party member that is
// no hero.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzGame.h"
#include "FuzzNumbers.h"
#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Event.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_System.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Battle.h"
#include "world/SaveData.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;
using fuzz::NumberReader;

constexpr uint8_t kSceneBattle = 2;
constexpr int kMonsterRecords = 3;
constexpr int kSkillRecords = 2;
constexpr int kHeroes = 4;
constexpr int kMaxMembers = 4;  // of the troop
// Frames of a fight, and the frame waits its nested loops (animations,
// messages) may take in all before the input ends.
constexpr int kFrames = 60;
constexpr int kFrameWaits = 600;
// The main loop of a fight draws the scene on every this many frames
// (drawing costs the fuzzer more than all the rest of a frame).
constexpr int kDrawEvery = 8;
// Rounds of the cheaper way, in which only the choices and the page checks run.
constexpr int kRounds = 6;
const platform::HeadlessFrame kDecision{{}, {platform::vk::kReturn}};

// The file form of a record list, loaded into the database's list: what the
// battle reads is what a database file can hold.
template <typename TList>
void ThroughFile(const TList& built, TList& database) {
  TMemoryStream file;
  built.SaveToStream(file);
  file.SetPosition(0);
  database.LoadFromStream(file);
}

void ReadMonster(NumberReader& input, TZetMonsterItem& m) {
  fuzz::RecordValues values(input, 100 + static_cast<uint64_t>(m.ID));
  NumberReader& in = *values;
  m.Name = "Monster" + std::to_string(m.ID);
  m.MaxHp = in.Number();
  m.MaxSp = in.Number();
  m.Attack = in.Number();
  m.Defense = in.Number();
  m.Spirit = in.Number();
  m.Agility = in.Number();
  m.Experience = in.Number();
  m.Gold = in.Number();
  m.DropItem = in.Number();
  m.DropChance = in.Number();
  m.CriticalHits = in.Flag();
  m.CriticalRate = in.Number();
  m.MissesOften = in.Flag();
  m.Floats = in.Flag();
  m.Actions.Resize(1 + in.Below(4));
  for (int i = 0; i < m.Actions.Count(); ++i) {
    TZetMonsterActItem& act = *m.Actions.ItemAt(i);
    act.Kind = static_cast<uint8_t>(in.Below(3));
    act.Basic = static_cast<uint8_t>(in.Below(8));
    act.SkillId = in.Id(kSkillRecords);
    act.TransformId = in.Id(kMonsterRecords);
    act.ConditionKind = static_cast<uint8_t>(in.Below(8));
    act.ConditionA = in.Number();
    act.ConditionB = in.Number();
    act.ConditionSwitch = in.Number();
    act.SwitchOnAfter = in.Flag();
    act.SwitchOnId = in.Number();
    act.SwitchOffAfter = in.Flag();
    act.SwitchOffId = in.Number();
    act.Rating = in.Number();
  }
}

void ReadSkill(NumberReader& input, TZetSkillItem& s) {
  fuzz::RecordValues values(input, 200 + static_cast<uint64_t>(s.ID));
  NumberReader& in = *values;
  s.Name = "Skill" + std::to_string(s.ID);
  s.Kind = static_cast<uint8_t>(in.Below(4));
  s.SpCostType = in.Below(2);
  s.SpCostPercent = in.Number();
  s.SpCost = in.Number();
  s.Scope = static_cast<uint8_t>(in.Below(5));
  s.SwitchID = in.Number();
  s.BattleAnimation = in.Below(2);
  s.ReverseStatus = in.Below(2);
  s.PhysicalRate = in.Number();
  s.MagicalRate = in.Number();
  s.Variance = in.Number();
  s.Power = in.Number();
  s.SuccessRate = in.Number();
  const uint8_t effects = in.Byte();
  s.AffectsHp = (effects & 1) != 0;
  s.AffectsSp = (effects & 2) != 0;
  s.AffectsAttack = (effects & 4) != 0;
  s.AffectsDefense = (effects & 8) != 0;
  s.AffectsSpirit = (effects & 16) != 0;
  s.AffectsAgility = (effects & 32) != 0;
  s.Absorbs = (effects & 64) != 0;
  s.IgnoresDefense = (effects & 128) != 0;
}

void ReadTrigger(NumberReader& input, TZetBattleEventTrigger& t, uint64_t salt) {
  fuzz::RecordValues values(input, salt);
  NumberReader& in = *values;
  t.Flags = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
  t.SwitchA = in.Number();
  t.SwitchB = in.Number();
  t.VariableId = in.Number();
  t.VariableValue = in.Number();
  t.PartyTurnA = in.Number();
  t.PartyTurnB = in.Number();
  t.FatigueMin = in.Number();
  t.FatigueMax = in.Number();
  t.MonsterIndex = in.Index(kMaxMembers);
  t.MonsterHpMin = in.Number();
  t.MonsterHpMax = in.Number();
  t.HeroId = in.Id(kHeroes);
  t.HeroHpMin = in.Number();
  t.HeroHpMax = in.Number();
  t.MonsterTurnIndex = in.Index(kMaxMembers);
  t.MonsterTurnA = in.Number();
  t.MonsterTurnB = in.Number();
  t.HeroTurnId = in.Id(kHeroes);
  t.HeroTurnA = in.Number();
  t.HeroTurnB = in.Number();
  t.CommandHeroId = in.Id(kHeroes);
  t.CommandId = in.Number();
}

void ReadTroop(NumberReader& in, TZetMonGroupItem& troop) {
  troop.Name = "Troop";
  troop.Members.Resize(1 + in.Below(kMaxMembers));
  for (int i = 0; i < troop.Members.Count(); ++i) {
    TZetMonGroupMonsterItem& member = *troop.Members.ItemAt(i);
    member.MonsterId = in.Id(kMonsterRecords);
    member.X = in.Number();
    member.Y = in.Number();
    member.Hidden = in.Flag();
  }
  troop.AutoArrange = in.Below(2);
  troop.RandomAppearance = in.Flag();
  troop.Pages.Resize(in.Below(4));
  for (int i = 0; i < troop.Pages.Count(); ++i) {
    TZetBattleEventPageItem& page = *troop.Pages.ItemByIndex(i);
    ReadTrigger(in, page.Trigger, 300 + static_cast<uint64_t>(i));
    // A page turns a switch on or off, so that switch conditions change
    // between turns; running scripts is the event-script target's work.
    TZetEventScriptList script;
    if (in.Flag()) {
      TZetEventScriptLine line;
      line.Code = 10210;
      line.Params = {0, in.Number(), in.Number(), in.Below(3)};
      script.Add(line);
    }
    script.Add(TZetEventScriptLine{});
    page.Script = script;
  }
}

// The fixed part of the database: four heroes who fight by themselves, the
// death condition, an empty animation, and no screen transitions.
void SetUpHeroes() {
  ZetPlayer->Resize(kHeroes);
  for (int32_t id = 1; id <= kHeroes; ++id) {
    TZetPlayerItem& hero = *ZetPlayer->Find(id);
    hero.Name = "Hero" + std::to_string(id);
    hero.AutoBattle = true;
    for (int level = 1; level <= 99; ++level) {
      hero.SetParam(0, level, 100 * id);  // HP
      hero.SetParam(1, level, 20);       // SP
      for (int stat = 2; stat < 6; ++stat) hero.SetParam(stat, level, 10 + 30 * id);
    }
  }
  ZetStatus->Resize(1);
  TZetStatusItem& death = *ZetStatus->Find(1);
  death.Name = "Dead";
  death.Restriction = 1;
  death.Priority = 100;
  ZetAnimation->Resize(1);
  // Transitions draw many frames, and only the battle is tested here.
  ZetSystem->Transitions.fill(TZetScene::kTransitionNone);
}

// The battle as the main loop runs it: input, the scene's frame, now and
// then its drawing, for kFrames frames or until the battle ends.
void Fight(TZetBattleScene& scene) {
  for (int frame = 0; frame < kFrames && CurrentSceneId() == kSceneBattle; ++frame) {
    if (scene.Started) {
      for (int32_t slot = 0; slot < ZetgPartyInfo->MemberCount(); ++slot) {
        TZetgPlayerItem* hero = ZetgPartyInfo->Member(slot);
        if (hero->QueueState == 0) hero->Gauge = TZetBattleScene::kFullGauge;
      }
      for (int i = 0; i < ZetgMonster->Count(); ++i) {
        TZetgMonsterItem& monster = ZetgMonster->ItemAt(i);
        if (monster.QueueState == 0) monster.Gauge = TZetBattleScene::kFullGauge;
      }
    }
    MainInput->Update();
    scene.Update();
    if (CurrentSceneId() == kSceneBattle && frame % kDrawEvery == 0) {
      scene.Draw();
      MainDraw->Flip();
    }
    MainDraw->WaitFrame();
    fuzz::CheckParty("after a battle frame");
  }
}

// The choices and checks alone, many rounds for the cost of a few frames:
// the battle starts as on its first frame; then in each round every member
// that can act and every living monster is queued, as their full gauges
// queue them (the heroes act by themselves: they choose their actions, the
// monsters theirs), and each queued battler is taken as the head of the
// queue, with the troop pages checked (and run) before its action and, for a
// monster, after it. The actions themselves are not carried out.
void QueueRounds(TZetBattleScene& scene) {
  scene.StartBattle();
  for (int round = 0; round < kRounds && CurrentSceneId() == kSceneBattle; ++round) {
    for (int32_t slot = 0; slot < TZetBattleScene::PartySize(); ++slot) {
      TZetgPlayerItem* hero = TZetBattleScene::Member(slot);
      if (hero == nullptr || !hero->CanAct()) continue;
      hero->Action.Kind = TZetgUnitActItem::kAutomatic;
      scene.QueueActorAction(slot);
    }
    for (int i = 0; i < ZetgMonster->Count(); ++i) {
      if (ZetgMonster->ItemAt(i).IsAlive()) scene.QueueMonsterAction(i);
    }
    const std::vector<TZetgUnitItem*> queue = scene.ActionQueue;
    scene.ActionQueue.clear();
    for (TZetgUnitItem* battler : queue) {
      scene.RunBattleEvents(battler, 1);
      if (!battler->IsHero()) scene.RunBattleEvents(battler, 2);
      battler->QueueState = 0;
      battler->Gauge = 0;
    }
    fuzz::CheckParty("after a round");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The database, the platform, the live game and the scene live for the
  // process; each input writes its records and starts a new game.
  static TZetDataBase& database = *new TZetDataBase();
  static fuzz::HeadlessPlatform& stage = *new fuzz::HeadlessPlatform();
  static fuzz::SilentAudio audio;
  static TZetgSaveData& saveData = *new TZetgSaveData(stage.GraphicPort());
  static TZetBattleScene& scene = *new TZetBattleScene();
  static const bool once = [] {
    SetUpHeroes();
    return true;
  }();
  (void)database;
  (void)once;

  NumberReader in(data, size, /*generatedTail=*/true);
  const bool fight = in.Flag();
  RandomSeed(in.Byte());
  {
    TZetMonster monsters;
    monsters.Resize(kMonsterRecords);
    for (int i = 0; i < kMonsterRecords; ++i) ReadMonster(in, *monsters.ItemByIndex(i));
    TZetSkill skills;
    skills.Resize(kSkillRecords);
    for (int i = 0; i < kSkillRecords; ++i) ReadSkill(in, *skills.ItemByIndex(i));
    TZetMonGroup troops;
    troops.Resize(1);
    ReadTroop(in, *troops.ItemByIndex(0));
    ThroughFile(monsters, *ZetMonster);
    ThroughFile(skills, *ZetSkill);
    ThroughFile(troops, *ZetMonGroup);
  }
  const int partySize = 1 + in.Below(kHeroes);
  ZetSystem->Party.clear();
  for (int i = 0; i < partySize; ++i) ZetSystem->Party.push_back(static_cast<uint16_t>(i + 1));
  ZetSystem->PartySize = partySize;
  ZetBattle->Layout = in.Below(3);

  saveData.ClearAll();
  ZetgSystem->SetAudio(&audio);
  ZetgSystem->SceneId = kSceneBattle;
  ZetgSystem->BattleWaitMode = in.Flag();
  scene.Reset();
  scene.TroopId = 1;
  scene.Condition = in.Below(5);
  scene.FirstStrike = in.Flag();
  scene.EscapeAllowed = in.Flag();
  scene.Formation = in.Below(2);
  auto result = std::make_shared<TZetBranchSlots>(1, 255);
  scene.ResultTarget = TZetResultHandle(result, 0);
  BattleScene = &scene;
  stage.StartInput(kFrameWaits);
  // Decision on every frame of a fight answers whatever asks.
  if (fight) stage.display.Script(std::vector<platform::HeadlessFrame>(kFrameWaits, kDecision));

  try {
    if (fight)
      Fight(scene);
    else
      QueueRounds(scene);
  } catch (const EAssertionFailed& failure) {
    fuzz::TrapAssertion(failure);
  } catch (const kestrel::Exception&) {
    // The game's own error for a bad record: the game stops with its message.
  } catch (const platform::FrameCapReached&) {
    // The battle's own loops ran long enough for one input.
  }
  fuzz::CheckParty("after the battle");
  scene.Reset();
  return 0;
}
