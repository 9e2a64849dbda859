// The battle graphics of one hero: its pose strips, the weapon and
// projectile strips of both hands and the player of a pose that is a battle
// animation. Made when the hero first enters a battle.
#pragma once

#include <array>

#include "graphics/GR_Animation.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_Player.h"

namespace kestrel {

struct TZetgHeroSprites {
  // 32 pose strips of 3 cells of 48x48, then the same 32 mirrored.
  std::array<TGlimmerSheet, 2 * TZetgPlayerItem::kPoseRows> PoseSheets;
  TGlimmerSheet WeaponSheetA, WeaponSheetAMirrored, ProjectileSheetA, ProjectileSheetAMirrored;
  TGlimmerSheet WeaponSheetB, WeaponSheetBMirrored, ProjectileSheetB, ProjectileSheetBMirrored;
  TZetAnimationGraphic PoseAnimation;
};

}  // namespace kestrel
