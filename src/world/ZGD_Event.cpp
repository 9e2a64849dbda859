#include "world/ZGD_Event.h"

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

constexpr int kMoveFixed = 0;
constexpr int kMoveRandom = 1;
constexpr int kMoveUpDown = 2;
constexpr int kMoveLeftRight = 3;
constexpr int kMoveToward = 4;
constexpr int kMoveAway = 5;
constexpr int kMoveCustom = 6;
constexpr uint8_t kSpinAnimation = 5;

bool InterpreterRunning() { return ZetgWorld.MapInterpreter != nullptr && ZetgWorld.MapInterpreter->IsRunning(); }

// The wait of a random walker: (Random(4) + 3) * wait / 5.
int32_t RandomWaitLimit(int32_t wait) { return (Random(4) + 3) * wait / 5; }

TZetgCharacter* PartyCharacter() { return ZetgWorld.Party != nullptr ? ZetgWorld.Party->Character() : nullptr; }

// One test of a page condition. It reads one value of the game, its source:
// a switch (1 on, 0 off), a variable, whether an item is held or a hero is in
// the party (1 or 0), a timer's seconds.
struct TPageTest {
  uint8_t Flag = 0;        // the condition bit (switch B tests as kSwitchA)
  int32_t Id = 0;          // the switch, variable, item or hero; 0 for a timer
  int32_t Comparison = 0;  // variable tests
  int32_t Value = 0;       // what a variable is compared with; a timer's most seconds
  bool operator==(const TPageTest&) const = default;
  auto operator<=>(const TPageTest&) const = default;
};

// The tests of a condition, in the order its bits are tested; returns how many.
int ConditionTests(const TZetEventCondition& c, std::array<TPageTest, 7>& tests) {
  using C = TZetEventCondition;
  int n = 0;
  if (c.Flags & C::kSwitchA) tests[n++] = {C::kSwitchA, c.SwitchA};
  if (c.Flags & C::kSwitchB) tests[n++] = {C::kSwitchA, c.SwitchB};
  if (c.Flags & C::kVariable) tests[n++] = {C::kVariable, c.VariableId, c.Comparison, c.VariableValue};
  if (c.Flags & C::kItem) tests[n++] = {C::kItem, c.ItemId};
  if (c.Flags & C::kHero) tests[n++] = {C::kHero, c.HeroId};
  if (c.Flags & C::kTimer1) tests[n++] = {C::kTimer1, 0, 0, c.Timer1Seconds};
  if (c.Flags & C::kTimer2) tests[n++] = {C::kTimer2, 0, 0, c.Timer2Seconds};
  return n;
}

// The value a test reads now.
int32_t SourceValue(uint8_t flag, int32_t id) {
  using C = TZetEventCondition;
  switch (flag) {
    case C::kSwitchA: return ZetgSystem != nullptr && ZetgSystem->GetSwitch(id) != 0 ? 1 : 0;
    case C::kVariable: return ZetgSystem != nullptr ? ZetgSystem->GetVariable(id) : 0;
    case C::kItem: return ZetgPartyInfo != nullptr && ZetgPartyInfo->HasItem(id) ? 1 : 0;
    case C::kHero: return ZetgPartyInfo != nullptr && ZetgPartyInfo->IsMember(id) ? 1 : 0;
    case C::kTimer1: return ZetgPartyInfo != nullptr ? ZetgPartyInfo->Timer1Seconds() : 0;
    case C::kTimer2: return ZetgPartyInfo != nullptr ? ZetgPartyInfo->Timer2Seconds() : 0;
    default: return 0;
  }
}

// A test's answer for the value of its source.
bool Holds(const TPageTest& t, int32_t value) {
  using C = TZetEventCondition;
  switch (t.Flag) {
    case C::kVariable: return !TZetgEventItem::CompareFails(t.Comparison, value, t.Value);
    case C::kTimer1:
    case C::kTimer2: return value <= t.Value;
    default: return value != 0;
  }
}

}  // namespace

// --- TZetgEventItem

TZetgEventItem::TZetgEventItem(int32_t id)
    : TZetgCharacter(id), scripter_(std::make_unique<TZetgRegularScripter>()) {
  TZetgEventItem::Clear();
}

TZetgEventItem::~TZetgEventItem() = default;

void TZetgEventItem::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    case 101: data.DefineBoolean(&StartRequested, false); break;
    case 102: data.DefineInteger(&PageRouteIndex, 0); break;
    case 103: data.DefineBoolean(&StartedByKey, false); break;
    case 108: data.DefineObject(scripter_.get()); break;
    default: TZetgCharacter::DefineField(id, data, reading); break;
  }
}

void TZetgEventItem::LinkMapEvent() { mapEvent_ = CurrentMap != nullptr ? CurrentMap->Events.Find(ID) : nullptr; }

void TZetgEventItem::ClearCharacter() {
  TZetgCharacter::Clear();
  if (CurrentMap != nullptr) SetMapId(CurrentMap->ID);
  if (mapEvent_ != nullptr) SetCell(mapEvent_->X, mapEvent_->Y);
}

void TZetgEventItem::Clear() {
  page_ = nullptr;
  LinkMapEvent();
  ClearCharacter();
  StartRequested = false;
  PageRouteIndex = 0;
  StartedByKey = false;
  if (scripter_) scripter_->Clear();
  RefreshPage();
  // Before a saved state is read the page is chosen (so that the refresh
  // after the read keeps what was read), but the character's fields go back
  // to their defaults: a save leaves out a field at its default, and the
  // page's value must not stand in for it.
  if (readingSave_) ClearCharacter();
}

void TZetgEventItem::LoadFromStream(TStream& stream) {
  {
    const TScopedValue<bool> reading(readingSave_, true);
    TZetgCharacter::LoadFromStream(stream);
  }
  LinkMapEvent();
  RefreshPage();
}

int32_t TZetgEventItem::PageId() const { return page_ != nullptr ? page_->ID : 0; }

int TZetgEventItem::Trigger() const { return page_ != nullptr ? page_->Trigger : kNoPage; }

bool TZetgEventItem::CompareFails(int32_t op, int32_t value, int32_t operand) {
  switch (op) {
    case 0: return value != operand;
    case 1: return value < operand;
    case 2: return value > operand;
    case 3: return value <= operand;
    case 4: return value >= operand;
    case 5: return value == operand;
    default: return true;
  }
}

bool TZetgEventItem::PageConditionsHold(const TZetEventPageItem& page) const {
  std::array<TPageTest, 7> tests;
  const int count = ConditionTests(page.Condition, tests);
  for (int i = 0; i < count; ++i) {
    const TPageTest& test = tests[static_cast<size_t>(i)];
    if (!Holds(test, SourceValue(test.Flag, test.Id))) return false;
  }
  return true;
}

void TZetgEventItem::RefreshPage() {
  const TZetEventPageItem* chosen = nullptr;
  if (mapEvent_ != nullptr) {
    for (int32_t id = mapEvent_->Pages.Count(); id >= 1; --id) {
      const TZetEventPageItem* page = mapEvent_->Pages.GetByID(id);
      if (PageConditionsHold(*page)) {
        chosen = page;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    StartRequested = false;
    Locked = false;
    page_ = nullptr;
    Through = true;
    return;
  }
  if (page_ != nullptr && chosen->ID == page_->ID) return;
  const TZetEventPageItem* old = page_;
  page_ = chosen;
  CopyPage(old, *chosen);
}

void TZetgEventItem::CopyPage(const TZetEventPageItem* old, const TZetEventPageItem& page) {
  StartRequested = false;
  Locked = false;
  SetGraphic(page.SpriteName, page.SpriteIndex);
  if (StepProgress == 0 && (old == nullptr || old->Direction != page.Direction || old->Pattern != page.Pattern)) {
    MoveDirection = static_cast<uint8_t>(page.Direction & 3);
    Facing = MoveDirection;
  }
  if (page.AnimationType == 4 || page.AnimationType == 5) Pattern = page.Pattern;
  Transparency = page.Transparent ? 3 : 0;
  SetFrequency(page.Frequency);
  Layer = page.Layer;
  ForbidOverlap = page.ForbidOverlap != 0;
  AnimationType = page.AnimationType;
  SetSpeed(page.Speed);
  FixedFacing = page.AnimationType == 2 || page.AnimationType == 3 || page.AnimationType == 4;
  if (FixedFacing) Facing = static_cast<uint8_t>(page.Direction & 3);
  const int32_t wait = WaitLimitFor(Frequency());
  if (page.MoveKind == kMoveRandom)
    WaitLimit = RandomWaitLimit(wait);
  else if (page.MoveKind == kMoveCustom)
    WaitLimit = wait / 2;
  else
    WaitLimit = wait;
  if (old == nullptr || !old->Route.SameCommands(page.Route)) PageRouteIndex = 0;
  Through = RouteThrough;
  // A parallel script restarts from its beginning. While that interpreter is
  // itself running the command that changed the page, its frames stay alive
  // until the command returns.
  scripter_->Clear();
}

void TZetgEventItem::Start() {
  if (!Active || StartRequested || page_ == nullptr) return;
  if (page_->Script.Count() <= 1) return;
  StartRequested = true;
  Locked = true;
  const int trigger = Trigger();
  if (trigger == kAutostart || trigger == kParallel || FixedFacing || page_->AnimationType == kSpinAnimation) return;
  if (ZetgWorld.Party != nullptr) {
    const uint8_t direction = MoveDirection;
    FaceToward(ZetgWorld.Party->X(), ZetgWorld.Party->Y());
    Facing = static_cast<uint8_t>(MoveDirection & 3);
    MoveDirection = direction;
  }
}

bool TZetgEventItem::CheckTouchOnTile() {
  if (InterpreterRunning() || ZetgWorld.Party == nullptr) return false;
  const TZetgCharacter* party = PartyCharacter();
  if (ZetgWorld.Party->X() != X() || ZetgWorld.Party->Y() != Y()) return false;
  if (Layer == 1 || Trigger() != kEventTouch || (party != nullptr && party->RouteForced)) return false;
  StopCount = 0;
  Start();
  StartedByKey = false;
  return true;
}

bool TZetgEventItem::CheckTouchAhead() {
  if (InterpreterRunning() || ZetgWorld.Party == nullptr) return false;
  static constexpr int kDx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
  static constexpr int kDy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
  const int d = MoveDirection & 7;
  int32_t x = X() + kDx[d], y = Y() + kDy[d];
  if (ZetgMap != nullptr) {
    x = ZetgMap->WrapX(x);
    y = ZetgMap->WrapY(y);
  }
  if (ZetgWorld.Party->X() != x || ZetgWorld.Party->Y() != y) return false;
  if (Layer != 1 || Trigger() != kEventTouch) return false;
  StopCount = 0;
  Start();
  StartedByKey = false;
  return true;
}

void TZetgEventItem::Move(int direction) {
  TZetgCharacter::Move(direction);
  if (StepProgress == 0) CheckTouchAhead();
}

void TZetgEventItem::TurnToMoveDirection() {
  if (page_ == nullptr || page_->AnimationType == kSpinAnimation) return;
  TZetgCharacter::TurnToMoveDirection();
}

void TZetgEventItem::Update() {
  if (!Active || page_ == nullptr || retired_) return;
  if (Trigger() == kParallel) {
    if (!scripter_->IsRunning()) scripter_->StartScript(ID, page_->Script);
    scripter_->Update();
    if (retired_) return;
  }
  TZetgCharacter::Update();
}

void TZetgEventItem::Retire() {
  retired_ = true;
  scripter_->Clear();
}

void TZetgEventItem::Draw(TGlimmerBoard& board) {
  if (page_ != nullptr) TZetgCharacter::Draw(board);
}

void TZetgEventItem::UpdateSelfMovement() {
  if (page_ == nullptr) return;
  RunMoveRoute(Route, RouteIndex, true);
  if (Trigger() == kAutostart) {
    Start();
    StartedByKey = false;
  }
  if (StepProgress > 0) return;
  CheckTouchOnTile();
  if (page_ == nullptr) return;
  const int kind = page_->MoveKind;
  const bool scriptHolds = InterpreterRunning() && !(ZetgSystem != nullptr && ZetgSystem->MoveDuringScripts);
  if (Locked || RouteForced || kind == kMoveFixed || StopCount < WaitLimit || scriptHolds) return;
  const int32_t wait = WaitLimitFor(Frequency());
  const uint8_t remembered = MoveDirection;
  switch (kind) {
    case kMoveRandom: {
      const int32_t draw = Random(10);
      if (draw >= 8) {
        // A pause; a wait limit of 0 (frequency 8) gives no pause at all.
        StopCount = WaitLimit > 0 ? Random(WaitLimit) : 0;
        return;
      }
      if (draw <= 1)
        TurnLeft90();
      else if (draw <= 3)
        TurnRight90();
      else if (draw == 4)
        Turn180();
      Move(MoveDirection);
      break;
    }
    case kMoveUpDown:
    case kMoveLeftRight: {
      if (kind == kMoveUpDown && MoveDirection != kUp && MoveDirection != kDown) MoveDirection = kDown;
      if (kind == kMoveLeftRight && MoveDirection != kLeft && MoveDirection != kRight) MoveDirection = kRight;
      Move(MoveDirection);
      if (StepProgress == 0 && StopCount >= wait + 20) {
        Turn180();
        Move(MoveDirection);
      }
      break;
    }
    case kMoveToward:
    case kMoveAway: {
      if (!IsNearScreen()) {
        FaceRandom();
      } else {
        const int32_t draw = Random(10);
        if (draw == 0)
          FaceRandom();
        else if (draw >= 2)
          kind == kMoveToward ? FaceHero() : FaceAwayFromHero();
      }
      Move(MoveDirection);
      break;
    }
    case kMoveCustom: {
      // The page's own route; the page is not changed by running it.
      auto& route = const_cast<TZetEventPageItem*>(page_)->Route;
      RunMoveRoute(route, PageRouteIndex, false);
      return;
    }
    default: return;
  }
  if (StepProgress == 0) {
    if (StartRequested || StopCount >= wait + 60) {
      StopCount = 0;
    } else {
      MoveDirection = remembered;
      if (!FixedFacing) Facing = static_cast<uint8_t>(remembered & 3);
    }
  } else {
    WaitLimit = kind == kMoveRandom ? RandomWaitLimit(wait) : wait;
  }
}

// --- TZetgEvent

TZetgEventSpot TZetgEvent::SpotAt(int index) const {
  const TZetgEventItem& e = *items_.ItemByIndex(index);
  return TZetgEventSpot{e.ID, e.X(), e.Y(), e.Through, e.Layer, e.SpriteName.empty(), e.SpriteIndex};
}

// A page's choice depends only on the answers of its event's condition tests.
// The index keeps the distinct tests of the events' pages by the value they
// read, with the value read and the answers given at the last refresh; while
// every event holds the page those answers choose, an event none of whose
// tests changed its answer would choose the same page again, so only the
// others need to choose. A value that did not change spares its tests.
struct TZetgEvent::TConditionIndex {
  struct TTest {
    TPageTest Test;
    bool Answer = false;
    std::vector<int> Events;  // list positions of the events whose pages make the test
  };
  struct TSource {
    uint8_t Flag = 0;
    int32_t Id = 0;
    int32_t Value = 0;
    size_t FirstTest = 0, EndTest = 0;  // its tests in Tests
  };
  std::vector<TSource> Sources;
  std::vector<TTest> Tests;     // by source
  std::vector<uint8_t> Marked;  // one per list position
  bool Built = false;           // the tests match the list
  bool Consistent = false;      // every event holds the page the answers choose

  void Build(const TCatalogOf<TZetgEventItem>& items) {
    std::map<TPageTest, std::vector<int>> tests;  // in source order
    for (int i = 0; i < items.Count(); ++i) {
      const TZetEventItem* mapEvent = items.ItemByIndex(i)->MapEvent();
      if (mapEvent == nullptr) continue;
      for (int p = 0; p < mapEvent->Pages.Count(); ++p) {
        std::array<TPageTest, 7> pageTests;
        const int count = ConditionTests(mapEvent->Pages.ItemByIndex(p)->Condition, pageTests);
        for (int t = 0; t < count; ++t) {
          std::vector<int>& events = tests[pageTests[static_cast<size_t>(t)]];
          if (events.empty() || events.back() != i) events.push_back(i);
        }
      }
    }
    Sources.clear();
    Tests.clear();
    for (auto& [test, events] : tests) {
      if (Sources.empty() || Sources.back().Flag != test.Flag || Sources.back().Id != test.Id)
        Sources.push_back({test.Flag, test.Id, 0, Tests.size(), Tests.size()});
      Tests.push_back({test, false, std::move(events)});
      Sources.back().EndTest = Tests.size();
    }
    Built = true;
  }
};

TZetgEvent::TZetgEvent() : index_(std::make_unique<TConditionIndex>()) {}

TZetgEvent::~TZetgEvent() = default;

void TZetgEvent::ListChanged() {
  index_->Built = false;
  index_->Consistent = false;
  std::erase_if(retired_, [](const std::unique_ptr<TCatalogItem>& item) {
    return !static_cast<TZetgEventItem&>(*item).Scripter().Busy();
  });
}

void TZetgEvent::Clear() {
  ListChanged();
  for (std::unique_ptr<TCatalogItem>& item : items_.TakeAll()) {
    // A parallel event whose own command moved the party to another map (a
    // vehicle's location with the party aboard) is still inside that
    // command: it stops, and lives until the command has returned.
    auto& event = static_cast<TZetgEventItem&>(*item);
    if (!event.Scripter().Busy()) continue;
    event.Retire();
    retired_.push_back(std::move(item));
  }
}

void TZetgEvent::GetOrAdd(int32_t id) {
  ListChanged();
  items_.GetOrAdd(id);
}

void TZetgEvent::RefreshPages() {
  TConditionIndex& index = *index_;
  index.Consistent = false;
  if (!index.Built) index.Build(items_);
  index.Marked.assign(static_cast<size_t>(items_.Count()), 0);
  for (TConditionIndex::TSource& source : index.Sources) {
    source.Value = SourceValue(source.Flag, source.Id);
    for (size_t t = source.FirstTest; t < source.EndTest; ++t)
      index.Tests[t].Answer = Holds(index.Tests[t].Test, source.Value);
  }
  for (int i = 0; i < items_.Count(); ++i) items_.ItemByIndex(i)->RefreshPage();
  index.Consistent = true;
}

void TZetgEvent::RefreshChangedPages() {
  TConditionIndex& index = *index_;
  if (!index.Consistent) {
    RefreshPages();
    return;
  }
  // Should a value or a page fail to be read, the next refresh starts over from every event.
  index.Consistent = false;
  bool changed = false;
  for (TConditionIndex::TSource& source : index.Sources) {
    const int32_t value = SourceValue(source.Flag, source.Id);
    if (value == source.Value) continue;
    source.Value = value;
    for (size_t t = source.FirstTest; t < source.EndTest; ++t) {
      TConditionIndex::TTest& test = index.Tests[t];
      const bool answer = Holds(test.Test, value);
      if (answer == test.Answer) continue;
      test.Answer = answer;
      for (int i : test.Events) index.Marked[static_cast<size_t>(i)] = 1;
      changed = true;
    }
  }
  if (changed) {
    for (int i = 0; i < items_.Count(); ++i) {
      if (index.Marked[static_cast<size_t>(i)] == 0) continue;
      index.Marked[static_cast<size_t>(i)] = 0;
      items_.ItemByIndex(i)->RefreshPage();
    }
  }
  index.Consistent = true;
}

int32_t TZetgEvent::TileAt(int32_t x, int32_t y, int32_t exceptId) const { return CharacterTileAt(*this, x, y, exceptId); }

void TZetgEvent::LoadFromStream(TStream& stream) {
  const bool current = ZetgWorld.Party != nullptr && CurrentMap != nullptr &&
                       ZetgWorld.Party->MapStamp() == CurrentMap->SaveCount;
  if (!current) return;
  ListChanged();
  items_.LoadFromStream(stream);
}

TZetgEventItem& TZetgEvent::ItemAt(int index) const {
  return *RequireRecord(items_.ItemByIndex(index), strings::kMissingEvent);
}

TZetgEventItem& TZetgEvent::Find(int32_t id) const { return *RequireRecord(items_.Find(id), strings::kMissingEvent); }

TZetgEvent* LiveEvents() { return ZetgMap != nullptr ? dynamic_cast<TZetgEvent*>(&ZetgMap->Events()) : nullptr; }

}  // namespace kestrel
