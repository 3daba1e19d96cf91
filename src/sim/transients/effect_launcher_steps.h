#pragma once
// The steps the effect launchers share: offering the effect to the particle system, culling by
// distance and frame rate, flinging an item, finishing it and playing a sample on it.

#include "core/angles.h"
#include "core/math_lib.h"
#include "core/types.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/common/item_kinds.h"
#include "sim/common/sim_shared.h"
#include "world/item.h"

class TransientItem;
class World;

namespace effect_launchers {

// r(n): the shared random number scaled to 0..n-1.
inline SLong R(SLong n) {
  return Math_Lib.rnd(n);
}
inline SLong Random() {
  return Math_Lib.Rnd();
}

// The particle system's answer for the effect at the item (nonzero: it shows it).
SLong OfferEffect(SLong effect, item* it);
// True when the launch is to be skipped: a radius is given and the item lies outside it, or the
// frame rate is below the given minimum.
bool Culled(const item* it, SLong radius, SWord minFrameRate);
bool BelowFrameRate(SWord minimum);
// A transient item of the world (size class 8).
using item_kinds::IsTransient;
// Size class 6 or more and not a transient: an item a linked effect may follow.
bool IsFollowable(const item* it);
// Heading, pitch and speed, roll 0, then the velocity from them.
void Fling(TransientItem& t, Angles hdg, Angles pitch, SLong speed);
// Adds the item to the world of the launch.
void Finish(TransientItem* t, World& world);
// The samples played on an item at the launchers' volume (sample + r(range) when range > 0).
void PlayOn(item* it, SLong sample, SLong range = 0);
void PlayOnceOn(item* it, SLong sample);
void PlayLoopedOn(item* it, SLong sample);
// Ground height under a point.
using sim_shared::GroundAt;
// The item's heading; 0 for an item without one.
inline Angles HeadingOf(const item* it) {
  return it != nullptr && it->Status.size >= HEADINGSIZE ? static_cast<const HeadingItem*>(it)->hdg
                                                         : ANGLES_0Deg;
}
// Makes the first launcher record of the item a trail launcher and starts its trail.
void StartTrail(TransientItem& t, UByte type, SLong duration, SLong a, SLong b, SLong c);
// Runs a plain effect of the table.
SLong LaunchPlain(PlainEffectIndex index, item* it, World& world);
// The item's launcher when it is a transient, else the item itself.
item* OwnerOf(item* it);
// Animation byte n of a transient, when the block has it.
void SetAnimByte(TransientItem& t, size_t n, UByte value);
void OrAnimByte(TransientItem& t, size_t n, UByte bits);
// Bytes of the item's animation block (an aircraft's is at least the aircraft block).
SLong AnimSizeOf(const item& it);
// The shape header's size word, half extents in X and Z (units of 16) and animation type.
SLong ShapeSizeWord(ShapeNum shape);
void ShapeExtents(ShapeNum shape, SLong& halfX, SLong& halfZ);
SLong ShapeAnimType(ShapeNum shape);
// Launchers of the shape's list, and those of the fuel-trail type.
SLong ShapeLauncherCount(ShapeNum shape);
SLong FuelLauncherCount(ShapeNum shape);
// A running man's goal in his block (three int32 from byte 2, bit 0 of byte 16 set).
void StoreRunGoal(TransientItem& man, const Coords3D& goal);

}  // namespace effect_launchers
