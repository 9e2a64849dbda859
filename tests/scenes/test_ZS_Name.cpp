// The name input scene on the headless platform: moving over the grid,
// typing up to the limit, glyphs, taking back pieces, and OK.
#include "platform/CodePage.h"
#include "scenes/ZS_Name.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "data/StreamUtils.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/TileFixtures.h"
#include "scenes/SceneFixtures.h"

namespace kestrel {

namespace {

using namespace test::keys;

class NameTest : public test::HeadlessSceneTest<TZetNameScene> {
 protected:
  NameTest() {
    world_.MakeHeroes(2);
    world_.SetInitialParty({1, 2});
    NewGame();
  }

  void Open(int32_t heroId, int32_t page, bool showCurrentName) {
    ZetgSystem->SceneId = 4;
    scene_.ArmNameInput(heroId, page, showCurrentName);
    scene_.Update();
    ASSERT_TRUE(scene_.Started);
  }
  void PressOn(int32_t x, int32_t y, int times = 1) {
    scene_.CharacterGrid.MoveCursorTo(x, y);
    for (int i = 0; i < times; ++i) Press(kDecision);
  }
  const std::string& Name() const { return scene_.NameView.Name; }
};

TEST_F(NameTest, TheCursorWrapsAndSkipsTheRightHalfOfWideCells) {
  struct Case {
    int32_t page, x, y;
    uint32_t key;
    int32_t toX, toY;
  };
  const Case cases[] = {
      {0, 7, 7, kDown, 6, 8},  {0, 6, 8, kRight, 8, 8}, {0, 8, 8, kRight, 0, 8}, {0, 0, 8, kLeft, 8, 8},
      {0, 8, 8, kLeft, 6, 8},  {0, 3, 0, kUp, 3, 8},    {0, 3, 8, kDown, 3, 0},  {0, 9, 0, kUp, 8, 8},
      {0, 0, 0, kLeft, 9, 0},  {1, 7, 7, kDown, 6, 8},  {1, 9, 7, kDown, 8, 8},
  };
  Open(1, 0, false);
  for (const Case& c : cases) {
    scene_.CharacterGrid.SetPage(c.page);
    scene_.CharacterGrid.MoveCursorTo(c.x, c.y);
    world_.audio.calls.clear();
    Repeat(c.key);
    const std::string at = std::to_string(c.page) + " (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    EXPECT_EQ(scene_.CharacterGrid.GridX, c.toX) << at;
    EXPECT_EQ(scene_.CharacterGrid.GridY, c.toY) << at;
    EXPECT_EQ(Sounds(test::kCursorSound), 1) << at;
    // The cursor box covers a wide cell whole.
    EXPECT_EQ(scene_.CharacterGrid.ItemWidth, c.toY == 8 && (c.toX == 6 || c.toX == 8) ? 36 : 12) << at;
  }
}

TEST_F(NameTest, ElevenOneByteCharactersThenTheBuzzer) {
  Open(1, 0, false);
  PressOn(0, 0, 12);
  EXPECT_EQ(Name(), std::string(11, 'A'));
  EXPECT_EQ(Sounds(test::kDecisionSound), 11);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_EQ(scene_.CharacterGrid.GridX, 0) << "one-byte characters never reach the jump to OK";
  EXPECT_EQ(scene_.CharacterGrid.GridY, 0);
}

TEST_F(NameTest, AGlyphThatFillsTwelveBytesJumpsTheCursorToOk) {
  Open(1, 0, false);
  PressOn(1, 0, 10);  // "B" ten times
  PressOn(6, 8);      // the page cell: page 1, the cursor stays
  EXPECT_EQ(scene_.Page, 1);
  EXPECT_EQ(scene_.CharacterGrid.Page, 1);
  EXPECT_EQ(scene_.CharacterGrid.GridX, 6);
  EXPECT_EQ(scene_.CharacterGrid.GridY, 8);
  PressOn(5, 0);  // "$F"
  EXPECT_EQ(Name(), std::string(10, 'B') + "$F");
  EXPECT_EQ(scene_.CharacterGrid.GridX, 8);
  EXPECT_EQ(scene_.CharacterGrid.GridY, 8);
  EXPECT_EQ(scene_.CharacterGrid.ItemWidth, 36);
}

TEST_F(NameTest, OkWithAnEmptyNameBringsBackTheCurrentName) {
  Open(1, 0, false);
  EXPECT_EQ(Name(), "");
  PressOn(8, 8);
  EXPECT_EQ(Name(), "Hero1");
  EXPECT_EQ(ZetgSystem->SceneId, 4) << "the scene stays";
  Press(kCancel);
  Press(kDecision);
  EXPECT_EQ(world_.Hero(1).GetName(), "Hero");
  EXPECT_EQ(ZetgSystem->SceneId, 0);
  EXPECT_FALSE(scene_.Started);
  EXPECT_EQ(scene_.HeroId, 0);
}

TEST_F(NameTest, CancelTakesBackTheLastPieceAGlyphWhole) {
  struct Case {
    std::string before, after;
  };
  const Case cases[] = {{"ABC", "AB"}, {"A$F", "A"}, {"$FA", "$F"}, {"A", ""}, {"", ""}, {"A$", "A"}, {"$F$G", "$F"}};
  Open(1, 0, false);
  for (const Case& c : cases) {
    scene_.NameView.SetName(c.before);
    world_.audio.calls.clear();
    Press(kCancel);
    EXPECT_EQ(Name(), c.after) << c.before;
    EXPECT_EQ(Sounds(test::kCancelSound), 1) << c.before;
    EXPECT_EQ(ZetgSystem->SceneId, 4);
  }
  // A hero's name in code page 932 may hold two-byte characters: each goes whole.
  platform::SetActiveCodePage(932);
  for (const Case& c : {Case{"A\x82\xA0", "A"}, Case{"\x82\xA0" "B", "\x82\xA0"}, Case{"\x95\x5C", ""}}) {
    scene_.NameView.SetName(c.before);
    Press(kCancel);
    EXPECT_EQ(Name(), c.after);
  }
  platform::SetActiveCodePage(0);
}

TEST_F(NameTest, TheCurrentNameShowsAndALongOneRefusesMore) {
  world_.Hero(2).SetName("ABC");
  Open(2, 1, true);
  EXPECT_EQ(Name(), "ABC");
  EXPECT_EQ(scene_.NameView.LeftMargin, 64) << "the box on the cell after \"AB\"";
  EXPECT_EQ(scene_.CharacterGrid.Page, 1);
  scene_.Draw();
  scene_.Reset();
  world_.Hero(2).SetName("ABCDEFGHIJKLMN");
  Open(2, 0, true);
  PressOn(0, 0);
  EXPECT_EQ(Name(), "ABCDEFGHIJKLMN");
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  Press(kCancel);
  Press(kCancel);
  Press(kCancel);
  Press(kCancel);
  PressOn(0, 0);
  EXPECT_EQ(Name(), "ABCDEFGHIJA");
}

TEST_F(NameTest, AHeroThatDoesNotExistRaises) {
  ZetgSystem->SceneId = 4;
  scene_.ArmNameInput(9, 0, false);
  EXPECT_ANY_THROW(scene_.Update());
}

// A face index from a damaged save is bounded as the save screen bounds it:
// a negative one shows the first cell, one near the 32-bit limit (whose
// origin once overflowed) a cell below the image, which stays empty.
TEST_F(NameTest, AFaceIndexOutsideTheImageIsBoundedLikeTheSaveScreens) {
  test::ScopedGameFolder folder;
  const TBitmap faces = test::MakePatternBitmap(192, 96, 8, 3);
  folder.WriteImage("FaceSet", "Faces", faces);
  // Whether the sheet shows the 48 x 48 cell at (left, top) of the image.
  const auto shows = [&](int left, int top) {
    if (scene_.FaceSheet.Width() != 48 || scene_.FaceSheet.Height() != 48) return false;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        if (scene_.FaceSheet.ScanLine(y)[x] != faces.Pixels[static_cast<size_t>((top + y) * 192 + left + x)])
          return false;
    return true;
  };
  struct Case {
    int32_t index;
    int left, top;  // the cell shown; -1 for none of the image
  };
  const Case cases[] = {{5, 48, 48},   {-1, 0, 0},          {-5, 0, 0},
                        {INT_MIN, 0, 0}, {INT_MAX, -1, -1}, {INT_MAX - 3, -1, -1}};
  for (const Case& c : cases) {
    world_.Hero(1).SetFace("Faces", c.index);
    // Through a save, as a damaged one brings the index.
    TMemoryStream file;
    world_.save.WriteToStream(file);
    world_.save.ClearAll();
    file.SetPosition(0);
    world_.save.ReadFromStream(file);
    ASSERT_EQ(world_.Hero(1).FaceIndex(), c.index);
    scene_.Reset();
    Open(1, 0, false);
    if (c.left >= 0) {
      EXPECT_TRUE(shows(c.left, c.top)) << c.index;
    } else {
      for (int top = 0; top < 96; top += 48)
        for (int left = 0; left < 192; left += 48) EXPECT_FALSE(shows(left, top)) << c.index;
    }
  }
}

}  // namespace

}  // namespace kestrel
