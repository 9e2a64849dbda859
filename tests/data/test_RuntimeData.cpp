// Asset lookup over the game folder and the AssetKit.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "fixtures/TempFolder.h"
#include "platform/Files.h"

namespace kestrel {
namespace {

using test::ScopedEnv;
using test::TempFolder;

// A game folder and an AssetKit folder, with the user's settings kept apart.
class AssetLookup : public ::testing::Test {
 protected:
  // Points the global GameFolder at the temporary game folder and stores the kit folder as the
  // AssetKit path, which lands in the temporary settings that configEnv_ points to.
  void SetUp() override {
    savedGameFolder_ = GameFolder;
    GameFolder = game_.Path();
    StoreAssetKitPath(kit_.Path());
  }
  // GameFolder is a global read by every lookup, so it is restored here for the tests that follow.
  void TearDown() override { GameFolder = savedGameFolder_; }

  TempFolder config_;
  ScopedEnv configEnv_{"XDG_CONFIG_HOME", config_.Path()};
  TempFolder game_;
  TempFolder kit_;
  std::string savedGameFolder_;
};

TEST_F(AssetLookup, GameFolderFirstThenExtensionOrderThenAssetKit) {
  game_.Write("Title/both.png", "p");
  game_.Write("Title/both.bmp", "b");
  kit_.Write("Title/both.bmp", "kit");
  kit_.Write("Picture/onlykit.xyz", "x");
  game_.Write("Sound/beep.wav", "w");

  // Both extensions exist in the game folder and the kit also has the .bmp, yet the game folder's
  // .bmp wins over its .png.
  EXPECT_EQ(FindImageFile("Title", "both"), game_.Path() + "Title/both.bmp");
  EXPECT_EQ(FindImageFile("Picture", "onlykit"), kit_.Path() + "Picture/onlykit.xyz");
  EXPECT_EQ(FindSoundFile("beep"), game_.Path() + "Sound/beep.wav");
  // An empty name resolves to the empty string, not to the folder itself.
  EXPECT_EQ(FindImageFile("Picture", ""), "");
  // A name that already has an extension still gets one appended.
  game_.Write("Music/song.mid.mid", "m");
  EXPECT_EQ(FindMusicFile("song.mid"), game_.Path() + "Music/song.mid.mid");
}

TEST_F(AssetLookup, UnresolvedNamesPointIntoTheirGameFolderNeverElsewhere) {
  // Not the bare name, which would open relative to the working folder.
  EXPECT_EQ(FindImageFile("Picture", "missing"), game_.Path() + "Picture/missing");
  EXPECT_EQ(FindImageFile("Picture", "sub\\missing"), game_.Path() + "Picture/sub/missing");
  std::string path;
  // A count of -1 means no extension is tried, so the result is the bare name joined to the game
  // folder.
  FindResourceFile("missing", "Movie", MovieExtensions, -1, path);  // no extensions to try
  EXPECT_EQ(path, game_.Path() + "Movie/missing");
  GameFolder.clear();  // not set yet: the program's folder stands for it
  EXPECT_EQ(FindImageFile("Picture", "missing"), GetExeDir() + "Picture/missing");
}

TEST_F(AssetLookup, GameFilesAreFoundWhateverTheirLetterCase) {
  game_.Write("KESTREL.ZMT", "t");
  game_.Write("map0001.Zmu", "m");
  EXPECT_EQ(GameFilePath("Kestrel.zmt"), game_.Path() + "KESTREL.ZMT");
  EXPECT_EQ(GameFilePath("Map0001.zmu"), game_.Path() + "map0001.Zmu");
  // A file that matches in no letter case comes back as the name given, inside the game folder.
  EXPECT_EQ(GameFilePath("Map0002.zmu"), game_.Path() + "Map0002.zmu");  // opening it fails
}

TEST_F(AssetLookup, IgnoresLetterCaseAndBackslashes) {
  game_.Write("charset/hero1.PNG", "p");
  game_.Write("Picture/Sub/Deep.png", "p");
  EXPECT_EQ(FindImageFile("CharSet", "Hero1"), game_.Path() + "charset/hero1.PNG");
  EXPECT_EQ(FindImageFile("Picture", "sub\\deep"), game_.Path() + "Picture/Sub/Deep.png");
}

TEST_F(AssetLookup, HostileNamesStayInsideTheirFolder) {
  game_.Write("secret.png", "s");
  kit_.Write("secret.png", "s");
  game_.Write("Picture/ok.png", "o");
  // Each of these climbs out of Picture or is absolute, and every one yields the empty string even
  // though secret.png exists in both folders.
  for (const std::string name : {"../secret", "..\\secret", "/etc/passwd", "\\etc\\passwd",
                                 "sub/../../secret", "..", "./../secret"}) {
    EXPECT_EQ(FindImageFile("Picture", name), "") << name;
  }
  // A leading "./" stays inside the folder, so this name still resolves.
  EXPECT_EQ(FindImageFile("Picture", "./ok"), game_.Path() + "Picture/ok.png");
}

TEST_F(AssetLookup, FullPackageFlagAndRiffCheck) {
  EXPECT_FALSE(IsFullPackage());
  game_.Write("kestrel.INI", "[Kestrel]\nFullPackageFlag=1\n");
  EXPECT_TRUE(IsFullPackage());
  game_.Write("kestrel.INI", "[Kestrel]\nFullPackageFlag=0\n");
  EXPECT_FALSE(IsFullPackage());

  // The file starts with the four bytes RIFF; "RIF" is too short and a missing file also gives
  // false.
  EXPECT_TRUE(IsRiffFile(game_.Write("a.avi", "RIFF....AVI ")));
  EXPECT_FALSE(IsRiffFile(game_.Write("b.mpg", "RIF")));
  EXPECT_FALSE(IsRiffFile(game_.Path() + "none.avi"));
}

TEST(AssetKit, SettingGetsATrailingDelimiterAndBesideTheProgramIsStored) {
  TempFolder config;
  ScopedEnv env("XDG_CONFIG_HOME", config.Path());
  // Each read before this store sees the empty settings of the temporary folder.
  EXPECT_EQ(GetAssetKitPath(), "");  // nothing stored, nothing beside the test program

  StoreAssetKitPath("/opt/kit");
  EXPECT_EQ(GetAssetKitPath(), "/opt/kit/");

  // A folder "AssetKit" beside the program is found and written to the settings.
  StoreAssetKitPath("");
  const std::string beside = GetExeDir() + "AssetKit";
  ASSERT_TRUE(platform::CreateFolders(beside));
  const std::string found = GetAssetKitPath();
  // The folder is removed before the expectations run; the later read still finds the stored
  // setting.
  std::filesystem::remove(beside);
  EXPECT_EQ(found, beside + "/");
  // The setting is written without the trailing delimiter that the read adds.
  EXPECT_EQ(platform::ReadUserSetting("AssetKitPath"), beside);
  EXPECT_EQ(GetAssetKitPath(), beside + "/");
}

TEST(HelperUtils, ClampAndLetters) {
  const struct {
    int v, lo, hi, want;
  } cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 10}, {-5, 10, 0, 10}};
  for (const auto& c : cases) EXPECT_EQ(ClampInt(c.v, c.lo, c.hi), c.want);
  EXPECT_TRUE(IsAsciiLetter('a'));
  EXPECT_TRUE(IsAsciiLetter('Z'));
  EXPECT_FALSE(IsAsciiLetter('0'));
  // 0xE9 lies outside ASCII, so it is no letter.
  EXPECT_FALSE(IsAsciiLetter(0xE9));
  // A '/' is appended only when the path does not already end with one.
  EXPECT_EQ(AddTrailingBackslash("x"), "x/");
  EXPECT_EQ(AddTrailingBackslash("x/"), "x/");
}

}  // namespace
}  // namespace kestrel
