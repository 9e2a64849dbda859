// The shop command with its deal and no-deal cases, and the name input
// command: each arms its scene through a link and writes the scene id; the
// map interpreter stops until the field scene runs again.
#include "world/ZGD_ScripterShop.h"

#include "world/ZGD_System.h"
#include "world/ZGD_World.h"

namespace kestrel {

TZetgShopCall* ZetgShopCall = nullptr;
TZetgNameCall* ZetgNameCall = nullptr;

namespace {

constexpr uint8_t kSlotDone = 255;
constexpr uint8_t kNoDeal = 1;
constexpr uint8_t kSceneShop = 3;
constexpr uint8_t kSceneName = 4;
constexpr int kFirstGoodsParam = 4;

void HideMessageWindow() {
  if (ZetgWorld.MessagePort != nullptr) ZetgWorld.MessagePort->Hide();
}

void CmdOpenShop(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  if (ZetgSystem != nullptr) ZetgSystem->ScriptMessage = true;
  frame.EnsureBranchSlots(line.Indent + 1);
  // The shop writes "no deal" when it starts; until then the slot already
  // says so, so that no case line can read a stale answer.
  frame.Slot(line.Indent) = kNoDeal;
  std::vector<int32_t> goods;
  for (int i = kFirstGoodsParam; i < line.ParamCount(); ++i) goods.push_back(line.Param(i));
  if (ZetgShopCall != nullptr) ZetgShopCall->ArmShop(line.Param(0), line.Param(1), frame.BranchSlots, line.Indent, goods);
  HideMessageWindow();
  if (ZetgSystem != nullptr) ZetgSystem->SceneId = kSceneShop;
}

template <uint8_t kResult>
void CmdShopCase(TZetgBaseScripter&, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  frame.EnsureBranchSlots(line.Indent + 1);
  uint8_t& slot = frame.Slot(line.Indent);
  if (slot != kResult)
    TZetgBaseScripter::SkipToSibling(frame, line);
  else
    slot = kSlotDone;
}

void CmdInputName(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  // The grid has two pages: any page other than 0 is the second.
  if (ZetgNameCall != nullptr) ZetgNameCall->ArmNameInput(line.Param(0), line.Param(1) != 0 ? 1 : 0, line.Param(2) != 0);
  HideMessageWindow();
  if (ZetgSystem != nullptr) ZetgSystem->SceneId = kSceneName;
}

}  // namespace

void RegisterShopCommands(std::vector<TZetgCommandHandler>& table) {
  table[10720] = &CmdOpenShop;
  table[20720] = &CmdShopCase<0>;
  table[20721] = &CmdShopCase<1>;
  table[10740] = &CmdInputName;
}

}  // namespace kestrel
