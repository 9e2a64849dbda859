/*
 * Draws and drives the battle's party status window, monster target list, actor command menu and
 * top message line, all working through the battle scene they point to. Each frame the status
 * window ticks the gauges, drops queued members that can no longer act, and opens the command menu
 * for a member whose turn is ready. The command menu turns a decision into the actor's Action,
 * sometimes through a target, skill or item choice. It then hands that Action to the scene's queue
 * and returns to member selection. The scene's ReadyQueue, CommandState, Actor and MenuDepth are
 * the shared state that orders these steps.
 */
#include "scenes/ZS_BattleWindows.h"

#include <algorithm>
#include <cstdio>

#include "data/AssertionFailure.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Status.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_BattleScripter.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

constexpr int32_t kFullGauge = TZetBattleScene::kFullGauge;

// Without MainInput both helpers read as no keys, so every input test below fails.
uint32_t Pressed() { return MainInput ? MainInput->Pressed : 0; }
uint32_t Repeat() { return MainInput ? MainInput->Repeat : 0; }

TZetgPlayerItem* Member(int32_t i) { return TZetBattleScene::Member(i); }

int32_t Layout() { return TZetBattleScene::Layout(); }

// Window style 1 selects the compact geometry: shorter windows and a 15-pixel row pitch.
bool Compact() { return TZetBattleScene::WindowStyle() == 1; }

TZetSystemGraphic* SystemGraphic() { return ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr; }

// A member that acts by itself never gets a command menu. The status window picks it at once, and
// the command window gives it an automatic action.
bool ActsByItself(const TZetgPlayerItem& hero) {
  return hero.ActsAutomatically || hero.IsBerserk() || hero.IsConfused();
}

}  // namespace

// ---------------------------------------------------------------------------
// TZetBattleStatusWindow

int32_t TZetBattleStatusWindow::RowTop() const { return Compact() ? 2 : 8; }

// A row's y is top plus index times pitch. The third row (index 2) sits at 8 + 2 × 16 = 40, or at
// 2 + 2 × 15 = 32 in the compact style.
int32_t TZetBattleStatusWindow::RowPitch() const { return Compact() ? 15 : 16; }

void TZetBattleStatusWindow::Setup() {
  const int32_t layout = Layout();
  // Both widths reach x 320 (104 + 216 and 76 + 244). Both heights reach y 240 (160 + 80 and 172 +
  // 68).
  const int32_t x = layout == 0 ? 104 : 76;
  const int32_t width = layout == 0 ? 216 : 244;
  if (Compact())
    TZetWindow::Setup(x, 172, width, 68, false);
  else
    TZetWindow::Setup(x, 160, width, 80, false);
  TextTop = RowTop();
  LinePitch = RowPitch();
  LastFlashedMember = -1;
  Refresh();
  DrawRows();
  // Each party member is one row, and all rows fit on one page.
  PageRows = ItemCount = TZetBattleScene::PartySize();
}

// Layout 0 shows name, top state and HP. Other layouts add the HP and SP labels, HP over maximum
// HP, and SP. An empty party slot leaves a blank row, since y comes from the slot index.
void TZetBattleStatusWindow::DrawRows() {
  const int32_t top = RowTop(), pitch = RowPitch();
  const int32_t layout = Layout();
  char text[32];
  for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
    const TZetgPlayerItem* hero = Member(i);
    if (hero == nullptr) continue;
    const int32_t y = i * pitch + top;
    DrawText(8, y, hero->GetName(), 0, true);
    DrawText(84, y, hero->TopStateName(), hero->TopStateColor(), true);
    if (layout == 0) {
      std::snprintf(text, sizeof text, "%4d", hero->Hp);
      DrawText(140, y, text, hero->HpColor(), true);
    } else {
      DrawText(140, y, ZetVocabulary ? ZetVocabulary->HpShort : std::string(), 1, true);
      DrawText(206, y, ZetVocabulary ? ZetVocabulary->SpShort : std::string(), 1, true);
      std::snprintf(text, sizeof text, "%4d", hero->Hp);
      DrawText(152, y, text, hero->HpColor(), true);
      std::snprintf(text, sizeof text, "%3d", hero->Sp);
      DrawText(218, y, text, hero->SpColor(), true);
      std::snprintf(text, sizeof text, "/%4d", hero->GetMaxHp());
      DrawText(176, y, text, 0, true);
    }
  }
}

// Scans the first min(party size, 5) ready-queue entries. It returns the first entry whose member
// is alive and acts by itself, or -1 if there is none.
int32_t TZetBattleStatusWindow::FirstReadyAutoMember() const {
  if (BattleScene == nullptr) return -1;
  const int32_t n = std::min(TZetBattleScene::PartySize(), 5);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t entry = BattleScene->ReadyQueue[static_cast<size_t>(k)];
    const TZetgPlayerItem* hero = Member(entry);
    if (hero != nullptr && hero->Hp > 0 && ActsByItself(*hero)) return entry;
  }
  return -1;
}

// Moves the cursor to the nearest member in the step direction whose gauge is full. It tries at
// most n - 1 others and never the current one. The double modulo keeps a negative step in range:
// with 4 members and the cursor on 0, step -1 tries 3, then 2, then 1. If no gauge is full, the
// cursor stays.
void TZetBattleStatusWindow::MoveToFullGauge(int32_t step) {
  const int32_t n = TZetBattleScene::PartySize();
  if (n <= 0) return;
  for (int32_t tries = 1; tries < n; ++tries) {
    const int32_t candidate = ((CursorIndex + step * tries) % n + n) % n;
    const TZetgPlayerItem* hero = Member(candidate);
    if (hero != nullptr && hero->Gauge >= kFullGauge) {
      CursorIndex = candidate;
      return;
    }
  }
}

void TZetBattleStatusWindow::CustomInput() {
  const uint32_t repeat = Repeat();
  // Down wins when both up and down repeat.
  if (repeat & kDownBit)
    MoveToFullGauge(1);
  else if (repeat & kUpBit)
    MoveToFullGauge(-1);
}

void TZetBattleStatusWindow::Update() {
  TZetWindow::Update();
  TZetBattleScene* scene = BattleScene;
  if (scene == nullptr || scene->EndPhase != TZetBattleScene::kRunning || scene->PartyDisabled()) return;
  const int32_t layout = Layout();
  const bool isStatus = this == &scene->StatusWindow;

  // The member under the cursor flashes.
  TZetgPlayerItem* cursorHero = Member(CursorIndex);
  if (layout > 0 && CursorVisible && InputEnabled && cursorHero != nullptr) {
    // The flash repeats when the cursor moves to another member, and every 30 frames while it
    // rests. Setting LastFlashedMember to -1 makes the next shown cursor flash at once.
    if (CursorIndex != LastFlashedMember || FrameCounter % 30 == 0) {
      cursorHero->SetFlash(31, 31, 31, 24, 16);
      LastFlashedMember = CursorIndex;
    }
  } else {
    LastFlashedMember = -1;
  }

  // While the battle scripter runs or the window is not ready, the gauges stop and no member is
  // selected.
  if ((ZetgBattleScripter != nullptr && ZetgBattleScripter->IsRunning()) || !Ready()) return;

  if (isStatus) {
    // In member select on layouts above 0, cancel hides the cursor and sets CancelRequest. While
    // that flag stays set and the state is not kPartyCommand, the status window returns before the
    // gauges tick.
    if (layout > 0 && scene->CommandState == TZetBattleScene::kMemberSelect && (Pressed() & kCancelBit) != 0) {
      CancelRequest = true;
      SetCursorVisible(false);
    }
    if (scene->CommandState != TZetBattleScene::kPartyCommand && CancelRequest) return;
  }

  // Both windows tick: while the ally target window is open, the gauges run twice a frame.
  scene->TickGauges();
  // The ally target window runs only its own input steps, and no commands
  // open while a menu's choice is running.
  if (!isStatus || scene->MenuDepth > 0) return;
  MemberSteps();
}

void TZetBattleStatusWindow::MemberSteps() {
  TZetBattleScene* scene = BattleScene;
  std::array<int32_t, 5>& queue = scene->ReadyQueue;
  const int32_t n = std::min(TZetBattleScene::PartySize(), 4);
  if (scene->CommandState == TZetBattleScene::kMemberSelect) {
    // Drops the first of the first n queued members that can no longer act: later entries shift
    // left and slot 4 becomes -1. Only one member is dropped per frame. The queue [2, 0, 3, -1,
    // -1], with member 0 unable to act, becomes [2, 3, -1, -1, -1].
    for (int32_t k = 0; k < n; ++k) {
      const TZetgPlayerItem* hero = Member(queue[static_cast<size_t>(k)]);
      if (hero == nullptr || hero->CanAct()) continue;
      for (int32_t m = k; m < 4; ++m) queue[static_cast<size_t>(m)] = queue[static_cast<size_t>(m) + 1];
      queue[4] = -1;
      break;
    }
  }

  if (Layout() > 0) {
    if (InputEnabled) {
      // A queued member that acts by itself takes the turn first. Only when there is none does a
      // decision press pick the cursor member, and only if its gauge is full.
      int32_t c = FirstReadyAutoMember();
      const TZetgPlayerItem* cursorHero = Member(CursorIndex);
      if (c == -1 && (Pressed() & kDecisionBit) != 0 && cursorHero != nullptr && cursorHero->Gauge >= kFullGauge) {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        c = CursorIndex;
      }
      if (c >= 0) {
        CursorIndex = c;
        SetCursorVisible(false);
        scene->ActorIndex = c;
        scene->Actor = Member(c);
        scene->OpenCommandsForMember(c);
        return;
      }
    }
    if (queue[0] == -1) {
      SetCursorVisible(false);
      return;
    }
    if (!InputEnabled) {
      // On first entry the cursor goes to the queue's head, clamped to the last row: a head of 3
      // with 2 rows lands on row 1.
      CursorIndex = std::min(queue[0], std::max(ItemCount - 1, 0));
      SetInputEnabled(true);
      scene->OpenCommandsForCursor();
    }
    // Each up or down repeat reopens commands for the member under the cursor.
    if (Member(CursorIndex) != nullptr && (Repeat() & (kUpBit | kDownBit)) != 0) scene->OpenCommandsForCursor();
    return;
  }
  // Layout 0 has no cursor selection. While the actor command window takes input the state is kept
  // at kActorCommand; otherwise the queue head's commands open.
  if (scene->ActorCommandWindow.InputEnabled) {
    scene->SetCommandState(TZetBattleScene::kActorCommand);
    return;
  }
  if (queue[0] >= 0) {
    scene->ActorIndex = queue[0];
    scene->Actor = Member(queue[0]);
    scene->OpenCommandsForMember(queue[0]);
  }
}

void TZetBattleStatusWindow::Paint() {
  if (!Visible() || MainDraw == nullptr || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  const int32_t layout = Layout();
  const int32_t top = RowTop(), pitch = RowPitch();
  TZetSystemGraphic* graphic = SystemGraphic();
  const bool translucent = TZetBattleScene::Translucent();
  // The time gauge of member i in layouts 0 and 1.
  const auto timeGauge = [&](int32_t i, bool strip) {
    const TZetgPlayerItem* hero = Member(i);
    if (graphic == nullptr || hero == nullptr) return;
    const int32_t y = Y + top + i * pitch;
    // The fill passed is Gauge divided by 12000, rounded down: a Gauge of 60000 passes 5.
    if (layout == 0)
      graphic->DrawGauge(X + 176, y, hero->Gauge / 12000, 2);
    else if (strip)
      graphic->DrawStripGauge(X + 212, y, hero->Gauge / 12000, 2);
    else
      graphic->DrawGauge(X + 212, y, hero->Gauge / 12000, 2);
  };

  if (layout < 2) {
    // The rows are redrawn every 8 frames, so HP, SP and conditions follow the battle.
    if (FrameCounter % 8 == 0) {
      ContentSheet.Clear();
      ContentSheet.Transparent = true;
      // A party that grew since Setup gets its extra rows here.
      if (ItemCount < TZetBattleScene::PartySize()) PageRows = ItemCount = TZetBattleScene::PartySize();
      Refresh();
      DrawRows();
      for (int32_t i = 0; i < ItemCount; ++i) RedrawItem(i, CursorVisible && i == CursorIndex);
    }
    if (ScrollOffset != 0) ComposeScrolled();
    const TRect dest = PaintRect();
    const bool gaugesBetween = layout == 1 && translucent;
    // When the backing and content sheets match in size and no gauges go between them, both are
    // drawn in one layered stretch. Otherwise each sheet is drawn on its own, which lets
    // translucent layout 1 put the gauges under the text.
    if (dest.Height() > 0 && !gaugesBetween && BackingSheet.BoundsRect() == ComposedSheet.BoundsRect()) {
      board.StretchDrawLayers(dest, BackingSheet, ComposedSheet, ComposedSheet.BoundsRect());
    } else if (dest.Height() > 0) {
      if (BackingSheet.Width() > 0) board.StretchDraw(dest, BackingSheet, BackingSheet.BoundsRect());
      // Translucent layout 1: the gauges lie under the frame and the text.
      if (gaugesBetween)
        for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) timeGauge(i, false);
      board.StretchDraw(dest, ComposedSheet, ComposedSheet.BoundsRect());
    }
  }
  if (graphic != nullptr) {
    for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i) {
      const TZetgPlayerItem* hero = Member(i);
      if (hero == nullptr) continue;
      // Layout 0 and opaque layout 1 draw the gauges over the window, and layout 1 uses the strip
      // form. Translucent layout 1 drew its gauges earlier, and layouts above 2 draw none.
      if (layout == 0 || (layout == 1 && !translucent)) {
        timeGauge(i, layout == 1);
        continue;
      }
      if (layout != 2) continue;
      // Layout 2: no frame; four columns of 80 pixels with face, HP, SP and time.
      const int32_t x = X + 80 * i;
      if (ZetgPartyInfo) ZetgPartyInfo->DrawFace(i, x, Y + top + pitch);
      const int32_t maxHp = hero->GetMaxHp(), maxSp = hero->GetMaxSp();
      const int32_t hp = hero->Hp, sp = hero->Sp;
      // The bar has 25 steps, and the product is taken in 64 bits so large HP cannot overflow: 150
      // of 300 HP gives 150 × 25 / 300 = 12. A maximum of zero gives an empty bar.
      graphic->DrawGauge(x + 48, Y + top + pitch, maxHp > 0 ? static_cast<int32_t>(int64_t{hp} * 25 / maxHp) : 0, 0);
      // The number's x moves 8 pixels left for each extra digit, which right-aligns it: 5 HP
      // starts at x + 64, 150 at x + 48 and 1500 at x + 40.
      graphic->DrawNumber(x + (hp >= 1000 ? 40 : hp >= 100 ? 48 : hp >= 10 ? 56 : 64), Y + top + pitch, hp);
      graphic->DrawGauge(x + 48, Y + top + 2 * pitch, maxSp > 0 ? static_cast<int32_t>(int64_t{sp} * 25 / maxSp) : 0,
                         1);
      graphic->DrawNumber(x + (sp >= 100 ? 48 : sp >= 10 ? 56 : 64), Y + top + 2 * pitch, sp);
      graphic->DrawGauge(x + 48, Y + top + 3 * pitch, hero->Gauge / 12000, 2);
    }
    // The scroll arrows show during alternate runs of kArrowBlinkFrames frames.
    if ((FrameCounter / kArrowBlinkFrames) % 2 == 0) {
      if (TopRow > 0) graphic->DrawUpArrow(X + Width / 2 - 8, Y);
      if (int64_t{TopRow} + PageRows < ItemCount) graphic->DrawDownArrow(X + Width / 2 - 8, Y + Height - 8);
    }
    if (CursorVisible && InputEnabled) {
      // The marker is drawn 40 pixels above the member under the cursor.
      if (const TZetgPlayerItem* hero = Member(CursorIndex))
        graphic->DrawActiveMemberMarker(hero->X, hero->Y - 40, FrameCounter);
    }
  }
}

// ---------------------------------------------------------------------------
// TZetBattleMonsterWindow

void TZetBattleMonsterWindow::BuildList() {
  Targets.clear();
  const int32_t count = ZetgMonster ? ZetgMonster->Count() : 0;
  // Lists the indices of living monsters, at most kMaxTargets of them, and refreshes each one's
  // top states for the state line. The cursor is then pulled back onto the list, or to 0 when the
  // list is empty.
  for (int32_t i = 0; i < count && static_cast<int32_t>(Targets.size()) < kMaxTargets; ++i) {
    TZetgMonsterItem& monster = ZetgMonster->ItemAt(i);
    if (!monster.IsAlive()) continue;
    monster.ListTopStates();
    Targets.push_back(i);
  }
  ItemCount = static_cast<int32_t>(Targets.size());
  if (CursorIndex >= ItemCount) CursorIndex = std::max(ItemCount - 1, 0);
}

void TZetBattleMonsterWindow::Setup() {
  StateLine.Setup(0, 0, 320, 32, false);
  if (Layout() > 0)
    TZetWindow::Setup(0, 256, 32, 80, false);
  else if (Compact())
    TZetWindow::Setup(0, 172, 104, 68, false);
  else
    TZetWindow::Setup(0, 160, 104, 80, false);
  BuildList();
  SetInputEnabled(true);
  Refresh();
}

void TZetBattleMonsterWindow::RefreshTargets() {
  // Skipped while the window takes input, so the list cannot change under the player's cursor, and
  // while the window is hidden.
  if (InputEnabled || !Visible()) return;
  BuildList();
  Refresh();
}

void TZetBattleMonsterWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Targets.size()) || ZetgMonster == nullptr) return;
  // The row goes through Targets to reach the monster, since dead monsters have no row.
  DrawText(x, y, ZetgMonster->ItemAt(Targets[static_cast<size_t>(index)]).GetName(), 0, false);
}

void TZetBattleMonsterWindow::Hide() {
  StateLine.Hide();
  TZetWindow::Hide();
}

int32_t TZetBattleMonsterWindow::SelectedMonster() const {
  // Gives -1 when the cursor is off the list, as on an empty list where the cursor rests at 0.
  if (CursorIndex < 0 || CursorIndex >= static_cast<int32_t>(Targets.size())) return -1;
  return Targets[static_cast<size_t>(CursorIndex)];
}

bool TZetBattleMonsterWindow::HasStatesToShow() const {
  const int32_t selected = SelectedMonster();
  if (selected < 0 || ZetgMonster == nullptr || selected >= ZetgMonster->Count()) return false;
  const TZetgMonsterItem& monster = ZetgMonster->ItemAt(selected);
  return std::any_of(monster.TopStates.begin(), monster.TopStates.end(), [](int32_t id) { return id >= 1; });
}

void TZetBattleMonsterWindow::DrawStateLine() {
  const int32_t selected = SelectedMonster();
  if (selected < 0 || ZetgMonster == nullptr || selected >= ZetgMonster->Count()) return;
  if (!StateLine.Visible()) StateLine.Setup(0, 0, 320, 32, false);
  StateLine.Refresh();
  const TZetgMonsterItem& monster = ZetgMonster->ItemAt(selected);
  bool drawn = false;
  // Up to five state names are drawn 54 pixels apart, starting at x 8. An empty slot keeps its
  // gap, so a state in slot 2 is drawn at x 116. The line is painted only if at least one name was
  // drawn.
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t id = monster.TopStates[static_cast<size_t>(k)];
    if (id <= 0) continue;
    const TZetStatusItem* state = TZetStatus::GetByID(id);
    StateLine.DrawText(54 * k + 8, 8, state->Name, state->Color, true);
    drawn = true;
  }
  if (drawn) StateLine.Paint();
}

// ---------------------------------------------------------------------------
// TZetCommandWindow2

void TZetCommandWindow2::DrawItem(int32_t x, int32_t y, int32_t index) {
  // The last row is always the row command; the rows above it show the hero's battle commands by
  // position. An escape command (kind 5) is drawn in color 3 while the actor cannot escape.
  if (index >= ItemCount - 1) {
    DrawText(x, y, ZetVocabulary ? ZetVocabulary->RowCommand : std::string(), 0, false);
    return;
  }
  const TZetgPlayerItem* hero = ZetgPlayer && HeroId > 0 ? ZetgPlayer->Find(HeroId) : nullptr;
  const int32_t id = hero ? hero->BattleCommand(index) : 0;
  if (id < 1 || ZetBattle == nullptr) return;
  const TZetBattleCMDItem* command = ZetBattle->Commands.GetByID(id);
  const bool disabled = command->Kind == 5 && BattleScene != nullptr && !BattleScene->CanActorEscape();
  DrawText(x, y, command->Name, disabled ? 3 : 0, false);
}

void TZetCommandWindow2::Update() {
  TZetWindow::Update();
  TZetBattleScene* scene = BattleScene;
  if (scene == nullptr || !Ready() || scene->CommandState != TZetBattleScene::kActorCommand || scene->MenuDepth > 0)
    return;
  TZetgPlayerItem* actor = scene->Actor;
  // An actor that can no longer act sends the state back to member select.
  if (actor == nullptr || !actor->CanAct()) {
    SetCursorVisible(false);
    scene->SetCommandState(TZetBattleScene::kMemberSelect);
    return;
  }
  if (!InputEnabled) return;
  const int32_t layout = Layout();
  bool chosen = false;
  int32_t id = 0;
  auto hideUnlessLayout1 = [this, layout] {
    if (layout != 1) Hide();
  };
  // An actor that acts by itself gets an automatic action and command id -1, and no input is read.
  if (ActsByItself(*actor)) {
    hideUnlessLayout1();
    actor->Action.Kind = TZetgUnitActItem::kAutomatic;
    chosen = true;
    id = -1;
  } else if ((Pressed() & kDecisionBit) != 0) {
    id = actor->BattleCommand(CursorIndex);
    // The last row always means the row command, and a command id below 1 is treated the same way.
    if (CursorIndex >= ItemCount - 1) id = 0;
    if (id < 1) {
      int32_t counted = 0;
      for (int32_t i = 0; i < TZetBattleScene::PartySize(); ++i)
        if (const TZetgPlayerItem* m = Member(i); m != nullptr && m->Row == m->Facing) ++counted;
      // The row command is refused with the buzzer when the actor is the only member whose Row
      // equals Facing. Then nothing is chosen, and the commands reopen further down.
      if (counted < 2 && actor->Row == actor->Facing) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        chosen = false;
      } else {
        PlaySystemSound(&TZetgSystem::DecisionSound);
        hideUnlessLayout1();
        actor->Action.Kind = TZetgUnitActItem::kBasic;
        actor->Action.BasicKind = 8;
        SetCursorVisible(false);
        chosen = true;
      }
    } else {
      // Without ZetBattle the kind is 6, which falls to the default case: it counts as chosen,
      // though this call set no action kind.
      const int32_t kind = ZetBattle ? ZetBattle->Commands.GetByID(id)->Kind : 6;
      switch (kind) {
        case 0:
          PlaySystemSound(&TZetgSystem::DecisionSound);
          hideUnlessLayout1();
          SetInputEnabled(false);
          actor->Action.Kind = TZetgUnitActItem::kBasic;
          actor->Action.BasicKind = 0;
          // chosen takes the target choice's result; false reopens this member's commands further
          // down.
          chosen = scene->ChooseMonsterTarget();
          break;
        case 1:
        case 2:
          PlaySystemSound(&TZetgSystem::DecisionSound);
          hideUnlessLayout1();
          SetInputEnabled(false);
          actor->Action.Kind = TZetgUnitActItem::kSkill;
          actor->Action.BasicKind = 7;
          Hide();
          chosen = scene->SkillMenu(id);
          break;
        case 3:
          PlaySystemSound(&TZetgSystem::DecisionSound);
          hideUnlessLayout1();
          SetInputEnabled(false);
          actor->Action.Kind = TZetgUnitActItem::kBasic;
          actor->Action.BasicKind = 2;
          SetCursorVisible(false);
          chosen = true;
          break;
        case 4:
          PlaySystemSound(&TZetgSystem::DecisionSound);
          hideUnlessLayout1();
          SetInputEnabled(false);
          actor->Action.Kind = TZetgUnitActItem::kItem;
          Hide();
          chosen = scene->ItemMenu();
          // BasicKind is set only when the item menu returns a choice.
          if (chosen) actor->Action.BasicKind = 0;
          break;
        case 5:
          // An escape the actor cannot make buzzes and returns at once, leaving the command window
          // to take another pick.
          if (!scene->CanActorEscape()) {
            PlaySystemSound(&TZetgSystem::BuzzerSound);
            return;
          }
          PlaySystemSound(&TZetgSystem::DecisionSound);
          hideUnlessLayout1();
          actor->Action.Kind = TZetgUnitActItem::kBasic;
          actor->Action.BasicKind = 6;
          actor->Pose = 15;
          SetCursorVisible(false);
          chosen = true;
          break;
        default: chosen = true; break;
      }
    }
  } else {
    // Cancel works only on layouts above 0: layout 2 hides the window, and the others hide only
    // its cursor.
    if ((Pressed() & kCancelBit) != 0 && layout > 0) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      if (layout == 2)
        Hide();
      else
        SetCursorVisible(false);
      scene->SetCommandState(TZetBattleScene::kMemberSelect);
    }
    return;
  }
  // Every path reaching here rebuilds the status window, placed at x 0 from layout 1 up. Layout 0
  // also rebuilds the monster list with its cursor hidden.
  if (layout == 1) scene->StatusWindow.Hide();
  scene->StatusWindow.Setup();
  if (layout >= 1) scene->StatusWindow.X = 0;
  if (layout == 0) {
    scene->MonsterTargetWindow.Setup();
    scene->MonsterTargetWindow.SetCursorVisible(false);
  }

  // Hand the choice to the queue.
  std::array<int32_t, 5>& queue = scene->ReadyQueue;
  int32_t found = -1;
  // Looks for the actor among the first four queue entries, stopping at the first -1.
  for (int32_t k = 0; k < 4 && queue[static_cast<size_t>(k)] != -1; ++k) {
    const TZetgPlayerItem* m = Member(queue[static_cast<size_t>(k)]);
    if (m != nullptr && m->ID == actor->ID) {
      found = k;
      break;
    }
  }
  // If the actor is no longer queued, entries with no member are squeezed out and the head becomes
  // the actor. Member selection then restarts, and the choice is dropped.
  if (found < 0) {
    std::array<int32_t, 5> compact{-1, -1, -1, -1, -1};
    size_t next = 0;
    for (size_t k = 0; k < 4; ++k)
      if (Member(queue[k]) != nullptr) compact[next++] = queue[k];
    queue = compact;
    if (queue[0] >= 0) scene->Actor = Member(queue[0]);
    scene->BeginMemberSelect();
    return;
  }
  const int32_t entry = queue[static_cast<size_t>(found)];
  // A choice records the target kind, target index and actor ID on the scene and the command id on
  // the actor, then queues the action. No choice reopens this member's commands.
  if (chosen) {
    scene->LastTargetKind = actor->Action.TargetKind;
    scene->LastTargetIndex = actor->Action.TargetIndex;
    scene->LastActorId = actor->ID;
    actor->LastCommandId = id;
    scene->QueueActorAction(entry);
    scene->BeginMemberSelect();
  } else {
    scene->OpenCommandsForMember(entry);
    SetInputEnabled(true);
  }
}

// ---------------------------------------------------------------------------
// TZetBattleMessageWindow

void TZetBattleMessageWindow::Open() {
  // Opens a 320 by 32 window at the top of the screen and blanks every line.
  TZetWindow::Setup(0, 0, 320, 32, false);
  for (std::string& line : Lines) line.clear();
  Refresh();
}

void TZetBattleMessageWindow::Refresh() {
  TZetWindow::Refresh();
  // Lines are drawn 16 pixels apart from y 8, and only while the window is visible; empty lines
  // are skipped but keep their place.
  if (!Visible()) return;
  for (size_t i = 0; i < Lines.size(); ++i)
    if (!Lines[i].empty()) DrawText(8, 8 + 16 * static_cast<int32_t>(i), Lines[i], 0, true);
}

void TZetBattleMessageWindow::SetLine(int32_t line, const std::string& text) {
  AssertCheck(line >= 0 && line <= 3, "ZS_Battle", 1389, kWorldAssertionMessage);
  Lines[static_cast<size_t>(line)] = text;
  Refresh();
}

}  // namespace kestrel
