#include "world/SaveData.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>

#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/TempFolder.h"
#include "platform/Files.h"
#include "world/HeroFixtures.h"
#include "world/LiveStateFixtures.h"
#include "world/ZGD_Event.h"

namespace kestrel {
namespace {

using testing::AudioRecorder;
using testing::Bytes;
using testing::ChunkBuilder;
using testing::GraphicRecorder;
using testing::HeroWorld;
using testing::QuietGraphic;
using testing::RecordChunks;
using testing::SaveBytes;
using testing::ScopedDataBaseSystem;
using testing::ScopedGlobal;

// A stand-in for a later live-state object: one integer field, and a log of
// its clears and loads shared with the test.
class ProbeRecord : public TCatalogBaseItem {
 public:
  ProbeRecord(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  void DefineField(int id, TCatalogVarData& data, bool) override {
    if (id == 1) data.DefineInteger(&Value, 0);
  }
  void Clear() override {
    Value = 0;
    log_.push_back("clear " + name_);
  }
  void LoadFromStream(TStream& stream) override {
    TCatalogBaseItem::LoadFromStream(stream);
    log_.push_back("load " + name_);
  }
  void SaveToStream(TStream& stream) const override {
    if (FailSave) throw EWriteError("probe failed");
    TCatalogBaseItem::SaveToStream(stream);
  }

  int32_t Value = 0;
  bool FailSave = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class FieldTransferRecorder : public TZetgFieldTransfer {
 public:
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) override {
    calls.push_back("teleport " + std::to_string(mapId) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(direction));
  }
  void ExecuteTeleport() override { calls.push_back("execute"); }

  std::vector<std::string> calls;
};

Bytes FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Magic(const std::string& text = kSaveDataHeader) {
  TMemoryStream stream;
  WritePackedString(stream, text);
  return stream.Data();
}

// One container chunk: packed id, packed length, payload.
Bytes Chunk(int id, const Bytes& payload) {
  TMemoryStream stream;
  WritePackedInt(stream, id);
  WritePackedInt(stream, static_cast<int32_t>(payload.size()));
  stream.WriteBuffer(payload.data(), payload.size());
  return stream.Data();
}

// The container chunks of a save file after its magic: id and payload.
std::vector<std::pair<int, Bytes>> ContainerChunks(const Bytes& file) {
  TByteStream stream(file.data(), file.size());
  EXPECT_EQ(ReadPackedString(stream), kSaveDataHeader);
  std::vector<std::pair<int, Bytes>> chunks;
  while (stream.Remaining() > 0) {
    const int id = ReadPackedInt(stream);
    const int32_t length = ReadPackedCount(stream, stream.Remaining());
    const std::string payload = stream.ReadBytes(static_cast<size_t>(length));
    chunks.emplace_back(id, Bytes(payload.begin(), payload.end()));
  }
  return chunks;
}

// A record stream cut short inside its chunk `id`: the chunk's head and the
// first `kept` bytes of its payload (half of them when `kept` is negative).
Bytes CutInside(const Bytes& record, int id, int64_t kept = -1) {
  TByteStream stream(record.data(), record.size());
  for (int chunk = ReadPackedInt(stream); chunk != 0; chunk = ReadPackedInt(stream)) {
    const int32_t length = ReadPackedCount(stream, stream.Remaining());
    if (chunk == id) {
      const int64_t end = stream.Position() + (kept < 0 ? length / 2 : std::min<int64_t>(kept, length - 1));
      return Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(end));
    }
    stream.SetPosition(stream.Position() + length);
  }
  ADD_FAILURE() << "the record has no chunk " << id;
  return record;
}

class SaveDataTest : public ::testing::Test {
 protected:
  SaveDataTest() {
    ZetgSystem->SetAudio(&audio);
    // Probes stand in for the party and the boat.
    saveData.Unregister(104);
    saveData.Unregister(105);
    saveData.Register({105, &boat, [this] { boat.Clear(); }, [this] { log.push_back("after 105"); },
                       [this] { log.push_back("after load"); }, nullptr});
    saveData.Register({104, &party, [this] { party.Clear(); }, nullptr, nullptr, nullptr});
    saveData.Register({TZetgSaveData::kNotSaved, nullptr, [this] { troop.Clear(); }, nullptr, nullptr, nullptr});
    log.clear();
  }
  // A recognisable running game.
  void MakeRunningGame(int32_t tag) {
    ZetgSystem->SceneId = 0;
    ZetgSystem->FrameCount = tag;
    ZetgSystem->SetSwitch(7, 1);
    ZetgSystem->SetVariable(2, tag * 3);
    boat.Value = tag + 1;
    party.Value = tag + 2;
  }
  void ExpectRunningGame(int32_t tag, const std::string& what) {
    EXPECT_EQ(ZetgSystem->FrameCount, tag) << what;
    EXPECT_EQ(ZetgSystem->GetSwitch(7), 1) << what;
    EXPECT_EQ(ZetgSystem->GetVariable(2), tag * 3) << what;
    EXPECT_EQ(boat.Value, tag + 1) << what;
    EXPECT_EQ(party.Value, tag + 2) << what;
  }

  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder{folder.Path()};
  ScopedDataBaseSystem db;
  AudioRecorder audio;
  std::vector<std::string> log;
  TZetgSaveData saveData{QuietGraphic()};
  ProbeRecord boat{"boat", log};
  ProbeRecord party{"party", log};
  ProbeRecord troop{"troop", log};
};

TEST_F(SaveDataTest, SaveAndLoadRoundTripEveryRegisteredObject) {
  MakeRunningGame(40);
  const Bytes systemBytes = SaveBytes(*ZetgSystem);
  saveData.Save(2);
  const std::string path = folder.Path() + "Save02.zsd";
  ASSERT_TRUE(platform::FileExists(path));

  const auto chunks = ContainerChunks(FileBytes(path));
  std::vector<int> ids;
  for (const auto& chunk : chunks) ids.push_back(chunk.first);
  EXPECT_EQ(ids, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}));
  EXPECT_EQ(chunks[1].second, systemBytes);  // the system chunk byte for byte
  EXPECT_GT(ZetgSaveHeader->Timestamp, 40000.0);
  EXPECT_NEAR(ZetgSaveHeader->Timestamp, NowAsDateTime(), 1.0 / 24);

  MakeRunningGame(99);
  ZetgSystem->SetSwitch(30, 1);
  log.clear();
  ASSERT_TRUE(saveData.Load(2));
  ExpectRunningGame(40, "after load");
  EXPECT_EQ(ZetgSystem->SwitchCount, 7);
  EXPECT_EQ(SaveBytes(*ZetgSystem), systemBytes);
  // Cleared first (chunk order, then the unsaved), then loaded in chunk order.
  EXPECT_EQ(log, (std::vector<std::string>{"clear party", "clear boat", "clear troop", "clear party", "load party",
                                           "clear boat", "load boat", "after 105", "after load"}));
}

TEST_F(SaveDataTest, MissingFileOrSlotOutsideOneToFifteenAnswersFalse) {
  EXPECT_FALSE(saveData.Load(4));
  EXPECT_FALSE(saveData.LoadHeader(4));
  for (int slot : {0, 16, -1}) {
    EXPECT_FALSE(saveData.Load(slot)) << slot;
    EXPECT_FALSE(saveData.LoadHeader(slot)) << slot;
    EXPECT_THROW(saveData.Save(slot), Exception) << slot;
    EXPECT_THROW(saveData.SaveFileName(slot), Exception) << slot;
  }
  EXPECT_EQ(saveData.SaveFileName(15), folder.Path() + "Save15.zsd");
}

TEST_F(SaveDataTest, UnknownChunkIsSkipped) {
  MakeRunningGame(5);
  saveData.Save(1);
  Bytes file = Magic();
  for (const auto& [id, payload] : ContainerChunks(FileBytes(folder.Path() + "Save01.zsd"))) {
    Append(file, Chunk(id, payload));
    if (id == 101) Append(file, Chunk(120, Bytes{1, 2, 3, 0, 9}));
  }
  folder.Write("Save01.zsd", file);
  MakeRunningGame(77);
  ASSERT_TRUE(saveData.Load(1));
  ExpectRunningGame(5, "with chunk 120");
}

TEST_F(SaveDataTest, ChunksAreAppliedInAscendingOrderWhateverTheFileOrder) {
  saveData.Save(1);
  const auto chunks = ContainerChunks(FileBytes(folder.Path() + "Save01.zsd"));
  Bytes file = Magic();
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) Append(file, Chunk(it->first, it->second));
  folder.Write("Save01.zsd", file);
  log.clear();
  ASSERT_TRUE(saveData.Load(1));
  const std::vector<std::string> loads = {log[4], log[6], log[7]};
  EXPECT_EQ(loads, (std::vector<std::string>{"load party", "load boat", "after 105"}));
}

TEST_F(SaveDataTest, BadFilesRaiseTheBadHeaderMessageAndLeaveTheGameRunning) {
  MakeRunningGame(8);
  saveData.Save(1);
  const Bytes good = FileBytes(folder.Path() + "Save01.zsd");
  const auto chunks = ContainerChunks(good);
  Bytes headerOnly = Magic();
  Append(headerOnly, Chunk(100, chunks[0].second));
  Bytes brokenSystem = headerOnly;  // the system record runs past its chunk
  Append(brokenSystem, Chunk(101, Bytes{11, 1}));
  for (size_t i = 2; i < chunks.size(); ++i) Append(brokenSystem, Chunk(chunks[i].first, chunks[i].second));
  // A late chunk is damaged after the others loaded: the panorama, the last
  // one read whatever the save stamps say (the interpreters' chunks after it
  // are skipped unread when the stamps differ, as they do here).
  Bytes brokenLast = headerOnly;
  for (size_t i = 1; i < chunks.size(); ++i)
    Append(brokenLast, Chunk(chunks[i].first, chunks[i].first == 112 ? Bytes{1, 5} : chunks[i].second));
  Bytes longChunk = Magic();
  Append(longChunk, Bytes{100, 0x81, 0x00});  // 128 bytes declared, none there

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"wrong magic", Magic("ZetDataBase")},
      {"magic only", Magic()},
      {"stops after the header", headerOnly},
      {"cut inside a chunk", Bytes(good.begin(), good.end() - 3)},
      {"chunk longer than the file", longChunk},
      {"system record past its chunk", brokenSystem},
      {"last chunk damaged", brokenLast},
  };
  for (const Case& c : cases) {
    folder.Write("Save03.zsd", c.bytes);
    MakeRunningGame(21);
    try {
      saveData.Load(3);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()), LoadStr(strings::kBadFileHeader)) << c.what;
    }
    ExpectRunningGame(21, c.what);
  }
}

TEST_F(SaveDataTest, LoadHeaderReadsOnlyTheHeaderWhateverComesBeforeIt) {
  TZetgSystem other{QuietGraphic()};
  other.SetAudio(&audio);
  other.SceneId = 7;
  other.SetSwitch(2, 1);
  TZetgSaveHeader header;
  header.LeaderName = "Zed";
  header.LeaderLevel = 12;
  header.Timestamp = 45000.5;
  Bytes file = Magic();
  Append(file, Chunk(101, SaveBytes(other)));
  Append(file, Chunk(102, ChunkBuilder().Integer(1, 66).End()));
  Append(file, Chunk(100, SaveBytes(header)));
  Append(file, Bytes{104, 0x7f});  // damaged after the header: never read
  folder.Write("Save05.zsd", file);

  MakeRunningGame(3);
  log.clear();
  ASSERT_TRUE(saveData.LoadHeader(5));
  EXPECT_EQ(ZetgSaveHeader->LeaderName, "Zed");
  EXPECT_EQ(ZetgSaveHeader->LeaderLevel, 12);
  EXPECT_DOUBLE_EQ(ZetgSaveHeader->Timestamp, 45000.5);
  ExpectRunningGame(3, "after header read");
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(saveData.HeaderOnly);
}

TEST_F(SaveDataTest, LoadHeaderAnswersFalseForBadFilesAndLeavesAnEmptyHeader) {
  TZetgSaveHeader header;
  header.LeaderName = "Ann";
  Bytes noHeader = Magic();
  Append(noHeader, Chunk(101, SaveBytes(*ZetgSystem)));
  Bytes damagedHeader = Magic();
  Append(damagedHeader, Chunk(100, Bytes{11, 9, 'A'}));
  Bytes headerThenJunk = Magic();
  Append(headerThenJunk, Chunk(100, SaveBytes(header)));
  Append(headerThenJunk, Bytes{0x8f});

  struct Case {
    const char* what;
    Bytes bytes;
    bool expected;
  };
  for (const Case& c : {Case{"wrong magic", Magic("ZetSaveDatA"), false}, Case{"no header", noHeader, false},
                        Case{"damaged header", damagedHeader, false},
                        Case{"header then junk", headerThenJunk, true}}) {
    ZetgSaveHeader->LeaderName = "stale";
    folder.Write("Save06.zsd", c.bytes);
    EXPECT_EQ(saveData.LoadHeader(6), c.expected) << c.what;
    EXPECT_EQ(ZetgSaveHeader->LeaderName, c.expected ? "Ann" : "") << c.what;
  }
}

TEST_F(SaveDataTest, HeaderTakesTheLeaderAndTheFacesOfTheMembersThatExist) {
  saveData.SetPartySummary([] {
    return std::vector<TZetgSaveMember>{{"Alex", 9, 120, "Faces1", 2}, {"Brin", 4, 30, "Faces2", 7}};
  });
  saveData.Save(1);
  const auto chunks = ContainerChunks(FileBytes(folder.Path() + "Save01.zsd"));
  std::vector<int> ids;
  for (const auto& [id, payload] : RecordChunks(chunks[0].second)) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{1, 11, 12, 13, 21, 22, 23, 24}));

  ASSERT_TRUE(saveData.LoadHeader(1));
  EXPECT_EQ(ZetgSaveHeader->LeaderName, "Alex");
  EXPECT_EQ(ZetgSaveHeader->LeaderHp, 120);
  EXPECT_EQ(ZetgSaveHeader->FaceName(1), "Faces2");
  EXPECT_EQ(ZetgSaveHeader->FaceIndex(1), 7);
  for (int i : {2, 3, 4, -1}) {
    EXPECT_EQ(ZetgSaveHeader->FaceName(i), "") << i;
    EXPECT_EQ(ZetgSaveHeader->FaceIndex(i), 0) << i;
  }
}

TEST_F(SaveDataTest, FailedSaveLeavesTheOldFileByteIdentical) {
  MakeRunningGame(1);
  saveData.Save(9);
  const std::string path = folder.Path() + "Save09.zsd";
  const Bytes before = FileBytes(path);
  MakeRunningGame(2);

  // An object that fails half-way through the write.
  party.FailSave = true;
  EXPECT_THROW(saveData.Save(9), Exception);
  party.FailSave = false;
  EXPECT_EQ(FileBytes(path), before);

  // A disk that fills up while the file is written (the file size limit stands
  // in for a full disk; root ignores read-only folders).
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 40;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    saveData.Save(9);
  } catch (const EWriteError&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(FileBytes(path), before);

  ASSERT_TRUE(saveData.Load(9));
  ExpectRunningGame(1, "old save");
}

TEST_F(SaveDataTest, ReadOnlyProgramSavesIntoTheDocumentsSubfolder) {
  test::ScopedEnv home("HOME", folder.Path() + "home");
  test::ScopedEnv config("XDG_CONFIG_HOME", folder.Path() + "home/.config");
  ASSERT_TRUE(platform::CreateFolders(folder.Path() + "home/Documents"));
  saveData.ExeReadOnly = true;
  saveData.GameFolderName = "Quest";
  EXPECT_EQ(saveData.SaveFileName(3), folder.Path() + "home/Documents/Quest/Save03.zsd");
  EXPECT_TRUE(platform::FolderExists(folder.Path() + "home/Documents/Quest"));

  struct Case {
    const char* name;
    const char* folderName;
  };
  for (const Case& c : {Case{"../Evil", "Evil"}, Case{"..", "Kestrel"}, Case{"", "Kestrel"}, Case{"/abs/Game/", "Game"},
                        Case{"a\\b", "b"}}) {
    saveData.GameFolderName = c.name;
    EXPECT_EQ(saveData.SaveFileName(1), folder.Path() + "home/Documents/" + c.folderName + "/Save01.zsd") << c.name;
  }

  saveData.GameFolderName = "Quest";
  MakeRunningGame(6);
  saveData.Save(3);
  MakeRunningGame(0);
  ASSERT_TRUE(saveData.Load(3));
  ExpectRunningGame(6, "documents save");
  EXPECT_FALSE(platform::FileExists(folder.Path() + "Save03.zsd"));
}

TEST_F(SaveDataTest, NewGameClearsAndTransfersToTheStartPosition) {
  TZetMapTree tree;
  ScopedGlobal<TZetMapTree> treeScope(MapTree, &tree);
  FieldTransferRecorder field;
  saveData.SetFieldTransfer(&field);
  MakeRunningGame(4);

  try {
    saveData.NewGame();
    ADD_FAILURE() << "no start position accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(strings::kNoStartPosition));
  }
  EXPECT_EQ(ZetgSystem->FrameCount, 0);
  EXPECT_TRUE(field.calls.empty());

  tree.StartPositions.PartyMapId = 5;
  tree.StartPositions.PartyX = 3;
  tree.StartPositions.PartyY = 4;
  MakeRunningGame(4);
  saveData.NewGame();
  EXPECT_EQ(field.calls, (std::vector<std::string>{"teleport 5 3 4 0", "execute"}));
  EXPECT_EQ(party.Value, 0);

  saveData.SetFieldTransfer(nullptr);
  EXPECT_THROW(saveData.NewGame(), Exception);
}

TEST_F(SaveDataTest, RegistryRefusesChunkIdsOutsideTheContainerOrTakenTwice) {
  ProbeRecord extra{"extra", log};
  for (int id : {99, 115, 101, 104}) {
    EXPECT_THROW(saveData.Register({id, &extra, nullptr, nullptr, nullptr, nullptr}), std::invalid_argument) << id;
  }
  EXPECT_THROW(saveData.Register({103, nullptr, nullptr, nullptr, nullptr, nullptr}), std::invalid_argument);
}

TEST(SaveReaders, ARecordCutShortDoesNotLeaveItsReaderReading) {
  // While a reader reads, it builds differently from outside a read (a clear
  // leaves out what the record will bring, a layer is sized by the stream).
  // A record cut short raises from inside that read; what the game builds
  // afterwards must be what it builds outside any read.
  HeroWorld world;
  world.MakeHeroes(3);
  world.SetInitialParty({2, 1});
  world.Item(1).Name = "Herb";
  world.Skill(4).Name = "Fire";
  TZetPlayerItem& firstHero = *ZetPlayer->Find(1);
  firstHero.InitialLevel = 5;
  TZetPlayerLearningItem& learned = *firstHero.Learning.Append();
  learned.Level = 3;
  learned.SkillID = 4;
  ZetSystem->SystemGraphic = "Plain";
  ZetSystem->System2Graphic = "Plain2";
  // The live system, its system graphic recorded.
  auto graphics = std::make_shared<std::vector<std::string>>();
  TZetgSystem system{std::make_unique<GraphicRecorder>(graphics)};
  testing::ScopedGlobal<TZetgSystem> systemScope(ZetgSystem, &system);
  system.SetAudio(&world.audio);
  // The current map with event 1 at (3, 4), whose one page shows the elder facing left.
  TZetMap current{1};
  testing::ScopedGlobal<TZetMap> currentScope(CurrentMap, &current);
  TZetEventItem& mapEvent = *current.Events.GetOrAdd(1);
  mapEvent.X = 3;
  mapEvent.Y = 4;
  mapEvent.Pages.Resize(1);
  TZetEventPageItem& page = *mapEvent.Pages.Find(1);
  page.SpriteName = "Elder";
  page.SpriteIndex = 2;
  page.Direction = TZetgCharacter::kLeft;
  TZetgEventItem event{1};
  world.NewGame();

  // The game then changes each of them; their records are saved like that.
  event.SetGraphic("Ghost", 5);
  event.Facing = TZetgCharacter::kUp;
  ZetgPartyInfo->AddMember(3);
  ZetgPartyInfo->RemoveMember(2);
  ZetgPartyInfo->AddItem(1, 4);
  ZetgPartyInfo->Gold = 250;
  world.Hero(1).SetName("Zed");
  world.Hero(1).LevelUpBy(4, false);
  world.Hero(1).ForgetSkill(4);
  system.SetSystemGraphic("Gold", 1, 1);
  system.SetSwitch(7, 1);
  // A map file of 600 x 500 tiles: each layer chunk holds 600000 bytes, above
  // the 500000 of the largest map the tools make.
  TZetMap file{2};
  file.Width = 600;
  file.Height = 500;
  file.LowerLayer.Resize(600, 500);
  file.UpperLayer.Resize(600, 500);
  TCatalogVarData upperLayer;

  struct Row {
    const char* reader;
    Bytes cut;                            // its saved record, cut short inside a chunk
    std::function<void(TStream&)> read;   // the reader
    std::function<void()> later;          // what follows the failed read
    std::function<void()> expectOutside;  // what `later` built is what it builds outside a read
  };
  const std::vector<Row> rows = {
      {"live event", CutInside(SaveBytes(event), 73),  // inside the sprite name
       [&](TStream& s) { event.LoadFromStream(s); }, [&] { event.Clear(); },
       [&] {
         // The page's look, not a save's defaults.
         EXPECT_EQ(event.SpriteName, "Elder");
         EXPECT_EQ(event.SpriteIndex, 2);
         EXPECT_EQ(event.Facing, TZetgCharacter::kLeft);
       }},
      {"party info", CutInside(SaveBytes(*ZetgPartyInfo), 12),  // inside the item IDs, after the members
       [&](TStream& s) { ZetgPartyInfo->LoadFromStream(s); }, [&] { world.NewGame(); },
       [&] {
         // The database's initial party, not the empty one a save starts from.
         EXPECT_EQ(ZetgPartyInfo->Members, (std::vector<uint16_t>{2, 1}));
       }},
      {"hero", CutInside(SaveBytes(world.Hero(1)), 61),  // inside the equipment
       [&](TStream& s) { world.Hero(1).LoadFromStream(s); }, [&] { world.Hero(1).Clear(); },
       [&] {
         // The record's initial level and what it learns by then, not level 1.
         EXPECT_EQ(world.Hero(1).Level(), 5);
         EXPECT_TRUE(world.Hero(1).HasSkill(4));
       }},
      {"live system", CutInside(SaveBytes(system), 32),  // inside the switches, after the graphic
       [&](TStream& s) { system.LoadFromStream(s); },
       [&] {
         graphics->clear();
         world.NewGame();
       },
       [&] {
         // The new game shows the database's system graphic again.
         EXPECT_EQ(*graphics, (std::vector<std::string>{"graphics Plain|Plain2|", "wallpaper 0", "font 0"}));
       }},
      {"map file", CutInside(SaveBytes(file), 72, 580000),  // 20000 bytes short in the upper layer
       [&](TStream& s) { file.LoadFromStream(s); },
       [&] {
         // A layer of 560 x 500 tiles described for reading outside a read:
         // the 580000 bytes the cut stream still holds must not count.
         file.Width = 560;
         upperLayer = TCatalogVarData{};
         file.DefineField(72, upperLayer, true);
       },
       [&] {
         EXPECT_EQ(static_cast<int>(upperLayer.kind), static_cast<int>(ckNone));
         EXPECT_EQ(file.UpperLayer.Width(), 20);
         EXPECT_EQ(file.UpperLayer.Height(), 15);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reader);
    // Alive for the whole row: a reader still holding on to it would use it.
    TByteStream stream(row.cut.data(), row.cut.size());
    EXPECT_THROW(row.read(stream), EReadError);
    row.later();
    row.expectOutside();
  }
}

}  // namespace
}  // namespace kestrel
