// The variable command at full speed: a frame of 10,000 variable additions
// (10,000 lines in a row through the map driver) on a map whose live events
// choose their pages by variables. Every event has two pages, the second
// shown while variable 1 + (its position mod 7) is above 5; the frame starts
// with the variables at 0, so a seventh of the events change their page twice
// a frame (back to page 1 at the first addition, to page 2 at the sixth). Each
// addition refreshes the pages at once.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_System.h"
#include "fixtures/FixedGraphicPort.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

constexpr int32_t kConditionVariables = 7;

TZetEventScriptLine Line(int32_t code, std::vector<int32_t> params = {}) {
  TZetEventScriptLine line;
  line.Code = code;
  line.Params = std::move(params);
  return line;
}

// The globals the interpreter and the live events read, set up for one benchmark.
class VariablePagedMap {
 public:
  explicit VariablePagedMap(int events)
      : current_(1, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()) {
    ZetSystem = &database_;
    ZetgSystem = system_.get();
    ZetCommonEvent = &commonEvents_;
    ZetgCommonEvent = &liveCommon_;
    ZetChipSet = &chipSets_;
    CurrentMap = &current_;
    ZetgMap = &map_;
    chipSets_.GetOrAdd(1);
    current_.Width = 40;
    current_.Height = 30;
    current_.LowerLayer.Resize(40, 30);
    current_.LowerLayer.Fill();
    current_.UpperLayer.Resize(40, 30);
    current_.UpperLayer.Fill();
    map_.SetChipSet(1);
    for (int i = 0; i < events; ++i) {
      TZetEventItem& event = *current_.Events.GetOrAdd(i + 1);
      event.X = i % 40;
      event.Y = i / 40 % 30;
      event.Pages.Resize(2);
      TZetEventCondition& condition = event.Pages.Find(2)->Condition;
      condition.Flags = TZetEventCondition::kVariable;
      condition.VariableId = i % kConditionVariables + 1;
      condition.Comparison = 3;  // above
      condition.VariableValue = 5;
    }
    auto owned = std::make_unique<TZetgEvent>();
    for (int i = 0; i < events; ++i) owned->GetOrAdd(i + 1);
    map_.SetEvents(std::move(owned));
  }
  ~VariablePagedMap() {
    map_.SetEvents(nullptr);
    ZetgMap = nullptr;
    CurrentMap = nullptr;
    ZetChipSet = nullptr;
    ZetgCommonEvent = nullptr;
    ZetCommonEvent = nullptr;
    ZetgSystem = nullptr;
    ZetSystem = nullptr;
  }
  VariablePagedMap(const VariablePagedMap&) = delete;
  VariablePagedMap& operator=(const VariablePagedMap&) = delete;

  void ResetVariables() {
    for (int32_t id = 1; id <= kConditionVariables; ++id) system_->SetVariable(id, 0);
  }

 private:
  TZetSystem database_;
  std::unique_ptr<TZetgSystem> system_ = std::make_unique<TZetgSystem>(std::make_unique<test::FixedGraphicPort>());
  TZetCommonEvent commonEvents_;
  TZetgCommonEvent liveCommon_;
  TZetChipSet chipSets_;
  TZetMap current_;
  TZetgMap map_;
};

void BM_TenThousandVariableAdditionsAFrame(benchmark::State& state) {
  VariablePagedMap world(static_cast<int>(state.range(0)));
  TZetgScripter scripter;
  TZetEventScriptList script;
  for (int i = 0; i < TZetgBaseScripter::kMaxStepsPerFrame; ++i)
    script.Add(Line(10220, {0, 1, 0, 1, 0, 1}));  // variable 1 += 1
  script.Add(Line(0));
  for (auto _ : state) {
    world.ResetVariables();
    scripter.StartScript(0, script);
    scripter.Update();  // the 10,000 additions, the end line waits for the next frame
  }
}
BENCHMARK(BM_TenThousandVariableAdditionsAFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
