/*
 * Holds the settings record and binds its fields to the table of typed settings objects. One list,
 * tlx_keys.def, is expanded twice: in the header into fields with their defaults, and here into
 * one registration call per entry, so field, key and default cannot drift apart. Each object keeps
 * a pointer into TLX_Values, so parsing through the table changes the very record that other code
 * reads. Retired names have no object and are only recognised.
 */
#include "core/tlx_values.h"

#include <cstring>

#include "core/tlx_var.h"

TLXValues TLX_Values;
float NearClipNonCockpit = 200.0f;

namespace {

bool g_registered = false;

// Settings of earlier releases: still accepted in old files, never written.
constexpr const char* kRetiredNames[] = {
    "DISABLE_OPTIMISE_OBJECTS_AT_RUNTIME",
    "OPTIMISE_OBJECTS_AT_RUNTIME",
    "SMOOTHEN_FRAMERATE",
    "GET_KEY_MAPS_FROM_FILE",
    "SKY_POLY_SIZE_FACTOR",
    "VIEW_DIST_FACTOR",
    "FLAP_DCD_109",
    "FLAP_DCD_110",
    "FLAP_DCD_87",
    "FLAP_DCD_SPITFIRE",
    "FLAP_DCD_HURRICANE",
    "_10sec_NoOfFramesToIgnore",
    "_10sec_HighFrameTime",
    "_10sec_VerySmallDifference",
    "_10sec_smoothFrameTimeDecrease",
    "ME109TURNINSTRUMENT_MIN",
    "ME109TURNINSTRUMENT_MAX",
    "ME109TURNINSTRUMENT_SCALER",
    "ME109SLIPINSTRUMENT_MIN",
    "ME109SLIPINSTRUMENT_MAX",
    "ME109SLIPINSTRUMENT_SCALER",
    "HURRITURNINSTRUMENT_MIN",
    "HURRITURNINSTRUMENT_MAX",
    "HURRITURNINSTRUMENT_SCALER",
    "HURRISLIPINSTRUMENT_MIN",
    "HURRISLIPINSTRUMENT_MAX",
    "HURRISLIPINSTRUMENT_SCALER",
    "HURRIFUELINSTRUMENT_MIN",
    "HURRIFUELINSTRUMENT_MAX",
    "HURRIFUELINSTRUMENT_SCALER",
    "START_MISSION_AT_X",
    "START_MISSION_AT_Z",
};

}  // namespace

// Registers pointers only: the fields already hold their defaults from their initialisers, so
// values set before this call survive it.
void RegisterTLXValues() {
  if (g_registered) return;
  g_registered = true;
  TLXValues& v = TLX_Values;
#define TLX_BOOL(field, key, def, comment) AddBoolTLXVar(&v.field, key, def, comment);
#define TLX_ANGLE(field, key, def, comment) \
  AddAngleTLXVar(&v.field, key, static_cast<Angles>(def), comment);
#define TLX_HEX(field, key, def, comment) AddHexTLXVar(&v.field, key, def, comment);
#define TLX_INT(field, key, def, comment) AddIntTLXVar(&v.field, key, def, comment);
#define TLX_FLOAT(field, key, def, comment) AddFloatTLXVar(&v.field, key, def, comment);
#include "core/tlx_keys.def"
#undef TLX_BOOL
#undef TLX_ANGLE
#undef TLX_HEX
#undef TLX_INT
#undef TLX_FLOAT
}

void tlx_values::ResetForTests() {
  TLX_Values = TLXValues{};
  NearClipNonCockpit = 200.0f;
  // The objects the registration made go with it.
  tlx_var::ResetForTests();
  // Without this the next RegisterTLXValues would return at once and leave the table empty.
  g_registered = false;
}

bool IsRetiredTLXName(const char* key) {
  if (key == nullptr) return false;
  for (const char* name : kRetiredNames) {
    if (std::strcmp(name, key) == 0) return true;
  }
  return false;
}
