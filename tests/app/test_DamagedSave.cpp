// A save holding values no running game writes, loaded in the demo the way
// the load screen loads it: a map interpreter's program counter before the
// first line, tile substitutions naming tiles beyond the 144 a table covers,
// a camera far outside the map. Each of them once ended the game at the next
// frame with an internal check; now they are brought back into range at the
// load and the game runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ReplayHarness.h"
#include "data/ZD_Event.h"
#include "scenes/GameMain.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Field.h"
#include "world/SaveData.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace kestrel {
namespace {

constexpr uint8_t kFieldSceneId = 0;
constexpr int32_t kCountingVariable = 7;
// Frames the game runs on after the load before it is looked at.
constexpr int kFramesAfterLoad = 30;

// A script of one line that adds 1 to the counting variable, and the end line.
TZetEventScriptList CountingScript() {
  TZetEventScriptList script;
  TZetEventScriptLine add;
  add.Code = 10220;
  add.Params = {0, kCountingVariable, kCountingVariable, 1, 0, 1};
  script.Add(add);
  script.Add(TZetEventScriptLine{});
  return script;
}

TEST(DamagedSave, OutOfRangeValuesAreBroughtBackAtTheLoadAndTheDemoRunsOn) {
  replay::DemoGameFolder demo;
  replay::ReplayOptions options;
  options.hashEvery = 0;
  // New Game at the title; the hook below quits once it has looked.
  const std::vector<replay::KeyEvent> log = replay::ParseKeyLog("200 tap Return\n+2000 quit\n");
  enum class Step { kWaitForField, kLoaded, kDone } step = Step::kWaitForField;
  int loadedAt = 0;
  const replay::ReplayResult result = replay::PlayKeyLog(demo, log, options, [&](replay::ReplayDisplay& display) {
    switch (step) {
      case Step::kWaitForField:
        if (CurrentSceneId() != kFieldSceneId || !FieldScene->Started || MessageWindow->Visible() ||
            ZetgScripter->IsRunning() || ZetgParty->StepProgress != 0)
          return;
        // The live state as a damaged save brings it; saved and loaded again.
        ZetgSystem->SetVariable(kCountingVariable, 0);
        ZetgScripter->StartScript(0, CountingScript());
        ZetgScripter->TopFrame().Pc = -3;
        ZetgMap->LowerSubstitution.fill(200);
        ZetgMap->UpperSubstitution.fill(255);
        ZetgMap->LowerSubstitution[1] = 143;  // in range: kept
        ZetgMap->ScrollX = std::numeric_limits<int32_t>::min();
        ZetgMap->ScrollY = std::numeric_limits<int32_t>::max();
        GameSaveData->Save(2);
        if (!GameSaveData->Load(2)) ADD_FAILURE() << "the save did not load";
        loadedAt = display.FrameWaits();
        step = Step::kLoaded;
        return;
      case Step::kLoaded:
        if (display.FrameWaits() < loadedAt + kFramesAfterLoad) return;
        // The script started over from its first line, and ran once.
        EXPECT_EQ(ZetgSystem->GetVariable(kCountingVariable), 1);
        EXPECT_FALSE(ZetgScripter->IsRunning());
        for (int i = 0; i < TZetgMap::kSubstitutionCount; ++i) {
          EXPECT_EQ(ZetgMap->LowerSubstitution[static_cast<size_t>(i)], i == 1 ? 143 : i) << i;
          EXPECT_EQ(ZetgMap->UpperSubstitution[static_cast<size_t>(i)], i) << i;
        }
        EXPECT_GE(ZetgMap->ScrollX, 0);
        EXPECT_LT(ZetgMap->ScrollX, ZetgMap->Width() * TZetgMap::kTileUnits);
        EXPECT_GE(ZetgMap->ScrollY, 0);
        EXPECT_LT(ZetgMap->ScrollY, ZetgMap->Height() * TZetgMap::kTileUnits);
        EXPECT_EQ(CurrentSceneId(), kFieldSceneId);
        step = Step::kDone;
        display.PostQuit();
        return;
      case Step::kDone: return;
    }
  });
  EXPECT_EQ(step, Step::kDone) << "the field never showed or the game ended";
  EXPECT_TRUE(result.messages.empty()) << result.messages.front();
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace kestrel
