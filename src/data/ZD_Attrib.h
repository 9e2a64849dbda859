// Attribute records of the database: elements and weapon types.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

namespace kestrel {

// One attribute: its kind and its damage rate for each resistance rank.
class TZetAttribItem : public TCatalogItem {
 public:
  explicit TZetAttribItem(int32_t id = 0);

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Sets the table defaults.
  void Clear() override;

  // The damage rate in percent for rank 0..4 (A..E); 0 for any other rank.
  int32_t Rate(int32_t rank) const;

  uint8_t Kind = 0;  // chunk 2: 0 physical (weapon) attribute, 1 magical attribute
  int32_t RankRates[5] = {300, 200, 100, 50, 0};  // chunks 11..15: percent for ranks A..E
};

// The list of all attributes, one global owned by the database.
class TZetAttrib : public TCatalogOf<TZetAttribItem> {
 public:
  // The attribute with this ID from the global list; raises the missing-attribute message.
  static TZetAttribItem* GetByID(int32_t id);
};

extern TZetAttrib* ZetAttrib;

}  // namespace kestrel
