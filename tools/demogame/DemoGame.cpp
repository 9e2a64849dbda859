/*
 * Builds the demo game folder: WriteDemoGame creates it, lets the graphics, audio and data writers
 * fill it, then adds the ini file. WriteDemoFile saves a byte string below the folder.
 */
#include "DemoGame.h"

#include <filesystem>

#include "data/ErrorMessage.h"
#include "data/StreamUtils.h"

namespace kestrel::demo {

void WriteDemoFile(const std::string& folder, const std::string& relativePath, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(folder) / relativePath;
  // Creates any subfolders named in relativePath; already existing ones are left as they are.
  std::filesystem::create_directories(path.parent_path());
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SaveToFile(path.string());
}

void WriteDemoGame(const std::string& folder) {
  // An empty name is refused before anything is created.
  if (folder.empty()) throw Exception("demogame: no output folder given");
  std::filesystem::create_directories(folder);
  WriteDemoGraphics(folder);
  WriteDemoAudio(folder);
  WriteDemoData(folder);
  WriteDemoFile(folder, "Kestrel.ini", "[Kestrel]\r\nFullPackageFlag=1\r\nGameTitle=Kestrel Demo\r\n");
}

}  // namespace kestrel::demo
