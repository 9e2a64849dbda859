// The party on the map: the walking character that stands for the whole
// party. It turns input into steps, opens the menu, starts events by touch
// and by the action key, counts steps toward random encounters, boards and
// leaves the vehicles, applies terrain damage and footsteps, moves and pans
// the camera, and carries out map transfers.
#pragma once

#include <cstdint>
#include <functional>

#include "world/ZGD_Character.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetgShip;

class TZetgParty : public TZetgCharacter {
 public:
  // Pan speeds 1..6 in 1/16 pixel a frame; other speeds are kept to 1..6.
  static int32_t PanSpeedFor(int32_t speed);

  TZetgParty();
  ~TZetgParty() override;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // The character defaults, speed 4 and every party field to its default.
  void Clear() override;
  // Reads the record, then enters the party's map (the map state of the save follows).
  void LoadFromStream(TStream& stream) override;
  // Stamps the map file's and the database's save counters, then writes the record.
  void SaveToStream(TStream& stream) const override;

  bool CollidesWith(const TZetgCharacter& other, bool alsoHeroLayer) const override;
  bool CanMoveTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) override;
  void Move(int direction) override;
  void Advance(int32_t amount) override;
  void UpdateSelfMovement() override;
  void SetGraphic(const std::string& name, int32_t index) override;
  // Map transfer.
  void SetPosition(int32_t mapId, int32_t x, int32_t y) override;
  void Update() override;
  void Draw(TGlimmerBoard& board) override;

  // Takes the leader's sprite (nothing with no party members).
  void RefreshGraphic();
  void ResetAnimation();
  // Start the events on the party's cell or ahead; true when one started.
  bool TriggerHere(int trigger, bool byKey);
  bool TriggerAhead(int trigger, bool byKey);
  // The decision key's vehicle action; true when it boarded, started leaving or started a landing.
  bool BoardOrLeaveVehicle();
  // Ends any ride at once (teleports).
  void LeaveVehicleNow();
  bool CanLandAirship() const;
  // Runs the airship's take-off or landing; true while one is in progress.
  bool UpdateAirshipHeight();
  // The screen pan: direction 0 up, 1 right, 2 down, 3 left; distance in tiles; speed 1..6.
  void Pan(int32_t direction, int32_t distance, int32_t speed);
  void ResetPan(int32_t speed);
  int32_t PanFramesLeft() const;
  // Set both the pan and its target.
  void SetPanX(int32_t value);
  void SetPanY(int32_t value);
  void UpdateEncounter();
  void StartEncounter();
  // The vehicle of VehicleKind 1..3; null when none.
  TZetgShip* RiddenVehicle() const;
  // Boarding, leaving, or the airship rising or landing.
  bool ChangingVehicle() const;

  // The link the map world reaches the party through.
  TZetgPartyLink& Link() { return link_; }

  // --- Fields (chunk ids of the save record)
  bool Boarding;             // 101
  bool Aboard;               // 102
  int32_t VehicleKind;       // 103: 0 none, 1 boat, 2 ship, 3 airship
  bool Leaving;              // 104
  int32_t WalkSpeed;         // 105
  bool MenuRequested;        // 108
  bool CameraFollows;        // 111
  int32_t PanX;              // 112
  int32_t PanY;              // 113
  int32_t PanTargetX;        // 114
  int32_t PanTargetY;        // 115
  int32_t PanSpeed;          // 121
  int32_t EncounterCount;    // 124
  bool EncounterPending;     // 125
  mutable int32_t MapStamp;       // 131
  mutable int32_t DataBaseStamp;  // 132

  // Where the party's random draws come from (encounter roll, troop, first
  // strike): a uniform integer 0..n-1. The game's generator unless a test scripts it.
  std::function<int32_t(int32_t)> RandomSource;

 private:
  class TLink : public TZetgPartyLink {
   public:
    explicit TLink(TZetgParty& party) : party_(party) {}
    TZetgCharacter* Character() override { return &party_; }
    int32_t MapId() const override { return party_.MapId(); }
    int32_t X() const override { return party_.X(); }
    int32_t Y() const override { return party_.Y(); }
    int32_t PanX() const override { return party_.PanX; }
    int32_t PanY() const override { return party_.PanY; }
    void ResetPan() override {
      party_.SetPanX(kCentrePanX);
      party_.SetPanY(kCentrePanY);
    }
    void RefreshGraphic() override { party_.RefreshGraphic(); }
    void LeaveVehicleNow() override { party_.LeaveVehicleNow(); }
    // A party on no map yet stands where the pan puts it.
    int32_t ScreenY() const override {
      return party_.MapId() != 0 ? party_.ScreenY() : TZetgPartyLink::ScreenY();
    }
    bool Flying() const override { return party_.Flying; }
    int32_t MapStamp() const override { return party_.MapStamp; }
    int32_t DataBaseStamp() const override { return party_.DataBaseStamp; }
    bool ChangingVehicle() const override { return party_.ChangingVehicle(); }
    int32_t VehicleNumber() const override { return party_.VehicleKind; }

   private:
    TZetgParty& party_;
  };

  void ClearOwn();
  // Starts the live events on a cell that match; true when one started.
  bool StartEventsOn(int32_t x, int32_t y, bool heroLayer, int trigger, bool byKey);
  // Terrain damage and footstep of the cell just entered.
  void ApplyTerrain();
  // Whether an active event with a page stands on the cell (on layer 1 only when `heroLayerOnly`).
  static bool EventStandsOn(int32_t x, int32_t y, bool heroLayerOnly);
  // Plays the music kept while riding, without fade-in.
  static void PlayVehicleMemo();

  TLink link_{*this};
};

}  // namespace kestrel
