/*
 * Defines the world links and the default FaceDown, which does nothing while the party has no
 * character.
 */
#include "world/ZGD_World.h"

#include "world/ZGD_Character.h"

namespace kestrel {

TZetgWorldLinks ZetgWorld;

void TZetgPartyLink::FaceDown() {
  if (TZetgCharacter* character = Character()) character->SetDirection(TZetgCharacter::kDown);
}

}  // namespace kestrel
