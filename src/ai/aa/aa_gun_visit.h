#pragma once
// The parts of one visit of a live gun: its gun launchers as the 3D engine finds them, the
// search for a target, the keeping, aiming and firing at one.

#include "ai/aa/aa_params.h"
#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"
#include "world/launcher_types.h"

class World;

namespace aa {

// The gun-launcher fields of a launcher record.
constexpr int LAUNCH_TIME = 6;  // centiseconds to the next shot; launcher 0 of an idle gun
                                // keeps the visit's start index here
inline UWord Field(const UByte* record, int offset) {
  return static_cast<UWord>(launcher_record::GetWord(record, offset));
}
inline void SetField(UByte* record, int offset, SLong value) {
  launcher_record::SetWord(record, offset, value);
}

// Gun launcher n of the item: its record, its type's row and what the engine tells of it.
struct GunLauncher {
  UByte* record = nullptr;
  const AAAParams* row = nullptr;
  SLong type = 0;
  WeaponLauncherInfo info;
};
// False when the item has no launcher n of the gun family with a row.
bool FindGunLauncher(item* gun, SLong n, GunLauncher& out);
// The gun launchers of the item, counted from 0 until the first that is not found.
SLong GunLauncherCount(item* gun);

// The side whose enemies the gun looks for: a gun on an aircraft serves its carrier's side
// (whatever side its type's row names), any other gun the side of its row.
SLong CandidateSide(const item* gun, const AAAParams& row);

// The values of one visit.
struct Visit {
  SLong eventtime = 0;
  bool nothingthere = true;
  bool targetting = false;
};

// A launcher without a target looks for one among the candidates of its row.
void SearchTarget(item* gun, GunLauncher& launcher, Visit& visit);
// A launcher with a target keeps, aims and may fire at it.
// Without a world nothing is launched (the sound plays and the launcher reloads).
void KeepTarget(item* gun, GunLauncher& launcher, SLong index, Visit& visit, World* world);

// The pieces of the aim that the tests check by themselves.
// The turn of one angle toward the aim at turnper units a visit.
UWord TurnToward(UWord angle, UWord aim, SLong turnper);
// The arc test: |ho| within the heading range (or all round) and |po| within the pitch range.
bool InsideArcs(const AAAParams& row, SWord ho, SWord po);
// The gunner spread of an aircraft gun by the gun's skill and aerobatic class and whether the
// target is the player's aircraft.
SLong GunnerSpread(SLong aerobaticClass, SLong skill, bool targetIsPlayer);

}  // namespace aa
