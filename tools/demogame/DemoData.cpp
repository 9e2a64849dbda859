// The demo game's data, written through the project's own record classes:
// the database, the map tree and two maps (a town and a meadow).
#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "data/Catalog.h"
#include "data/DataBaseObj.h"
#include "data/ErrorMessage.h"
#include "data/StreamUtils.h"
#include "data/ZD_Animation.h"
#include "data/ZD_Attrib.h"
#include "data/ZD_Battle.h"
#include "data/ZD_BattleMyCharacter.h"
#include "data/ZD_ChipSet.h"
#include "data/ZD_CmnEvent.h"
#include "data/ZD_Ground.h"
#include "data/ZD_Item.h"
#include "data/ZD_Job.h"
#include "data/ZD_Map.h"
#include "data/ZD_MapTree.h"
#include "data/ZD_MonGroup.h"
#include "data/ZD_Monster.h"
#include "data/ZD_Player.h"
#include "data/ZD_Skill.h"
#include "data/ZD_Status.h"
#include "data/ZD_Switch.h"
#include "data/ZD_System.h"
#include "data/ZD_Variable.h"
#include "data/ZD_Vocabulary.h"

namespace kestrel::demo {

namespace {

// ---------------------------------------------------------------- helpers

std::string Bytes(const TMemoryStream& stream) { return std::string(stream.Data().begin(), stream.Data().end()); }

// Stores a fixed block under chunk `id` of a record whose class offers no
// setter for it: the record is written, the chunk is added before the end
// mark, and the record reads itself back.
void SetBlockChunk(TCatalogBaseItem& record, int32_t id, const std::vector<uint8_t>& block) {
  // Needs the record's stream to end in a single 0 end mark and its loader to accept chunk id with
  // this payload. The record is rebuilt from its own saved stream, so only what its SaveToStream
  // writes is carried over. Throws when the last byte is not 0, an empty stream included.
  TMemoryStream saved;
  record.SaveToStream(saved);
  std::vector<uint8_t> bytes = saved.Data();
  if (bytes.empty() || bytes.back() != 0) throw Exception("demogame: unexpected record stream end");
  // Drops the end mark so the new chunk lands inside the record.
  bytes.pop_back();
  TMemoryStream patched;
  patched.WriteBuffer(bytes.data(), bytes.size());
  // The chunk: packed id, packed byte length, the block itself, then a fresh 0 end mark.
  WritePackedInt(patched, id);
  WritePackedInt(patched, static_cast<int32_t>(block.size()));
  patched.WriteBuffer(block.data(), block.size());
  WritePackedInt(patched, 0);
  // Rewinds so the record reads from the first byte.
  patched.SetPosition(0);
  record.LoadFromStream(patched);
}

// The seven battle-command slots of a hero or class: commands 1..4, then empty.
std::vector<uint8_t> CommandBlock() {
  // -1 marks an empty slot; each value is stored as four little-endian bytes, so the block is 28
  // bytes long and -1 becomes FF FF FF FF.
  const int32_t commands[7] = {1, 2, 3, 4, -1, -1, -1};
  std::vector<uint8_t> block;
  for (int32_t command : commands)
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<uint8_t>((static_cast<uint32_t>(command) >> shift) & 0xFF));
  return block;
}

// Command codes of the event scripts. The closing codes only mark the end of a
// block; the player skips them.
namespace cmd {
// Branch and end codes are the opening code plus 10000, counting up: kBattle 10710 is followed by
// kVictory 20710 through kBattleEnd 20713, and kChoice, kShop and kInn follow the same pattern.
constexpr int32_t kMessage = 10110, kMessageMore = 20110, kChoice = 10140, kChoiceCase = 20140, kChoiceEnd = 20141;
constexpr int32_t kSwitches = 10210, kVariables = 10220, kItems = 10320;
constexpr int32_t kBattle = 10710, kVictory = 20710, kEscape = 20711, kDefeat = 20712, kBattleEnd = 20713;
constexpr int32_t kShop = 10720, kShopDeal = 20720, kShopNoDeal = 20721, kShopEnd = 20722;
constexpr int32_t kInn = 10730, kInnStay = 20730, kInnLeave = 20731, kInnEnd = 20732;
constexpr int32_t kTeleport = 10810;
constexpr int32_t kGold = 10310, kNameInput = 10740;
}  // namespace cmd

// An event script under construction; Apply ends it with the end line.
class TScript {
 public:
  // Appends one line and returns the builder, so calls chain. indent is the nesting depth: branch
  // lines share their opening line's indent, and the lines inside a branch go one deeper.
  TScript& Line(int32_t code, int32_t indent, const std::string& text = "", std::initializer_list<int32_t> params = {}) {
    TZetEventScriptLine line;
    line.Code = code;
    line.Indent = indent;
    line.Text = text;
    line.Params.assign(params.begin(), params.end());
    lines_.push_back(line);
    return *this;
  }
  // A message of one or more lines.
  TScript& Message(int32_t indent, std::initializer_list<std::string> texts) {
    // The first text uses kMessage and every later one kMessageMore, so one call makes one message
    // of several lines; an empty list adds nothing.
    int32_t code = cmd::kMessage;
    for (const std::string& text : texts) {
      Line(code, indent, text);
      code = cmd::kMessageMore;
    }
    return *this;
  }
  // Replaces whatever the list held; the default-constructed line appended last is the end line.
  // The builder itself is left unchanged and could be applied again.
  void Apply(TZetEventScriptList& script) const {
    script.Clear();
    for (const TZetEventScriptLine& line : lines_) script.Add(line);
    script.Add(TZetEventScriptLine{});
  }

 private:
  std::vector<TZetEventScriptLine> lines_;
};


// Sets up a music or a sound record.
void SetMusic(TZetMusic& music, const std::string& name) { music.Name = name; }
// Only Name is set; the record's other fields keep whatever they already held.
void SetSound(TZetSound& sound, const std::string& name) { sound.Name = name; }

// ---------------------------------------------------------------- tile ids

namespace tile {
// Lower-layer ids of ordinary tiles; FillTileSet addresses tile 5000 + n as passage index 18 + n.
constexpr uint16_t kGrass = 5000, kDirt = 5002, kCounter = 5010, kCobble = 5011;
constexpr uint16_t kWall = 5006, kRoof = 5007, kRidge = 5008, kBlueRoof = 5012;
constexpr uint16_t kFountain = 3000, kStarFlower = 3100;
// Autotile bases; TileOf adds a shape from kShapeOfBits, at most 46, so each base needs 47 ids,
// which the 50-id spacing leaves room for.
constexpr uint16_t kWater = 0, kMeadow = 4000, kPath = 4050, kHedge = 4100, kStoneWall = 4150, kSand = 4200;
// Upper-layer ids start at 10000; sprite indexes and the upper passage table use the id minus
// 10000, as the chest and the counter top show.
constexpr uint16_t kDoor = 10001, kChestClosed = 10002, kChestOpen = 10003, kTreeTop = 10004, kTrunk = 10005, kBarrel = 10007, kPot = 10008;
constexpr uint16_t kWindow = 10009, kFence = 10010, kFlowerPot = 10011, kLampTop = 10012, kLampPost = 10013;
constexpr uint16_t kShopSign = 10014, kInnSign = 10015;
// An empty upper tile that only carries the counter flag over the counters,
// so that the action key reaches the shopkeeper and the innkeeper across them.
constexpr uint16_t kCounterTop = 10017;
}  // namespace tile

// Autotile shape of each combination of differing neighbours (bits 0x01
// upper-left, 0x02 upper-right, 0x04 lower-right, 0x08 lower-left, 0x10 left,
// 0x20 above, 0x40 right, 0x80 below).
constexpr uint8_t kShapeOfBits[256] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 16, 17, 17, 18, 18, 19, 19, 16, 16, 17, 17,
    18, 18, 19, 19, 20, 20, 20, 20, 21, 21, 21, 21, 22, 22, 22, 22, 23, 23, 23, 23, 34, 34, 34, 34, 35, 35, 35, 35,
    34, 34, 34, 34, 35, 35, 35, 35, 24, 26, 24, 26, 24, 26, 24, 26, 25, 27, 25, 27, 25, 27, 25, 27, 32, 32, 32, 32,
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 36, 36, 36, 36, 36, 36, 36, 36, 37, 37, 37, 37, 37, 37, 37, 37,
    42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 28, 29, 30, 31, 28, 29, 30, 31, 28, 29, 30, 31,
    28, 29, 30, 31, 40, 40, 41, 41, 40, 40, 41, 41, 40, 40, 41, 41, 40, 40, 41, 41, 33, 33, 33, 33, 33, 33, 33, 33,
    33, 33, 33, 33, 33, 33, 33, 33, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 38, 39, 38, 39,
    38, 39, 38, 39, 38, 39, 38, 39, 38, 39, 38, 39, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46,
    46, 46, 46, 46};

// A map drawn from rows of letters, one letter a cell, plus an upper layer.
class TMapPlan {
 public:
  // Raises when the rows differ in length.
  TMapPlan(std::initializer_list<const char*> rows) : rows_(rows) {
    // Compares every row's length with the first row's; the plan keeps only pointers, so the rows
    // must outlive it, which string literals do.
    for (const char* row : rows_)
      if (std::string(row).size() != std::string(rows_.front()).size()) throw Exception("demogame: ragged map plan");
  }

  int Width() const { return static_cast<int>(std::string(rows_.front()).size()); }
  int Height() const { return static_cast<int>(rows_.size()); }
  // The '\0' returned outside the map is what TileOf reads as no neighbour.
  char At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return '\0';
    return rows_[static_cast<size_t>(y)][x];
  }

  // Fills the lower layer of `map`: each letter's tile, autotiles shaped by their neighbours.
  void FillLower(TZetMap& map) const {
    // Every cell of the lower layer is written, so the layer must already be Width x Height.
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) map.LowerLayer.SetTile(x, y, TileOf(x, y));
  }

 private:
  // Only these letters are shaped by their neighbours; every other letter maps to a single tile.
  static bool IsAutotile(char letter) {
    return letter == '~' || letter == ',' || letter == '=' || letter == 'h' || letter == '#' || letter == 's';
  }
  static uint16_t BaseOf(char letter) {
    switch (letter) {
      case '~': return tile::kWater;
      case ',': return tile::kMeadow;
      case '=': return tile::kPath;
      case 'h': return tile::kHedge;
      case '#': return tile::kStoneWall;
      case 's': return tile::kSand;
      case 'c': return tile::kCobble;
      case 'd': return tile::kDirt;
      case 'K': return tile::kCounter;
      case 'W': return tile::kWall;
      case 'R': return tile::kRoof;
      case 'r': return tile::kRidge;
      case 'B': return tile::kBlueRoof;
      case 'F': return tile::kFountain;
      case '*': return tile::kStarFlower;
      // '.', '\0' and any unlisted letter fall back to grass.
      default: return tile::kGrass;
    }
  }
  // Sets one bit per neighbour holding a different letter and adds the looked-up shape to the
  // base. The town pond's top-left water cell (3, 12) has grass to its upper-left, above,
  // upper-right, left and lower-left, giving 0x01 | 0x02 | 0x08 | 0x10 | 0x20 = 0x3B, so its tile
  // is kWater + kShapeOfBits[0x3B].
  uint16_t TileOf(int x, int y) const {
    const char letter = At(x, y);
    if (!IsAutotile(letter)) return BaseOf(letter);
    // A neighbour outside the map counts as the same terrain.
    auto differs = [&](int dx, int dy) {
      const char other = At(x + dx, y + dy);
      return other != '\0' && other != letter;
    };
    int bits = 0;
    if (differs(-1, -1)) bits |= 0x01;
    if (differs(1, -1)) bits |= 0x02;
    if (differs(1, 1)) bits |= 0x04;
    if (differs(-1, 1)) bits |= 0x08;
    if (differs(-1, 0)) bits |= 0x10;
    if (differs(0, -1)) bits |= 0x20;
    if (differs(1, 0)) bits |= 0x40;
    if (differs(0, 1)) bits |= 0x80;
    return static_cast<uint16_t>(BaseOf(letter) + kShapeOfBits[bits]);
  }

  std::vector<const char*> rows_;
};

// A map event with its first page; returns that page.
TZetEventPageItem& AddEvent(TZetMap& map, const std::string& name, int32_t x, int32_t y) {
  // Takes page 0 of the newly appended event as its first page; callers that add a second page
  // fetch the event again as the list's last item.
  TZetEventItem* event = map.Events.Append();
  event->Name = name;
  event->X = x;
  event->Y = y;
  return *event->Pages.ItemByIndex(0);
}

// A townsperson of the sheet "People", facing `direction`, on the same layer as the hero.
void Person(TZetEventPageItem& page, int32_t index, uint8_t direction) {
  page.SpriteName = "People";
  page.SpriteIndex = index;
  page.Direction = direction;
  page.Layer = 1;
}

// ---------------------------------------------------------------- maps

constexpr int kTownId = 1;
constexpr int kMeadowId = 2;

// The 25 x 19 town: a shop on the left and an inn on the right, each fronted by a row of counters,
// a fountain square between them and a path crossing below. Row 9 ends in '=' instead of wall,
// opening the east gate where the gate event stands at (24, 9).
void WriteTown(const std::string& folder) {
  const TMapPlan plan = {
      "#########################",
      "#.........ccccc.........#",
      "#.rrrrrr..ccccc..BBBBBB.#",
      "#.RRRRRR..ccFcc..BBBBBB.#",
      "#.RRRRRR..ccccc..BBBBBB.#",
      "#.WWWWWW..ccccc..WWWWWW.#",
      "#.WWWWWW..ccccc..WWWWWW.#",
      "#.cccccc..ccccc..cccccc.#",
      "#.cKKKKc..ccccc..cKKKKc.#",
      "#========================",
      "#=======================#",
      "#...........=...........#",
      "#..~~~~.....=......,,,,.#",
      "#..~~~~.....=...*..,,,,.#",
      "#..~~~~.....=......,,,,*#",
      "#...........=......,,,,.#",
      "#.........=====.........#",
      "#.......................#",
      "#########################",
  };
  // The map is cleared, then both layers are sized to the plan before FillLower and SetTile write
  // into them.
  TZetMap map(kTownId);
  map.Clear();
  map.Width = plan.Width();
  map.Height = plan.Height();
  map.LowerLayer.Resize(map.Width, map.Height);
  map.UpperLayer.Resize(map.Width, map.Height);
  plan.FillLower(map);
  struct Upper {
    int x, y;
    uint16_t id;
  };
  // Decorations on fixed cells; a tree or lamp takes two cells, its top one row above its trunk or
  // post.
  const Upper uppers[] = {
      {3, 5, tile::kWindow},    {6, 5, tile::kWindow},   {4, 5, tile::kShopSign}, {5, 6, tile::kDoor},
      {18, 5, tile::kWindow},   {21, 5, tile::kWindow},  {19, 5, tile::kInnSign}, {20, 6, tile::kDoor},
      {9, 7, tile::kLampTop},   {9, 8, tile::kLampPost}, {15, 7, tile::kLampTop}, {15, 8, tile::kLampPost},
      {1, 7, tile::kFlowerPot}, {8, 7, tile::kBarrel},   {8, 8, tile::kBarrel},   {23, 7, tile::kPot},
      {8, 11, tile::kTreeTop},  {8, 12, tile::kTrunk},   {15, 12, tile::kTreeTop}, {15, 13, tile::kTrunk},
      {22, 15, tile::kTreeTop}, {22, 16, tile::kTrunk},  {1, 15, tile::kTreeTop}, {1, 16, tile::kTrunk},
      {17, 16, tile::kFence},   {18, 16, tile::kFence},  {19, 16, tile::kFence},  {20, 16, tile::kFence},
  };
  for (const Upper& upper : uppers) map.UpperLayer.SetTile(upper.x, upper.y, upper.id);
  // Runs after FillLower so every counter cell gets kCounterTop above it; comparing with kCounter
  // works because 'K' is not an autotile and receives no shape offset.
  for (int y = 0; y < map.Height; ++y)
    for (int x = 0; x < map.Width; ++x)
      if (map.LowerLayer.GetTile(x, y) == tile::kCounter) map.UpperLayer.SetTile(x, y, tile::kCounterTop);

  using namespace cmd;
  // The elder: a message with a choice that sets a switch and a variable;
  // once the switch is on, his second page speaks.
  {
    TZetEventPageItem& page = AddEvent(map, "Elder", 12, 6);
    Person(page, 3, 2);
    // The choice cases and kChoiceEnd sit at indent 0 with the choice, and the messages, switch
    // and variable lines inside each case at indent 1.
    TScript()
        .Message(0, {"Welcome to Kestrel, traveller!", "I am the elder of this little town."})
        .Line(kChoice, 0, "", {2})
        .Line(kChoiceCase, 0, "Tell me about the town.", {0})
        .Message(1, {"The shop sells medicine and arms,", "and the inn lets you rest.",
                     "The meadow lies east, past the gate."})
        .Line(kSwitches, 1, "", {0, 1, 1, 0})
        .Line(kVariables, 1, "", {0, 1, 1, 1, 0, 1})
        .Line(kChoiceCase, 0, "Goodbye.", {1})
        .Message(1, {"Safe travels, then."})
        .Line(kChoiceEnd, 0)
        .Apply(page.Script);
    // AddEvent returned only the page, so the elder is fetched again as the last event;
    // GetOrAdd(2) makes the second page, whose condition reads switch 1, named "Met the elder" in
    // FillRules.
    TZetEventItem* elder = map.Events.ItemByIndex(map.Events.Count() - 1);
    TZetEventPageItem* second = elder->Pages.GetOrAdd(2);
    second->Condition.Flags = TZetEventCondition::kSwitchA;
    second->Condition.SwitchA = 1;
    Person(*second, 3, 2);
    TScript()
        .Message(0, {"Have you visited the shop and the inn?", "Come back to me any time."})
        .Line(kVariables, 0, "", {0, 1, 1, 1, 0, 1})
        .Apply(second->Script);
  }
  // The merchant behind the shop counter.
  {
    // The merchant stands at (4, 7), one row behind the counter cells of row 8.
    TZetEventPageItem& page = AddEvent(map, "Merchant", 4, 7);
    Person(page, 4, 2);
    TScript()
        .Message(0, {"Welcome! Take a look at my wares."})
        .Line(kShop, 0, "", {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7})
        .Line(kShopDeal, 0)
        .Message(1, {"Thank you, come again!"})
        .Line(kShopNoDeal, 0)
        .Message(1, {"Maybe next time."})
        .Line(kShopEnd, 0)
        .Apply(page.Script);
  }
  // The innkeeper behind the inn counter.
  {
    // The innkeeper likewise stands at (19, 7), behind the inn's counters.
    TZetEventPageItem& page = AddEvent(map, "Innkeeper", 19, 7);
    Person(page, 5, 2);
    TScript()
        .Line(kInn, 0, "", {0, 10})
        .Line(kInnStay, 0)
        .Message(1, {"Good morning! You look well rested."})
        .Line(kInnLeave, 0)
        .Message(1, {"Do come back."})
        .Line(kInnEnd, 0)
        .Apply(page.Script);
  }
  // The guard offers a practice battle.
  {
    // The battle branches nest one deeper than the choice case: kVictory, kEscape, kDefeat and
    // kBattleEnd at indent 1 and their messages at indent 2.
    TZetEventPageItem& page = AddEvent(map, "Guard", 22, 11);
    Person(page, 7, 3);
    TScript()
        .Message(0, {"Monsters lurk in the meadow east of town.", "Want to practise against slimes first?"})
        .Line(kChoice, 0, "", {2})
        .Line(kChoiceCase, 0, "Yes, let's fight!", {0})
        .Line(kBattle, 1, "Field", {0, 1, 1, 2, 1, 0})
        .Line(kVictory, 1)
        .Message(2, {"Well fought!"})
        .Line(kEscape, 1)
        .Message(2, {"Running away already?"})
        .Line(kDefeat, 1)
        .Message(2, {"Rest at the inn, friend."})
        .Line(kBattleEnd, 1)
        .Line(kChoiceCase, 0, "Not now.", {1})
        .Message(1, {"Stay safe out there."})
        .Line(kChoiceEnd, 0)
        .Apply(page.Script);
  }
  // A child wandering about.
  {
    TZetEventPageItem& page = AddEvent(map, "Child", 8, 14);
    Person(page, 6, 2);
    page.MoveKind = 1;
    TScript().Message(0, {"Have you seen the fountain?", "It sparkles all day long!"}).Apply(page.Script);
  }
  // A chest by the pond: a potion, once.
  {
    // The closed chest shows upper sheet index 2 (kChestClosed - 10000) on the hero's layer; the
    // second page, conditioned on switch 2, shows index 3, the open chest, and is given no script
    // here.
    TZetEventPageItem& page = AddEvent(map, "Chest", 3, 16);
    page.SpriteIndex = tile::kChestClosed - 10000;
    page.Layer = 1;
    TScript()
        .Message(0, {"You found a Potion!"})
        .Line(kItems, 0, "", {0, 0, 1, 0, 1})
        .Line(kSwitches, 0, "", {0, 2, 2, 0})
        .Apply(page.Script);
    TZetEventItem* chest = map.Events.ItemByIndex(map.Events.Count() - 1);
    TZetEventPageItem* open = chest->Pages.GetOrAdd(2);
    open->Condition.Flags = TZetEventCondition::kSwitchA;
    open->Condition.SwitchA = 2;
    open->SpriteIndex = tile::kChestOpen - 10000;
    open->Layer = 1;
  }
  // The inn's guest book on the counter: signing it renames the lead hero;
  // the first signature earns a gift of gold. It shows no graphic of its own.
  {
    TZetEventPageItem& page = AddEvent(map, "Guest book", 21, 8);
    page.Layer = 1;
    TScript()
        .Message(0, {"The inn's guest book lies open.", "You sign your name."})
        .Line(kNameInput, 0, "", {1, 0, 1})
        .Message(0, {"\\N[1], welcome to the inn!", "Please accept 100 gold for the road."})
        .Line(kGold, 0, "", {0, 0, 100})
        .Line(kSwitches, 0, "", {0, 3, 3, 0})
        .Apply(page.Script);
    // The second page depends on switch 3, which the first page's last line sets, so after the
    // first signing the book still offers the name input but gives no more gold.
    TZetEventItem* book = map.Events.ItemByIndex(map.Events.Count() - 1);
    TZetEventPageItem* signed_ = book->Pages.GetOrAdd(2);
    signed_->Condition.Flags = TZetEventCondition::kSwitchA;
    signed_->Condition.SwitchA = 3;
    signed_->Layer = 1;
    TScript()
        .Message(0, {"The inn's guest book.", "You sign your name again."})
        .Line(kNameInput, 0, "", {1, 0, 1})
        .Apply(signed_->Script);
  }
  // The gate to the meadow.
  {
    // Stands in the gap of the east wall; its teleport names the meadow by kMeadowId.
    TZetEventPageItem& page = AddEvent(map, "To the meadow", 24, 9);
    page.Trigger = 1;
    TScript().Line(kTeleport, 0, "", {kMeadowId, 1, 7, 2}).Apply(page.Script);
  }
  // The file name is derived from the map id, which the map tree's entry must share.
  map.SaveToFile(folder + "/" + TZetBaseMapUnit::MapFileName(kTownId));
}

// The 20 x 15 meadow: a hedge border, a pond, meadow patches and a path; row 7 starts with '=' to
// open the west edge at (0, 7), where the return event sits.
void WriteMeadow(const std::string& folder) {
  const TMapPlan plan = {
      "hhhhhhhhhhhhhhhhhhhh",
      "h,,,......,,,,.....h",
      "h,,,.............,,h",
      "h................,,h",
      "h.......~~~~.......h",
      "h.......~~~~...,,..h",
      "h..............,,..h",
      "=======............h",
      "h.....=........*...h",
      "h.....=============h",
      "h..,,,.............h",
      "h..,,,..*...,,,....h",
      "h..,,,......,,,....h",
      "h..................h",
      "hhhhhhhhhhhhhhhhhhhh",
  };
  TZetMap map(kMeadowId);
  map.Clear();
  map.Width = plan.Width();
  map.Height = plan.Height();
  map.LowerLayer.Resize(map.Width, map.Height);
  map.UpperLayer.Resize(map.Width, map.Height);
  plan.FillLower(map);
  // Each entry puts a tree top at (x, y) and the trunk one row below; every trunk stays within the
  // 15 rows.
  const int trees[][2] = {{4, 2}, {14, 2}, {16, 6}, {10, 11}, {17, 12}, {2, 12}};
  for (const auto& tree : trees) {
    map.UpperLayer.SetTile(tree[0], tree[1], tile::kTreeTop);
    map.UpperLayer.SetTile(tree[0], tree[1] + 1, tile::kTrunk);
  }
  using namespace cmd;
  {
    // Leads back into the town just inside its east gate.
    TZetEventPageItem& page = AddEvent(map, "To the town", 0, 7);
    page.Trigger = 1;
    TScript().Line(kTeleport, 0, "", {kTownId, 23, 9, 4}).Apply(page.Script);
  }
  {
    TZetEventPageItem& page = AddEvent(map, "Sign", 3, 6);
    page.SpriteIndex = 6;  // the sign-post tile
    page.Layer = 1;
    TScript().Message(0, {"The Kestrel Meadow.", "Beware: monsters roam the grass."}).Apply(page.Script);
  }
  map.SaveToFile(folder + "/" + TZetBaseMapUnit::MapFileName(kMeadowId));
}

// The tree file is, in order: the header string, the tree records, a count of 2 with the two map
// ids, kTownId again, and the party's start position.
void WriteMapTree(const std::string& folder) {
  TZetMapTree tree;
  TZetMapTreeItem* town = tree.GetOrAdd(kTownId);
  town->Name = "Kestrel Town";
  town->MusicMode = TZetMapTreeItem::kMusicPlay;
  SetMusic(town->Music, "Town");
  town->BackdropMode = TZetMapTreeItem::kBackdropByName;
  town->BackdropName = "Field";
  town->TeleportMode = town->EscapeMode = town->SaveMode = TZetMapTreeItem::kAllowed;
  TZetMapTreeItem* meadow = tree.GetOrAdd(kMeadowId);
  meadow->Name = "Kestrel Meadow";
  meadow->MusicMode = TZetMapTreeItem::kMusicPlay;
  SetMusic(meadow->Music, "Title");
  meadow->BackdropMode = TZetMapTreeItem::kBackdropByName;
  meadow->BackdropName = "Field";
  meadow->TeleportMode = meadow->EscapeMode = meadow->SaveMode = TZetMapTreeItem::kAllowed;
  // Troop ids count from 1, so these are "Two Slimes" and "Bat and Wolf" from
  // FillMonstersAndTroops.
  meadow->Encounters.Append()->TroopId = 1;
  meadow->Encounters.Append()->TroopId = 2;
  meadow->EncounterSteps = 20;
  // The party starts in the town at (12, 12), on the north-south path below the fountain square.
  TZetMapStartPosition start;
  start.PartyMapId = kTownId;
  start.PartyX = 12;
  start.PartyY = 12;

  TMemoryStream stream;
  WritePackedString(stream, kMapTreeHeader);
  tree.SaveToStream(stream);
  WritePackedInt(stream, 2);
  WritePackedInt(stream, kTownId);
  WritePackedInt(stream, kMeadowId);
  WritePackedInt(stream, kTownId);
  start.SaveToStream(stream);
  WriteDemoFile(folder, "Kestrel.zmt", Bytes(stream));
}

// ---------------------------------------------------------------- database

// Fills a curve with base + growth * (level - 1) for every level.
template <typename Record>
void Curve(Record& record, int stat, int base, int growth) {
  // Levels 1..99, each capped at 9999; Aria's HP curve runs 60 at level 1, 72 at level 2 and 60 +
  // 12 * 98 = 1236 at level 99.
  for (int level = 1; level <= 99; ++level) record.SetParam(stat, level, std::min(9999, base + growth * (level - 1)));
}

// kHeroes[i] becomes hero i + 1, class i + 1 and battle pose set i + 1.
struct THeroPlan {
  const char* name;
  const char* title;
  int index;  // cell in "People" and "People" faces, battle set
  int hp, hpGrowth, sp, spGrowth, attack, defence, spirit, agility;
  // Starting equipment as item ids counted from 1 through FillItems' list, so Aria's 3, 7 and 6
  // are the Short Sword, the Wooden Shield and the Leather Armour.
  int weapon, shield, armour;
};

constexpr THeroPlan kHeroes[3] = {
    {"Aria", "Knight", 0, 60, 12, 6, 2, 14, 12, 6, 9, 3, 7, 6},
    {"Bram", "Mage", 1, 40, 8, 24, 5, 7, 7, 15, 8, 4, 0, 0},
    {"Cleo", "Ranger", 2, 48, 10, 12, 3, 11, 9, 9, 14, 5, 0, 6},
};

void FillHeroesAndClasses() {
  // Both lists are sized first; ItemByIndex counts from 0 while ClassID and BattleAnimationSet
  // count from 1.
  ZetJob->Resize(3);
  ZetPlayer->Resize(3);
  for (int i = 0; i < 3; ++i) {
    const THeroPlan& plan = kHeroes[i];
    TZetJobItem* job = ZetJob->ItemByIndex(i);
    job->Name = plan.title;
    TZetPlayerItem* hero = ZetPlayer->ItemByIndex(i);
    hero->Name = plan.name;
    hero->Title = plan.title;
    hero->SpriteName = "People";
    hero->SpriteIndex = plan.index;
    hero->FaceName = "People";
    hero->FaceIndex = plan.index;
    hero->InitialLevel = 1;
    hero->FinalLevel = 50;
    hero->ClassID = i + 1;
    hero->BattleAnimationSet = i + 1;
    hero->UnarmedAnimation = 1;
    // HP and SP grow by the plan's rates; attack, defence, spirit and agility all grow by 2 a
    // level. Hero and class get identical curves.
    const int growth[6][2] = {{plan.hp, plan.hpGrowth}, {plan.sp, plan.spGrowth}, {plan.attack, 2},
                              {plan.defence, 2}, {plan.spirit, 2}, {plan.agility, 2}};
    for (int stat = 0; stat < 6; ++stat) {
      Curve(*hero, stat, growth[stat][0], growth[stat][1]);
      Curve(*job, stat, growth[stat][0], growth[stat][1]);
    }
    hero->SetInitialEquipment(0, plan.weapon);
    hero->SetInitialEquipment(1, plan.shield);
    hero->SetInitialEquipment(2, plan.armour);
    job->BattleAnimationSet = i + 1;
    // Comes after every other field of the hero and the class, since SetBlockChunk rebuilds each
    // record from its saved stream.
    SetBlockChunk(*hero, 80, CommandBlock());
    SetBlockChunk(*job, 80, CommandBlock());
  }
  // Bram learns Fire, then Heal; Cleo learns Double Shot.
  TZetPlayerLearningItem* fire = ZetPlayer->ItemByIndex(1)->Learning.Append();
  fire->Level = 1;
  fire->SkillID = 2;
  TZetPlayerLearningItem* heal = ZetPlayer->ItemByIndex(1)->Learning.Append();
  heal->Level = 3;
  heal->SkillID = 1;
  TZetPlayerLearningItem* shot = ZetPlayer->ItemByIndex(2)->Learning.Append();
  shot->Level = 2;
  shot->SkillID = 3;
}

void FillSkills() {
  // Skills in id order 1..3; BattleAnimation counts from 1 as well, so Heal plays Sparkle and the
  // two attacks play Slash.
  ZetSkill->Resize(3);
  TZetSkillItem* heal = ZetSkill->ItemByIndex(0);
  heal->Name = "Heal";
  heal->Description = "Restores HP of one ally.";
  heal->SpCost = 3;
  heal->Scope = 3;
  heal->Power = 30;
  heal->AffectsHp = true;
  heal->BattleAnimation = 2;
  TZetSkillItem* fire = ZetSkill->ItemByIndex(1);
  fire->Name = "Fire";
  fire->Description = "Burns one enemy.";
  fire->SpCost = 4;
  fire->Scope = 0;
  fire->Power = 25;
  fire->MagicalRate = 5;
  fire->AffectsHp = true;
  fire->BattleAnimation = 1;
  TZetSkillItem* shot = ZetSkill->ItemByIndex(2);
  shot->Name = "Double Shot";
  shot->Description = "Arrows rain on all enemies.";
  shot->SpCost = 5;
  shot->Scope = 1;
  shot->Power = 15;
  shot->PhysicalRate = 5;
  shot->MagicalRate = 0;
  shot->AffectsHp = true;
  shot->BattleAnimation = 1;
}

// The list order is the item id order used by the heroes' equipment, the monsters' drops, the
// merchant's shop list and the test party.
void FillItems() {
  struct TItemPlan {
    const char* name;
    const char* description;
    uint8_t kind;
    int price, attack, defence, spirit, hp, sp;
  };
  const TItemPlan plans[7] = {
      {"Potion", "Restores 50 HP.", TZetItemItem::kMedicine, 20, 0, 0, 0, 50, 0},
      {"Ether", "Restores 20 SP.", TZetItemItem::kMedicine, 40, 0, 0, 0, 0, 20},
      {"Short Sword", "A light, trusty blade.", TZetItemItem::kWeapon, 60, 8, 0, 0, 0, 0},
      {"Oak Staff", "A staff that focuses the mind.", TZetItemItem::kWeapon, 50, 4, 0, 4, 0, 0},
      {"Hunting Bow", "A bow of yew and gut.", TZetItemItem::kWeapon, 70, 7, 0, 0, 0, 0},
      {"Leather Armour", "Tough hide armour.", TZetItemItem::kArmor, 50, 0, 5, 0, 0, 0},
      {"Wooden Shield", "A round shield of oak.", TZetItemItem::kShield, 30, 0, 3, 0, 0, 0},
  };
  ZetItem->Resize(7);
  for (int i = 0; i < 7; ++i) {
    const TItemPlan& plan = plans[i];
    TZetItemItem* item = ZetItem->ItemByIndex(i);
    item->Name = plan.name;
    item->Description = plan.description;
    item->Kind = plan.kind;
    item->Price = plan.price;
    item->Attack = plan.attack;
    item->Defense = plan.defence;
    item->Spirit = plan.spirit;
    item->HpPoints = plan.hp;
    item->SpPoints = plan.sp;
    item->BattleAnimation = 1;
  }
}

void FillMonstersAndTroops() {
  struct TMonsterPlan {
    const char* name;
    const char* picture;
    int hp, sp, attack, defence, spirit, agility, exp, gold, drop;
  };
  // The last column is a drop item id: 1, the Potion, for the Slime and 2, the Ether, for the
  // Wolf.
  const TMonsterPlan plans[3] = {
      {"Slime", "Slime", 24, 0, 9, 5, 5, 6, 4, 6, 1},
      {"Bat", "Bat", 18, 0, 11, 4, 5, 14, 5, 8, 0},
      {"Wolf", "Wolf", 40, 0, 15, 8, 6, 12, 9, 12, 2},
  };
  ZetMonster->Resize(3);
  for (int i = 0; i < 3; ++i) {
    const TMonsterPlan& plan = plans[i];
    TZetMonsterItem* monster = ZetMonster->ItemByIndex(i);
    monster->Name = plan.name;
    monster->Picture = plan.picture;
    monster->MaxHp = plan.hp;
    monster->MaxSp = plan.sp;
    monster->Attack = plan.attack;
    monster->Defense = plan.defence;
    monster->Spirit = plan.spirit;
    monster->Agility = plan.agility;
    monster->Experience = plan.exp;
    monster->Gold = plan.gold;
    monster->DropItem = plan.drop;
    monster->DropChance = 30;
    // Only the Bat, at index 1, floats.
    monster->Floats = i == 1;
    monster->Actions.Clear();
    monster->Actions.Append();  // a plain attack
  }
  ZetMonGroup->Resize(2);
  TZetMonGroupItem* slimes = ZetMonGroup->ItemByIndex(0);
  slimes->Name = "Two Slimes";
  const int slimeSpots[2][2] = {{90, 110}, {150, 124}};
  for (const auto& spot : slimeSpots) {
    TZetMonGroupMonsterItem* member = slimes->Members.Append();
    // Both members are monster 1, the Slime, placed at two screen positions.
    member->MonsterId = 1;
    member->X = spot[0];
    member->Y = spot[1];
  }
  // The slimes' battle page shows its message on the party's turn.
  TZetBattleEventPageItem* page = slimes->Pages.GetOrAdd(1);
  page->Trigger.Flags = TZetBattleEventTrigger::kPartyTurn;
  TScript().Message(0, {"The slimes wobble menacingly!"}).Apply(page->Script);
  TZetMonGroupItem* pack = ZetMonGroup->ItemByIndex(1);
  pack->Name = "Bat and Wolf";
  // Each row is monster id, x and y: the Bat (2) and the Wolf (3).
  const int packSpots[2][3] = {{2, 80, 90}, {3, 150, 120}};
  for (const auto& spot : packSpots) {
    TZetMonGroupMonsterItem* member = pack->Members.Append();
    member->MonsterId = spot[0];
    member->X = spot[1];
    member->Y = spot[2];
  }
}

void FillRules() {
  ZetStatus->Resize(3);
  TZetStatusItem* fallen = ZetStatus->ItemByIndex(0);
  fallen->Name = "Fallen";
  fallen->Color = 5;
  fallen->Priority = 100;
  fallen->Restriction = 1;
  fallen->PoseRow = 4;
  fallen->Messages[0] = " falls!";
  fallen->Messages[1] = " is defeated!";
  TZetStatusItem* poison = ZetStatus->ItemByIndex(1);
  poison->Name = "Poison";
  poison->Color = 8;
  poison->LastsAfterBattle = 1;
  poison->BattleHpPercent = 5;
  poison->MapHpSteps = 4;
  poison->MapHpPoints = 1;
  poison->Messages[0] = " is poisoned!";
  TZetStatusItem* sleep = ZetStatus->ItemByIndex(2);
  sleep->Name = "Sleep";
  sleep->Color = 13;
  sleep->Restriction = 1;
  sleep->MinTurns = 1;
  sleep->WearOffChance = 50;
  sleep->DamageReleaseChance = 100;
  sleep->Messages[0] = " falls asleep!";

  ZetAttrib->Resize(3);
  const char* attributes[3] = {"Blade", "Fire", "Ice"};
  for (int i = 0; i < 3; ++i) {
    ZetAttrib->ItemByIndex(i)->Name = attributes[i];
    ZetAttrib->ItemByIndex(i)->Kind = i == 0 ? 0 : 1;
  }
  // Terrain 2, Town, which FillTileSet gives to the cobblestones, has an encounter rate of 0.
  ZetGround->Resize(2);
  ZetGround->ItemByIndex(0)->Name = "Grass";
  ZetGround->ItemByIndex(0)->Backdrop = "Field";
  ZetGround->ItemByIndex(1)->Name = "Town";
  ZetGround->ItemByIndex(1)->Backdrop = "Field";
  ZetGround->ItemByIndex(1)->EncounterRate = 0;

  // Switch names in id order 1..3 match the conditions on the town map: 1 for the elder, 2 for the
  // chest, 3 for the guest book.
  ZetSwitch->Resize(3);
  ZetSwitch->ItemByIndex(0)->Name = "Met the elder";
  ZetSwitch->ItemByIndex(1)->Name = "Chest opened";
  ZetSwitch->ItemByIndex(2)->Name = "Signed the guest book";
  ZetVariable->Resize(1);
  ZetVariable->ItemByIndex(0)->Name = "Talks with the elder";
  ZetCommonEvent->ItemByIndex(0)->Name = "Unused";
}

void FillAnimations() {
  ZetAnimation->Resize(2);
  const char* names[2] = {"Slash", "Sparkle"};
  const char* sounds[2] = {"Attack", "ItemUse"};
  for (int a = 0; a < 2; ++a) {
    TZetAnimationItem* animation = ZetAnimation->ItemByIndex(a);
    animation->Name = names[a];
    animation->Picture = "Effects";
    animation->Position = 1;
    animation->Frames.Resize(5);
    for (int f = 0; f < 5; ++f) {
      TZetAnimationCellItem* cell = animation->Frames.ItemByIndex(f)->Cells.Append();
      cell->Cell = a * 5 + f;
    }
    TZetAnimationTimingItem* cue = animation->Cues.Append();
    cue->Frame = 1;
    SetSound(cue->Sound, sounds[a]);
    TZetAnimationTimingItem* flash = animation->Cues.Append();
    flash->Frame = 3;
    flash->Flash = 1;
    flash->FlashLevel = 16;
    animation->RequestParse();
  }
  // Battle poses: sheet rows 0 standing, 1 attacking, 2 hurt, 3 fallen.
  const int rowOfPose[12] = {0, 1, 1, 1, 3, 2, 2, 0, 0, 0, 0, 0};
  // One pose set per hero, in hero order, each reading a sheet named after its hero.
  ZetAnimation2->Resize(3);
  for (int set = 0; set < 3; ++set) {
    TZetAnimation2Item* poses = ZetAnimation2->ItemByIndex(set);
    poses->Name = kHeroes[set].name;
    for (int pose = 0; pose < TZetAnimation2Item::kPoseCount; ++pose) {
      TZetBattleMyCharacterItem* item = poses->Poses.ItemByIndex(pose);
      item->Sheet = kHeroes[set].name;
      // Poses past the first twelve fall back to row 0.
      item->Row = pose < 12 ? rowOfPose[pose] : 0;
    }
    const char* weapons[3] = {"Sword", "Staff", "Bow"};
    for (int w = 0; w < 3; ++w) {
      TZetCBAWeaponItem* weapon = poses->Weapons.ItemByIndex(w);
      weapon->Name = weapons[w];
      weapon->Sheet = "Weapons";
      // Weapon w takes row w of the "Weapons" sheet.
      weapon->Row = w;
    }
  }
}

void FillTileSet() {
  TZetChipSetItem* chips = ZetChipSet->ItemByIndex(0);
  chips->Name = "Town";
  chips->GraphicName = "Town";
  // Lower tile indexes: 0..2 water, 3..5 animated, 6..17 autotiles, 18.. ordinary tiles.
  const int blocked[] = {0, 1, 2, 3, 4, 8, 9, 18 + 6, 18 + 7, 18 + 8, 18 + 9, 18 + 12};
  for (int index : blocked) chips->LowerPassage[static_cast<size_t>(index)] = 0;
  chips->LowerPassage[18 + 10] = passage::kCounter;
  // Autotile indexes 12..17 are blocked too.
  for (int index = 12; index < 18; ++index) chips->LowerPassage[static_cast<size_t>(index)] = 0;
  // Upper tiles: everything solid but the empty tile, the door-less decorations above characters.
  for (int index = 1; index < TZetChipSetItem::kUpperTileCount; ++index) chips->UpperPassage[static_cast<size_t>(index)] = 0;
  // 4 and 12 are kTreeTop and kLampTop less 10000.
  for (int index : {4, 12, 16}) chips->UpperPassage[static_cast<size_t>(index)] = passage::kStar | 0x0F;
  chips->UpperPassage[tile::kCounterTop - 10000] = passage::kCounter;
  chips->Terrain[18 + 11] = 2;  // cobblestones belong to the town
}

// Every shop set and every inn set receives the same texts.
void FillVocabulary() {
  TZetVocabulary& v = *ZetVocabulary;
  v.FirstStrike = "You strike first!";
  v.EscapeFailed = "You could not escape!";
  v.Victory = "Victory!";
  v.Defeat = "The party has fallen...";
  v.ExpGained = "experience gained.";
  v.GoldFoundBefore = "Found ";
  v.GoldFoundAfter = ".";
  v.ItemFound = " found!";
  v.LevelUp = "!";
  v.SkillLearned = " learned!";
  v.BattleStart = "";
  v.Miss = "Miss";
  for (int set = 0; set < TZetVocabulary::kShopSetCount; ++set) {
    TZetVocabularyShop& shop = *v.ShopSet(set);
    shop.Greeting = "Welcome! What will it be?";
    shop.GreetingAgain = "Anything else?";
    shop.BuyCommand = "Buy";
    shop.SellCommand = "Sell";
    shop.LeaveCommand = "Leave";
    shop.BuyWhat = "What would you like?";
    shop.BuyHowMany = "How many?";
    shop.Bought = "Thank you!";
    shop.SellWhat = "What will you sell?";
    shop.SellHowMany = "How many?";
    shop.Sold = "A fine deal!";
  }
  for (int set = 0; set < TZetVocabulary::kInnSetCount; ++set) {
    TZetVocabularyInn& inn = *v.InnSet(set);
    inn.GreetingBefore = "A night's rest is ";
    inn.GreetingAfter = ".";
    inn.Question = "Will you stay?";
    inn.Stay = "Stay";
    inn.Leave = "Leave";
  }
  v.Possessed = "Owned";
  v.Equipped = "Worn";
  v.Currency = "G";
  v.Fight = "Fight";
  v.Auto = "Auto";
  v.Escape = "Escape";
  v.ItemCommand = "Items";
  v.SkillCommand = "Skills";
  v.EquipCommand = "Equip";
  v.SaveCommand = "Save";
  v.EndGameCommand = "Quit";
  v.NewGame = "New Game";
  v.Continue = "Continue";
  v.Shutdown = "Shut Down";
  v.StatusCommand = "Status";
  v.RowCommand = "Row";
  v.OrderCommand = "Order";
  v.WaitOn = "Wait";
  v.WaitOff = "Active";
  v.Level = "Level";
  v.Hp = "HP";
  v.Sp = "SP";
  v.NormalCondition = "Normal";
  v.Exp = "Exp";
  v.LevelShort = "Lv";
  v.HpShort = "HP";
  v.SpShort = "SP";
  v.SpCost = "SP";
  v.Attack = "Attack";
  v.Defense = "Defence";
  v.Spirit = "Spirit";
  v.Agility = "Agility";
  v.Weapon = "Weapon";
  v.Shield = "Shield";
  v.Armor = "Armour";
  v.Helmet = "Helmet";
  v.Accessory = "Trinket";
  v.SavePrompt = "Save to which file?";
  v.LoadPrompt = "Load which file?";
  v.File = "File";
  v.EndGameQuestion = "Return to the title?";
  v.Yes = "Yes";
  v.No = "No";
}

void FillSystemAndBattle() {
  TZetSystem& s = *ZetSystem;
  s.TitlePicture = "Title";
  s.GameOverPicture = "GameOver";
  s.SystemGraphic = "Blue";
  s.System2Graphic = "Blue2";
  s.PartySize = 3;
  s.Party = {1, 2, 3};
  // MenuCommandCount is taken from the vector so the two stay in step.
  s.MenuCommands = {1, 2, 3, 5, 4};
  s.MenuCommandCount = static_cast<int32_t>(s.MenuCommands.size());
  // Music and sound names are the file names WriteDemoAudio writes, without extension.
  SetMusic(s.Musics[0], "Title");
  SetMusic(s.Musics[1], "Battle");
  // Twelve names for the system sound slots; several slots share one effect, Damage filling three
  // of them.
  const char* sounds[TZetSystem::kSoundCount] = {"Cursor", "Decision", "Cancel", "Buzzer", "BattleStart", "Cancel",
                                                 "Attack", "Damage",   "Damage", "Cursor", "Damage",      "ItemUse"};
  for (int i = 0; i < TZetSystem::kSoundCount; ++i) SetSound(s.Sounds[static_cast<size_t>(i)], sounds[i]);
  s.Transitions = {0, 0, 0, 0, 0, 0};
  s.BattleTestBackdrop = "Field";
  // The test party mirrors the three heroes at level 5 with their starting equipment and two empty
  // slots.
  for (int i = 0; i < 3; ++i) {
    TZetTestPlayerItem* member = s.TestParty.Append();
    member->Hero = i + 1;
    member->Level = 5;
    member->EquipmentIds = {kHeroes[i].weapon, kHeroes[i].shield, kHeroes[i].armour, 0, 0};
  }

  TZetBattle& b = *ZetBattle;
  b.AutoPlacement = 1;
  // Four battle commands, named and given their kinds in list order.
  b.Commands.Resize(4);
  const char* names[4] = {"Attack", "Skill", "Defend", "Item"};
  const int32_t kinds[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) {
    b.Commands.ItemByIndex(i)->Name = names[i];
    b.Commands.ItemByIndex(i)->Kind = kinds[i];
  }
}

// Lends the database globals to a database of our own for the time of one
// write, and gives the earlier ones back afterwards.
class TDataBaseLoan {
 public:
  // Keeps the current section pointers in kSections order, clears the globals and creates a fresh
  // database; the Fill functions then reach the new records through the same globals.
  TDataBaseLoan() {
    for (int id : kSections) saved_.push_back(DataBaseSection(id));
    Detach();
    database_ = std::make_unique<TZetDataBase>();
  }
  // Destroys the loaned database before putting the saved pointers back; saved_[k] belongs to
  // section kSections[k], so the two lists must keep the same order.
  ~TDataBaseLoan() {
    database_.reset();
    ZetPlayer = static_cast<TZetPlayer*>(saved_[0]);
    ZetSkill = static_cast<TZetSkill*>(saved_[1]);
    ZetItem = static_cast<TZetItem*>(saved_[2]);
    ZetMonster = static_cast<TZetMonster*>(saved_[3]);
    ZetMonGroup = static_cast<TZetMonGroup*>(saved_[4]);
    ZetGround = static_cast<TZetGround*>(saved_[5]);
    ZetAttrib = static_cast<TZetAttrib*>(saved_[6]);
    ZetStatus = static_cast<TZetStatus*>(saved_[7]);
    ZetAnimation = static_cast<TZetAnimation*>(saved_[8]);
    ZetChipSet = static_cast<TZetChipSet*>(saved_[9]);
    ZetVocabulary = static_cast<TZetVocabulary*>(saved_[10]);
    ZetSystem = static_cast<TZetSystem*>(saved_[11]);
    ZetSwitch = static_cast<TZetSwitch*>(saved_[12]);
    ZetVariable = static_cast<TZetVariable*>(saved_[13]);
    ZetCommonEvent = static_cast<TZetCommonEvent*>(saved_[14]);
    ZetBattle = static_cast<TZetBattle*>(saved_[15]);
    ZetJob = static_cast<TZetJob*>(saved_[16]);
    ZetAnimation2 = static_cast<TZetAnimation2*>(saved_[17]);
  }
  // Not copyable, so the saved globals are restored only once.
  TDataBaseLoan(const TDataBaseLoan&) = delete;
  TDataBaseLoan& operator=(const TDataBaseLoan&) = delete;

  // The section ids in ascending order, as the file lists them.
  static constexpr int kSections[18] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 30, 32};

 private:
  static void Detach() {
    ZetPlayer = nullptr;
    ZetSkill = nullptr;
    ZetItem = nullptr;
    ZetMonster = nullptr;
    ZetMonGroup = nullptr;
    ZetGround = nullptr;
    ZetAttrib = nullptr;
    ZetStatus = nullptr;
    ZetAnimation = nullptr;
    ZetChipSet = nullptr;
    ZetVocabulary = nullptr;
    ZetSystem = nullptr;
    ZetSwitch = nullptr;
    ZetVariable = nullptr;
    ZetCommonEvent = nullptr;
    ZetBattle = nullptr;
    ZetJob = nullptr;
    ZetAnimation2 = nullptr;
  }
  std::vector<TCatalogStreamObject*> saved_;
  std::unique_ptr<TZetDataBase> database_;
};

// The loan lives until the function returns, so the earlier globals come back afterwards, also
// when a Fill call or the write throws. The file is the header string, then each section's id,
// byte length and body; each body goes to its own stream first so its length is known before it is
// written.
void WriteDataBase(const std::string& folder) {
  TDataBaseLoan loan;
  FillHeroesAndClasses();
  FillSkills();
  FillItems();
  FillMonstersAndTroops();
  FillRules();
  FillAnimations();
  FillTileSet();
  FillVocabulary();
  FillSystemAndBattle();
  TMemoryStream file;
  WritePackedString(file, kDataBaseHeader);
  for (int id : TDataBaseLoan::kSections) {
    TMemoryStream body;
    DataBaseSection(id)->SaveToStream(body);
    WritePackedInt(file, id);
    WritePackedInt(file, static_cast<int32_t>(body.Size()));
    file.WriteBuffer(body.Data().data(), body.Data().size());
  }
  WriteDemoFile(folder, "Kestrel.zdb", Bytes(file));
}

}  // namespace

// Writes the database, the map tree, then the town and meadow maps, each to its own file under
// folder.
void WriteDemoData(const std::string& folder) {
  WriteDataBase(folder);
  WriteMapTree(folder);
  WriteTown(folder);
  WriteMeadow(folder);
}

}  // namespace kestrel::demo
