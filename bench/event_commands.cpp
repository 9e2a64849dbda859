// The variable command at full speed: a frame of 10,000 variable additions
// (10,000 lines in a row through the map driver) on a map whose events choose
// their pages by a variable. The page refresh these lines ask for is gathered, so
// the frame refreshes the pages once; "refreshes" reports how many ran.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/ZD_CmnEvent.h"
#include "data/ZD_System.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

class NoGraphic : public TZetgSystemGraphicPort {
 public:
  void LoadGraphics(const std::string&, const std::string&, const std::string&) override {}
  void SetWallpaper(int32_t) override {}
  void SetFont(int32_t) override {}
  TZetSystemGraphic* Graphic() override { return nullptr; }
};

// Events whose page refresh reads one variable per event, counting the refreshes.
class VariablePagedEvents : public TZetgMapEvents {
 public:
  explicit VariablePagedEvents(int count) : pages(static_cast<size_t>(count), 0) {}
  int Count() const override { return 0; }
  TZetgEventSpot SpotAt(int) const override { return {}; }
  TZetgCharacter* CharacterAt(int) override { return nullptr; }
  void Clear() override {}
  void GetOrAdd(int32_t) override {}
  void RefreshPages() override {
    ++refreshes;
    for (size_t i = 0; i < pages.size(); ++i) pages[i] = ZetgSystem->GetVariable(static_cast<int32_t>(i % 7) + 1) > 5;
  }
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}
  std::vector<int> pages;
  int64_t refreshes = 0;
};

TZetEventScriptLine Line(int32_t code, std::vector<int32_t> params = {}) {
  TZetEventScriptLine line;
  line.Code = code;
  line.Params = std::move(params);
  return line;
}

void BM_TenThousandVariableAdditionsAFrame(benchmark::State& state) {
  TZetSystem database;
  ZetSystem = &database;
  auto system = std::make_unique<TZetgSystem>(std::make_unique<NoGraphic>());
  ZetgSystem = system.get();
  TZetCommonEvent commonEvents;
  ZetCommonEvent = &commonEvents;
  TZetgCommonEvent liveCommon;
  ZetgCommonEvent = &liveCommon;
  TZetgMap map;
  auto owned = std::make_unique<VariablePagedEvents>(static_cast<int>(state.range(0)));
  VariablePagedEvents& events = *owned;
  map.SetEvents(std::move(owned));
  ZetgMap = &map;
  {
    TZetgScripter scripter;
    TZetEventScriptList script;
    for (int i = 0; i < TZetgBaseScripter::kMaxStepsPerFrame; ++i)
      script.Add(Line(10220, {0, 1, 0, 1, 0, 1}));  // variable 1 += 1
    script.Add(Line(0));
    for (auto _ : state) {
      scripter.StartScript(0, script);
      scripter.Update();  // the 10,000 additions, the end line waits for the next frame
    }
    state.counters["refreshes_per_frame"] =
        static_cast<double>(events.refreshes) / static_cast<double>(state.iterations());
  }
  ZetgMap = nullptr;
  ZetgCommonEvent = nullptr;
  ZetCommonEvent = nullptr;
  ZetgSystem = nullptr;
  ZetSystem = nullptr;
}
BENCHMARK(BM_TenThousandVariableAdditionsAFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
