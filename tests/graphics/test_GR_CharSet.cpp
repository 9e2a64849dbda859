// The character-sheet cache: acquiring by name regardless of letter case,
// the purge down to 19 unused sheets, and drawing one character cell with
// its transparency, bush depth and grey tone.
#include <gtest/gtest.h>

#include "fixtures/TileFixtures.h"
#include "graphics/GR_CharSet.h"
#include "platform/CodePage.h"

namespace kestrel {
namespace {

// Every 8x8 block of a character sheet has its own index.
uint8_t SheetIndex(int x, int y) { return static_cast<uint8_t>(1 + (x / 8 + (y / 8) * 36) % 255); }

class CharSetGraphic : public testing::Test {
 protected:
  void SetUp() override { game_.WriteImage("CharSet", "Hero", test::MakeIndexedBitmap(288, 256, SheetIndex)); }
  // Fills a cache with `count` entries named "c0", "c1", ... (files that do
  // not exist: each failed load still leaves its entry), the ones in `used` marked.
  void Fill(int count, const std::vector<int>& used) {
    for (int i = 0; i < count; ++i) EXPECT_ANY_THROW(cache_.Acquire("c" + std::to_string(i)));
    cache_.ClearUsedMarks();
    for (int i : used) cache_.Acquire("c" + std::to_string(i));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < cache_.Count(); ++i) names.push_back(cache_.NameAt(i));
    return names;
  }

  test::ScopedGameFolder game_;
  TZetCharSetGraphic cache_;
};

TEST_F(CharSetGraphic, AcquireFindsNamesRegardlessOfLetterCase) {
  EXPECT_EQ(cache_.Acquire("Hero"), 0);
  EXPECT_EQ(cache_.Sheet(0).Width(), 288);
  EXPECT_EQ(cache_.Sheet(0).ScanLine(0)[0], SheetIndex(0, 0));
  cache_.ClearUsedMarks();
  EXPECT_FALSE(cache_.IsUsed(0));
  EXPECT_EQ(cache_.Acquire("HERO"), 0);
  EXPECT_TRUE(cache_.IsUsed(0));
  EXPECT_EQ(cache_.IndexOf("hero"), 0);
  EXPECT_EQ(cache_.IndexOf("Heroes"), -1);
  EXPECT_EQ(cache_.Count(), 1);

  // A missing file raises, and its entry stays with a blank sheet.
  EXPECT_ANY_THROW(cache_.Acquire("nobody"));
  EXPECT_EQ(cache_.IndexOf("NOBODY"), 1);
  EXPECT_TRUE(cache_.Sheet(1).IsRectEmpty(cache_.Sheet(1).BoundsRect()));
}

TEST_F(CharSetGraphic, TrailBytesOfJapaneseNamesCompareExactly) {
  platform::SetActiveCodePage(platform::kCodePageJapanese);
  EXPECT_ANY_THROW(cache_.Acquire("\x83\x41"));  // katakana A: trail byte 'A'
  EXPECT_EQ(cache_.IndexOf("\x83\x61"), -1);     // another character, trail byte 'a'
  EXPECT_EQ(cache_.IndexOf("\x83\x41"), 0);
  platform::SetActiveCodePage(platform::kCodePageWestern);
  EXPECT_EQ(cache_.IndexOf("\x83\x61"), 0);  // single bytes: 'A' and 'a' are one letter
  platform::SetActiveCodePage(0);
}

TEST_F(CharSetGraphic, PurgeKeepsUpToNineteenUnusedSheets) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> used;
    std::vector<int> kept;
  };
  auto range = [](int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  };
  std::vector<int> firstTwoThenFrom4 = {0, 1};
  for (int i = 4; i <= 20; ++i) firstTwoThenFrom4.push_back(i);
  const std::vector<Case> cases = {
      {"25 with the last 5 used: the first 6 go", 25, range(20, 24), range(6, 24)},
      {"25 none used: down to 19", 25, {}, range(6, 24)},
      {"20 unused: one goes", 20, {}, range(1, 19)},
      {"19 unused: none go", 19, {}, range(0, 18)},
      {"used entries are stepped over", 21, {0, 1}, firstTwoThenFrom4},
      {"the last entry is never examined", 22, range(0, 20), range(0, 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache_.ClearAll();
    Fill(c.count, c.used);
    cache_.Purge();
    std::vector<std::string> expected;
    for (int i : c.kept) expected.push_back("c" + std::to_string(i));
    EXPECT_EQ(Names(), expected);
  }
}

TEST_F(CharSetGraphic, PositionsOutsideTheCacheRaiseTheListError) {
  TGlimmerBoard board(32, 32);
  try {
    cache_.Sheet(0);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
  EXPECT_THROW(cache_.DrawCharacter(board, 16, 32, -1, 0, 0, 0, 0), Exception);
}

TEST_F(CharSetGraphic, DrawCharacterTakesTheCellOfCharacterDirectionAndFrame) {
  struct Case {
    int32_t character, direction, frame;
    int left, top;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0},     {5, 2, 3, 96, 192}, {3, 1, 2, 264, 32},
      {7, 3, 1, 240, 224}, {1, 4, 0, 72, 0},   {2, -1, 1, 168, 0},
  };
  const int position = cache_.Acquire("Hero");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.character << "/" << c.direction << "/" << c.frame);
    TGlimmerBoard board(40, 48);
    board.FillRect(Rect(0, 0, 40, 48), test::kUntouchedColour);
    cache_.DrawCharacter(board, 20, 40, position, c.character, c.direction, c.frame, 0);
    for (int y = 0; y < 32; y += 8) {
      for (int x = 0; x < 24; x += 8) {
        EXPECT_EQ(test::BlockIndex(board, 8 + x, 8 + y, 8, 8), SheetIndex(c.left + x, c.top + y));
      }
    }
    EXPECT_EQ(test::BlockIndex(board, 0, 0, 40, 8), -1);
    EXPECT_EQ(test::BlockIndex(board, 32, 8, 8, 40), -1);
  }
}

TEST_F(CharSetGraphic, BushDepthAndTransparencyLevelSetTheOpacityOfEachRow) {
  struct Case {
    int32_t bush, level;
    int splitRow;  // rows before it at the upper opacity, from it at the lower one
    int32_t upper, lower;
  };
  const std::vector<Case> cases = {
      {0, 0, 32, 255, 255}, {1, 0, 21, 255, 127}, {2, 0, 16, 255, 127},
      {3, 0, 0, 127, 127},  {0, 2, 32, 195, 195}, {1, 2, 21, 195, 97},
  };
  const int position = cache_.Acquire("Hero");
  TGlimmerSheet& sheet = cache_.Sheet(position);
  // The cell as a plain draw of the whole cell at one opacity leaves it.
  auto reference = [&](int32_t opacity) {
    auto board = std::make_unique<TGlimmerBoard>(24, 32);
    board->FillRect(Rect(0, 0, 24, 32), test::kUntouchedColour);
    sheet.Opacity = opacity;
    board->Draw(0, 0, sheet, Rect(0, 0, 24, 32));
    return board;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bush " << c.bush << " level " << c.level);
    const auto upper = reference(c.upper);
    const auto lower = reference(c.lower);
    TGlimmerBoard board(24, 32);
    board.FillRect(Rect(0, 0, 24, 32), test::kUntouchedColour);
    cache_.TransparencyLevel = c.level;
    cache_.DrawCharacter(board, 12, 32, position, 0, 0, 0, c.bush);
    for (int y = 0; y < 32; ++y) {
      const TGlimmerBoard& expected = y < c.splitRow ? *upper : *lower;
      EXPECT_TRUE(std::equal(board.ScanLine(y), board.ScanLine(y) + 24, expected.ScanLine(y))) << "row " << y;
    }
    EXPECT_EQ(sheet.Opacity, c.lower);  // the sheet keeps the last opacity set
  }

  // Any other bush kind draws nothing.
  TGlimmerBoard board(24, 32);
  board.FillRect(Rect(0, 0, 24, 32), test::kUntouchedColour);
  cache_.DrawCharacter(board, 12, 32, position, 0, 0, 0, 4);
  EXPECT_EQ(test::BlockIndex(board, 0, 0, 24, 32), -1);
}

TEST_F(CharSetGraphic, TransparentAndGreyAreAppliedBeforeEachDrawAndClearAllResetsThem) {
  const int position = cache_.Acquire("Hero");
  TGlimmerBoard board(24, 32);
  cache_.Transparent = true;
  cache_.Grey = true;
  cache_.DrawCharacter(board, 12, 32, position, 0, 0, 0, 0);
  EXPECT_TRUE(cache_.Sheet(position).Transparent);
  EXPECT_EQ(cache_.Sheet(position).OwnColor.Saturation(), 0);
  cache_.Grey = false;
  cache_.Transparent = false;
  cache_.DrawCharacter(board, 12, 32, position, 0, 0, 0, 0);
  EXPECT_FALSE(cache_.Sheet(position).Transparent);
  EXPECT_EQ(cache_.Sheet(position).OwnColor.Saturation(), 100);

  cache_.Transparent = true;
  cache_.Grey = true;
  cache_.TransparencyLevel = 3;
  cache_.ClearAll();
  EXPECT_EQ(cache_.Count(), 0);
  EXPECT_FALSE(cache_.Transparent);
  EXPECT_FALSE(cache_.Grey);
  EXPECT_EQ(cache_.TransparencyLevel, 0);
}

}  // namespace
}  // namespace kestrel
