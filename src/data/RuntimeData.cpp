/*
 * Resolves game files and asset names to paths. A name is first checked to stay inside its folder,
 * then looked up in the game folder and then in the asset kit, trying each allowed extension in
 * turn. When nothing is found, the result is a path under the game folder that does not exist.
 * GameFolder is the state every lookup reads, and the kit location comes from a user setting,
 * filled once from a folder beside the program.
 */
#include "data/RuntimeData.h"

#include <cstring>
#include <fstream>

#include "data/HelperUtils.h"
#include "platform/Files.h"

namespace kestrel {

std::string GameFolder;

const char* const ImageExtensions[3] = {"bmp", "png", "xyz"};
const char* const MusicExtensions[3] = {"mid", "wav", "mp3"};
const char* const SoundExtensions[1] = {"wav"};
const char* const MovieExtensions[2] = {"avi", "mpg"};

namespace {

const char kAssetKitSetting[] = "AssetKitPath";
const char kAssetKitFolderName[] = "AssetKit";

// A name from game data or a save must stay inside its asset folder.
bool IsConfinedName(const std::string& name) {
  // The name is split on '/' after ToSlashes; an empty name or one starting with '/' is refused.
  const std::string n = platform::ToSlashes(name);
  if (n.empty() || n[0] == '/') return false;
  size_t pos = 0;
  // Each segment between slashes is tested, and only a segment that is exactly ".." rejects:
  // "a/../b" fails while "a..b" passes. pos runs up to size() inclusive, so the last segment is
  // checked too.
  while (pos <= n.size()) {
    size_t next = n.find('/', pos);
    if (next == std::string::npos) next = n.size();
    if (n.compare(pos, next - pos, "..") == 0 && next - pos == 2) return false;
    pos = next + 1;
  }
  // An embedded NUL is refused as well.
  return n.find('\0') == std::string::npos;
}

std::string FindIn(const std::string& root, const std::string& folder, const std::string& name,
                   const char* const* extensions, int lastIndex) {
  if (root.empty()) return "";
  // Extensions are tried in table order and the first hit wins: with both x.bmp and x.png present,
  // the bmp is returned.
  for (int i = 0; i <= lastIndex; ++i) {
    const std::string found =
        platform::ResolveInFolder(root, folder + "/" + name + "." + extensions[i]);
    if (!found.empty()) return found;
  }
  return "";
}

// Where a name that no lookup found points: its asset folder in the game
// folder (the program's folder while none is set), where it does not exist,
// so that opening it fails there rather than reading a file of the same name
// relative to the working folder.
std::string UnresolvedPath(const std::string& folder, const std::string& name) {
  const std::string root = GameFolder.empty() ? GetExeDir() : GameFolder;
  return AddTrailingBackslash(root) + folder + "/" + platform::ToSlashes(name);
}

}  // namespace

std::string GameFilePath(const std::string& name) {
  const std::string found = platform::ResolveInFolder(GameFolder, name);
  // When the folder lookup finds nothing, the result is GameFolder and name joined with no
  // delimiter added between them.
  return found.empty() ? GameFolder + name : found;
}

bool IsFullPackage() {
  const std::string ini = platform::ResolveInFolder(GameFolder, "Kestrel.ini");
  if (ini.empty()) return false;
  // The package counts as full only when the ini exists and its flag reads non-zero; a missing key
  // reads as 0.
  return platform::IniFile(ini).ReadInteger("Kestrel", "FullPackageFlag", 0) != 0;
}

std::string GetAssetKitPath() {
  std::string path = platform::ReadUserSetting(kAssetKitSetting);
  if (path.empty()) {
    const std::string beside = GetExeDir() + kAssetKitFolderName;
    // A kit folder found beside the program is stored as the setting, so later calls read it from
    // there.
    if (platform::FolderExists(beside)) {
      path = beside;
      StoreAssetKitPath(path);
    }
  }
  if (!path.empty()) path = AddTrailingBackslash(platform::ToSlashes(path));
  return path;
}

void StoreAssetKitPath(const std::string& path) { platform::WriteUserSetting(kAssetKitSetting, path); }

void FindResourceFile(const std::string& name, const std::string& folder, const char* const* extensions,
                      int lastIndex, std::string& path) {
  path.clear();
  // A name that is empty or could leave its folder gives an empty path, with no fallback.
  if (name.empty() || !IsConfinedName(name)) return;
  path = FindIn(GameFolder, folder, name, extensions, lastIndex);
  if (!path.empty()) return;
  const std::string kit = GetAssetKitPath();
  // A negative lastIndex tries no extensions, so the kit is not searched. GetAssetKitPath has
  // still run, so the setting may have been stored.
  if (lastIndex < 0) {
    path = UnresolvedPath(folder, name);
    return;
  }
  path = FindIn(kit, folder, name, extensions, lastIndex);
  if (path.empty()) path = UnresolvedPath(folder, name);
}

std::string FindImageFile(const std::string& folder, const std::string& name) {
  std::string path;
  FindResourceFile(name, folder, ImageExtensions, 2, path);
  return path;
}

std::string FindMusicFile(const std::string& name) {
  std::string path;
  FindResourceFile(name, "Music", MusicExtensions, 2, path);
  return path;
}

std::string FindSoundFile(const std::string& name) {
  std::string path;
  FindResourceFile(name, "Sound", SoundExtensions, 0, path);
  return path;
}

std::string FindMovieFile(const std::string& name) {
  std::string path;
  FindResourceFile(name, "Movie", MovieExtensions, 1, path);
  return path;
}

bool IsRiffFile(const std::string& fileName) {
  // Only the first four bytes are read: movie files can be very large.
  if (fileName.empty() || !platform::FileExists(fileName)) return false;
  std::ifstream file(fileName, std::ios::binary);
  char head[4] = {};
  // A file shorter than four bytes fails the read and counts as not RIFF.
  if (!file.read(head, sizeof head)) return false;
  return std::memcmp(head, "RIFF", 4) == 0;
}

}  // namespace kestrel
