/*
 * Battle settings records (per-hero battle animation options, the battle command list and the
 * battle system's fields) and the formulas that place heroes and monsters on screen. A position
 * comes from a formation kind c, a layout f, an optional terrain ID, the battler count n and an
 * index i. SlotOf picks the table cell, FrameOf gives the line's width, base Y and angle, Base
 * turns a fraction into an x span, and Line turns a fraction into a y on the sloped line. Terrain
 * IDs above 0 take their frame from the ground records.
 */
#include "data/ZD_Battle.h"

#include <algorithm>
#include <cmath>

#include "data/ErrorMessage.h"
#include "data/ZD_Ground.h"

namespace kestrel {

TZetBattle* ZetBattle = nullptr;

// --- TZetCBADataItem

TZetCBADataItem::TZetCBADataItem(int32_t id) : TCatalogItem(id) { Clear(); }

// Chunks 1, 10 and 11 map to no member and are ignored.
void TZetCBADataItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 2: data.DefineInteger(&Reserved2, 0); break;
    case 3: data.DefineInteger(&WeaponAnimationMode, 0); break;
    case 4: data.DefineInteger(&WeaponSprite, 0); break;
    case 5: data.DefineInteger(&Movement, 0); break;
    case 6: data.DefineInteger(&AfterImage, 0); break;
    case 7: data.DefineInteger(&ExtraAttacks, 0); break;
    case 8: data.DefineBoolean(&Ranged, false); break;
    case 9: data.DefineInteger(&ProjectileSprite, 0); break;
    case 12: data.DefineInteger(&ProjectileSpeed, 0); break;
    case 13: data.DefineInteger(&WeaponAnimation, 1); break;
    case 14: data.DefineInteger(&SkillPose, 3); break;
    default: break;
  }
}

void TZetCBADataItem::Clear() {
  Reserved2 = 0;
  WeaponAnimationMode = 0;
  WeaponSprite = 0;
  Movement = 0;
  AfterImage = 0;
  ExtraAttacks = 0;
  Ranged = false;
  ProjectileSprite = 0;
  ProjectileSpeed = 0;
  WeaponAnimation = 1;
  SkillPose = 3;
}

TZetCBADataItem* TZetCBAData::GetByID(int32_t heroId) const {
  return RequireRecord(Find(heroId), strings::kMissingBattleSettingsAnimation);
}

// --- TZetBattleCMDItem

TZetBattleCMDItem::TZetBattleCMDItem(int32_t id) : TCatalogItem(id) { Clear(); }

void TZetBattleCMDItem::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 1: data.DefineString(&Name, false); break;
    case 2: data.DefineInteger(&Kind, 0); break;
    default: break;
  }
}

void TZetBattleCMDItem::Clear() {
  Name.clear();
  Kind = 0;
}

TZetBattleCMDItem* TZetBattleCMD::GetByIndex(int index) const {
  return RequireRecord(ItemByIndex(index), strings::kMissingBattleCommand);
}

TZetBattleCMDItem* TZetBattleCMD::GetByID(int32_t commandId) const {
  return RequireRecord(Find(commandId), strings::kMissingBattleCommand);
}

// --- TZetBattle

TZetBattle::TZetBattle() { Clear(); }

void TZetBattle::DefineField(int id, TCatalogVarData& data, bool /*reading*/) {
  switch (id) {
    case 2: data.DefineInteger(&AutoPlacement, 0); break;
    // One setting stored under two ids: read from either, written under both.
    case 4:
    case 15: data.DefineInteger(&DefeatContinuesValue, 0); break;
    case 6: data.DefineInteger(&Reserved6, 0); break;
    case 7: data.DefineInteger(&Layout, 0); break;
    case 9: data.DefineByte(&Reserved9, 1); break;
    case 10: data.DefineObject(&Commands); break;
    case 16: data.DefineInteger(&DefeatCommonEvent, 1); break;
    case 20: data.DefineInteger(&WindowStyle, 0); break;
    case 24: data.DefineBoolean(&TranslucentWindows, false); break;
    case 25: data.DefineBoolean(&DefeatMoves, false); break;
    case 26: data.DefineInteger(&DefeatMapId, 1); break;
    case 27: data.DefineInteger(&DefeatX, 0); break;
    case 28: data.DefineInteger(&DefeatY, 0); break;
    case 29: data.DefineInteger(&DefeatFacing, 0); break;
    default: break;
  }
}

void TZetBattle::Clear() {
  // The command list starts with one default item.
  SetCommandCount(Commands, 1);
  AutoPlacement = 0;
  DefeatContinuesValue = 0;
  Reserved6 = 0;
  Layout = 0;
  Reserved9 = 1;
  DefeatCommonEvent = 1;
  WindowStyle = 0;
  TranslucentWindows = false;
  DefeatMoves = false;
  DefeatMapId = 1;
  DefeatX = 0;
  DefeatY = 0;
  DefeatFacing = 0;
}

// Negative counts are clamped to 0.
void TZetBattle::SetCommandCount(TZetBattleCMD& list, int n) { list.Resize(std::max(n, 0)); }

// --- Formation formulas

namespace {

// The tables have eight rows, so more than 8 battlers reuse row 8.
constexpr int kMaxFormation = 8;

// Fraction along the formation line of each hero (X), monster (M) and
// two-sided placement (P); row n-1 holds the entries for n battlers.
constexpr double kX[kMaxFormation][kMaxFormation] = {
    {0.5},
    {0, 1},
    {0, 0.5, 1},
    {0, 0.33, 0.66, 1},
    {0, 0.25, 0.5, 0.75, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};
constexpr double kM[kMaxFormation][kMaxFormation] = {
    {0.5},
    {0, 1},
    {0, 1, 0.5},
    {0, 0.75, 0.25, 1},
    {0, 0.5, 1, 0.25, 0.75},
    {0, 0.4, 0.8, 0.2, 0.6, 1},
    {0, 0.33, 0.66, 1, 0.25, 0.5, 1},
    {0, 0.28, 0.56, 0.84, 0.14, 0.42, 0.7, 0.98},
};
constexpr double kP[kMaxFormation][kMaxFormation] = {
    {0.5},
    {0.5, 0.5},
    {0, 0.5, 1},
    {0, 0, 1, 1},
    {0, 0.33, 0.5, 0.66, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};
// Extra x offset in pixels of each monster in a normal formation.
constexpr int32_t kO[kMaxFormation][kMaxFormation] = {
    {0},
    {24, 0},
    {48, 48, 0},
    {48, 48, 0, 0},
    {56, 56, 56, 8, 8},
    {56, 56, 56, 8, 8, 0},
    {64, 64, 64, 64, 16, 16, 16},
    {64, 64, 64, 64, 16, 16, 16, 16},
};

// The side of a two-sided placement: S3 for surround, S4 for pincer.
int32_t S3(int i) { return i % 2 == 0 ? -1 : 1; }
// S4 is the reverse of S3: even i gives 1 and odd i gives -1.
int32_t S4(int i) { return i % 2 == 0 ? 1 : -1; }

// The table cell for battler i of n; counts outside 1..8 and indexes outside
// 0..n-1 are clamped so the tables are never read past their rows.
struct Slot {
  int row;
  int col;
};
Slot SlotOf(int n, int i) {
  // For n = 3 and i = 5, the row is 2 and the column is clamped to 2, giving the last entry of row
  // 3.
  const int row = std::clamp(n, 1, kMaxFormation) - 1;
  return {row, std::clamp(i, 0, row)};
}

// The terrain- or formation-dependent shape of the battle line.
struct Frame {
  int32_t width;  // thousandths of a pixel
  int32_t baseY;  // pixels
  int32_t angle;  // thousandths of a radian
};
Frame FrameOf(int f, int32_t terrain) {
  if (terrain > 0) {
    const TZetGroundItem* ground = TZetGround::GetByID(terrain);
    return {ground->FormationWidth, ground->FormationBaseY, ground->FormationAngle};
  }
  // Without terrain, layout 2 uses a wider, lower and flatter line than the other layouts.
  if (f == 2) return {24000, 132, 196};
  return {16000, 112, 392};
}

int32_t Base(const Frame& frame, double x) {
  // With width 16000 and x = 0.25 this gives trunc(16 * 0.75) = 12 pixels; x = 0 gives the full 16
  // and x = 1 gives 0.
  return static_cast<int32_t>(std::trunc(frame.width / 1000.0 * (1.0 - x)));
}

int32_t Line(const Frame& frame, double t) {
  // baseY plus trunc(sin(angle) * 120 * t). With angle 392 (sin 0.392 ≈ 0.382), baseY 112 and t =
  // 0.5, that is 112 + trunc(22.9) = 134.
  return frame.baseY + static_cast<int32_t>(std::trunc(std::sin(frame.angle / 1000.0) * 120.0 * t));
}

}  // namespace

// For one hero in the default layout with no terrain, kX is 0.5, so base = trunc(16 * 0.5) = 8 and
// the default case gives 296 - rowOffset - 8 = 288 - rowOffset.
int32_t TZetBattle::HeroScreenX(int c, int f, int32_t terrain, int n, int i, int32_t rowOffset) {
  const Slot s = SlotOf(n, i);
  const int32_t base = Base(FrameOf(f, terrain), kX[s.row][s.col]);
  switch (c) {
    case 2: return base + 48 - rowOffset;
    // Odd i (S4 negative) is placed from the left at base + 24; even i is placed as in the default
    // case.
    case 3: return S4(i) < 0 ? base + 24 + rowOffset : 296 - rowOffset - base;
    // Kind 4 puts every hero at the same x, ignoring base.
    case 4: return 172 - rowOffset;
    default: return 296 - rowOffset - base;
  }
}

int32_t TZetBattle::HeroScreenY(int c, int f, int32_t terrain, int n, int i) {
  const Slot s = SlotOf(n, i);
  const Frame frame = FrameOf(f, terrain);
  // Kind 3 takes its fractions from kP and every other kind from kX.
  return Line(frame, c == 3 ? kP[s.row][s.col] : kX[s.row][s.col]);
}

int32_t TZetBattle::MonsterScreenX(int c, int f, int32_t terrain, int n, int i, int32_t halfWidth) {
  const Slot s = SlotOf(n, i);
  const int32_t base = Base(FrameOf(f, terrain), kX[s.row][s.col]);
  switch (c) {
    // Kind 2 mirrors the default placement across the 320-pixel width.
    case 2: return 320 - (base + kO[s.row][s.col] + halfWidth);
    // Kind 3 puts even i at 144 and odd i at 176, ignoring base and halfWidth.
    case 3: return 160 + 16 * S3(i);
    case 4: return S4(i) < 0 ? base + 16 + halfWidth : 320 - (base + 16 + halfWidth);
    // For two monsters in the default layout, i = 0 has kX 0, so base is 16; adding kO 24 gives x
    // = 40 + halfWidth.
    default: return base + kO[s.row][s.col] + halfWidth;
  }
}

int32_t TZetBattle::MonsterScreenY(int c, int f, int32_t terrain, int n, int i) {
  const Slot s = SlotOf(n, i);
  const Frame frame = FrameOf(f, terrain);
  // Kind 4 takes its fractions from kP; the other kinds use kM's staggered order.
  return Line(frame, c == 4 ? kP[s.row][s.col] : kM[s.row][s.col]);
}

int32_t TZetBattle::MonsterFacing(int c, int i) {
  // Kinds 1 to 3 return 1 for every monster, kind 4 returns 1 for even i and 0 for odd i, and
  // every other kind returns 0.
  if (c == 1 || c == 2 || c == 3) return 1;
  if (c == 4) return (i + 1) % 2 == 0 ? 0 : 1;
  return 0;
}

}  // namespace kestrel
