/*
 * Runs the screen on which a hero's name is typed, one byte or one two-byte piece at a time, from
 * a grid of two character pages. The scene owns three windows: a face window, a name view that
 * holds the name typed so far, and a character grid that moves its cursor on the arrows. Each
 * frame, Update starts the scene on its first call, lets the windows update, and then handles
 * Decision (append, switch page or OK) and Cancel (drop the last piece). Decision on OK writes the
 * name to the hero and hands control back to the field scene.
 */
#include "scenes/ZS_Name.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/RuntimeData.h"
#include "graphics/GR_System.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/CodePage.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"

namespace kestrel {

TZetNameScene* NameScene = nullptr;

namespace {

// The scene id that Leave hands control to.
constexpr uint8_t kSceneField = 0;

// Two pages of 9 rows of 10 cells; null marks the right half of a wide cell.
constexpr std::array<const char*, 2 * kNameGridRows * kNameGridColumns> kNameCharacterTable = {
    // Page 0
    "A", "B", "C", "D", "E", "a", "b", "c", "d", "e",  //
    "F", "G", "H", "I", "J", "f", "g", "h", "i", "j",  //
    "K", "L", "M", "N", "O", "k", "l", "m", "n", "o",  //
    "P", "Q", "R", "S", "T", "p", "q", "r", "s", "t",  //
    "U", "V", "W", "X", "Y", "u", "v", "w", "x", "y",  //
    "Z", " ", " ", " ", " ", "z", " ", " ", " ", " ",  //
    "0", "1", "2", "3", "4", "\xE9", "\xE8", "\xEA", "\xEB", "\xE0",  //
    "5", "6", "7", "8", "9", "\xE2", "\xE4", "\xE7", "\xEF", "\xEE",  //
    " ", " ", " ", " ", " ", " ", "<Spec>", nullptr, "< OK >", nullptr,  //
    // Page 1
    "!", "?", ",", ".", "/", "$F", "$G", "$H", "$I", "$J",  //
    ":", ";", "(", ")", "@", "$K", "$L", "$M", "$N", " ",  //
    "[", "]", "{", "}", "*", "$O", "$P", "$Q", "$R", "$S",  //
    "+", "-", "^", "%", "#", "$T", "$U", "$V", "$W", "$X",  //
    "`", "~", "\"", "'", "=", "$Y", "$Z", " ", " ", " ",  //
    "&", "|", "_", "\\", " ", "$C", "$o", "$a", "$b", "$c",  //
    "$s", "$t", "$u", "$v", " ", "$D", "$E", "$p", "$q", "$r",  //
    "$w", "$x", "$y", "$z", " ", "\xE2", "\xE4", "\xE7", "\xEF", "\xEE",  //
    " ", " ", " ", " ", " ", " ", "<Norm>", nullptr, "< OK >", nullptr,  //
};

// False both for the right half of a wide cell and for any position outside the grid.
bool HasEntry(int32_t page, int32_t row, int32_t column) { return NameCharacterAt(page, row, column).has_value(); }

// Columns 5 to 9 sit 6 pixels further right than the left block: column 4 starts at 104, column 5
// at 134.
int32_t CellLeft(int32_t column) { return column < 5 ? 24 * column + 8 : 24 * column + 14; }

void ClearAndPresent() {
  if (MainDraw && MainDraw->Board) {
    MainDraw->Board->Clear();
    MainDraw->Flip();
  }
}

}  // namespace

// Only two pages exist; any other page, and any row or column off the 9 by 10 grid, yields no
// entry.
std::optional<std::string> NameCharacterAt(int32_t page, int32_t row, int32_t column) {
  if (page < 0 || page > 1 || row < 0 || row >= kNameGridRows || column < 0 || column >= kNameGridColumns)
    return std::nullopt;
  // Each page holds 90 entries in row-major order, so page 1, row 8, column 6 is index 90 + 80 + 6
  // = 176, the "<Norm>" cell.
  const char* entry = kNameCharacterTable[static_cast<size_t>(page * 90 + row * 10 + column)];
  if (entry == nullptr) return std::nullopt;
  return std::string(entry);
}

// The byte length of the name's last piece: a "$letter" glyph, a two-byte
// character of the code page in use (a hero's name may hold them), or one byte.
size_t LastNamePieceLength(const std::string& name) {
  size_t last = 0;
  // The scan walks forward from the start, so a trail byte is never taken for a lead byte. For
  // "Ab$F" the steps are A (1 byte), b (1 byte), then "$F" (2 bytes), so the result is 2.
  for (size_t i = 0; i < name.size(); i += last) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const bool pair = i + 1 < name.size() &&
                      ((byte == '$' && std::isalpha(static_cast<unsigned char>(name[i + 1]))) || platform::IsLeadByte(byte));
    last = pair ? 2 : 1;
  }
  return last;
}

// --- Name view

void TZetNameViewWindow::Setup() {
  TZetWindow::Setup(96, 40, 192, 32, false);
  SetCursorVisible(true);
  LeftMargin = 48;
  TopMargin = 8;
  ItemWidth = 12;
  CursorHeight = 16;
  ItemCount = 1;
  Name.clear();
}

void TZetNameViewWindow::Refresh() {
  TZetWindow::Refresh();
  // The name is drawn two bytes to a 16-pixel cell, and at most six cells (twelve bytes) are
  // drawn.
  for (size_t i = 0; i < 6 && 2 * i < Name.size(); ++i)
    DrawText(48 + 16 * static_cast<int32_t>(i), 8, Name.substr(2 * i, 2), 0, true);
}

void TZetNameViewWindow::SetName(const std::string& text) {
  Name = text;
  // A long name from elsewhere keeps the box inside the window's six cells.
  LeftMargin = static_cast<int32_t>(std::min<size_t>(Name.size() / 2, 6)) * 16 + 48;
  Refresh();
}

// --- Character grid

void TZetNameInputWindow::Setup() {
  TZetWindow::Setup(32, 72, 256, 160, false);
  SetInputEnabled(true);
  LeftMargin = 8;
  TopMargin = 8;
  ItemWidth = 12;
  CursorHeight = 16;
  ItemCount = 1;
  GridX = 0;
  GridY = 0;
  Page = 0;
}

void TZetNameInputWindow::Refresh() {
  TZetWindow::Refresh();
  for (int32_t i = 0; i < kNameGridRows; ++i)
    for (int32_t j = 0; j < kNameGridColumns; ++j)
      if (const auto entry = NameCharacterAt(Page, i, j)) DrawText(CellLeft(j), 16 * i + 8, *entry, 0, true);
}

void TZetNameInputWindow::SetPage(int32_t page) {
  Page = page;
  Refresh();
}

void TZetNameInputWindow::MoveCursorTo(int32_t x, int32_t y) {
  GridX = x;
  GridY = y;
  // The item is redrawn before the margins move and again after, so both the old cursor position
  // and the new one are repainted.
  RedrawItem(0, false);
  LeftMargin = CellLeft(x);
  TopMargin = 16 * y + 8;
  const auto entry = NameCharacterAt(Page, y, x);
  // Cells whose entry starts with '<' span two columns, so the box is 36 wide over them and 12
  // over any other cell.
  ItemWidth = entry && !entry->empty() && (*entry)[0] == '<' ? 36 : 12;
  CursorIndex = 0;
  BlinkCounter = 0;
  RedrawItem(0, false);
}

void TZetNameInputWindow::Update() {
  // 1.
  TZetWindow::Update();
  if (!MainInput) return;
  // 2.
  const uint32_t repeat = MainInput->Repeat;
  int32_t x = GridX, y = GridY;
  // The moves wrap around the grid: Up from row 0 gives (0 + 9 - 1) % 9 = 8, and Right from column
  // 9 gives column 0.
  if (repeat & kDownBit) y = (y + 1) % kNameGridRows;
  if (repeat & kUpBit) y = (y + kNameGridRows - 1) % kNameGridRows;
  if (repeat & kRightBit) x = (x + 1) % kNameGridColumns;
  if (repeat & kLeftBit) x = (x + kNameGridColumns - 1) % kNameGridColumns;
  // 3. Off the right half of a wide cell.
  if (!HasEntry(Page, y, x)) {
    if (repeat & kRightBit) x = (x + 1) % kNameGridColumns;
    if (repeat & kLeftBit) x = (x + kNameGridColumns - 1) % kNameGridColumns;
    if (!HasEntry(Page, y, x)) x = (x + kNameGridColumns - 1) % kNameGridColumns;
  }
  // 4.
  if (x == GridX && y == GridY) return;
  PlaySystemSound(&TZetgSystem::CursorSound);
  MoveCursorTo(x, y);
}

// --- Scene

TZetNameScene::TZetNameScene() {
  FaceSheet.SetSize(kFaceSize, kFaceSize);
  FaceSheet.Transparent = true;
  Reset();
}

void TZetNameScene::Reset() {
  TZetScene::Reset();
  Started = false;
  FaceWindow.Hide();
  NameView.Hide();
  CharacterGrid.Hide();
  FaceSheet.Clear();
  HeroId = 0;
  Page = 0;
  ShowCurrentName = false;
}

void TZetNameScene::ArmNameInput(int32_t heroId, int32_t page, bool showCurrentName) {
  HeroId = heroId;
  // Any page other than 0 opens the second page.
  Page = page == 0 ? 0 : 1;
  ShowCurrentName = showCurrentName;
}

void TZetNameScene::Start() {
  // 1. A hero that does not exist raises here.
  TZetgPlayerItem& hero = LiveHero(HeroId);
  // 2.
  const std::string faceName = hero.FaceName();
  if (!faceName.empty()) {
    // A face index from a damaged save is bounded as the save screen bounds it.
    const int32_t index = std::clamp(hero.FaceIndex(), 0, 4 * 1024);
    FaceSheet.LoadFromFileAt(FindImageFile("FaceSet", faceName),
                             TPoint{(index % 4) * kFaceSize, (index / 4) * kFaceSize}, true);
  }
  // 3.
  ClearAndPresent();
  // 4.
  Started = true;
  // 5.
  FaceWindow.Setup(32, 8, 64, 64, false);
  NameView.Setup();
  CharacterGrid.Setup();
  CharacterGrid.SetPage(Page);
  // 6.
  NameView.SetName(ShowCurrentName ? hero.GetName() : std::string());
  // 7.
  FadeIn(20.0);
}

void TZetNameScene::Leave() {
  FadeOut(20.0);
  ClearAndPresent();
  Reset();
  SetSceneId(kSceneField);
}

void TZetNameScene::Update() {
  // 1.
  if (!Started) Start();
  // 2.
  FaceWindow.Update();
  NameView.Update();
  CharacterGrid.Update();
  if (!MainInput) return;
  const uint32_t pressed = MainInput->Pressed;
  // 3.
  if (pressed & kDecisionBit) {
    const int32_t x = CharacterGrid.GridX, y = CharacterGrid.GridY;
    // The OK and page cells are matched by position, and the same positions hold them on both
    // pages.
    if (x == kNameOkCellX && y == kNameOkCellY) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      TZetgPlayerItem& hero = LiveHero(HeroId);
      // An empty name is not stored; the hero's current name is put back into the view and the
      // scene stays open.
      if (!NameView.Name.empty()) {
        hero.SetName(NameView.Name);
        Leave();
        return;
      }
      NameView.SetName(hero.GetName());
    } else if (x == kNamePageCellX && y == kNamePageCellY) {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      Page = 1 - Page;
      CharacterGrid.SetPage(Page);
    } else if (NameView.Name.size() > kMaxNameToAppend) {
      PlaySystemSound(&TZetgSystem::BuzzerSound);
    } else {
      PlaySystemSound(&TZetgSystem::DecisionSound);
      NameView.SetName(NameView.Name + NameCharacterAt(CharacterGrid.Page, y, x).value_or(std::string()));
      // The cursor jumps to OK only when the name reaches exactly 12 bytes; an 11-byte name leaves
      // it in place.
      if (NameView.Name.size() == kFullName) CharacterGrid.MoveCursorTo(kNameOkCellX, kNameOkCellY);
    }
  }
  // 4. Cancel takes back the last piece typed, a glyph whole.
  if (pressed & kCancelBit) {
    PlaySystemSound(&TZetgSystem::CancelSound);
    const std::string& name = NameView.Name;
    // For "Ab$F" the glyph "$F" is dropped whole, leaving "Ab".
    if (!name.empty()) NameView.SetName(name.substr(0, name.size() - LastNamePieceLength(name)));
  }
}

void TZetNameScene::Draw() {
  if (!Started || !MainDraw || !MainDraw->Board) return;
  TGlimmerBoard& board = *MainDraw->Board;
  TZetSystemGraphic* graphic = ZetgSystem ? ZetgSystem->SystemGraphic() : nullptr;
  board.FillRect(TRect{0, 0, kBoardWidth, kBoardHeight}, graphic ? graphic->BackColor() : 0);
  FaceWindow.Paint();
  NameView.Paint();
  CharacterGrid.Paint();
  // The 48-pixel face sits 8 pixels inside the 64-pixel face window, which starts at (32, 8).
  board.Draw(40, 16, FaceSheet, FaceSheet.BoundsRect());
}

}  // namespace kestrel
