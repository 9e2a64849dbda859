// Event scripts: the cost of starting an event (a deep copy of its page's
// script) against decoding the stored block, and loading a map's events.
#include <benchmark/benchmark.h>

#include "data/ZD_Event.h"

namespace {

using namespace kestrel;

// A script of `lines` message and branch lines, then the end line.
TZetEventScriptList MakeScript(int lines) {
  TZetEventScriptList script;
  for (int i = 0; i < lines; ++i) {
    TZetEventScriptLine line;
    line.Code = (i % 3 == 0) ? 10110 : 12010;
    line.Indent = i % 4;
    if (line.Code == 10110) line.Text = "A line of dialogue of ordinary length.";
    line.Params = {i, 1, 0, 200, -1, 5};
    script.Add(std::move(line));
  }
  script.Add(TZetEventScriptLine());
  return script;
}

void BM_ScriptCopy(benchmark::State& state) {
  const TZetEventScriptList script = MakeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TZetEventScriptList copy;
    copy.Assign(script);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptCopy)->Arg(20)->Arg(200)->Arg(2000);

// The copy by encoding and decoding, for comparison.
void BM_ScriptEncodeDecode(benchmark::State& state) {
  const TZetEventScriptList script = MakeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream block;
    script.Encode(block);
    TZetEventScriptList copy;
    copy.DecodeBytes(block.Data().data(), block.Data().size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptEncodeDecode)->Arg(20)->Arg(200)->Arg(2000);

// Loading the events of a map: `range` events of two pages with 50-line scripts.
void BM_LoadMapEvents(benchmark::State& state) {
  TZetEvent events;
  for (int id = 1; id <= state.range(0); ++id) {
    TZetEventItem* event = events.GetOrAdd(id);
    event->X = id % 20;
    event->Y = id / 20;
    event->Pages.Resize(2);
    for (int p = 0; p < 2; ++p) event->Pages.ItemByIndex(p)->Script.Assign(MakeScript(50));
  }
  TMemoryStream stored;
  events.SaveToStream(stored);
  for (auto _ : state) {
    stored.SetPosition(0);
    TZetEvent loaded;
    loaded.LoadFromStream(stored);
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(state.iterations() * stored.Size());
}
BENCHMARK(BM_LoadMapEvents)->Arg(100);

}  // namespace
