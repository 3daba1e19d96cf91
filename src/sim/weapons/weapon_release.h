#pragma once
// Weapon release and gun firing: a trigger turned into weapon transients (the player's weapon
// keys, the AI's and gunners' firing, bursts, the release of bombs, rockets and drop tanks, and
// rounds rebuilt from the network or a replay), the launcher records' ammunition and the
// player's shown counts, the gun sound.
//
// weapon_launch.cpp builds the rounds, weapon_fire.cpp fires launchers and releases stores,
// weapon_player.cpp holds the player's keys, the selection and the shown counts.

#include "core/angles.h"
#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"
#include "world/launcher_types.h"

class AirStruc;
class TransientItem;
class World;

// ---- Rounds ----
// One shot of one launcher record (record index slot of the aircraft, muzzle data as the 3D
// engine found them): the rounds it used (a machine gun the type's guns, a cannon half of
// them, a store 1), taken off the record; 0 when nothing was fired. Without gunSound a gun's
// shot is silent (the AI's burst plays its own sound near the player). volleyGuns, when not 0,
// is the number of guns whose volley the round stands for (an AI burst's), kept on the round.
SLong FireLauncher(AirStruc& aircraft, UByte* record, SLong slot, const WeaponLauncherInfo& info,
                   World& world, bool special, bool gunSound = true, SLong volleyGuns = 0);
// FireBullet: an AI burst (or one received from another machine) from a gun record. Every
// record lets go of its last round first, so a burst's round starts a salvo of its own; then
// the record fires as FireLauncher does, without the gun sound (the caller plays it).
SLong FireBullet(AirStruc& aircraft, UByte* record, SLong slot, const WeaponLauncherInfo& info,
                 World& world, SLong volleyGuns);
// A bullet or shell from the muzzle at position (the aircraft's velocity plus the muzzle
// speed along its line of flight); null when none could be made. A gun or cannon type fired
// as several rounds at once lights the gun flashes. The life is the bullet lifespan plus 0-29, with
// its low two bits set.
TransientItem* LaunchBullet(AirStruc& aircraft, SLong muzzleSpeed, ShapeNum shape,
                            const Coords3D& position, World& world, UByte type = LT_BULLET,
                            SLong rounds = 1);
// A bomb falling from the station; special (a jettison, napalm) launches the plain drop.
TransientItem* LaunchBomb(AirStruc& aircraft, ShapeNum shape, const Coords3D& position,
                          World& world, bool special);
TransientItem* LaunchRocket(AirStruc& aircraft, ShapeNum shape, const Coords3D& position,
                            World& world);
// A drop tank leaving its station; the record is emptied.
TransientItem* LaunchDropTank(AirStruc& aircraft, ShapeNum shape, UByte* record,
                              const Coords3D& position, World& world);

// A burst's next round as it goes over the network or into a replay, and as the waiting clone
// fires it.
struct WeaponRound {
  ShapeNum shape = 0;
  SLong life = 0;
  UByte code = 0;
  Coords3D position;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  SLong vel_x = 0;
  SLong vel_y = 0;
  SLong vel_z = 0;
  SLong speed = 0;
  UByte side = 0;
  UByte slot = 0;       // the launcher record (0-4)
  UByte classBits = 0;  // the firing flags of the round's class
  SLong interval = 0;   // centiseconds to the next round
  SLong count = 0;      // rounds still to come
  UByte launcherType = 0;
};
// The bounds of a rebuilt round: the burst's rounds to come, its interval, its life.
constexpr SLong WEAPON_ROUND_MAX_COUNT = 64;
constexpr SLong WEAPON_ROUND_MAX_INTERVAL = 255;
constexpr SLong WEAPON_ROUND_MAX_LIFE = 32767;
// True when every field lies in its bounds: slot 0-4, a weapon launcher type (guns, cannon,
// bombs, rockets, movable guns), a count and interval within the bounds above, a shape of the
// shape table, a weapon transient's code and a positive life.
bool IsValidWeaponRound(const WeaponRound& round);
// LaunchWeapon: the round (linked into the salvo of its record when the launcher is an
// aircraft), and with rounds to come the clone that fires the next. A round out of bounds
// launches nothing (null). Unless notSpent, the round counts as spent (Status deadtime 1).
TransientItem* LaunchWeapon(item* launcher, const WeaponRound& round, World& world, bool notSpent);
// The waiting clone of a burst: it fires the next of next.count rounds still to come (none
// when the count is 0) after next.interval, the round's data kept in its block.
TransientItem* LaunchCloneGun(TransientItem& first, AirStruc& aircraft, const WeaponRound& next,
                              World& world);
// MobileCloneGun: the waiting clone fires the next round of its burst.
void MobileCloneGun(TransientItem& it, World& world);
// Particle effects at the muzzle and at the point, by the round's shape.
void MuzzleParticles(TransientItem& round, const Coords3D& point);

// ---- Firing and stores ----
// FireSelected: one shot of the selected class; the record's index or -1.
SLong FireSelected(AirStruc& aircraft, World& world, bool special);
// FireWeapon: the fire command of an aircraft; the index of the launcher record fired, or -1.
SLong FireWeapon(AirStruc& aircraft, World& world);
// Drop tanks go (those of an AI wingman may hang up).
void ReleaseDropTanks(AirStruc& aircraft, World& world, bool forced);
// Every rocket and bomb jettisoned.
void ReleaseAllStores(AirStruc& aircraft, World& world);
// Full rounds again (guns only for types that are not flown).
void ReloadAircraft(AirStruc& aircraft);
// Full bomb records again (the multiplayer state transfer).
void RestoreBombLoad(AirStruc& aircraft);

// ---- The player ----
// The player's weapon keys, once per tick.
void PlayerWeapons(AirStruc& aircraft, World& world);
// Selection modes.
enum WeaponSelectMode : SLong { SELECT_NEXT = 0, SELECT_PREVIOUS = 1, SELECT_RECHECK = 2 };
void SelectWeapon(AirStruc& aircraft, SLong mode, bool cycle);
// The shown totals of the player's selected class and cannon.
void CountPlayerAmmo(AirStruc& aircraft);
// The shown rounds brought down to the records' rounds.
void SyncAmmoDisplay(AirStruc& aircraft);
// The gun sound of a burst.
void PlayGunSound(AirStruc& aircraft);

// Samples.
constexpr SLong SAMPLE_EMPTY_CLICK = 29528;
constexpr SLong SAMPLE_DROP_TANK = 29557;
constexpr SLong SAMPLE_SELECT = 29656;
// The selection of guns and cannon together, and the same while cannon rounds are fewer.
constexpr UByte SELECT_GUNS = 224;
constexpr UByte SELECT_GUNS_FEW_CANNON = 225;
constexpr UByte SELECT_NONE = 255;
// The bomb selection DROPBOMB makes.
constexpr UByte SELECT_BOMBS = 32;
