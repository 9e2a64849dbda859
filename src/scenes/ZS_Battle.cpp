#include "scenes/ZS_Battle.h"

namespace kestrel {

TZetBattleScene* BattleScene = nullptr;

}  // namespace kestrel
