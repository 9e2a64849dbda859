// The name input scene (scene id 4): the hero's face, the name being typed
// and a grid of two pages of characters with a page cell and an OK cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/GlimmerSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "world/ZGD_ScripterShop.h"

namespace kestrel {

// The grid's size and its two special cells (by position, on both pages).
inline constexpr int32_t kNameGridColumns = 10;
inline constexpr int32_t kNameGridRows = 9;
inline constexpr int32_t kNamePageCellX = 6, kNamePageCellY = 8;
inline constexpr int32_t kNameOkCellX = 8, kNameOkCellY = 8;

// The entry of a grid cell: its bytes, or nothing for the right half of a
// wide cell. Positions outside the grid have no entry.
std::optional<std::string> NameCharacterAt(int32_t page, int32_t row, int32_t column);

// The name typed so far, two bytes to a 16-pixel cell, with a cursor box after the last pair.
class TZetNameViewWindow : public TZetWindow {
 public:
  void Setup();
  void Refresh() override;
  // Shows a name and moves the cursor box after its last complete pair of bytes.
  void SetName(const std::string& text);

  std::string Name;
};

// The character grid with its cursor box.
class TZetNameInputWindow : public TZetWindow {
 public:
  void Setup();
  void Refresh() override;
  // The arrows move over the grid (wrapping, skipping the right halves of wide cells).
  void Update() override;
  // Shows a page; the cursor stays where it is.
  void SetPage(int32_t page);
  // Puts the cursor box over a cell.
  void MoveCursorTo(int32_t x, int32_t y);

  int32_t GridX = 0;  // column 0..9
  int32_t GridY = 0;  // row 0..8
  int32_t Page = 0;   // 0 or 1
};

// The screen on which the player types a hero's name.
class TZetNameScene : public TZetScene, public TZetgNameCall {
 public:
  static constexpr int32_t kFaceSize = 48;
  static constexpr size_t kMaxNameToAppend = 10;  // bytes; a longer name takes nothing more
  static constexpr size_t kFullName = 12;         // bytes; the cursor then jumps to OK

  TZetNameScene();

  // Not started, windows hidden, face cleared, hero, page and flag 0.
  void Reset() override;
  // One frame: Start on the first, the windows, then Decision and Cancel.
  void Update() override;
  void Draw() override;
  // The name input command's set-up.
  void ArmNameInput(int32_t heroId, int32_t page, bool showCurrentName) override;

  void Start();
  void Leave();

  bool Started = false;
  TZetWindow FaceWindow;
  TZetNameViewWindow NameView;
  TZetNameInputWindow CharacterGrid;
  TGlimmerSheet FaceSheet;
  int32_t HeroId = 0;
  int32_t Page = 0;
  bool ShowCurrentName = false;
};

// The byte length of the last piece of a name: a "$" glyph escape is two
// bytes, any other character one; 0 for an empty name.
size_t LastNamePieceLength(const std::string& name);

// The program's name input scene.
extern TZetNameScene* NameScene;

}  // namespace kestrel
