#pragma once
// The plane-type flags: 30 behaviours that the code ties to one of 18 reference types. Each
// class type names, per flag, the reference type whose behaviour it borrows; QavetType turns
// that name into the reference type's code, which callers compare with a fixed code (23 for
// the Bf109E4 reference, 32 for the Ju87B2, ...).

#include <string>

#include "core/types.h"

// The reference types, in index order; also the built-in types of a fresh installation.
enum ReferenceType : SLong {
  PT_Spitfire1A = 0,
  PT_Spitfire1B,
  PT_Hurricane1A,
  PT_Hurricane1B,
  PT_Defiant,
  PT_Blenheim,
  PT_Bf109E4,
  PT_Bf110C4,
  PT_Ju87B2,
  PT_Do17,
  PT_Ju88,
  PT_He111,
  PT_He59,
  PT_Truck,
  PT_Tank,
  PT_Troop,
  PT_Train,
  PT_TransportShip,
  PT_REFERENCE_COUNT
};
// The first ground type: 13 aircraft precede the five ground types.
constexpr SLong PT_FIRST_GROUND = PT_Truck;

// The flags, in the order of the type files' keyword table.
enum QavetFlag : int {
  QAVET_UnfriendlyBuddy = 0,
  QAVET_ManualSimpleACM,
  QAVET_TwoEngines,
  QAVET_FighterWithBomb,
  QAVET_SkinDamagePlaneType,
  QAVET_109GunviewJu87Floorview,
  QAVET_FighterOrRearGunnerOrBomber,
  QAVET_RearGunner,
  QAVET_TurningPerformanceFighter,
  QAVET_NonRetractableGear,
  QAVET_DiveClimbFighters,
  QAVET_MidLevelBomber,
  QAVET_RAFRearGunner,
  QAVET_2EngineFighter,
  QAVET_HasCANNON,
  QAVET_OneEngineSimpleACM,
  QAVET_PrintPlaneType,
  QAVET_EngineCutsOutUnderNegativeG,
  QAVET_TurningOrDiveClimbFighters,
  QAVET_MaxPitchRate,
  QAVET_Spins,
  QAVET_ForceDamageTail,
  QAVET_DesiredCustomHeadPosOffs,
  QAVET_AlwaysGunSight,
  QAVET_HeavyBombers,
  QAVET_AutoDiveBomb,
  QAVET_GermanPrimeEscort,
  QAVET_FlyableSimpleACM,
  QAVET_PlaneRelativeStrength,
  QAVET_FlyableAirCraft,
  QAVET_COUNT
};

// The code QavetType gives for a flag that names no usable reference type (the Spitfire's).
constexpr int QAVET_FALLBACK_CODE = 25;

// Name of reference type index (e.g. "Bf109E4"); null outside 0..17.
const char* ReferenceTypeName(int index);
// Index of a reference type name (case ignored); -1 for none.
int ReferenceTypeIndex(const char* name);
// Code of reference type index (-1 for the types no flag may name, and outside 0..17).
int ReferenceTypeCode(int index);

// Keyword of a flag ("qavet_HasCANNON"); null outside 0..29.
const char* QavetFlagName(int flag);
// The documentation line of a flag; null outside 0..29.
const char* QavetFlagDoc(int flag);

// The code of the reference type that flag value names. A value whose reference type has no
// code, or that is no reference index at all, warns (naming text, the expression the caller
// tests, e.g. "classtype->qavet_AlwaysGunSight") and gives QAVET_FALLBACK_CODE.
int QavetType(int flag_value, const char* text);

// Writes "<models_dir>/qavet_doc.txt", the flags' documentation for whoever adds a type.
// False (and nothing written) when the file cannot be created.
bool WriteQavetDoc(const std::string& models_dir);
