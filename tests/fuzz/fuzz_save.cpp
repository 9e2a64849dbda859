// Feeds damaged saves to the save-file reader, as a full load or a header
// read, from a stream or through a slot's file (`Load`, `LoadHeader`). The
// save is the fuzzer's bytes, or one chunk's body among a real game's chunks,
// or a real game's save with a few of its values edited field by field (see
// FuzzLiveEdits.h: a negative program counter, a tile substitution or a face
// index from the edges, say). A load that fails must leave the running game
// exactly as it was; a header read must never change anything but the
// header; a load that succeeds must save and load again to the same bytes.
//
// Then the loaded game is used, as the game would go on from it: one frame
// of the field (its timers, characters, interpreter, camera and drawing) and
// the name scene opened for the leader (its face cut from the loaded face
// index). That frame may raise the game's error; it must never crash, trip
// an internal check, leave gold outside 0..999999 or a party member that is
// no hero, or let a timer with no seconds left run through the count.
//
// Every input starts from a new game with the party of hero 1 (its face set
// by a script) on map 1, a switch and a variable set, timer 1 running and the
// map's interpreter waiting in event 1's script, so no input depends on the
// ones before it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzGame.h"
#include "FuzzLiveEdits.h"
#include "FuzzNumbers.h"
#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/RuntimeData.h"
#include "data/StreamUtils.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_Event.h"
#include "data/ZD_Map.h"
#include "data/ZD_Player.h"
#include "data/ZD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_Name.h"
#include "world/SaveData.h"
#include "world/ZGD_Party.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_Scripter.h"
#include "world/ZGD_System.h"

namespace {

using namespace kestrel;

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneName = 4;
// Edits of one input (at least one).
constexpr int kMaxEdits = 8;
// Frame waits the loaded game's frame may take (a transfer's fades, say)
// before the input ends.
constexpr int kFrameWaits = 300;

double FixedDateTime() { return 45000.5; }

// The whole save of the running game (the header filled from the live party).
std::vector<uint8_t> SaveBytes(TZetgSaveData& saveData) {
  TMemoryStream out;
  saveData.WriteToStream(out);
  return out.Data();
}

// The database: heroes 1 (with face 1 of the face set "Face") and 2, the
// party of hero 1, a tile set and an item.
void SetUpDataBase() {
  ZetPlayer->Resize(2);
  TZetPlayerItem& hero = *ZetPlayer->Find(1);
  hero.Name = "Hero";
  hero.FaceName = "Face";
  hero.FaceIndex = 1;
  ZetPlayer->Find(2)->Name = "Second";
  ZetSystem->Party = {1};
  ZetSystem->PartySize = 1;
  ZetChipSet->GetOrAdd(1)->Name = "Tiles";
}

// The running game every input starts from.
void SetUpRunningGame(TZetgSaveData& saveData, fuzz::SilentAudio& audio) {
  saveData.HeaderOnly = false;
  saveData.ClearAll();
  ZetgSystem->SetAudio(&audio);
  ZetgSystem->SceneId = kSceneField;
  ZetgSystem->SetSwitch(3, 1);
  ZetgSystem->SetVariable(5, 42);
  ZetgParty->SetPosition(1, 10, 7);
  // The leader's face as a script changes it (saved with the hero).
  ZetgPlayer->FindById(1).SetFace("Face", 2);
  ZetgPartyInfo->SetTimer(0, 30);
  ZetgPartyInfo->StartTimer(0, true, false);
  // Event 1 waits a second, then sets a switch.
  TZetEventScriptList script;
  TZetEventScriptLine wait;
  wait.Code = 11410;
  wait.Params = {10};
  script.Add(wait);
  TZetEventScriptLine change;
  change.Code = 10210;
  change.Params = {0, 4, 4, 0};
  script.Add(change);
  script.Add(TZetEventScriptLine{});
  ZetgScripter->StartScript(1, script);
}

// The chunks of the running game's save, by id: the fuzzed chunk goes in
// among real ones, so that what is read after it has real data to work on.
std::map<int32_t, std::vector<uint8_t>> ChunksOf(const std::vector<uint8_t>& save) {
  std::map<int32_t, std::vector<uint8_t>> found;
  TMemoryStream file;
  file.WriteBuffer(save.data(), save.size());
  file.SetPosition(0);
  CheckFileHeader(file, kSaveDataHeader);
  while (file.Remaining() > 0) {
    const int32_t id = ReadPackedInt(file);
    const int64_t length = ReadPackedCount(file, file.Remaining());
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (length > 0) file.ReadBuffer(body.data(), body.size());
    found[id] = std::move(body);
  }
  return found;
}

struct TimerState {
  bool running;
  int32_t frames;
};

// One frame of the field on the loaded game, as the main loop runs it, then
// the name scene opened for the leader and drawn.
void UseLoadedGame(TZetFieldScene& field, TZetNameScene& name) {
  TimerState before[2];
  for (int32_t timer = 0; timer < 2; ++timer)
    before[timer] = {ZetgPartyInfo->Timer(timer).Running, ZetgPartyInfo->Timer(timer).Frames};
  ZetgSystem->SceneId = kSceneField;
  field.Started = true;  // a field that runs already: no fade-in
  MainInput->Update();
  field.Update();
  if (CurrentSceneId() == kSceneField) {
    field.Draw();
    MainDraw->Flip();
  }
  MainDraw->WaitFrame();
  // A timer that came into the frame with no seconds left is stopped by the
  // frame's count (a timer the frame changed is not this one).
  for (int32_t timer = 0; timer < 2; ++timer) {
    const TZetgPartyTimer& t = ZetgPartyInfo->Timer(timer);
    if (before[timer].running && before[timer].frames / 60 == 0 && t.Running && t.Frames == before[timer].frames)
      fuzz::Trap("timer " + std::to_string(timer + 1) + " runs on with 0 seconds left (" + std::to_string(t.Frames) +
                 " frames) after the frame counted it");
  }
  fuzz::CheckParty("after a frame of the loaded game");
  if (ZetgPartyInfo->MemberCount() == 0) return;
  name.ArmNameInput(ZetgPartyInfo->MemberId(0), 0, false);
  ZetgSystem->SceneId = kSceneName;
  MainInput->Update();
  name.Update();
  name.Draw();
  MainDraw->Flip();
  MainDraw->WaitFrame();
  fuzz::CheckParty("after the name scene on the loaded game");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: bit 0 a header read; bit 1 the magic is put in front;
  // bit 2 the rest is the body of one chunk (bits 3-6 pick which of
  // 100..114) in a save whose other chunks are a real game's, or, with bit 1
  // too, the edits of a real game whose save is read; bit 7 the load goes
  // through the file of slot 1 (Load, LoadHeader) instead of a stream.
  const uint8_t select = data[0];
  const bool headerOnly = (select & 1) != 0;
  const bool wrapped = (select & 4) != 0;
  const bool edited = wrapped && (select & 2) != 0;
  const int32_t fuzzedChunk = TZetgSaveData::kFirstChunk + ((select >> 3) & 15) % 15;
  const bool throughSlot = (select & 0x80) != 0;

  GameFolder = fuzz::GameFolderOnce("kestrel-fuzz-save");
  SetDateTimeSource(FixedDateTime);
  // The database, the platform, the live game and the scenes live for the
  // process; the game is set back to the same running game for each input,
  // as the reset to the title does: building the live state is most of an
  // input's cost.
  static TZetDataBase& database = *new TZetDataBase();
  static fuzz::HeadlessPlatform& stage = *new fuzz::HeadlessPlatform();
  static fuzz::SilentAudio audio;
  static TZetMap& current = *new TZetMap(0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>());
  static TZetgSaveData& saveData = *new TZetgSaveData(stage.GraphicPort());
  static TZetFieldScene& field = *new TZetFieldScene();
  static TZetNameScene& name = *new TZetNameScene();
  static const bool once = [] {
    SetUpDataBase();
    return true;
  }();
  (void)database;
  (void)once;
  CurrentMap = &current;
  stage.StartInput(kFrameWaits);
  SetUpRunningGame(saveData, audio);
  static const std::map<int32_t, std::vector<uint8_t>> real = ChunksOf(SaveBytes(saveData));

  TMemoryStream input;
  if (edited) {
    fuzz::NumberReader in(data + 1, size - 1);
    const int edits = 1 + in.Below(kMaxEdits);
    for (int i = 0; i < edits; ++i) fuzz::EditLiveGame(in, static_cast<uint64_t>(i) + 1);
    bool written = true;
    try {
      saveData.WriteToStream(input);
    } catch (const kestrel::Exception&) {
      // The writer refuses what the edits made (a member that is no hero,
      // say): a game can never be in that state, so there is no save.
      written = false;
    }
    SetUpRunningGame(saveData, audio);
    if (!written) {
      CurrentMap = nullptr;
      SetDateTimeSource(nullptr);
      return 0;
    }
  } else {
    if ((select & 6) != 0) WritePackedString(input, kSaveDataHeader);
    if (wrapped) {
      for (const auto& [id, body] : real) {
        WritePackedInt(input, id);
        if (id == fuzzedChunk) {
          WritePackedInt(input, static_cast<int32_t>(size - 1));
          input.WriteBuffer(data + 1, size - 1);
        } else {
          WritePackedInt(input, static_cast<int32_t>(body.size()));
          input.WriteBuffer(body.data(), body.size());
        }
      }
    } else {
      input.WriteBuffer(data + 1, size - 1);
    }
  }
  input.SetPosition(0);
  const std::vector<uint8_t> running = SaveBytes(saveData);

  bool loaded = false;
  try {
    if (throughSlot) {
      input.SaveToFile(saveData.SaveFileName(1));
      if (headerOnly) {
        loaded = saveData.LoadHeader(1);
      } else {
        try {
          loaded = saveData.Load(1);
        } catch (const EAssertionFailed&) {
          throw;
        } catch (const kestrel::Exception&) {
        }
      }
      // A read leaves no header-only mode behind.
      if (saveData.HeaderOnly) fuzz::Trap("a slot read left the header-only mode on");
    } else {
      saveData.HeaderOnly = headerOnly;
      try {
        saveData.ReadFromStream(input);
        loaded = true;
      } catch (const EAssertionFailed&) {
        throw;
      } catch (const kestrel::Exception&) {
      }
      saveData.HeaderOnly = false;
    }
  } catch (const EAssertionFailed& failure) {
    fuzz::TrapAssertion(failure);
  }

  // The save written refills the header from the live party, so a header
  // read or a failed load shows as the same bytes.
  if (headerOnly || !loaded) {
    if (SaveBytes(saveData) != running) fuzz::Trap("a header read or a failed load changed the running game");
  } else {
    // What loaded saves and loads again to the same bytes.
    const std::vector<uint8_t> saved = SaveBytes(saveData);
    TMemoryStream file;
    file.WriteBuffer(saved.data(), saved.size());
    file.SetPosition(0);
    saveData.ReadFromStream(file);
    if (SaveBytes(saveData) != saved) fuzz::Trap("the loaded game does not save and load again to the same bytes");
    fuzz::CheckParty("after the load");
    try {
      UseLoadedGame(field, name);
    } catch (const EAssertionFailed& failure) {
      fuzz::TrapAssertion(failure);
    } catch (const kestrel::Exception&) {
      // The game's own error: it stops with its message.
    } catch (const platform::FrameCapReached&) {
      // The frame's own loops ran long enough for one input.
    }
    fuzz::CheckParty("after the loaded game was used");
  }
  name.Reset();
  field.Reset();
  CurrentMap = nullptr;
  SetDateTimeSource(nullptr);
  return 0;
}
