#include "scenes/ZS_Shop.h"

namespace kestrel {

TZetShopScene* ShopScene = nullptr;

}  // namespace kestrel
