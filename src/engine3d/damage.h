#pragma once
// Damage to items: a damage byte set or raised, the byte a hit falls on, the collision boxes of
// a shape and the engine's reaction to a hit. Setting or raising a byte runs the shape's damage
// stream (damage_walk.h); a shape without one takes the level as it stands.

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/shape_header.h"

class AirStruc;
class item;

namespace damage {

// Sets the damage byte (in the item's block) to the level, 0-255; true when it changed.
bool UpdateDamageState(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                       SLong value);
// Raises the damage byte at offset of the item's block by the increment, capped at 255; 255
// when nothing changed (offset 0, outside the block, or the level would stay), else 0.
SLong DamageElement(item* it, item* hitter, SLong offset, SLong value, SLong increment);
// One of a single shape's damage bytes (PickDamageByte) raised by the increment; 255 when
// nothing changed, and nothing for an invisible item or for the player's aircraft while the
// game option of damage to the player (bit 5) is off.
SLong DamageItem(item* it, item* hitter, SLong value, SLong increment);
// A hit on an item drawn with a group shape (two elements or more): the element whose footprint
// lies nearest the point (horizontally; inside it counts 0, ties go to the nearer centre) rises by
// strength / GROUP_HIT_STRENGTH_PER_LEVEL damage levels, up to destroyed; so rounds of the guns
// leave buildings standing and a bomb's blast damages or destroys the building it falls by. -1 when
// the shape is no group, 2 when the hit destroyed the element, 1 when its damage rose short of that
// (either way the world event "element": item, element index, new level), else 0.
constexpr SLong GROUP_HIT_STRENGTH_PER_LEVEL = 64;
SLong DamageGroupAt(item* group, item* hitter, const Coords3D& point, SLong strength);
// The offset of the damage byte a hit falls on, weighted by the damage the five bytes already
// hold; -1 when the shape has none (or the block is too short for them).
SLong PickDamageByte(const ShapeHeader& shape, const UByte* block, SLong blockSize);
// True when no byte is given or it holds 50 or more.
bool DamageIsSerious(const item* it, const UByte* damageByte);
// The collision boxes of an item in its frame (world units): the aircraft layout's parts, each
// with the damage byte it stands for; other shapes one box from the header's half extents.
SLong CollisionBoxes(item* target, CollisionBox* boxes, SLong max);
// The aircraft layout's part boxes for a header's half extents.
SLong AircraftPartBoxes(const ShapeHeader& header, CollisionBox* boxes, SLong max);
constexpr SLong AIRCRAFT_PART_BOXES = 11;
// The search's own hit names no reaction: the damage streams queue theirs.
void HitReaction(item* hit, item* hitter);
// The loss of an aircraft of the player's side: it calls out as it falls, a mate reports it.
void LossComment(AirStruc* aircraft, bool allParts);

// The transient manager's list of groups whose people have been told to scatter: at most
// SHAPE_USES entries of UID and value. An ID of 0, one already listed or a full list does
// nothing (false); otherwise the ID is listed (true).
constexpr int SHAPE_USES = 32;
struct ShapeUse {
  UWord uid = 0;
  SLong value = 0;
};
bool RegisterShapeUse(UWord uid, SLong value);
int ShapeUseCount();
const ShapeUse& ShapeUseAt(int n);
// The bombing run's target: its UID listed with the value 60000; nothing for no item.
constexpr SLong ITEM_UID_VALUE = 60000;
void RegisterItemUID(item* it);

// The items under the hull of shape 690 (a list handed in by the AI tick): an item of that
// shape above another of the list, within its half extents (x and z), destroys one damage byte
// of the other with a chance of 2049 in 65536 a call (byte 147 for the aircraft layout, 27 for
// the second one).
constexpr ShapeNum CRUSHING_SHAPE = 690;
void DamageUnderShape690(item* const* list, SLong count);
// The same for the items of another hull shape.
void DamageUnderHull(item* const* list, SLong count, ShapeNum hullShape);

void ResetForTests();

// The header the damage code reads for an item: an aircraft record whose shape the table lacks
// has the aircraft layout.
const ShapeHeader& DamageHeader(const item& it);
// Bytes of the item's block.
SLong BlockSize(const item& it);

}  // namespace damage
