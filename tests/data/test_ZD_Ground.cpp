// Terrain records: defaults, the byte form, damaged files and the lookup by ID.
#include <gtest/gtest.h>

#include "data/ErrorMessage.h"
#include "data/ZD_Ground.h"
#include "fixtures/ChunkBuilder.h"
#include "fixtures/RecordFixtures.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ExpectEveryTruncationFails;
using testing::ExpectFields;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::ScopedGlobal;

// A sound record with only the name "(OFF)": the footstep form saved for a cleared terrain.
Bytes SilentSound() { return ChunkBuilder().String(1, "(OFF)").End(); }

// A small terrain in the order the record writes its chunks.
Bytes SmallTerrainBytes() {
  // Chunks ascend by ID, the order the record writes them, so saving can reproduce these bytes
  // exactly.
  return ChunkBuilder()
      .String(1, "Swamp")
      .Integer(2, -3)
      .Integer(3, 150)
      .String(4, "Marsh")
      .Block(5, {0x01})
      .Block(7, {0x00})
      .Block(11, {0x02})
      .Block(15, ChunkBuilder().String(1, "Splash").Integer(5, 30).End())
      .Integer(17, 1)
      .String(21, "Sky")
      .Integer(24, -2)
      .Block(30, {0x01})
      .Integer(40, 6)
      .Integer(42, 50)
      .Integer(46, 100)
      .Integer(48, 20000)
      .End();
}

TEST(ZD_Ground, RecordWithoutChunksHasTheDefaults) {
  TZetGroundItem terrain(1);
  LoadBytes(terrain, {0x00});
  EXPECT_TRUE(terrain.Backdrop.empty());
  EXPECT_EQ(terrain.Footstep.Name, "(OFF)");
  ExpectFields({
      {"damage", terrain.Damage, 0},
      {"encounter rate", terrain.EncounterRate, 100},
      {"boat", terrain.BoatPass, 0},
      {"ship", terrain.ShipPass, 0},
      {"airship passes", terrain.AirshipPass, 1},
      {"airship lands", terrain.AirshipLand, 1},
      {"bush depth", terrain.BushDepth, 0},
      {"background kind", terrain.BackgroundKind, 0},
      {"no special condition allowed", terrain.SpecialConditions, 0},
      {"initiative", terrain.InitiativeChance, 15},
      {"back attack", terrain.BackAttackChance, 10},
      {"surround", terrain.SurroundChance, 10},
      {"pincer", terrain.PincerChance, 5},
      {"formation y", terrain.FormationBaseY, 120},
      {"formation angle", terrain.FormationAngle, 392},
      {"formation width", terrain.FormationWidth, 16000},
  });
  // Even at defaults, saving writes chunk 11 and the footstep sound block 15; every other default
  // field is left out.
  EXPECT_EQ(SaveBytes(terrain), ChunkBuilder().Block(11, {0x00}).Block(15, SilentSound()).End());
}

TEST(ZD_Ground, SmallRecordLoadsAndSavesByteExact) {
  TZetGroundItem terrain(1);
  LoadBytes(terrain, SmallTerrainBytes());
  EXPECT_EQ(terrain.Name, "Swamp");
  EXPECT_EQ(terrain.Backdrop, "Marsh");
  EXPECT_EQ(terrain.Footstep.Name, "Splash");
  EXPECT_EQ(terrain.Layer1Picture, "Sky");
  ExpectFields({
      {"damage", terrain.Damage, -3},
      {"encounter rate", terrain.EncounterRate, 150},
      {"boat", terrain.BoatPass, 1},
      {"airship passes", terrain.AirshipPass, 0},
      {"bush depth", terrain.BushDepth, 2},
      {"footstep balance", terrain.Footstep.Balance, 30},
      {"background kind", terrain.BackgroundKind, 1},
      {"layer 1 speed x", terrain.Layer1SpeedX, -2},
      {"layer 2", terrain.Layer2Present, 1},
      {"back attack allowed", terrain.SpecialConditions & TZetGroundItem::kAllowBackAttack, 2},
      {"back attack chance", terrain.BackAttackChance, 50},
      {"formation y", terrain.FormationBaseY, 100},
      {"formation width", terrain.FormationWidth, 20000},
  });
  // A byte-exact save shows that negative values such as damage −3 and multi-byte values such as
  // 20000 keep their encoding.
  EXPECT_EQ(SaveBytes(terrain), SmallTerrainBytes());
}

TEST(ZD_Ground, EveryTruncationRaisesAReadError) {
  // Each cut of the small record, loaded into an item with ID 1, must raise EReadError.
  ExpectEveryTruncationFails<TZetGroundItem>(SmallTerrainBytes(), 1);
}

TEST(ZD_Ground, LookupByIdRaisesTheMissingTerrainMessage) {
  TZetGround terrains;
  // Resize(2) creates records with IDs 1 and 2, so ID 9 misses.
  terrains.Resize(2);
  ScopedGlobal<TZetGround> global(ZetGround, &terrains);
  EXPECT_EQ(TZetGround::GetByID(2), terrains.Find(2));
  try {
    TZetGround::GetByID(9);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message text is compared literally, so it must match the missing-terrain string.
    EXPECT_STREQ(e.what(), "Un script d'évènement fait référence à un terrain qui n'existe pas.");
  }
}

}  // namespace
}  // namespace kestrel
