// The failure of a media decoder (MP3 music, movies), named like the
// DirectShow result codes the game's messages show.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrel::platform {

// A file that could not be decoded; `Name()` is the symbolic code name
// ("VFW_E_UNKNOWN_FILE_TYPE") that fills the game's error message.
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& name) : std::runtime_error(name), name_(name) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace kestrel::platform
