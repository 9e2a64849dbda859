// The vocabulary record: every word of the game that its designer may change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/Catalog.h"

namespace kestrel {

// The eleven phrases of one kind of shop.
class TZetVocabularyShop {
 public:
  static constexpr int kTermCount = 11;

  // Empties every phrase.
  void Clear();
  // The phrase at index 0..10 (in the order of the members below); null otherwise.
  std::string* Term(int index);

  std::string Greeting;       // first line when the shop opens
  std::string GreetingAgain;  // first line when the choice comes back after a deal
  std::string BuyCommand;
  std::string SellCommand;
  std::string LeaveCommand;
  std::string BuyWhat;        // prompt of the buy list
  std::string BuyHowMany;     // prompt of the buy quantity
  std::string Bought;         // line after buying
  std::string SellWhat;       // prompt of the sell list
  std::string SellHowMany;    // prompt of the sell quantity
  std::string Sold;           // line after selling
};

// The five phrases of one kind of inn.
class TZetVocabularyInn {
 public:
  static constexpr int kTermCount = 5;

  // Empties every phrase.
  void Clear();
  // The phrase at index 0..4 (in the order of the members below); null otherwise.
  std::string* Term(int index);

  std::string GreetingBefore;  // text before the price
  std::string GreetingAfter;   // text after the price and the currency
  std::string Question;        // optional second line
  std::string Stay;            // accept choice
  std::string Leave;           // refuse choice
};

// The vocabulary record: messages, command and parameter names, the currency,
// title and menu commands, save prompts, three shop and two inn phrase sets.
class TZetVocabulary : public TCatalogBaseItem {
 public:
  static constexpr int kShopSetCount = 3;
  static constexpr int kInnSetCount = 2;
  // Chunks 11..35 are kept but not shown.
  static constexpr int kFirstReservedTerm = 11;
  static constexpr int kReservedTermCount = 25;

  TZetVocabulary() { Clear(); }

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Empties every term and every phrase set.
  void Clear() override;

  // Shop phrase set 0, 1 or 2; null for any other kind.
  TZetVocabularyShop* ShopSet(int kind);
  const TZetVocabularyShop* ShopSet(int kind) const;
  // Inn phrase set 0 or 1; null for any other kind.
  TZetVocabularyInn* InnSet(int kind);
  const TZetVocabularyInn* InnSet(int kind) const;

  std::string FirstStrike;
  std::string EscapeFailed;
  std::string Victory;
  std::string Defeat;
  std::string ExpGained;
  std::string GoldFoundBefore;
  std::string GoldFoundAfter;
  std::string ItemFound;
  std::array<std::string, kReservedTermCount> ReservedTerms;  // chunks 11..35, stored only
  std::string LevelUp;
  std::string SkillLearned;
  std::string BattleStart;  // shown at the start of every battle when not empty
  std::string Miss;
  std::array<TZetVocabularyShop, kShopSetCount> Shops;
  std::array<TZetVocabularyInn, kInnSetCount> Inns;
  std::string Possessed;
  std::string Equipped;
  std::string Currency;
  std::string Fight;
  std::string Auto;
  std::string Escape;
  std::string ReservedTerm104;  // stored only
  std::string ReservedTerm105;  // stored only
  std::string ItemCommand;
  std::string SkillCommand;
  std::string EquipCommand;
  std::string SaveCommand;
  std::string EndGameCommand;
  std::string NewGame;
  std::string Continue;
  std::string Shutdown;
  std::string StatusCommand;
  std::string RowCommand;
  std::string OrderCommand;
  std::string WaitOn;
  std::string WaitOff;
  std::string Level;
  std::string Hp;
  std::string Sp;
  std::string NormalCondition;
  std::string Exp;
  std::string LevelShort;
  std::string HpShort;
  std::string SpShort;
  std::string SpCost;
  std::string Attack;
  std::string Defense;
  std::string Spirit;
  std::string Agility;
  std::string Weapon;
  std::string Shield;
  std::string Armor;
  std::string Helmet;
  std::string Accessory;
  std::string SavePrompt;
  std::string LoadPrompt;
  std::string File;
  std::string EndGameQuestion;
  std::string Yes;
  std::string No;

 private:
  // The term stored under chunk `id`, or null when the record has no such chunk.
  std::string* TermOfChunk(int id);
};

// The database's vocabulary record, created by the database.
extern TZetVocabulary* ZetVocabulary;

}  // namespace kestrel
