/*
 * Maps each numbered chunk of the vocabulary record to the string member that holds it, so
 * DefineField can give the catalog the right string for any chunk id. TermOfChunk tries the
 * reserved range 11..35 first. It then tries the three shop and two inn phrase sets, each a run of
 * chunks from a base id indexed through member-pointer tables, and last a list of single terms.
 * Clear walks the same tables, and ShopSet and InnSet give bounds-checked access to the sets.
 */
#include "data/ZD_Vocabulary.h"

namespace kestrel {

TZetVocabulary* ZetVocabulary = nullptr;

namespace {

// Index i of Term is the member at position i here, and chunk base+i fills it, so reordering this
// table changes which chunk lands in which phrase.
constexpr std::string TZetVocabularyShop::*kShopTerms[TZetVocabularyShop::kTermCount] = {
    &TZetVocabularyShop::Greeting,   &TZetVocabularyShop::GreetingAgain, &TZetVocabularyShop::BuyCommand,
    &TZetVocabularyShop::SellCommand, &TZetVocabularyShop::LeaveCommand, &TZetVocabularyShop::BuyWhat,
    &TZetVocabularyShop::BuyHowMany, &TZetVocabularyShop::Bought,        &TZetVocabularyShop::SellWhat,
    &TZetVocabularyShop::SellHowMany, &TZetVocabularyShop::Sold,
};

constexpr std::string TZetVocabularyInn::*kInnTerms[TZetVocabularyInn::kTermCount] = {
    &TZetVocabularyInn::GreetingBefore, &TZetVocabularyInn::GreetingAfter, &TZetVocabularyInn::Question,
    &TZetVocabularyInn::Stay,           &TZetVocabularyInn::Leave,
};

// First chunk of each shop and inn phrase set.
constexpr int kShopBase[TZetVocabulary::kShopSetCount] = {41, 54, 67};
// Shop sets span chunks 41..51, 54..64 and 67..77, and inn sets 80..84 and 85..89. None overlaps
// the reserved range or kTermChunks, because TermOfChunk returns the first match.
constexpr int kInnBase[TZetVocabulary::kInnSetCount] = {80, 85};

// The single terms of the record by chunk id.
struct TermChunk {
  int id;
  std::string TZetVocabulary::*term;
};

// Searched linearly by id. An id that is absent here and outside the set and reserved ranges, such
// as 1, 3 or 52, has no term and is skipped by DefineField.
constexpr TermChunk kTermChunks[] = {
    {2, &TZetVocabulary::FirstStrike},       {4, &TZetVocabulary::EscapeFailed},
    {5, &TZetVocabulary::Victory},           {6, &TZetVocabulary::Defeat},
    {7, &TZetVocabulary::ExpGained},         {8, &TZetVocabulary::GoldFoundBefore},
    {9, &TZetVocabulary::GoldFoundAfter},    {10, &TZetVocabulary::ItemFound},
    {36, &TZetVocabulary::LevelUp},          {37, &TZetVocabulary::SkillLearned},
    {38, &TZetVocabulary::BattleStart},      {39, &TZetVocabulary::Miss},
    {92, &TZetVocabulary::Possessed},        {93, &TZetVocabulary::Equipped},
    {95, &TZetVocabulary::Currency},         {101, &TZetVocabulary::Fight},
    {102, &TZetVocabulary::Auto},            {103, &TZetVocabulary::Escape},
    {104, &TZetVocabulary::ReservedTerm104}, {105, &TZetVocabulary::ReservedTerm105},
    {106, &TZetVocabulary::ItemCommand},     {107, &TZetVocabulary::SkillCommand},
    {108, &TZetVocabulary::EquipCommand},    {110, &TZetVocabulary::SaveCommand},
    {112, &TZetVocabulary::EndGameCommand},  {114, &TZetVocabulary::NewGame},
    {115, &TZetVocabulary::Continue},        {117, &TZetVocabulary::Shutdown},
    {118, &TZetVocabulary::StatusCommand},   {119, &TZetVocabulary::RowCommand},
    {120, &TZetVocabulary::OrderCommand},    {121, &TZetVocabulary::WaitOn},
    {122, &TZetVocabulary::WaitOff},         {123, &TZetVocabulary::Level},
    {124, &TZetVocabulary::Hp},              {125, &TZetVocabulary::Sp},
    {126, &TZetVocabulary::NormalCondition}, {127, &TZetVocabulary::Exp},
    {128, &TZetVocabulary::LevelShort},      {129, &TZetVocabulary::HpShort},
    {130, &TZetVocabulary::SpShort},         {131, &TZetVocabulary::SpCost},
    {132, &TZetVocabulary::Attack},          {133, &TZetVocabulary::Defense},
    {134, &TZetVocabulary::Spirit},          {135, &TZetVocabulary::Agility},
    {136, &TZetVocabulary::Weapon},          {137, &TZetVocabulary::Shield},
    {138, &TZetVocabulary::Armor},           {139, &TZetVocabulary::Helmet},
    {140, &TZetVocabulary::Accessory},       {146, &TZetVocabulary::SavePrompt},
    {147, &TZetVocabulary::LoadPrompt},      {148, &TZetVocabulary::File},
    {151, &TZetVocabulary::EndGameQuestion}, {152, &TZetVocabulary::Yes},
    {153, &TZetVocabulary::No},
};

}  // namespace

// --- TZetVocabularyShop

void TZetVocabularyShop::Clear() {
  for (auto term : kShopTerms) (this->*term).clear();
}

std::string* TZetVocabularyShop::Term(int index) {
  // Out-of-range indexes return null rather than failing, which lets TermOfChunk probe every set
  // with id minus base and move on when the id belongs elsewhere.
  if (index < 0 || index >= kTermCount) return nullptr;
  return &(this->*kShopTerms[index]);
}

// --- TZetVocabularyInn

void TZetVocabularyInn::Clear() {
  for (auto term : kInnTerms) (this->*term).clear();
}

std::string* TZetVocabularyInn::Term(int index) {
  if (index < 0 || index >= kTermCount) return nullptr;
  return &(this->*kInnTerms[index]);
}

// --- TZetVocabulary

std::string* TZetVocabulary::TermOfChunk(int id) {
  if (id >= kFirstReservedTerm && id < kFirstReservedTerm + kReservedTermCount)
    return &ReservedTerms[static_cast<size_t>(id - kFirstReservedTerm)];
  // Example: chunk 60 gives 19 for set 0 (null), then 6 for set 1, which is BuyHowMany of
  // Shops[1].
  for (int set = 0; set < kShopSetCount; ++set) {
    if (std::string* term = Shops[static_cast<size_t>(set)].Term(id - kShopBase[set])) return term;
  }
  // Chunk 86 misses every shop set and gives index 1 of Inns[1], its GreetingAfter.
  for (int set = 0; set < kInnSetCount; ++set) {
    if (std::string* term = Inns[static_cast<size_t>(set)].Term(id - kInnBase[set])) return term;
  }
  for (const TermChunk& chunk : kTermChunks) {
    if (chunk.id == id) return &(this->*chunk.term);
  }
  return nullptr;
}

// Chunks that TermOfChunk cannot place are ignored, so unknown ids neither fail nor store
// anything.
void TZetVocabulary::DefineField(int id, TCatalogVarData& data, bool) {
  // Every term is written, empty ones too.
  if (std::string* term = TermOfChunk(id)) data.DefineString(term, false);
}

// Covers the same members as TermOfChunk, so every chunk-backed string is emptied; the constructor
// calls it too.
void TZetVocabulary::Clear() {
  for (const TermChunk& chunk : kTermChunks) (this->*chunk.term).clear();
  for (std::string& term : ReservedTerms) term.clear();
  for (TZetVocabularyShop& shop : Shops) shop.Clear();
  for (TZetVocabularyInn& inn : Inns) inn.Clear();
}

TZetVocabularyShop* TZetVocabulary::ShopSet(int kind) {
  // Kinds outside 0..2 give null instead of indexing past the array.
  if (kind < 0 || kind >= kShopSetCount) return nullptr;
  return &Shops[static_cast<size_t>(kind)];
}

const TZetVocabularyShop* TZetVocabulary::ShopSet(int kind) const {
  // The const overload reuses the non-const body through const_cast; that body only returns a
  // pointer and changes nothing.
  return const_cast<TZetVocabulary*>(this)->ShopSet(kind);
}

TZetVocabularyInn* TZetVocabulary::InnSet(int kind) {
  if (kind < 0 || kind >= kInnSetCount) return nullptr;
  return &Inns[static_cast<size_t>(kind)];
}

const TZetVocabularyInn* TZetVocabulary::InnSet(int kind) const {
  return const_cast<TZetVocabulary*>(this)->InnSet(kind);
}

}  // namespace kestrel
