/*
 * Draws the menu's party panels and its equipment, status, order and end-game screens. Each is a
 * main window that forwards Setup, Update, Paint and Hide to the companion windows it owns. Text
 * is drawn onto window contents at setup or Refresh time, while faces are drawn straight onto
 * MainDraw's board after the window paints, on each Paint. The equipment and status screens wire
 * their sub-windows through an Owner pointer set in the constructor, and each sub-window reads the
 * hero back through Owner->Hero(). The equipment screen previews a candidate by writing it raw
 * into the hero and restores a saved copy before any real change; the order screen builds a new
 * member order pick by pick before rewriting the party.
 */
#include "scenes/MenuWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/ZD_Vocabulary.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_MapTree.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_System.h"
#include "data/ErrorMessage.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Teleport.h"

namespace kestrel {

namespace {

// Reads one vocabulary string through a pointer to member, giving an empty string when no
// vocabulary is loaded.
std::string Word(std::string TZetVocabulary::*field) { return ZetVocabulary ? ZetVocabulary->*field : std::string(); }

// Width is 6 px per byte plus a 16 px margin, capped at the 320 px screen. For example, 12 bytes
// give 88.
int32_t CentredWidth(size_t bytes) { return static_cast<int32_t>(std::min<size_t>(6 * bytes + 16, 320)); }

// The member's party position, or -1.
int32_t PartyPosition(int32_t heroId) {
  // This is a linear scan in party order, so the first matching position wins.
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  for (int32_t i = 0; i < members; ++i)
    if (ZetgPartyInfo->MemberId(i) == heroId) return i;
  return -1;
}

}  // namespace

// --- Party panel

void TZetMenuStatusWindow1::SetupPanel() {
  // The panel's text is drawn only here, and Paint adds only faces. Changed HP or SP show only
  // after SetupPanel runs again.
  Hide();
  Setup(88, 0, 232, 240, false);
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  for (int32_t i = 0; i < members; ++i) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(i);
    if (!hero) continue;
    // Each member owns a band of kMemberRowHeight px, with its three text lines at +8, +24 and
    // +40.
    const int32_t r = kMemberRowHeight * i;
    DrawText(64, r + 8, hero->GetName(), 0, true);
    DrawText(152, r + 8, hero->GetTitle(), 0, true);
    DrawText(64, r + 24, Word(&TZetVocabulary::LevelShort), 1, true);
    DrawText(158, r + 24, Word(&TZetVocabulary::HpShort), 1, true);
    DrawText(158, r + 40, Word(&TZetVocabulary::SpShort), 1, true);
    DrawText(76, r + 24, FormatInt("%2d", hero->Level()), 0, true);
    DrawText(106, r + 24, hero->TopStateName(), hero->TopStateColor(), true);
    // Below the level cap it shows experience against the next level's requirement, each padded to
    // 7 digits. At the cap it shows dashes.
    if (hero->Level() < hero->MaxLevel()) {
      char exp[48];
      std::snprintf(exp, sizeof exp, "%7d/%7d", static_cast<int>(hero->Exp()), static_cast<int>(hero->ExpForNextLevel()));
      DrawText(64, r + 40, exp, 0, true);
    } else {
      DrawText(64, r + 40, "-------/-------", 0, true);
    }
    DrawText(170, r + 24, FormatInt("%4d", hero->Hp), hero->HpColor(), true);
    DrawText(170, r + 40, FormatInt("%4d", hero->Sp), hero->SpColor(), true);
    DrawText(194, r + 24, FormatInt("/%4d", hero->GetMaxHp()), 0, true);
    DrawText(194, r + 40, FormatInt("/%4d", hero->GetMaxSp()), 0, true);
  }
  // The cursor covers the 160 px text column right of the face, 48 px high. PageRows equal to the
  // member count keeps every member on one page.
  LeftMargin = 64;
  ItemWidth = 160;
  CursorHeight = 48;
  RowHeight = kMemberRowHeight;
  PageRows = members;
  ItemCount = members;
}

void TZetMenuStatusWindow1::Paint() {
  TZetWindow::Paint();
  if (!Visible() || !ZetgPartyInfo || !MainDraw || !MainDraw->Board) return;
  // Faces are drawn for at most the first four members.
  const int32_t members = std::min(ZetgPartyInfo->MemberCount(), 4);
  for (int32_t i = 0; i < members; ++i) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(i);
    // A member with a non-zero Row has its face shifted 8 px to the right.
    const int32_t x = X + (hero && hero->Row != 0 ? 12 : 4);
    TGlimmerSheet& face = ZetgPartyInfo->FaceSheet(i);
    // An empty sheet (width 0) is skipped. Faces are drawn after the window paints, so they sit on
    // top of it.
    if (face.Width() > 0) MainDraw->Board->Draw(x, Y + kMemberRowHeight * i + 8, face, face.BoundsRect());
  }
}

// --- Target panel

void TZetMenuStatusWindow2::SetupPanel() {
  // The two 136 px headers stack on the left, and the member list starts at x 136 beside them.
  Header1.Setup(0, 0, 136, 32, false);
  Header2.Setup(0, 32, 136, 32, false);
  Setup(136, 0, 184, 240, false);
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  LeftMargin = 64;
  ItemWidth = 112;
  CursorHeight = 48;
  RowHeight = kMemberRowHeight;
  PageRows = members;
  ItemCount = members;
  Refresh();
}

// Unlike the party panel, text is redrawn on every Refresh, after the base class has redrawn the
// contents.
void TZetMenuStatusWindow2::Refresh() {
  TZetWindow::Refresh();
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  for (int32_t i = 0; i < members; ++i) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(i);
    if (!hero) continue;
    const int32_t r = kMemberRowHeight * i;
    DrawText(64, r + 8, hero->GetName(), 0, true);
    DrawText(64, r + 24, Word(&TZetVocabulary::LevelShort), 1, true);
    DrawText(110, r + 24, Word(&TZetVocabulary::HpShort), 1, true);
    DrawText(110, r + 40, Word(&TZetVocabulary::SpShort), 1, true);
    DrawText(76, r + 24, FormatInt("%2d", hero->Level()), 0, true);
    DrawText(64, r + 40, hero->TopStateName(), hero->TopStateColor(), true);
    DrawText(122, r + 24, FormatInt("%4d", hero->Hp), hero->HpColor(), true);
    DrawText(128, r + 40, FormatInt("%3d", hero->Sp), hero->SpColor(), true);
    DrawText(146, r + 24, FormatInt("/%4d", hero->GetMaxHp()), 0, true);
    DrawText(146, r + 40, FormatInt("/%4d", hero->GetMaxSp()), 0, true);
  }
}

void TZetMenuStatusWindow2::Hide() {
  Header1.Hide();
  Header2.Hide();
  TZetWindow::Hide();
}

void TZetMenuStatusWindow2::Paint() {
  Header1.Paint();
  Header2.Paint();
  TZetWindow::Paint();
  if (!Visible() || !ZetgPartyInfo || !MainDraw || !MainDraw->Board) return;
  const int32_t members = std::min(ZetgPartyInfo->MemberCount(), 4);
  for (int32_t i = 0; i < members; ++i) {
    TGlimmerSheet& face = ZetgPartyInfo->FaceSheet(i);
    if (face.Width() > 0) MainDraw->Board->Draw(X + 8, Y + kMemberRowHeight * i + 8, face, face.BoundsRect());
  }
}

// --- Teleport list and equipment screen

namespace {


// An id of 0 or below, or an unknown id, gives an empty name.
std::string ItemName(int32_t itemId) {
  const TZetItemItem* item = itemId > 0 && ZetItem ? ZetItem->Find(itemId) : nullptr;
  return item ? item->Name : std::string();
}

// Lower 3, higher 2, equal 0.
int32_t CompareStatColour(int32_t now, int32_t before) { return now < before ? 3 : (now > before ? 2 : 0); }

// With TwoWeapons, the second slot is labelled as a weapon instead of a shield.
void DrawSlotLabels(TZetWindow& window, const TZetgPlayerItem* hero) {
  window.DrawText(8, 8, Word(&TZetVocabulary::Weapon), 1, true);
  window.DrawText(8, 24, hero && hero->TwoWeapons ? Word(&TZetVocabulary::Weapon) : Word(&TZetVocabulary::Shield), 1,
                  true);
  window.DrawText(8, 40, Word(&TZetVocabulary::Armor), 1, true);
  window.DrawText(8, 56, Word(&TZetVocabulary::Helmet), 1, true);
  window.DrawText(8, 72, Word(&TZetVocabulary::Accessory), 1, true);
}

// The five slot labels and the names of what the hero wears in them.
void DrawEquipmentList(TZetWindow& window, const TZetgPlayerItem* hero) {
  // Names go 16 px apart to line up with the labels. With no hero, only the labels are drawn.
  DrawSlotLabels(window, hero);
  for (int32_t slot = 0; hero && slot < TZetEquipWindow::kSlots; ++slot)
    window.DrawText(68, 16 * slot + 8, ItemName(hero->EquipmentAt(slot)), 0, true);
}

}  // namespace

// Before snapshots the stats of the current equipment. It must run while no preview is applied, or
// a candidate's stats would become the baseline.
void TZetEquipSubWindow1::Refresh() {
  const TZetgPlayerItem* hero = Owner ? Owner->Hero() : nullptr;
  Before = hero ? std::array<int32_t, 4>{hero->GetAtk(), hero->GetDef(), hero->GetSpi(), hero->GetAgi()}
                : std::array<int32_t, 4>{};
  DrawPreview();
}

// Draws the Before column and, while the owner's candidate list takes input, the current stats
// coloured against it. Because a preview writes the candidate raw into the hero, "now" is the
// candidate's result; for example, before 30 and now 34 is drawn in colour 2.
void TZetEquipSubWindow1::DrawPreview() {
  TZetWindow::Refresh();
  const TZetgPlayerItem* hero = Owner ? Owner->Hero() : nullptr;
  if (!hero) return;
  DrawText(8, 8, hero->GetName(), 0, true);
  std::string (*labels[4])() = {[] { return Word(&TZetVocabulary::Attack); }, [] { return Word(&TZetVocabulary::Defense); },
                                [] { return Word(&TZetVocabulary::Spirit); }, [] { return Word(&TZetVocabulary::Agility); }};
  const std::array<int32_t, 4> now{hero->GetAtk(), hero->GetDef(), hero->GetSpi(), hero->GetAgi()};
  for (int i = 0; i < 4; ++i) {
    const int32_t y = 24 + 16 * i;
    DrawText(8, y, labels[i](), 1, true);
    DrawText(56, y, FormatInt("%4d", Before[static_cast<size_t>(i)]), 0, true);
    DrawText(80, y, "->", 1, true);
    // Owner is non-null here, since hero was found only through it.
    if (Owner->InputEnabled)
      DrawText(92, y, FormatInt("%4d", now[static_cast<size_t>(i)]),
               CompareStatColour(now[static_cast<size_t>(i)], Before[static_cast<size_t>(i)]), true);
  }
}

void TZetEquipSubWindow2::Refresh() {
  TZetWindow::Refresh();
  DrawEquipmentList(*this, Owner ? Owner->Hero() : nullptr);
}

// Teleport list

void TZetTeleportWindow::SetupList() {
  ColumnCount = 2;
  Setup(0, 160, 320, 80, false);
  // Target 0, the escape point, is not listed.
  ItemCount = ZetgTeleport ? std::max(0, ZetgTeleport->Count() - 1) : 0;
  SetInputEnabled(true);
  Refresh();
}

void TZetTeleportWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  // Rows map to entry index + 1, and the row's name is that entry's map name.
  if (!ZetgTeleport || index < 0 || index + 1 >= ZetgTeleport->Count()) return;
  const TZetMapTreeItem* node = MapTree ? MapTree->Find(ZetgTeleport->ItemAt(index + 1).MapId) : nullptr;
  if (node) DrawText(x, y, node->Name, 0, false);
}

// Equipment screen

TZetEquipWindow::TZetEquipWindow() {
  // Both sub-windows reach the hero and the input state through these links.
  ParamWindow.Owner = this;
  SlotWindow.Owner = this;
}

TZetgPlayerItem* TZetEquipWindow::Hero() const {
  return HeroId > 0 && ZetgPlayer ? ZetgPlayer->Find(HeroId) : nullptr;
}

// A new hero starts on slot 0 with no preview. LastPreview -1 makes the first candidate update
// apply a preview.
void TZetEquipWindow::SetupFor(int32_t heroId) {
  HeroId = heroId;
  ColumnCount = 2;
  SelectedSlot = 0;
  Previewing = false;
  LastPreview = -1;
  HelpWindow.Setup(0, 0, 320, 32, false);
  ParamWindow.Setup(0, 32, 124, 96, false);
  ParamWindow.Refresh();
  SlotWindow.Setup(124, 32, 196, 96, false);
  // The slot list always has kSlots rows, one per equipment slot.
  SlotWindow.ItemCount = kSlots;
  SlotWindow.Refresh();
  SlotWindow.SetInputEnabled(true);
  Setup(0, 128, 320, 112, false);
  Refresh();
}

// The cursor returns to the top because the candidate list depends on SelectedSlot. Fixed
// equipment gives an empty list.
void TZetEquipWindow::Refresh() {
  TopRow = 0;
  CursorIndex = 0;
  const TZetgPlayerItem* hero = Hero();
  ItemCount = !hero || hero->FixedEquipment ? 0 : hero->EquipCandidateCount(SelectedSlot);
  TZetWindow::Refresh();
  UpdateHelp();
}

void TZetEquipWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TZetgPlayerItem* hero = Hero();
  const int32_t itemId = hero ? hero->EquipCandidateAt(SelectedSlot, index) : 0;
  if (itemId <= 0) return;
  DrawText(x, y, ItemName(itemId), 0, false);
  DrawText(x + 120, y, FormatInt(": %2d", ZetgPartyInfo ? ZetgPartyInfo->ItemCount(itemId) : 0), 0, false);
}

// While the slot list is active the help shows the held item; otherwise it shows the candidate
// under the cursor.
void TZetEquipWindow::UpdateHelp() {
  const TZetgPlayerItem* hero = Hero();
  int32_t itemId = 0;
  if (hero && SlotWindow.InputEnabled)
    itemId = hero->EquipmentAt(SelectedSlot);
  else if (hero && CursorIndex < ItemCount)
    itemId = hero->EquipCandidateAt(SelectedSlot, CursorIndex);
  const TZetItemItem* item = itemId > 0 && ZetItem ? ZetItem->Find(itemId) : nullptr;
  HelpWindow.SetText(item ? item->Description : std::string());
}

// Acts only during a preview, copying back the slots saved at the slot decision.
void TZetEquipWindow::RestoreSaved() {
  TZetgPlayerItem* hero = Hero();
  if (!hero || !Previewing) return;
  for (int32_t slot = 0; slot < kSlots; ++slot) hero->Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(Saved[static_cast<size_t>(slot)]);
}

void TZetEquipWindow::Hide() {
  // A preview never outlives the screen.
  RestoreSaved();
  Previewing = false;
  HelpWindow.Hide();
  ParamWindow.Hide();
  SlotWindow.Hide();
  TZetWindow::Hide();
}

// TZetEquipWindow::Update order: base update and help, slot window, then preview, slot input and
// candidate input. Each stage returns early so one press is handled once.
void TZetEquipWindow::Update() {
  TZetWindow::Update();
  if (Ready()) UpdateHelp();
  SlotWindow.Update();
  TZetgPlayerItem* hero = Hero();
  if (!hero || !MainInput) return;
  const uint32_t pressed = MainInput->Pressed;
  // 1. The preview of the candidate under the cursor.
  if (InputEnabled && CursorIndex != LastPreview) {
    LastPreview = CursorIndex;
    RestoreSaved();
    hero->SetEquipmentRaw(SelectedSlot, hero->EquipCandidateAt(SelectedSlot, CursorIndex));
    ParamWindow.DrawPreview();
  }
  // 2. The slots.
  if (SlotWindow.InputEnabled && SlotWindow.Ready()) {
    // Moving to another slot rebuilds the candidate list for it.
    if (SlotWindow.CursorIndex != SelectedSlot) {
      SelectedSlot = SlotWindow.CursorIndex;
      Refresh();
    }
    if (pressed & kDecisionBit) {
      const TZetItemItem* held =
          hero->EquipmentAt(SelectedSlot) > 0 && ZetItem ? ZetItem->Find(hero->EquipmentAt(SelectedSlot)) : nullptr;
      // Fixed equipment, a cursed held item or a state lock refuses the change with the buzzer.
      if (hero->FixedEquipment || (held && held->Cursed) || hero->IsEquipLockedByState()) {
        PlaySystemSound(&TZetgSystem::BuzzerSound);
        return;
      }
      PlaySystemSound(&TZetgSystem::DecisionSound);
      // The save has to happen before Previewing is set, because RestoreSaved copies from it.
      for (int32_t slot = 0; slot < kSlots; ++slot) Saved[static_cast<size_t>(slot)] = hero->EquipmentAt(slot);
      Previewing = true;
      SlotWindow.SetInputEnabled(false);
      SetInputEnabled(true);
      LastPreview = -1;
    } else if (pressed & kCancelBit) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      // Hide also undoes any preview.
      Hide();
    } else if (pressed & (kRightBit | kLeftBit)) {
      SwitchMember((pressed & kRightBit) != 0 ? 1 : -1);
    }
    // Returning here stops the candidate list from reacting to the same press.
    return;
  }
  // 3. The candidates.
  if (!InputEnabled || !Ready()) return;
  if (pressed & kDecisionBit) {
    PlaySystemSound(&TZetgSystem::DecisionSound);
    // The candidate is read while the preview is still applied. After the restore, Equip makes the
    // change from the committed equipment.
    const int32_t candidate = hero->EquipCandidateAt(SelectedSlot, CursorIndex);
    SetCursorVisible(false);
    SlotWindow.SetInputEnabled(true);
    RestoreSaved();
    Previewing = false;
    hero->Equip(SelectedSlot, candidate);
    Refresh();
    // ParamWindow.Refresh takes a new Before snapshot after the real equip.
    ParamWindow.Refresh();
    SlotWindow.Refresh();
  } else if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    SetCursorVisible(false);
    SlotWindow.SetInputEnabled(true);
    RestoreSaved();
    Previewing = false;
    Refresh();
    // On cancel, Before is kept and only the stats are redrawn from the restored equipment.
    ParamWindow.DrawPreview();
  }
}

void TZetEquipWindow::SwitchMember(int32_t step) {
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  // With one member or none there is no sound and no switch.
  if (members < 2) return;
  PlaySystemSound(&TZetgSystem::CursorSound);
  if (Scene) Scene->FadeOut(20.0);
  // The next or previous member in party order, wrapping.
  const int32_t position = PartyPosition(HeroId);
  // The double modulo wraps negatives. For example, position 0, step -1 and 4 members give ((-1 %
  // 4) + 4) % 4 = 3. A hero not in the party has position -1, so step 1 lands on member 0.
  HeroId = ZetgPartyInfo->MemberId(((position + step) % members + members) % members);
  LastPreview = -1;
  ParamWindow.Refresh();
  SlotWindow.Refresh();
  Refresh();
  if (Scene) Scene->FadeIn(20.0);
}

void TZetEquipWindow::Paint() {
  TZetWindow::Paint();
  HelpWindow.Paint();
  ParamWindow.Paint();
  SlotWindow.Paint();
}

// --- Status screen

namespace {


// At the level cap, dashes replace the experience figures.
std::string Experience(const TZetgPlayerItem& hero) {
  if (hero.Level() >= hero.MaxLevel()) return "-------/-------";
  char exp[48];
  std::snprintf(exp, sizeof exp, "%7d/%7d", static_cast<int>(hero.Exp()), static_cast<int>(hero.ExpForNextLevel()));
  return exp;
}

}  // namespace

void TZetStatusViewHpWindow::Refresh() {
  TZetWindow::Refresh();
  const TZetgPlayerItem* hero = Owner ? Owner->Hero() : nullptr;
  // The labels are drawn even without a hero, and the values only when there is one.
  DrawText(8, 8, Word(&TZetVocabulary::Hp), 1, true);
  DrawText(8, 24, Word(&TZetVocabulary::Sp), 1, true);
  DrawText(8, 40, Word(&TZetVocabulary::Exp), 1, true);
  if (!hero) return;
  DrawText(74, 8, FormatInt("%4d", hero->Hp), hero->HpColor(), true);
  DrawText(74, 24, FormatInt("%4d", hero->Sp), hero->SpColor(), true);
  DrawText(98, 8, FormatInt("/%7d", hero->GetMaxHp()), 0, true);
  DrawText(98, 24, FormatInt("/%7d", hero->GetMaxSp()), 0, true);
  DrawText(56, 40, Experience(*hero), 0, true);
}

void TZetStatusViewAbirityWindow::Refresh() {
  TZetWindow::Refresh();
  const TZetgPlayerItem* hero = Owner ? Owner->Hero() : nullptr;
  DrawText(8, 8, Word(&TZetVocabulary::Attack), 1, true);
  DrawText(8, 24, Word(&TZetVocabulary::Defense), 1, true);
  DrawText(8, 40, Word(&TZetVocabulary::Spirit), 1, true);
  DrawText(8, 56, Word(&TZetVocabulary::Agility), 1, true);
  if (!hero) return;
  DrawText(74, 8, FormatInt("%4d", hero->GetAtk()), 0, true);
  DrawText(74, 24, FormatInt("%4d", hero->GetDef()), 0, true);
  DrawText(74, 40, FormatInt("%4d", hero->GetSpi()), 0, true);
  DrawText(74, 56, FormatInt("%4d", hero->GetAgi()), 0, true);
}

void TZetStatusViewEquipWindow::Refresh() {
  TZetWindow::Refresh();
  DrawEquipmentList(*this, Owner ? Owner->Hero() : nullptr);
}

// The three blocks read the hero through these links.
TZetStatusViewWindow::TZetStatusViewWindow() {
  HpBlock.Owner = this;
  AbilityBlock.Owner = this;
  EquipBlock.Owner = this;
}

TZetgPlayerItem* TZetStatusViewWindow::Hero() const {
  return HeroId > 0 && ZetgPlayer ? ZetgPlayer->Find(HeroId) : nullptr;
}

// The blocks are set up and refreshed before the main window so their text is ready with the first
// paint.
void TZetStatusViewWindow::SetupFor(int32_t heroId) {
  HeroId = heroId;
  HpBlock.Setup(124, 0, 196, 64, false);
  HpBlock.Refresh();
  AbilityBlock.Setup(124, 64, 196, 80, false);
  AbilityBlock.Refresh();
  EquipBlock.Setup(124, 144, 196, 96, false);
  EquipBlock.Refresh();
  Setup(0, 0, 124, 208, false);
  Refresh();
}

void TZetStatusViewWindow::Hide() {
  HpBlock.Hide();
  AbilityBlock.Hide();
  EquipBlock.Hide();
  TZetWindow::Hide();
}

void TZetStatusViewWindow::Update() {
  TZetWindow::Update();
  HpBlock.Update();
  AbilityBlock.Update();
  EquipBlock.Update();
}

// The left column's text and face are drawn on every Paint from the live hero, not at Refresh. The
// first line's string depends on Row.
void TZetStatusViewWindow::Paint() {
  TZetWindow::Paint();
  HpBlock.Paint();
  AbilityBlock.Paint();
  EquipBlock.Paint();
  const TZetgPlayerItem* hero = Hero();
  if (!Visible() || !hero) return;
  DrawText(92, 8, LoadStr(hero->Row != 0 ? 65261 : 65260), 0, true);
  DrawText(8, 56, LoadStr(65254), 1, true);
  DrawText(44, 72, hero->GetName(), 0, true);
  DrawText(8, 88, LoadStr(65255), 1, true);
  // The class name is drawn only for a positive id that ZetJob finds.
  if (hero->ClassId() > 0) {
    const TZetJobItem* job = ZetJob ? ZetJob->Find(hero->ClassId()) : nullptr;
    if (job) DrawText(44, 104, job->Name, 0, true);
  }
  DrawText(8, 120, LoadStr(65256), 1, true);
  DrawText(44, 136, hero->GetTitle(), 0, true);
  DrawText(8, 152, LoadStr(65257), 1, true);
  DrawText(44, 168, hero->TopStateName(), hero->TopStateColor(), true);
  DrawText(8, 184, Word(&TZetVocabulary::Level), 1, true);
  DrawText(74, 184, FormatInt("%2d", hero->Level()), 0, true);
  // A face is drawn only when the hero holds a party position.
  const int32_t position = PartyPosition(HeroId);
  if (position >= 0 && MainDraw && MainDraw->Board) {
    TGlimmerSheet& face = ZetgPartyInfo->FaceSheet(position);
    if (face.Width() > 0) MainDraw->Board->Draw(X + 8, Y + 8, face, face.BoundsRect());
  }
}

// --- Order screen

void TZetSortWindow::SetupOrder() {
  // Done stays false until the new order is applied or the screen is left with nothing picked.
  Done = false;
  ConfirmWindow.Hide();
  NewOrderWindow.Setup(164, 48, 88, 80, false);
  Setup(68, 48, 88, 80, false);
  ResetPicks();
}

// Remaining starts as the current member ids in party order. NewOrder and PickedFrom start empty,
// and ItemCount stays at the member count.
void TZetSortWindow::ResetPicks() {
  Picked = 0;
  Remaining.clear();
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  for (int32_t i = 0; i < members; ++i) Remaining.push_back(ZetgPartyInfo->MemberId(i));
  NewOrder.clear();
  PickedFrom.clear();
  ItemCount = members;
  SetIndex(0);
  SetInputEnabled(true);
  DrawNames();
}

void TZetSortWindow::DrawNames() {
  const auto name = [](int32_t heroId) {
    const TZetgPlayerItem* hero = heroId > 0 && ZetgPlayer ? ZetgPlayer->Find(heroId) : nullptr;
    return hero ? hero->GetName() : std::string();
  };
  Refresh();
  // Picked entries are zero and leave a blank row, so the remaining names keep their rows.
  for (size_t i = 0; i < Remaining.size(); ++i)
    if (Remaining[i] > 0) DrawText(8, 16 * static_cast<int32_t>(i) + 8, name(Remaining[i]), 0, true);
  NewOrderWindow.Refresh();
  for (size_t i = 0; i < NewOrder.size(); ++i)
    NewOrderWindow.DrawText(8, 16 * static_cast<int32_t>(i) + 8, name(NewOrder[i]), 0, true);
}

void TZetSortWindow::Hide() {
  NewOrderWindow.Hide();
  ConfirmWindow.Hide();
  TZetWindow::Hide();
}

void TZetSortWindow::Update() {
  TZetWindow::Update();
  if (!MainInput) return;
  const uint32_t pressed = MainInput->Pressed;
  // While the confirmation is open it takes all input, and the list does not move.
  if (ConfirmWindow.InputEnabled) {
    ConfirmWindow.Update();
    if (!ConfirmWindow.Ready()) return;
    // Decision on choice 0 applies the order. Every member is removed, then the members are added
    // back in NewOrder.
    if ((pressed & kDecisionBit) && ConfirmWindow.CursorIndex == 0) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      if (ZetgPartyInfo) {
        // Removing from the last position to the first keeps each MemberId(i) valid as members
        // drop out.
        for (int32_t i = ZetgPartyInfo->MemberCount() - 1; i >= 0; --i)
          ZetgPartyInfo->RemoveMember(ZetgPartyInfo->MemberId(i));
        for (const int32_t heroId : NewOrder) ZetgPartyInfo->AddMember(heroId);
      }
      if (ZetgParty) ZetgParty->RefreshGraphic();
      Done = true;
    } else if (pressed & (kDecisionBit | kCancelBit)) {
      PlaySystemSound(&TZetgSystem::CancelSound);
      ConfirmWindow.Hide();
      ResetPicks();
    }
    return;
  }
  if (!InputEnabled || !Ready()) return;
  if (pressed & kDecisionBit) {
    const size_t position = static_cast<size_t>(CursorIndex);
    // A blank row or a position past the list gives the buzzer.
    if (position >= Remaining.size() || Remaining[position] == 0) {
      PlaySystemSound(&TZetgSystem::BuzzerSound);
      return;
    }
    PlaySystemSound(&TZetgSystem::DecisionSound);
    NewOrder.push_back(Remaining[position]);
    PickedFrom.push_back(CursorIndex);
    // Zero marks the row as taken without shifting the others.
    Remaining[position] = 0;
    ++Picked;
    DrawNames();
    // Once every member is picked, the cursor hides and the yes/no box opens.
    if (Picked == static_cast<int32_t>(Remaining.size())) {
      SetCursorVisible(false);
      ConfirmWindow.Setup(120, 144, 80, 48, false);
      ConfirmWindow.DrawText(8, 8, LoadStr(65258), 0, true);
      ConfirmWindow.DrawText(8, 24, LoadStr(65259), 0, true);
      ConfirmWindow.SetInputEnabled(true);
    }
  } else if (pressed & kCancelBit) {
    // Cancel with nothing picked leaves the screen, without a sound.
    if (Picked == 0) {
      Done = true;
      return;
    }
    PlaySystemSound(&TZetgSystem::CancelSound);
    // Undoing the last pick puts the id back on the row it came from, taken from the top of
    // PickedFrom.
    Remaining[static_cast<size_t>(PickedFrom.back())] = NewOrder.back();
    NewOrder.pop_back();
    PickedFrom.pop_back();
    --Picked;
    DrawNames();
  }
}

void TZetSortWindow::Paint() {
  TZetWindow::Paint();
  NewOrderWindow.Paint();
  ConfirmWindow.Paint();
}

// --- End question

void TZetEndWindow::SetupQuestion() {
  const std::string question = Word(&TZetVocabulary::EndGameQuestion);
  const std::string yes = Word(&TZetVocabulary::Yes);
  const std::string no = Word(&TZetVocabulary::No);
  // Centred on x 160. For example, a 20-byte question gives width 136 and x 92.
  const int32_t w = CentredWidth(question.size());
  QuestionWindow.Setup(160 - w / 2, 72, w, 32, false);
  QuestionWindow.DrawText(8, 8, question, 0, true);
  // The choice box is sized to the longer of the two answers.
  const int32_t v = CentredWidth(std::max(yes.size(), no.size()));
  Setup(160 - v / 2, 120, v, 48, false);
  DrawText(8, 8, yes, 0, true);
  DrawText(8, 24, no, 0, true);
  SetInputEnabled(true);
}

void TZetEndWindow::Hide() {
  QuestionWindow.Hide();
  TZetWindow::Hide();
}

// The question window updates before the choice window.
void TZetEndWindow::Update() {
  QuestionWindow.Update();
  TZetWindow::Update();
}

void TZetEndWindow::Paint() {
  QuestionWindow.Paint();
  TZetWindow::Paint();
}

}  // namespace kestrel
