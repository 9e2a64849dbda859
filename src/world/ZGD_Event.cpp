#include "world/ZGD_Event.h"

#include <algorithm>

#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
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

void TZetgEventItem::Clear() {
  TZetgCharacter::Clear();
  page_ = nullptr;
  LinkMapEvent();
  if (CurrentMap != nullptr) SetMapId(CurrentMap->ID);
  if (mapEvent_ != nullptr) SetCell(mapEvent_->X, mapEvent_->Y);
  StartRequested = false;
  PageRouteIndex = 0;
  StartedByKey = false;
  if (scripter_) scripter_->Clear();
  RefreshPage();
}

void TZetgEventItem::LoadFromStream(TStream& stream) {
  TZetgCharacter::LoadFromStream(stream);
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
  const TZetEventCondition& c = page.Condition;
  auto switchOn = [](int32_t id) { return ZetgSystem != nullptr && ZetgSystem->GetSwitch(id) != 0; };
  if ((c.Flags & TZetEventCondition::kSwitchA) && !switchOn(c.SwitchA)) return false;
  if ((c.Flags & TZetEventCondition::kSwitchB) && !switchOn(c.SwitchB)) return false;
  if (c.Flags & TZetEventCondition::kVariable) {
    const int32_t value = ZetgSystem != nullptr ? ZetgSystem->GetVariable(c.VariableId) : 0;
    if (CompareFails(c.Comparison, value, c.VariableValue)) return false;
  }
  if ((c.Flags & TZetEventCondition::kItem) && !(ZetgPartyInfo != nullptr && ZetgPartyInfo->HasItem(c.ItemId)))
    return false;
  if ((c.Flags & TZetEventCondition::kHero) && !(ZetgPartyInfo != nullptr && ZetgPartyInfo->IsMember(c.HeroId)))
    return false;
  if ((c.Flags & TZetEventCondition::kTimer1) &&
      !(ZetgPartyInfo != nullptr && ZetgPartyInfo->Timer1Seconds() <= c.Timer1Seconds))
    return false;
  if ((c.Flags & TZetEventCondition::kTimer2) &&
      !(ZetgPartyInfo != nullptr && ZetgPartyInfo->Timer2Seconds() <= c.Timer2Seconds))
    return false;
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
  if (!Active || page_ == nullptr) return;
  if (Trigger() == kParallel) {
    if (!scripter_->IsRunning()) scripter_->StartScript(ID, page_->Script);
    scripter_->Update();
  }
  TZetgCharacter::Update();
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

void TZetgEvent::RefreshPages() {
  for (int i = 0; i < items_.Count(); ++i) items_.ItemByIndex(i)->RefreshPage();
}

int32_t TZetgEvent::TileAt(int32_t x, int32_t y, int32_t exceptId) const { return CharacterTileAt(*this, x, y, exceptId); }

void TZetgEvent::LoadFromStream(TStream& stream) {
  const bool current = ZetgWorld.Party != nullptr && CurrentMap != nullptr &&
                       ZetgWorld.Party->MapStamp() == CurrentMap->SaveCount;
  if (current) items_.LoadFromStream(stream);
}

TZetgEventItem& TZetgEvent::ItemAt(int index) const {
  return *RequireRecord(items_.ItemByIndex(index), strings::kMissingEvent);
}

TZetgEventItem& TZetgEvent::Find(int32_t id) const { return *RequireRecord(items_.Find(id), strings::kMissingEvent); }

TZetgEvent* LiveEvents() { return ZetgMap != nullptr ? dynamic_cast<TZetgEvent*>(&ZetgMap->Events()) : nullptr; }

}  // namespace kestrel
