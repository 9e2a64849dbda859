#include "scenes/ZS_Debug.h"

namespace kestrel {

TZetDebugScene* DebugScene = nullptr;

}  // namespace kestrel
