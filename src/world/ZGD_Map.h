// The live state of the current map: the camera scroll, tile substitution,
// the effective tile set, the encounter and panorama overrides, passability
// and wrapping, the characters on the party's map and the live events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetChipSetItem;
class TZetChipSetGraphic;
class TZetCharSetGraphic;

// The changeable state of the current map, saved as chunk 111. The static
// content (size, scroll type, layers, panorama defaults, the map's events)
// stays in CurrentMap, which this object only reads.
class TZetgMap : public TCatalogBaseItem {
 public:
  static constexpr int kSubstitutionCount = 144;
  static constexpr int32_t kTileUnits = 256;           // a tile in 1/16 pixel
  static constexpr int32_t kScreenWidthUnits = 5120;   // 320 px in 1/16 pixel
  static constexpr int32_t kScreenHeightUnits = 3840;  // 240 px in 1/16 pixel
  static constexpr int32_t kNoEncounterOverride = -1;
  // Sides of IsPassable: the bit numbers of the passage flags, or no side.
  static constexpr int kSideDown = 0;
  static constexpr int kSideLeft = 1;
  static constexpr int kSideRight = 2;
  static constexpr int kSideUp = 3;
  static constexpr int kAnySide = 4;

  // A cleared map state with an empty live-event list.
  TZetgMap();
  ~TZetgMap() override;
  TZetgMap(const TZetgMap&) = delete;
  TZetgMap& operator=(const TZetgMap&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Scroll 0, no overrides, identity substitution, no tile-set record; the
  // live events stay.
  void Clear() override;
  // Reads the record (clearing first), then sets the panorama up again and,
  // while a map is loaded, looks the effective tile set up again and binds it
  // to the map's tile-set graphic.
  void LoadFromStream(TStream& stream) override;

  // --- Camera (1/16 pixel)
  // Wraps on a looping axis (never negative), else clamps to the scroll range.
  void SetScrollX(int64_t value);
  void SetScrollY(int64_t value);
  // Move the camera by a positive distance and tell the companions; true when the scroll changed.
  bool ScrollDown(int32_t distance);
  bool ScrollLeft(int32_t distance);
  bool ScrollRight(int32_t distance);
  bool ScrollUp(int32_t distance);
  // Companions are told of camera moves in the order they were added (not owned).
  void AddScrollListener(TZetgScrollListener* listener);
  void RemoveScrollListener(TZetgScrollListener* listener);

  // --- Overrides
  // The override, or the encounter steps of the party's map-tree node.
  int32_t EncounterSteps() const;
  void SetEncounterSteps(int32_t value) { EncounterStepsOverride = value; }
  // The tile-set override when set, else the map file's tile set.
  int32_t ChipSetId() const;
  // Stores the override, looks the record up (raising the missing-tile-set
  // message) and binds it to the map's tile-set graphic.
  void SetChipSet(int32_t id);
  // The effective tile-set record; null until a map is entered.
  const TZetChipSetItem* ChipSet() const { return chipSet_; }

  bool PanoramaEnabled() const;
  std::string PanoramaName() const;
  bool PanoramaHLoop() const;
  bool PanoramaVLoop() const;
  bool PanoramaHAuto() const;
  int32_t PanoramaHSpeed() const;
  bool PanoramaVAuto() const;
  int32_t PanoramaVSpeed() const;
  // The six setters only store; the name, set last, applies them.
  void SetPanoramaHLoop(bool value) { PanoramaOverrideHLoop = value; }
  void SetPanoramaVLoop(bool value) { PanoramaOverrideVLoop = value; }
  void SetPanoramaHAuto(bool value) { PanoramaOverrideHAuto = value; }
  void SetPanoramaHSpeed(int32_t value) { PanoramaOverrideHSpeed = value; }
  void SetPanoramaVAuto(bool value) { PanoramaOverrideVAuto = value; }
  void SetPanoramaVSpeed(int32_t value) { PanoramaOverrideVSpeed = value; }
  // Stores the override name (empty: the map file's panorama again), sets the
  // panorama up and reloads its image when the name changed.
  void SetPanoramaName(const std::string& name);

  // --- The map file
  // The map's tile-set graphic and character-sheet cache; null when none is bound.
  TZetChipSetGraphic* ChipSetGraphic() const;
  TZetCharSetGraphic* CharSetGraphic() const;
  bool LoopsHorizontally() const;
  bool LoopsVertically() const;
  int32_t Width() const;   // tiles
  int32_t Height() const;  // tiles

  // --- Tiles
  // The lower layer's tile after substitution; -1 outside a non-looping map.
  int32_t LowerTileAt(int32_t x, int32_t y) const;
  // The upper layer's tile after substitution; -1 outside a non-looping map.
  int32_t UpperTileAt(int32_t x, int32_t y) const;
  // Layer 0 lower, 1 upper: every entry now equal to oldIndex becomes
  // newIndex (as a byte); other layers change nothing.
  void SubstituteTile(int layer, int32_t oldIndex, int32_t newIndex);

  // --- Cells
  // True when the cell lies on the map (any column or row on a looping axis).
  bool IsValidCell(int32_t x, int32_t y) const;
  // On a looping axis the coordinate brought into 0..size-1; else unchanged.
  int32_t WrapX(int32_t x) const;
  int32_t WrapY(int32_t y) const;
  // The ID of the last live event standing on the cell; 0 when none.
  int32_t EventIdAt(int32_t x, int32_t y) const;
  // 10000 + the tile of the last live event that shows a tile below the hero
  // on the cell, is not passing through and is not `exceptId`; 0 when none.
  int32_t EventTileAt(int32_t x, int32_t y, int32_t exceptId) const;
  // Whether a character may enter the cell from `side` (0 down, 1 left,
  // 2 right, 3 up; 4 any side); the character's own tile event does not count.
  bool IsPassable(int32_t x, int32_t y, int side, int32_t characterId) const;

  // --- Characters on the party's map: the live events, the party, then the
  // boat, ship and airship that are on the party's map.
  int CharacterCount() const;
  // Null past the end.
  TZetgCharacter* CharacterAt(int index) const;

  // --- Live events
  TZetgMapEvents& Events() const { return *events_; }
  // Takes over the live-event list (an empty list for null).
  void SetEvents(std::unique_ptr<TZetgMapEvents> events);

  // Loads the party's map into CurrentMap and builds the live state for it:
  // scroll, panorama, tile set, live events. Raises the missing-map message
  // for map 0 (nothing changed after the optional clear).
  void EnterPartyMap(bool clearFirst);

  // --- Fields (chunk ids of the save record)
  int32_t ScrollX;                 // the screen's left edge
  int32_t ScrollY;                 // the screen's top edge
  int32_t EncounterStepsOverride;  // -1: the map-tree node's
  int32_t ChipSetOverride;         // 0: the map file's
  std::array<uint8_t, kSubstitutionCount> LowerSubstitution;  // lower tile 5000 + i shows 5000 + entry
  std::array<uint8_t, kSubstitutionCount> UpperSubstitution;  // upper tile 10000 + i shows 10000 + entry
  std::string PanoramaOverrideName;  // not empty: the whole panorama override is on
  bool PanoramaOverrideHLoop;
  bool PanoramaOverrideVLoop;
  bool PanoramaOverrideHAuto;
  int32_t PanoramaOverrideHSpeed;
  bool PanoramaOverrideVAuto;
  int32_t PanoramaOverrideVSpeed;

 private:
  // Passes the effective panorama settings to the map's panorama.
  void SetupPanorama() const;
  // Looks the effective tile set up and binds it to the tile-set graphic.
  void BindChipSet();
  // Stores a new scroll value through `set`; tells the companions and answers true when it changed.
  bool MoveCamera(int32_t& scroll, int64_t target, void (TZetgMap::*set)(int64_t),
                  void (TZetgScrollListener::*notify)(int32_t), int32_t distance);

  const TZetChipSetItem* chipSet_ = nullptr;
  std::unique_ptr<TZetgMapEvents> events_;
  std::vector<TZetgScrollListener*> listeners_;
};

}  // namespace kestrel
