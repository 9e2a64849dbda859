// The game folder, the AssetKit and the one lookup through which every asset
// name (a graphic, a music, a sound, a movie) becomes a file path.
#pragma once

#include <string>

namespace kestrel {

// The game's folder (the program file's folder), ending with '/'. Set once at start-up.
extern std::string GameFolder;

// Extension lists, tried in this order.
extern const char* const ImageExtensions[3];
extern const char* const MusicExtensions[3];
extern const char* const SoundExtensions[1];
extern const char* const MovieExtensions[2];

// The game file `name` ("Kestrel.zmt", "Map0001.zmu", ...) in the game
// folder, matched without regard to letter case; GameFolder + name when there
// is none, so that opening it fails with the usual file-open error.
std::string GameFilePath(const std::string& name);

// True when the game's "Kestrel.ini" sets FullPackageFlag (the game needs no AssetKit).
bool IsFullPackage();
// The AssetKit folder ending with '/', or "". A folder "AssetKit" beside the
// program is found and stored when no setting names one.
std::string GetAssetKitPath();
// Stores the AssetKit folder in the user's settings.
void StoreAssetKitPath(const std::string& path);

// Resolves asset `name` in asset folder `folder` ("CharSet", "Music", ...):
// the first existing file over `extensions[0..lastIndex]`, in the game folder
// first and then in the AssetKit. Letter case is ignored. An unresolved name
// gives the name in its asset folder of the game folder (of the program's
// folder while GameFolder is unset), without extension, where no file is, so
// that opening it fails there and never finds a file elsewhere; a name that
// would leave its folder (absolute, or with "..") gives "" so that opening it
// fails.
void FindResourceFile(const std::string& name, const std::string& folder, const char* const* extensions,
                      int lastIndex, std::string& path);

// Convenience forms of FindResourceFile for the four extension lists.
std::string FindImageFile(const std::string& folder, const std::string& name);
std::string FindMusicFile(const std::string& name);
std::string FindSoundFile(const std::string& name);
std::string FindMovieFile(const std::string& name);

// True when the file begins with "RIFF"; false on any error.
bool IsRiffFile(const std::string& fileName);

}  // namespace kestrel
