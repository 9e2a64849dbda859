// Map files: the tile layer, the file-backed map unit and the map record with
// its size, scroll type, parallax background, dungeon-generator settings, two
// tile layers and events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/ZD_Event.h"
#include "data/ZD_MapResources.h"

namespace kestrel {

class TZetMap;
class TZetMapTree;

namespace strings {
constexpr int kMapLayerTooLarge = 65190;
}  // namespace strings

// The header of a map file.
inline constexpr char kMapUnitHeader[] = "ZetMapUnit";

// One layer of 16-bit tile ids, row by row, that may repeat on either axis.
class TZetMapLayer {
 public:
  // The largest number of cells a layer holds (far beyond any real map).
  static constexpr int64_t kMaxCells = int64_t{1} << 22;

  // An empty (0 x 0) layer whose new and cleared cells get `defaultTile`.
  TZetMapLayer(TZetMap* owner, uint16_t defaultTile) : DefaultTile(defaultTile), Owner(owner) {}

  // Resizes to 20 x 15 and fills every cell with DefaultTile.
  void Reset();
  // Sets every cell to DefaultTile.
  void Fill();
  // Changes the size; cells inside both sizes keep their tile, all others get
  // DefaultTile. Negative sizes count as 0; a size beyond kMaxCells raises
  // the map-too-large message and leaves the layer unchanged.
  void Resize(int32_t width, int32_t height);
  // The tile id (0..65535) at a cell; a coordinate outside on a wrapping axis
  // is brought into range first; -1 for a cell still outside.
  int32_t GetTile(int32_t x, int32_t y) const;
  // Sets a cell; ignored outside the layer (no wrapping).
  void SetTile(int32_t x, int32_t y, uint16_t id);
  // Sets the cell to `tile` with the shape its eight neighbours give it:
  // the neighbour bits in `mask` are recomputed, the others kept from the
  // shape `tile` already carries. Nothing outside the layer or when `apply`
  // is false.
  void PlaceAutotile(int32_t x, int32_t y, int32_t tile, uint8_t mask, bool apply);
  // PlaceAutotile after bringing x and y into range on wrapping axes.
  void PlaceAutotileWrapped(int32_t x, int32_t y, int32_t tile, uint8_t mask, bool apply);
  // Lays AutotileBase at the cell with every neighbour bit recomputed, then
  // refreshes the shapes of its eight neighbours toward it.
  void PlaceAutotileAt(int32_t x, int32_t y);
  // Rebuilds the layer with the random dungeon generator: rooms and passages
  // on the lower layer (isUpper false) around anchors at the events, the
  // vehicles that start on the owner map and the party (partyX below 0: no
  // party), or decorations on the upper layer. `tiles` are the map's
  // GeneratorTiles; the other settings come from the owner map.
  void GenerateDungeon(bool isUpper, int32_t mode, const std::array<uint16_t, 18>& tiles,
                       const TZetMapTree* mapTree, const TZetEvent* events, int32_t partyX, int32_t partyY);

  int32_t Width() const { return width_; }    // in tiles
  int32_t Height() const { return height_; }  // in tiles
  // The cells, index x + y * Width.
  const std::vector<uint16_t>& Tiles() const { return tiles_; }

  bool WrapX = false;  // the layer repeats horizontally
  bool WrapY = false;  // the layer repeats vertically
  uint16_t DefaultTile;
  uint16_t AutotileBase = 0;  // the tile that autotile placement lays next
  TZetMap* Owner;

 private:
  friend class TZetMap;

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint16_t> tiles_;
};

// A record with a file form: a packed header string, then its record stream.
class TZetBaseMapUnit : public TCatalogItem {
 public:
  explicit TZetBaseMapUnit(int32_t id = 0) : TCatalogItem(id) {}

  // Clears, then reads the file: the header "ZetMapUnit" (else EReadError
  // with the bad-header message), then the record stream. A file that cannot
  // be opened raises EFOpenError.
  virtual void LoadFromFile(const std::string& path);
  // Writes the header and the record stream to `path` (atomically).
  virtual void SaveToFile(const std::string& path);
  // Loads "Map%.4d.zmu" of `mapId` from the game folder (letter case
  // ignored), then takes that ID.
  void LoadMap(int32_t mapId);
  // Deletes the temporary copy "Map%.4d.zmu" of `mapId` from the per-user
  // "TAMBER_TEMP" folder of the temporary folder (nothing when it is absent,
  // when the folder is not a private real folder of this user, or when the
  // name is not a regular file), then takes that ID.
  void DeleteTempMap(int32_t mapId);

  // The file name "Map%.4d.zmu" of a map ID.
  static std::string MapFileName(int32_t mapId);
};

// A map: its record fields, two tile layers and events, loaded from its file
// every time the party enters it.
class TZetMap : public TZetBaseMapUnit {
 public:
  // Scroll types: which axes repeat.
  static constexpr uint8_t kScrollNone = 0;
  static constexpr uint8_t kScrollVertical = 1;
  static constexpr uint8_t kScrollHorizontal = 2;
  static constexpr uint8_t kScrollBoth = 3;
  static constexpr uint16_t kLowerDefaultTile = 0;
  static constexpr uint16_t kUpperDefaultTile = 10000;
  static constexpr int kGeneratorTileCount = 18;

  // An empty map (both layers 0 x 0 until the first load) that owns its
  // tile-set graphic and character-sheet cache. The graphics side makes
  // them; the map only knows them through their interfaces.
  TZetMap(int32_t id, std::unique_ptr<MapChipSetGraphic> chipSetGraphic,
          std::unique_ptr<MapCharSetCache> charSetCache);
  // A map record without graphics, for reading and writing records and
  // files only: loading it as the party's map (LoadFromFile, PreloadCharSets)
  // is a fault of the program and raises EAssertionFailed.
  explicit TZetMap(int32_t id = 0);
  TZetMap(const TZetMap&) = delete;
  TZetMap& operator=(const TZetMap&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Every field to its default, both layers reset to 20 x 15 of their
  // default tile, no events, the three 36-byte tables zeroed.
  void Clear() override;
  // Reads the record stream; a layer chunk is read only when its length is
  // exactly Width x Height x 2 bytes.
  void LoadFromStream(TStream& stream) override;
  // Loads the file, applies the scroll type, binds the tile-set graphic to
  // the map's tile set (raising the missing-tile-set message when the
  // database has none) and preloads the events' character sheets. A map
  // without its graphics raises EAssertionFailed before reading anything.
  void LoadFromFile(const std::string& path) override;
  // Counts the save, then writes the file.
  void SaveToFile(const std::string& path) override;

  // Stores the scroll type and sets the wrapping of both layers from it.
  void SetScrollType(uint8_t type);
  // True when the stored scroll type repeats horizontally (2 or 3).
  bool WrapsX() const { return ScrollType == kScrollHorizontal || ScrollType == kScrollBoth; }
  // True when the stored scroll type repeats vertically (1 or 3).
  bool WrapsY() const { return ScrollType == kScrollVertical || ScrollType == kScrollBoth; }
  // Loads the character sheet of every event page that has one into the
  // character-sheet cache, in one update of the cache (ended even on
  // failure). A map without its cache raises EAssertionFailed.
  void PreloadCharSets();
  // Entry `index` (0..17) of GeneratorTiles; 0 for any other index.
  uint16_t GeneratorTile(int index) const;

  int32_t TileSetId;
  int32_t Width;   // in tiles
  int32_t Height;  // in tiles
  uint8_t ScrollType;
  bool PanoramaEnabled;
  std::string PanoramaName;  // picture of folder "Panorama"
  bool PanoramaHLoop;
  bool PanoramaVLoop;
  bool PanoramaHAuto;
  int32_t PanoramaHSpeed;
  bool PanoramaVAuto;
  int32_t PanoramaVSpeed;
  bool GeneratorEnabled;
  int32_t GeneratorMode;  // 0 passages, 1 caves, 2 maze, 3 open floor
  int32_t PassageWidth;
  int32_t RoomWidth;   // in tiles
  int32_t RoomHeight;  // in tiles
  bool SolidBorder;
  bool TallWalls;
  bool FloorVariant1;
  bool FloorVariant2;
  bool UpperObject2;
  bool UpperObject3;
  std::array<uint16_t, kGeneratorTileCount> GeneratorTiles{};
  int32_t SaveCount;

  // Written by the map tools and kept as read; no effect in the player.
  uint8_t StoredByte42;
  std::array<int32_t, 5> StoredIntegers43{};  // chunks 43..47
  std::array<uint8_t, 36> StoredBlock60{};
  std::array<uint8_t, 36> StoredBlock61{};

  TZetMapLayer LowerLayer;
  TZetMapLayer UpperLayer;
  TZetEvent Events;

  // The map's own tile-set graphic and character-sheet cache; null only for
  // a map record made without graphics.
  MapChipSetGraphic* ChipSetGraphic() const { return chipSetGraphic_.get(); }
  MapCharSetCache* CharSetCache() const { return charSetCache_.get(); }

 private:
  // Describes a layer chunk; while reading, first resizes the layer to the
  // map's size when a chunk of that size could still follow in the stream.
  void DefineLayer(TZetMapLayer& layer, TCatalogVarData& data, bool reading);

  TStream* loading_ = nullptr;  // the stream being read by LoadFromStream
  std::unique_ptr<MapChipSetGraphic> chipSetGraphic_;
  std::unique_ptr<MapCharSetCache> charSetCache_;
};

// The current map, created at start-up.
extern TZetMap* CurrentMap;

}  // namespace kestrel
