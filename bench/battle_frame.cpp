// One battle frame: the battle's frame step (screen, battlers, windows and
// gauges, troop events, timers) and the composition of the whole battle
// picture, with 8 monsters, 4 heroes and a battle animation playing on every
// monster. The demo game is written by the demogame tool built beside this
// benchmark; the program runs headless, and once the town shows, the demo's
// first troop is filled up to 8 monsters, a fourth hero joins, the battle
// starts, and the benchmark's loop runs battle frames in place of the main loop.
#include <benchmark/benchmark.h>

#include "DemoFieldBench.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Player.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_Battle.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

constexpr int kMonsters = 8;
constexpr int kHeroes = 4;
constexpr int32_t kAnimation = 1;

// Sets the battle up at the first frame wait on the lit field and runs the benchmark.
class BattleHookDisplay : public bench::DemoFieldHookDisplay {
 protected:
  void RunOnField(benchmark::State& state) override {
    PrepareBattle();
    TZetBattleScene& battle = *BattleScene;
    int64_t animated = 0;
    for (auto _ : state) {
      if (!ZetgMonster->AnimationActive) ZetgMonster->PlayAnimation(kAnimation, false, -1);
      CountFrame();
      MainInput->Update();
      battle.UpdateFrame();
      animated += ZetgMonster->AnimationActive ? 1 : 0;
      battle.Draw();
      benchmark::DoNotOptimize(MainDraw->Board->Bits());
    }
    state.counters["monsters"] = ZetgMonster->Count();
    state.counters["heroes"] = ZetgPartyInfo->MemberCount();
    // The share of frames that drew the animation (it restarts the frame after it ends).
    state.counters["animated"] = static_cast<double>(animated) / static_cast<double>(state.iterations());
  }

 private:
  // The demo's first troop with 8 members and no troop pages, a fourth hero,
  // and the battle started and handed to member selection with running gauges.
  static void PrepareBattle() {
    TZetMonGroupItem& troop = *ZetMonGroup->Find(1);
    for (int i = troop.Members.Count(); i < kMonsters; ++i) {
      TZetMonGroupMonsterItem* member = troop.Members.Append();
      member->MonsterId = 1 + i % 3;
      member->X = 40 + (i % 4) * 60;
      member->Y = 70 + (i / 4) * 50;
    }
    for (int i = 0; i < troop.Pages.Count(); ++i) troop.Pages.ItemByIndex(i)->Trigger.Flags = 0;
    while (ZetPlayer->Count() < kHeroes) {
      // Appended: resizing the records to a new count would rebuild them all, the demo's heroes included.
      TZetPlayerItem& record = *ZetPlayer->Append();
      const int32_t id = record.ID;
      record.Assign(*ZetPlayer->Find(1));
      record.SetID(id);
      ZetgPlayer->GetOrAdd(id)->Clear();
      ZetgPartyInfo->AddMember(id);
    }
    for (int32_t id = 1; id <= kHeroes; ++id)
      if (!ZetgPartyInfo->IsMember(id)) ZetgPartyInfo->AddMember(id);

    BattleScene->TroopId = 1;
    BattleScene->Condition = 0;
    BattleScene->TerrainId = 0;
    BattleScene->BackdropName = "Field";
    BattleScene->EscapeAllowed = true;
    SetSceneId(2);
    BattleScene->Update();  // the start: set-up, transition, opening texts, party command
    BattleScene->FightCommand();
    BattleScene->BeginMemberSelect();
    BattleScene->Running = false;  // the monsters' gauges run, but no monster acts during the benchmark
  }
};

void BM_BattleFrame(benchmark::State& state) {
  BattleHookDisplay display;
  bench::RunDemoBenchmark(state, display, "battle", 20000);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
