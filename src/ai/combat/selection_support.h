#pragma once
// What the manoeuvre choice shares between its files: the aircraft's and the target's
// properties read on the way, the random picks, the skill draw and the aspect class.

#include "core/types.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "sim/common/sim_item_helpers.h"

namespace ai::selection {

// Distances squared (cm squared) the choice compares with.
inline constexpr float k50m = 2.5e7f;
inline constexpr float k300m = 9e8f;
inline constexpr float k399m = 1.59201e9f;
inline constexpr float k400m = 1.6016004e9f;
inline constexpr float k500m = 2.5e9f;
inline constexpr float k600m = 3.6e9f;
inline constexpr float k750m = 5.625e9f;
inline constexpr float k1000m = 1e10f;
inline constexpr float k1250m = 1.5625e10f;
inline constexpr float k2000m = 4e10f;
inline constexpr float k4000m = 1.6e11f;
inline constexpr float k8000m = 6.4e11f;

// Heights, cm.
inline constexpr SLong k500ft = 15240;
inline constexpr SLong k600ft = 18288;
inline constexpr SLong k700ft = 21336;
inline constexpr SLong k1000ft = 30480;
inline constexpr SLong k2000ft = 60960;
inline constexpr SLong k5000ft = 152400;
inline constexpr SLong k6500ft = 198120;
inline constexpr SLong k8000ft = 243840;

// The plane-type codes compared with.
inline constexpr int kBf109 = 23;
inline constexpr int kBf110 = 24;
inline constexpr int kSpitfire = 25;
inline constexpr int kJu87 = 32;
inline constexpr int kHurricane = 44;

// The skill class of one draw.
enum class Draw { Lo, Mid, Hi };

// One draw of the shared generator classed by the pilot's skill s: hi when r > 65536 - s*s,
// lo when not hi and r < (256 - s)^2, mid otherwise.
Draw SkillDraw(const AirStruc& aircraft);
// One draw scaled to 0..n-1.
SLong Pick(SLong n);

// The item as an aircraft; null for anything else.
using sim_items::AsAircraft;
// The aerobatic class of the item's type; 0 without a type.
SLong AerobaticClass(const item* it);
// The item's speed (vel_); 0 for an item that does not move.
SLong Speed(const item* it);
// The plane-type code of the aircraft's type for a flag field; 0 without a type.
int TypeCode(const AirStruc& aircraft, SLong VehicleInit::*flag, const char* text);
// vel_ above 0.65 of the type's top speed.
bool Fast(const AirStruc& aircraft);
// The aircraft belongs to the player (seen or ghost aircraft).
bool IsPlayer(const item* it);
// The aircraft is not the player's, the target is, and the aircraft is higher.
bool AbovePlayerTarget(const AirStruc& aircraft, const item& target);
// The label naming the aircraft's type in the combat traces; "" for other types.
const char* PlaneLabel(const AirStruc& aircraft);
// Whether the Terminator setting is on (it may be switched off during the run).
bool Terminator();

// The aspect class 0..4 of the aircraft and its target (both present). closeAlways makes
// the first rule apply whatever the range (the choice's own shortcut for easy fights).
SLong AspectClass(const AirStruc& aircraft, const item& target, bool closeAlways);

}  // namespace ai::selection
