// The field scene (scene id 0): the map, its characters and its blocking
// sequences (transfers, encounters, the inn rest, the game-over check).
#pragma once

#include <cstdint>
#include <vector>

#include "scenes/ZS_Base.h"
#include "world/ZGD_ScripterMap.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetgCharacter;

// The map scene. Creating it makes it the world's field transfer, encounter
// starter, script host and field screen, and the save data's field transfer.
class TZetFieldScene : public TZetScene,
                       public TZetgFieldTransfer,
                       public TZetgEncounterStarter,
                       public TZetgScriptHost,
                       public TZetgFieldScreen {
 public:
  // Transfers requested while one is carried out, before the loop gives up.
  static constexpr int kMaxChainedTransfers = 1000;

  TZetFieldScene();
  ~TZetFieldScene() override;

  void Reset() override;
  // One frame of the map world, in a fixed order.
  void Update() override;
  void Draw() override;

  // Every live event chooses and runs one frame again after a transfer.
  void RefreshEvents();
  // A battle from the map: arms the battle scene with the set-up, then the
  // music, the flash and the erase transition, and switches to scene 2.
  void StartEncounter(const TZetgEncounterSetup& setup) override;
  // The inn's rest: fade out, every member fully recovered, fade in.
  void InnRest() override;
  // The battle scene's Running flag and the result of its last battle.
  bool BattleRunning() const override;
  uint8_t LastBattleResult() const override;
  // The scene changes to game over when the party has members and none lives.
  void CheckGameOver();
  void GameOverCheck() override { CheckGameOver(); }
  void FadeOutScene(uint8_t sceneId, double step) override;
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) override;
  void ExecuteTeleport() override;

  // TZetgFieldScreen
  int32_t Brightness() const override;
  void HideWithTransition(int32_t kind) override { TZetScene::HideWithTransition(kind); }
  void ShowWithTransition(int32_t kind) override { TZetScene::ShowWithTransition(kind); }

  bool Started = false;
  bool TeleportPending = false;
  int32_t TeleportMap = 0;
  int32_t TeleportX = 0;
  int32_t TeleportY = 0;
  int32_t TeleportDirection = 0;  // 0 keep, 1 up, 2 right, 3 down, 4 left
  // Draw the next frame even when the display lags (set while the message
  // window closes; cleared by Draw).
  bool ForceDraw = false;

 private:
  void DrawTiles(bool starPass);
  std::vector<TZetgCharacter*> below_, same_, above_;
  std::vector<uint8_t> lowerStar_, upperStar_;
  bool teleporting_ = false;
};

// Orders characters for drawing: layer, ScreenY, the party last, ScreenX.
int CompareCharacterDrawOrder(const TZetgCharacter& a, const TZetgCharacter& b);

// The program's field scene.
extern TZetFieldScene* FieldScene;

}  // namespace kestrel
