// The shop and name input commands: what they hand to their scenes, the
// scene id they write, and the deal and no-deal cases that read the shop's answer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/ScripterFixtures.h"
#include "world/ZGD_ScripterShop.h"

namespace kestrel::testing {
namespace {

// Installs itself as both the shop hook and the name-input hook for its lifetime, and clears both
// on destruction. Copying is deleted because a copy's destructor would null the globals while the
// original is still registered.
class RecordingScenes : public TZetgShopCall, public TZetgNameCall {
 public:
  RecordingScenes() {
    ZetgShopCall = this;
    ZetgNameCall = this;
  }
  ~RecordingScenes() override {
    ZetgShopCall = nullptr;
    ZetgNameCall = nullptr;
  }
  RecordingScenes(const RecordingScenes&) = delete;
  RecordingScenes& operator=(const RecordingScenes&) = delete;

  // Records each argument and counts the calls, so a test can check that the shop command armed
  // the scene exactly once and with what.
  void ArmShop(int32_t type, int32_t terms, const std::shared_ptr<TZetBranchSlots>& s, int32_t slot,
               const std::vector<int32_t>& goods) override {
    shopType = type;
    termKind = terms;
    slots = s;
    resultSlot = slot;
    itemIds = goods;
    ++shops;
  }
  void ArmNameInput(int32_t hero, int32_t p, bool current) override {
    heroId = hero;
    page = p;
    showCurrentName = current;
    ++names;
  }

  int shops = 0, names = 0;
  int32_t shopType = -1, termKind = -1, resultSlot = -1;
  // Held weakly, so the test can write an answer only while the slot table handed to the shop is
  // still alive; lock() at the answer step fails the case otherwise.
  std::weak_ptr<TZetBranchSlots> slots;
  std::vector<int32_t> itemIds;
  int32_t heroId = -1, page = -1;
  bool showCurrentName = false;
};

// A code 10210 line at the given indent with parameters {0, id, id, 0}; the cases read it as
// turning switch id on.
L SwitchOn(int32_t indent, int32_t id) { return {10210, indent, {0, id, id, 0}}; }

TEST(ScripterShop, TheShopGetsItsGoodsAndTheCasesReadItsAnswer) {
  struct Case {
    std::vector<int32_t> params;
    int answer;                     // what the shop leaves in the slot; -1: the shop never ran
    std::vector<int32_t> goods;
    std::vector<uint8_t> switches;  // switches 1..3 afterwards
  };
  // Parameters are shop type, terms, two further values, then the goods. For example {0, 2, 0, 0,
  // 7, 8, 9} yields goods {7, 8, 9}. Answer 0 takes the 20720 branch (switch 1), answer 1 the
  // 20721 branch (switch 2), and switch 3 follows the block in every case.
  const Case cases[] = {
      {{0, 2, 0, 0, 7, 8, 9}, 0, {7, 8, 9}, {1, 0, 1}},  // a deal
      {{1, 0, 0, 0, 4}, 1, {4}, {0, 1, 1}},              // no deal
      {{2, 1, 0, 0}, -1, {}, {0, 1, 1}},                 // four parameters: no goods; unanswered reads as no deal
  };
  for (const Case& c : cases) {
    ScripterWorld world;
    RecordingScenes scenes;
    // The case lines sit at indent 1 with their bodies at indent 2; 20722 closes the block, and
    // SwitchOn(1, 3) runs after it.
    world.Run(Script({{10720, 1, c.params}, {20720, 1}, SwitchOn(2, 1), {20721, 1}, SwitchOn(2, 2), {20722, 1},
                      SwitchOn(1, 3)}));
    ASSERT_EQ(scenes.shops, 1);
    EXPECT_EQ(world.system.SceneId, 3);
    EXPECT_TRUE(world.system.ScriptMessage);
    EXPECT_EQ(scenes.shopType, c.params[0]);
    EXPECT_EQ(scenes.termKind, c.params[1]);
    EXPECT_EQ(scenes.itemIds, c.goods);
    EXPECT_EQ(scenes.resultSlot, 1) << "the slot of the command's indent";
    EXPECT_EQ(world.system.GetSwitch(3), 0) << "the interpreter waits for the shop";
    if (c.answer >= 0) {
      auto slots = scenes.slots.lock();
      ASSERT_TRUE(slots);
      (*slots)[1] = static_cast<uint8_t>(c.answer);
    }
    // Clearing the scene id stands for the shop scene having closed, so the interpreter can go on
    // and read the slot.
    world.system.SceneId = 0;
    // Capped at five updates so an interpreter that never finishes fails the case rather than
    // hanging the test.
    for (int i = 0; i < 5 && world.scripter.IsRunning(); ++i) world.scripter.Update();
    std::vector<uint8_t> switches;
    for (int32_t id = 1; id <= 3; ++id) switches.push_back(world.system.GetSwitch(id));
    // The parameter count identifies the failing case.
    EXPECT_EQ(switches, c.switches) << c.params.size();
  }
}

TEST(ScripterShop, TheNameInputGetsTheHeroThePageAndTheStartingName) {
  struct Case {
    std::vector<int32_t> params;
    int32_t heroId, page;
    bool current;
  };
  const Case cases[] = {{{3, 1, 1}, 3, 1, true}, {{2, 0, 0}, 2, 0, false}, {{1, 5, 2}, 1, 1, true}, {{4}, 4, 0, false}};
  for (const Case& c : cases) {
    ScripterWorld world;
    RecordingScenes scenes;
    world.Run(Script({{10740, 0, c.params}, SwitchOn(0, 1)}));
    ASSERT_EQ(scenes.names, 1);
    EXPECT_EQ(scenes.heroId, c.heroId);
    EXPECT_EQ(scenes.page, c.page);
    EXPECT_EQ(scenes.showCurrentName, c.current);
    EXPECT_EQ(world.system.SceneId, 4);
    EXPECT_EQ(world.system.GetSwitch(1), 0) << "the interpreter waits for the name scene";
  }
}

}  // namespace
}  // namespace kestrel::testing
