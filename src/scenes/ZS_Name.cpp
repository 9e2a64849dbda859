#include "scenes/ZS_Name.h"

namespace kestrel {

TZetNameScene* NameScene = nullptr;

}  // namespace kestrel
