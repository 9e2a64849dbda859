/*
 * Field table, defaults and rank-rate lookup for attribute records, with ID lookup through the
 * global list.
 */
#include "data/ZD_Attrib.h"

#include "data/ErrorMessage.h"

namespace kestrel {

TZetAttrib* ZetAttrib = nullptr;

namespace {
// Defaults for ranks A..E, shared by DefineField and Clear so both give the same values.
constexpr int32_t kDefaultRankRates[5] = {300, 200, 100, 50, 0};
}  // namespace

TZetAttribItem::TZetAttribItem(int32_t id) : TCatalogItem(id) { TZetAttribItem::Clear(); }

void TZetAttribItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineBlock(&Kind, 1); break;
    case 11: case 12: case 13: case 14: case 15:
      // Chunks 11..15 index RankRates 0..4; chunk 13, for example, gets the default 100.
      data.DefineInteger(&RankRates[id - 11], kDefaultRankRates[id - 11]);
      break;
    default: break;
  }
}

void TZetAttribItem::Clear() {
  Name.clear();
  Kind = 0;
  for (int i = 0; i < 5; ++i) RankRates[i] = kDefaultRankRates[i];
}

int32_t TZetAttribItem::Rate(int32_t rank) const {
  // Out-of-range ranks give 0 rather than reading past the array.
  if (rank < 0 || rank > 4) return 0;
  return RankRates[rank];
}

TZetAttribItem* TZetAttrib::GetByID(int32_t id) {
  return RequireRecord(ZetAttrib ? ZetAttrib->Find(id) : nullptr, strings::kMissingAttribute);
}

}  // namespace kestrel
