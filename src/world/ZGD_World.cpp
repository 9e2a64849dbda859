#include "world/ZGD_World.h"

namespace kestrel {

TZetgWorldLinks ZetgWorld;

}  // namespace kestrel
