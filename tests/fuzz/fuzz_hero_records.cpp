// Feeds arbitrary bytes to the hero, class, item, skill, condition, attribute
// and terrain list readers. The first byte picks the list; a list that loads
// must save, reload and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/ErrorMessage.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"

namespace {

using namespace kestrel;

template <typename TList>
void RoundTrip(const uint8_t* data, size_t size) {
  TList list;
  try {
    TByteStream input(data, size);
    list.LoadFromStream(input);
  } catch (const EReadError&) {
    if (list.Count() != 0) std::abort();  // a failed load leaves the list empty
    return;
  }
  TMemoryStream first;
  list.SaveToStream(first);
  first.SetPosition(0);
  TList reread;
  reread.LoadFromStream(first);
  TMemoryStream second;
  reread.SaveToStream(second);
  if (second.Data() != first.Data()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  switch (data[0] % 7) {
    case 0: RoundTrip<TZetPlayer>(body, bodySize); break;
    case 1: RoundTrip<TZetJob>(body, bodySize); break;
    case 2: RoundTrip<TZetItem>(body, bodySize); break;
    case 3: RoundTrip<TZetSkill>(body, bodySize); break;
    case 4: RoundTrip<TZetStatus>(body, bodySize); break;
    case 5: RoundTrip<TZetAttrib>(body, bodySize); break;
    default: RoundTrip<TZetGround>(body, bodySize); break;
  }
  return 0;
}
