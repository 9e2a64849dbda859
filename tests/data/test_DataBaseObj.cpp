// The database file: sections, header, reset and the lookups by ID.
#include <gtest/gtest.h>

#include <functional>

#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_Switch.h"
#include "data/ZD_System.h"
#include "data/ZD_Variable.h"
#include "fixtures/DataBaseFile.h"
#include "fixtures/TempFolder.h"

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Loads the database from an in-memory copy of the given bytes.
void Load(TZetDataBase& db, const Bytes& bytes) {
  TMemoryStream s(bytes);
  db.LoadFromStream(s);
}

// After Reset, player 1 is the only player even though 2 and 7 had been added, and the loaded
// sections leave these lists at that reset state.
TEST(DataBase, MissingSectionsKeepTheirDefaults) {
  TZetDataBase db;
  ZetPlayer->GetOrAdd(2)->Name = "Second";
  ZetSkill->GetOrAdd(5);
  ZetSystem->Clear();
  // The bytes are taken here, before the later Clear and Reset calls change the lists.
  const Bytes bytes = test::DataBaseFileBytes({22, 21});
  ZetSkill->Clear();
  db.Reset();
  ZetPlayer->GetOrAdd(7);
  db.Reset();
  Load(db, bytes);
  EXPECT_EQ(ZetPlayer->Count(), 1);
  EXPECT_EQ(ZetSkill->Count(), 1);
  EXPECT_NE(ZetPlayer->Find(1), nullptr);
  EXPECT_EQ(ZetCommonEvent->Count(), 1);
}

TEST(DataBase, SectionsInAnyOrderAndUnknownSectionsSkipped) {
  TZetDataBase db;
  ZetPlayer->GetOrAdd(3)->Name = "Hero three";
  ZetItem->GetOrAdd(2)->Name = "Potion";
  ZetSwitch->GetOrAdd(4)->Name = "Door open";
  const Bytes ascending = test::DataBaseFileBytes({11, 13, 23});
  const Bytes descending = test::DataBaseFileBytes({23, 13, 11});
  // Section 27 (unknown) between two known ones, with a body of garbage.
  Bytes withUnknownBytes = test::DataBaseFileBytes({11});
  // Section ID 0x1B (27), length 4, then four bytes of 0xFF as its body.
  for (uint8_t b : {0x1B, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}) withUnknownBytes.push_back(b);
  const Bytes rest = test::DataBaseFileBytes({13, 23});
  // The first 12 bytes, a length byte and the 11 letters of the header, are dropped so the file
  // keeps a single header.
  withUnknownBytes.insert(withUnknownBytes.end(), rest.begin() + 12, rest.end());  // skip rest's header
  const Bytes withUnknown = withUnknownBytes;

  for (const Bytes* file : {&ascending, &descending, &withUnknown}) {
    // Each file is loaded over a freshly reset database, so the records checked below can come
    // only from that file.
    db.Reset();
    Load(db, *file);
    ASSERT_NE(ZetPlayer->Find(3), nullptr);
    EXPECT_EQ(ZetPlayer->Find(3)->Name, "Hero three");
    EXPECT_EQ(TZetItem::GetByID(2)->Name, "Potion");
    EXPECT_EQ(TZetSwitch::GetByID(4)->Name, "Door open");
  }
}

TEST(DataBase, RefusesForeignHeadersAndTruncatedSections) {
  TZetDataBase db;
  const Bytes good = test::DataBaseFileBytes({11, 22});
  Bytes oneLetterOff = good;
  // Index 11 is the last letter of the header, after the length byte at index 0.
  oneLetterOff[11] = 'X';  // "ZetDataBas" + another byte
  Bytes longer = {12, 'Z', 'e', 't', 'D', 'a', 't', 'a', 'B', 'a', 's', 'e', 's'};
  // The same packed length the catalog tests treat as a 2 GiB claim.
  const Bytes huge = {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 'Z'};
  for (const Bytes& bad : {oneLetterOff, longer, huge, Bytes{}}) {
    try {
      Load(db, bad);
      FAIL() << "accepted a foreign header";
    } catch (const EReadError& e) {
      // The empty input must fail too, but its message is not checked.
      if (!bad.empty()) {
        EXPECT_EQ(std::string(e.what()), LoadStr(strings::kBadFileHeader));
      }
    }
  }
  // A section cut short raises the stream error; a section length past the end too.
  EXPECT_THROW(Load(db, Bytes(good.begin(), good.end() - 3)), EReadError);
  Bytes lying = test::DataBaseFileBytes({});
  // Section 11 with packed length 0x83 0xFF 0x7F, that is (3 << 14) + (127 << 7) + 127 = 65535,
  // followed by only one byte.
  for (uint8_t b : {0x0B, 0x83, 0xFF, 0x7F, 0x01}) lying.push_back(b);
  EXPECT_THROW(Load(db, lying), EReadError);
}

TEST(DataBase, LoadsTheGameFolderFileAndRaisesWhenMissing) {
  test::TempFolder game;
  const std::string saved = GameFolder;
  GameFolder = game.Path();
  TZetDataBase db;
  // The game folder is still empty, so there is no file to open.
  EXPECT_THROW(db.Load(), EFOpenError);
  ZetVariable->GetOrAdd(9)->Name = "Gold found";
  game.Write("kestrel.zdb", test::DataBaseFileBytes({24}));
  // Reset drops variable 9, so the name checked below has to come from the file.
  db.Reset();
  db.Load();
  EXPECT_EQ(TZetVariable::GetByID(9)->Name, "Gold found");
  GameFolder = saved;
}

TEST(DataBase, EveryLookupRaisesItsOwnMessage) {
  TZetDataBase db;
  const struct {
    const char* name;
    std::function<void*(int)> lookup;
    int stringId;
  } lookups[] = {
      {"hero", [](int id) -> void* { return TZetPlayer::GetByID(id); }, strings::kMissingHero},
      {"class", [](int id) -> void* { return TZetJob::GetByID(id); }, strings::kMissingClass},
      {"skill", [](int id) -> void* { return TZetSkill::GetByID(id); }, strings::kMissingSkill},
      {"item", [](int id) -> void* { return TZetItem::GetByID(id); }, strings::kMissingItem},
      {"monster", [](int id) -> void* { return TZetMonster::GetByID(id); }, strings::kMissingMonster},
      {"troop", [](int id) -> void* { return TZetMonGroup::GetByID(id); }, strings::kMissingTroop},
      {"terrain", [](int id) -> void* { return TZetGround::GetByID(id); }, strings::kMissingTerrain},
      {"attribute", [](int id) -> void* { return TZetAttrib::GetByID(id); }, strings::kMissingAttribute},
      {"condition", [](int id) -> void* { return TZetStatus::GetByID(id); }, strings::kMissingCondition},
      {"animation", [](int id) -> void* { return TZetAnimation::GetByID(id); }, strings::kMissingAnimation},
      {"animation by index", [](int id) -> void* { return TZetAnimation::GetByIndex(id - 1); },
       strings::kMissingAnimation},
      {"pose set", [](int id) -> void* { return TZetAnimation2::GetByID(id); }, strings::kMissingAnimation},
      {"tile set", [](int id) -> void* { return TZetChipSet::GetByID(id); }, strings::kMissingTileSet},
      {"switch", [](int id) -> void* { return TZetSwitch::GetByID(id); }, strings::kMissingSwitch},
      {"variable", [](int id) -> void* { return TZetVariable::GetByID(id); }, strings::kMissingVariable},
      {"common event", [](int id) -> void* { return TZetCommonEvent::GetByID(id); },
       strings::kMissingCommonEvent},
      {"common event by index", [](int id) -> void* { return TZetCommonEvent::GetByIndex(id - 1); },
       strings::kMissingCommonEvent},
  };
  for (const auto& l : lookups) {
    // ID 1 exists after construction for every list. The by-index lookups pass id - 1, so they
    // check indices 0 and 1.
    EXPECT_NE(l.lookup(1), nullptr) << l.name;
    try {
      l.lookup(2);
      ADD_FAILURE() << l.name << ": no exception for a missing record";
    } catch (const Exception& e) {
      // Each list has its own message, except the pose set, which shares the animation message.
      EXPECT_EQ(std::string(e.what()), LoadStr(l.stringId)) << l.name;
    }
  }
}

}  // namespace
}  // namespace kestrel
