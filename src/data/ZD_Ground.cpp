/*
 * Loads, resets and looks up terrain records. DefineField maps each chunk ID of a terrain record
 * to a field and its default, and Clear sets the same defaults. The constructor runs Clear, so a
 * new record matches a cleared one. GetByID is static and searches the global ZetGround list, not
 * the list it is called on.
 */
#include "data/ZD_Ground.h"

#include "data/ErrorMessage.h"

namespace kestrel {

// Null until a list is assigned; while it is null, GetByID finds no record.
TZetGround* ZetGround = nullptr;

// The call is qualified, though during construction only this class's Clear could run anyway. It
// gives every field the default that DefineField also names.
TZetGroundItem::TZetGroundItem(int32_t id) : TCatalogItem(id) { TZetGroundItem::Clear(); }

// Chunk IDs not listed, such as 8 or 10, fall to the default branch and register nothing. The
// reading flag is unused, so loading and saving describe the same fields. Each default here
// matches the value Clear sets.
void TZetGroundItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineInteger(&Damage, 0); break;
    case 3: data.DefineInteger(&EncounterRate, 100); break;
    case 4: data.DefineString(&Backdrop, true); break;
    case 5: data.DefineBoolean(&BoatPass, false); break;
    case 6: data.DefineBoolean(&ShipPass, false); break;
    case 7: data.DefineBoolean(&AirshipPass, true); break;
    case 9: data.DefineBoolean(&AirshipLand, true); break;
    // One raw byte, matching the uint8_t field.
    case 11: data.DefineBlock(&BushDepth, 1); break;
    case 15: data.DefineObject(&Footstep); break;
    case 16: data.DefineBoolean(&FootstepOnDamageOnly, false); break;
    case 17: data.DefineInteger(&BackgroundKind, 0); break;
    case 21: data.DefineString(&Layer1Picture, true); break;
    case 22: data.DefineBoolean(&Layer1LoopX, false); break;
    case 23: data.DefineBoolean(&Layer1LoopY, false); break;
    case 24: data.DefineInteger(&Layer1SpeedX, 0); break;
    case 25: data.DefineInteger(&Layer1SpeedY, 0); break;
    case 30: data.DefineBoolean(&Layer2Present, false); break;
    case 31: data.DefineString(&Layer2Picture, true); break;
    case 32: data.DefineBoolean(&Layer2LoopX, false); break;
    case 33: data.DefineBoolean(&Layer2LoopY, false); break;
    case 34: data.DefineInteger(&Layer2SpeedX, 0); break;
    case 35: data.DefineInteger(&Layer2SpeedY, 0); break;
    case 40: data.DefineInteger(&SpecialConditions, 0); break;
    case 41: data.DefineInteger(&InitiativeChance, 15); break;
    case 42: data.DefineInteger(&BackAttackChance, 10); break;
    case 43: data.DefineInteger(&SurroundChance, 10); break;
    case 44: data.DefineInteger(&PincerChance, 5); break;
    case 45: data.DefineInteger(&Reserved45, 0); break;
    case 46: data.DefineInteger(&FormationBaseY, 120); break;
    case 47: data.DefineInteger(&FormationAngle, 392); break;
    case 48: data.DefineInteger(&FormationWidth, 16000); break;
    default: break;
  }
}

void TZetGroundItem::Clear() {
  Name.clear();
  Damage = 0;
  EncounterRate = 100;
  Backdrop.clear();
  BoatPass = false;
  ShipPass = false;
  AirshipPass = true;
  AirshipLand = true;
  BushDepth = 0;
  Footstep.Clear();
  FootstepOnDamageOnly = false;
  BackgroundKind = 0;
  Layer1Picture.clear();
  Layer1LoopX = Layer1LoopY = false;
  Layer1SpeedX = Layer1SpeedY = 0;
  Layer2Present = false;
  Layer2Picture.clear();
  Layer2LoopX = Layer2LoopY = false;
  Layer2SpeedX = Layer2SpeedY = 0;
  SpecialConditions = 0;
  InitiativeChance = 15;
  BackAttackChance = 10;
  SurroundChance = 10;
  PincerChance = 5;
  Reserved45 = 0;
  FormationBaseY = 120;
  FormationAngle = 392;
  FormationWidth = 16000;
}

// A null global list gives RequireRecord a null record, the same as an unknown ID.
TZetGroundItem* TZetGround::GetByID(int32_t id) {
  return RequireRecord(ZetGround ? ZetGround->Find(id) : nullptr, strings::kMissingTerrain);
}

}  // namespace kestrel
