#include "scenes/ZS_Menu.h"

namespace kestrel {

TZetMenuScene* MenuScene = nullptr;

}  // namespace kestrel
