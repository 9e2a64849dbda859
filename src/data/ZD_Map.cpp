/*
 * Reads and writes map files and holds a map's two tile layers. TZetBaseMapUnit frames a record
 * stream with a packed header string, and TZetMap lists its record chunks by number in
 * DefineField, sizing each layer from Width and Height while reading. Loading a TZetMap clears the
 * record, reads the file, then applies the scroll type to both layers' wrapping, binds the
 * tile-set graphic and preloads the events' character sheets, in that order. loading_ is set only
 * while LoadFromStream runs, so that DefineLayer can weigh a layer's size against the bytes still
 * unread.
 */
#include "data/ZD_Map.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "data/AssertionFailure.h"
#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "data/ZD_ChipSet.h"
#include "platform/Files.h"
#include "platform/UserTempFolder.h"

namespace kestrel {

TZetMap* CurrentMap = nullptr;

namespace {
// The size Reset gives a layer; it matches the Width and Height that Clear gives the map.
constexpr int32_t kClearedLayerWidth = 20;
constexpr int32_t kClearedLayerHeight = 15;
// The bytes of a layer chunk of the largest map the tools make (500 x 500).
constexpr int64_t kOrdinaryLayerBytes = int64_t{500} * 500 * 2;
// The per-user folder of temporary map copies, under the temporary folder.
constexpr char kTempMapFolder[] = "TAMBER_TEMP";

// Brings a coordinate on a repeating axis of `size` cells into 0..size-1.
int32_t WrapCoordinate(int32_t v, int32_t size) {
  // The C++ remainder keeps the sign of v, so a negative result is shifted up by one size: v = -1
  // with size 20 gives 19, and v = 45 gives 5.
  const int32_t r = v % size;
  return r < 0 ? r + size : r;
}
}  // namespace

// --- TZetMapLayer

void TZetMapLayer::Reset() {
  // Resize keeps the overlapping old tiles, so Fill is what makes every cell DefaultTile.
  Resize(kClearedLayerWidth, kClearedLayerHeight);
  Fill();
}

void TZetMapLayer::Fill() { std::fill(tiles_.begin(), tiles_.end(), DefaultTile); }

void TZetMapLayer::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The product is 64-bit, so a large width and height cannot overflow before the check: 3000 x
  // 3000 = 9,000,000 exceeds kMaxCells (4,194,304) and raises.
  const int64_t cells = int64_t{width} * height;
  // The check comes before any change, so a raise leaves the old size and tiles in place.
  if (cells > kMaxCells) RaiseStr(strings::kMapLayerTooLarge);
  if (width == width_ && height == height_) return;
  std::vector<uint16_t> tiles(static_cast<size_t>(cells), DefaultTile);
  const int32_t keepWidth = std::min(width, width_);
  const int32_t keepHeight = std::min(height, height_);
  // The row stride changes from width_ to width, so the kept top-left rectangle is copied row by
  // row; resizing 20 x 15 to 10 x 30 keeps 10 columns of the first 15 rows.
  for (int32_t y = 0; y < keepHeight; ++y) {
    const auto from = tiles_.begin() + static_cast<ptrdiff_t>(y) * width_;
    std::copy(from, from + keepWidth, tiles.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  // The layer takes the new buffer and size only after the copy is complete.
  tiles_ = std::move(tiles);
  width_ = width;
  height_ = height;
}

int32_t TZetMapLayer::GetTile(int32_t x, int32_t y) const {
  // A zero size cannot serve as the modulus in WrapCoordinate.
  if (width_ <= 0 || height_ <= 0) return -1;
  if (WrapX) x = WrapCoordinate(x, width_);
  if (WrapY) y = WrapCoordinate(y, height_);
  // A non-wrapping axis is not brought into range, so its out-of-range coordinates end here.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
  return tiles_[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width_)];
}

void TZetMapLayer::SetTile(int32_t x, int32_t y, uint16_t id) {
  // Unlike GetTile, no wrapping: x = -1 is ignored even on a wrapping axis.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  tiles_[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width_)] = id;
}

// --- TZetBaseMapUnit

void TZetBaseMapUnit::LoadFromFile(const std::string& path) {
  // Clearing first means chunks absent from the file keep their defaults rather than the previous
  // record's values.
  Clear();
  TMemoryStream stream;
  stream.LoadFromFile(path);
  CheckFileHeader(stream, kMapUnitHeader);
  LoadFromStream(stream);
}

void TZetBaseMapUnit::SaveToFile(const std::string& path) {
  TMemoryStream stream;
  WritePackedString(stream, kMapUnitHeader);
  SaveToStream(stream);
  // The whole record is built in memory before the file is written.
  stream.SaveToFile(path);
}

void TZetBaseMapUnit::LoadMap(int32_t mapId) {
  // LoadFromFile is virtual, so for a TZetMap this also binds graphics and preloads sheets; the ID
  // is set after the load.
  LoadFromFile(GameFilePath(MapFileName(mapId)));
  SetID(mapId);
}

void TZetBaseMapUnit::DeleteTempMap(int32_t mapId) {
  // Only a folder of this user's own, never one another user could have made
  // or pointed elsewhere; DeleteRegularFile never follows a link itself.
  const std::string folder = platform::UserTempFolder(kTempMapFolder);
  if (platform::IsPrivateFolder(folder)) platform::DeleteRegularFile(folder + MapFileName(mapId));
  SetID(mapId);
}

std::string TZetBaseMapUnit::MapFileName(int32_t mapId) {
  char name[32];
  // %.4d pads to at least four digits: map 7 gives Map0007.zmu and map 12345 gives Map12345.zmu.
  std::snprintf(name, sizeof name, "Map%.4d.zmu", static_cast<int>(mapId));
  return name;
}

// --- TZetMap

TZetMap::TZetMap(int32_t id) : TZetMap(id, nullptr, nullptr) {}

TZetMap::TZetMap(int32_t id, std::unique_ptr<MapChipSetGraphic> chipSetGraphic,
                 std::unique_ptr<MapCharSetCache> charSetCache)
    : TZetBaseMapUnit(id),
      LowerLayer(this, kLowerDefaultTile),
      UpperLayer(this, kUpperDefaultTile),
      chipSetGraphic_(std::move(chipSetGraphic)),
      charSetCache_(std::move(charSetCache)) {
  // Clear gives the fields their defaults but also resizes both layers to 20 x 15, which the next
  // two lines undo.
  Clear();
  // The layers stay empty until the first load.
  LowerLayer.Resize(0, 0);
  UpperLayer.Resize(0, 0);
}

// For each integer, byte and boolean chunk, the second argument equals the value Clear sets,
// except for RoomHeight. For DefineBlock, the second argument is the length in bytes. Chunk
// numbers not listed are ignored.
void TZetMap::DefineField(int id, TCatalogVarData& data, bool reading) {
  switch (id) {
    case 1: data.DefineInteger(&TileSetId, 1); break;
    case 2: data.DefineInteger(&Width, 20); break;
    case 3: data.DefineInteger(&Height, 15); break;
    case 11: data.DefineBlock(&ScrollType, 1); break;
    case 31: data.DefineBoolean(&PanoramaEnabled, false); break;
    case 32: data.DefineString(&PanoramaName, true); break;
    case 33: data.DefineBoolean(&PanoramaHLoop, false); break;
    case 34: data.DefineBoolean(&PanoramaVLoop, false); break;
    case 35: data.DefineBoolean(&PanoramaHAuto, false); break;
    case 36: data.DefineInteger(&PanoramaHSpeed, 0); break;
    case 37: data.DefineBoolean(&PanoramaVAuto, false); break;
    case 38: data.DefineInteger(&PanoramaVSpeed, 0); break;
    case 40: data.DefineBoolean(&GeneratorEnabled, false); break;
    case 41: data.DefineInteger(&GeneratorMode, 0); break;
    case 42: data.DefineByte(&StoredByte42, 0); break;
    case 43:
    case 44:
    case 45:
    case 46:
    // Chunks 43..47 go to StoredIntegers43[0..4]; for example, chunk 45 goes to index 2.
    case 47: data.DefineInteger(&StoredIntegers43[static_cast<size_t>(id - 43)], 0); break;
    case 48: data.DefineInteger(&PassageWidth, 0); break;
    case 49: data.DefineInteger(&RoomWidth, 4); break;
    // Cleared to 2 but left out of the file when 1: the map tools' own format.
    case 50: data.DefineInteger(&RoomHeight, 1); break;
    case 51: data.DefineBoolean(&SolidBorder, true); break;
    case 52: data.DefineBoolean(&TallWalls, true); break;
    case 53: data.DefineBoolean(&FloorVariant1, true); break;
    case 54: data.DefineBoolean(&FloorVariant2, true); break;
    case 55: data.DefineBoolean(&UpperObject2, true); break;
    case 56: data.DefineBoolean(&UpperObject3, true); break;
    case 60: data.DefineBlock(StoredBlock60.data(), static_cast<int32_t>(StoredBlock60.size())); break;
    case 61: data.DefineBlock(StoredBlock61.data(), static_cast<int32_t>(StoredBlock61.size())); break;
    // 18 entries of 2 bytes give a 36-byte chunk, the same length as chunks 60 and 61.
    case 62: data.DefineBlock(GeneratorTiles.data(), static_cast<int32_t>(sizeof GeneratorTiles)); break;
    case 71: DefineLayer(LowerLayer, data, reading); break;
    case 72: DefineLayer(UpperLayer, data, reading); break;
    case 81: data.DefineObject(&Events); break;
    case 91: data.DefineInteger(&SaveCount, 0); break;
    default: break;
  }
}

void TZetMap::DefineLayer(TZetMapLayer& layer, TCatalogVarData& data, bool reading) {
  if (reading) {
    // The size is computed in 64 bits. A size beyond any map the tools make
    // whose chunk could not fit in the rest of the stream is never allocated:
    // the chunk is skipped and the layer left as it is.
    const int64_t bytes = int64_t{Width} * Height * 2;
    // With no stream being read, only 500,000 bytes are allowed; otherwise the allowance is the
    // remaining bytes when those are more.
    const int64_t room = std::max(loading_ != nullptr ? loading_->Remaining() : 0, kOrdinaryLayerBytes);
    // A 20 x 15 map needs 600 bytes and passes. A 3000 x 3000 map needs 18,000,000 bytes, which
    // exceeds kMaxCells x 2 (8,388,608), so the layer is skipped.
    if (Width < 0 || Height < 0 || bytes > room || bytes > TZetMapLayer::kMaxCells * 2) return;
    // bytes is at most kMaxCells x 2 here, so Resize cannot raise.
    layer.Resize(Width, Height);
  }
  // Written at the layer's own size, so a layer that does not match the map's
  // size is never read past its end.
  static uint8_t emptyBlock = 0;
  const size_t bytes = layer.tiles_.size() * sizeof(uint16_t);
  data.DefineBlock(bytes == 0 ? static_cast<void*>(&emptyBlock) : static_cast<void*>(layer.tiles_.data()),
                   static_cast<int32_t>(bytes));
}

void TZetMap::Clear() {
  TileSetId = 1;
  Width = 20;
  Height = 15;
  ScrollType = kScrollNone;
  PanoramaEnabled = false;
  PanoramaName.clear();
  PanoramaHLoop = false;
  PanoramaVLoop = false;
  PanoramaHAuto = false;
  PanoramaHSpeed = 0;
  PanoramaVAuto = false;
  PanoramaVSpeed = 0;
  GeneratorEnabled = false;
  GeneratorMode = 0;
  StoredByte42 = 0;
  StoredIntegers43.fill(0);
  PassageWidth = 0;
  RoomWidth = 4;
  RoomHeight = 2;
  SolidBorder = true;
  TallWalls = true;
  FloorVariant1 = true;
  FloorVariant2 = true;
  UpperObject2 = true;
  UpperObject3 = true;
  // A file without these tables must not inherit the previous map's.
  StoredBlock60.fill(0);
  StoredBlock61.fill(0);
  GeneratorTiles.fill(0);
  SaveCount = 0;
  LowerLayer.Reset();
  UpperLayer.Reset();
  Events.Clear();
}

void TZetMap::LoadFromStream(TStream& stream) {
  const TScopedValue<TStream*> reading(loading_, &stream);
  TZetBaseMapUnit::LoadFromStream(stream);
}

void TZetMap::LoadFromFile(const std::string& path) {
  // Checked first, so that a map made without graphics never half-loads.
  AssertCheck(chipSetGraphic_ != nullptr && charSetCache_ != nullptr, "ZD_Map", __LINE__);
  TZetBaseMapUnit::LoadFromFile(path);
  // Reading the chunk stores only the byte, so the layers' wrap flags are set again from it here.
  SetScrollType(ScrollType);
  // TileSetId comes from the file just read, so binding must follow the load.
  chipSetGraphic_->SetChipSet(TZetChipSet::GetByID(TileSetId));
  PreloadCharSets();
}

void TZetMap::SaveToFile(const std::string& path) {
  // The count rises before writing, so the file carries the new value; a failed write still leaves
  // it incremented.
  ++SaveCount;
  TZetBaseMapUnit::SaveToFile(path);
}

void TZetMap::SetScrollType(uint8_t type) {
  ScrollType = type;
  for (TZetMapLayer* layer : {&LowerLayer, &UpperLayer}) {
    layer->WrapX = WrapsX();
    layer->WrapY = WrapsY();
  }
}

void TZetMap::PreloadCharSets() {
  AssertCheck(charSetCache_ != nullptr, "ZD_Map", __LINE__);
  MapCharSetCache* const cache = charSetCache_.get();
  // ClearUsedMarks begins the update, and Purge ends it on both the normal and the throwing path.
  cache->ClearUsedMarks();
  try {
    for (int e = 0; e < Events.Count(); ++e) {
      const TZetEventItem* event = Events.ItemByIndex(e);
      for (int p = 0; p < event->Pages.Count(); ++p) {
        const TZetEventPageItem* page = event->Pages.ItemByIndex(p);
        // Pages with an empty sprite name need no sheet.
        if (!page->SpriteName.empty()) cache->Acquire(page->SpriteName);
      }
    }
  } catch (...) {
    cache->Purge();
    throw;
  }
  cache->Purge();
}

uint16_t TZetMap::GeneratorTile(int index) const {
  if (index < 0 || index >= kGeneratorTileCount) return 0;
  return GeneratorTiles[static_cast<size_t>(index)];
}

}  // namespace kestrel
