#include "scenes/ZS_SaveFile.h"

namespace kestrel {

TZetSaveFileScene* SaveFileScene = nullptr;

}  // namespace kestrel
