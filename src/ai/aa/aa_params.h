#pragma once
// The anti-aircraft parameter table: the fixed ballistic and arc data of each gun launcher type
// (the launcher types 112 to 121 of the weapons file), and the test that makes an item a gun.

#include "core/types.h"

class item;

// One row of the table. Angles are 16-bit with 65536 to the circle, heights and distances in
// centimetres, times in centiseconds, velocities in 0.0001 m/s.
struct AAAParams {
  SLong mode;        // 1 aircraft and unexpanded grouped records; 2 aircraft only
  SLong side;        // side of the gun type (1 RAF, 2 Luftwaffe)
  UWord minhdg;      // heading reference of the arc, relative to the carrier
  UWord hdgrange;    // heading extent of the arc; 0xFFFF all round
  UWord minpitch;    // pitch reference of the arc
  UWord pitchrange;  // pitch extent of the arc
  UWord turnrate;    // angle units per second
  SLong minalt;      // lowest target height above the gun
  SLong altrange;    // height band above minalt
  SLong flatrange;   // horizontal reach along x and along z
  UWord reloadtime;  // between shots
  ULong muzzlevel;
  SLong shelltime;  // fixed shell life, or AAA_NO_SHELLTIME
  SLong shapenum;   // shape of the shell or burst
  SLong shellkind;  // movecode of the launched transient (3, 4 or 22)
  SLong sound;      // sample played at each shot
  SLong accelok;    // 0: the gun sleeps while the view runs accelerated
};

constexpr SLong AAA_NO_SHELLTIME = 0x70000000;
constexpr SLong AAA_FIRST_TYPE = 112;
constexpr SLong AAA_LAST_TYPE = 121;
// The launcher family of the guns (high four bits 7).
constexpr SLong AAA_GUN_FAMILY = 0x70;
// The type whose reload comes from the settings and that spreads its shells (the 40 mm gun).
constexpr SLong AAA_BOFORS_TYPE = 113;

// The row of a launcher type; null for a type without one.
const AAAParams* AAAParamsOf(SLong type);

// The row of a launcher type of the gun family. A gun-family type without a row (122
// LT_RAF_TURRET to 127) is not a gun: the first time a session meets such a type a warning
// names it, and null is the answer.
const AAAParams* GunRowOf(SLong type);

// GetAAAAngles: the four arc fields of a type's row; false, with all four 0, for a type
// without a row.
bool GetAAAAngles(SLong type, UWord& minhdg, UWord& hdgrange, UWord& minpitch, UWord& pitchrange);

// Whether the item is a gun: the first launcher entry of its shape is of the gun family, or of
// the weapon family with its first launcher record of the gun family, and the type that its
// first launcher record (the shape's entry without one) names has a row.
bool IsGunItem(item* it);

namespace aa_params {
// Each type without a row may be reported once more.
void NewSession();
void ResetForTests();
}  // namespace aa_params
