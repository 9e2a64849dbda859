// Platform file helpers: atomic replace, ini files, folders, backslashes in names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/TempFolder.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

namespace kestrel::platform {
namespace {

using test::ScopedEnv;

// EXPECT lets a failed read return an empty string, so the caller's comparison fails as well.
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes));
  return std::string(bytes.begin(), bytes.end());
}

TEST(Files, AtomicReplaceKeepsTheOldFileOnFailure) {
  test::TempFolder dir;
  const std::string path = dir.Write("save.bin", "old contents");
  ASSERT_TRUE(ReplaceFileAtomically(path, "new", 3));
  EXPECT_EQ(ReadText(path), "new");

  if (geteuid() != 0) {  // root writes into read-only folders
    // With the folder made read-only, the replace must fail, report why, and leave "new" in place.
    chmod(dir.Path().c_str(), 0555);
    std::string error;
    EXPECT_FALSE(ReplaceFileAtomically(path, "newer", 5, &error));
    EXPECT_FALSE(error.empty());
    // Permissions are restored before the file is read back.
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(ReadText(path), "new");
  }
  // A target inside a missing folder fails cleanly and leaves nothing behind.
  EXPECT_FALSE(ReplaceFileAtomically(dir.Path() + "missing/x.bin", "a", 1));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  // Only save.bin remains, so neither failed replace left an extra entry in the folder.
  EXPECT_EQ(entries, 1);
}

TEST(Files, IniReadsSectionsKeysAndIntegers) {
  test::TempFolder dir;
  // The text covers CRLF line ends, a ';' comment line, spaces around a value and a key repeated
  // in another section.
  const std::string path = dir.Write("Game.ini", "; comment\r\n[Kestrel]\r\nGameTitle = Mon jeu \r\n"
                                                 "FullPackageFlag=1\r\nBad=12x\r\n[Other]\r\nGameTitle=No\r\n");
  IniFile ini(path);
  // Section and key names match regardless of case, and the value loses its surrounding spaces.
  EXPECT_EQ(ini.ReadString("kestrel", "gametitle", "def"), "Mon jeu");
  EXPECT_EQ(ini.ReadInteger("Kestrel", "FullPackageFlag", 0), 1);
  // "12x" is not a whole integer, so the default comes back.
  EXPECT_EQ(ini.ReadInteger("Kestrel", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Kestrel", "Missing", 3), 3);
  EXPECT_FALSE(ini.HasKey("Nope", "GameTitle"));
  ini.WriteString("New", "Key", "v");
  ASSERT_TRUE(ini.Save(path));
  // After Save, the untouched [Other] section is still there, alongside the new one.
  EXPECT_EQ(IniFile(path).ReadString("Other", "GameTitle", ""), "No");
  EXPECT_EQ(IniFile(path).ReadString("New", "Key", ""), "v");
  // A missing file reads as empty, so every lookup yields its default.
  EXPECT_EQ(IniFile(dir.Path() + "none.ini").ReadString("A", "B", "d"), "d");
}

TEST(Files, FoldersFromTheEnvironment) {
  test::TempFolder home;
  ScopedEnv h("HOME", home.Path());
  ScopedEnv c("XDG_CONFIG_HOME", home.Path() + "cfg");
  ScopedEnv t("TMPDIR", home.Path());
  // The config folder is XDG_CONFIG_HOME plus "kestrel/". home.Path() already ends in a slash.
  EXPECT_EQ(ConfigFolder(), home.Path() + "cfg/kestrel/");
  EXPECT_EQ(platform::TempFolder(), home.Path());
  EXPECT_EQ(DocumentsFolder(), home.Path());  // no Documents folder: home itself
  CreateFolders(home.Path() + "Documents");
  EXPECT_EQ(DocumentsFolder(), home.Path() + "Documents/");
  // user-dirs.dirs in the config folder, with $HOME expanded, takes precedence over a plain
  // Documents folder.
  home.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  CreateFolders(home.Path() + "Docs");
  EXPECT_EQ(DocumentsFolder(), home.Path() + "Docs/");
  EXPECT_FALSE(ProgramFolder().empty());
  EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST(Files, UserSettingsFileIsCreatedOnceAndKeepsValues) {
  test::TempFolder home;
  ScopedEnv c("XDG_CONFIG_HOME", home.Path() + "cfg");
  // The file goes to XDG_CONFIG_HOME/kestrel/settings.ini, inside the temporary folder.
  EXPECT_TRUE(EnsureUserSettings());
  EXPECT_TRUE(FileExists(ConfigFolder() + "settings.ini"));
  EXPECT_EQ(ReadUserSetting("AssetKitPath"), "");
  ASSERT_TRUE(WriteUserSetting("AssetKitPath", "/opt/kit"));
  // A second call must not rewrite the file, so the value written before survives.
  EXPECT_TRUE(EnsureUserSettings());
  EXPECT_EQ(ReadUserSetting("AssetKitPath"), "/opt/kit");
}

TEST(Files, DeleteNeverFollowsLinks) {
  test::TempFolder dir;
  const std::string target = dir.Write("keep.txt", "x");
  ASSERT_EQ(symlink(target.c_str(), (dir.Path() + "link").c_str()), 0);
  // Deleting through the link is refused, and the file it points to stays.
  EXPECT_FALSE(DeleteRegularFile(dir.Path() + "link"));
  EXPECT_TRUE(FileExists(target));
  EXPECT_TRUE(DeleteRegularFile(target));
  EXPECT_TRUE(DeleteRegularFile(target));  // already gone
}

TEST(Files, BackslashIsASeparatorOnlyOutsideDoubleByteCharacters) {
  struct Case {
    int codePage;
    std::string name, expected;
  };
  const Case cases[] = {
      {kCodePageJapanese, "Sub\\Hero", "Sub/Hero"},
      {kCodePageJapanese, "\x95\x5C", "\x95\x5C"},                    // one character, 5C its second byte
      {kCodePageJapanese, "\x95\x5C\\x", "\x95\x5C/x"},
      {kCodePageJapanese, "\x81\x81\\x", "\x81\x81/x"},              // a lead byte as second byte
      {kCodePageJapanese, "a\xE0", "a\xE0"},                         // a lead byte at the end
      {kCodePageJapanese, "\xB6\\x", "\xB6/x"},                      // a single-byte katakana
      {kCodePageWestern, "\x95\x5C", "\x95/"},
  };
  for (const Case& c : cases) {
    // ToSlashes reads the active code page, so each case sets its own first.
    SetActiveCodePage(c.codePage);
    EXPECT_EQ(ToSlashes(c.name), c.expected) << c.codePage << " " << c.name;
  }

  // An asset name whose character ends in 5C is found whole.
  test::TempFolder dir;
  const std::string file = dir.Write("Picture/\x95\x5C.png", "p");
  SetActiveCodePage(kCodePageJapanese);
  // "picture" finds the folder "Picture", and the 0x95 0x5C pair is kept as one character rather
  // than split at 5C.
  EXPECT_EQ(ResolveInFolder(dir.Path(), "picture\\\x95\x5C.png"), file);
  SetActiveCodePage(0);
}

}  // namespace
}  // namespace kestrel::platform
