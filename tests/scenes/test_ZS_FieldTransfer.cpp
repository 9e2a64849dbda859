// A transfer to another map and the scripts of the map left behind. Event 7
// of map 2 runs a script that waits; meanwhile the party is carried to map 1,
// which has an event 7 of its own (and no event 4). Whatever carries the
// party (a parallel map event or common event, a troop page, the menu's
// teleport or escape skill, the defeat of a random battle), every frame that
// belongs to an event of map 2, and every frame called from one, ends there
// and then: nothing of it runs on map 1, map 1's event 7 stays as it was, and
// a common event's own frame goes on past the call it made. Only a script
// that transfers the party itself goes on on the new map, as a script of no
// event. The game is played through the real field, menu and battle scenes,
// switched by the scene id as the main loop switches them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ZD_Battle.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Skill.h"
#include "fixtures/TileFixtures.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/MultiInput.h"
#include "scenes/WindowFixtures.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_Menu.h"
#include "world/HeroFixtures.h"
#include "world/RandomFixtures.h"
#include "world/ScripterFixtures.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace kestrel {
namespace {

using testing::L;
using testing::ScopedGlobal;
using testing::Script;

constexpr uint8_t kSceneField = 0, kSceneMenu = 1, kSceneBattle = 2;
constexpr uint32_t kDecisionKey = 1u << TMultiInput::kDecision;

constexpr int32_t kOldEvent = 7;        // on both maps, at the same cell
constexpr int32_t kOldX = 5, kOldY = 5;
constexpr int32_t kOtherEvent = 4;      // on map 2 only
constexpr int32_t kParallelEvent = 9;   // on map 2 only
constexpr int32_t kThisEvent = 10005;   // the event of the running script
constexpr int32_t kLandX = 2, kLandY = 2;  // where the party lands on map 1
constexpr int32_t kTeleportSkill = 1, kEscapeSkill = 2;

constexpr int32_t kGo = 5;           // switch: the row's parallel script runs
constexpr int32_t kNever = 99;       // switch: never on
constexpr int32_t kStarted = 20;     // variable: the old script reached its wait
constexpr int32_t kAfterWait = 21;   // variable: a line of the old script after its wait ran
constexpr int32_t kOwnFrame = 24;    // variable: the common event went on past its call
constexpr int32_t kTouched = 30;     // variable: map 1's event 7 ran

L SetVariable(int32_t id, int32_t value) { return {10220, 0, {0, id, 0, 0, 0, value}}; }
L Switch(int32_t id, bool on) { return {10210, 0, {0, id, 0, on ? 0 : 1}}; }
L Wait(int32_t tenths) { return {11410, 0, {tenths}}; }
// One step right for `character` (skipped when blocked).
L StepRight(int32_t character) { return {11330, 0, {character, 8, 0, 1, 1}}; }
const L kTransfer{10810, 0, {1, kLandX, kLandY}};
const L kCallOldPage2{12330, 0, {1, kOldEvent, 2}};
const L kEraseThisEvent{12320};
const L kWaitForRoutes{11340};

std::vector<L> operator+(std::vector<L> a, const std::vector<L>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The old script up to its wait: a mark, `lines` (a command that leaves the
// map for a while), then two seconds.
std::vector<L> Waiting(const std::vector<L>& lines = {}) {
  return std::vector<L>{SetVariable(kStarted, 1)} + lines + std::vector<L>{Wait(20)};
}

// A small game played through the program's scenes: heroes 1 and 2 (hero 1
// knows the teleport and the escape skill), troop 1 of one monster, maps 1
// and 2 written to a scratch game folder, and the field, menu and battle
// scenes. Map 2: event 7 at (5, 5) talks on the action key; event 4 stands
// at (10, 10). Map 1: event 7 at (5, 5) is a touch tile.
class TransferGame {
 public:
  TransferGame() {
    world.MakeHeroes(2);
    world.SetInitialParty({1, 2});
    ZetSystem->MenuCommands = {1, 2};
    ZetSystem->MenuCommandCount = 2;
    world.Skill(kTeleportSkill).Kind = TZetSkillItem::kTeleport;
    world.Skill(kEscapeSkill).Kind = TZetSkillItem::kEscape;
    world.Monster(1);
    world.AddTroopMember(1, 1, 160, 100);
    TroopPage().Trigger.Flags = TZetBattleEventTrigger::kSwitchA;
    TroopPage().Trigger.SwitchA = kGo;
    ZetChipSet->GetOrAdd(1);
    tree.GetOrAdd(1)->Name = "Town";
    tree.GetOrAdd(2)->Name = "Field";
    for (TZetMap* map : {&map1, &map2}) {
      map->TileSetId = 1;
      map->Width = 20;
      map->Height = 15;
      map->LowerLayer.Resize(20, 15);
      map->UpperLayer.Resize(20, 15);
    }
    TZetEventPageItem& talk = Page(map2, kOldEvent, kOldX, kOldY, 1);
    talk.Layer = 1;  // beside the party: talked to across the tile ahead
    Page(map2, kOtherEvent, 10, 10, 1);
    TZetEventPageItem& touch = Page(map1, kOldEvent, kOldX, kOldY, 1);
    touch.Trigger = TZetgEventItem::kHeroTouch;
    touch.Script = Script({SetVariable(kTouched, 1)});
  }

  // Page `pageId` of event `id` at (x, y) of `map` (the event and its pages grow to it).
  static TZetEventPageItem& Page(TZetMap& map, int32_t id, int32_t x, int32_t y, int32_t pageId) {
    TZetEventItem& event = *map.Events.GetOrAdd(id);
    event.X = x;
    event.Y = y;
    return *event.Pages.GetOrAdd(pageId);
  }
  // Event 7's page 1 on map 2: the script the party starts by talking.
  void OldPage1(const std::vector<L>& lines) { Page(map2, kOldEvent, kOldX, kOldY, 1).Script = Script(lines); }
  // Event 7's page 2 on map 2, which no switch ever brings: only called.
  void OldPage2(const std::vector<L>& lines) {
    TZetEventPageItem& page = Page(map2, kOldEvent, kOldX, kOldY, 2);
    page.Condition.Flags = TZetEventCondition::kSwitchA;
    page.Condition.SwitchA = kNever;
    page.Script = Script(lines);
  }
  // Event 9 on map 2: a parallel page while switch kGo is on.
  void ParallelEvent(const std::vector<L>& lines) {
    TZetEventPageItem& page = Page(map2, kParallelEvent, 15, 10, 1);
    page.Condition.Flags = TZetEventCondition::kSwitchA;
    page.Condition.SwitchA = kGo;
    page.Trigger = TZetgEventItem::kParallel;
    page.Script = Script(lines);
  }
  // Common event `id` (the list grows to it); a parallel one runs while switch kGo is on.
  static void CommonEvent(int32_t id, uint8_t trigger, const std::vector<L>& lines) {
    while (ZetCommonEvent->Count() < id) ZetCommonEvent->Append()->Clear();
    TZetCommonEventItem& item = *ZetCommonEvent->Find(id);
    item.Trigger = trigger;
    item.UseSwitch = trigger == TZetCommonEventItem::kParallel;
    item.SwitchId = kGo;
    item.Script = Script(lines);
  }
  // Troop 1's page, which runs while switch kGo is on.
  static TZetBattleEventPageItem& TroopPage() { return *ZetMonGroup->Find(1)->Pages.ItemByIndex(0); }

  // Writes the maps, starts the new game and brings the party to map 2, on
  // (5, 6) facing up: event 7 is the tile ahead.
  void Start() {
    map1.SaveToFile(folder.Path() + TZetBaseMapUnit::MapFileName(1));
    map2.SaveToFile(folder.Path() + TZetBaseMapUnit::MapFileName(2));
    world.NewGame();
    ZetgSystem->SetAudio(&world.audio);
    ZetgSystem->SceneId = kSceneField;
    for (int32_t skill : {kTeleportSkill, kEscapeSkill}) world.Hero(1).LearnSkill(skill);
    field.SetTeleport(2, kOldX, kOldY + 1, 1);
    field.ExecuteTeleport();
    field.Started = true;
  }

  // One frame of the main loop: the scene the scene id names, with `pressed`
  // pressed and the stick held toward `direction` (2, 4, 6, 8; 0 none).
  void Frame(uint32_t pressed = 0, int32_t direction = 0) {
    MainInput->Pressed = pressed;
    MainInput->Direction = direction;
    switch (ZetgSystem->SceneId) {
      case kSceneField: field.Update(); break;
      case kSceneMenu: menu.Update(); break;
      case kSceneBattle: battle.Update(); break;
      default: FAIL() << "scene " << int{ZetgSystem->SceneId};
    }
    MainInput->Pressed = 0;
    MainInput->Direction = 0;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // The party talks to event 7; the map interpreter takes it in the same frame.
  void Talk() {
    Frame(kDecisionKey);
    ASSERT_TRUE(ZetgScripter->IsRunning()) << "event 7 did not start";
  }
  // In the menu: the skill list of hero 1, Decision on `skill`.
  void UseSkill(int32_t skill) {
    ASSERT_EQ(ZetgSystem->SceneId, kSceneMenu);
    Frame();  // the menu opens
    ASSERT_EQ(menu.State, TZetMenuScene::kMain);
    menu.CommandWindow.SetIndex(1);
    Frame(kDecisionKey);
    menu.PartyPanel.SetIndex(0);
    Frame(kDecisionKey);
    ASSERT_EQ(menu.State, TZetMenuScene::kSkillList);
    for (int32_t i = 0; i < menu.SkillWindow.ItemCount; ++i)
      if (menu.SkillWindow.SkillAt(i) == skill) menu.SkillWindow.SetIndex(i);
    ASSERT_EQ(menu.SkillWindow.SelectedSkill(), skill);
    Frame(kDecisionKey);
  }
  // Frames until the transfer is over (the party on map 1, the field shown),
  // then two more; false when it never comes.
  bool Arrive() {
    const auto arrived = [] { return ZetgParty->MapId() == 1 && ZetgSystem->SceneId == kSceneField; };
    for (int i = 0; i < 200 && !arrived(); ++i) Frame();
    if (!arrived()) return false;
    Frames(2);
    return true;
  }
  static int32_t Variable(int32_t id) { return ZetgSystem->GetVariable(id); }

  test::HeadlessStage stage;
  testing::HeroWorld world;
  test::ScopedGameFolder folder;
  TZetMap map1{1}, map2{2};
  TZetMap current{0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  TZetMapTree tree;
  ScopedGlobal<TZetMapTree> treeScope{MapTree, &tree};
  TZetFieldScene field;
  ScopedGlobal<TZetFieldScene> fieldScope{FieldScene, &field};
  TZetBattleScene battle;
  ScopedGlobal<TZetBattleScene> battleScope{BattleScene, &battle};
  TZetMenuScene menu;
  testing::ScriptedRandom random;  // every draw 0: an encounter comes up at the first step
};

// What event 7's old script does once its wait is over.
struct OldScript {
  const char* what;
  std::vector<L> afterWait;
};

// One way of carrying the party from map 2 to map 1.
struct Row {
  const char* what;
  // Builds the scripts; the old script's lines after its wait are given.
  std::function<void(TransferGame&, const std::vector<L>& afterWait)> build;
  // Plays from the start of the game until the transfer is under way.
  std::function<void(TransferGame&)> play;
  bool ownFrameGoesOn = false;  // a common event's frame below the old one goes on
  bool ownTransfer = false;     // the old script transfers the party itself
};

TEST(FieldTransfer, TheOldMapsFramesEndWithATransferToAnotherMap) {
  const std::vector<OldScript> oldScripts = {
      {"erase this event", {kEraseThisEvent, SetVariable(kAfterWait, 1)}},
      {"move route of event 4, wait for it", {StepRight(kOtherEvent), kWaitForRoutes, SetVariable(kAfterWait, 1)}},
      {"move route of this event, wait for it", {StepRight(kThisEvent), kWaitForRoutes, SetVariable(kAfterWait, 1)}},
  };
  const auto talk = [](TransferGame& g) { g.Talk(); };
  const std::vector<Row> rows = {
      {"a parallel map event's transfer",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{Switch(kGo, true)} + Waiting() + after);
         g.ParallelEvent({Wait(3), kTransfer});
       },
       talk},
      {"a parallel common event's transfer",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{Switch(kGo, true)} + Waiting() + after);
         TransferGame::CommonEvent(1, TZetCommonEventItem::kParallel, {Wait(3), kTransfer, Switch(kGo, false)});
       },
       talk},
      {"a troop page's transfer in the battle the event started",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{Switch(kGo, true)} + Waiting({{10710, 0, {0, 1, 1, 0, 0, 0}}}) + after);
         TransferGame::TroopPage().Script = Script({kTransfer, {13410}});
       },
       talk},
      {"the menu's teleport skill after the event opened the menu",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{{11810, 0, {0, 1, kLandX, kLandY, 0, 0}}, {11820, 0, {1}}} + Waiting({{11950}}) +
                    after);
       },
       [](TransferGame& g) {
         g.Talk();
         g.UseSkill(kTeleportSkill);
         ASSERT_EQ(g.menu.State, TZetMenuScene::kTeleportList);
         g.menu.TeleportWindow.SetIndex(0);
         g.Frame(kDecisionKey);
       }},
      {"the menu's escape skill after the event opened the menu",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{{11830, 0, {1, kLandX, kLandY, 0, 0}}, {11840, 0, {1}}} + Waiting({{11950}}) +
                    after);
       },
       [](TransferGame& g) {
         g.Talk();
         g.UseSkill(kEscapeSkill);
       }},
      {"the defeat of a random battle while a common event runs a called page",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage2(Waiting() + after);
         TransferGame::CommonEvent(1, TZetCommonEventItem::kParallel,
                                   {kCallOldPage2, SetVariable(kOwnFrame, 1), Switch(kGo, false)});
         TransferGame::CommonEvent(2, TZetCommonEventItem::kCalled, {});  // run after the defeat
         TransferGame::TroopPage().Script = Script({{10460, 0, {0, 0, 1, 0, 9999, 1}}});  // the party falls
         ZetBattle->DefeatContinuesValue = 1;
         ZetBattle->DefeatMoves = true;
         ZetBattle->DefeatMapId = 1;
         ZetBattle->DefeatX = kLandX;
         ZetBattle->DefeatY = kLandY;
         ZetBattle->DefeatCommonEvent = 2;
         ZetGround->GetOrAdd(1);
         g.tree.Find(2)->EncounterSteps = 1;
         g.tree.Find(2)->Encounters.GetOrAdd(1)->TroopId = 1;
       },
       [](TransferGame& g) {
         ZetgSystem->SetSwitch(kGo, 1);
         g.Frame();  // the common event calls event 7's page 2, which waits
         ASSERT_EQ(TransferGame::Variable(kStarted), 1);
         // One step down: the encounter comes up, and the battle begins.
         g.Frame(0, 2);
         for (int i = 0; i < 60 && ZetgSystem->SceneId == kSceneField; ++i) g.Frame();
         ASSERT_EQ(ZetgSystem->SceneId, kSceneBattle) << "no encounter";
         ASSERT_FALSE(g.battle.EventBattle);
         for (int i = 0; i < 600 && ZetgSystem->SceneId == kSceneBattle; ++i) g.Frame();
         ASSERT_EQ(g.battle.LastResult, TZetBattleScene::kResultDefeat);
       },
       true},
      {"a parallel map event's transfer while the event waits in a common event it called",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{Switch(kGo, true), {1005, 0, {2}}} + after);
         TransferGame::CommonEvent(2, TZetCommonEventItem::kCalled,
                                   Waiting() + std::vector<L>{SetVariable(kAfterWait, 1)});
         g.ParallelEvent({Wait(3), kTransfer});
       },
       talk},
      {"a parallel map event's transfer while a common event runs a page it called",
       [](TransferGame& g, const std::vector<L>& after) {
         g.OldPage1(std::vector<L>{Switch(kGo, true)} + Waiting() + after);
         g.OldPage2(Waiting() + after);
         TransferGame::CommonEvent(1, TZetCommonEventItem::kParallel,
                                   {kCallOldPage2, SetVariable(kOwnFrame, 1), Switch(kGo, false)});
         g.ParallelEvent({Wait(3), kTransfer});
       },
       talk, true},
      {"the old script's own transfer",
       [](TransferGame& g, const std::vector<L>&) {
         const std::vector<L> after = {kEraseThisEvent, SetVariable(kAfterWait, 1)};
         g.OldPage1(std::vector<L>{kTransfer} + Waiting() + after);
       },
       talk, false, true},
  };
  for (const Row& row : rows) {
    for (const OldScript& old : oldScripts) {
      // A script that transfers the party itself names its own lines.
      if (row.ownTransfer && &old != &oldScripts.front()) continue;
      SCOPED_TRACE(std::string(row.what) + ", then " + old.what);
      TransferGame game;
      row.build(game, old.afterWait);
      game.Start();
      bool arrived = false;
      try {
        row.play(game);
        arrived = game.Arrive();
        if (arrived && !row.ownTransfer) {
          // Right after the transfer the old frames are gone, and their waits with them.
          EXPECT_FALSE(ZetgScripter->IsRunning()) << "the map interpreter runs on after the transfer";
          EXPECT_FALSE(ZetgScripter->IsWaiting()) << "the map interpreter still waits after the transfer";
          if (row.ownFrameGoesOn) {
            EXPECT_EQ(TransferGame::Variable(kOwnFrame), 1) << "the common event did not go on at once";
          }
        }
        game.Frames(300);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised: " << e.what();
      }
      if (!arrived) {
        ADD_FAILURE() << "the party never reached map 1";
        continue;
      }
      EXPECT_EQ(ZetgSystem->SceneId, kSceneField);
      EXPECT_EQ(TransferGame::Variable(kStarted), 1) << "the old script never reached its wait";
      EXPECT_EQ(TransferGame::Variable(kAfterWait), row.ownTransfer ? 1 : 0)
          << (row.ownTransfer ? "the script did not go on" : "the old script went on on map 1");
      const TZetgEventItem* event = LiveEvents()->FindOrNull(kOldEvent);
      if (event == nullptr) {
        ADD_FAILURE() << "map 1 has no event 7";
        continue;
      }
      EXPECT_TRUE(event->Active) << "map 1's event 7 was erased";
      EXPECT_EQ(event->X(), kOldX) << "map 1's event 7 moved";
      EXPECT_EQ(event->Y(), kOldY) << "map 1's event 7 moved";
      EXPECT_FALSE(ZetgScripter->IsRunning());
      if (row.ownFrameGoesOn) {
        EXPECT_EQ(TransferGame::Variable(kOwnFrame), 1) << "the common event did not go on";
      }
    }
  }
}

}  // namespace
}  // namespace kestrel
