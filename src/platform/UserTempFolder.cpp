/*
 * Names a per-user scratch folder under the temporary folder and tests whether a folder is a
 * private one of this user.
 */
#include "platform/UserTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"

namespace kestrel::platform {

std::string UserTempFolder(const std::string& baseName) {
  return TempFolder() + baseName + "-" + std::to_string(static_cast<unsigned long>(getuid())) + "/";
}

bool IsPrivateFolder(const std::string& path) {
  // Trailing slashes are dropped so that lstat sees a link itself rather than the folder it points
  // to; a lone "/" keeps its slash.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace kestrel::platform
