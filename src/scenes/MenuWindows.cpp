#include "scenes/MenuWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/ZD_Vocabulary.h"
#include "graphics/GlimmerDraw.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"

namespace kestrel {

namespace {

std::string Formatted(const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

std::string Word(std::string TZetVocabulary::*field) { return ZetVocabulary ? ZetVocabulary->*field : std::string(); }

int32_t CentredWidth(size_t bytes) { return static_cast<int32_t>(std::min<size_t>(6 * bytes + 16, 320)); }

}  // namespace

// --- Party panel

void TZetMenuStatusWindow1::SetupPanel() {
  Hide();
  Setup(88, 0, 232, 240, false);
  const int32_t members = ZetgPartyInfo ? ZetgPartyInfo->MemberCount() : 0;
  for (int32_t i = 0; i < members; ++i) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(i);
    if (!hero) continue;
    const int32_t r = kMemberRowHeight * i;
    DrawText(64, r + 8, hero->GetName(), 0, true);
    DrawText(152, r + 8, hero->GetTitle(), 0, true);
    DrawText(64, r + 24, Word(&TZetVocabulary::LevelShort), 1, true);
    DrawText(158, r + 24, Word(&TZetVocabulary::HpShort), 1, true);
    DrawText(158, r + 40, Word(&TZetVocabulary::SpShort), 1, true);
    DrawText(76, r + 24, Formatted("%2d", hero->Level()), 0, true);
    DrawText(106, r + 24, hero->TopStateName(), hero->TopStateColor(), true);
    if (hero->Level() < hero->MaxLevel()) {
      char exp[48];
      std::snprintf(exp, sizeof exp, "%7d/%7d", static_cast<int>(hero->Exp()), static_cast<int>(hero->ExpForNextLevel()));
      DrawText(64, r + 40, exp, 0, true);
    } else {
      DrawText(64, r + 40, "-------/-------", 0, true);
    }
    DrawText(170, r + 24, Formatted("%4d", hero->Hp), hero->HpColor(), true);
    DrawText(170, r + 40, Formatted("%4d", hero->Sp), hero->SpColor(), true);
    DrawText(194, r + 24, Formatted("/%4d", hero->GetMaxHp()), 0, true);
    DrawText(194, r + 40, Formatted("/%4d", hero->GetMaxSp()), 0, true);
  }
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
  const int32_t members = std::min(ZetgPartyInfo->MemberCount(), 4);
  for (int32_t i = 0; i < members; ++i) {
    const TZetgPlayerItem* hero = ZetgPartyInfo->Member(i);
    const int32_t x = X + (hero && hero->Row != 0 ? 12 : 4);
    TGlimmerSheet& face = ZetgPartyInfo->FaceSheet(i);
    if (face.Width() > 0) MainDraw->Board->Draw(x, Y + kMemberRowHeight * i + 8, face, face.BoundsRect());
  }
}

// --- Target panel

void TZetMenuStatusWindow2::SetupPanel() {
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
    DrawText(76, r + 24, Formatted("%2d", hero->Level()), 0, true);
    DrawText(64, r + 40, hero->TopStateName(), hero->TopStateColor(), true);
    DrawText(122, r + 24, Formatted("%4d", hero->Hp), hero->HpColor(), true);
    DrawText(128, r + 40, Formatted("%3d", hero->Sp), hero->SpColor(), true);
    DrawText(146, r + 24, Formatted("/%4d", hero->GetMaxHp()), 0, true);
    DrawText(146, r + 40, Formatted("/%4d", hero->GetMaxSp()), 0, true);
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

// --- End question

void TZetEndWindow::SetupQuestion() {
  const std::string question = Word(&TZetVocabulary::EndGameQuestion);
  const std::string yes = Word(&TZetVocabulary::Yes);
  const std::string no = Word(&TZetVocabulary::No);
  const int32_t w = CentredWidth(question.size());
  QuestionWindow.Setup(160 - w / 2, 72, w, 32, false);
  QuestionWindow.DrawText(8, 8, question, 0, true);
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

void TZetEndWindow::Update() {
  QuestionWindow.Update();
  TZetWindow::Update();
}

void TZetEndWindow::Paint() {
  QuestionWindow.Paint();
  TZetWindow::Paint();
}

}  // namespace kestrel
