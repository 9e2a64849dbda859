// Files and folders: the program's folders, whole-file reads, atomic writes,
// case-insensitive lookup inside a folder, and the small ini files that hold
// the game's settings and the user's AssetKit setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::platform {

// Folder of the running program file, with a trailing '/'.
std::string ProgramFolder();
// Full path of the running program file.
std::string ProgramPath();
// The system temporary folder ($TMPDIR, else /tmp), with a trailing '/'.
std::string TempFolder();
// The user's documents folder (XDG documents, else ~/Documents, else the
// desktop, else home), with a trailing '/'.
std::string DocumentsFolder();
// The user's configuration folder for Kestrel (XDG config home + "kestrel/"), with a trailing '/'.
std::string ConfigFolder();

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// True when the current user may write the file (or create it, when missing, in its folder).
bool IsWritable(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);
// The size in bytes and the modification time (seconds) of a file; false when it cannot be read.
bool FileStamp(const std::string& path, int64_t& size, int64_t& modified);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes `size` bytes to a temporary file beside `path`, flushes it to disk
// and renames it over `path`. On failure the old file is untouched, the
// temporary file is removed and `error` says why.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
// Deletes a regular file (never a folder or through a symbolic link); true when it is gone.
bool DeleteRegularFile(const std::string& path);

// Turns backslashes into '/' so names stored by Windows tools work here. A
// backslash byte right after a lead byte of the active code page is the
// second byte of a double-byte character and stays.
std::string ToSlashes(const std::string& path);

// Finds `relative` (e.g. "CharSet/Hero1.png") inside `folder`, matching every
// path element without regard to ASCII letter case. Returns the full path of
// the existing file, or "" when there is none. Names that are absolute or
// would leave `folder` ("..") are never resolved. Folder listings are cached;
// call ForgetFolderListings after creating files a lookup must see.
std::string ResolveInFolder(const std::string& folder, const std::string& relative);
void ForgetFolderListings();

// A small ini file: [section] headers and key=value lines.
class IniFile {
 public:
  IniFile() = default;
  // Reads `path`; a missing file gives an empty ini.
  explicit IniFile(const std::string& path);

  bool Load(const std::string& path);
  bool Save(const std::string& path) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // Reads a decimal integer; a missing or malformed value gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // Section and key names compare without regard to ASCII letter case.
  const std::string* Find(const std::string& section, const std::string& key) const;
  std::vector<Section> sections_;
};

// One per-user setting, kept in ConfigFolder() + "settings.ini" in place of a
// registry value. Read on every call; written at once.
std::string ReadUserSetting(const std::string& key);
// Creates the settings file (and its folder) when it is missing; called once at start-up.
bool EnsureUserSettings();
bool WriteUserSetting(const std::string& key, const std::string& value);

}  // namespace kestrel::platform
