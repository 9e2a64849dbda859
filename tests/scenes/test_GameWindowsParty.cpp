// The windows answer from the live party and heroes: gold, names, the
// party's place on the screen, and the party summary in the save header.
#include <gtest/gtest.h>

#include "data/ErrorMessage.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/TempFolder.h"
#include "graphics/GlimmerPng.h"
#include "scenes/GameWindows.h"
#include "world/HeroFixtures.h"
#include "world/MapWorldFixtures.h"

namespace kestrel {
namespace {

using testing::HeroWorld;

class LivePartyViewTest : public ::testing::Test {
 protected:
  LivePartyViewTest() {
    world.MakeHeroes(3);
    world.SetInitialParty({2, 1});
    world.NewGame();
    world.Hero(2).SetName("Mira");
    world.Hero(2).SetFace("Faces", 5);
    ZetgPartyInfo->AddGold(345);
  }
  ~LivePartyViewTest() override { ZetgWorld.Party = nullptr; }

  HeroWorld world;
};

TEST_F(LivePartyViewTest, TheMessageWindowReadsGoldNamesAndThePartysPlace) {
  TZetWindowPartyView& view = WindowPartyView();
  EXPECT_EQ(view.Gold(), 345);
  EXPECT_EQ(view.LeaderId(), 2);
  EXPECT_EQ(view.HeroName(3), "Hero3");
  EXPECT_THROW(view.HeroName(9), Exception);

  TZetMessageWindow window;
  window.AddLine("\\N[0], \\N[1] and \\N[2]");
  ASSERT_EQ(window.LineCount(), 1);
  EXPECT_EQ(window.Lines[0], "Mira, Hero1 and Mira");

  EXPECT_EQ(view.PartyScreenY(), 128);  // no party on a map yet
  testing::CallLog log;
  testing::FakeParty party(log);
  party.panY = 100 * 16;
  ZetgWorld.Party = &party;
  EXPECT_EQ(view.PartyScreenY(), 116);
}

TEST_F(LivePartyViewTest, TheSaveHeaderSummarisesTheLiveParty) {
  test::TempFolder folder;
  testing::ScopedGameFolder gameFolder(folder.Path());
  // Loading the party reloads its faces.
  TMemoryStream png;
  SavePngToStream(test::MakePatternBitmap(192, 96, 8), png);
  folder.Write("FaceSet/Faces.png", png.Data());
  world.Hero(2).LevelUpBy(4, false);
  world.Hero(2).Hp = 42;
  world.save.Save(2);
  ZetgSaveHeader->Clear();
  ASSERT_TRUE(world.save.LoadHeader(2));
  EXPECT_GT(ZetgSaveHeader->Timestamp, 0.0);  // what the title's Continue looks for
  EXPECT_EQ(ZetgSaveHeader->LeaderName, "Mira");
  EXPECT_EQ(ZetgSaveHeader->LeaderLevel, 5);
  EXPECT_EQ(ZetgSaveHeader->LeaderHp, 42);
  EXPECT_EQ(ZetgSaveHeader->FaceName(0), "Faces");
  EXPECT_EQ(ZetgSaveHeader->FaceIndex(0), 5);
  EXPECT_EQ(ZetgSaveHeader->FaceName(1), "");
  EXPECT_EQ(ZetgSaveHeader->FaceName(2), "");

  // The whole game comes back from the slot.
  world.NewGame();
  ASSERT_TRUE(world.save.Load(2));
  EXPECT_EQ(world.Hero(2).GetName(), "Mira");
  EXPECT_EQ(world.Hero(2).Level(), 5);
  EXPECT_EQ(ZetgPartyInfo->Gold, 345);
  EXPECT_FALSE(ZetgPartyInfo->FaceSheet(0).IsRectEmpty(ZetgPartyInfo->FaceSheet(0).BoundsRect()));
}

}  // namespace
}  // namespace kestrel
