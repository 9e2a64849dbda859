#include "scenes/ZS_Field.h"

namespace kestrel {

TZetFieldScene* FieldScene = nullptr;

}  // namespace kestrel
