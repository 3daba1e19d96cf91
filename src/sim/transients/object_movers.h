#pragma once
// The movers of the falling and object transients: craters, light flak shells, smoke trails
// riding on an aircraft, fragments, debris, delayed ground blasts, sinking wrecks, birds, falling
// stores without damage, damage sources, thugs, falling bridge sections and building parts,
// pulsing damage displays, flares and dead balloons.
//
// Each follows one pattern: a transient whose timer is 0 does its end action and is killed
// (so it lives its life plus one tick); otherwise the timer counts down by the frame time
// (never below 0) and the per-tick action runs. Ground queries run on alternate ticks, when bit
// 2 of the timer is clear. Everything runs on the move-cycle thread inside the transient walk.

#include <cstddef>

#include "core/types.h"

class TransientItem;
class World;

void MobileCrater(TransientItem& it, World& world);
void MobilePac(TransientItem& it, World& world);
void MobileSmokeTrail(TransientItem& it, World& world);
void MobileGandF(TransientItem& it, World& world);
void MobileDebris(TransientItem& it, World& world);
void MobileBarage(TransientItem& it, World& world);
void MobileSink(TransientItem& it, World& world);
void MobileBird(TransientItem& it, World& world);
void MobileMushroom(TransientItem& it, World& world);
void MobileDoDamage(TransientItem& it, World& world);
void MobileThug(TransientItem& it, World& world);
void MobileSmallThug(TransientItem& it, World& world);
void MobileDeadBridge(TransientItem& it, World& world);
void MobileCollapse(TransientItem& it, World& world);
void MobileScaleFist(TransientItem& it, World& world);
void MobileFlare(TransientItem& it, World& world);
void MobileDeadBalloon(TransientItem& it, World& world);

// What the movers keep in their fields and blocks, shared with their launchers and the tests.
namespace object_movers {
// MobilePac: the stage in phase; the first life ends in a second one of this length.
constexpr UWord PAC_FIRST_LIFE = 0;
constexpr UWord PAC_SECOND_LIFE = 1;
constexpr SLong PAC_SECOND_LIFE_TIMER = 1000;
// MobileDeadBalloon: phase once it lies on the ground, and the time it lies there.
constexpr UWord BALLOON_LANDED = 1;
constexpr SLong BALLOON_LANDED_TIME = 300;
// A damage source's block: its strength byte, and the animation type of the shapes whose
// strength is carried and weakened.
constexpr size_t DAMAGE_STRENGTH_BYTE = 2;
constexpr SWord DAMAGE_SOURCE_ANIM_TYPE = 18;
// A thug's block: the two countdowns (15 bits, bit 15 kept), the two stored positions (the
// height of the item) and the two state words.
constexpr size_t THUG_TIMES = 1;
constexpr size_t THUG_POSITIONS = 5;
constexpr size_t THUG_STATES = 13;
constexpr size_t THUG_BLOCK = 17;
// A small thug's block: the word naming the partner's member that burns.
constexpr size_t SMALLTHUG_MEMBER = 5;
}  // namespace object_movers
