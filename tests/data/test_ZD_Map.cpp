// Map files: tile layers, the layer chunks against the map's size, the file
// header, the map's own graphics and the temporary map copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Map.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/MapFiles.h"
#include "fixtures/TempFolder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::LoadBytes;
using testing::SaveBytes;

// A layer chunk's payload: `cells` tiles numbered from `first`.
Bytes NumberedTiles(int cells, uint16_t first) {
  // i runs from 0 to cells - 1, so 600 cells from 1 give the words 1..600.
  std::vector<uint16_t> words;
  for (int i = 0; i < cells; ++i) words.push_back(static_cast<uint16_t>(first + i));
  return testing::WordBytes(words);
}

// A layer of the given size whose cell (x, y) holds 100 * y + x.
TZetMapLayer NumberedLayer(int32_t width, int32_t height) {
  // The 7 is the layer's fill tile: the resize test expects new cells and a Reset layer to hold 7.
  // The owner is null.
  TZetMapLayer layer(nullptr, 7);
  layer.Resize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) layer.SetTile(x, y, static_cast<uint16_t>(100 * y + x));
  return layer;
}

// Sets the database's tile-set list for one test, with tile sets 1..count.
class ScopedChipSets {
 public:
  // saved_ keeps the global pointer from before construction, and the destructor puts it back, so
  // tests don't leak their list into one another.
  explicit ScopedChipSets(int count) : saved_(ZetChipSet) {
    list_.Resize(count);
    ZetChipSet = &list_;
  }
  // Restores the earlier list even when a test fails partway.
  ~ScopedChipSets() { ZetChipSet = saved_; }
  TZetChipSet& List() { return list_; }

 private:
  TZetChipSet list_;
  TZetChipSet* saved_;
};

// What a map asked of its graphics, in order; Acquire of `failName` raises.
struct GraphicsLog {
  // The chip set given to SetChipSet, or null if the map never bound one.
  TZetChipSetItem* boundChipSet = nullptr;
  // A shared log of bind, clear, purge and acquired names, which lets the tests check call order
  // across both graphics objects.
  std::vector<std::string> calls;
  std::string failName;
};

// Records the chip-set binding. LinkedAutoTile gives -1 for every tile.
class RecordingChipSet : public MapChipSetGraphic {
 public:
  explicit RecordingChipSet(GraphicsLog& log) : log_(log) {}
  void SetChipSet(TZetChipSetItem* chipSet) override {
    log_.boundChipSet = chipSet;
    log_.calls.push_back("bind");
  }
  int32_t LinkedAutoTile(int) const override { return -1; }

 private:
  GraphicsLog& log_;
};

class RecordingCharSets : public MapCharSetCache {
 public:
  explicit RecordingCharSets(GraphicsLog& log) : log_(log) {}
  void ClearUsedMarks() override { log_.calls.push_back("clear"); }
  int Acquire(const std::string& name) override {
    log_.calls.push_back(name);
    // The name is logged before the throw, so the failing call still shows up in calls, as the
    // preload test expects.
    if (name == log_.failName) throw EFOpenError("cannot open " + name);
    // Returns the log length, so each Acquire gives a different handle.
    return static_cast<int>(log_.calls.size());
  }
  void Purge() override { log_.calls.push_back("purge"); }

 private:
  GraphicsLog& log_;
};

// A map owning graphics that report to `log`.
std::unique_ptr<TZetMap> RecordedMap(GraphicsLog& log) {
  // Map ID 0, which owns both recorders. Both write to the same log, so their calls interleave in
  // the order the map makes them.
  return std::make_unique<TZetMap>(0, std::make_unique<RecordingChipSet>(log),
                                   std::make_unique<RecordingCharSets>(log));
}

// A new map has 0x0 layers owned by the map, and GetTile off the layer gives -1. Loading an empty
// record then brings the 20x15 defaults: lower tile 0, upper tile 10000.
TEST(ZD_Map, NewMapHasEmptyLayersAndClearGivesDefaults) {
  TZetMap map(3);
  EXPECT_EQ(map.ID, 3);
  EXPECT_EQ(map.LowerLayer.Width(), 0);
  EXPECT_EQ(map.UpperLayer.Height(), 0);
  EXPECT_EQ(map.LowerLayer.Owner, &map);
  EXPECT_EQ(map.LowerLayer.GetTile(0, 0), -1);

  LoadBytes(map, {0x00});
  EXPECT_EQ(map.TileSetId, 1);
  EXPECT_EQ(map.Width, 20);
  EXPECT_EQ(map.Height, 15);
  EXPECT_EQ(map.RoomWidth, 4);
  EXPECT_EQ(map.RoomHeight, 2);
  EXPECT_TRUE(map.SolidBorder);
  EXPECT_TRUE(map.UpperObject3);
  EXPECT_FALSE(map.GeneratorEnabled);
  EXPECT_EQ(map.LowerLayer.Width(), 20);
  EXPECT_EQ(map.UpperLayer.Height(), 15);
  EXPECT_EQ(map.LowerLayer.GetTile(19, 14), 0);
  EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10000);
  EXPECT_EQ(map.Events.Count(), 0);
}

// 30 x 20 is 600 cells, so each 600-word chunk fits exactly. Cell (x, y) is index x + 30y and
// holds first + index: (29, 19) is index 599, holding 600 below and 10599 above.
TEST(ZD_Map, LayersMatchingTheMapSizeAreRead) {
  TZetMap map;
  LoadBytes(map, ChunkBuilder()
                     .Integer(2, 30)
                     .Integer(3, 20)
                     .Block(71, NumberedTiles(600, 1))
                     .Block(72, NumberedTiles(600, 10000))
                     .End());
  EXPECT_EQ(map.Width, 30);
  EXPECT_EQ(map.Height, 20);
  EXPECT_EQ(map.TileSetId, 1);
  EXPECT_EQ(map.Events.Count(), 0);
  EXPECT_EQ(map.LowerLayer.Width(), 30);
  EXPECT_EQ(map.LowerLayer.Height(), 20);
  EXPECT_EQ(map.LowerLayer.GetTile(0, 0), 1);
  EXPECT_EQ(map.LowerLayer.GetTile(29, 19), 600);
  EXPECT_EQ(map.LowerLayer.GetTile(5, 1), 36);  // index 5 + 1 * 30
  EXPECT_EQ(map.UpperLayer.GetTile(29, 19), 10599);
}

// Width and Height change, but with no layer chunk the layers keep the cleared 20x15 size. So the
// layer size follows the layer chunk, not the map's size fields.
TEST(ZD_Map, OnlySizeChunksLeaveTheClearedLayers) {
  TZetMap map;
  LoadBytes(map, ChunkBuilder().Integer(2, 30).Integer(3, 20).End());
  EXPECT_EQ(map.Width, 30);
  EXPECT_EQ(map.Height, 20);
  for (const TZetMapLayer* layer : {&map.LowerLayer, &map.UpperLayer}) {
    EXPECT_EQ(layer->Width(), 20);
    EXPECT_EQ(layer->Height(), 15);
    EXPECT_EQ(layer->GetTile(19, 14), layer->DefaultTile);
    EXPECT_EQ(layer->GetTile(20, 0), -1);
    EXPECT_EQ(layer->GetTile(0, 15), -1);
  }
  EXPECT_EQ(map.UpperLayer.GetTile(3, 3), 10000);
}

// A layer chunk is read only when its length is exactly width * height * 2 bytes. For 4x3 that is
// 24, so 22, 23, 26 and 0 are all skipped.
TEST(ZD_Map, LayerChunksThatCannotMatchAreSkipped) {
  struct Case {
    const char* what;
    int32_t width, height;
    size_t payloadBytes;
    int32_t expectWidth, expectHeight;  // layer size afterwards
  };
  const Case cases[] = {
      {"two bytes short", 4, 3, 22, 4, 3},
      {"two bytes long", 4, 3, 26, 4, 3},
      {"odd length", 4, 3, 23, 4, 3},
      {"empty chunk for a real size", 4, 3, 0, 4, 3},
      // 65536 x 32768 x 2 is 2^32: 0 in 32 bits, yet no chunk of 0 bytes matches.
      {"size overflowing 32 bits", 65536, 32768, 0, 20, 15},
      {"size beyond any map and the file", 5000, 5000, 8, 20, 15},
      {"largest map the tools make", 500, 500, 2, 500, 500},
      {"negative width", -4, 3, 0, 20, 15},
      {"negative height", 4, -3, 0, 20, 15},
  };
  // When the size is usable, the layer is resized to it and left at the default tile. Negative,
  // overflowing or too-large sizes leave the cleared 20x15 layer. 500x500 is still resized even
  // though its 2-byte chunk is skipped.
  for (const Case& c : cases) {
    TZetMap map;
    LoadBytes(map, ChunkBuilder()
                       .Integer(2, c.width)
                       .Integer(3, c.height)
                       .Block(71, Bytes(c.payloadBytes, 0x11))
                       .Integer(91, 9)
                       .End());
    EXPECT_EQ(map.LowerLayer.Width(), c.expectWidth) << c.what;
    EXPECT_EQ(map.LowerLayer.Height(), c.expectHeight) << c.what;
    // None of the 0x11 payload bytes may reach the layer: every cell must still hold 0.
    bool allDefault = true;
    for (uint16_t t : map.LowerLayer.Tiles()) allDefault = allDefault && t == 0;
    EXPECT_TRUE(allDefault) << c.what;
    // Chunk 91 comes after the skipped layer chunk, so SaveCount 9 shows the skip consumed exactly
    // that chunk's bytes.
    EXPECT_EQ(map.SaveCount, 9) << c.what << ": the chunk after it is still read";
  }
}

// 0 x 9 x 2 is 0, so the empty chunk matches and the layer becomes 0 wide and 9 high.
TEST(ZD_Map, ZeroSizedMapReadsAnEmptyLayer) {
  TZetMap map;
  LoadBytes(map, ChunkBuilder().Integer(2, 0).Integer(3, 9).Block(71, {}).End());
  EXPECT_EQ(map.LowerLayer.Width(), 0);
  EXPECT_EQ(map.LowerLayer.Height(), 9);
  // Wrapping across a zero width must still give -1 from GetTile, not wrap into cells that don't
  // exist.
  map.SetScrollType(TZetMap::kScrollBoth);
  EXPECT_EQ(map.LowerLayer.GetTile(3, 3), -1);
  EXPECT_EQ(map.LowerLayer.GetTile(-1, 0), -1);
}

// Cell (x, y) holds 100y + x on a 20x15 layer. With wrapping, x = 45 becomes 5 (305) and -41
// becomes 19. (20, -16) becomes (0, 14), giving 1400. INT_MIN wraps to row 7 and column 12, giving
// 712.
TEST(ZD_Map, GetTileInsideOutsideAndWrapping) {
  struct Case {
    const char* what;
    bool wrapX, wrapY;
    int32_t x, y;
    int32_t expected;
  };
  const Case cases[] = {
      {"inside", false, false, 4, 2, 204},
      {"last cell", false, false, 19, 14, 1419},
      {"left of the layer", false, false, -1, 5, -1},
      {"left, wrapping", true, false, -1, 5, 519},
      {"far right, wrapping", true, false, 45, 3, 305},
      {"many widths left, wrapping", true, false, -41, 0, 19},
      {"below, wrapping only across", true, false, 0, 15, -1},
      {"below, wrapping down", false, true, 2, 15, 2},
      {"above, wrapping down", false, true, 2, -1, 1402},
      {"both axes wrap", true, true, 20, -16, 1400},
      {"lowest integer, wrapping", true, true, INT_MIN, INT_MIN, 100 * (INT_MIN % 15 + 15) + (INT_MIN % 20 + 20) % 20},
      {"highest integer, not wrapping", false, false, INT_MAX, 0, -1},
  };
  // One layer serves every case; only the wrap flags change between cases.
  TZetMapLayer layer = NumberedLayer(20, 15);
  for (const Case& c : cases) {
    layer.WrapX = c.wrapX;
    layer.WrapY = c.wrapY;
    EXPECT_EQ(layer.GetTile(c.x, c.y), c.expected) << c.what;
  }
}

// Wrapping affects reads only. SetTile drops any coordinate outside 0..19 by 0..14, so no write
// lands through a wrapped index.
TEST(ZD_Map, SetTileIgnoresCellsOutsideEvenWhenWrapping) {
  TZetMapLayer layer = NumberedLayer(20, 15);
  layer.WrapX = layer.WrapY = true;
  const std::vector<uint16_t> before = layer.Tiles();
  for (auto [x, y] : {std::pair{-1, 0}, {20, 0}, {0, -1}, {0, 15}, {INT_MIN, INT_MAX}}) layer.SetTile(x, y, 999);
  EXPECT_EQ(layer.Tiles(), before);
  layer.SetTile(19, 14, 999);
  EXPECT_EQ(layer.GetTile(19, 14), 999);
}

// Growing to 10x20 keeps the cells where both sizes overlap (x < 10, y < 15), so (9, 14) still
// holds 1409. Rows 15..19 get the fill tile 7, for 200 cells in all.
TEST(ZD_Map, ResizeKeepsTheSharedCellsAndFillsTheRest) {
  TZetMapLayer layer = NumberedLayer(20, 15);
  layer.Resize(10, 20);
  EXPECT_EQ(layer.Width(), 10);
  EXPECT_EQ(layer.Height(), 20);
  EXPECT_EQ(layer.Tiles().size(), 200u);
  EXPECT_EQ(layer.GetTile(9, 14), 1409);
  EXPECT_EQ(layer.GetTile(0, 3), 300);
  for (int y = 15; y < 20; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(layer.GetTile(x, y), 7) << x << "," << y;

  // A negative width is clamped to 0, which empties the tile vector.
  layer.Resize(-3, 4);
  EXPECT_EQ(layer.Width(), 0);
  EXPECT_TRUE(layer.Tiles().empty());

  // Reset brings back the 20-wide default size, filled with 7.
  layer.Reset();
  EXPECT_EQ(layer.Width(), 20);
  EXPECT_EQ(layer.GetTile(5, 5), 7);
}

// 100000 x 100000 is 10^10 cells, past the limit. Resize raises kMapLayerTooLarge before touching
// the layer, so the 3x2 contents survive.
TEST(ZD_Map, ResizeBeyondTheCellLimitRaisesAndKeepsTheLayer) {
  TZetMapLayer layer = NumberedLayer(3, 2);
  try {
    layer.Resize(100000, 100000);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), LoadStr(strings::kMapLayerTooLarge));
  }
  EXPECT_EQ(layer.Width(), 3);
  EXPECT_EQ(layer.GetTile(2, 1), 102);
}

// Type 1 wraps down, 2 across and 3 both ways. Type 7 wraps neither way, so the type is matched as
// a value, not tested bit by bit. Both layers always get the same flags as the map.
TEST(ZD_Map, ScrollTypeSetsWrappingOfBothLayers) {
  struct Case {
    uint8_t type;
    bool wrapX, wrapY;
  };
  const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}, {7, false, false}};
  TZetMap map;
  for (const Case& c : cases) {
    map.SetScrollType(c.type);
    EXPECT_EQ(map.WrapsX(), c.wrapX) << int{c.type};
    EXPECT_EQ(map.WrapsY(), c.wrapY) << int{c.type};
    for (const TZetMapLayer* layer : {&map.LowerLayer, &map.UpperLayer}) {
      EXPECT_EQ(layer->WrapX, c.wrapX) << int{c.type};
      EXPECT_EQ(layer->WrapY, c.wrapY) << int{c.type};
    }
  }
}

// Each SaveToFile raises SaveCount by one and stores it in the file, so two saves read back as 2.
// Loading binds tile set 2 from the global list and, with no sprites, calls only clear and purge.
TEST(ZD_Map, FileRoundTripAppliesScrollTypeAndCountsSaves) {
  test::TempFolder folder;
  ScopedChipSets chipSets(2);
  TZetMap written;
  LoadBytes(written, {0x00});
  written.TileSetId = 2;
  written.Width = 3;
  written.Height = 2;
  written.LowerLayer.Resize(3, 2);
  written.UpperLayer.Resize(3, 2);
  written.LowerLayer.SetTile(2, 1, 4321);
  written.UpperLayer.SetTile(0, 1, 10005);
  written.SetScrollType(TZetMap::kScrollHorizontal);
  written.PanoramaName = "Sky";
  written.GeneratorTiles[17] = 5001;
  written.Events.GetOrAdd(4)->X = 2;
  const std::string path = folder.Path() + "Map0007.zmu";
  written.SaveToFile(path);
  // The second save is what takes SaveCount to 2.
  written.SaveToFile(path);
  EXPECT_EQ(written.SaveCount, 2);

  GraphicsLog graphics;
  std::unique_ptr<TZetMap> loaded = RecordedMap(graphics);
  TZetMap& map = *loaded;
  map.LoadFromFile(path);
  EXPECT_EQ(map.SaveCount, 2);
  EXPECT_EQ(map.LowerLayer.GetTile(2, 1), 4321);
  EXPECT_EQ(map.UpperLayer.GetTile(0, 1), 10005);
  EXPECT_EQ(map.UpperLayer.GetTile(1, 1), 10000);
  // Horizontal scrolling is restored from the file: x = -1 wraps to x = 2, which holds 4321. y = 2
  // doesn't wrap and gives -1.
  EXPECT_EQ(map.LowerLayer.GetTile(-1, 1), 4321);  // wraps horizontally
  EXPECT_EQ(map.LowerLayer.GetTile(0, 2), -1);
  EXPECT_EQ(map.PanoramaName, "Sky");
  EXPECT_EQ(map.GeneratorTile(17), 5001);
  EXPECT_EQ(map.GeneratorTile(18), 0);
  // GeneratorTile gives 0 for an index outside the table as well as for unset entries.
  EXPECT_EQ(map.GeneratorTile(-1), 0);
  EXPECT_EQ(map.Events.GetByID(4)->X, 2);
  EXPECT_EQ(graphics.boundChipSet, chipSets.List().Find(2));
  EXPECT_EQ(graphics.calls, (std::vector<std::string>{"bind", "clear", "purge"}));
  // The loaded map must save the same bytes as the one that wrote the file.
  EXPECT_EQ(SaveBytes(map), SaveBytes(written));
}

// A map missing either graphics object raises EAssertionFailed before reading anything. Width
// stays at the default 20 instead of the file's 33.
TEST(ZD_Map, AMapWithoutItsGraphicsRaisesInsteadOfSkippingThem) {
  test::TempFolder folder;
  ScopedChipSets chipSets(1);
  const std::string path = folder.Write("Map0001.zmu", test::MapFileBytes(ChunkBuilder().Integer(2, 33).End()));
  TZetMap bare;
  EXPECT_EQ(bare.ChipSetGraphic(), nullptr);
  EXPECT_EQ(bare.CharSetCache(), nullptr);
  EXPECT_THROW(bare.LoadFromFile(path), EAssertionFailed);
  EXPECT_EQ(bare.Width, 20) << "nothing of the file was read";
  // PreloadCharSets has the same check as loading.
  EXPECT_THROW(bare.PreloadCharSets(), EAssertionFailed);

  GraphicsLog log;
  TZetMap owning(0, std::make_unique<RecordingChipSet>(log), nullptr);
  // The check comes before binding: a map with a chip-set recorder but no cache makes no call at
  // all.
  EXPECT_THROW(owning.LoadFromFile(path), EAssertionFailed);
  EXPECT_TRUE(log.calls.empty());
}

// Chunks 60 to 62 are the generator tables. 36 bytes of 0x22 make GeneratorTile(0) read 0x2222.
TEST(ZD_Map, MapWithoutGeneratorTablesDoesNotKeepThePreviousOnes) {
  TZetMap map;
  Bytes tables(36, 0x22);
  LoadBytes(map, ChunkBuilder().Block(60, tables).Block(61, tables).Block(62, tables).End());
  EXPECT_EQ(map.GeneratorTile(0), 0x2222);
  // A record without the table chunks must zero all three tables, not keep the earlier load's
  // values.
  LoadBytes(map, {0x00});
  EXPECT_EQ(map.GeneratorTile(0), 0);
  EXPECT_EQ(map.StoredBlock60[0], 0);
  EXPECT_EQ(map.StoredBlock61[35], 0);
}

// Preload clears the used marks, then acquires each non-empty sprite name in event and page order,
// then purges. The empty name on page 2 is skipped.
TEST(ZD_Map, PreloadAcquiresEverySpriteInOneUpdateEvenWhenOneFails) {
  GraphicsLog cache;
  std::unique_ptr<TZetMap> owned = RecordedMap(cache);
  TZetMap& map = *owned;
  LoadBytes(map, {0x00});
  TZetEventItem* first = map.Events.GetOrAdd(1);
  first->Pages.ItemByIndex(0)->SpriteName = "Hero";
  first->Pages.GetOrAdd(2)->SpriteName = "";
  first->Pages.GetOrAdd(3)->SpriteName = "Chest";
  map.Events.GetOrAdd(5)->Pages.ItemByIndex(0)->SpriteName = "Cat";

  map.PreloadCharSets();
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"clear", "Hero", "Chest", "Cat", "purge"}));

  cache.calls.clear();
  // Once Chest fails, Cat is never asked for, yet purge still runs before the EFOpenError
  // propagates.
  cache.failName = "Chest";
  EXPECT_THROW(map.PreloadCharSets(), EFOpenError);
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"clear", "Hero", "Chest", "purge"}));
}

TEST(ZD_Map, BadFilesRaiseTheirErrors) {
  test::TempFolder folder;
  ScopedChipSets chipSets(1);
  const Bytes validRecord = ChunkBuilder().Integer(2, 1).End();
  // Builds a file from any header followed by a record that is valid by itself, so any failure
  // comes from the header.
  auto withHeader = [&](const std::string& header) {
    TMemoryStream stream;
    WritePackedString(stream, header);
    stream.WriteBuffer(validRecord.data(), validRecord.size());
    return stream.Data();
  };
  struct Case {
    const char* what;
    Bytes file;
  };
  // The header must match exactly and with the same letter case: a longer, shorter, lower-case or
  // map-tree header is refused. A length byte past the end of the file gives the same bad-header
  // message.
  const Case badHeaders[] = {
      {"one extra letter", withHeader("ZetMapUnitX")},
      {"one letter short", withHeader("ZetMapUni")},
      {"other letter case", withHeader("zetMapUnit")},
      {"map-tree header", withHeader("ZetMapTree")},
      {"length beyond the file", {0x7F, 'Z', 'e', 't'}},
  };
  GraphicsLog log;
  for (const Case& c : badHeaders) {
    std::unique_ptr<TZetMap> owned = RecordedMap(log);
    TZetMap& map = *owned;
    try {
      map.LoadFromFile(folder.Write("Map0001.zmu", c.file));
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.what(), LoadStr(strings::kBadFileHeader)) << c.what;
    }
  }

  std::unique_ptr<TZetMap> owned = RecordedMap(log);
  TZetMap& map = *owned;
  // An empty file is a read error, and a missing one is an open error.
  EXPECT_THROW(map.LoadFromFile(folder.Write("Map0000.zmu", Bytes{})), EReadError);
  EXPECT_THROW(map.LoadFromFile(folder.Path() + "Map0404.zmu"), EFOpenError);
  EXPECT_NO_THROW(map.LoadFromFile(folder.Write("Map0002.zmu", test::MapFileBytes(validRecord))));
  EXPECT_EQ(map.Width, 1);
  // The record stream ends inside a chunk.
  Bytes truncated = test::MapFileBytes(ChunkBuilder().Block(32, Bytes(10, 'a')).End());
  truncated.resize(truncated.size() - 4);
  EXPECT_THROW(map.LoadFromFile(folder.Write("Map0003.zmu", truncated)), EReadError);

  try {
    // Chunk 1 asks for tile set 8, but the global list holds only one. That raises
    // kMissingTileSet, not a read error.
    map.LoadFromFile(folder.Write("Map0004.zmu", test::MapFileBytes(ChunkBuilder().Integer(1, 8).End())));
    FAIL() << "missing tile set accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), LoadStr(strings::kMissingTileSet));
  }
}

// LoadMap builds the name from the ID under GameFolder and matches it whatever the letter case, so
// MAP0013.ZMU is found. It also sets the map's ID.
TEST(ZD_Map, LoadMapReadsFromTheGameFolderWhateverTheLetterCaseAndTakesTheId) {
  test::TempFolder folder;
  ScopedChipSets chipSets(1);
  const std::string savedFolder = GameFolder;
  GameFolder = folder.Path();
  folder.Write("Map0012.zmu", test::MapFileBytes(ChunkBuilder().Integer(2, 33).End()));
  folder.Write("MAP0013.ZMU", test::MapFileBytes(ChunkBuilder().Integer(2, 34).End()));
  GraphicsLog log;
  std::unique_ptr<TZetMap> owned = RecordedMap(log);
  TZetMap& map = *owned;
  map.LoadMap(12);
  EXPECT_EQ(map.ID, 12);
  EXPECT_EQ(map.Width, 33);
  map.LoadMap(13);
  EXPECT_EQ(map.ID, 13);
  EXPECT_EQ(map.Width, 34);
  EXPECT_THROW(map.LoadMap(14), EFOpenError);
  // GameFolder is restored by hand, and only after the EXPECT checks, none of which stop the test
  // early.
  GameFolder = savedFolder;
  // IDs are padded to four digits; longer IDs are written in full, not cut.
  EXPECT_EQ(TZetBaseMapUnit::MapFileName(7), "Map0007.zmu");
  EXPECT_EQ(TZetBaseMapUnit::MapFileName(12345), "Map12345.zmu");
}

// DeleteTempMap works only in TMPDIR/TAMBER_TEMP-<uid>/. It removes that map's copy and sets the
// map's ID. The shared TAMBER_TEMP folder is left alone.
TEST(ZD_Map, DeleteTempMapStaysInThePrivateFolderAndFollowsNoLink) {
  test::TempFolder tmp;
  test::ScopedEnv env("TMPDIR", tmp.Path());
  const std::string own = tmp.Path() + "TAMBER_TEMP-" + std::to_string(getuid()) + "/";
  test::MakePrivateFolder(own);
  const std::string copy = tmp.Write("TAMBER_TEMP-" + std::to_string(getuid()) + "/Map0003.zmu", "x");
  const std::string shared = tmp.Write("TAMBER_TEMP/Map0003.zmu", "x");
  const std::string outside = tmp.Write("elsewhere/Map0004.zmu", "keep");
  std::filesystem::create_symlink(outside, own + "Map0004.zmu");

  TZetMap map;
  map.DeleteTempMap(3);
  EXPECT_EQ(map.ID, 3);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(std::filesystem::exists(shared)) << "the folder shared by every user is never touched";
  // Deleting a copy that is already gone raises nothing.
  map.DeleteTempMap(3);  // already gone: no error
  // Map0004.zmu in the private folder is a symlink: neither the link nor its target may be
  // removed.
  map.DeleteTempMap(4);
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::is_symlink(own + "Map0004.zmu"));

  // A per-user name that is a link to another folder is not followed.
  std::filesystem::remove_all(own);
  // Replaces the private folder with a link to elsewhere, whose Map0004.zmu must survive.
  std::filesystem::create_symlink(tmp.Path() + "elsewhere", tmp.Path() + "TAMBER_TEMP-" + std::to_string(getuid()));
  map.DeleteTempMap(4);
  EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace kestrel
