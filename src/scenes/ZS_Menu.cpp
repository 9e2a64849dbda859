#include "scenes/ZS_Menu.h"

#include <string>

#include "data/DataBaseObj.h"
#include "data/ZD_System.h"
#include "data/ZD_Vocabulary.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "scenes/ZS_SaveFile.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetMenuScene* MenuScene = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneSaveFile = 5;
constexpr uint32_t kDecisionBit = 0x10;
constexpr uint32_t kCancelBit = 0x20;

int32_t Members() { return ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0; }

void Play(const TZetSound& (TZetgSystem::*which)() const) {
  if (ZetgSystem) ZetgSystem->PlaySound((ZetgSystem->*which)());
}

uint32_t Pressed() { return MainInput ? MainInput->Pressed : 0; }

void FillBackColour() {
  if (!MainDraw || !MainDraw->Board) return;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  MainDraw->Board->FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, graphic ? graphic->BackColor() : 0);
}

}  // namespace

TZetMenuScene::TZetMenuScene() { Reset(); }

void TZetMenuScene::Reset() {
  TZetScene::Reset();
  Started = false;
  SelectingFor = 0;
  CommandWindow.Hide();
  GoldWindow.Hide();
  PartyPanel.Hide();
  EndWindow.Hide();
}

int32_t TZetMenuScene::CommandCount() const {
  return ZetSystem ? std::max(0, std::min<int32_t>(ZetSystem->MenuCommandCount, 64)) : 0;
}

int32_t TZetMenuScene::CommandAt(int32_t row) const {
  return row < CommandCount() && ZetSystem ? ZetSystem->MenuCommand(row) : 0;
}

bool TZetMenuScene::CommandEnabled(int32_t kind) const {
  switch (kind) {
    case kSave: return ZetgSystem && ZetgSystem->SaveAllowed;
    case kOrder: return Members() >= 2;
    case kWaitMode: return true;
    case kItem:
    case kSkill:
    case kEquip:
    case kStatus:
    case kRow: return Members() > 0;
    default: return false;
  }
}

void TZetMenuScene::DrawCommands() {
  const TZetVocabulary* words = ZetVocabulary;
  const auto text = [&](int32_t kind) -> std::string {
    if (!words) return {};
    switch (kind) {
      case kItem: return words->ItemCommand;
      case kSkill: return words->SkillCommand;
      case kEquip: return words->EquipCommand;
      case kSave: return words->SaveCommand;
      case kStatus: return words->StatusCommand;
      case kRow: return words->RowCommand;
      case kOrder: return words->OrderCommand;
      case kWaitMode: return ZetgSystem && ZetgSystem->BattleWaitMode ? words->WaitOn : words->WaitOff;
      default: return {};
    }
  };
  const int32_t count = CommandCount();
  for (int32_t row = 0; row < count; ++row) {
    const int32_t kind = CommandAt(row);
    if (kind < kItem || kind > kWaitMode) continue;
    CommandWindow.DrawText(8, 16 * row + 8, text(kind), CommandEnabled(kind) ? 0 : 3, true);
  }
  CommandWindow.DrawText(8, 16 * count + 8, words ? words->EndGameCommand : std::string(), 0, true);
  CommandWindow.SetInputEnabled(true);
}

void TZetMenuScene::Start() {
  // 1.
  Reset();
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  // 2.
  State = kMain;
  Started = true;
  // 3.-4.
  const int32_t count = CommandCount();
  CommandWindow.Setup(0, 0, 88, 16 * (count + 1) + 16, false);
  CommandWindow.ItemCount = count + 1;
  GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
  PartyPanel.SetupPanel();
  // 5.
  DrawCommands();
  CommandWindow.SetIndex(0);
  if (SaveFileScene) SaveFileScene->ReturnToMenu = false;
  // 6.
  FadeIn(20.0);
}

void TZetMenuScene::OpenSubScreen(uint8_t state) {
  FadeOut(20.0);
  FillBackColour();
  if (MainDraw) MainDraw->Flip();
  State = state;
  if (state == kEndQuestion) EndWindow.SetupQuestion();
  FadeIn(20.0);
}

void TZetMenuScene::BackToMain() {
  FadeOut(20.0);
  State = kMain;
  EndWindow.Hide();
  PartyPanel.SetupPanel();
  CommandWindow.SetInputEnabled(true);
  FadeIn(20.0);
}

void TZetMenuScene::Leave(double step) {
  FadeOut(step);
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
  Reset();
  SetSceneId(kSceneField);
}

void TZetMenuScene::ChangeRow(int32_t member) {
  TZetgPlayerItem* hero = ZetgPartyInfo ? ZetgPartyInfo->Member(member) : nullptr;
  if (!hero) return;
  int32_t front = 0;
  for (int32_t i = 0; i < Members(); ++i)
    if (const TZetgPlayerItem* other = ZetgPartyInfo->Member(i); other && other->Row == 0) ++front;
  // At least one member always stays in the front row.
  hero->Row = front > 1 ? (hero->Row == 0 ? 1 : 0) : 0;
  hero->RequestedRow = hero->Row;
  PartyPanel.SetupPanel();
}

void TZetMenuScene::UpdateMain() {
  CommandWindow.Update();
  PartyPanel.Update();
  if (PartyPanel.InputEnabled) {
    UpdateMemberPick();
    return;
  }
  if (!CommandWindow.InputEnabled || !CommandWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kCancelBit) {
    Play(&TZetgSystem::CancelSound);
    Leave();
    return;
  }
  if ((pressed & kDecisionBit) == 0) return;
  const int32_t row = CommandWindow.CursorIndex;
  if (row == CommandCount()) {
    Play(&TZetgSystem::DecisionSound);
    OpenSubScreen(kEndQuestion);
    return;
  }
  const int32_t kind = CommandAt(row);
  switch (kind) {
    case kSave:
      if (!CommandEnabled(kSave)) {
        Play(&TZetgSystem::BuzzerSound);
        return;
      }
      Play(&TZetgSystem::DecisionSound);
      Leave();
      SetSceneId(kSceneSaveFile);
      if (SaveFileScene) {
        SaveFileScene->SaveMode = true;
        SaveFileScene->ReturnToMenu = true;
      }
      return;
    case kWaitMode:
      Play(&TZetgSystem::DecisionSound);
      if (ZetgSystem) ZetgSystem->BattleWaitMode = !ZetgSystem->BattleWaitMode;
      CommandWindow.Refresh();
      DrawCommands();
      return;
    case kRow:
      if (!CommandEnabled(kind)) {
        Play(&TZetgSystem::BuzzerSound);
        return;
      }
      Play(&TZetgSystem::DecisionSound);
      CommandWindow.SetInputEnabled(false);
      PartyPanel.SetInputEnabled(true);
      PartyPanel.SetIndex(0);
      SelectingFor = kind;
      return;
    case kItem:
    case kSkill:
    case kEquip:
    case kStatus:
    case kOrder:
      // Their screens are not part of the program yet.
      Play(&TZetgSystem::BuzzerSound);
      return;
    default:
      return;
  }
}

void TZetMenuScene::UpdateMemberPick() {
  if (!PartyPanel.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    Play(&TZetgSystem::DecisionSound);
    if (SelectingFor == kRow) ChangeRow(PartyPanel.CursorIndex);
  } else if (pressed & kCancelBit) {
    Play(&TZetgSystem::CancelSound);
  } else {
    return;
  }
  SelectingFor = 0;
  PartyPanel.SetCursorVisible(false);
  CommandWindow.SetInputEnabled(true);
}

void TZetMenuScene::UpdateEndQuestion() {
  EndWindow.Update();
  if (!EndWindow.Ready()) return;
  const uint32_t pressed = Pressed();
  if (pressed & kDecisionBit) {
    Play(&TZetgSystem::DecisionSound);
    if (EndWindow.CursorIndex == 0) {
      if (ZetgSystem) ZetgSystem->FadeOutMusic(400);
      Leave(4.0);
      // A soft reset back to the title.
      if (MainDraw) MainDraw->Reset();
      return;
    }
    BackToMain();
  } else if (pressed & kCancelBit) {
    Play(&TZetgSystem::CancelSound);
    BackToMain();
  }
}

void TZetMenuScene::Update() {
  if (!Started) {
    Start();
    return;
  }
  switch (State) {
    case kMain: UpdateMain(); break;
    case kEndQuestion: UpdateEndQuestion(); break;
    default: break;
  }
}

void TZetMenuScene::Draw() {
  if (!Started) return;
  FillBackColour();
  switch (State) {
    case kMain:
      CommandWindow.Paint();
      GoldWindow.Paint();
      PartyPanel.Paint();
      break;
    case kEndQuestion: EndWindow.Paint(); break;
    default: break;
  }
}

}  // namespace kestrel
