// The battle command: what it hands to the encounter, and its result cases
// once the battle has written its result into the command's branch slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_Ground.h"
#include "world/ScripterFixtures.h"

namespace kestrel::testing {
namespace {

// A battle that ends at once with `result` (none when negative), noting its set-up.
class InstantBattles : public TZetgEncounterStarter, public TZetgScriptHost {
 public:
  void StartEncounter(const TZetgEncounterSetup& setup) override {
    troops.push_back(setup.TroopId);
    setups.push_back(setup);
    if (result >= 0) (*setup.ResultSlots)[static_cast<size_t>(setup.ResultSlot)] = static_cast<uint8_t>(result);
  }
  uint8_t LastBattleResult() const override { return static_cast<uint8_t>(result); }
  int32_t result = 1;  // the party escaped
  std::vector<int32_t> troops;
  std::vector<TZetgEncounterSetup> setups;
};

// The script world with terrains 1..3 (backdrops "Ground1".."Ground3") and battles that end at once.
class BattleCommandWorld {
 public:
  BattleCommandWorld() {
    for (int id = 1; id <= 3; ++id) grounds.GetOrAdd(id)->Backdrop = "Ground" + std::to_string(id);
    TZetgWorldLinks l = ZetgWorld;
    l.Encounter = &battles;
    l.ScriptHost = &battles;
    links = std::make_unique<ScopedWorldLinks>(l);
  }

  ScripterWorld world;
  InstantBattles battles;
  TZetGround grounds;
  ScopedGlobal<TZetGround> groundScope{ZetGround, &grounds};
  std::unique_ptr<ScopedWorldLinks> links;
};

L SwitchOn(int32_t indent, int32_t id) { return {10210, indent, {0, id, id, 0}}; }

// A battle line followed by its three cases, each turning on its own switch
// (1 victory, 2 escape, 3 defeat), and a line after the block (switch 4).
TZetEventScriptList BattleWithCases(const std::vector<int32_t>& params) {
  return Script({{10710, 0, params},
                 {20710, 0},
                 SwitchOn(1, 1),
                 {20711, 0},
                 SwitchOn(1, 2),
                 {20712, 0},
                 SwitchOn(1, 3),
                 {20713, 0},
                 SwitchOn(0, 4)});
}

std::vector<uint8_t> Switches(const ScripterWorld& world) {
  std::vector<uint8_t> switches;
  for (int32_t id = 1; id <= 4; ++id) switches.push_back(world.system.GetSwitch(id));
  return switches;
}

TEST(ScripterBattle, TheEscapeCaseRunsOrTheEscapeEndsTheEvent) {
  struct Case {
    int32_t escape;  // p3: 1 an escape ends the event, 2 the escape case runs
    std::vector<uint8_t> switches;  // switches 1..4 afterwards
  };
  for (const Case& c : {Case{2, {0, 1, 0, 1}}, Case{1, {0, 0, 0, 0}}}) {
    BattleCommandWorld w;
    w.world.Run(BattleWithCases({0, 5, 0, c.escape, 0, 0}), 10);
    EXPECT_EQ(w.battles.troops, std::vector<int32_t>{5}) << c.escape;
    EXPECT_EQ(Switches(w.world), c.switches) << c.escape;
  }
}

TEST(ScripterBattle, EachResultRunsItsOwnCaseAndAnAbortedBattleNone) {
  struct Case {
    int32_t result;  // negative: no battle wrote a result
    std::vector<uint8_t> switches;
  };
  for (const Case& c : {Case{0, {1, 0, 0, 1}}, Case{2, {0, 0, 1, 1}}, Case{3, {0, 0, 0, 1}}, Case{-1, {0, 0, 0, 1}}}) {
    BattleCommandWorld w;
    w.battles.result = c.result;
    w.world.Run(BattleWithCases({0, 5, 0, 1, 0, 0}), 10);
    EXPECT_EQ(Switches(w.world), c.switches) << c.result;
  }
}

TEST(ScripterBattle, TheSetUpHandedToTheBattle) {
  struct Case {
    const char* what;
    std::vector<int32_t> params;
    std::string text;
    int32_t troop, condition, placement, terrain;
    std::string backdrop;
    bool escape, defeatSurvivable, firstStrike;
  };
  const std::vector<Case> cases = {
      {"six parameters: a normal battle on the party's terrain", {0, 5, 0, 0, 0, 0}, "", 5, 0, 0, 2, "Ground2",
       false, false, false},
      {"troop from a variable, own picture and layout", {1, 7, 1, 1, 1, 1, 3, 2, 3}, "Cave", 42, 3, 2, 0, "Cave",
       true, true, true},
      {"an unknown troop source gives troop 0", {2, 7, 1, 2, 0, 0}, "Cave", 0, 0, 1, 0, "Cave", true, false,
       false},
      {"a terrain's backdrop", {0, 5, 2, 0, 0, 0, 4, 1, 3}, "", 5, 4, 0, 3, "Ground3", false, false, false},
      {"without the terrain parameter terrain 1", {0, 5, 2, 0, 0, 0, 4, 1}, "", 5, 4, 0, 1, "Ground1", false,
       false, false},
      {"an unknown backdrop source sets none", {0, 5, 9, 0, 0, 0}, "Cave", 5, 0, 0, 0, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleCommandWorld w;
    w.world.chipSets.Find(1)->Terrain.fill(2);
    w.world.system.SetVariable(7, 42);
    w.battles.result = 0;
    w.world.Run(Script({{10710, 0, c.params, c.text}}));
    ASSERT_EQ(w.battles.setups.size(), 1u);
    const TZetgEncounterSetup& s = w.battles.setups[0];
    EXPECT_EQ(s.TroopId, c.troop);
    EXPECT_EQ(s.Condition, c.condition);
    EXPECT_EQ(s.Placement, c.placement);
    EXPECT_EQ(s.Terrain, c.terrain);
    EXPECT_EQ(s.BackgroundName, c.backdrop);
    EXPECT_EQ(s.EscapeAllowed, c.escape);
    EXPECT_EQ(s.DefeatSurvivable, c.defeatSurvivable);
    EXPECT_EQ(s.FirstStrike, c.firstStrike);
    EXPECT_TRUE(s.EventBattle);
    EXPECT_EQ(s.ResultSlot, 0);
  }

  // The map area's battle background replaces the terrain's.
  BattleCommandWorld w;
  w.world.system.BattleBackgroundName = "Castle";
  w.world.system.BattleTerrain = 3;
  w.world.Run(Script({{10710, 1, {0, 5, 0, 0, 0, 0}}}));
  ASSERT_EQ(w.battles.setups.size(), 1u);
  EXPECT_EQ(w.battles.setups[0].BackgroundName, "Castle");
  EXPECT_EQ(w.battles.setups[0].Terrain, 3);
  EXPECT_EQ(w.battles.setups[0].ResultSlot, 1);

  // A terrain the database lacks is named as missing.
  BattleCommandWorld missing;
  try {
    missing.world.Run(Script({{10710, 0, {0, 5, 2, 0, 0, 0, 0, 1, 9}}}));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kMissingTerrain));
  }
  EXPECT_TRUE(missing.battles.setups.empty());
}

}  // namespace
}  // namespace kestrel::testing
