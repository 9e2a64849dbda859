// Battle settings, battle commands, per-hero battle data and the formation
// formulas that place heroes and monsters.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/ErrorMessage.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Ground.h"
#include "fixtures/ChunkBuilder.h"

namespace kestrel {
namespace {

using testing::Bytes;
using testing::ChunkBuilder;
using testing::ListBytes;
using testing::LoadBytes;
using testing::SaveBytes;

// Runs `action` and returns the message it raised ("" when it raised nothing).
std::string MessageOf(const std::function<void()>& action) {
  // Only an Exception is caught; other thrown types escape and fail the test.
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// Every strict prefix of a record's bytes must fail cleanly with a read error.
template <typename T>
void ExpectEveryPrefixRaises(const Bytes& bytes) {
  // Lengths run from 0 to size - 1, so the empty input and every cut short of the full record are
  // tried, each on a new record.
  for (size_t n = 0; n < bytes.size(); ++n) {
    T record;
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(LoadBytes(record, prefix), EReadError) << "prefix of " << n << " bytes";
  }
}

// A global terrain list for the duration of a test.
class GroundScope {
 public:
  // The initializer saves the current ZetGround before the global is pointed at grounds_. The
  // destructor puts it back, so formation calls during the test see only these terrains.
  GroundScope() : saved_(ZetGround) { ZetGround = &grounds_; }
  ~GroundScope() { ZetGround = saved_; }
  TZetGround& grounds() { return grounds_; }

 private:
  // It is declared before saved_, so it is built first and outlives the destructor body that
  // restores the global.
  TZetGround grounds_;
  TZetGround* saved_;
};

// The default command list as stored: one command of ID 1 with its name chunk.
const Bytes kDefaultCommands = ListBytes({{1, ChunkBuilder().String(1, "").End()}});

TEST(ZD_Battle, SettingsDefaults) {
  TZetBattle fresh;
  TZetBattle loaded;
  loaded.DefeatX = 9;
  loaded.Commands.Append();
  // Before this load, DefeatX was changed and a second command added. The checks below therefore
  // show that loading an empty record resets the fields and rebuilds a single default command.
  LoadBytes(loaded, {0x00});  // a record with no chunks
  for (const TZetBattle* b : {&fresh, &loaded}) {
    EXPECT_EQ(b->AutoPlacement, 0);
    EXPECT_FALSE(b->DefeatContinues());
    EXPECT_EQ(b->Reserved6, 0);
    EXPECT_EQ(b->Layout, 0);
    // Reserved9, DefeatCommonEvent and DefeatMapId default to 1, while the other integer fields
    // default to 0.
    EXPECT_EQ(b->Reserved9, 1);
    EXPECT_EQ(b->DefeatCommonEvent, 1);
    EXPECT_EQ(b->WindowStyle, 0);
    EXPECT_FALSE(b->TranslucentWindows);
    EXPECT_FALSE(b->DefeatMoves);
    EXPECT_EQ(b->DefeatMapId, 1);
    EXPECT_EQ(b->DefeatX, 0);
    EXPECT_EQ(b->DefeatY, 0);
    EXPECT_EQ(b->DefeatFacing, 0);
    ASSERT_EQ(b->Commands.Count(), 1);
    EXPECT_EQ(b->Commands.ItemByIndex(0)->ID, 1);
    EXPECT_EQ(b->Commands.ItemByIndex(0)->Name, "");
    EXPECT_EQ(b->Commands.ItemByIndex(0)->Kind, 0);
  }
  // Only the command list, which is always written, is stored for defaults.
  EXPECT_EQ(SaveBytes(TZetBattle()), ChunkBuilder().Block(10, kDefaultCommands).End());
}

TEST(ZD_Battle, SettingsLoadAndSaveByteExact) {
  const Bytes commands = ListBytes({{1, ChunkBuilder().String(1, "Attaque").End()},
                                    {2, ChunkBuilder().String(1, "Magie").Integer(2, 1).End()},
                                    {3, ChunkBuilder().String(1, "").Integer(2, 6).End()}});
  // Each chunk sets one field checked below; for example, chunk 26 gives DefeatMapId 12 and chunk
  // 27 gives DefeatX 300. Block 9 holding 0 turns Reserved9 down from its default 1. Chunks 4 and
  // 15 both carry the defeat setting, so the exact save needs both.
  const Bytes bytes = ChunkBuilder()
                          .Integer(2, 1)
                          .Integer(4, 1)
                          .Integer(6, -3)
                          .Integer(7, 2)
                          .Block(9, {0})
                          .Block(10, commands)
                          .Integer(15, 1)
                          .Integer(16, 4)
                          .Integer(20, 1)
                          .Block(24, {1})
                          .Block(25, {1})
                          .Integer(26, 12)
                          .Integer(27, 300)
                          .Integer(28, 7)
                          .Integer(29, 3)
                          .End();
  TZetBattle b;
  LoadBytes(b, bytes);
  EXPECT_EQ(b.AutoPlacement, 1);
  EXPECT_TRUE(b.DefeatContinues());
  EXPECT_EQ(b.Reserved6, -3);
  EXPECT_EQ(b.Layout, 2);
  EXPECT_EQ(b.Reserved9, 0);
  ASSERT_EQ(b.Commands.Count(), 3);
  // Lookup by ID and by index reach different items here: ID 2 is "Magie", while index 2 is the
  // third command, with kind 6.
  EXPECT_EQ(b.Commands.GetByID(2)->Name, "Magie");
  EXPECT_EQ(b.Commands.GetByIndex(2)->Kind, 6);
  EXPECT_EQ(b.DefeatCommonEvent, 4);
  EXPECT_EQ(b.WindowStyle, 1);
  EXPECT_TRUE(b.TranslucentWindows);
  EXPECT_TRUE(b.DefeatMoves);
  EXPECT_EQ(b.DefeatMapId, 12);
  EXPECT_EQ(b.DefeatX, 300);
  EXPECT_EQ(b.DefeatY, 7);
  EXPECT_EQ(b.DefeatFacing, 3);
  EXPECT_EQ(SaveBytes(b), bytes);
}

TEST(ZD_Battle, DefeatSettingReadFromEitherIdAndWrittenUnderBoth) {
  // Either chunk 4 or chunk 15 alone sets DefeatContinues. The save writes the setting under both,
  // around the command list, so a record holding only one of them does not round-trip byte for
  // byte.
  for (int id : {4, 15}) {
    TZetBattle b;
    LoadBytes(b, ChunkBuilder().Integer(id, 1).End());
    EXPECT_TRUE(b.DefeatContinues()) << "chunk " << id;
    EXPECT_EQ(SaveBytes(b),
              ChunkBuilder().Integer(4, 1).Block(10, kDefaultCommands).Integer(15, 1).End());
  }
}

TEST(ZD_Battle, TruncatedRecordsRaiseReadError) {
  TZetBattle b;
  // A non-default layout, command name and map ID add written chunks, so the prefixes also cut
  // through those chunks and not only the default command list.
  b.Layout = 1;
  b.Commands.GetByIndex(0)->Name = "Attaque";
  b.DefeatMapId = 500;
  ExpectEveryPrefixRaises<TZetBattle>(SaveBytes(b));

  TZetCBADataItem entry;
  // These non-default fields make the per-hero record longer than the single zero byte of an empty
  // one, which gives more cut points.
  entry.WeaponSprite = -1;
  entry.Ranged = true;
  ExpectEveryPrefixRaises<TZetCBADataItem>(SaveBytes(entry));
}

TEST(ZD_Battle, SetCommandCountRebuildsTheList) {
  TZetBattleCMD list;
  list.Append()->Name = "old";
  // The list starts with one named command. Each call replaces it with n unnamed commands numbered
  // 1 to n, whether shrinking to 0 or growing to 4.
  for (int n : {0, 1, 4}) {
    TZetBattle::SetCommandCount(list, n);
    ASSERT_EQ(list.Count(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(list.ItemByIndex(i)->ID, i + 1);
      EXPECT_EQ(list.ItemByIndex(i)->Name, "");
    }
  }
  // A negative count leaves the list empty instead of raising an error.
  TZetBattle::SetCommandCount(list, -5);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ZD_Battle, LookupsRaiseTheirOwnMessages) {
  TZetBattle b;
  const std::string command = LoadStr(strings::kMissingBattleCommand);
  // The default list holds only ID 1 at index 0, so ID 0, ID 2, index -1 and index 1 each raise
  // the battle-command message.
  EXPECT_EQ(MessageOf([&] { b.Commands.GetByID(0); }), command);
  EXPECT_EQ(MessageOf([&] { b.Commands.GetByID(2); }), command);
  EXPECT_EQ(MessageOf([&] { b.Commands.GetByIndex(-1); }), command);
  EXPECT_EQ(MessageOf([&] { b.Commands.GetByIndex(1); }), command);
  EXPECT_EQ(b.Commands.GetByID(1), b.Commands.GetByIndex(0));

  TZetCBAData data;
  // After GetOrAdd(3), ID 3 is found, while IDs 0, 1 and 4 all raise the settings-animation
  // message.
  data.GetOrAdd(3);
  EXPECT_EQ(data.GetByID(3)->ID, 3);
  for (int32_t id : {0, 1, 4}) {
    EXPECT_EQ(MessageOf([&] { data.GetByID(id); }), LoadStr(strings::kMissingBattleSettingsAnimation));
  }
  EXPECT_EQ(LoadStr(strings::kMissingBattleCommand),
            "Un script d'évènement fait référence à une commande de combat qui n'existe pas.");
}

TEST(ZD_Battle, PerHeroDataDefaultsAndByteExact) {
  TZetCBADataItem d;
  // WeaponAnimation defaults to 1 and SkillPose to 3, yet the empty record saves as one zero byte,
  // so defaults are not written.
  LoadBytes(d, {0x00});
  EXPECT_EQ(d.Reserved2, 0);
  EXPECT_EQ(d.WeaponAnimationMode, 0);
  EXPECT_EQ(d.WeaponSprite, 0);
  EXPECT_EQ(d.Movement, 0);
  EXPECT_EQ(d.AfterImage, 0);
  EXPECT_EQ(d.ExtraAttacks, 0);
  EXPECT_FALSE(d.Ranged);
  EXPECT_EQ(d.ProjectileSprite, 0);
  EXPECT_EQ(d.ProjectileSpeed, 0);
  EXPECT_EQ(d.WeaponAnimation, 1);
  EXPECT_EQ(d.SkillPose, 3);
  EXPECT_EQ(SaveBytes(d), Bytes{0x00});

  // Chunk 13 at 0 clears WeaponAnimation from its default 1, block 8 holding 1 sets Ranged, and
  // chunk 14 sets SkillPose 9.
  const Bytes bytes = ChunkBuilder()
                          .Integer(2, 5)
                          .Integer(3, 1)
                          .Integer(4, -1)
                          .Integer(5, 3)
                          .Integer(6, 1)
                          .Integer(7, 2)
                          .Block(8, {1})
                          .Integer(9, 4)
                          .Integer(12, 2)
                          .Integer(13, 0)
                          .Integer(14, 9)
                          .End();
  LoadBytes(d, bytes);
  EXPECT_EQ(d.Reserved2, 5);
  EXPECT_EQ(d.WeaponAnimationMode, 1);
  EXPECT_EQ(d.WeaponSprite, -1);
  EXPECT_EQ(d.Movement, 3);
  EXPECT_EQ(d.AfterImage, 1);
  EXPECT_EQ(d.ExtraAttacks, 2);
  EXPECT_TRUE(d.Ranged);
  EXPECT_EQ(d.ProjectileSprite, 4);
  EXPECT_EQ(d.ProjectileSpeed, 2);
  EXPECT_EQ(d.WeaponAnimation, 0);
  EXPECT_EQ(d.SkillPose, 9);
  EXPECT_EQ(SaveBytes(d), bytes);
}

// One formation case: the function, its arguments and the expected value.
struct FormationCase {
  const char* what;
  std::function<int32_t()> compute;
  int32_t expected;
};

TEST(ZD_Battle, FormationFormulasWithoutTerrain) {
  using B = TZetBattle;
  // The arguments are the battle kind (0 normal, 1 initiative, 2 back attack, 3 surround, 4
  // pincer), the formation, the terrain ID (0 here), the member count and the index. The last
  // argument is a front-row shift for heroes or a half width for monsters. For example, a front
  // shift of 24 moves hero 0/3 from 280 to 256.
  const FormationCase cases[] = {
      // Three heroes, normal battle, formation 0, back row.
      {"hero x 0/3 back", [] { return B::HeroScreenX(0, 0, 0, 3, 0, 0); }, 280},
      {"hero x 1/3 back", [] { return B::HeroScreenX(0, 0, 0, 3, 1, 0); }, 288},
      {"hero x 2/3 back", [] { return B::HeroScreenX(0, 0, 0, 3, 2, 0); }, 296},
      {"hero y 0/3", [] { return B::HeroScreenY(0, 0, 0, 3, 0); }, 112},
      {"hero y 1/3", [] { return B::HeroScreenY(0, 0, 0, 3, 1); }, 134},
      {"hero y 2/3", [] { return B::HeroScreenY(0, 0, 0, 3, 2); }, 157},
      // The same heroes in the front row.
      {"hero x 0/3 front", [] { return B::HeroScreenX(0, 0, 0, 3, 0, 24); }, 256},
      {"hero x 1/3 front", [] { return B::HeroScreenX(0, 0, 0, 3, 1, 24); }, 264},
      {"hero x 2/3 front", [] { return B::HeroScreenX(0, 0, 0, 3, 2, 24); }, 272},
      // Initiative places heroes like a normal battle.
      {"hero x initiative", [] { return B::HeroScreenX(1, 0, 0, 3, 0, 0); }, 280},
      // Back attack: heroes on the left.
      {"hero x back attack 0/3", [] { return B::HeroScreenX(2, 0, 0, 3, 0, 0); }, 64},
      {"hero x back attack 2/3 front", [] { return B::HeroScreenX(2, 0, 0, 3, 2, 24); }, 24},
      // Surround: even heroes on the right, odd on the left; y along P.
      {"hero x surround 0/2", [] { return B::HeroScreenX(3, 0, 0, 2, 0, 0); }, 280},
      {"hero x surround 1/2", [] { return B::HeroScreenX(3, 0, 0, 2, 1, 0); }, 24},
      {"hero x surround 1/2 front", [] { return B::HeroScreenX(3, 0, 0, 2, 1, 24); }, 48},
      {"hero y surround 1/2", [] { return B::HeroScreenY(3, 0, 0, 2, 1); }, 134},
      // Pincer: heroes in the middle.
      {"hero x pincer", [] { return B::HeroScreenX(4, 0, 0, 4, 3, 0); }, 172},
      {"hero x pincer front", [] { return B::HeroScreenX(4, 0, 0, 4, 3, 24); }, 148},
      // Two monsters of half width 24.
      {"monster x 0/2", [] { return B::MonsterScreenX(0, 0, 0, 2, 0, 24); }, 64},
      {"monster x 1/2", [] { return B::MonsterScreenX(0, 0, 0, 2, 1, 24); }, 24},
      {"monster y 0/2", [] { return B::MonsterScreenY(0, 0, 0, 2, 0); }, 112},
      {"monster y 1/2", [] { return B::MonsterScreenY(0, 0, 0, 2, 1); }, 157},
      {"monster x back attack 0/2", [] { return B::MonsterScreenX(2, 0, 0, 2, 0, 24); }, 256},
      {"monster x back attack 1/2", [] { return B::MonsterScreenX(2, 0, 0, 2, 1, 24); }, 296},
      {"monster x surround 0", [] { return B::MonsterScreenX(3, 0, 0, 2, 0, 24); }, 144},
      {"monster x surround 1", [] { return B::MonsterScreenX(3, 0, 0, 2, 1, 24); }, 176},
      {"monster x pincer 0 (right)", [] { return B::MonsterScreenX(4, 0, 0, 2, 0, 24); }, 264},
      {"monster x pincer 1 (left)", [] { return B::MonsterScreenX(4, 0, 0, 2, 1, 24); }, 40},
      {"monster y pincer 0/3", [] { return B::MonsterScreenY(4, 0, 0, 3, 0); }, 112},
      {"monster y pincer 2/3", [] { return B::MonsterScreenY(4, 0, 0, 3, 2); }, 157},
      // 0.33 and 0.66 are decimals: base = trunc(16 * 0.67) = 10, trunc(16 * 0.34) = 5.
      {"hero x 1/4", [] { return B::HeroScreenX(0, 0, 0, 4, 1, 0); }, 286},
      {"hero x 2/4", [] { return B::HeroScreenX(0, 0, 0, 4, 2, 0); }, 291},
      // Formation 2: a wider, flatter line.
      {"hero x formation 2", [] { return B::HeroScreenX(0, 2, 0, 1, 0, 0); }, 284},
      {"hero y formation 2", [] { return B::HeroScreenY(0, 2, 0, 1, 0); }, 143},
      // Counts beyond the tables are clamped to eight members, indexes to the row.
      {"monster x 9 members", [] { return B::MonsterScreenX(0, 0, 0, 9, 8, 0); }, 16},
      {"monster y 12 members", [] { return B::MonsterScreenY(0, 0, 0, 12, 11); }, 156},  // M = 0.98
      {"hero x no members", [] { return B::HeroScreenX(0, 0, 0, 0, 0, 0); }, 288},
      {"hero y index past count", [] { return B::HeroScreenY(0, 0, 0, 2, 5); }, 157},
      {"hero x negative index", [] { return B::HeroScreenX(0, 0, 0, 3, -4, 0); }, 280},
      // Facing.
      {"facing pincer 0", [] { return B::MonsterFacing(4, 0); }, 1},
      {"facing pincer 1", [] { return B::MonsterFacing(4, 1); }, 0},
      {"facing normal", [] { return B::MonsterFacing(0, 5); }, 0},
      {"facing initiative", [] { return B::MonsterFacing(1, 0); }, 1},
      {"facing back attack", [] { return B::MonsterFacing(2, 3); }, 1},
      {"facing surround", [] { return B::MonsterFacing(3, 2); }, 1},
  };
  // Each case runs its lambda and prints its label when the value differs.
  for (const auto& c : cases) EXPECT_EQ(c.compute(), c.expected) << c.what;
}

TEST(ZD_Battle, FormationFormulasUseTheTerrain) {
  GroundScope scope;
  // Terrain 1 gets explicit formation values, terrain 2 keeps its defaults and terrain 3 is never
  // added.
  TZetGroundItem* flat = scope.grounds().GetOrAdd(1);
  flat->FormationWidth = 20000;
  flat->FormationBaseY = 100;
  flat->FormationAngle = 0;
  scope.grounds().GetOrAdd(2);  // the terrain defaults
  EXPECT_EQ(TZetBattle::HeroScreenX(0, 2, 1, 3, 0, 0), 276);  // the terrain wins over formation 2
  EXPECT_EQ(TZetBattle::HeroScreenY(0, 2, 1, 3, 2), 100);
  // With terrain 1 and a half width of 10, the expected x is written as a sum that ends in that
  // half width.
  EXPECT_EQ(TZetBattle::MonsterScreenX(0, 0, 1, 2, 0, 10), 20 + 24 + 10);
  EXPECT_EQ(TZetBattle::MonsterScreenY(0, 0, 2, 2, 0), 120);  // default base y of a terrain
  EXPECT_EQ(TZetBattle::MonsterScreenY(0, 0, 2, 2, 1), 120 + 45);
  // Terrain 3 is missing from the list, so even formation 0 raises the missing-terrain message.
  // Terrain 0 in the previous test needed no list.
  EXPECT_EQ(MessageOf([] { TZetBattle::HeroScreenX(0, 0, 3, 1, 0, 0); }), LoadStr(strings::kMissingTerrain));
}

}  // namespace
}  // namespace kestrel
