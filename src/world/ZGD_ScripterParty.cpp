// The event commands that change the basic game state: message options and
// face, switches, variables, timers, gold, items, party members and the
// per-hero commands.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "audio/Cadenza.h"
#include "data/ErrorMessage.h"
#include "data/GameRandom.h"
#include "data/ZD_Item.h"
#include "world/ZGD_Character.h"
#include "world/ZGD_Event.h"
#include "world/ZGD_Map.h"
#include "world/ZGD_Monster.h"
#include "world/ZGD_PartyInfo.h"
#include "world/ZGD_Player.h"
#include "world/ZGD_ScripterCommands.h"
#include "world/ZGD_System.h"

namespace kestrel {

namespace {

// Every variable result is clamped to this range after its operation.
constexpr int64_t kVariableMin = -9999999;
constexpr int64_t kVariableMax = 9999999;
constexpr int32_t kReadySlots = 4;
constexpr int32_t kBattleScene = 2;
constexpr int32_t kFieldScene = 0;

TZetgSystem& System() {
  if (ZetgSystem == nullptr) throw Exception("The game state does not exist");
  return *ZetgSystem;
}

TZetgPartyInfo& PartyInfo() {
  if (ZetgPartyInfo == nullptr) throw Exception("The party does not exist");
  return *ZetgPartyInfo;
}

// An operand pair: kind 0 the value, kind 1 the variable it names, else 0.
int32_t Operand(int32_t kind, int32_t value) {
  if (kind == 0) return value;
  if (kind == 1) return System().GetVariable(value);
  return 0;
}

// The ids a switch or variable command targets, capped to the arrays' limit
// so that one line cannot loop over billions of ids.
struct TIdRange {
  int32_t first = 0;
  // Last below first makes a default range empty.
  int32_t last = -1;
};

TIdRange TargetRange(const TZetEventScriptLine& line, int32_t limit) {
  TIdRange r;
  // Param(0) picks the mode: 1 is the range Param(1)..Param(2), 2 is the single id held in
  // variable Param(1), and anything else is the single id Param(1).
  switch (line.Param(0)) {
    case 1: r = {line.Param(1), line.Param(2)}; break;
    case 2: r.first = r.last = System().GetVariable(line.Param(1)); break;
    default: r.first = r.last = line.Param(1); break;
  }
  // Example: 0..20000 with a limit of 5000 becomes 1..5000; an inverted range such as 10..5 stays
  // empty and the loop does not run.
  r.first = std::max(r.first, 1);
  r.last = std::min(r.last, limit);
  return r;
}

// --- Messages

void CmdMessageOptions(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgSystem& s = System();
  s.MessageTransparent = line.Param(0);
  s.MessagePosition = line.Param(1);
  s.MessageAutoPosition = line.Param(2) != 0;
  s.MoveDuringScripts = line.Param(3) != 0;
}

void CmdChangeFace(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgSystem& s = System();
  s.FaceName = line.Text;
  s.FaceIndex = line.Param(0);
  s.FaceRight = line.Param(1);
  s.FaceMirrored = line.Param(2) != 0;
  s.LoadFace();
}

// --- Switches and variables

void CmdControlSwitches(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  const int32_t op = line.Param(3);
  // Op 0 sets, 1 clears and 2 toggles; any other op changes nothing, but the pages are still
  // refreshed.
  if (op >= 0 && op <= 2) {
    TZetgSystem& s = System();
    const TIdRange r = TargetRange(line, TZetgSystem::kMaxSwitchId);
    // Counted in 64 bits, so stepping past last cannot overflow even when last is the 32-bit
    // maximum.
    for (int64_t id = r.first; id <= r.last; ++id) {
      const auto i = static_cast<int32_t>(id);
      const uint8_t value = op == 0 ? 1 : op == 1 ? 0 : (s.GetSwitch(i) != 0 ? 0 : 1);
      s.SetSwitch(i, value);
    }
  }
  RefreshPagesAfterCommand();
}

// Codes 0–9 read level, exp, HP, SP, the maxima and the four stats; 10–14 read equipment slots
// 0–4; any other code gives 0.
int32_t HeroValue(int32_t heroId, int32_t what) {
  if (ZetgPlayer == nullptr) RaiseStr(strings::kMissingHero);
  const TZetgPlayerItem& hero = ZetgPlayer->FindById(heroId);
  switch (what) {
    case 0: return hero.Level();
    case 1: return hero.Exp();
    case 2: return hero.Hp;
    case 3: return hero.Sp;
    case 4: return hero.GetMaxHp();
    case 5: return hero.GetMaxSp();
    case 6: return hero.GetAtk();
    case 7: return hero.GetDef();
    case 8: return hero.GetSpi();
    case 9: return hero.GetAgi();
    default:
      if (what >= 10 && what <= 14) return hero.EquipmentAt(what - 10);
      return 0;
  }
}

int32_t CharacterValue(TZetgBaseScripter& scripter, const TZetgScriptData& frame, int32_t id, int32_t what) {
  // Facing & 3 indexes the table, so facing 1 (right) yields 6 and facing 3 (left) yields 4.
  static constexpr std::array<int32_t, 4> kDirectionNumbers = {8, 6, 2, 4};  // up, right, down, left
  const TZetgCharacter* c = scripter.GetCharacter(id, frame);
  // An id that resolves to no character yields 0 instead of raising.
  if (c == nullptr) return 0;
  switch (what) {
    case 0: return c->MapId();
    case 1: return c->X();
    case 2: return c->Y();
    case 3: return kDirectionNumbers[c->Facing & 3u];
    case 4: return c->ScreenX();
    case 5: return c->ScreenY();
    default: return 0;
  }
}

int32_t GameValue(int32_t what) {
  switch (what) {
    case 0: return PartyInfo().Gold;
    case 1: return PartyInfo().Timer1Seconds();
    case 2: return PartyInfo().MemberCount();
    case 3: return System().SaveCount;
    case 4: return PartyInfo().Battles;
    case 5: return PartyInfo().Victories;
    case 6: return PartyInfo().Defeats;
    case 7: return PartyInfo().Escapes;
    case 8: return CadenzaGetMusicPosition();
    case 9: return PartyInfo().Timer2Seconds();
    default: return 0;
  }
}

int32_t MonsterValue(int32_t index, int32_t what) {
  if (ZetgMonster == nullptr) throw Exception("No troop is set up");
  const TZetgMonsterItem& m = ZetgMonster->ItemAt(index);
  switch (what) {
    case 0: return m.Hp;
    case 1: return m.Sp;
    case 2: return m.GetMaxHp();
    case 3: return m.GetMaxSp();
    case 4: return m.GetAtk();
    case 5: return m.GetDef();
    case 6: return m.GetSpi();
    case 7: return m.GetAgi();
    default: return 0;
  }
}

// A random integer between two bounds in either order; the span is computed
// in 64 bits and a span beyond the generator's reach is cut to it.
int64_t RandomBetween(int32_t a, int32_t b) {
  const int64_t lo = std::min(a, b);
  // Example: a=5, b=2 gives lo 2 and span 4, so Random(4) is added to 2. The full 32-bit range
  // spans 2^32, which is cut to the 32-bit maximum.
  const int64_t span = int64_t{std::max(a, b)} - lo + 1;
  const auto n = static_cast<int32_t>(std::min<int64_t>(span, std::numeric_limits<int32_t>::max()));
  return lo + Random(n);
}

int64_t VariableOperand(TZetgBaseScripter& scripter, const TZetgScriptData& frame, const TZetEventScriptLine& line) {
  const int32_t a = line.Param(5);
  const int32_t b = line.Param(6);
  switch (line.Param(4)) {
    case 0: return a;
    case 1: return System().GetVariable(a);
    // Indirect: reads the variable whose id is stored in variable a.
    case 2: return System().GetVariable(System().GetVariable(a));
    case 3: return RandomBetween(a, b);
    case 4:
      // b picks between the count held (0) and the count equipped (1); other values give 0.
      if (b == 0) return PartyInfo().ItemCount(a);
      if (b == 1) return PartyInfo().EquippedCount(a);
      return 0;
    case 5: return HeroValue(a, b);
    case 6: return CharacterValue(scripter, frame, a, b);
    case 7: return GameValue(a);
    case 8: return MonsterValue(a, b);
    default: return 0;
  }
}

void CmdControlVariables(TZetgBaseScripter& scripter, TZetgScriptData& frame, const TZetEventScriptLine& line) {
  TZetgSystem& s = System();
  const int32_t op = line.Param(3);
  const TIdRange r = TargetRange(line, TZetgSystem::kMaxVariableId);
  for (int64_t id = r.first; id <= r.last; ++id) {
    const auto i = static_cast<int32_t>(id);
    // Evaluated once per target id, so a random operand draws anew for each variable. A variable
    // operand also sees values written by earlier iterations of this same loop.
    int64_t operand = VariableOperand(scripter, frame, line);
    const int64_t value = s.GetVariable(i);
    // Division and modulo by zero are turned into operations by 1: x / 0 leaves x, and x % 0 gives
    // 0.
    if ((op == 4 || op == 5) && operand == 0) operand = 1;
    int64_t result = value;
    switch (op) {
      case 0: result = operand; break;
      case 1: result = value + operand; break;
      case 2: result = value - operand; break;
      case 3: result = value * operand; break;  // both within 32 bits: no 64-bit overflow
      // Truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
      case 4: result = value / operand; break;
      case 5: result = value % operand; break;
      default: break;
    }
    // Example: 9,999,000 + 5,000 = 10,004,000 is stored as 9,999,999. An unknown op keeps the old
    // value, still clamped.
    s.SetVariable(i, static_cast<int32_t>(std::clamp(result, kVariableMin, kVariableMax)));
  }
  RefreshPagesAfterCommand();
}

// --- Timers, gold, items

void CmdTimer(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  TZetgPartyInfo& party = PartyInfo();
  // Param(5) equal to 0 selects timer 0, and any other value selects timer 1.
  const int32_t timer = line.Param(5) == 0 ? 0 : 1;
  switch (line.Param(0)) {
    case 0: party.SetTimer(timer, Operand(line.Param(1), line.Param(2))); break;
    case 1: party.StartTimer(timer, line.Param(3) != 0, line.Param(4) != 0); break;
    case 2: party.StopTimer(timer); break;
    default: break;
  }
  RefreshPagesAfterCommand();
}

void CmdChangeGold(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(1), line.Param(2));
  // Modes other than 0 (add) and 1 (subtract) do nothing; unlike items, gold changes do not
  // refresh the pages.
  if (line.Param(0) == 0)
    PartyInfo().AddGold(amount);
  else if (line.Param(0) == 1)
    PartyInfo().SubGold(amount);
}

void CmdChangeItems(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  const int32_t item = Operand(line.Param(1), line.Param(2));
  const int32_t count = Operand(line.Param(3), line.Param(4));
  if (line.Param(0) == 0)
    PartyInfo().AddItem(item, count);
  else if (line.Param(0) == 1)
    PartyInfo().RemoveItem(item, count);
  RefreshPagesAfterCommand();
}

// --- Party members

void CmdChangeParty(TZetgBaseScripter&, TZetgScriptData&, const TZetEventScriptLine& line) {
  // Only adding (0) and removing (1) are handled; other modes return before any state is read.
  if (line.Param(0) != 0 && line.Param(0) != 1) return;
  TZetgPartyInfo& party = PartyInfo();
  TZetgBattleParty* battle = ZetgWorld.BattleParty;
  // 1. The heroes the battle's ready queue points to.
  std::array<int32_t, kReadySlots> readyHeroes;
  readyHeroes.fill(-1);
  if (battle != nullptr) {
    for (int32_t slot = 0; slot < kReadySlots; ++slot) {
      const int32_t position = battle->GetReadyQueueEntry(slot);
      if (position >= 0 && position < party.MemberCount()) readyHeroes[static_cast<size_t>(slot)] = party.MemberId(position);
    }
  }
  const int32_t before = party.MemberCount();
  // Captured before the change, since the game-over check below could alter the scene.
  const bool inBattle = System().SceneId == kBattleScene;
  // 2.
  const int32_t heroId = Operand(line.Param(1), line.Param(2));
  if (line.Param(0) == 0) {
    party.AddMember(heroId);
    // Only an addition asks the battle to lay out the party again; removals are handled in step 4.
    if (inBattle && battle != nullptr) battle->RelayoutParty();
  } else {
    party.RemoveMember(heroId);
  }
  // 3.
  if (ZetgWorld.Party != nullptr) ZetgWorld.Party->RefreshGraphic();
  RefreshPagesAfterCommand();
  // On the field scene, a change such as removing the last member is checked for game over here.
  if (System().SceneId == kFieldScene && ZetgWorld.ScriptHost != nullptr) ZetgWorld.ScriptHost->GameOverCheck();
  // 4.
  if (!inBattle || battle == nullptr || party.MemberCount() >= before) return;
  int32_t next = 0;
  // Example: heroes A,B,C with queue positions [2,0,-1,-1] give ids [C,A]. Removing B leaves A,C,
  // so the queue becomes [1,0,-1,-1]; removing C instead gives [0,-1,-1,-1].
  for (int32_t heroInSlot : readyHeroes) {
    if (heroInSlot < 0) continue;
    for (int32_t position = 0; position < party.MemberCount(); ++position) {
      if (party.MemberId(position) != heroInSlot) continue;
      battle->SetReadyQueueEntry(next++, position);
      break;
    }
  }
  while (next < kReadySlots) battle->SetReadyQueueEntry(next++, -1);
  // Called only after the queue again refers to valid positions.
  battle->PartyShrank();
}

// --- Per-hero commands

void ChangeExp(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(3), line.Param(4));
  if (line.Param(2) == 0)
    hero.AddExp(amount, line.Param(5) != 0);
  else if (line.Param(2) == 1)
    hero.SubExp(amount);
}

void ChangeLevel(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(3), line.Param(4));
  if (line.Param(2) == 0)
    hero.LevelUpBy(amount, line.Param(5) != 0);
  else if (line.Param(2) == 1)
    hero.LevelDownBy(amount);
}

void ChangeParameter(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(4), line.Param(5));
  const int32_t kind = line.Param(3);
  // Only stat kinds 0–5 are accepted; any other kind is ignored.
  if (kind < 0 || kind > 5) return;
  if (line.Param(2) == 0)
    hero.AddStatMod(kind, amount);
  else if (line.Param(2) == 1)
    hero.SubStatMod(kind, amount);
}

void ChangeSkills(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t skill = Operand(line.Param(3), line.Param(4));
  if (line.Param(2) == 0)
    hero.LearnSkill(skill);
  else if (line.Param(2) == 1)
    hero.ForgetSkill(skill);
}

// Null when no item table exists or the id has no record.
const TZetItemItem* ItemRecord(int32_t id) { return ZetItem != nullptr ? ZetItem->Find(id) : nullptr; }

void ChangeEquipment(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  if (line.Param(2) == 0) {
    const int32_t itemId = Operand(line.Param(3), line.Param(4));
    const TZetItemItem* item = ItemRecord(itemId);
    // Equipping needs a record, so an unknown item id raises.
    if (item == nullptr) RaiseStr(strings::kMissingItem);
    int32_t slot = item->EquipSlot();
    // A one-handed weapon goes to slot 1 when the hero can hold two weapons, slot 0 is filled,
    // slot 1 is empty, and the held item is not two-handed; a held item with no record counts as
    // one-handed.
    if (item->IsWeapon() && hero.TwoWeapons && hero.EquipmentAt(0) != 0 && hero.EquipmentAt(1) == 0) {
      const TZetItemItem* held = ItemRecord(hero.EquipmentAt(0));
      if (!item->IsTwoHanded() && (held == nullptr || !held->IsTwoHanded())) slot = 1;
    }
    hero.Equip(slot, itemId);
  } else if (line.Param(2) == 1) {
    // Slot 5 stands for all five slots, 0–4.
    if (line.Param(3) == 5) {
      for (int32_t slot = 0; slot < 5; ++slot) hero.Unequip(slot);
    } else {
      hero.Unequip(line.Param(3));
    }
  } else {
    // An unknown mode returns before the battle graphics check.
    return;
  }
  // In battle, the hero's battle graphics are reloaded when slot 0 holds anything or slot 1 holds
  // a weapon.
  if (ZetgSystem != nullptr && ZetgSystem->SceneId == kBattleScene && ZetgWorld.BattleParty != nullptr) {
    const TZetItemItem* second = ItemRecord(hero.EquipmentAt(1));
    if (hero.EquipmentAt(0) != 0 || (second != nullptr && second->IsWeapon()))
      ZetgWorld.BattleParty->LoadBattleGraphics(hero);
  }
}

void ChangeHp(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(3), line.Param(4));
  if (line.Param(2) == 0)
    hero.Heal(amount);
  else if (line.Param(2) == 1)
    hero.ChangeHpByEvent(amount, line.Param(5) != 0);
}

void ChangeSp(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t amount = Operand(line.Param(3), line.Param(4));
  if (line.Param(2) == 0)
    hero.GainSp(amount);
  else if (line.Param(2) == 1)
    hero.LoseSp(amount);
}

void ChangeCondition(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  if (line.Param(2) == 0)
    hero.AddState(line.Param(3));
  else if (line.Param(2) == 1)
    hero.RemoveState(line.Param(3));
}

void FullHeal(TZetgPlayerItem& hero, const TZetEventScriptLine&) { hero.FullRecover(); }

// The damage of a simulated attack; never negative, so it never heals.
int32_t SimulatedDamage(const TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  // Each term is divided on its own. Example: p2=1000, p3=200 with def 100, p4=400 with spi 80
  // gives 1000 - 50 - 40 = 910.
  int64_t damage = int64_t{line.Param(2)} - int64_t{line.Param(3)} * hero.GetDef() / 400 -
                   int64_t{line.Param(4)} * hero.GetSpi() / 800;
  // The damage is a 32-bit value in the end: bounded first, damage * p5 stays within 64 bits.
  damage = std::clamp<int64_t>(damage, 0, std::numeric_limits<int32_t>::max());
  // Param(5) is a spread in tenths. Example: damage 910 with p5=3 gives d=273, so Random(274) is
  // added and 136 subtracted.
  if (line.Param(5) > 0) {
    const int64_t d = std::max<int64_t>(1, damage * line.Param(5) / 10);
    // Capped so the limit passed to Random stays within 32 bits.
    const auto n = static_cast<int32_t>(std::min<int64_t>(d + 1, std::numeric_limits<int32_t>::max()));
    damage = damage + Random(n) - d / 2;
  }
  // Clamped again because subtracting d/2 can push the damage below zero.
  return static_cast<int32_t>(std::clamp<int64_t>(damage, 0, std::numeric_limits<int32_t>::max()));
}

void SimulatedAttack(TZetgPlayerItem& hero, const TZetEventScriptLine& line) {
  const int32_t damage = SimulatedDamage(hero, line);
  // The variable is written before the hero takes the damage.
  if (line.Param(6) != 0) System().SetVariable(line.Param(7), damage);
  hero.Damage(damage, true);
}

// The pages are refreshed when the damage went into a variable.
void CmdSimulatedAttack(TZetgBaseScripter& scripter, TZetgScriptData&, const TZetEventScriptLine& line) {
  scripter.ForEachTargetActor(line, &SimulatedAttack, line.Param(6) != 0);
}

}  // namespace

// Indices are the command codes, in the same table that RegisterMessageCommands fills.
void RegisterPartyCommands(std::vector<TZetgCommandHandler>& table) {
  table[10120] = &CmdMessageOptions;
  table[10130] = &CmdChangeFace;
  table[10210] = &CmdControlSwitches;
  table[10220] = &CmdControlVariables;
  table[10230] = &CmdTimer;
  table[10310] = &CmdChangeGold;
  table[10320] = &CmdChangeItems;
  table[10330] = &CmdChangeParty;
  table[10410] = &PerHero<&ChangeExp>;
  table[10420] = &PerHero<&ChangeLevel>;
  table[10430] = &PerHero<&ChangeParameter>;
  table[10440] = &PerHero<&ChangeSkills>;
  table[10450] = &PerHero<&ChangeEquipment, true>;
  table[10460] = &PerHero<&ChangeHp>;
  table[10470] = &PerHero<&ChangeSp>;
  table[10480] = &PerHero<&ChangeCondition>;
  table[10490] = &PerHero<&FullHeal>;
  table[10500] = &CmdSimulatedAttack;
}

}  // namespace kestrel
