// A small map world for the event interpreter: the live system, the party's
// record, a current map with events, live events, common events, the map
// interpreter and a message window stand-in that records what it shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/ZD_CmnEvent.h"
#include "data/ZD_Event.h"
#include "world/CharacterFixtures.h"
#include "world/LiveStateFixtures.h"
#include "world/ZGD_CmnEvent.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace kestrel::testing {

// One script line: code, indent, parameters, text.
struct L {
  int32_t code;
  int32_t indent = 0;
  std::vector<int32_t> params = {};
  std::string text = {};
};

// A script of these lines followed by the end line.
inline TZetEventScriptList Script(const std::vector<L>& lines) {
  TZetEventScriptList list;
  for (const L& l : lines) {
    TZetEventScriptLine line;
    line.Code = l.code;
    line.Indent = l.indent;
    line.Params = l.params;
    line.Text = l.text;
    list.Add(std::move(line));
  }
  list.Add(TZetEventScriptLine{});
  return list;
}

// The message window as the interpreter sees it, recording its lines and choices.
class FakeMessagePort : public TZetgMessagePort {
 public:
  bool Visible() const override { return visible; }
  int32_t CloseStep() const override { return closeStep; }
  bool KeptOpen() const override { return keptOpen; }
  int32_t LineCount() const override { return static_cast<int32_t>(lines.size()); }
  void Open() override {
    visible = true;
    closeStep = 0;
    lines.clear();
    choices.clear();
    ++opens;
  }
  void OpenSingleLine() override { Open(); }
  void Close() override { visible = false; }
  void AddLine(const std::string& text) override { lines.push_back(text); }
  void AddChoice(const std::string& text) override {
    lines.push_back("  " + text);
    choices.push_back(text);
  }
  void SetCancelValue(int32_t value) override { cancelValue = value; }
  void SetResult(const std::shared_ptr<TZetBranchSlots>& s, int32_t slot) override {
    slots = s;
    resultSlot = slot;
  }
  void SetNumberInput(int32_t variable, int32_t digits) override { number = {variable, digits}; }
  void SetInnPending(int32_t price) override {
    innPending = true;
    innPrice = price;
  }
  bool InnPending() const override { return innPending; }
  void ClearInnPending() override { innPending = false; }
  int32_t InnPrice() const override { return innPrice; }
  int32_t PooledLines() const override { return static_cast<int32_t>(pool.size()); }
  std::string PopPooledLine() override {
    std::string line = pool.front();
    pool.erase(pool.begin());
    return line;
  }

  // The player picks choice `index` and the window closes.
  void Answer(uint8_t index) {
    if (auto s = slots.lock()) (*s)[static_cast<size_t>(resultSlot)] = index;
    visible = false;
  }

  bool visible = false;
  int32_t closeStep = 0;
  bool keptOpen = false;
  int opens = 0;
  std::vector<std::string> lines;
  std::vector<std::string> choices;
  int32_t cancelValue = 0;
  std::weak_ptr<TZetBranchSlots> slots;
  int32_t resultSlot = -1;
  std::pair<int32_t, int32_t> number{0, 0};
  bool innPending = false;
  int32_t innPrice = 0;
  std::vector<std::string> pool;
};

// The party with the save stamps of its record.
class StampedParty : public WalkerParty {
 public:
  int32_t MapStamp() const override { return mapStamp; }
  int32_t DataBaseStamp() const override { return dataBaseStamp; }
  int32_t mapStamp = 0;
  int32_t dataBaseStamp = 0;
};

// Records the interpreter's calls into the scenes.
class RecordingHost : public TZetgScriptHost {
 public:
  void GameOverCheck() override {
    ++gameOverChecks;
    if (onGameOverCheck) onGameOverCheck();
  }
  void InnRest() override { ++innRests; }
  int gameOverChecks = 0;
  int innRests = 0;
  std::function<void()> onGameOverCheck;
};

class ScripterWorld {
 public:
  ScripterWorld() {
    current.SaveCount = 7;
    database.SaveCount = 3;
    party.mapStamp = 7;
    party.dataBaseStamp = 3;
    chipSets.GetOrAdd(1);
    current.Width = 20;
    current.Height = 15;
    current.LowerLayer.Resize(20, 15);
    current.LowerLayer.Fill();
    current.UpperLayer.Resize(20, 15);
    current.UpperLayer.Fill();
    map.SetChipSet(1);
    auto owned = std::make_unique<TZetgEvent>();
    events = owned.get();
    map.SetEvents(std::move(owned));
    party.walker.SetPosition(1, 0, 0);
    system.SetAudio(&audio);
  }

  // A map event at (x, y) with `pages` pages (all without conditions,
  // action-key trigger, an end-line script); the live events are built again.
  TZetEventItem& AddEvent(int32_t id, int32_t x, int32_t y, int pages = 1) {
    TZetEventItem& event = *current.Events.GetOrAdd(id);
    event.X = x;
    event.Y = y;
    event.Pages.Resize(pages);
    return event;
  }
  TZetEventItem& Current(int32_t eventId) { return *current.Events.Find(eventId); }
  TZetEventPageItem& Page(int32_t eventId, int32_t pageId) { return *current.Events.Find(eventId)->Pages.Find(pageId); }
  // Builds the live events from the map's events.
  void EnterMap() {
    events->Clear();
    for (int i = 0; i < current.Events.Count(); ++i) events->GetOrAdd(current.Events.ItemByIndex(i)->ID);
  }
  TZetgEventItem& Live(int32_t id) { return events->Find(id); }
  // A common event of the database with its run state.
  TZetCommonEventItem& AddCommonEvent(int32_t id, uint8_t trigger, TZetEventScriptList script) {
    TZetCommonEventItem& item = *commonEvents.GetOrAdd(id);
    item.Trigger = trigger;
    item.Script = std::move(script);
    liveCommon.Reset();
    return item;
  }
  // Runs a script in the map interpreter until it ends or `frames` frames pass.
  void Run(const TZetEventScriptList& script, int frames = 1) {
    scripter.StartScript(0, script);
    for (int i = 0; i < frames && scripter.IsRunning(); ++i) scripter.Update();
  }

  ScopedDataBaseSystem dbSystem;
  TZetSystem& database = dbSystem.system;
  TZetgSystem system{QuietGraphic()};
  ScopedGlobal<TZetgSystem> systemScope{ZetgSystem, &system};
  AudioRecorder audio;
  TZetgPartyInfo partyInfo;
  ScopedGlobal<TZetgPartyInfo> partyInfoScope{ZetgPartyInfo, &partyInfo};
  TZetChipSet chipSets;
  ScopedGlobal<TZetChipSet> chipSetScope{ZetChipSet, &chipSets};
  TZetMap current{1, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>()};
  ScopedGlobal<TZetMap> currentScope{CurrentMap, &current};
  TZetgMap map;
  ScopedGlobal<TZetgMap> mapScope{ZetgMap, &map};
  TZetCommonEvent commonEvents;
  ScopedGlobal<TZetCommonEvent> commonScope{ZetCommonEvent, &commonEvents};
  TZetgCommonEvent liveCommon;
  ScopedGlobal<TZetgCommonEvent> liveCommonScope{ZetgCommonEvent, &liveCommon};
  TZetgScripter scripter;
  ScopedGlobal<TZetgScripter> scripterScope{ZetgScripter, &scripter};
  StampedParty party;
  FakeMessagePort window;
  RecordingHost host;
  ScopedWorldLinks links{[this] {
    TZetgWorldLinks l;
    l.Party = &party;
    l.MapInterpreter = &scripter;
    l.MessagePort = &window;
    l.ScriptHost = &host;
    return l;
  }()};
  TZetgEvent* events = nullptr;
};

}  // namespace kestrel::testing
