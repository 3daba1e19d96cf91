#pragma once
// What a hit, a ground strike or a destruction leads to: the hit effect at the hit point (by the
// hit shape's animation code), a weapon's ground impact, an aircraft blown up or a part of it
// knocked off, a heavy bomb's member blast, and the launchers that break a member off a group
// shape (a building, a bridge, a column of vehicles) and send it off as a transient.
//
// hit_effects.cpp holds the entry points, hit_effects_members.cpp the group-member launchers and
// the toss. Everything runs on the move-cycle thread.

#include "core/angles.h"
#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

class AirStruc;
class TransientItem;
class World;

// The hit-animation codes of the shapes; the particle system's effect for code c is 91 + c.
enum AnimCode : SLong {
  ANIM_DEFAULT = 0,
  ANIM_BIGEXPLOSION = 1,
  ANIM_SMALLEXPLOSION = 2,
  ANIM_GROUNDDEBRIS = 3,
  ANIM_SMALLDEBRIS = 4,
  ANIM_SMALLSPARK = 5,
  ANIM_GROUNDRICOCHET = 6,
  ANIM_SMALLFIRE = 7,
  ANIM_BIGFIRE = 8,
  ANIM_BURSTBALLOON = 9,
  ANIM_CHATEAUDEATH = 10,
  ANIM_SMALLCOLLAPSE = 11,
  ANIM_BIGCOLLAPSE = 12,
  ANIM_AMMOBOXES = 13,
  ANIM_FUELBARRELS = 14,
  ANIM_ATEAM = 15,
  ANIM_CHICKENS = 16,
  ANIM_TANKDEATH = 17,
  ANIM_BRIDGEDEATH = 18,
  ANIM_TRAINDEATH = 19,
  ANIM_FUELDAMAGE = 20,
  ANIM_WEAPONDAMAGE = 21,
  ANIM_TURBULANCE = 22,
  ANIM_TOTALDESTRUCTION = 23,
  ANIM_DROPGEAR = 24,
  ANIM_BLOKESNAPALM = 25,
  ANIM_BLOKESEXPLODE = 26,
  ANIM_BLOKES = 27,
  ANIM_NAPALM = 28,
  ANIM_TOSS = 29,
  ANIM_SMALLIMPACTEXPLODE = 30,
  ANIM_BIGIMPACTEXPLODE = 31,
  ANIM_SMALLCOLLAPSEEXPLODE = 32,
  ANIM_BIGCOLLAPSEEXPLODE = 33,
  ANIM_DEBRISDIRT = 34,
  ANIM_DEBRISMECH = 35,
  ANIM_DEBRISWOOD = 36,
  ANIM_DEBRISBRICK = 37,
  ANIM_TUMBLE = 38,
  ANIM_SINK = 39,
  ANIM_SMALLIMPACTNODIRT = 40,
  ANIM_BIGIMPACTNODIRT = 41,
  ANIM_TIMEBOMB = 42,
  ANIM_DUSTCLOUD = 43,
  ANIM_WOODRICOCHET = 44,
  ANIM_THROWBOXES = 45,
  ANIM_SMALLFLASH = 46,
  ANIM_FUELEXPLOSION = 47,
  ANIM_SAGTRANSIENT = 48,
  ANIM_SPAZGEAR = 49,
  ANIM_ACRICOCHET = 50,
  ANIM_ENGINESMOKE = 51,
  ANIM_SCAREDBIRDS = 52,
  ANIM_BLOKESHOT = 53,
  ANIM_BLOKEDEAD = 54,
  ANIM_COMEDYBALLOON = 55,
  ANIM_CODE_COUNT = 56,
};

// The particle system's effect number of the first animation code.
constexpr SLong ANIM_PARTICLE_BASE = 91;

// A hit as the collision code hands it over.
struct HitEffectEvent {
  item* hit = nullptr;     // the item hit
  item* hitter = nullptr;  // the item credited with the hit
  ShapeNum memberShape = 0;
  Coords3D point;  // the hit point
  World* world = nullptr;
  SLong code = ANIM_DEFAULT;
  SLong count = 0;
  UByte* launcher = nullptr;  // the launcher record involved (20 bytes of the hit item's block)
  Coords3D mark;
  Coords3D impact;  // the item's impact point
  SLong strength = 0;
  SLong partByte = -1;  // offset into the hit item's block; -1 none
  // The hitter's start position and velocity of this step.
  Coords3D hitterStart;
  Coords3D hitterVelocity;
};

// The effect of a hit (the table of animation codes). Nothing without a hit item.
void HitEffect(const HitEffectEvent& event);
// An item (a weapon or a fragment) strikes the ground at (x, y, z) of a surface type.
void GroundImpact(item* it, SLong x, SLong y, SLong z, SLong surface);
// The aircraft is destroyed; allParts breaks every wing and engine.
void ExplodeAircraft(AirStruc* aircraft, item* hitter, World* world, bool allParts);
// The multiplayer code's destruction: trails released at once, the aircraft blown up and taken
// out of the AI's lists.
void ExplodeAircraftNow(AirStruc* aircraft);
// A part of an aircraft (partByte, -1 for none) destroyed; with no part and no crash state the
// whole aircraft.
void DestroyHitPart(AirStruc* aircraft, item* hitter, World* world, SLong partByte);
// A member of a heavy bomb reaches the ground at the point.
void SuperBombMemberBlast(TransientItem* bomb, const Coords3D& point, SLong surface,
                          ShapeNum memberShape, UByte* memberData);
// The music cue of a destroyed aircraft.
void DeathCue(AirStruc* aircraft);

// ---- The group-member launchers (hit_effects_members.cpp); 0 when nothing was done ----
SLong LaunchBridgeSection(const HitEffectEvent& event, Angles heading);
SLong LaunchCollapsePart(const HitEffectEvent& event, Angles heading);
SLong LaunchSinkingPart(const HitEffectEvent& event);
SLong LaunchTossedPart(item* it, SLong partByte, SLong blastX, SLong blastZ, SLong strength,
                       World& world);
SLong LaunchAmmoBoxes(item* it, SLong partByte, const Coords3D& blast, SLong strength,
                      World& world);
TransientItem* LaunchPartFire(item* hitter, item* it, ShapeNum shape, SLong partByte, SLong life,
                              World& world);
SLong LaunchDeadSAGPart(item* it, SLong partByte, World& world);
SLong LaunchBurstBalloonPart(item* it, SLong partByte, World& world);
// The ammunition boxes of a member catch fire: the member marked burning and a fire at it.
SLong LaunchIgniteAmmoBoxes(item* hitter, item* it, SLong partByte, World& world);
// Men run from the hit point: to the nearest shelter (a single shape) or to intact members (a
// group shape).
SLong ScatterTroops(const HitEffectEvent& event, ShapeNum shape);

// The toss of a member thrown by a blast of a strength at (blastX, blastZ).
struct Toss {
  Angles heading = ANGLES_0Deg;  // the throw heading: from the blast to the member
  SLong spin = 0;                // k: 127 beyond a quarter turn, up to 381 when turned back
  SLong verticalSpeed = 0;       // 0 from a distance of 5000 on
  SLong reach = 0;               // R: 16 x the size word
  SLong distance = 0;            // e: the horizontal distance less R, at least 0
};
Toss ComputeToss(const Coords3D& member, Angles memberHeading, ShapeNum memberShape, SLong blastX,
                 SLong blastZ, SLong strength);
// The vertical speed of a toss, in 64 bits: (((s x 500 / 31) x (1000 - R)) x (5000 - e) x 6 / 9)
// / 5, 0 from e = 5000 on; clamped to the SLong range.
SLong TossVerticalSpeed(SLong strength, SLong reach, SLong distance);
