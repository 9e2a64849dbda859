// The event interpreter's own cost: a frame of 10,000 simple commands (a
// variable operation in a label loop) through the map driver, and a frame in
// which an autostart common event restarts again and again.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/ZD_CmnEvent.h"
#include "data/ZD_System.h"
#include "fixtures/FixedGraphicPort.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

// Stands in for the variable command: variable 1 += 1.
constexpr int32_t kAddVariable = 30001;
void AddVariable(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine&) {
  ZetgSystem->SetVariable(1, ZetgSystem->GetVariable(1) + 1);
}

TZetEventScriptLine Line(int32_t code, std::vector<int32_t> params = {}) {
  TZetEventScriptLine line;
  line.Code = code;
  line.Params = std::move(params);
  return line;
}

struct World {
  World() {
    ZetSystem = &database;
    ZetgSystem = system.get();
    ZetCommonEvent = &commonEvents;
    ZetgCommonEvent = &liveCommon;
    RegisterEventCommand(kAddVariable, &AddVariable);
  }
  ~World() {
    ZetgCommonEvent = nullptr;
    ZetCommonEvent = nullptr;
    ZetgSystem = nullptr;
    ZetSystem = nullptr;
  }
  TZetSystem database;
  std::unique_ptr<TZetgSystem> system = std::make_unique<TZetgSystem>(std::make_unique<test::FixedGraphicPort>());
  TZetCommonEvent commonEvents;
  TZetgCommonEvent liveCommon;
  TZetgScripter scripter;
};

void BM_TenThousandCommandsInALabelLoop(benchmark::State& state) {
  World world;
  TZetEventScriptList script;
  script.Add(Line(12110, {1}));
  script.Add(Line(kAddVariable));
  script.Add(Line(12120, {1}));
  script.Add(Line(0));
  world.scripter.StartScript(0, script);
  for (auto _ : state) world.scripter.Update();  // 10,000 steps a call
  state.counters["commands"] = benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenThousandCommandsInALabelLoop)->Unit(benchmark::kMicrosecond);

void BM_AutostartCommonEventRestarts(benchmark::State& state) {
  World world;
  TZetCommonEventItem& event = *world.commonEvents.GetOrAdd(1);
  event.Trigger = TZetCommonEventItem::kAutostart;
  event.Script.Clear();
  for (int i = 0; i < state.range(0); ++i) event.Script.Add(Line(kAddVariable));
  event.Script.Add(Line(0));
  world.liveCommon.Reset();
  // One frame: the event starts whenever the stack empties, up to 10,000 steps.
  for (auto _ : state) world.scripter.Update();
}
BENCHMARK(BM_AutostartCommonEventRestarts)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
