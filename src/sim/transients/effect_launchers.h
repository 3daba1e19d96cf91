#pragma once
// The effect launchers: small named operations that turn a game event (a bullet striking dirt, a
// bomb bursting, a fuel tank catching fire, a shell of flak) into transients of fixed shapes,
// lives and MOBILE_ codes. Each first offers its effect to the particle system and returns the
// particle system's answer when that shows it; otherwise it may skip decoration far from the
// viewer or at a low frame rate, launches its items into the given world and returns 1 when it
// made at least one, else 0.
//
// effect_launchers_blasts.cpp holds effects 1 to 28, effect_launchers_ground.cpp effects 30 to
// 73, effect_launchers_items.cpp the launchers without an effect number.

#include "core/angles.h"
#include "core/types.h"
#include "world/item.h"

class AirStruc;
class TransientItem;
class World;

// ---- Effects 1 to 28 ----
SLong LaunchExplosion(item* it, World& world);
SLong LaunchCrater(item* it, World& world);
// Effects that only the particle system shows.
SLong DeadACPartEffect(item* it, World& world);
SLong GunPuffEffect(item* it, World& world);
SLong GuidedExplosionEffect(item* it, World& world);
SLong DustTrailEffect(item* it, World& world);
SLong LaunchGroundExplosion(item* it, World& world);
SLong LaunchMiniExplosion(item* it, World& world);
// count/2 + r(count/2) pieces of the shapes first .. first + range - 1; phase random unless
// randomPhase is false.
SLong LaunchDebris(item* it, World& world, ShapeNum first, SLong range, SLong count,
                   bool randomPhase = true);
SLong LaunchFire(item* it, World& world);
SLong LaunchDelayedExplosion(item* it, World& world);
// The turbulence item is always made; the particle effect does not stop the puffs.
SLong LaunchFlakBurst(item* it, World& world);
SLong LaunchRicochet(item* it, World& world);
SLong LaunchGuidedFire(item* it, World& world);
SLong LaunchSpark(item* it, World& world);
// Blasts spread over the size of the shape.
SLong LaunchBigExplosion(item* it, World& world, ShapeNum shape);
SLong LaunchSparkDebris(item* it, World& world);
SLong LaunchRealShockwave(item* it, World& world, SLong strength);
SLong LaunchDustRing(item* it, World& world);
SLong LaunchShockwave(item* it, World& world);
SLong LaunchMushroomCloud(item* it, World& world, SLong density);
SLong LaunchSmokePuff(item* it, World& world, ShapeNum shape, SLong x, SLong y, SLong z);
SLong LaunchSmoulder(item* it, World& world);
SLong LaunchFuelBarrels(item* it, World& world);
// Fires over the footprint of the shape.
SLong LaunchScatteredFire(item* it, World& world, ShapeNum shape);

// ---- Effects 30 to 73 ----
SLong LaunchNapalmStrike(item* it, World& world);
SLong LaunchSmokeCloud(item* it, World& world, ShapeNum shape, SLong x, SLong y, SLong z);
SLong LaunchDirtSmall(item* it, World& world, bool sound);
SLong LaunchDirtMedium(item* it, World& world);
SLong LaunchDirtLarge(item* it, World& world);
SLong LaunchSplashSmall(item* it, World& world);
SLong LaunchSplashMedium(item* it, World& world);
SLong LaunchSplashLarge(item* it, World& world);
SLong LaunchDustRingBig(item* it, World& world);
SLong LaunchBubbles(item* it, World& world, SLong spread);
SLong LaunchFingers(item* it, World& world);
SLong LaunchDirtyBuildingFingers(item* it, World& world, Angles heading);
SLong LaunchSmallFlash(item* it, World& world, bool raise);
SLong LaunchJunk(item* it, World& world, ShapeNum shape);
SLong LaunchNapalmImpacted(item* it, World& world);
SLong LaunchSnapFlash(item* it, World& world);
SLong LaunchDirtSpark(item* it, World& world, bool sound);
SLong LaunchFireLick(item* it, World& world, const Coords3D& point);
SLong LaunchACRicochet(item* it, World& world);
SLong LaunchHitGrass(item* it, World& world, SLong height);
// Delayed ground blasts around the item while it is in view.
SLong LaunchBarage(item* it, World& world, SLong spread);
SLong LaunchSkinDebris(item* it, World& world);
SLong LaunchDustTrail2(AirStruc* aircraft, World& world);
SLong LaunchTrailTail(item* it, World& world, SLong x, SLong y, SLong z, ShapeNum shape);
SLong LaunchWaterTrail(AirStruc* aircraft, World& world);
// A rising, slowing puff; age is its start age in centiseconds.
SLong LaunchSmokePuff2(item* it, World& world, const Coords3D& point, ShapeNum shape, Angles pitch,
                       SLong speed, SLong verticalSpeed, Angles heading, SLong life, SLong age);
SLong LaunchDirtyFingers(item* it, World& world);
SLong LaunchFlash(item* it, World& world);
SLong LaunchFingersFire(item* it, World& world);
SLong LaunchFakeDelayedExplosion(AirStruc* aircraft, World& world);
// A heavy bomb of the aircraft's store bay (member), moved by the offset.
SLong LaunchSuperBomb(AirStruc* aircraft, World& world, SLong member, const Coords3D& offset);
SLong LaunchBallonFire(item* it, World& world);
// With chance one half a rising puff of the given life and age above the item.
SLong LaunchExplodePuff(item* it, World& world, SLong height, ShapeNum shape, SLong life,
                        SLong age);
SLong LaunchTurbulance(item* it, World& world, SLong strength);
SLong LaunchRicochetSmoke(item* it, World& world, ShapeNum shape);

// ---- Launchers without an effect number (null when nothing was made) ----
TransientItem* LaunchSparkOnly(item* it, World& world);
TransientItem* LaunchSmallFire(item* it, World& world);
// A smoke or fire source on a damaged aircraft; delay above 0xffff means none.
TransientItem* LaunchDamageSmoke(item* aircraft, World& world, ShapeNum shape, Angles pitch,
                                 Angles heading, SLong delay, bool forward);
// A pulsing damage display of the part whose animation byte is partByte.
TransientItem* LaunchScaleFist(item* it, World& world, SLong partByte);
// A burning fuel leak at the item's fuel launcher nearest the point.
TransientItem* LaunchFuelLeak(item* it, World& world, const Coords3D& point);
TransientItem* LaunchDeadBalloon(World& world, ShapeNum shape, const Coords3D& point);
// A man of the world sent running (fleeing or to shelter) as a transient copy of himself.
TransientItem* LaunchRunningMan(item* man, World& world, const Coords3D& point, bool flee);
TransientItem* LaunchDroppedPart(AirStruc* aircraft, World& world);
// A part broken off an item by its shape: fromData is the animation data the part leaves,
// partByte its byte there, state its new state when it is namedPart, speed the fling speed.
TransientItem* LaunchBrokenPart(item* it, World& world, ShapeNum shape, UByte* fromData,
                                SLong partByte, SLong state, SLong namedPart, SLong speed);
SLong LaunchBirds(item* it, World& world, const Coords3D& point, ShapeNum shape, SLong n);
// n men near the point, each running to one of the targets (or on a random heading).
SLong LaunchTroops(item* it, World& world, ShapeNum shape, const Coords3D& point, SLong n,
                   const Coords3D* targets, SLong targetCount);
TransientItem* LaunchDinghy(item* it, World& world);
// A man beside the item, facing the target point.
TransientItem* LaunchBloke(item* it, World& world, const Coords3D& target);
// The two animation states of a thug: a time (15 bits with a sign bit), a position and a state.
// Its block keeps the two times from byte 1, the positions from byte 5, the states from byte 13.
struct ThugState {
  SWord time;
  SLong position;
  UWord state;
};
TransientItem* LaunchThug(item* it, World& world, ShapeNum shape, const ThugState& first,
                          const ThugState& second, item* owner);
TransientItem* LaunchDeadAC(AirStruc* aircraft, World& world, ShapeNum shape);
// The engine start-up smoke of an aircraft (its exhausts puff for a while).
TransientItem* LaunchEngineStart(AirStruc* aircraft, World& world);
