// Stand-ins for the live system's audio and system graphic that record what
// they are asked, and a scope that gives a test its own database system record.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "data/ZD_System.h"
#include "fixtures/RecordFixtures.h"
#include "world/ZGD_System.h"

namespace kestrel::testing {

// Records every audio call as one line ("play <file>", "volume 80", ...),
// with each file by its own name: the names the tests use find no file, and
// an unresolved name comes back inside its asset folder.
class AudioRecorder : public TZetgSystemAudio {
 public:
  static std::string OwnName(const std::string& file) { return file.substr(file.rfind('/') + 1); }

  void PlayMusic(const std::string& file) override { calls.push_back("play " + OwnName(file)); }
  void FadeInMusic(int32_t ms) override { calls.push_back("fadein " + std::to_string(ms)); }
  void FadeOutMusic(int32_t ms) override { calls.push_back("fadeout " + std::to_string(ms)); }
  void StopMusic() override { calls.push_back("stop"); }
  void SetMusicVolume(int32_t v) override { calls.push_back("volume " + std::to_string(v)); }
  void SetMusicTempo(int32_t v) override { calls.push_back("tempo " + std::to_string(v)); }
  void SetMusicBalance(int32_t v) override { calls.push_back("balance " + std::to_string(v)); }
  void PlaySound(const std::string& file, int32_t volume, int32_t tempo, int32_t balance) override {
    calls.push_back("sound " + OwnName(file) + " " + std::to_string(volume) + " " + std::to_string(tempo) + " " +
                    std::to_string(balance));
  }
  void LoadSound(const std::string& file) override { calls.push_back("load " + OwnName(file)); }
  void ReleaseSound(const std::string& file) override { calls.push_back("release " + OwnName(file)); }

  std::vector<std::string> calls;
};

// Records what the live system asks of its system graphic into a shared log.
class GraphicRecorder : public TZetgSystemGraphicPort {
 public:
  explicit GraphicRecorder(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
  void LoadGraphics(const std::string& system, const std::string& system2, const std::string& frame) override {
    log_->push_back("graphics " + system + "|" + system2 + "|" + frame);
  }
  void SetWallpaper(int32_t mode) override { log_->push_back("wallpaper " + std::to_string(mode)); }
  void SetFont(int32_t setting) override { log_->push_back("font " + std::to_string(setting)); }
  TZetSystemGraphic* Graphic() override { return nullptr; }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
};

// The chunk ids and payloads of a record stream, in stream order.
inline std::vector<std::pair<int, Bytes>> RecordChunks(const Bytes& bytes) {
  std::vector<std::pair<int, Bytes>> chunks;
  TByteStream stream(bytes.data(), bytes.size());
  for (;;) {
    const int id = ReadPackedInt(stream);
    if (id == 0) break;
    const int32_t length = ReadPackedCount(stream, stream.Remaining());
    const std::string payload = stream.ReadBytes(static_cast<size_t>(length));
    chunks.emplace_back(id, Bytes(payload.begin(), payload.end()));
  }
  return chunks;
}

// Points GameFolder at a test's folder for the scope.
class ScopedGameFolder {
 public:
  explicit ScopedGameFolder(const std::string& folder) : old_(GameFolder) { GameFolder = folder; }
  ~ScopedGameFolder() { GameFolder = old_; }
  ScopedGameFolder(const ScopedGameFolder&) = delete;
  ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

 private:
  std::string old_;
};

// A graphic port that records nothing.
inline std::unique_ptr<TZetgSystemGraphicPort> QuietGraphic() {
  return std::make_unique<GraphicRecorder>(std::make_shared<std::vector<std::string>>());
}

// A database system record with recognisable musics, sounds and transitions,
// installed as ZetSystem for the scope.
class ScopedDataBaseSystem {
 public:
  ScopedDataBaseSystem() : scope_(ZetSystem, &system) {
    for (int i = 0; i < TZetSystem::kMusicCount; ++i) system.Musics[i].Name = "DbMusic" + std::to_string(i + 1);
    for (int i = 0; i < TZetSystem::kSoundCount; ++i) system.Sounds[i].Name = "DbSound" + std::to_string(i + 1);
    for (int i = 0; i < TZetSystem::kTransitionCount; ++i) system.Transitions[i] = static_cast<uint8_t>(i + 1);
    system.SystemGraphic = "DbSystem";
    system.System2Graphic = "DbSystem2";
  }

  TZetSystem system;

 private:
  ScopedGlobal<TZetSystem> scope_;
};

}  // namespace kestrel::testing
