// Battle-animation sets: poses, weapon sprites, their defaults and lookups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/ErrorMessage.h"
#include "data/ZD_BattleMyCharacter.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;

// These are the names of the first 12 of the 32 poses in a default set; poses 13 to 32 have empty
// names.
const char* const kPoseNames[12] = {
    "Inactif",    "Main droite",     "Main gauche",     "Utilise une compétence",
    "Mort",       "Blessé",          "Mauvais statut",  "En défense",
    "Marche à gauche", "Marche à droite", "Victoire", "Utilise un objet"};

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// The stored form of a default set's pose and weapon lists.
Bytes DefaultPoses() {
  // Pose IDs run from 1 to 32. The first 12 carry only their name chunk and the rest are empty
  // records, so no other default pose field is written.
  std::vector<std::pair<int32_t, Bytes>> poses;
  for (int i = 0; i < 32; ++i)
    poses.emplace_back(i + 1, i < 12 ? ChunkBuilder().String(1, kPoseNames[i]).End() : Bytes{0});
  return ListBytes(poses);
}
Bytes DefaultWeapons() {
  std::vector<std::pair<int32_t, Bytes>> weapons;
  // All 32 weapon entries are empty records.
  for (int i = 0; i < 32; ++i) weapons.emplace_back(i + 1, Bytes{0});
  return ListBytes(weapons);
}

TEST(ZD_BattleMyCharacter, SetDefaults) {
  TZetAnimation2Item fresh;
  TZetAnimation2Item loaded;
  loaded.AttackSpeed = 4;
  loaded.Poses.Resize(2);
  // Before the empty load, the speed was changed and the pose list cut to 2. The checks show that
  // loading resets AttackSpeed to 20 and refills both lists to 32 entries.
  LoadBytes(loaded, {0x00});
  for (const TZetAnimation2Item* set : {&fresh, &loaded}) {
    EXPECT_EQ(set->Name, "");
    EXPECT_EQ(set->AttackSpeed, 20);
    ASSERT_EQ(set->Poses.Count(), 32);
    ASSERT_EQ(set->Weapons.Count(), 32);
    for (int i = 0; i < 32; ++i) {
      const TZetBattleMyCharacterItem* pose = set->Poses.GetByIndex(i);
      EXPECT_EQ(pose->ID, i + 1);
      EXPECT_EQ(pose->Name, i < 12 ? kPoseNames[i] : "") << "pose " << i;
      EXPECT_EQ(pose->Sheet, "");
      EXPECT_EQ(pose->Row, 0);
      EXPECT_EQ(pose->UseAnimation, 0);
      EXPECT_EQ(pose->AnimationId, 1);
      const TZetCBAWeaponItem* weapon = set->Weapons.GetByIndex(i);
      EXPECT_EQ(weapon->ID, i + 1);
      EXPECT_EQ(weapon->Name, "");
      EXPECT_EQ(weapon->Sheet, "");
      EXPECT_EQ(weapon->Row, 0);
    }
  }
  // A default set saves only the pose list under chunk 10 and the weapon list under chunk 11. Name
  // and attack speed are left out.
  EXPECT_EQ(SaveBytes(fresh), ChunkBuilder().Block(10, DefaultPoses()).Block(11, DefaultWeapons()).End());
}

TEST(ZD_BattleMyCharacter, LoadAndSaveByteExact) {
  // Only two poses and one weapon are stored, and the loaded lists keep those counts instead of
  // being padded to 32.
  const Bytes poses = ListBytes({{1, ChunkBuilder().String(1, "Idle").String(2, "hero_a").Integer(3, 3).End()},
                                 {2, ChunkBuilder().Integer(4, 1).Integer(5, 7).End()}});
  const Bytes weapons = ListBytes({{1, ChunkBuilder().String(1, "Sword").String(2, "blades").Integer(3, 2).End()}});
  const Bytes bytes =
      ChunkBuilder().String(1, "Knight").Integer(2, 14).Block(10, poses).Block(11, weapons).End();
  TZetAnimation2Item set;
  LoadBytes(set, bytes);
  EXPECT_EQ(set.Name, "Knight");
  EXPECT_EQ(set.AttackSpeed, 14);
  ASSERT_EQ(set.Poses.Count(), 2);
  EXPECT_EQ(set.Poses.GetByIndex(0)->Name, "Idle");
  EXPECT_EQ(set.Poses.GetByIndex(0)->Sheet, "hero_a");
  EXPECT_EQ(set.Poses.GetByIndex(0)->Row, 3);  // cells from y = 144
  EXPECT_EQ(set.Poses.GetByIndex(1)->Name, "");  // a stored pose has only its stored name
  EXPECT_EQ(set.Poses.GetByIndex(1)->UseAnimation, 1);
  EXPECT_EQ(set.Poses.GetByIndex(1)->AnimationId, 7);
  ASSERT_EQ(set.Weapons.Count(), 1);
  EXPECT_EQ(set.Weapons.GetByIndex(0)->Name, "Sword");
  EXPECT_EQ(set.Weapons.GetByIndex(0)->Sheet, "blades");
  EXPECT_EQ(set.Weapons.GetByIndex(0)->Row, 2);
  EXPECT_EQ(SaveBytes(set), bytes);
}

TEST(ZD_BattleMyCharacter, LookupsRaiseTheirOwnMessages) {
  TZetAnimation2Item set;
  const std::string pose = "Un script d'évènement fait référence à une pose de combat qui n'existe pas.";
  const std::string weapon = "Un script d'évènement fait référence à une animation d'arme qui n'existe pas.";
  const std::string animation = "Un script d'évènement fait référence à une animation de combat qui n'existe pas.";
  // Indexes -1, 32 and 1000 all lie outside the 32 entries. Poses and weapons each raise their own
  // message.
  for (int index : {-1, 32, 1000}) {
    EXPECT_EQ(MessageOf([&] { set.Poses.GetByIndex(index); }), pose) << index;
    EXPECT_EQ(MessageOf([&] { set.Weapons.GetByIndex(index); }), weapon) << index;
  }

  TZetAnimation2 sets;
  sets.Resize(2);
  // The static lookups read the global ZetAnimation2, which is swapped for a two-item list and
  // restored at the end.
  TZetAnimation2* saved = ZetAnimation2;
  ZetAnimation2 = &sets;
  EXPECT_EQ(TZetAnimation2::GetByID(2)->ID, 2);
  EXPECT_EQ(TZetAnimation2::GetByIndex(0)->ID, 1);
  EXPECT_EQ(MessageOf([] { TZetAnimation2::GetByID(3); }), animation);
  EXPECT_EQ(MessageOf([] { TZetAnimation2::GetByID(0); }), animation);
  EXPECT_EQ(MessageOf([] { TZetAnimation2::GetByIndex(2); }), animation);
  ZetAnimation2 = nullptr;
  // With the global set to null, looking up ID 1 raises the same missing-animation message.
  EXPECT_EQ(MessageOf([] { TZetAnimation2::GetByID(1); }), animation);
  ZetAnimation2 = saved;
}

TEST(ZD_BattleMyCharacter, TruncatedRecordsRaiseReadError) {
  TZetAnimation2Item set;
  set.Name = "Knight";
  // Setting the last pose's sheet puts written data near the end of the pose list, so late
  // prefixes cut inside it.
  set.Poses.GetByIndex(31)->Sheet = "x";
  const Bytes bytes = SaveBytes(set);
  // Every prefix fails; checking a spread of them keeps the test quick.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TZetAnimation2Item broken;
    EXPECT_THROW(LoadBytes(broken, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))), EReadError)
        << n;
  }
  TZetAnimation2Item broken;
  // A stride of 7 may skip the length one byte short of the end, so that prefix is checked on its
  // own.
  EXPECT_THROW(LoadBytes(broken, Bytes(bytes.begin(), bytes.end() - 1)), EReadError);
}

}  // namespace
}  // namespace kestrel
