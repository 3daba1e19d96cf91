/*
 * Maps plane-type flags to the numeric codes of reference types and supplies the flags' names and
 * documentation. A flag value is a reference index: QavetType looks it up through
 * ReferenceTypeCode and falls back to a fixed code, with an error text, when there is none. Names
 * come from the keyword reader's list, whose length is checked against the reference types at
 * compile time. The tables are constant, so the lookups share no changing state and can be called
 * in any order.
 */
#include "world/plane_type_flags.h"

#include <cstdio>
#include <strings.h>

#include "core/error_reporter.h"
#include "core/keyword_table.h"

// The type files store a flag by reference-type name through the keyword reader's name list,
// so that list is the one list of reference names.
static_assert(KEYWORD_TYPE_NAME_COUNT == PT_REFERENCE_COUNT);

namespace {

// By reference index; -1 marks a reference type whose behaviour no flag may borrow.
constexpr int kReferenceCodes[PT_REFERENCE_COUNT] = {25, 25, 44, 44, 17,  45, 23,  24, 32,
                                                     19, 22, 20, -1, 350, -1, 349, -1, 334};

// Both pointers refer to string literals, so callers may keep them but must not free them.
struct FlagText {
  const char* name;
  const char* doc;
};

// Entries are found by position, so their order must be that of QavetFlag. The array size rejects
// surplus entries at compile time, but a lacking one would leave null pointers, which
// WriteQavetDoc would pass to fputs.
constexpr FlagText kFlags[QAVET_COUNT] = {
    {"qavet_UnfriendlyBuddy",
     "qavet_UnfriendlyBuddy -Note:This one not used so any A/C type you choose is OK"},
    {"qavet_ManualSimpleACM",
     "qavet_ManualSimpleACM- old code Spit,Hurri,ME109,Me110. A/C routed through ManualACM, "
     "JU87, DEF routed through SimpleACM"},
    {"qavet_TwoEngines",
     "qavet_TwoEngines -old code ME110,Do17,JU88,BRISTO,HE11 Two Engine A/C, all others single "
     "engine (Spit,Hurri,ME109,DEF,JU87)"},
    {"qavet_FighterWithBomb",
     "qavet_FighterWithBomb-old code JU87 or ME110, Med bomber or fighter bomber"},
    {"qavet_SkinDamagePlaneType",
     "qavet_SkinDamagePlaneType-Old code Spit,Hurr,Ju87,DEF single engine A/C skin, "
     "ME110,JU88,HE11,BRISTO two engine A/C skin"},
    {"qavet_109GunviewJu87Floorview",
     "qavet_109GunviewJu87Floorview-old code ME109 Tlx.txt parameter AlwaysGunSightIn109, JU87 "
     "floor view for bombing"},
    {"qavet_FighterOrRearGunnerOrBomber",
     "qavet_FighterOrRearGunnerOrBomber-Old code Spit,Hurr,Me109 fighter, "
     "BRISTO,DEF,ME110,JU87 Rear Gunner, JU88,HE11<D017 bomber"},
    {"qavet_RearGunner", "qavet_RearGunner- old code JU87,ME110 Rear gunner"},
    {"qavet_TurningPerformanceFighter",
     "qavet_TurningPerformanceFighter- Old code Spit, Hurri Turning fight type fighter for "
     "maneuvres"},
    {"qavet_NonRetractableGear",
     "qavet_NonRetractableGear- Old code JU87, A/C gear does not retract"},
    {"qavet_DiveClimbFighters",
     "qavet_DiveClimbFighters- Old code ME109,ME110 Dive and climb type fighters for maneuvres"},
    {"qavet_MidLevelBomber", "qavet_MidLevelBomber- Old code Ju87, a German Mid Level Bomber"},
    {"qavet_RAFRearGunner", "qavet_RAFRearGunner- Old code DEF, a RAF Rear Gunner"},
    {"qavet_2EngineFighter", "qavet_2EngineFighter- Old code ME110, a German 2 Engine fighter"},
    {"qavet_HasCANNON", "qavet_HasCANNON- Old code ME109,ME110, Has a cannon"},
    {"qavet_OneEngineSimpleACM",
     "qavet_OneEngineSimpleACM- Old code Ju87,DEF the two single engine A/C routed through "
     "SimpleACM"},
    {"qavet_PrintPlaneType",
     "qavet_PrintPlaneType- Old code Spit,Hurr,ME109,Me110,Ju87, Using Maneuvre_Testing prints "
     "out A/C type"},
    {"qavet_EngineCutsOutUnderNegativeG",
     "qavet_EngineCutsOutUnderNegativeG- Old code Spit,Hurr,DEF, RAF A/C engines cut out under "
     "negative G load"},
    {"qavet_TurningOrDiveClimbFighters",
     "qavet_TurningOrDiveClimbFighters- Old code Spit,Hurr,ME109,ME110, Fighter A/C both "
     "Turning and Dive and Climb"},
    {"qavet_MaxPitchRate",
     "qavet_MaxPitchRate- Old code Spit,Hurr,DEF,ME109,ME110,JU87, The A/C parameter Max Pitch "
     "rate"},
    {"qavet_Spins", "qavet_Spins- Old code Spit,Hurr.ME109,ME110,JU87, A/C Spins (flyable)"},
    {"qavet_ForceDamageTail",
     "qavet_ForceDamageTail- Old code ME109, special force damage to 109 tail"},
    {"qavet_DesiredCustomHeadPosOffs",
     "qavet_DesiredCustomHeadPosOffs- Old code ME109, Desired Custom Head Position Offset for "
     "109 only"},
    {"qavet_AlwaysGunSight",
     "qavet_AlwaysGunSight- Old cod ME109, Always keep head behind the gunsight 109 only"},
    {"qavet_HeavyBombers",
     "qavet_HeavyBombers- Old code JU88,HE11,DO17 Heavy Bombers formation flying "
     "leader/follower"},
    {"qavet_AutoDiveBomb", "qavet_AutoDiveBomb- Old code Ju87 , Dive bomer in Auto Dive Bomber"},
    {"qavet_GermanPrimeEscort",
     "qavet_GermanPrimeEscort- Old code ME109, the German's Prime Escort fighter"},
    {"qavet_FlyableSimpleACM",
     "qavet_FlyableSimpleACM- Old code JU87, the only flyable A/C routed through simple ACM"},
    {"qavet_PlaneRelativeStrength",
     "qavet_PlaneRelativeStrength- Old code "
     "Spit=1.00,ME109=.95,Hurr=.90,ME110=.85,DEF=.60,Ju87=.50, Relative strength of fighters"},
    {"qavet_FlyableAirCraft",
     "qavet_FlyableAirCraft- Old code Spit,Hurr,ME109,ME110,Ju87, KavII flyable Aircraft todate"},
};

}  // namespace

// The returned pointer belongs to the keyword table. The assertion above keeps each index accepted
// here within that table.
const char* ReferenceTypeName(int index) {
  if (index < 0 || index >= PT_REFERENCE_COUNT) return nullptr;
  return KeywordTypeNames[index];
}

// Searches linearly and returns the first match. Its result of -1 can be passed on to the other
// lookups, which refuse it by their range checks.
int ReferenceTypeIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    if (strcasecmp(name, KeywordTypeNames[i]) == 0) return i;
  }
  return -1;
}

// A result of -1 means either an index out of range or a reference type without a code, and
// QavetType treats both alike. Index 6 gives 23 and index 12 gives -1; indices 0 and 1 both give
// 25, so the code cannot tell those two apart.
int ReferenceTypeCode(int index) {
  if (index < 0 || index >= PT_REFERENCE_COUNT) return -1;
  return kReferenceCodes[index];
}

const char* QavetFlagName(int flag) {
  if (flag < 0 || flag >= QAVET_COUNT) return nullptr;
  return kFlags[flag].name;
}

// The text already starts with the flag's name, so WriteQavetDoc prints it without adding the
// name.
const char* QavetFlagDoc(int flag) {
  if (flag < 0 || flag >= QAVET_COUNT) return nullptr;
  return kFlags[flag].doc;
}

// The value 8 gives 32 without a message. The value 12, or one past the list such as 40, appends
// the error text and gives 25, which a caller cannot tell from a flag that really names index 0.
int QavetType(int flag_value, const char* text) {
  // A type loaded beyond the reference list keeps its own index in the flags it leaves
  // unset; such a value is treated like a reference type without a code.
  const int code = ReferenceTypeCode(flag_value);
  if (code != -1) return code;
  // The caller's text is passed as an argument and not as the format, so percent signs in it are
  // harmless. A null is replaced because %s must not receive one.
  _Error.AppendErrorText(
      "Invalid QAVET. Use only Tirel types. The problem is probably in the ACD file of a plane "
      "type currently on screen, more exactly in the field given by the trailing end (!) of the "
      "following line:\n%s\n",
      text != nullptr ? text : "");
  return QAVET_FALLBACK_CODE;
}

// The mode "w" empties an existing file, so each call writes the document afresh. The directory
// must already exist, as fopen does not create it.
bool WriteQavetDoc(const std::string& models_dir) {
  const std::string path = models_dir + "/qavet_doc.txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fputs(
      "qavet Documentation. When adding a new A/C type, pick an old Tireld A/C that behaves and "
      "equipped like the your new A/C type\n\n",
      out);
  // Walks the whole table, so a flag added there appears in the document without a change here.
  for (const FlagText& flag : kFlags) {
    std::fputs(flag.doc, out);
    std::fputc('\n', out);
  }
  // Closing writes out what is still buffered, so a failure at that point also gives false,
  // although the file then exists and may be incomplete.
  return std::fclose(out) == 0;
}
