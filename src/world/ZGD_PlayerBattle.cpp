// The heroes in battle: their home positions and facing, their battle
// graphics, the sprite sequencer that turns a chosen action into motion and
// strikes, the party-side animation player, and the drawing of the heroes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/DataBaseObj.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_Item.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "graphics/GR_Animation.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_HeroSprites.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Screen.h"
#include "world/ZGD_World.h"

namespace kestrel {

namespace {

// Side in pixels of one square body cell. Each pose strip holds kCells of them side by side, so a
// body strip is 144 by 48, and DrawBattler centres a cell by drawing it 24 pixels up and left of
// the hero's position.
constexpr int32_t kPoseCell = 48;
// Side of one weapon or projectile cell. Those strips are 192 by 64 and are drawn 32 pixels up and
// left of their point.
constexpr int32_t kWeaponCell = 64;
constexpr int32_t kCells = 3;
// PlaceMember never leaves a home X below this value, whichever placement rule produced it.
constexpr int32_t kMinHomeX = 24;
// Heroes in row 0 are placed this many pixels further toward the front than heroes in other rows.
// UpdateBattleFrame uses the same 24-pixel step when a hero changes row mid-battle.
constexpr int32_t kFrontOffset = 24;

// Each of these helpers gives 0 or false when its global object is absent, so the loops that bound
// themselves by these counts simply run zero times.
int32_t BattleCondition() { return ZetgWorld.Battle != nullptr ? ZetgWorld.Battle->Condition() : 0; }
int32_t PartySize() { return ZetgPartyInfo != nullptr ? ZetgPartyInfo->MemberCount() : 0; }
int32_t TroopSize() { return ZetgMonster != nullptr ? ZetgMonster->Count() : 0; }
bool TroopAnimating() { return ZetgMonster != nullptr && ZetgMonster->AnimationActive; }
bool PartyAnimating() { return ZetgPlayer != nullptr && ZetgPlayer->Animating; }

// Ids of 0 or below are never looked up, so "no animation" and "unknown animation" both come back
// as null.
TZetAnimationItem* AnimationRecord(int32_t id) {
  return id > 0 && ZetAnimation != nullptr ? ZetAnimation->Find(id) : nullptr;
}

// The decoded image of a file in a folder, decoded once per cache. A missing
// or unreadable file gives an empty image.
const TGlimmerSheet& CachedImage(TZetgImageCache& cache, const std::string& folder, const std::string& name) {
  // Keyed by the name, so that a hit does not search the folders again.
  const std::string key = folder + "/" + name;
  // On a hit, the stored sheet is returned. It lives in a unique_ptr, so the returned reference
  // stays valid until the cache entry is erased or the cache cleared.
  auto found = cache.find(key);
  if (found != cache.end()) return *found->second;
  std::string path;
  // An empty name skips the folder search. The path then stays empty, and a blank sheet is cached
  // under that key.
  if (!name.empty()) path = FindImageFile(folder, name);
  auto sheet = std::make_unique<TGlimmerSheet>();
  sheet->AutoSize = true;
  if (!path.empty()) sheet->LoadFromFile(path, false);
  // The reference is taken before the move, because `sheet` is null once its ownership passes to
  // the cache.
  const TGlimmerSheet& image = *sheet;
  cache.emplace(key, std::move(sheet));
  return image;
}

// Copies the strip of `cells` cells of size x size at row y of an image into
// `strip`, and the same strip with each cell mirrored in place into `mirrored`.
void CopyStrip(const TGlimmerSheet& image, int32_t y, int32_t size, TGlimmerSheet& strip, TGlimmerSheet& mirrored) {
  // Three cells wide: 144 for a body strip, 192 for a weapon strip.
  const int32_t width = size * kCells;
  for (TGlimmerSheet* target : {&strip, &mirrored}) {
    target->SetSize(width, size);
    // The pixels are zeroed first, so any part of the strip that the source image does not cover
    // stays at palette index 0.
    std::memset(target->Pixels(), 0, static_cast<size_t>(width) * static_cast<size_t>(size));
    target->Palette = image.Palette;
    target->Transparent = true;
  }
  // With no source pixels, both strips stay blank, but their colour tables are still built so that
  // drawing them behaves like drawing any other sheet.
  if (image.Width() <= 0 || y < 0) {
    strip.UpdateColorTable();
    mirrored.UpdateColorTable();
    return;
  }
  // Rows are clipped to the image's width and height. For example, a 100-wide image gives 100
  // copied bytes per row of a 144-wide pose strip, and the rest stays zero.
  const int32_t copyWidth = std::min(width, image.Width());
  for (int32_t row = 0; row < size && y + row < image.Height(); ++row)
    std::memcpy(strip.ScanLine(row), image.ScanLine(y + row), static_cast<size_t>(copyWidth));
  // The cells in reverse order, then the whole strip mirrored: each cell mirrored in place.
  for (int32_t j = 0; j < kCells; ++j)
    for (int32_t row = 0; row < size; ++row)
      std::memcpy(mirrored.ScanLine(row) + size * j, strip.ScanLine(row) + size * (kCells - 1 - j),
                  static_cast<size_t>(size));
  // Worked through for cells A, B, C: the reversed copy holds C, B, A, and mirroring the whole
  // strip turns that into mirrored A, mirrored B, mirrored C, so the cell order matches the plain
  // strip.
  mirrored.Mirror();
  // Both colour tables are rebuilt only after all pixel and palette changes are done.
  strip.UpdateColorTable();
  mirrored.UpdateColorTable();
}

// Gives the per-hero entry of an item's or skill's list, or null when the list has none for that
// hero.
const TZetCBADataItem* EntryOf(const TZetCBAData& list, int32_t heroId) { return list.Find(heroId); }

// A weapon entry's strip is shown as a battle animation instead of a sheet.
bool ShownAsAnimation(const TZetCBADataItem& entry) {
  // Mode 0 never counts as an animation, and mode 1 always does. Any other nonzero mode counts
  // only when the entry also has a weapon sprite index of 0 or more.
  return entry.WeaponAnimationMode != 0 && (entry.WeaponAnimationMode == 1 || entry.WeaponSprite >= 0);
}

}  // namespace

TZetgPlayerItem::~TZetgPlayerItem() = default;

void TZetgHeroSpritesDeleter::operator()(TZetgHeroSprites* sprites) const { delete sprites; }

// Null when the set table is missing or has no set with this hero's id. Every caller checks for
// null.
const TZetAnimation2Item* TZetgPlayerItem::AnimationSet() const {
  return ZetAnimation2 != nullptr ? ZetAnimation2->Find(BattleAnimationSet()) : nullptr;
}

// Gives 0 for an unknown id. Callers compare frame counters against twice this count, because each
// animation frame spans two updates of PoseAnimationFrame.
int32_t TZetgPlayerItem::AnimationFrames(int32_t animationId) {
  const TZetAnimationItem* record = AnimationRecord(animationId);
  return record != nullptr ? record->FrameCount() : 0;
}

// --- Facing

int32_t TZetgPlayerItem::StartFacing(int32_t condition, int32_t index) {
  // Under condition 3, heroes alternate by party index: even indexes face 0 and odd ones face 1.
  // Every other condition starts all heroes at facing 0.
  return condition == 3 ? index % 2 : 0;
}

// Conditions 3 and 4 keep the alternating facing. Otherwise the hero looks for any present monster
// on one side of its X. Under condition 2, a monster at or right of the hero gives facing 1. Under
// other conditions, a monster at or left of it gives facing 0. For example, under condition 0, a
// hero at X 250 with a monster at 80 faces 0.
int32_t TZetgPlayerItem::BattleFacing(int32_t condition, int32_t index) const {
  if (condition == 3 || condition == 4) return index % 2;
  bool some = false;
  for (int i = 0; i < TroopSize(); ++i) {
    const TZetgMonsterItem& monster = *ZetgMonster->ItemByIndex(i);
    if (monster.Present == 0) continue;
    if (condition == 2 ? monster.X >= X : monster.X <= X) some = true;
  }
  if (condition == 2) return some ? 1 : 0;
  return some ? 0 : 1;
}

// --- Pose and graphics

void TZetgPlayerItem::ResetBattlePose() {
  // These per-battle fields are reset on every call, even when the graphics are already loaded.
  QueueState = 0;
  PoseAnimationPose = 18;
  PopupTimer = 0;
  ReturnPose = 0;
  ComboCommandId = 0;
  ComboCount = 1;
  // Once GraphicsLoaded is set, the automatic flag, pending row, flash and graphics are left
  // alone. PrepareBattle clears the flag so that all of this runs again for a new battle.
  if (GraphicsLoaded) return;
  const bool sceneAuto = ZetgWorld.BattleActions != nullptr && ZetgWorld.BattleActions->AutoBattle();
  // The hero acts on its own if either the battle's automatic mode or its own flag is on.
  ActsAutomatically = sceneAuto || AutoBattle;
  // Matching PendingRow to Row keeps the row-change step in UpdateBattleFrame from shifting the
  // hero right after loading.
  PendingRow = Row;
  SetFlash(0, 0, 0, 0, 0);
  // Without the party object, a null cache is passed. LoadBattleGraphics then decodes into a local
  // cache that is dropped when it returns.
  LoadBattleGraphics(ZetgPlayer != nullptr ? &ZetgPlayer->ImageCache : nullptr);
  GraphicsLoaded = true;
}

void TZetgPlayerItem::LoadBattleGraphics(TZetgImageCache* cache) {
  ApplyEquipmentStates();
  TZetgImageCache local;
  // The local cache can be thrown away because CopyStrip copies pixels into the hero's own sheets.
  // This is also why PrepareBattle can clear the shared cache after loading.
  TZetgImageCache& images = cache != nullptr ? *cache : local;
  if (!sprites_) sprites_.reset(new TZetgHeroSprites());
  TZetgHeroSprites& s = *sprites_;
  const TZetAnimation2Item* set = AnimationSet();
  // Pose row i fills two sheets: the plain strip at index i and the mirrored strip at i +
  // kPoseRows. DrawBattler picks Facing * kPoseRows + row, so facing 1 draws the mirrored copy.
  for (int i = 0; i < kPoseRows; ++i) {
    const TZetBattleMyCharacterItem* pose = set != nullptr ? set->Poses.ItemByIndex(i) : nullptr;
    const TGlimmerSheet& image =
        CachedImage(images, "BattleCharSet", pose != nullptr ? pose->Sheet : std::string());
    // The strip's y offset is the pose's Row times the cell size. For example, Row 2 starts at y
    // 96. A missing pose reads an empty name, which gives blank strips.
    CopyStrip(image, pose != nullptr ? pose->Row * kPoseCell : 0, kPoseCell, s.PoseSheets[i],
              s.PoseSheets[i + kPoseRows]);
  }
  // An index below 0, or a weapon the set does not have, gives blank weapon strips.
  auto loadWeapon = [&](int32_t index, TGlimmerSheet& strip, TGlimmerSheet& mirrored) {
    const TZetCBAWeaponItem* weapon = set != nullptr && index >= 0 ? set->Weapons.ItemByIndex(index) : nullptr;
    const TGlimmerSheet& image =
        CachedImage(images, "BattleWeapon", weapon != nullptr ? weapon->Sheet : std::string());
    CopyStrip(image, weapon != nullptr ? weapon->Row * kWeaponCell : 0, kWeaponCell, strip, mirrored);
  };
  auto loadHand = [&](int32_t slot, TGlimmerSheet& w, TGlimmerSheet& wm, TGlimmerSheet& p, TGlimmerSheet& pm) {
    const TZetItemItem* item = ZetItem != nullptr ? ZetItem->Find(EquipmentAt(slot)) : nullptr;
    const TZetCBADataItem* entry = item != nullptr ? EntryOf(item->CBAData, ID) : nullptr;
    // An item in slot 0 counts whatever its kind, but an item in slot 1 counts only if it is a
    // weapon. A projectile strip is loaded only for entries marked ranged.
    const bool counts = item != nullptr && (slot == 0 || item->Kind == TZetItemItem::kWeapon);
    loadWeapon(counts && entry != nullptr ? entry->WeaponSprite : -1, w, wm);
    loadWeapon(counts && entry != nullptr && entry->Ranged ? entry->ProjectileSprite : -1, p, pm);
  };
  // Hand A's strips come from slot 0 and hand B's from slot 1. DrawBattler chooses between them by
  // strike pose.
  loadHand(0, s.WeaponSheetA, s.WeaponSheetAMirrored, s.ProjectileSheetA, s.ProjectileSheetAMirrored);
  loadHand(1, s.WeaponSheetB, s.WeaponSheetBMirrored, s.ProjectileSheetB, s.ProjectileSheetBMirrored);
}

// The per-hand shot fields are cleared first, then the weapon in slot `hand` is read. The result
// is true for a weapon only when hand is 0. Without a weapon, hand 0 gives true only if slot 1 is
// empty, and hand 1 gives true. BeginStrikes relies on this: with an empty slot 0 and a weapon in
// slot 1, hand 0 gives false, so the strike uses hand B.
bool TZetgPlayerItem::SelectHand(int32_t hand) {
  Hand = hand;
  ExtraHits = 0;
  ArcShot = 0;
  ShotMode = 0;
  Ranged = false;
  bool result = hand == 1;
  const TZetItemItem* item = ZetItem != nullptr ? ZetItem->Find(EquipmentAt(hand)) : nullptr;
  if (item != nullptr && item->Kind == TZetItemItem::kWeapon) {
    // Only the enemy target kinds 3 and 4 are rewritten: a weapon that attacks all gives 4, any
    // other gives 3. Kinds aimed at the party stay as chosen.
    if (Action.TargetKind == 3 || Action.TargetKind == 4) Action.TargetKind = item->AttackAll ? 4 : 3;
    if (const TZetCBADataItem* entry = EntryOf(item->CBAData, ID)) {
      Ranged = entry->Ranged;
      ShotSpeed = entry->ProjectileSpeed;
      ExtraHits = entry->ExtraAttacks;
    }
    ArcShot = item->ProjectilePath;
    ShotMode = item->ProjectileTarget;
    // A ranged shot may use mode 1 or 2 only with a weapon that attacks all. Otherwise it falls
    // back to mode 0.
    if (Ranged && (ShotMode == 1 || ShotMode == 2) && !item->AttackAll) ShotMode = 0;
    result = hand == 0;
    // Flight time follows the speed: 0, 1 and 2 give 40, 80 and 120 ticks. Other speeds leave
    // ProjectileTime as it was.
    if (ShotSpeed >= 0 && ShotSpeed <= 2) ProjectileTime = 40 * (ShotSpeed + 1);
  } else if (hand == 0) {
    result = EquipmentAt(1) == 0;
  }
  return result;
}

void TZetgPlayerItem::SetPoseAnimation(int32_t animationId, bool mirrored) {
  if (!sprites_) sprites_.reset(new TZetgHeroSprites());
  TZetAnimationGraphic& graphic = sprites_->PoseAnimation;
  // A change of pose forgets the current id, so the same id used in a new pose starts again from
  // frame 0.
  if (Pose != PoseAnimationPose) {
    PoseAnimationPose = Pose;
    PoseAnimationId = -1;
  }
  // The facing may have changed within the same pose (the heroes turn once
  // the opening messages are over).
  graphic.SetMirror(mirrored);
  // With an unchanged id, the frame counter keeps running and only the mirroring above is
  // refreshed.
  if (animationId == PoseAnimationId) return;
  PoseAnimationId = animationId;
  PoseAnimationFrame = 0;
  // An unknown id still becomes PoseAnimationId, so the graphic stays cleared and is not looked up
  // again until the id changes.
  if (TZetAnimationItem* record = AnimationRecord(animationId))
    graphic.SetAnimation(record, mirrored, false);
  else
    graphic.Clear();
}

// Maps the current pose to an index into the set's pose rows. The two strike poses swap rows 1 and
// 2 by facing. A skill pose uses row 0 when silent, otherwise the skill's per-hero SkillPose, or 3
// when there is none. The condition pose uses the top state's own row. Skill and state rows come
// from data, so callers that index with the result bound-check or clamp it.
int32_t TZetgPlayerItem::PoseRow() const {
  switch (Pose) {
    case kPoseStrikeA: return Facing == 0 ? 1 : 2;
    case kPoseStrikeB: return Facing == 0 ? 2 : 1;
    case 3: return 1;
    case kPoseSkillReturn: return 8;
    case kPoseSkill: {
      if (SilentSkill != 0) return 0;
      const TZetSkillItem* skill = ZetSkill != nullptr ? ZetSkill->Find(Action.SkillId) : nullptr;
      const TZetCBADataItem* entry = skill != nullptr ? EntryOf(skill->CBAData, ID) : nullptr;
      return entry != nullptr ? entry->SkillPose : 3;
    }
    case kPoseItem: return 11;
    case kPoseDead: return 4;
    case kPoseDamaged: return 5;
    case kPoseCondition: {
      const TZetStatusItem* top = ZetStatus != nullptr ? ZetStatus->Find(TopStateId()) : nullptr;
      return top != nullptr ? top->PoseRow : 0;
    }
    case kPoseDefend: return 7;
    case kPoseApproach: return 8;
    case kPoseReturn: return 9;
    case kPoseVictory: return 10;
    case kPoseEscape: return 9;
    default: return 0;
  }
}

// A weapon is shown only in the two strike poses, taken from slot 0 for hand A and slot 1 for hand
// B. It must also be a weapon with an entry for this hero. So any non-null result has an entry,
// which PoseHasAnimation relies on when it dereferences EntryOf.
const TZetItemItem* TZetgPlayerItem::ShownWeapon() const {
  if (Pose != kPoseStrikeA && Pose != kPoseStrikeB) return nullptr;
  const TZetItemItem* item = ZetItem != nullptr ? ZetItem->Find(EquipmentAt(Pose == kPoseStrikeA ? 0 : 1)) : nullptr;
  if (item == nullptr || item->Kind != TZetItemItem::kWeapon) return nullptr;
  return EntryOf(item->CBAData, ID) != nullptr ? item : nullptr;
}

bool TZetgPlayerItem::PoseHasAnimation() const {
  const TZetAnimation2Item* set = AnimationSet();
  const int32_t row = PoseRow();
  const TZetBattleMyCharacterItem* pose =
      set != nullptr && row >= 0 && row < kPoseRows ? set->Poses.ItemByIndex(row) : nullptr;
  // A pose row's animation counts only when the row is flagged to use one and an id has already
  // been set through SetPoseAnimation.
  if (pose != nullptr && pose->UseAnimation != 0 && PoseAnimationId > 0) return true;
  if (const TZetItemItem* weapon = ShownWeapon()) return ShownAsAnimation(*EntryOf(weapon->CBAData, ID));
  return false;
}

bool TZetgPlayerItem::PoseDone() {
  bool done;
  // With an animation, the pose is done at counter 2 * frames - 2. For example, 10 frames finish
  // at 18. Without one, it is done after 60 timer ticks, which is 30 updates at 2 ticks each.
  if (PoseHasAnimation())
    done = PoseAnimationFrame >= 2 * AnimationFrames(PoseAnimationId) - 2;
  else
    done = PoseTimer >= 60;
  // The timer is reset when the pose is done, so the next pose starts counting from 0.
  if (done) PoseTimer = 0;
  return done;
}

// --- Movement

bool TZetgPlayerItem::ApproachStep() {
  // Only MoveKind 2 hops. The hop is 16 times the sine-table value at an angle scaled from 0 to
  // 128 over the 25-tick approach, and it is subtracted from Y.
  const double hop = MoveKind == 2 ? 16 * TableSin(PoseTimer * 128 / 25) : 0.0;
  if (PoseTimer < 25) {
    // Linear travel from home to target. For example, with HomeX 250, target 100 and timer 10: 250
    // + 10 * (-150) / 25 = 190.
    X = HomeX + PoseTimer * (MoveTargetX - HomeX) / 25;
    Y = HomeY + (MoveTargetY - HomeY) * PoseTimer / 25 - static_cast<int32_t>(std::trunc(hop));
  }
  // At a timer of 26 or more, the hero snaps exactly onto the target and the pose-animation
  // counter restarts for the strikes.
  if (PoseTimer < 26) return false;
  X = MoveTargetX;
  Y = MoveTargetY;
  PoseTimer = 0;
  PoseAnimationFrame = 0;
  return true;
}

bool TZetgPlayerItem::ReturnStep() {
  const double hop = MoveKind == 2 ? 16 * TableSin(PoseTimer * 128 / 25) : 0.0;
  // Movement starts only past tick 25, going back by 50 - timer. EndStrikes sets the timer to 25
  // when moving, so the first update, at 27, is already near the target, and at 50 the hero is at
  // home.
  if (PoseTimer > 25) {
    X = (50 - PoseTimer) * (MoveTargetX - HomeX) / 25 + HomeX;
    Y = static_cast<int32_t>(std::trunc(hop)) + HomeY + (50 - PoseTimer) * (MoveTargetY - HomeY) / 25;
  }
  // Past tick 50, the hero snaps home and the timer and frame restart for the standby pose.
  if (PoseTimer <= 50) return false;
  X = HomeX;
  Y = HomeY;
  PoseTimer = 0;
  PoseAnimationFrame = 0;
  return true;
}

void TZetgPlayerItem::EscapeStep() {
  // Each update moves the hero 6 pixels, rightward for facing 0 and leftward for facing 1, but
  // only while the battle allows escape.
  if (ZetgWorld.BattleActions != nullptr && ZetgWorld.BattleActions->EscapeAllowed()) X += Facing == 0 ? 6 : -6;
}

// --- Strikes

void TZetgPlayerItem::PlayWeaponAnimation(int32_t animationId) {
  // Target kinds are 1 for one party member, 2 for the whole party, 3 for one monster and 4 for
  // all monsters. Any other kind plays on the party player with target -2. Monster animations are
  // started only for ids that exist in the animation table.
  if (animationId <= 0) return;
  const bool mirrored = Facing != 0;
  switch (Action.TargetKind) {
    case 1: if (ZetgPlayer) ZetgPlayer->PlayAnimation(animationId, mirrored, Action.TargetIndex); break;
    case 2: if (ZetgPlayer) ZetgPlayer->PlayAnimation(animationId, mirrored, -1); break;
    case 3:
      if (ZetgMonster && AnimationRecord(animationId)) ZetgMonster->PlayAnimation(animationId, mirrored, Action.TargetIndex);
      break;
    case 4:
      if (ZetgMonster && AnimationRecord(animationId)) ZetgMonster->PlayAnimation(animationId, mirrored, -1);
      break;
    default: if (ZetgPlayer) ZetgPlayer->PlayAnimation(animationId, mirrored, -2); break;
  }
}

// Slots grow on demand, and a flight time of 0 or less is treated as 1, so the division is
// defined. A straight shot is interpolated linearly. For example, with X 250, tx 100, time 40 and
// timer 20, x is 175.
void TZetgPlayerItem::ProjectilePosition(int32_t slot, int32_t tx, int32_t ty) {
  if (slot < 0) return;
  const size_t needed = static_cast<size_t>(slot) + 1;
  if (ProjectileX.size() < needed) {
    ProjectileX.resize(needed);
    ProjectileY.resize(needed);
  }
  const int32_t time = ProjectileTime > 0 ? ProjectileTime : 1;
  if (ArcShot == 0) {
    ProjectileX[slot] = X + (tx - X) * PoseTimer / time;
    ProjectileY[slot] = Y + (ty - Y) * PoseTimer / time;
    return;
  }
  // An arc shot circles the midpoint between hero and target with a radius of half their distance.
  // X follows the cosine on the side chosen by where the target lies, and Y is lifted by half the
  // radius times the sine.
  const double dx = X - tx, dy = ty - Y;
  const double r = std::sqrt(dx * dx + dy * dy) * 0.5;
  // ProjectileStep calls this only while PoseTimer is at most ProjectileTime - 1, so the angle
  // stays within 0 to 254 before the byte cast.
  const int32_t a = static_cast<uint8_t>(PoseTimer * 255 / time);
  const int32_t mx = (tx + X) / 2, my = (ty + Y) / 2;
  const int32_t cx = static_cast<int32_t>(std::trunc(TableCos(a) * r));
  ProjectileX[slot] = tx < X ? mx + cx : mx - cx;
  ProjectileY[slot] = my - static_cast<int32_t>(std::trunc(r * TableSin(a) * 0.5));
}

bool TZetgPlayerItem::ProjectileStep() {
  // The flight is over once the timer passes ProjectileTime - 1. True means no positions were
  // updated this tick.
  if (PoseTimer > ProjectileTime - 1) return true;
  const int32_t n = TroopSize();
  // Modes 0 and 3 aim at the action's single target index. Mode 1 aims at the average position of
  // the present monsters. Mode 2 keeps one slot per monster index.
  if (ShotMode == 0 || ShotMode == 3) {
    const TZetgMonsterItem* target =
        Action.TargetIndex >= 0 && Action.TargetIndex < n ? ZetgMonster->ItemByIndex(Action.TargetIndex) : nullptr;
    if (target != nullptr) ProjectilePosition(0, target->X, target->Y);
  } else if (ShotMode == 1) {
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
      const TZetgMonsterItem& m = *ZetgMonster->ItemByIndex(i);
      if (m.Present == 0) continue;
      sx += m.X;
      sy += m.Y;
    }
    // The n > 0 guard keeps an empty troop from dividing by zero.
    if (n > 0) ProjectilePosition(0, static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n));
  } else if (ShotMode == 2) {
    // Slot i matches monster index i. DrawBattler draws mode 2 shots by the same index, skipping
    // dead monsters.
    for (int i = 0; i < n; ++i) ProjectilePosition(i, ZetgMonster->ItemByIndex(i)->X, ZetgMonster->ItemByIndex(i)->Y);
  }
  return false;
}

void TZetgPlayerItem::StrikeHit() {
  int32_t cost = WeaponSpCost();
  // Rounds up. For example, 5 becomes 3, and 2147483647 becomes 1073741824 without overflowing.
  if (HalvesSpCost()) cost = static_cast<int32_t>((int64_t{cost} + 1) / 2);  // a weapon's cost may be 2147483647
  // SP is paid before any target is struck, and it is paid even when there is no battle-actions
  // object to resolve the attack.
  if (cost > 0) LoseSp(cost);
  TZetgBattleActions* actions = ZetgWorld.BattleActions;
  if (actions == nullptr) return;
  // These are the same target kinds as in PlayWeaponAnimation. A single monster index is
  // range-checked, and a missing party member is skipped.
  switch (Action.TargetKind) {
    case 1:
      if (TZetgPlayerItem* member = ZetgPartyInfo ? ZetgPartyInfo->Member(Action.TargetIndex) : nullptr)
        actions->ActorAttackTarget(*this, *member);
      break;
    case 2:
      for (int i = 0; i < PartySize(); ++i)
        if (TZetgPlayerItem* member = ZetgPartyInfo->Member(i)) actions->ActorAttackTarget(*this, *member);
      break;
    case 3:
      if (Action.TargetIndex >= 0 && Action.TargetIndex < TroopSize())
        actions->ActorAttackTarget(*this, *ZetgMonster->ItemByIndex(Action.TargetIndex));
      break;
    case 4:
      for (int i = 0; i < TroopSize(); ++i) actions->ActorAttackTarget(*this, *ZetgMonster->ItemByIndex(i));
      break;
    default: break;
  }
}

void TZetgPlayerItem::SkillHit() {
  // The action's kind is already spent (none) here: where the skill came
  // from is kept apart for this.
  if (SkillFromItem == 0) {
    const int32_t cost = SkillSpCost(Action.SkillId);
    if (cost > 0) LoseSp(cost);
  }
  if (ZetgWorld.BattleActions != nullptr) ZetgWorld.BattleActions->ApplySkillEffects(*this);
}

// Runs once per update while striking or casting, and returns true when the whole sequence is
// over. A party-targeted strike with nobody alive, or a single-monster strike with no living
// monster, ends at once.
bool TZetgPlayerItem::StrikeStep() {
  TZetgBattleActions* actions = ZetgWorld.BattleActions;
  const int32_t kind = Action.TargetKind;
  if (kind == 1) {
    bool anyAlive = false;
    for (int i = 0; i < PartySize(); ++i)
      if (const TZetgPlayerItem* m = ZetgPartyInfo->Member(i); m != nullptr && m->IsAlive()) anyAlive = true;
    if (!anyAlive) return true;
  }
  if (kind == 3 && (ZetgMonster == nullptr || ZetgMonster->AliveCount() == 0)) return true;

  // The combo multiplier applies only when the last command is the combo command and that command
  // is unknown or has kind 2 or below. For example, ComboCount 3 with ExtraHits 1 gives 3 * 2 = 6
  // strikes, or 12 with a double attack.
  int32_t m = 1;
  if (LastCommandId == ComboCommandId) {
    const TZetBattleCMDItem* command = ZetBattle != nullptr ? ZetBattle->Commands.Find(LastCommandId) : nullptr;
    m = command != nullptr && command->Kind > 2 ? 1 : ComboCount;
  }
  const bool skill = ActionPhase == 1;
  bool pending;
  if (skill) {
    pending = HitCounter < TotalHits - 1;
    TotalHits = m * ExtraHits;
    // The skill animation starts on tick 2, which the timer reaches once after each reset, as long
    // as hits remain.
    if (HitsDone < TotalHits && PoseTimer == 2 && actions != nullptr) actions->StartSkillAnimation(*this);
  } else {
    TotalHits = m * (ExtraHits + 1);
    if (HasDoubleAttack()) TotalHits *= 2;
    pending = false;
  }

  bool ready = true;
  if (Ranged) {
    if (ShotMode == 3) {
      const bool confused = IsConfused();
      const int32_t n = confused ? PartySize() : TroopSize();
      // Mode 3 strikes every unit in turn: the hit count is multiplied by the number of targets,
      // and the index cycles by HitCounter. For example, 2 hits against 3 monsters give 6 turns
      // aimed at 0, 1, 2, 0, 1, 2. A confused hero cycles through the party instead.
      TotalHits *= n;
      if (n > 0) {
        Action.TargetIndex = HitCounter % n;
        const TZetgUnitItem* target = confused ? static_cast<const TZetgUnitItem*>(ZetgPartyInfo->Member(Action.TargetIndex))
                                               : ZetgMonster->ItemByIndex(Action.TargetIndex);
        if (target == nullptr || !target->IsAlive()) {
          // The skipped turn counts as done too, or the next living target would be struck twice.
          ++HitCounter;
          HitsDone = std::max(HitsDone, HitCounter);
          return HitCounter >= TotalHits && PoseTimer < 3;
        }
      }
    }
    // A ranged sequence ends only on the first ticks after a reset (timer 0 or 2), once every hit
    // has been counted.
    if (HitCounter >= TotalHits && PoseTimer < 3) return true;
    // A confused hero fires no projectile and is ready to advance at once.
    if (IsConfused()) {
      pending = true;
    } else {
      ready = ProjectileStep();
      // The weapon animation plays as the shot lands: at half the flight time for an arc, at the
      // full time for a straight shot. Both values are even (40, 80 or 120 and their halves), so
      // the 2-tick steps hit them exactly.
      const int32_t launch = ArcShot != 0 ? ProjectileTime / 2 : ProjectileTime;
      if (PoseTimer == launch) {
        const int32_t second = SecondWeaponAnimation();
        PlayWeaponAnimation(Hand == 1 && second >= 1 ? second : WeaponAnimation());
      }
    }
  }

  // The next hit may become pending once the pose animation has played (or there is none) and 60
  // ticks have passed, provided the projectile has arrived and no monster animation is running.
  if ((!PoseHasAnimation() || PoseAnimationFrame >= 2 * AnimationFrames(PoseAnimationId) - 2) && PoseTimer > 59)
    pending = pending || (ready && !TroopAnimating());

  // HitsDone may run at most one ahead of HitCounter, so each counted step lands exactly one hit.
  // The hit also waits for both sides' animations to finish.
  if (ready && PoseTimer > 59 && !PartyAnimating() && !TroopAnimating() && HitsDone <= HitCounter) {
    if (!skill) {
      ++HitsDone;
      StrikeHit();
      // The sequence stops at once if the hero is permanently disabled after its own hit.
      if (IsPermanentlyDisabled()) return true;
      if (actions != nullptr) actions->ValidateTarget(*this);
    } else if (actions == nullptr || !actions->StartReflectedAnimation(*this)) {
      ++HitsDone;
      ReturnPose = kPoseSkill;
      SkillHit();
      if (IsPermanentlyDisabled()) return true;
      pending = false;
    }
  }

  // The counter advances only after a hit has landed for it, and the timer restarts for the next
  // hit. A skill sets standby as its return pose after its last hit.
  if (!pending || HitCounter >= HitsDone) return false;
  ++HitCounter;
  PoseTimer = 0;
  if (skill) {
    if (HitCounter < TotalHits) return false;
    ReturnPose = kPoseStandby;
    return true;
  }
  PoseAnimationFrame = 0;
  if (HitCounter >= TotalHits) return true;
  // A ranged hit waits for the launch tick in the next StrikeStep before playing its weapon
  // animation. A melee hit plays it right away.
  if (Ranged) return false;
  const int32_t second = SecondWeaponAnimation();
  PlayWeaponAnimation(Hand == 1 && second >= 1 ? second : WeaponAnimation());
  return false;
}

// --- The movers

void TZetgPlayerItem::BeginStrikes() {
  // The counters restart for each strike sequence. In the skill phase, ExtraHits is set to 1 so
  // that StrikeStep's TotalHits equals the combo multiplier alone.
  PoseTimer = 0;
  PoseAnimationFrame = 0;
  HitCounter = 0;
  HitsDone = 0;
  if (ActionPhase == 1) {
    Pose = kPoseSkill;
    Ranged = false;
    ExtraHits = 1;
    return;
  }
  if (SelectHand(0)) {
    Pose = kPoseStrikeA;
  } else {
    SelectHand(1);
    Pose = kPoseStrikeB;
  }
  if (!Ranged) PlayWeaponAnimation(WeaponAnimation());
}

// Hand B's sequence starts from scratch, with the shot fields of slot 1, after hand A has
// finished.
void TZetgPlayerItem::SecondHand() {
  Pose = kPoseStrikeB;
  PoseTimer = 0;
  HitCounter = 0;
  HitsDone = 0;
  SelectHand(1);
  if (!Ranged) PlayWeaponAnimation(SecondWeaponAnimation());
}

void TZetgPlayerItem::EndStrikes(uint8_t pose, bool moved) {
  // Setting the timer to 25 makes ReturnStep move the hero on the very next update. Battle events
  // then run with argument 2.
  if (moved) PoseTimer = 25;
  Pose = pose;
  if (ZetgWorld.BattleActions != nullptr) ZetgWorld.BattleActions->RunBattleEvents(*this, 2);
}

// For MoveKind 0 there is no approach or return: the approach pose goes straight into strikes, and
// strikes end in standby where the hero stands.
void TZetgPlayerItem::SequenceStill() {
  switch (Pose) {
    case kPoseApproach: BeginStrikes(); break;
    case kPoseStrikeA:
      if (StrikeStep()) {
        if (SecondWeaponAnimation() > 0)
          SecondHand();
        else
          EndStrikes(kPoseStandby, false);
      }
      break;
    case kPoseStrikeB:
    case kPoseSkill:
      if (StrikeStep()) EndStrikes(kPoseStandby, false);
      break;
    default: break;
  }
}

// For moving heroes the order is approach, strikes (hand A, then hand B if it has a second weapon
// animation), return, standby. A skill returns in the return pose for MoveKind 3 and in the skill
// return pose otherwise, and ReturnStep drives both.
void TZetgPlayerItem::SequenceStep() {
  switch (Pose) {
    case kPoseApproach:
      if (ApproachStep()) BeginStrikes();
      break;
    case kPoseStrikeA:
      if (StrikeStep()) {
        if (SecondWeaponAnimation() > 0)
          SecondHand();
        else
          EndStrikes(kPoseReturn, true);
      }
      break;
    case kPoseStrikeB:
      if (StrikeStep()) EndStrikes(kPoseReturn, true);
      break;
    case kPoseSkill:
      if (StrikeStep()) EndStrikes(MoveKind == 3 ? kPoseReturn : kPoseSkillReturn, true);
      break;
    case kPoseSkillReturn:
    case kPoseReturn:
      if (ReturnStep()) Pose = kPoseStandby;
      break;
    default: break;
  }
}

void TZetgPlayerItem::SequenceMove() { SequenceStep(); }

// --- The frame

void TZetgPlayerItem::UpdateBattleFrame() {
  // Absent heroes are not updated at all. Effects still update while the interpreter waits, but
  // timers and poses do not.
  if (Present == 0) return;
  UpdateEffects();
  TZetgBattleActions* actions = ZetgWorld.BattleActions;
  if (actions != nullptr && actions->InterpreterWaiting()) return;
  // The popup timer counts down 4 per update, and the pose timer counts up 2.
  if (PopupTimer > 0) PopupTimer -= 4;
  PoseTimer += 2;
  const int32_t condition = BattleCondition();

  if (actions != nullptr && actions->EndPhase() == 2) {
    // Once the end phase is 2, every hero whose top state is not death switches to victory, and no
    // pose sequencing runs.
    if (TopStateId() != kDeath) Pose = kPoseVictory;
  } else {
    if (PendingRow != Row) {
      const bool flipped = Facing == 1 && condition != 2 && condition != 4;
      // Moving to row 0 shifts the hero 24 pixels left, or right when it faces 1 outside
      // conditions 2 and 4. Leaving row 0 shifts the other way. HomeX follows, so later returns go
      // to the new spot.
      const int32_t step = PendingRow == 0 ? (flipped ? 24 : -24) : (flipped ? -24 : 24);
      X += step;
      HomeX = X;
      Row = PendingRow;
    }
    switch (Pose) {
      case kPoseItem:
        if (PoseDone()) Pose = kPoseStandby;
        break;
      case kPoseDamaged:
        if (PoseDone())
          Pose = ReturnPose == 1 || ReturnPose == 2 || ReturnPose == 5 || ReturnPose == 13 ? ReturnPose : kPoseStandby;
        break;
      case kPoseCondition:
      case kPoseDefend:
        if (QueueState == 2) QueueState = 0;
        break;
      case kPoseRowChange: Pose = kPoseStandby; break;
      case kPoseStandby:
      case kPoseIdle:
        // Standby and idle last for one update only: they resolve to the condition pose when a
        // state is present, to defend for a basic action of kind 2, and otherwise to stand.
        QueueState = 0;
        if (TopStateId() != 0)
          Pose = kPoseCondition;
        else if (Action.Kind == TZetgUnitActItem::kBasic && Action.BasicKind == 2)
          Pose = kPoseDefend;
        else
          Pose = kPoseStand;
        break;
      case kPoseEscape: EscapeStep(); break;
      default: break;
    }
    // MoveKind chooses the sequencer. Values other than 0 to 3 leave the pose alone.
    switch (MoveKind) {
      case 0: SequenceStill(); break;
      case 1:
      case 2: SequenceStep(); break;
      case 3: SequenceMove(); break;
      default: break;
    }
  }

  const TZetAnimation2Item* set = AnimationSet();
  switch (Pose) {
    case kPoseStrikeA:
    case kPoseStrikeB: {
      // A set with speed 0 (or less) shows the strike's cells one per pose-timer unit.
      const int32_t speed = set != nullptr && set->AttackSpeed > 0 ? set->AttackSpeed : 1;
      // The strike cell is the timer divided by the set's speed, capped at 2. For example, speed
      // 10 and timer 14 give cell 1.
      AnimCell = std::min(PoseTimer / speed, 2);
      break;
    }
    case kPoseDamaged: {
      const int32_t c = (PoseTimer / 20) % 4;
      // The damaged pose shows cells 0, 1, 2, 2, with each cell lasting 20 ticks.
      AnimCell = c == 3 ? 2 : c;
      break;
    }
    case kPoseDefend: AnimCell = std::min(PoseTimer / 20, 2); break;
    default: {
      static constexpr int32_t kCycle[4] = {0, 1, 2, 1};
      // Other poses swing 0, 1, 2, 1 at 20 ticks per cell, a full cycle every 80 ticks, which is
      // 40 updates.
      AnimCell = kCycle[(PoseTimer / 20) % 4];
      break;
    }
  }

  if (PoseAnimationId > 0) {
    ++PoseAnimationFrame;
    const int32_t frames = AnimationFrames(PoseAnimationId);
    if (PoseAnimationFrame >= 2 * frames) {
      const bool holds = Pose == 1 || Pose == 2 || Pose == 5 || Pose == 7 || Pose == 10;
      // At the end, poses 1, 2, 5, 7 and 10 hold on the last counter value and others loop. For
      // example, 8 frames hold at 15.
      PoseAnimationFrame = holds ? std::max(2 * frames - 1, 0) : 0;
    }
  }

  // During strikes, the pose animation is the weapon's own animation when it is shown as one,
  // otherwise the pose row's animation. An id of 0 clears the graphic.
  if (Pose == kPoseStrikeA || Pose == kPoseStrikeB) {
    int32_t id = 0;
    const TZetItemItem* weapon = ShownWeapon();
    const TZetCBADataItem* entry = weapon != nullptr ? EntryOf(weapon->CBAData, ID) : nullptr;
    if (entry != nullptr && ShownAsAnimation(*entry)) {
      id = entry->WeaponAnimation;
    } else if (set != nullptr) {
      if (const TZetBattleMyCharacterItem* pose = set->Poses.ItemByIndex(PoseRow())) id = pose->AnimationId;
    }
    SetPoseAnimation(id, Facing != 0);
  }

  // Each frame spans counter values 2f and 2f + 1. Sounds are played on the odd value for frame f.
  if (PoseHasAnimation() && PoseAnimationFrame % 2 == 1 && sprites_)
    sprites_->PoseAnimation.PlayFrameSounds(PoseAnimationFrame / 2);
}

// --- Drawing

void TZetgPlayerItem::DrawBattler(TGlimmerBoard& board) {
  // The hero is hidden whenever the blink counter modulo 10 is 5 to 9, and nothing is drawn before
  // the sprites exist.
  if (BlinkCounter % 10 > 4 || !sprites_) return;
  TZetgHeroSprites& s = *sprites_;
  TZetgScreenLook look;
  if (ZetgWorld.Screen != nullptr) look = ZetgWorld.Screen->Look();
  // The screen shake is added to the body's position, but the after-image trail below uses
  // unshaken positions.
  const int32_t drawX = look.ShakeX + X + ShakeOffset;
  const int32_t drawY = look.ShakeY + Y + ShakeOffset2;
  // The row is clamped so that the sheet index stays inside the loaded pose sheets.
  const int32_t row = std::clamp(PoseRow(), 0, kPoseRows - 1);
  // Halves round to even, as for the monsters.
  const int32_t flashLevel = static_cast<int32_t>(std::nearbyint(FlashLevel));
  const TZetAnimation2Item* set = AnimationSet();
  const TZetBattleMyCharacterItem* pose = set != nullptr ? set->Poses.ItemByIndex(row) : nullptr;

  // The body takes the hero's flash and the screen's tone; the weapon only the hero's flash.
  auto flash = [&](TGlimmerSheet& sheet) {
    sheet.OwnColor.SetFlash(FlashRed, FlashGreen, FlashBlue, flashLevel, true);
  };
  auto tint = [&](TGlimmerSheet& sheet) {
    flash(sheet);
    sheet.ScreenColor.SetAll(look.TintRed, look.TintGreen, look.TintBlue, look.TintSaturation, look.FlashRed,
                             look.FlashGreen, look.FlashBlue, look.FlashLevel, true);
  };
  auto drawBody = [&]() {
    // Animated poses skip the sheet and the screen tint. Strike poses draw the raw counter as the
    // frame, while other poses set their animation here and draw counter / 2 with the hero's
    // flash.
    if (pose != nullptr && pose->UseAnimation != 0) {
      TZetAnimationGraphic& graphic = s.PoseAnimation;
      if (Pose == kPoseStrikeA || Pose == kPoseStrikeB) {
        if (graphic.Animation() != nullptr)
          graphic.DrawFrame(board, drawX, drawY, PoseAnimationFrame, graphic.Animation()->LargeCells);
        return;
      }
      SetPoseAnimation(pose->AnimationId, Facing != 0);
      if (graphic.Animation() != nullptr)
        graphic.DrawFrameTinted(board, drawX, drawY, PoseAnimationFrame / 2, FlashRed, FlashGreen, FlashBlue,
                                FlashLevel, false);
      return;
    }
    // Facing 1 picks the mirrored copy stored kPoseRows further on.
    TGlimmerSheet& sheet = s.PoseSheets[Facing * kPoseRows + row];
    tint(sheet);
    // AnimCell picks one 48-pixel cell. For example, cell 1 spans x 48 to 96.
    const TRect cell{AnimCell * kPoseCell, 0, AnimCell * kPoseCell + kPoseCell, kPoseCell};
    if (MoveKind > 0 && AfterImage == 1) {
      const int32_t tx[3] = {TrailX3, TrailX2, TrailX1}, ty[3] = {TrailY3, TrailY2, TrailY1};
      const int32_t nx[3] = {TrailX2, TrailX1, X}, ny[3] = {TrailY2, TrailY1, Y};
      const int32_t opacity[3] = {64, 128, 192};
      for (int i = 0; i < 3; ++i) {
        // Each of the three past positions is drawn, faintest for the oldest, only when it differs
        // from the next newer position on both axes.
        if (tx[i] == nx[i] || ty[i] == ny[i]) continue;
        sheet.Opacity = opacity[i];
        board.Draw(tx[i] - 24, ty[i] - 24, sheet, cell);
      }
      // The sheet is shared with the main draw, so full opacity is restored before it.
      sheet.Opacity = 255;
    }
    board.Draw(drawX - 24, drawY - 24, sheet, cell);
    // The trail shifts after drawing, so it always holds the last three drawn positions.
    TrailX3 = TrailX2, TrailY3 = TrailY2;
    TrailX2 = TrailX1, TrailY2 = TrailY1;
    TrailX1 = X, TrailY1 = Y;
  };

  const TZetItemItem* weapon = ShownWeapon();
  const TZetCBADataItem* entry = weapon != nullptr ? EntryOf(weapon->CBAData, ID) : nullptr;
  // In animation mode, only the pose animation (set to the weapon animation in UpdateBattleFrame)
  // is drawn, with no body. In sheet mode, the weapon strip and the body are both drawn. Otherwise
  // only the body is drawn.
  const bool shown = entry != nullptr && (entry->WeaponAnimationMode == 1 || entry->WeaponSprite >= 0);
  const bool hand0 = Pose == kPoseStrikeA;
  if (shown && entry->WeaponAnimationMode != 0) {
    if (s.PoseAnimation.Animation() != nullptr)
      s.PoseAnimation.DrawFrame(board, drawX, drawY, PoseAnimationFrame, s.PoseAnimation.Animation()->LargeCells);
  } else if (shown) {
    TGlimmerSheet& sheet = hand0 ? (Facing == 0 ? s.WeaponSheetA : s.WeaponSheetAMirrored)
                                 : (Facing == 0 ? s.WeaponSheetB : s.WeaponSheetBMirrored);
    auto drawWeapon = [&]() {
      flash(sheet);
      board.Draw(drawX - 32, drawY - 32, sheet, TRect{AnimCell * kWeaponCell, 0, AnimCell * kWeaponCell + kWeaponCell, kWeaponCell});
    };
    // The later draw covers the earlier one. The weapon lands over the body for hand B facing 0 or
    // hand A facing 1, and under it otherwise.
    const bool weaponInFront = (Pose == kPoseStrikeB && Facing == 0) || (Pose == kPoseStrikeA && Facing == 1);
    if (weaponInFront) {
      drawBody();
      drawWeapon();
    } else {
      drawWeapon();
      drawBody();
    }
  } else {
    drawBody();
  }

  // Shots are drawn only mid-flight, after tick 1 and before ProjectileTime, during a strike, and
  // never for a confused hero. Their cell follows the strike's AnimCell.
  if (Ranged && PoseTimer > 1 && PoseTimer < ProjectileTime && (Pose == kPoseStrikeA || Pose == kPoseStrikeB) &&
      !IsConfused()) {
    TGlimmerSheet& sheet = Hand == 0 ? (Facing == 0 ? s.ProjectileSheetA : s.ProjectileSheetAMirrored)
                                     : (Facing == 0 ? s.ProjectileSheetB : s.ProjectileSheetBMirrored);
    const TRect cell{AnimCell * kWeaponCell, 0, AnimCell * kWeaponCell + kWeaponCell, kWeaponCell};
    auto shot = [&](size_t slot) {
      if (slot >= ProjectileX.size()) return;
      board.Draw(ProjectileX[slot] + look.ShakeX - 32, ProjectileY[slot] + look.ShakeY - 32, sheet, cell);
    };
    // Mode 2 draws one shot per living monster from the slot with the same index. Slots not yet
    // filled by ProjectilePosition are skipped.
    if (ShotMode == 2) {
      for (int i = 0; i < TroopSize(); ++i)
        if (ZetgMonster->ItemByIndex(i)->IsAlive()) shot(static_cast<size_t>(i));
    } else {
      shot(0);
    }
  }
}

void TZetgPlayerItem::DrawAnimation(TGlimmerBoard& board, TZetAnimationGraphic& graphic, int32_t animationId,
                                    int32_t frame) {
  const TZetAnimationItem* record = AnimationRecord(animationId);
  if (record == nullptr) return;
  // Position 0 draws 24 pixels above the hero, position 1 at its Y, and any other value 24 pixels
  // below. X is unchanged.
  const int32_t y = record->Position == 0 ? Y - 24 : record->Position == 1 ? Y : Y + 24;
  graphic.DrawFrame(board, X, y, frame, record->LargeCells);
}

void TZetgPlayerItem::ShowConditionPose() {
  const int32_t top = TopStateId();
  // Death shows the dead pose, and any other top state the condition pose. With no state,
  // ReturnPose is kept only when it is 1, 2 or 13.
  if (top != 0)
    Pose = top == kDeath ? kPoseDead : kPoseCondition;
  else
    Pose = ReturnPose == 1 || ReturnPose == 2 || ReturnPose == 13 ? ReturnPose : kPoseStandby;
}

// --- The party

TZetgPlayer::TZetgPlayer() : animationGraphic_(std::make_unique<TZetAnimationGraphic>()) {}
TZetgPlayer::~TZetgPlayer() = default;

// Clears the party-side animation and its bookkeeping, so UpdateFrame stops stepping it.
void TZetgPlayer::StopAnimation() {
  animationGraphic_->Clear();
  AnimationId = 0;
  AnimationTarget = 0;
  AnimationCounter = 0;
  Animating = false;
}

// Row 0 heroes get the front offset. Without automatic placement, condition 2 mirrors the record's
// X across 320. For example, BattleX 260 in row 0 gives 320 - 24 - 260 = 36, and 236 otherwise.
// The result is clamped to at least 24, and the hero starts at home.
void TZetgPlayer::PlaceMember(TZetgPlayerItem& hero, int32_t k, int32_t n, int32_t condition) {
  const int32_t offset = hero.Row == 0 ? kFrontOffset : 0;
  if (ZetBattle != nullptr && ZetBattle->AutoPlacement != 0) {
    const int32_t formation = ZetgWorld.Battle != nullptr ? ZetgWorld.Battle->Formation() : 0;
    const int32_t terrain = ZetgWorld.Battle != nullptr ? ZetgWorld.Battle->Terrain() : 0;
    hero.HomeX = TZetBattle::HeroScreenX(condition, formation, terrain, n, k, offset);
    hero.HomeY = TZetBattle::HeroScreenY(condition, formation, terrain, n, k) - 24;
  } else {
    const TZetPlayerItem& record = hero.Record();
    hero.HomeX = condition == 2 ? 320 - offset - record.BattleX : record.BattleX - offset;
    hero.HomeY = record.BattleY;
  }
  hero.HomeX = std::max(hero.HomeX, kMinHomeX);
  hero.X = hero.HomeX;
  hero.Y = hero.HomeY;
}

// Before placing anyone, a front row is ensured: if no member in row 0 can still stand, every
// member is moved to row 0. Each member is then reset, placed and faced. Gauges start full under
// conditions 1 and 3, and empty under 2 and 4. Otherwise they start full with a first strike or
// preemptive, and half full without. Permanently disabled members keep their gauge.
void TZetgPlayer::PrepareBattle() {
  if (ZetgPartyInfo == nullptr) return;
  ImageCache.clear();
  // Every hero, not only the members: one who joins during the battle loads its graphics again too.
  for (int i = 0; i < Count(); ++i) ItemByIndex(i)->GraphicsLoaded = false;
  const int32_t n = ZetgPartyInfo->MemberCount();
  const int32_t condition = BattleCondition();
  bool frontStands = false;
  for (int k = 0; k < n; ++k)
    if (const TZetgPlayerItem* m = ZetgPartyInfo->Member(k); m != nullptr && m->Row == 0 && !m->IsPermanentlyDisabled())
      frontStands = true;
  if (!frontStands)
    for (int k = 0; k < n; ++k)
      if (TZetgPlayerItem* m = ZetgPartyInfo->Member(k)) m->Row = 0;
  const bool firstStrike = ZetgWorld.Battle != nullptr && ZetgWorld.Battle->FirstStrike();
  for (int k = 0; k < n; ++k) {
    TZetgPlayerItem* hero = ZetgPartyInfo->Member(k);
    if (hero == nullptr) continue;
    hero->GraphicsLoaded = false;
    hero->ResetBattlePose();
    PlaceMember(*hero, k, n, condition);
    hero->Facing = TZetgPlayerItem::StartFacing(condition, k);
    if (hero->IsPermanentlyDisabled()) continue;
    switch (condition) {
      case 1:
      case 3: hero->Gauge = TZetgUnitItem::kFullGauge; break;
      case 2:
      case 4: hero->Gauge = 0; break;
      default:
        hero->Gauge = firstStrike || hero->HasPreemptive() ? TZetgUnitItem::kFullGauge : TZetgUnitItem::kFullGauge / 2;
        break;
    }
  }
  // The decoded images are freed again, since every hero has copied its strips by now.
  ImageCache.clear();
}

// Recomputes every member's facing from where the monsters stand.
void TZetgPlayer::RefreshFacing() {
  if (ZetgPartyInfo == nullptr) return;
  const int32_t condition = BattleCondition();
  for (int k = 0; k < ZetgPartyInfo->MemberCount(); ++k)
    if (TZetgPlayerItem* m = ZetgPartyInfo->Member(k)) m->Facing = m->BattleFacing(condition, k);
}

// Only the member at the last index is reset, and it reloads graphics only if its flag is clear.
// Every member is re-placed for the current party size, and its facing is recomputed.
void TZetgPlayer::RelayoutParty() {
  if (ZetgPartyInfo == nullptr) return;
  const int32_t n = ZetgPartyInfo->MemberCount();
  const int32_t condition = BattleCondition();
  for (int k = 0; k < n; ++k) {
    TZetgPlayerItem* hero = ZetgPartyInfo->Member(k);
    if (hero == nullptr) continue;
    if (k == n - 1) hero->ResetBattlePose();
    PlaceMember(*hero, k, n, condition);
    hero->Facing = hero->BattleFacing(condition, k);
  }
  ImageCache.clear();
}

// The target is kept for UpdateFrame: 0 or more is one member's index, -1 is the whole party, and
// -2 strikes nobody and marks the animation with the flag passed here.
void TZetgPlayer::PlayAnimation(int32_t animationId, bool mirrored, int32_t target) {
  AnimationId = animationId;
  AnimationTarget = target;
  AnimationCounter = 0;
  if (TZetAnimationItem* record = AnimationRecord(animationId))
    animationGraphic_->SetAnimation(record, mirrored, target == -2);
  else
    animationGraphic_->Clear();
  Animating = true;
}

// Heroes update first, then the party animation. The counter rises before the end check, so a
// record with no frames stops on the first update, and target -2 stops at twice its last timing
// frame. The 64-bit products cannot overflow.
void TZetgPlayer::UpdateFrame() {
  if (ZetgPartyInfo != nullptr)
    for (int k = 0; k < ZetgPartyInfo->MemberCount(); ++k)
      if (TZetgPlayerItem* m = ZetgPartyInfo->Member(k)) m->UpdateBattleFrame();
  if (!Animating) return;
  ++AnimationCounter;
  const TZetAnimationItem* animation = animationGraphic_->Animation();
  const int64_t frames = animation != nullptr ? animation->FrameCount() : 0;
  if (AnimationCounter >= 2 * frames ||
      (AnimationTarget == -2 && AnimationCounter >= 2 * int64_t{animationGraphic_->LastTimingFrame()})) {
    Animating = false;
    return;
  }
  // Every update's step is applied to each target in range, then finished once.
  const TZetgBattleAnimationStep step(*animationGraphic_, AnimationCounter);
  if (ZetgPartyInfo != nullptr) {
    if (AnimationTarget >= 0) {
      if (AnimationTarget < ZetgPartyInfo->MemberCount())
        if (TZetgPlayerItem* m = ZetgPartyInfo->Member(AnimationTarget)) step.Hit(*m);
    } else if (AnimationTarget == -1) {
      for (int k = 0; k < ZetgPartyInfo->MemberCount(); ++k)
        if (TZetgPlayerItem* m = ZetgPartyInfo->Member(k)) step.Hit(*m);
    }
  }
  step.Finish();
}

// Sets the turn count of every current party member back to 0, and does nothing without the party
// object.
void TZetgPlayer::ResetTurnCounters() {
  if (ZetgPartyInfo == nullptr) return;
  for (int k = 0; k < ZetgPartyInfo->MemberCount(); ++k)
    if (TZetgPlayerItem* m = ZetgPartyInfo->Member(k)) m->TurnCount = 0;
}

}  // namespace kestrel
