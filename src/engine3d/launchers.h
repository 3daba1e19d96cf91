#pragma once
// The weapon launchers of an item's block: the muzzle position and muzzle data of a launcher
// record, the launcher transform of an aircraft, the stores taken off and shown again.

#include <cstddef>

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/shape_header.h"

class AirStruc;
class World;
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
// (a barrel or rack position chosen by the record's counter; a movable or manned gun's muzzle
// turned about its pivot by the record's aim); null otherwise. A group item with armed members
// answers record 0 of its n-th whole member whose first launcher is of the family. A record
// whose launcher the shape lacks is reported ("Weapon launcher index out of range!").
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

// FuelTrailTankLevel: how full (0-100 per cent) the fuel tank behind the trail launcher (an
// entry of the shape's launcher list, 0x80-0x8f) is: the first tank of the type with a capacity
// on the launcher's side (x below -40 left, above 40 right, else centre). 100 when there is no
// such tank or the entry is no fuel trail.
SLong FuelTrailTankLevel(const AirStruc& aircraft, SLong entry);
// The rounds' load taken off the accumulator of the launcher's side (each amount capped by what
// is left, through the flight model's StoreRelease); the counts themselves are the caller's.
// Records 0-4 only; bombs stay while a replay is recorded with fewer than two players; a drop
// tank empties its side's tank of kind 1.
void ExpendAmmunition(AirStruc* aircraft, SLong n, SLong rounds);
// The accumulators' current loads back to their initial ones, the drop tanks' load added to the
// wings while they are fitted (a re-armed aircraft).
void RestoreStoresLoad(AirStruc* aircraft);
// Whether drop tanks tear off at a load factor (g): never at 5 or less, always at 8 or more, in
// between when the 16-bit random number is below 6553500 / t, t = (8 - g) * 65535 / 3 + 1.
bool DropTanksTear(double loadFactor, UWord random);
// The stores shown again after a reload: each station record names its loadout's store shape
// again, the stores-released flag clears and the stores' load is back (RestoreStoresLoad).
void RefreshWeaponShapes(AirStruc* aircraft);
// TearOffDropTanks: with tearing enabled in the game settings (flags bit 7) and tanks fitted
// (weapon flags bit 1 clear), the flight model's load factor may tear them off (DropTanksTear
// with a fresh random number); the tanks are then jettisoned. True when they were.
bool TearOffDropTanks(AirStruc* aircraft, World* world);

// GetLauncherPos: entry n of the shape's launcher list, barrels counted; for a group shape the
// first entry of the n-th member that has a launcher list. Null past the end.
const ShapeLauncher* GetLauncherPos(ShapeNum shape, SLong n);
// NthLauncherPos: the world position of the n-th (from 0) entry of the type on the item's
// shape; false (out untouched) without one.
bool NthLauncherPos(const item& it, SLong n, Coords3D& out, UByte type);
// NextLauncherOfType: from entry `cursor` on, the next entry of the type: its world position
// and its x field; the cursor moves past it. False at the end of the list.
bool NextLauncherOfType(const item& it, SLong& cursor, UByte type, Coords3D& out, SLong& x);

// StoresGone: every member of the group item that still shows has its stores gone (bit 2 of its
// block's byte 23).
void StoresGone(item* group);
constexpr size_t STORES_GONE_BYTE = 23;
constexpr UByte STORES_GONE_BIT = 0x04;
// FindGroupStoreLauncher: record 0 of the group's first member when it holds records and the
// member is whole, with the station's world position (the rack position of the next store, the
// barrel the counter chooses) and the weapons-table muzzle data; null otherwise.
UByte* FindGroupStoreLauncher(item* group, SLong family, WeaponLauncherInfo& info);

// SelectGunPosition: the player mans gun position n of the aircraft (its n-th record of a
// movable-gun kind; while manning one on the same aircraft the first when there is no n-th). The
// manned record fires as a rear gun (LT_BULLET_REAR with that kind's weapons-table index) until
// EndGunPosition. False when the aircraft has no gun position (the view goes back to the pilot).
bool SelectGunPosition(AirStruc* aircraft, SLong n);
// EndGunPosition: without keep the manned record gets its own kind and weapons word back (unless
// it has since become a trail or store); either way no gun is manned.
void EndGunPosition(bool keep);
// GunnerSelfHit: a gun the player mans that was a nose or lower rear gun (before manning) can
// hit its own aircraft's fin: with its heading strictly inside the type's fin arc (the left pair
// FinlhdgMin-FinlhdgMax when upper, else the right pair) and its pitch nonzero and below the
// type's FinPitch, one time in 64 the damage byte (in the aircraft's block) rises by 8 (255 at
// most) through UpdateDamageState, the aircraft its own hitter. True when it did; nothing while
// no gun is manned on the aircraft or the byte holds 255.
bool GunnerSelfHit(AirStruc* aircraft, UByte* damageByte, bool upper);
// The manned gun position's number (-1 none) and its record.
int MannedGunPosition();
UByte* MannedGunRecord();
void ResetGunPositionForTests();

}  // namespace launchers
