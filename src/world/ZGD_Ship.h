// Vehicles standing on the map: the boat, the ship and the airship. The
// party rides them; a ridden vehicle copies the party's position every frame
// and its passability rule replaces the party's.
#pragma once

#include <cstdint>
#include <string>

#include "world/ZGD_Character.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetgShip : public TZetgCharacter {
 public:
  static constexpr int32_t kBoat = 1;
  static constexpr int32_t kShip = 2;
  static constexpr int32_t kAirship = 3;
  // Take-off and landing counters run from this down to 0.
  static constexpr int32_t kHeightSteps = 256;
  static constexpr int32_t kHeightStepPerFrame = 8;

  // `kind` 1 boat, 2 ship, 3 airship (others are kept to 1..3).
  explicit TZetgShip(int32_t kind);
  ~TZetgShip() override;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The character defaults, then the start position of this kind from the
  // map tree, speed, facing left, no height, no sprite override; the kind stays.
  void Clear() override;
  // Reads the record; the kind stays the one this vehicle was made with.
  void LoadFromStream(TStream& stream) override;

  bool IsNearScreen() const override;
  bool CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const override;
  bool CanMoveTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) override;
  void UpdateAnimation() override;
  // Vehicles move only by a forced route.
  void UpdateSelfMovement() override;
  void Draw(TGlimmerBoard& board) override;

  // The sheet and cell shown: the override when set, else the database's for this kind.
  std::string VehicleSpriteName() const;
  int32_t VehicleSpriteIndex() const;
  // Stores the override; the database's own sheet and cell clear it.
  void SetSprite(const std::string& name, int32_t index);
  // Acquires the sheet and fills the character's sprite fields.
  void RefreshGraphic();
  void FaceLeft();
  // Takes the party's position, direction and step (every frame while ridden).
  void PlaceAtParty(const TZetgCharacter& party);

  // The link the map world reaches this vehicle through.
  TZetgVehicleLink& Link() { return link_; }

  // --- Fields (chunk ids of the save record)
  int32_t VehicleKind;                // 101
  int32_t Ascent;                     // 106
  int32_t Descent;                    // 107
  std::string SpriteOverrideName;     // 111
  int32_t SpriteOverrideIndex;        // 112

 private:
  class TLink : public TZetgVehicleLink {
   public:
    explicit TLink(TZetgShip& ship) : ship_(ship) {}
    TZetgCharacter* Character() override { return &ship_; }
    int32_t MapId() const override { return ship_.MapId(); }

   private:
    TZetgShip& ship_;
  };

  void ClearOwn();

  int32_t kind_;
  TLink link_{*this};
};

}  // namespace kestrel
