// The battle scene on the headless platform: the time gauges and the ready
// queue, wait mode, the escape chance, the ends a battle reaches by itself
// (empty party, a party that cannot act, a battle timer), the actor
// command rows, and heroes' actions played through the action queue and
// their battle sprites (skill items, a weapon gone from the item list, pose
// animations that turn with the hero).
#include "scenes/ZS_Battle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/AssertionFailure.h"
#include "data/ZD_Animation.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_Item.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Skill.h"
#include "fixtures/Require.h"
#include "platform/VirtualKeys.h"
#include "scenes/WindowFixtures.h"
#include "world/HeroFixtures.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_HeroSprites.h"
#include "world/ZGD_Monster.h"

namespace kestrel {
namespace {

using test::HeadlessStage;
using testing::HeroWorld;
using testing::ScopedGlobal;
using testing::SetCurve;

// kFull is the value a full gauge is clamped to; tests set a gauge to it to make a member ready at
// once instead of waiting out 393 ticks.
constexpr int32_t kFull = TZetBattleScene::kFullGauge;

// The fixture builds a two-hero party and troop 1 of two monsters, all with agility 50, so every
// gauge moves by the same amount each tick and only party order and the compare-before-rise rule
// decide who is ready first.
class BattleSceneTest : public ::testing::Test {
 protected:
  BattleSceneTest() {
    world.MakeHeroes(2);
    for (int id = 1; id <= 2; ++id) SetCurve(*ZetPlayer->Find(id), 5, 50, 0);  // agility 50
    world.SetInitialParty({1, 2});
    for (int id = 1; id <= 2; ++id) world.Monster(id).Agility = 50;
    for (int id = 1; id <= 2; ++id) world.AddTroopMember(1, id, 60 * id, 100);
  }
  // The scope is dropped before the scene, so the BattleScene global is handed back while the
  // object it points at still exists.
  ~BattleSceneTest() override {
    sceneScope_.reset();
    scene_.reset();
  }

  // The new game, then the scene armed for troop 1 and started by its first frame.
  TZetBattleScene& Start(bool runFirstFrame = true) {
    // This is the destructor's order again; tests that loop over cases call Start many times and
    // rely on each old binding going before its scene.
    sceneScope_.reset();
    scene_.reset();
    world.NewGame();
    // SceneId 2 marks the battle as the running scene; the tests read any other id as the battle
    // having ended.
    ZetgSystem->SceneId = 2;
    scene_ = std::make_unique<TZetBattleScene>();
    sceneScope_ = std::make_unique<ScopedGlobal<TZetBattleScene>>(BattleScene, scene_.get());
    scene_->TroopId = 1;
    // Slot 0 of result_ receives the outcome. result_ outlives each Start, so looping tests set it
    // back to 255 themselves.
    scene_->ResultTarget = TZetResultHandle(result_, 0);
    if (runFirstFrame) scene_->Update();
    return *scene_;
  }
  // The battle result written, 255 while none was.
  uint8_t Result() const { return (*result_)[0]; }
  // Heroes are reached by party index, monsters by their slot in the troop.
  TZetgPlayerItem& Hero(int32_t partyIndex) { return *ZetgPartyInfo->Member(partyIndex); }
  TZetgMonsterItem& Monster(int i) { return ZetgMonster->ItemAt(i); }
  // Called before most Updates so that no battler fills its gauge on its own and the test decides
  // who acts.
  void ZeroGauges() {
    for (int i = 0; i < 2; ++i) Hero(i).Gauge = 0, Monster(i).Gauge = 0;
  }
  // Queues the chosen action of the member at `partyIndex` as its command
  // would, then runs battle frames (no one else's gauge moving) until the
  // hero stands again; false when it never did.
  bool ActThroughTheQueue(int32_t partyIndex) {
    TZetBattleScene& scene = *scene_;
    ZeroGauges();
    Hero(partyIndex).Gauge = kFull;
    // This puts the member alone at the head of the ready queue, as a gauge tick would once its
    // gauge filled.
    scene.ReadyQueue = {partyIndex, -1, -1, -1, -1};
    scene.QueueActorAction(partyIndex);
    // QueueActorAction must mark the hero queued (state 1) and push an entry; otherwise nothing
    // entered the action queue and there is nothing to run.
    if (Hero(partyIndex).QueueState != 1 || scene.ActionQueue.empty()) return false;
    for (int frame = 0; frame < 1000; ++frame) {
      // Zeroing on every frame keeps the monsters and the other hero from queuing actions that
      // would mix into this run.
      ZeroGauges();
      scene.Update();
      if (ZetgSystem->SceneId != 2) return false;
      // The action counts as done once the queue has drained, the hero is no longer queued and it
      // is back in the standing pose; the 1000-frame cap bounds a run that stalls.
      if (scene.ActionQueue.empty() && Hero(partyIndex).QueueState == 0 &&
          Hero(partyIndex).Pose == TZetgPlayerItem::kPoseStand)
        return true;
    }
    return false;
  }

  HeadlessStage stage;
  HeroWorld world;
  // One slot, holding 255 until the scene writes a result.
  std::shared_ptr<TZetBranchSlots> result_ = std::make_shared<TZetBranchSlots>(1, 255);
  std::unique_ptr<TZetBattleScene> scene_;
  std::unique_ptr<ScopedGlobal<TZetBattleScene>> sceneScope_;
};

TEST_F(BattleSceneTest, FourBattlersOfAgility50FillTheirGaugesAt765AFrame) {
  TZetBattleScene& scene = Start();
  ASSERT_EQ(scene.CommandState, TZetBattleScene::kMemberSelect);  // layout 0 skips the party command
  ZeroGauges();
  // The scene's own frames tick the gauges: 300000 div (20000 div 51) = 765.
  for (int frame = 0; frame < 10; ++frame) scene.Update();
  // All four share one rate because all have agility 50: 10 × 765 = 7650.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Hero(i).Gauge, 7650) << "hero " << i;
    EXPECT_EQ(Monster(i).Gauge, 7650) << "monster " << i;
  }

  // The action queue is emptied so entries from the ten Update frames cannot be confused with
  // those TickGauges adds below.
  ZeroGauges();
  scene.ActionQueue.clear();
  // 392 × 765 = 299880 is still short of full, so no one is ready yet.
  for (int frame = 1; frame <= 392; ++frame) scene.TickGauges();
  EXPECT_EQ(Hero(0).Gauge, 392 * 765);
  EXPECT_EQ(scene.ReadyQueue[0], -1);
  // Frame 393 passes 300000: the heroes are clamped and queued in party order.
  scene.TickGauges();
  // 393 × 765 = 300645 overshoots; a hero is capped at kFull instead of keeping the excess.
  EXPECT_EQ(Hero(0).Gauge, kFull);
  EXPECT_EQ(Hero(1).Gauge, kFull);
  EXPECT_EQ(scene.ReadyQueue[0], 0);
  EXPECT_EQ(scene.ReadyQueue[1], 1);
  EXPECT_EQ(scene.ReadyQueue[2], -1);
  EXPECT_TRUE(scene.ActionQueue.empty()) << "a monster is compared before its gauge rises";
  // The monsters keep their overshoot, because each is checked before this tick's rise and so only
  // acts on the next tick.
  EXPECT_GT(Monster(0).Gauge, kFull);
  // One frame later the first full monster acts; the second waits a frame more.
  scene.TickGauges();
  ASSERT_EQ(scene.ActionQueue.size(), 1u);
  EXPECT_EQ(scene.ActionQueue[0], &Monster(0));
  // Queuing a monster sets its gauge back to 0 and marks it queued. LastActorId stays at -1, since
  // queuing a monster leaves it unset.
  EXPECT_EQ(Monster(0).Gauge, 0);
  EXPECT_EQ(Monster(0).QueueState, 1);
  EXPECT_EQ(scene.LastActorId, -1);
  scene.TickGauges();
  ASSERT_EQ(scene.ActionQueue.size(), 2u);
  EXPECT_EQ(scene.ActionQueue[1], &Monster(1));
  // The ready queue keeps each member once.
  scene.TickGauges();
  // Both heroes are still full, yet a further tick adds neither of them to slot 2.
  EXPECT_EQ(scene.ReadyQueue[2], -1);
}

TEST_F(BattleSceneTest, WaitModeMovesGaugesOnlyInMemberSelection) {
  TZetBattleScene& scene = Start();
  struct Case {
    bool waitMode;
    uint8_t state;
    bool moves;
  };
  // In wait mode time runs only during member selection; without wait mode it runs in every state
  // except the party command.
  const Case cases[] = {
      {true, TZetBattleScene::kPartyCommand, false}, {true, TZetBattleScene::kMemberSelect, true},
      {true, TZetBattleScene::kActorCommand, false}, {true, TZetBattleScene::kEscaping, false},
      {false, TZetBattleScene::kPartyCommand, false}, {false, TZetBattleScene::kMemberSelect, true},
      {false, TZetBattleScene::kActorCommand, true},  {false, TZetBattleScene::kEscaping, true},
  };
  for (const Case& c : cases) {
    ZeroGauges();
    ZetgSystem->BattleWaitMode = c.waitMode;
    scene.CommandState = c.state;
    scene.TickGauges();
    // 765 is one tick at agility 50, and 0 means the tick was held.
    EXPECT_EQ(Hero(0).Gauge, c.moves ? 765 : 0) << "wait " << c.waitMode << " state " << int{c.state};
    EXPECT_EQ(Monster(0).Gauge, c.moves ? 765 : 0) << "wait " << c.waitMode << " state " << int{c.state};
  }
}

TEST_F(BattleSceneTest, EscapeChanceComesFromTheAgilityRatio) {
  struct Case {
    int32_t troopAgility, partyAgility, chance;
  };
  // 150 - troop / party * 100, rounded half to even, clamped to 0..100.
  // 23 / 40 and 49 / 40 are exact halves (57.5 and 122.5) that a binary
  // fraction cannot hold: the tie goes to the even neighbour all the same.
  const Case cases[] = {
      {100, 50, 0}, {25, 50, 100}, {50, 50, 50}, {60, 50, 30}, {9, 8, 38}, {2, 3, 83}, {23, 40, 92}, {49, 40, 28},
  };
  // For example, 9 against 8 gives 9/8 = 1.125 and 150 − 112.5 = 37.5, and that tie rounds to the
  // even 38; 100 against 50 gives 150 − 200 = −50, which is clamped to 0.
  for (const Case& c : cases) {
    for (int id = 1; id <= 2; ++id) {
      // Heroes and monsters both take the case's agility, so the troop and party figures are just
      // the two case values.
      SetCurve(*ZetPlayer->Find(id), 5, c.partyAgility, 0);
      ZetMonster->Find(id)->Agility = c.troopAgility;
    }
    // Dropping the scene first lets Start build a fresh one, which works out EscapeChance from the
    // new agilities.
    scene_.reset();
    EXPECT_EQ(Start().EscapeChance, c.chance) << c.troopAgility << " vs " << c.partyAgility;
  }
}

TEST_F(BattleSceneTest, PartyEscapeNeedsTheFirstTurnAndAnAdvantage) {
  TZetBattleScene& scene = Start();
  struct Case {
    bool allowed, firstStrike;
    int32_t condition, turns;
    bool party, actor;
  };
  // Per these cases, the party can escape only while escape is allowed and no turn has passed, and
  // only with a first strike or a condition of 1 or 3; condition 2 refuses it. A single actor may
  // escape in every allowed case here except condition 4, and never once escape is disallowed.
  const Case cases[] = {
      {true, true, 0, 0, true, true},    {true, false, 0, 0, false, true}, {true, false, 1, 0, true, true},
      {true, false, 3, 0, true, true},   {true, false, 2, 0, false, true}, {true, true, 4, 0, true, false},
      {true, true, 0, 1, false, true},   {false, true, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    scene.EscapeAllowed = c.allowed;
    scene.FirstStrike = c.firstStrike;
    scene.Condition = c.condition;
    // TurnCount lives on the party, not on the scene, so it is set there.
    ZetgPartyInfo->TurnCount = c.turns;
    EXPECT_EQ(scene.CanPartyEscape(), c.party) << c.allowed << c.firstStrike << c.condition << c.turns;
    EXPECT_EQ(scene.CanActorEscape(), c.actor) << c.allowed << c.firstStrike << c.condition << c.turns;
  }
}

TEST_F(BattleSceneTest, AnEmptyPartyEndsTheBattleAtOnceByEscape) {
  // With no members there is no one to fight, so the first frame writes the escape result and
  // leaves the scene.
  world.SetInitialParty({});
  Start();
  EXPECT_EQ(Result(), TZetBattleScene::kResultEscape);
  EXPECT_NE(ZetgSystem->SceneId, 2);
}

TEST_F(BattleSceneTest, APartyThatCanNeverActLosesAfterTheCountdown) {
  // Condition 2 is set up to block acting and never wear off, so once both heroes carry it the
  // party can never act again.
  TZetStatusItem& stone = world.Condition(2);
  stone.Name = "Stone";
  stone.Restriction = 1;    // cannot act
  stone.WearOffChance = 0;  // for good
  // Start runs without its first frame so the states can be added before the scene first looks at
  // the party.
  TZetBattleScene& scene = Start(false);
  for (int i = 0; i < 2; ++i) Hero(i).AddState(2);
  scene.Update();
  ASSERT_TRUE(scene.DefeatPending);
  ZeroGauges();
  // The counter is recorded here to check below that the status window keeps updating through the
  // countdown.
  const int32_t counter = scene.StatusWindow.FrameCounter;
  // The frame that found the defeat counted the first of the 60 frames.
  for (int frame = 2; frame < TZetBattleScene::kEndCountdownFrames; ++frame) scene.Update();
  // With the first frame already counted by the defeat check, frames 2 through kEndCountdownFrames
  // − 1 leave the countdown one short of the end, so EndCountdown sits at 1 and no result is
  // written yet; for 60 frames that is 58 updates here.
  EXPECT_EQ(Result(), 255) << "the countdown is still running";
  EXPECT_EQ(scene.EndCountdown, 1);
  EXPECT_EQ(Hero(0).Gauge, 0);
  EXPECT_EQ(Monster(0).Gauge, 0) << "no gauge moves while the whole party is disabled";
  // The status window ticked once on each of the kEndCountdownFrames − 2 updates in the loop.
  EXPECT_GE(scene.StatusWindow.FrameCounter, counter + TZetBattleScene::kEndCountdownFrames - 2);
  // The defeat's message closes on a key.
  std::vector<platform::HeadlessFrame> frames(600);
  for (auto& f : frames) f.taps = {platform::vk::kReturn};
  // The Return taps answer the defeat message that the final Update shows; 600 frames leave room
  // to spare.
  stage.display.Script(frames);
  scene.Update();
  EXPECT_EQ(Result(), TZetBattleScene::kResultDefeat);
}

TEST_F(BattleSceneTest, ABattleTimerRunningOutAbortsTheBattle) {
  struct Case {
    bool inBattle;
    uint8_t result;
  };
  const Case cases[] = {{true, TZetBattleScene::kResultAborted}, {false, 255}};
  for (const Case& c : cases) {
    // Each case starts a new battle with a clean result slot.
    scene_.reset();
    (*result_)[0] = 255;
    TZetBattleScene& scene = Start();
    // The third StartTimer argument decides whether the timer also counts in battle; only then
    // does its end abort the battle within the 90 frames tried, and the loop stops as soon as the
    // scene leaves.
    ZetgPartyInfo->SetTimer(0, 1);
    ZetgPartyInfo->StartTimer(0, true, c.inBattle);
    for (int frame = 0; frame < 90 && ZetgSystem->SceneId == 2; ++frame) {
      ZeroGauges();  // no one acts meanwhile
      scene.Update();
    }
    EXPECT_EQ(Result(), c.result) << "in battle " << c.inBattle;
  }
}

TEST_F(BattleSceneTest, TheActorCommandWindowHasARowMoreThanTheHeroCommands) {
  // Six named commands exist so that any of a hero's six slots can point at one of them.
  for (int id = 1; id <= 6; ++id) ZetBattle->Commands.GetOrAdd(id)->Name = "Cmd" + std::to_string(id);
  TZetBattleScene& scene = Start();
  struct Case {
    int commands, rows;
  };
  // The window has one row more than the hero's commands, even when it has none: 6 → 7, 3 → 4, 0 →
  // 1.
  const Case cases[] = {{6, 7}, {3, 4}, {0, 1}};
  Hero(0).CustomCommands = 1;
  for (const Case& c : cases) {
    // Slots past the case's count are set to 0, and the row counts show that those slots add no
    // row.
    for (int i = 0; i < 6; ++i) Hero(0).SetBattleCommand(i, i < c.commands ? i + 1 : 0);
    scene.SetupActorCommands(Hero(0).ID, 0, 160);
    EXPECT_EQ(scene.ActorCommandWindow.ItemCount, c.rows) << c.commands << " commands";
  }
}

TEST_F(BattleSceneTest, LayoutTwoHidesTheCommandsOfAMemberThatActsAutomaticallyOnly) {
  // Restriction 2 is what IsBerserk reads as berserk here, as the ASSERT below confirms.
  TZetStatusItem& berserk = world.Condition(2);
  berserk.Restriction = 2;
  berserk.Priority = 50;
  TZetBattleScene& scene = Start();
  struct Case {
    int32_t layout;
    bool automatic;
    bool berserk;
    bool painted;
  };
  // Only layout 2 with an automatic hero that is not berserk leaves the commands unpainted; a
  // berserk or manual hero, or layout 1, gets them painted.
  const Case cases[] = {
      {2, true, false, false}, {2, false, true, true}, {2, false, false, true}, {1, true, false, true},
  };
  for (const Case& c : cases) {
    ZetBattle->Layout = c.layout;
    TZetgPlayerItem& hero = Hero(0);
    hero.ActsAutomatically = c.automatic;
    hero.States.assign(2, 0);
    if (c.berserk) hero.AddState(2);
    ASSERT_EQ(hero.IsBerserk(), c.berserk);
    // ActorCommandsPainted looks at the member under the status cursor, so the cursor is put on
    // hero 0.
    scene.StatusWindow.CursorIndex = 0;
    EXPECT_EQ(scene.ActorCommandsPainted(), c.painted)
        << "layout " << c.layout << " automatic " << c.automatic << " berserk " << c.berserk;
  }
}

TEST_F(BattleSceneTest, AHiddenTroopStartsTheVictoryCountdownAtOnce) {
  // Hiding both members leaves no visible monster when the battle starts.
  for (int i = 1; i <= 2; ++i) ZetMonGroup->Find(1)->Members.ItemByIndex(i - 1)->Hidden = true;
  TZetBattleScene& scene = Start();
  EXPECT_TRUE(scene.VictoryPending);
  EXPECT_FALSE(scene.DefeatPending);
  // -1 means the target window has no monster to select.
  EXPECT_EQ(scene.MonsterTargetWindow.SelectedMonster(), -1);
  // Target selection over the empty list reads no monster.
  scene.TargetSelecting = true;
  EXPECT_FALSE(scene.MonsterTargetWindow.HasStatesToShow());
  // Draw runs with target selection switched on over the empty list and has to come back without
  // touching a monster.
  scene.Draw();
  // Target selection is switched off again so later frames do not stay in it.
  scene.TargetSelecting = false;
}

TEST_F(BattleSceneTest, TheAllyTargetWindowOpensNoCommandsOfItsOwn) {
  TZetBattleScene& scene = Start();
  ASSERT_EQ(scene.CommandState, TZetBattleScene::kMemberSelect);
  ZeroGauges();
  Hero(0).Gauge = kFull;
  // Hero 0 is ready and at the head of the queue, which is when the status window opens that
  // member's commands.
  scene.ReadyQueue[0] = 0;
  scene.AllyTargetWindow.Setup();
  scene.AllyTargetWindow.SetInputEnabled(true);
  scene.AllyTargetWindow.Update();
  // Hero 1 started at 0, so a single tick brings it to 765 even while this window holds the input.
  EXPECT_EQ(Hero(1).Gauge, 765) << "the ally target window ticks the gauges too";
  EXPECT_EQ(scene.CommandState, TZetBattleScene::kMemberSelect);
  EXPECT_FALSE(scene.ActorCommandWindow.InputEnabled);
  // The status window does open the queued member's commands (layout 0).
  scene.StatusWindow.Update();
  EXPECT_EQ(scene.CommandState, TZetBattleScene::kActorCommand);
  EXPECT_TRUE(scene.ActorCommandWindow.InputEnabled);
}

TEST_F(BattleSceneTest, AHeroDroppedFromTheQueueActsAgainOnceItRecovers) {
  TZetStatusItem& stone = world.Condition(2);
  // Restriction 1 with no wear-off, as in the defeat test.
  stone.Restriction = 1;
  stone.WearOffChance = 0;
  TZetBattleScene& scene = Start();
  ZeroGauges();
  Hero(0).Action.Kind = TZetgUnitActItem::kBasic;
  Hero(0).Action.BasicKind = 2;  // defend
  Hero(0).Gauge = kFull;
  scene.ReadyQueue = {0, -1, -1, -1, -1};
  // Queuing takes hero 0 out of the ready queue and marks it queued.
  scene.QueueActorAction(0);
  ASSERT_EQ(Hero(0).QueueState, 1);
  ASSERT_EQ(scene.ReadyQueue[0], -1);
  // The state is added only after queuing, so the hero is disabled while its action is still
  // waiting.
  Hero(0).AddState(2);
  scene.ProcessActionQueue();
  // Processing drops the disabled hero's action and clears its queued mark, so the hero is not
  // left stuck in the queue.
  EXPECT_TRUE(scene.ActionQueue.empty());
  EXPECT_EQ(Hero(0).QueueState, 0);
  Hero(0).RemoveState(2);
  // Freed and no longer queued, the hero's gauge rises again from 0 by one tick.
  scene.TickGauges();
  EXPECT_EQ(Hero(0).Gauge, 765);
}

TEST_F(BattleSceneTest, ALayoutZeroBattleTurnsTranslucencyOffForItselfOnly) {
  ZetBattle->Layout = 0;
  ZetBattle->TranslucentWindows = true;
  TZetBattleScene& scene = Start(false);
  EXPECT_TRUE(ZetBattle->TranslucentWindows) << "a reset outside a battle changes nothing";
  scene.Update();
  // The first battle frame under layout 0 switches translucency off.
  EXPECT_FALSE(ZetBattle->TranslucentWindows);
  scene.Reset();  // as at the end of a battle
  EXPECT_TRUE(ZetBattle->TranslucentWindows);
  // A battle that ends at once gives it back as well.
  world.SetInitialParty({});
  // An empty party ends this battle inside its first frame, and translucency must still be given
  // back.
  Start();
  EXPECT_NE(ZetgSystem->SceneId, 2);
  EXPECT_TRUE(ZetBattle->TranslucentWindows);
}

TEST_F(BattleSceneTest, TheMessageStripRefusesALineOutsideItsFour) {
  TZetBattleScene& scene = Start();
  scene.BattleMessageWindow.Open();
  scene.BattleMessageWindow.SetLine(3, "last");
  EXPECT_EQ(scene.BattleMessageWindow.Lines[3], "last");
  // SetLine takes indexes 0 to 3; index 4 must raise EAssertionFailed instead of writing past the
  // strip.
  try {
    scene.BattleMessageWindow.SetLine(4, "x");
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("ZS_Battle, line 1389"), std::string::npos) << e.what();
  }
}

TEST_F(BattleSceneTest, EveryOneOfManyTroopPagesRunsOncePerQueuedAction) {
  TZetMonGroupItem& troop = *ZetMonGroup->Find(1);
  // 150 pages on the same switch condition check that the scripter tracks every page on its own.
  troop.Pages.Resize(150);
  for (int i = 0; i < 150; ++i) troop.Pages.ItemByIndex(i)->Trigger.Flags = TZetBattleEventTrigger::kSwitchA;
  Start();
  ZetgSystem->SetSwitch(1, 1);
  TZetgBattleScripter& events = *ZetgBattleScripter;
  // Clear forgets earlier runs, so all 150 pages are due.
  events.Clear();
  for (int page = 1; page <= 150; ++page) {
    // Each call runs one page not yet run and marks it, starting at page 1, so 150 calls walk the
    // pages in order.
    ASSERT_TRUE(events.CheckPages(1, 3, nullptr)) << "page " << page;
    EXPECT_TRUE(events.PageRan(page));
  }
  // With every page marked, a further check finds nothing left to run.
  EXPECT_FALSE(events.CheckPages(1, 3, nullptr));
  // ClearPageFlags forgets the runs, so page 150 and the rest are due again.
  events.ClearPageFlags();
  EXPECT_FALSE(events.PageRan(150));
  EXPECT_TRUE(events.CheckPages(1, 3, nullptr));
}

TEST_F(BattleSceneTest, TroopPagesRunOnlyAtTheTimingsTheirConditionsFit) {
  struct Case {
    uint16_t flags;
    int32_t timing;
    bool runs;
  };
  using T = TZetBattleEventTrigger;
  // Switch pages fire at timings 2 and 3, party-turn pages at 1 and 3, and a page with no flags
  // never fires.
  const Case cases[] = {
      {T::kSwitchA, 1, false}, {T::kSwitchA, 2, true},   {T::kSwitchA, 3, true},  {T::kPartyTurn, 1, true},
      {T::kPartyTurn, 2, false}, {T::kPartyTurn, 3, true}, {0, 3, false},
  };
  Start();
  ZetgSystem->SetSwitch(1, 1);
  for (const Case& c : cases) {
    ZetMonGroup->Find(1)->Pages.ItemByIndex(0)->Trigger.Flags = c.flags;
    // Cleared before each case so a page that ran in the previous case does not block this one.
    ZetgBattleScripter->Clear();
    EXPECT_EQ(ZetgBattleScripter->CheckPages(1, c.timing, nullptr), c.runs) << c.flags << " at " << c.timing;
  }
}

TEST_F(BattleSceneTest, ATroopPageWaitingForAKeyDoesNotHoldTheBattle) {
  TZetBattleEventPageItem& page = *ZetMonGroup->Find(1)->Pages.ItemByIndex(0);
  page.Trigger.Flags = TZetBattleEventTrigger::kSwitchA;
  TZetEventScriptLine keyInput;
  keyInput.Code = 11610;
  keyInput.Params = {1, 1, 0, 1, 0};  // variable 1, wait, decision only
  page.Script = TZetEventScriptList();
  page.Script.Add(keyInput);
  // The default script line closes the script after the key input.
  page.Script.Add(TZetEventScriptLine{});
  TZetBattleScene& scene = Start();
  ZetgSystem->SetSwitch(1, 1);
  ZetgBattleScripter->Clear();
  std::vector<platform::HeadlessFrame> frames(20);
  for (auto& f : frames) f.taps = {platform::vk::kReturn};
  stage.display.Script(frames);
  // Bounds the frames the display may still wait to 200 more.
  stage.display.SetFrameCap(stage.display.FrameWaits() + 200);
  // Timing 3 is one at which switch pages run, as the timing test shows.
  scene.RunBattleEvents(nullptr, 3);
  EXPECT_FALSE(ZetgBattleScripter->IsRunning());
  EXPECT_EQ(ZetgSystem->GetVariable(1), 5) << "the decision key answered the wait";
}

TEST_F(BattleSceneTest, TheAttackCommandChoosesAMonsterThenQueuesTheHero) {
  ZetBattle->Commands.GetOrAdd(1)->Name = "Attack";  // kind 0
  struct Case {
    int key;
    bool monstersFell;
    bool queued;
  };
  const Case cases[] = {
      {platform::vk::kReturn, false, true},
      {platform::vk::kEscape, false, false},
      {platform::vk::kReturn, true, false},  // nothing to choose: the victory comes first
  };
  for (const Case& c : cases) {
    // Clears key taps left over from the previous case before the new battle starts.
    stage.display.Script({});
    (*result_)[0] = 255;
    TZetBattleScene& scene = Start();
    Hero(0).CustomCommands = 1;
    Hero(0).SetBattleCommand(0, 1);
    ZeroGauges();
    Hero(0).Gauge = kFull;
    scene.ReadyQueue[0] = 0;
    scene.Update();  // the queue's head gets its commands
    ASSERT_EQ(scene.CommandState, TZetBattleScene::kActorCommand);
    ASSERT_TRUE(scene.ActorCommandWindow.InputEnabled);
    // Decision on the attack row opens the monster choice; the key answers it.
    std::vector<platform::HeadlessFrame> frames(c.monstersFell ? 600 : 10);
    // In the fallen-monster case, 600 frames keep keys coming for the victory that follows as
    // well.
    for (auto& f : frames) f.taps = {c.key};
    stage.display.Script(frames);
    if (c.monstersFell)
      for (int i = 0; i < 2; ++i) Monster(i).Hp = 0;
    // The press holds for this one Update and is cleared right after, so later frames see no
    // press.
    MainInput->Pressed = 0x10;
    scene.Update();
    MainInput->Pressed = 0;
    EXPECT_FALSE(scene.TargetSelecting);
    if (c.monstersFell) {
      EXPECT_EQ(Result(), TZetBattleScene::kResultVictory);
      EXPECT_NE(Hero(0).LastCommandId, 1) << "no command was taken";
    } else if (c.queued) {
      // The decision took the first entry of the monster list, kind 3 with index 0, which is
      // recorded both on the action and on the scene.
      EXPECT_EQ(Hero(0).Action.TargetKind, 3);
      EXPECT_EQ(Hero(0).Action.TargetIndex, 0);
      EXPECT_EQ(scene.LastTargetKind, 3);
      EXPECT_EQ(scene.LastActorId, Hero(0).ID);
      EXPECT_EQ(Hero(0).LastCommandId, 1);
      // Once the hero is queued it leaves the ready queue, its gauge restarts at 0 and the scene
      // goes back to member selection.
      EXPECT_EQ(scene.ReadyQueue[0], -1);
      EXPECT_EQ(Hero(0).Gauge, 0);
      EXPECT_EQ(scene.CommandState, TZetBattleScene::kMemberSelect);
    } else {
      EXPECT_EQ(scene.ReadyQueue[0], 0) << "a cancelled choice keeps the hero at the head of the queue";
      EXPECT_EQ(scene.CommandState, TZetBattleScene::kActorCommand);
      EXPECT_TRUE(scene.ActorCommandWindow.InputEnabled);
    }
  }
}

TEST_F(BattleSceneTest, ThePartyCommandLeadsToMemberSelectionAndCancelLeadsBack) {
  // Layout 1 opens on the party command, unlike layout 0.
  ZetBattle->Layout = 1;
  struct Case {
    int32_t row;
    bool firstStrike;
    uint8_t state;
    bool autoBattle;
  };
  // Rows 0 and 1 lead to member selection, and row 1 also turns auto battle on for the party and
  // its first hero; row 2 escapes only with an advantage such as a first strike.
  const Case cases[] = {
      {0, false, TZetBattleScene::kMemberSelect, false},
      {1, false, TZetBattleScene::kMemberSelect, true},
      {2, false, TZetBattleScene::kPartyCommand, false},  // no escape without an advantage: the buzzer
      {2, true, TZetBattleScene::kEscaping, false},
  };
  for (const Case& c : cases) {
    // Each case is a fresh battle; the escape flags are set before the first frame so the party
    // command sees them.
    TZetBattleScene& scene = Start(false);
    scene.EscapeAllowed = true;
    scene.FirstStrike = c.firstStrike;
    scene.Update();
    ASSERT_EQ(scene.CommandState, TZetBattleScene::kPartyCommand) << "layout 1 waits for the party command";
    ASSERT_TRUE(scene.PartyCommandWindow.InputEnabled);
    scene.PartyCommandWindow.SetIndex(c.row);
    MainInput->Pressed = 0x10;
    scene.Update();
    MainInput->Pressed = 0;
    EXPECT_EQ(scene.CommandState, c.state) << "row " << c.row;
    EXPECT_EQ(scene.AutoBattle, c.autoBattle) << "row " << c.row;
    EXPECT_EQ(Hero(0).ActsAutomatically, c.autoBattle) << "row " << c.row;
    // Only member selection slides the windows, so the other cases end here.
    if (c.state != TZetBattleScene::kMemberSelect) continue;
    EXPECT_EQ(scene.StatusWindow.X, 0) << "the windows slid in";
    // Both windows moved 76 to the left: the status window from 76 to 0 and the party command from
    // 0 to −76.
    EXPECT_EQ(scene.PartyCommandWindow.X, -76);
    // Cancel during member selection returns to the party command.
    MainInput->Pressed = 0x20;
    scene.Update();
    MainInput->Pressed = 0;
    EXPECT_EQ(scene.CommandState, TZetBattleScene::kPartyCommand);
    // Cancel slides them back by 76 and puts the actor command window at 320.
    EXPECT_EQ(scene.StatusWindow.X, 76);
    EXPECT_EQ(scene.PartyCommandWindow.X, 0);
    EXPECT_EQ(scene.ActorCommandWindow.X, 320);
    EXPECT_TRUE(scene.PartyCommandWindow.InputEnabled);
    // The cancel request is used up so it does not fire again on the next frame.
    EXPECT_FALSE(scene.StatusWindow.CancelRequest);
  }
}

TEST_F(BattleSceneTest, ATroopPageThatChoosesGameOverLeavesTheBattle) {
  TZetBattleEventPageItem& page = *ZetMonGroup->Find(1)->Pages.ItemByIndex(0);
  page.Trigger.Flags = TZetBattleEventTrigger::kSwitchA;
  TZetEventScriptLine gameOver;
  // The page's script is this single command followed by the closing empty line.
  gameOver.Code = 12420;
  page.Script = TZetEventScriptList();
  page.Script.Add(gameOver);
  page.Script.Add(TZetEventScriptLine{});
  TZetBattleScene& scene = Start(false);
  ZetgSystem->SetSwitch(1, 1);
  scene.Update();  // the battle-start pages run at once
  EXPECT_EQ(ZetgSystem->SceneId, 7);
  EXPECT_FALSE(ZetgBattleScripter->IsRunning());
  EXPECT_EQ(Result(), 255) << "game over by an event writes no battle result";
}

TEST_F(BattleSceneTest, CommandsWithoutATargetChoiceQueueTheirTargetKind) {
  ZetBattle->Commands.GetOrAdd(1)->Kind = 1;  // skill
  ZetBattle->Commands.GetOrAdd(2)->Kind = 3;  // defend
  ZetBattle->Commands.GetOrAdd(3)->Kind = 4;  // item
  TZetSkillItem& all = world.Skill(1);
  all.Name = "Quake";
  all.Scope = 1;  // all enemies
  TZetSkillItem& self = world.Skill(2);
  self.Name = "Focus";
  self.Scope = 2;  // the user
  TZetItemItem& tonic = world.Item(1);
  tonic.Name = "Tonic";
  tonic.Kind = TZetItemItem::kMedicine;
  tonic.MedicineScope = 1;  // the whole party
  struct Case {
    int32_t command, skill;
    uint8_t kind, basic, targetKind;
    int32_t targetIndex;
  };
  // Skill 1 (all enemies) queues target kind 4 with no choice; skill 2 (the user) queues kind 1 at
  // the hero's own party index 1; defend queues kind 0; and the tonic for the whole party queues
  // kind 2.
  const Case cases[] = {
      {1, 1, TZetgUnitActItem::kSkill, 7, 4, 0},
      {1, 2, TZetgUnitActItem::kSkill, 7, 1, 1},
      {2, 0, TZetgUnitActItem::kBasic, 2, 0, 0},
      {3, 0, TZetgUnitActItem::kItem, 0, 2, 0},
  };
  for (const Case& c : cases) {
    stage.display.Script({});
    TZetBattleScene& scene = Start();
    // The tonic must be among the party's items for the item command to offer it.
    ZetgPartyInfo->AddItem(1, 1);
    TZetgPlayerItem& hero = Hero(1);  // the second member: its own index is 1
    hero.CustomCommands = 1;
    hero.SetBattleCommand(0, c.command);
    // Setting slot 1 to 0 leaves the case's command as the only one in the window.
    hero.SetBattleCommand(1, 0);
    if (c.skill > 0) hero.LearnSkill(c.skill);
    // Reset clears whatever action the hero held before the command is taken.
    hero.Action.Reset();
    ZeroGauges();
    hero.Gauge = kFull;
    scene.ReadyQueue[0] = 1;
    scene.Update();
    ASSERT_EQ(scene.CommandState, TZetBattleScene::kActorCommand) << "command " << c.command;
    std::vector<platform::HeadlessFrame> frames(10);
    for (auto& f : frames) f.taps = {platform::vk::kReturn};
    // The Return taps answer any window the decision opens, such as a skill or item list.
    stage.display.Script(frames);
    MainInput->Pressed = 0x10;
    scene.Update();
    MainInput->Pressed = 0;
    // The action was queued without a target choice: the hero left the ready queue and the scene
    // recorded its choice.
    EXPECT_EQ(scene.ReadyQueue[0], -1) << "command " << c.command << " skill " << c.skill;
    EXPECT_EQ(scene.LastActorId, hero.ID);
    EXPECT_EQ(scene.LastTargetKind, c.targetKind) << "command " << c.command << " skill " << c.skill;
    // Only a single-ally target carries an index worth checking.
    if (c.targetKind == 1) {
      EXPECT_EQ(scene.LastTargetIndex, c.targetIndex);
    }
    if (c.skill > 0) {
      EXPECT_EQ(hero.Action.SkillId, c.skill);
    }
    if (c.command == 3) {
      EXPECT_EQ(hero.Action.ItemId, 1);
    }
  }
}

TEST_F(BattleSceneTest, ASkillCastThroughAnItemCostsNoSpWhenTheHerosSpriteAppliesIt) {
  // Zero rates and zero variance keep the damage fixed, so monster 0's HP shows exactly how many
  // strikes landed.
  TZetSkillItem& bolt = world.Skill(1);
  bolt.Name = "Bolt";
  bolt.Scope = 0;  // one enemy
  bolt.Power = 30;
  bolt.PhysicalRate = 0;
  bolt.MagicalRate = 0;
  bolt.Variance = 0;
  bolt.BattleAnimation = 0;
  bolt.AffectsHp = true;
  // At a cost of 5 SP, the skill command takes the hero from 20 to 15, while both items leave it
  // at 20.
  bolt.SpCost = 5;
  for (int id = 1; id <= 2; ++id) {
    TZetItemItem& scroll = world.Item(id);
    scroll.Name = "Scroll" + std::to_string(id);
    scroll.Kind = TZetItemItem::kSkillItem;
    scroll.SkillID = 1;
    scroll.Uses = 0;  // never used up
    scroll.SkillAnnounce = id == 2 ? 1 : 0;  // item 2 names its skill instead of itself
  }
  struct Case {
    const char* name;
    uint8_t kind;
    int32_t itemId;
    int32_t spAfter;
  };
  const Case cases[] = {
      {"the skill command", TZetgUnitActItem::kSkill, 0, 15},
      {"a skill item", TZetgUnitActItem::kItem, 1, 20},
      {"a skill item that names its skill", TZetgUnitActItem::kItem, 2, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh battle so the monster's HP and the hero's SP start over.
    scene_.reset();
    Start();
    ZetgPartyInfo->AddItem(1, 1);
    ZetgPartyInfo->AddItem(2, 1);
    TZetgPlayerItem& hero = Hero(0);
    hero.LearnSkill(1);
    // The SP checks below count from this 20.
    ASSERT_EQ(hero.Sp, 20);
    hero.Action.Reset();
    hero.Action.Kind = c.kind;
    hero.Action.SkillId = 1;
    hero.Action.ItemId = c.itemId;
    hero.Action.TargetKind = 3;
    hero.Action.TargetIndex = 0;
    ASSERT_TRUE(ActThroughTheQueue(0)) << "the hero's action never finished";
    EXPECT_EQ(Monster(0).Hp, 70) << "the skill struck once";
    EXPECT_EQ(hero.Sp, c.spAfter);
    EXPECT_EQ(hero.Action.Kind, TZetgUnitActItem::kNone) << "the action is spent all the same";
  }
}

TEST_F(BattleSceneTest, AnAttackWithAWeaponGoneFromTheItemListGoesOnAsWithAnEmptyHand) {
  TZetBattleScene& scene = Start();
  TZetgPlayerItem& hero = Hero(0);
  hero.SetEquipmentRaw(0, 99);  // a save's weapon the database no longer holds
  // Confirms item 99 is absent, so the equipment slot refers to nothing.
  ASSERT_EQ(ZetItem->Find(99), nullptr);
  hero.Action.Reset();
  hero.Action.Kind = TZetgUnitActItem::kBasic;
  hero.Action.BasicKind = 0;
  hero.Action.TargetKind = 3;
  hero.Action.TargetIndex = 0;
  bool finished = false;
  // Wrapped so that a throw caused by the missing weapon fails the test instead of ending it.
  EXPECT_NO_THROW(finished = ActThroughTheQueue(0));
  EXPECT_TRUE(finished) << "the attack never finished";
  EXPECT_EQ(ZetgSystem->SceneId, 2) << "the battle goes on";
  EXPECT_EQ(hero.MoveKind, 0) << "no weapon: the hero strikes where it stands";
  // Home and current X still match, so the hero never stepped away.
  EXPECT_EQ(hero.HomeX, hero.X);
  // After the attack the scene is back at member selection.
  EXPECT_EQ(scene.CommandState, TZetBattleScene::kMemberSelect);
}

// A pose of the hero's set that is a battle animation is drawn mirrored for a
// hero facing right. In a back attack the heroes turn toward the monsters
// after the opening messages, and the pose, already drawn facing left, turns
// with them.
TEST_F(BattleSceneTest, APoseAnimationTurnsWithTheHerosFacing) {
  // One animation of four frames is the one every pose of set 1 uses.
  ZetAnimation->Resize(1);
  ZetAnimation->Find(1)->Frames.Resize(4);
  ZetAnimation2->Resize(1);
  TZetAnimation2Item& set = *ZetAnimation2->Find(1);
  set.Clear();
  // Every pose row of set 1 plays animation 1, so any pose the hero takes is drawn as an
  // animation.
  for (int i = 0; i < TZetgPlayerItem::kPoseRows; ++i) {
    set.Poses.ItemByIndex(i)->UseAnimation = 1;
    set.Poses.ItemByIndex(i)->AnimationId = 1;
  }
  TZetBattleScene& scene = Start(false);
  scene.Condition = 2;  // back attack: the party stands left of the troop
  scene.Update();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Hero(i).PoseAnimationId, 1) << "the opening drew member " << i;
    ASSERT_EQ(Hero(i).Facing, 1) << "member " << i << " looks right, toward the monsters";
  }
  // For two frames after the opening, both heroes face right, so both animations draw mirrored.
  for (int frame = 0; frame < 2; ++frame) {
    scene.Update();
    scene.Draw();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Hero(i).Sprites()->PoseAnimation.Mirror()) << "member " << i;
  }
  // A turn within the same pose turns the drawn animation at once.
  Hero(0).Facing = 0;
  // Only Draw runs between the turn and the check, so the mirroring has to follow the facing at
  // draw time.
  scene.Draw();
  EXPECT_FALSE(Hero(0).Sprites()->PoseAnimation.Mirror());
  EXPECT_TRUE(Hero(1).Sprites()->PoseAnimation.Mirror());
}

}  // namespace
}  // namespace kestrel
