// Switch and variable names and common events: defaults, load and save, lookups and damaged input.
#include <gtest/gtest.h>

#include <functional>

#include "data/ErrorMessage.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Switch.h"
#include "data/ZD_Variable.h"

namespace kestrel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes SaveBytes(const TCatalogStreamObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.Data();
}

void LoadBytes(TCatalogStreamObject& object, const Bytes& bytes) {
  TMemoryStream s(bytes);
  object.LoadFromStream(s);
}

// Sets a database global to a local object for the life of a test.
template <typename T>
class GlobalScope {
 public:
  GlobalScope(T*& global, T* value) : global_(global), saved_(global) { global_ = value; }
  ~GlobalScope() { global_ = saved_; }

 private:
  T*& global_;
  T* saved_;
};

// Expects `lookup` to raise the message of string `id`.
void ExpectMissing(const char* what, const std::function<void()>& lookup, int id) {
  try {
    lookup();
    ADD_FAILURE() << what << " did not raise";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), LoadStr(id)) << what;
  }
}

// A list of three switch (or variable) names: "Door", "", "Boss".
const Bytes kThreeNames = {0x03, 0x01, 0x01, 0x04, 'D', 'o', 'o', 'r', 0x00, 0x02, 0x00,
                           0x03, 0x01, 0x04, 'B', 'o', 's', 's', 0x00};

TEST(ZetSwitchVariableTest, NamesLoadSaveAndLookUp) {
  TZetSwitch switches;
  TZetVariable variables;
  LoadBytes(switches, kThreeNames);
  LoadBytes(variables, kThreeNames);
  EXPECT_EQ(SaveBytes(switches), kThreeNames);
  EXPECT_EQ(SaveBytes(variables), kThreeNames);

  {
    GlobalScope<TZetSwitch> s(ZetSwitch, &switches);
    GlobalScope<TZetVariable> v(ZetVariable, &variables);
    const char* names[] = {"Door", "", "Boss"};
    for (int id = 1; id <= 3; ++id) {
      EXPECT_EQ(TZetSwitch::GetByID(id)->Name, names[id - 1]);
      EXPECT_EQ(TZetVariable::GetByID(id)->Name, names[id - 1]);
    }
    for (int id : {0, 4, -1}) {
      ExpectMissing("switch", [id] { TZetSwitch::GetByID(id); }, strings::kMissingSwitch);
      ExpectMissing("variable", [id] { TZetVariable::GetByID(id); }, strings::kMissingVariable);
    }
  }
  // Without a database every lookup misses.
  GlobalScope<TZetSwitch> s(ZetSwitch, nullptr);
  ExpectMissing("switch without database", [] { TZetSwitch::GetByID(1); }, strings::kMissingSwitch);

  // A truncated list raises and is left empty.
  const Bytes cut(kThreeNames.begin(), kThreeNames.end() - 3);
  EXPECT_THROW(LoadBytes(switches, cut), EReadError);
  EXPECT_EQ(switches.Count(), 0);
}

TEST(ZetCommonEventTest, DefaultsAndByteExactLoadAndSave) {
  TZetCommonEventItem event(1);
  event.Trigger = 3;
  event.SwitchId = 9;
  LoadBytes(event, {0x00});
  EXPECT_EQ(event.Name, "");
  EXPECT_EQ(event.Trigger, TZetCommonEventItem::kCalled);
  EXPECT_FALSE(event.UseSwitch);
  EXPECT_EQ(event.SwitchId, 1);
  ASSERT_EQ(event.Script.Count(), 1);
  EXPECT_EQ(event.Script.Line(0).Code, 0);
  EXPECT_EQ(event.Script.Line(0).ParamCount(), 0);
  // Trigger is always written; the script size and block of the end line too.
  EXPECT_EQ(SaveBytes(event), (Bytes{0x0B, 0x01, 0x05, 0x15, 0x01, 0x04, 0x16, 0x04, 0, 0, 0, 0, 0x00}));

  // "Rain": parallel while switch 7 is on; shows "Hola", then ends.
  const Bytes small = {0x01, 0x04, 'R', 'a', 'i', 'n',
                       0x0B, 0x01, 0x04,
                       0x0C, 0x01, 0x01,
                       0x0D, 0x01, 0x07,
                       0x15, 0x01, 0x0D,
                       0x16, 0x0D, 0xCE, 0x7E, 0x00, 0x04, 'H', 'o', 'l', 'a', 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00};
  LoadBytes(event, small);
  EXPECT_EQ(event.Name, "Rain");
  EXPECT_EQ(event.Trigger, TZetCommonEventItem::kParallel);
  EXPECT_TRUE(event.UseSwitch);
  EXPECT_EQ(event.SwitchId, 7);
  ASSERT_EQ(event.Script.Count(), 2);
  EXPECT_EQ(event.Script.Line(0).Code, 10110);
  EXPECT_EQ(event.Script.Line(0).Text, "Hola");
  EXPECT_EQ(SaveBytes(event), small);

  // Edits of the decoded script reach the stored block on save.
  event.Script.Line(0).Text = "Hi";
  TZetCommonEventItem copy(2);
  copy.Assign(event);
  EXPECT_EQ(copy.Script.Line(0).Text, "Hi");
  EXPECT_EQ(copy.ScriptSize, 11);
  EXPECT_EQ(copy.Name, "Rain");
}

TEST(ZetCommonEventTest, LookupsAndDamagedRecords) {
  TZetCommonEvent events;
  events.Resize(2);
  GlobalScope<TZetCommonEvent> g(ZetCommonEvent, &events);
  EXPECT_EQ(TZetCommonEvent::GetByID(2), events.ItemByIndex(1));
  EXPECT_EQ(TZetCommonEvent::GetByIndex(0)->ID, 1);
  ExpectMissing("ID 3", [] { TZetCommonEvent::GetByID(3); }, strings::kMissingCommonEvent);
  ExpectMissing("ID 0", [] { TZetCommonEvent::GetByID(0); }, strings::kMissingCommonEvent);
  ExpectMissing("position 2", [] { TZetCommonEvent::GetByIndex(2); }, strings::kMissingCommonEvent);
  ExpectMissing("position -1", [] { TZetCommonEvent::GetByIndex(-1); }, strings::kMissingCommonEvent);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"record ends inside the name", {0x01, 0x01, 0x04, 'R', 'a'}},
      {"record ends without its end mark", {0x0B, 0x01, 0x04}},
      {"script block ends inside a line", {0x16, 0x03, 0x01, 0x00, 0x05, 0x00}},
      {"script with a huge parameter count", {0x16, 0x07, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
  };
  for (const auto& c : cases) {
    TZetCommonEventItem event(1);
    EXPECT_THROW(LoadBytes(event, c.bytes), EReadError) << c.what;
  }
}

}  // namespace
}  // namespace kestrel
