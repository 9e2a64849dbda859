/*
 * Provides the program's file services on POSIX: the standard folders (program, temporary,
 * documents, per-user config), whole-file reads, atomic replacement, and case-insensitive
 * resolution of game paths that may use backslashes and double-byte names. Folder listings for the
 * case-insensitive lookup are cached in gListings under gListingMutex and dropped whenever
 * ReplaceFileAtomically succeeds. IniFile keeps sections and entries in file order, matches names
 * ignoring ASCII case, and saves through ReplaceFileAtomically. The per-user setting functions
 * load, change and save one settings.ini under ConfigFolder on every call.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/CodePage.h"

namespace kestrel::platform {

namespace fs = std::filesystem;

namespace {

// Appends one '/' unless one is already there, so an empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Trailing slashes are stripped but a lone "/" is kept, so "/home/u/" gives "/home/u"; an unset or
// empty HOME gives "/".
std::string HomeFolder() {
  std::string home = Env("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home.empty() ? std::string("/") : home;
}

// Folds only ASCII A-Z; every other byte, including those above 0x7F, is kept.
char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = FoldChar(c);
  return out;
}

// True when the lengths match and every byte is equal after folding.
bool SameFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

// The XDG user-dirs file names the documents folder as XDG_DOCUMENTS_DIR="$HOME/...".
std::string XdgDocumentsFromUserDirs() {
  // The user-dirs file is read from XDG_CONFIG_HOME when that is set, else from ~/.config.
  std::string configHome = Env("XDG_CONFIG_HOME");
  if (configHome.empty()) configHome = HomeFolder() + "/.config";
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(configHome + "/user-dirs.dirs", bytes)) return "";
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // Only lines that start exactly with the key count, and the first such line is used.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // One pair of surrounding double quotes is removed; any other quoting or escapes stay as
    // written.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded; for example, "$HOME/Docs" becomes the home folder followed
    // by "/Docs".
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    return value;
  }
  return "";
}

// Folder listings for case-insensitive lookups: folded name -> real name.
struct Listing {
  std::unordered_map<std::string, std::string> names;
};
// Guards gListings; ResolveInFolder and ForgetFolderListings take it, and ListingOf expects its
// caller to hold it.
std::mutex gListingMutex;
// Keyed by the folder path exactly as ResolveInFolder builds it, ending in a slash.
std::unordered_map<std::string, Listing> gListings;

// Each folder is listed once and kept until ForgetFolderListings; an unreadable folder is cached
// as empty.
const Listing& ListingOf(const std::string& folder) {
  auto it = gListings.find(folder);
  if (it != gListings.end()) return it->second;
  Listing listing;
  std::error_code ec;
  // An error ends the walk early without throwing, and the entries read so far stay.
  for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
    const std::string name = d->path().filename().string();
    // An exact-case name wins over another spelling of it.
    auto [slot, inserted] = listing.names.emplace(FoldCase(name), name);
    // slot->first is the folded key, so a name already in lower case replaces an earlier spelling
    // that folds to it; for example, "DATA" then "data" keeps "data", while "data" then "DATA"
    // also keeps "data".
    if (!inserted && name == slot->first) slot->second = name;
  }
  return gListings.emplace(folder, std::move(listing)).first->second;
}

}  // namespace

// Reads the /proc/self/exe link and gives an empty string when it cannot be read; readlink does
// not end the text, hence the explicit '\0'.
std::string ProgramPath() {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return "";
  buffer[n] = '\0';
  return buffer;
}

// The result keeps the trailing slash; it is "./" when the path has no slash, including when the
// path is empty.
std::string ProgramFolder() {
  const std::string path = ProgramPath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

// TMPDIR is used only when it names an existing folder.
std::string TempFolder() {
  std::string tmp = Env("TMPDIR");
  if (tmp.empty() || !FolderExists(tmp)) tmp = "/tmp";
  return WithSlash(tmp);
}

// Tries the XDG documents folder, then ~/Documents, then ~/Desktop, then home; every result ends
// in '/'.
std::string DocumentsFolder() {
  std::string docs = XdgDocumentsFromUserDirs();
  if (!docs.empty() && FolderExists(docs)) return WithSlash(docs);
  const std::string home = HomeFolder();
  if (FolderExists(home + "/Documents")) return WithSlash(home + "/Documents");
  if (FolderExists(home + "/Desktop")) return WithSlash(home + "/Desktop");
  return WithSlash(home);
}

std::string ConfigFolder() {
  std::string configHome = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated as unset here.
  if (configHome.empty() || configHome[0] != '/') configHome = HomeFolder() + "/.config";
  return WithSlash(configHome) + "kestrel/";
}

// stat follows symbolic links, so a link to a regular file counts as a file.
bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An existing file is tested itself; otherwise the folder that would hold it is tested, or "."
// when the path has no slash.
bool IsWritable(const std::string& path) {
  if (FileExists(path)) return access(path.c_str(), W_OK) == 0;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return access(folder.c_str(), W_OK) == 0;
}

// Errors from create_directories are ignored; success means the folder exists afterwards, so a
// folder that already existed counts as success.
bool CreateFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return FolderExists(path);
}

// Both outputs are zeroed first, so a failure leaves them at 0; modified is in seconds.
bool FileStamp(const std::string& path, int64_t& size, int64_t& modified) {
  struct stat st;
  size = modified = 0;
  if (stat(path.c_str(), &st) != 0) return false;
  size = static_cast<int64_t>(st.st_size);
  modified = static_cast<int64_t>(st.st_mtime);
  return true;
}

// Only regular files are read. The size comes from fstat; the loop stops at end of file or on an
// error, and bytes is cut to what was read. An empty file gives true with no bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(done);
  return true;
}

// Writes to a temporary file beside the target, flushes it to disk and renames it over path, so
// readers see either the whole old contents or the whole new ones. On any failure the temporary
// file is removed, and error, when given, gets the failed step and the strerror text.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, std::string* error) {
  auto fail = [&](const std::string& what, const std::string& tmp) {
    if (error) *error = what + ": " + std::strerror(errno);
    if (!tmp.empty()) unlink(tmp.c_str());
    return false;
  };
  std::string tmp = path + ".tmp-XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return fail("cannot create a temporary file", "");
  tmp = name.data();
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return fail("cannot write", tmp);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file readable by its owner only; fchmod sets 0644 before the file replaces
  // path.
  if (fchmod(fd, 0644) != 0 || fsync(fd) != 0) {
    close(fd);
    return fail("cannot flush", tmp);
  }
  if (close(fd) != 0) return fail("cannot close", tmp);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace", tmp);
  // The rename may have added a new name, so every cached listing is dropped.
  ForgetFolderListings();
  return true;
}

// lstat does not follow symbolic links, so a link, a folder or any other non-regular entry is
// refused, and a path that does not exist counts as deleted.
bool DeleteRegularFile(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

std::string ToSlashes(const std::string& path) {
  // A backslash byte that is the second byte of a double-byte character (as
  // in many Japanese names) is part of the name, not a separator.
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    // In 932 the byte after a lead byte is skipped, so a trail byte of 0x5C stays a backslash; in
    // 1252 every backslash becomes '/'.
    if (IsLeadByte(static_cast<uint8_t>(out[i])) && i + 1 < out.size())
      ++i;
    else if (out[i] == '\\')
      out[i] = '/';
  }
  return out;
}

// Returns the real path of an existing regular file below folder whose elements match relative
// ignoring case, or an empty string. Absolute paths, "..", embedded NULs and paths of separators
// only are refused. For example, "Data\MAP.bin" under "/g" resolves to "/g/data/map.bin" when that
// file exists.
std::string ResolveInFolder(const std::string& folder, const std::string& relative) {
  const std::string rel = ToSlashes(relative);
  if (rel.empty() || rel[0] == '/' || folder.empty()) return "";
  // Split into elements; "." is skipped and ".." is refused outright.
  std::vector<std::string> parts;
  size_t pos = 0;
  // The <= makes the loop read the element after the last slash; an empty element is skipped.
  while (pos <= rel.size()) {
    size_t next = rel.find('/', pos);
    if (next == std::string::npos) next = rel.size();
    std::string part = rel.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find('\0') != std::string::npos) return "";
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return "";
  std::string current = WithSlash(folder);
  std::lock_guard<std::mutex> lock(gListingMutex);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each element is looked up in the listing of the folder path built so far.
    const Listing& listing = ListingOf(current);
    std::string real;
    auto it = listing.names.find(FoldCase(parts[i]));
    if (it != listing.names.end()) {
      real = it->second;
    } else if (parts[i].size() > 0) {
      // A file created after the listing was taken: check the exact name.
      struct stat st;
      // When the cached listing lacks the name but the entry exists, the spelling as given is
      // used.
      if (stat((current + parts[i]).c_str(), &st) != 0) return "";
      real = parts[i];
    }
    current += real;
    if (i + 1 < parts.size()) current += '/';
  }
  // Only a regular file at the end counts, so a path that ends at a folder gives an empty string.
  return FileExists(current) ? current : "";
}

void ForgetFolderListings() {
  std::lock_guard<std::mutex> lock(gListingMutex);
  gListings.clear();
}

// --- IniFile

IniFile::IniFile(const std::string& path) { Load(path); }

// Replaces anything already loaded; a missing file leaves the object empty and returns false.
// Lines are trimmed, and lines starting with ';' or '#' are skipped. '[name]' starts a section,
// and 'key=value' splits at the first '='. Entries before any section are dropped, and duplicate
// sections and keys are kept in order.
bool IniFile::Load(const std::string& path) {
  sections_.clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  std::string text(bytes.begin(), bytes.end());
  Section* current = nullptr;
  size_t pos = 0;
  auto trim = [](std::string s) {
    const char* ws = " \t\r\n";
    s.erase(0, s.find_first_not_of(ws));
    const size_t last = s.find_last_not_of(ws);
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
  };
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      sections_.push_back({trim(line.substr(1, line.size() - 2)), {}});
      current = &sections_.back();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || current == nullptr) continue;
    current->entries.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
  return true;
}

// Writes every section and entry in stored order; comments and blank lines from the loaded file
// are not kept.
bool IniFile::Save(const std::string& path) const {
  std::string text;
  for (const Section& s : sections_) {
    text += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) text += k + "=" + v + "\n";
  }
  return ReplaceFileAtomically(path, text.data(), text.size());
}

// Sections with a matching name are searched in order, so a later duplicate section is searched
// only when earlier ones lack the key.
const std::string* IniFile::Find(const std::string& section, const std::string& key) const {
  for (const Section& s : sections_) {
    if (!SameFolded(s.name, section)) continue;
    for (const auto& [k, v] : s.entries)
      if (SameFolded(k, key)) return &v;
  }
  return nullptr;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  const std::string* v = Find(section, key);
  return v ? *v : defaultValue;
}

// The whole value must be a decimal integer within int range, else the default is returned; for
// example, "12" gives 12, while "12px" gives the default.
int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const std::string* v = Find(section, key);
  if (v == nullptr || v->empty()) return defaultValue;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(v->c_str(), &end, 10);
  if (errno != 0 || end == v->c_str() || *end != '\0' || n < INT_MIN || n > INT_MAX) return defaultValue;
  return static_cast<int>(n);
}

// Changes the first matching key in the first matching section, else appends the key to that
// section, else adds a new section at the end. Names keep the case used when they were first
// written.
void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  for (Section& s : sections_) {
    if (!SameFolded(s.name, section)) continue;
    for (auto& [k, v] : s.entries)
      if (SameFolded(k, key)) {
        v = value;
        return;
      }
    s.entries.emplace_back(key, value);
    return;
  }
  sections_.push_back({section, {{key, value}}});
}

// --- the per-user setting

namespace {
// Every per-user setting is stored under this one section name.
const char kSettingsSection[] = "Software\\Moorhen\\TamberPro";
std::string SettingsPath() { return ConfigFolder() + "settings.ini"; }
}  // namespace

// A missing file or key gives an empty string.
std::string ReadUserSetting(const std::string& key) {
  IniFile ini(SettingsPath());
  return ini.ReadString(kSettingsSection, key, "");
}

// Writes settings.ini with an empty AssetKitPath only when no file exists; an existing file is
// left as it is.
bool EnsureUserSettings() {
  if (FileExists(SettingsPath())) return true;
  if (!CreateFolders(ConfigFolder())) return false;
  IniFile ini;
  ini.WriteString(kSettingsSection, "AssetKitPath", "");
  return ini.Save(SettingsPath());
}

// Loads the current file first, so the other settings are kept, then rewrites the whole file.
bool WriteUserSetting(const std::string& key, const std::string& value) {
  if (!CreateFolders(ConfigFolder())) return false;
  IniFile ini(SettingsPath());
  ini.WriteString(kSettingsSection, key, value);
  return ini.Save(SettingsPath());
}

}  // namespace kestrel::platform
