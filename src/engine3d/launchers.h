#pragma once
// The weapon launchers of an item's block: the muzzle position and muzzle data of a launcher
// record, the launcher transform of an aircraft, the stores taken off and shown again.

#include <cstddef>

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/shape_header.h"

class AirStruc;
class item;

namespace launchers {

// The stores accumulator of a launcher's side: x below -40 the left wing, above 40 the right,
// else the centre (AirStrucStores::LEFT, RIGHT, CENTRE).
int StoreSide(SLong x);

// The launcher walk: the records of a block (size bytes) from the launcher list of the shape's
// header and the weight-load variant. Record i belongs to launcher entry i (barrels not
// counted) but for a paired launcher's second record, which takes the next slot. Weapon
// stations take their kind and count from the variant and, for an aircraft, add their stores'
// load to the accumulator of their side; movable guns and trails stand at 900. The records a
// block of the animation type holds (5 for type 1, 2 for 27, else 1) are never exceeded: a pair
// that does not fit makes one record and reports " Too many launchers!\n". The head byte's
// count becomes the records made.
void LauncherWalk(UByte* block, size_t size, ShapeNum shape, const ShapeHeader& header,
                  SWord animType, int variant, AirStruc* aircraft);

// The aircraft's attitude for this tick's launcher positions (kept until the next call).
void PrepareLauncherTransform(AirStruc* aircraft);
// Launcher record n of the item when it exists, is live and is of the family (-1 any): the
// record, with the muzzle's world position and the muzzle data of its weapons-table record
// (a barrel or rack position chosen by the record's counter); null otherwise.
UByte* FindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info);
// CountCrewLaunchers: the crew positions (type 0xDC), each entry counted with its barrels.
SLong CountCrewLaunchers(const ShapeHeader& header);
// CountFuelTrailLaunchers: the internal-fuel trail entries (type 0x83).
SLong CountFuelTrailLaunchers(const ShapeHeader& header);
// CountShapeLaunchers: the entries of a type below 0xD0 (weapons and trails), barrels included.
SLong CountShapeLaunchers(const ShapeHeader& header);
// GunnerEyePoint: the eye point (type 0xD9) of the manned gun: the first eye is the pilot's
// head (no gun manned, manned < 0), gun n's is eye n + 1. Its position scaled by the shape type and
// by 1024, plus the view's eye offset (1/1024 units). With no gun manned it is then turned by the
// item's attitude, scaled back and moved to the item's position. False (out untouched) without such
// an eye.
bool GunnerEyePoint(const item& it, int manned, const Coords3D& eyeOffset, Coords3D& out);

// The rounds' load taken off the accumulator of the launcher's side (each amount capped by what
// is left); the counts themselves are the caller's. Records 0-4 only.
void ExpendAmmunition(AirStruc* aircraft, SLong n, SLong rounds);
// The accumulators' current loads back to their initial ones, the drop tanks' load added to the
// wings while they are fitted (a re-armed aircraft).
void RestoreStoresLoad(AirStruc* aircraft);
// Whether drop tanks tear off at a load factor (g): never at 5 or less, always at 8 or more, in
// between when the 16-bit random number is below 6553500 / t, t = (8 - g) * 65535 / 3 + 1.
bool DropTanksTear(double loadFactor, UWord random);
// The stores shown again after a reload (the shapes carry no store parts yet).
void RefreshWeaponShapes(AirStruc* aircraft);

}  // namespace launchers
