// The battle command while battles end at once by escape: the encounter is
// asked for once per command, and the escape case runs, or the event ends
// when the command says an escape ends it.
#include <gtest/gtest.h>

#include <vector>

#include "world/ScripterFixtures.h"

namespace kestrel::testing {
namespace {

class EscapingEncounters : public TZetgEncounterStarter, public TZetgScriptHost {
 public:
  void StartEncounter(const TZetgEncounterSetup& setup) override { troops.push_back(setup.TroopId); }
  uint8_t LastBattleResult() const override { return 1; }
  std::vector<int32_t> troops;
};

L SwitchOn(int32_t indent, int32_t id) { return {10210, indent, {0, id, id, 0}}; }

TEST(ScripterBattle, TheEscapeCaseRunsOrTheEscapeEndsTheEvent) {
  struct Case {
    int32_t escape;  // p3: 1 an escape ends the event, 2 the escape case runs
    std::vector<uint8_t> switches;  // switches 1..4 afterwards
  };
  for (const Case& c : {Case{2, {0, 1, 0, 1}}, Case{1, {0, 0, 0, 0}}}) {
    ScripterWorld world;
    EscapingEncounters encounters;
    TZetgWorldLinks links = ZetgWorld;
    links.Encounter = &encounters;
    links.ScriptHost = &encounters;
    ScopedWorldLinks scope(links);
    world.Run(Script({{10710, 0, {0, 5, 0, c.escape, 0, 0}},
                      {20710, 0},
                      SwitchOn(1, 1),
                      {20711, 0},
                      SwitchOn(1, 2),
                      {20712, 0},
                      SwitchOn(1, 3),
                      {20713, 0},
                      SwitchOn(0, 4)}),
              10);
    EXPECT_EQ(encounters.troops, std::vector<int32_t>{5}) << c.escape;
    std::vector<uint8_t> switches;
    for (int32_t id = 1; id <= 4; ++id) switches.push_back(world.system.GetSwitch(id));
    EXPECT_EQ(switches, c.switches) << c.escape;
  }
}

}  // namespace
}  // namespace kestrel::testing
