// Feeds arbitrary bytes to the monster, troop, battle animation, battle-pose
// set and battle settings readers; the first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "data/ErrorMessage.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Battle.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"

namespace {

using namespace kestrel;

// Loads `object` from the bytes, then saves it again; read errors are expected.
void LoadAndSave(TCatalogStreamObject& object, const uint8_t* data, size_t size) {
  try {
    TByteStream in(data, size);
    object.LoadFromStream(in);
    TMemoryStream out;
    object.SaveToStream(out);
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0] % 5;
  ++data;
  --size;
  switch (pick) {
    case 0: {
      TZetMonster list;
      LoadAndSave(list, data, size);
      break;
    }
    case 1: {
      TZetMonGroup list;
      LoadAndSave(list, data, size);
      break;
    }
    case 2: {
      // Twice, so the second load meets the kept raw records.
      TZetAnimation list;
      LoadAndSave(list, data, size);
      LoadAndSave(list, data, size);
      break;
    }
    case 3: {
      TZetAnimation2 list;
      LoadAndSave(list, data, size);
      break;
    }
    default: {
      TZetBattle battle;
      LoadAndSave(battle, data, size);
      for (int c = 0; c <= 4; ++c) {
        const int n = battle.Commands.Count();
        TZetBattle::HeroScreenX(c, battle.Layout, 0, n, battle.WindowStyle, 24);
        TZetBattle::MonsterScreenY(c, battle.Layout, 0, n, battle.DefeatX);
      }
      break;
    }
  }
  return 0;
}
