// Per-user scratch folders under the system temporary folder, which other
// users of the machine can neither plant files in nor redirect.
#pragma once

#include <string>

namespace kestrel::platform {

// The folder `baseName` + "-" + the user's numeric id inside TempFolder(),
// ending with '/'. The folder is not created.
std::string UserTempFolder(const std::string& baseName);

// True when `path` is a real folder (not a symbolic link) owned by the
// current user and not writable by group or others.
bool IsPrivateFolder(const std::string& path);

}  // namespace kestrel::platform
