#include "scenes/GameMain.h"

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "audio/Cadenza.h"
#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "data/RuntimeData.h"
#include "data/ZD_Battle.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameWindows.h"
#include "scenes/ZS_Base.h"
#include "scenes/ZS_Battle.h"
#include "scenes/ZS_Debug.h"
#include "scenes/ZS_Field.h"
#include "scenes/ZS_GameOver.h"
#include "scenes/ZS_Menu.h"
#include "scenes/ZS_Name.h"
#include "scenes/ZS_SaveFile.h"
#include "world/ZGD_ScripterMap.h"
#include "scenes/ZS_Shop.h"
#include "scenes/ZS_Title.h"
#include "scenes/ScriptMessagePort.h"
#include "world/SaveData.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_System.h"
#include "data/ZD_Item.h"
#include "world/ZGD_ScripterShop.h"

namespace kestrel {

TFormZetGameMain* GameMainForm = nullptr;
TZetDataBase* GameDataBase = nullptr;
TZetgSaveData* GameSaveData = nullptr;

namespace {

constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneBattle = 2;
constexpr uint8_t kSceneTitle = 6;
constexpr int32_t kFrameRate = 60;          // frames a second
constexpr int32_t kMaxLag = 20;             // frames behind before the schedule restarts
constexpr int kRestartSettleFrames = 20;    // frames waited after F12 is released
constexpr int32_t kLastBattleCondition = 4;  // 0 normal .. 4 pincer
const char kIniSection[] = "Kestrel";
const char kTitleKey[] = "GameTitle";
const char kDefaultTitle[] = "Sin título";

// Frees a global and sets it back to null.
template <typename T>
void FreeGlobal(T*& global) {
  T* object = global;
  global = nullptr;
  delete object;
}

// The scene object of a scene id; null for an id outside 0..8.
TZetScene* SceneById(uint8_t id) {
  switch (id) {
    case 0: return FieldScene;
    case 1: return MenuScene;
    case 2: return BattleScene;
    case 3: return ShopScene;
    case 4: return NameScene;
    case 5: return SaveFileScene;
    case 6: return TitleScene;
    case 7: return GameOverScene;
    case 8: return DebugScene;
    default: return nullptr;
  }
}

// Reads a whole argument as a decimal number (an optional sign and digits)
// that fits 32 bits.
bool ParseDecimal(const std::string& text, int32_t& value) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  if (pos == text.size()) return false;
  int64_t result = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    result = result * 10 + (text[pos] - '0');
    if (result > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) result = -result;
  if (result < INT32_MIN || result > INT32_MAX) return false;
  value = static_cast<int32_t>(result);
  return true;
}

// The folder of a file path, ending with '/'.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

// The program file's name without its extension ("kestrel" for "kestrel" or "Kestrel.exe").
std::string ProgramStem(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The program file carries no write permission for anyone (the read-only
// attribute of this platform).
bool IsReadOnlyFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return false;
  const fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return (status.permissions() & writeBits) == fs::perms::none;
}

// The last component of a folder path that ends with '/'.
std::string FolderName(const std::string& folder) {
  std::string trimmed = folder;
  if (!trimmed.empty()) trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// TFormZetGameMain

TFormZetGameMain::TFormZetGameMain(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

TFormZetGameMain::~TFormZetGameMain() {
  if (needsDestroy_) FormDestroy();
  if (GameMainForm == this) GameMainForm = nullptr;
}

std::string TFormZetGameMain::ParamStr(size_t index) const {
  return index < arguments_.size() ? arguments_[index] : std::string();
}

void TFormZetGameMain::FormCreate() {
  needsDestroy_ = true;
  mainDraw_ = std::make_unique<TGlimmerDraw>(platform::ActiveDisplay());
  MainDraw = mainDraw_.get();
  MainDraw->OnMain = [this] { GlimmerDrawMain(); };
  MainDraw->SetFrameRate(kFrameRate);
  MainDraw->SetMaxLag(kMaxLag);
  MainDraw->SetScreenZoom(true);
  MainDraw->SetUseMovie(true);

  // Whole, case-sensitive arguments; a missing one is "".
  BattleTestMode = ParamStr(1) == "BattleTest";
  TestPlayMode = BattleTestMode || ParamStr(1) == "TestPlay";
  LogoPending = !TestPlayMode;
  ShowTitleScreen = ParamStr(2) != "HideTitle";
  MainDraw->SetScreenMode(ParamStr(3) == "Window" ? smWindow : smFullScreen);

  ExeReadOnly = IsReadOnlyFile(ParamStr(0));
  MainDraw->Initialize();
  GameFolderName = FolderName(GameFolder);

  // The title ini is named like the program file; the name is matched
  // without regard to letter case, so "kestrel" reads "Kestrel.ini".
  const std::string program = ParamStr(0);
  const std::string ini = platform::ResolveInFolder(FolderOf(program), ProgramStem(program) + ".ini");
  Caption = ini.empty() ? std::string(kDefaultTitle)
                        : platform::IniFile(ini).ReadString(kIniSection, kTitleKey, kDefaultTitle);
  MainDraw->SetTitle(Caption);
}

void TFormZetGameMain::FormShow() {
  MainDraw->Flip();
  CadenzaInitialize();
  CadenzaOpenMidi();
  CadenzaOpenWave();
  Randomize();

  MainInput = new TMultiInput(platform::ActiveDisplay());
  MapTree = new TZetMapTree();
  CurrentMap = new TZetMap(0, std::make_unique<TZetChipSetGraphic>(), std::make_unique<TZetCharSetGraphic>());
  MapTree->Load();
  GameDataBase = new TZetDataBase();
  GameDataBase->Load();
  GameSaveData = new TZetgSaveData();
  GameSaveData->ExeReadOnly = ExeReadOnly;
  GameSaveData->GameFolderName = GameFolderName;
  GameSaveData->ClearAll();
  MessagePool = new TZetMessagePool();
  ZetgWorld.Messages = MessagePool;
  MessageWindow = new TZetMessageWindow();
  static std::unique_ptr<TZetScriptMessagePort> messagePort;
  messagePort = std::make_unique<TZetScriptMessagePort>(*MessageWindow, *MessagePool);
  ZetgWorld.MessagePort = messagePort.get();
  FieldScene = new TZetFieldScene();
  MenuScene = new TZetMenuScene();
  BattleScene = new TZetBattleScene();
  ShopScene = new TZetShopScene();
  ZetgShopCall = ShopScene;
  NameScene = new TZetNameScene();
  ZetgNameCall = NameScene;
  SaveFileScene = new TZetSaveFileScene();
  ZetgSaveMenu = SaveFileScene;
  TitleScene = new TZetTitleScene();
  GameOverScene = new TZetGameOverScene();
  DebugScene = new TZetDebugScene();
}

void TFormZetGameMain::FormCloseQuery(bool& canClose) {
  // Twice, so that both buffers of a flipping display are blank.
  for (int i = 0; i < 2; ++i) {
    if (MainDraw && MainDraw->Board) {
      MainDraw->Board->Clear();
      MainDraw->Flip();
    }
  }
  CadenzaFinalize();
  canClose = true;
}

void TFormZetGameMain::FormDestroy() {
  needsDestroy_ = false;
  // Ending audio first stops its threads before anything they touch goes.
  CadenzaFinalize();
  FreeGlobal(MainInput);
  FreeGlobal(CurrentMap);
  FreeGlobal(MapTree);
  FreeGlobal(GameDataBase);
  FreeGlobal(GameSaveData);
  if (ZetgWorld.Messages == MessagePool) ZetgWorld.Messages = nullptr;
  ZetgWorld.MessagePort = nullptr;
  FreeGlobal(MessagePool);
  FreeGlobal(MessageWindow);
  FreeGlobal(FieldScene);
  FreeGlobal(MenuScene);
  FreeGlobal(BattleScene);
  ZetgShopCall = nullptr;
  FreeGlobal(ShopScene);
  ZetgNameCall = nullptr;
  FreeGlobal(NameScene);
  ZetgSaveMenu = nullptr;
  FreeGlobal(SaveFileScene);
  FreeGlobal(TitleScene);
  FreeGlobal(GameOverScene);
  FreeGlobal(DebugScene);
  if (MainDraw == mainDraw_.get()) MainDraw = nullptr;
  mainDraw_.reset();
}

void TFormZetGameMain::Restart() {
  CadenzaStopMusic();
  CadenzaStopSounds();
  MainDraw->Board->Clear();
  MainDraw->Board->Brightness = 0;
  MainDraw->Flip();
  GameSaveData->ClearAll();
  MessagePool->Clear();
  MessageWindow->Hide();
  for (TZetScene* scene : std::initializer_list<TZetScene*>{FieldScene, MenuScene, BattleScene, ShopScene, NameScene,
                                                             SaveFileScene, TitleScene, GameOverScene})
    if (scene) scene->Reset();
  // The debug scene is not reset, but an editor left open is closed.
  if (DebugScene) DebugScene->CloseForRestart();
  // F12 may still be held from the reset that led here; its auto-repeat is
  // not a new press (the display component ignores repeats).
  platform::Display* display = platform::ActiveDisplay();
  while (display && display->IsKeyDown(platform::vk::kF12)) MainDraw->WaitFrame();
  for (int i = 0; i < kRestartSettleFrames; ++i) MainDraw->WaitFrame();
  if (BattleTestMode)
    StartBattleTest();
  else
    SetSceneId(kSceneTitle);
}

void TFormZetGameMain::GlimmerDrawMain() {
  Restart();
  while (!BattleTestMode || CurrentSceneId() == kSceneBattle) {
    const uint8_t previous = CurrentSceneId();
    CountFrame();
    MainInput->Update();
    if (TZetScene* scene = SceneById(previous)) scene->Update();
    const uint8_t current = CurrentSceneId();
    // A scene change runs the next scene's update at once: no drawing, no wait.
    if (current != previous) continue;
    const bool forced = current == kSceneField && FieldScene && FieldScene->ForceDraw;
    if (MainDraw->LagCount() < MainDraw->MaxLag() / 2 || forced) {
      if (TZetScene* scene = SceneById(current)) {
        scene->Draw();
        MainDraw->Flip();
      }
    }
    MainDraw->WaitFrame();
  }
  // The battle test is over: close the form.
  MainDraw->Terminate();
}

// ---------------------------------------------------------------------------

namespace {

// The battle test's party: the system record's test party at its levels with
// its equipment, fully recovered, 99 of every item usable in battle, then the
// battle music and the battle-start sound. Runs with the battle's scene id.
void SetUpBattleTestParty() {
  // The test party replaces the party, each hero at its level with its equipment, fully recovered.
  while (ZetgPartyInfo->MemberCount() > 0) ZetgPartyInfo->RemoveMember(ZetgPartyInfo->MemberId(0));
  if (ZetSystem) {
    for (int i = 0; i < ZetSystem->TestParty.Count(); ++i) {
      const TZetTestPlayerItem& entry = *ZetSystem->TestParty.ItemAt(i);
      ZetgPartyInfo->AddMember(entry.Hero);
      TZetgPlayerItem& hero = ZetgPlayer->FindById(entry.Hero);
      hero.LevelDownBy(hero.Level() - 1);
      hero.LevelUpBy(entry.Level - 1, false);
      for (int slot = 0; slot < TZetgPlayerItem::kEquipSlots; ++slot) hero.SetEquipmentRaw(slot, 0);
      for (int slot = 0; slot < TZetgPlayerItem::kEquipSlots; ++slot)
        if (hero.CanEquip(slot, entry.Equipment(slot))) hero.Equip(slot, entry.Equipment(slot));
      hero.FullRecover();
    }
  }
  // Everything usable in battle, 99 of each (the scene id is the battle's already).
  const int32_t items = ZetItem ? ZetItem->Count() : 0;
  for (int32_t id = 1; id <= items; ++id)
    if (ZetgPartyInfo->CanUseItemNow(id)) ZetgPartyInfo->AddItem(id, TZetgPartyInfo::kMaxQuantity);
  ZetgSystem->PlayMusic(ZetgSystem->BattleMusic());
  ZetgSystem->PlaySound(ZetgSystem->BattleStartSound());
}

}  // namespace

void StartBattleTest() {
  SetSceneId(kSceneBattle);
  BattleScene->EscapeAllowed = true;
  // Its end goes to the game-over scene id, which ends the frame loop.
  BattleScene->BattleTest = true;
  const auto argument = [](size_t index) { return GameMainForm ? GameMainForm->ParamStr(index) : std::string(); };
  try {
    int32_t troopId = 0, formation = 0, condition = 0, terrainId = 0;
    if (!ParseDecimal(argument(4), troopId) || !ParseDecimal(argument(5), formation) ||
        !ParseDecimal(argument(6), condition) || !ParseDecimal(argument(7), terrainId))
      RaiseStr(strings::kMissingTroop);
    TZetMonGroup::GetByID(troopId);
    if (condition < 0 || condition > kLastBattleCondition || terrainId < 0) RaiseStr(strings::kMissingTroop);
    // The terrain is looked up only when its backdrop is wanted; otherwise
    // an unknown terrain is no error and the test's own backdrop is used.
    const bool terrainBackdrop = formation == 0 && ZetBattle && ZetBattle->AutoPlacement == 1 && terrainId >= 1;
    const std::string backdrop = terrainBackdrop ? TZetGround::GetByID(terrainId)->Backdrop
                                                 : (ZetSystem ? ZetSystem->BattleTestBackdrop : std::string());
    BattleScene->TroopId = troopId;
    BattleScene->Formation = formation;
    BattleScene->Condition = condition;
    BattleScene->TerrainId = terrainId;
    BattleScene->BackdropName = backdrop;
  } catch (const Exception&) {
    RaiseStr(strings::kMissingTroop);
  }
  SetUpBattleTestParty();
}


int RunGameMain(const std::vector<std::string>& arguments) {
  platform::Display* display = platform::ActiveDisplay();
  if (!display) return 1;
  GameFolder = arguments.empty() ? GetExeDir() : FolderOf(arguments[0]);
  if (!IsFullPackage() && GetAssetKitPath().empty()) {
    display->ShowMessage(LoadStr(strings::kAssetKitCaption), LoadStr(strings::kAssetKitMissing));
    return 1;
  }
  TFormZetGameMain form(arguments);
  GameMainForm = &form;
  try {
    form.FormCreate();
    form.FormShow();
  } catch (const std::exception& error) {
    if (!MainDraw) {
      // Without a display component there is no application handler yet.
      display->ShowMessage(form.Caption, error.what());
      return 1;
    }
    MainDraw->AppException(std::current_exception());
  }
  const int exitCode = MainDraw->Run();
  bool canClose = true;
  form.FormCloseQuery(canClose);
  form.FormDestroy();
  return exitCode;
}

}  // namespace kestrel
