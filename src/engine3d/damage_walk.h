#pragma once
// The damage and collision walks: a shape's damage-and-collision stream run through the
// interpreter's handler table with a walk context that tells its collision, damage and effect
// instructions which byte changed, from what to what and who caused it. Walks run on the move
// tick only, with their own register set; a damage instruction may start a nested walk, so the
// context is saved and restored around each run.
//
// Deferred damage events: the instructions queue what the other players must be told while a
// walk runs; the outermost walk sends them when it ends. Received events are applied at once.

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "engine3d/shape_interp.h"
#include "world/item.h"

namespace damage_walk {

// The walk's view of what is being damaged. Offsets count from the start of `block`, the
// member's own record for a group member.
struct WalkContext {
  item* it = nullptr;
  item* hitter = nullptr;
  UByte* block = nullptr;
  SLong blockSize = 0;
  ShapeNum shape = 0;
  SLong member = -1;  // -1 a single shape
  // The changed byte (0: none, a collision walk) and its old and new values.
  SLong offset = 0;
  SLong oldValue = 0;
  SLong newLevel = 0;
  SLong increment = 0;
  SLong flags = 0;
  SLong value = 0;
  SLong shift = 0;  // coordinate shift of the shape type
  bool hasHitPosition = false;
  Coords3D hitPosition{};
  bool damageWalk = false;  // the walk runs for a changed byte
  bool hit = false;         // a collision instruction matched
  // Collision walks: the other item and whether a collision was found.
  item* other = nullptr;
  bool collided = false;
  // Received events: the element to act at (-1 none) and the level or increment it brings.
  SLong targetElement = -1;
  bool receivedLevel = false;  // the received event brings a level, not an increment
  // The item's state when the walk began (an aircraft's, as the diary tracks it); -1 none.
  SLong previousState = -1;
  // Old values: row 0 damage bytes and item states, row 1 launcher damage.
  UByte oldSlots[2][8] = {};
  // The damage stream's first byte (positions of queued events count from it).
  const UByte* stream = nullptr;
};

// The context of the running walk (or of the last one).
WalkContext& Context();
// The move tick's register set used by the walks.
ShapeRegisters& Registers();
// True while a walk runs with these registers (the drawing walk never does).
bool Running(const ShapeRegisters& r);

// Runs a damage stream from its start by the walks' stopping rule: ends at doendno, or at doretno
// once a branch was entered; the branch signal, once raised, clears the result before each
// later instruction and sets it after.
void RunStream(ShapeRegisters& r, const UByte* start);

// Sets the byte (in the item's block) to the level through the item's damage stream; the walk's
// result flag. A byte that already holds the level runs nothing. A shape without a damage stream
// takes the level as it stands.
bool UpdateDamageState(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                       SLong value);
// Raises one damage byte of a member record (block: the member's, member -1 for a single shape)
// by the increment, capped at 255, through the member shape's stream; 255 when nothing changed.
SLong DamageElement(item* it, item* hitter, ShapeNum memberShape, UByte* block, SLong blockSize,
                    SLong member, SLong offset, SLong value, SLong increment,
                    const Coords3D* hitPosition);
// Group shapes: the member a random hit falls on (heaviest damage first, then a random pick of
// the candidates) damaged by the increment. -2 when the shape is no group, -1 when no member
// can be damaged, else DamageElement's answer.
SLong DamageRandomGroupElement(item* it, item* hitter, SLong value, SLong increment);
// The candidate slots of DamageRandomGroupElement.
constexpr int kCandidateSlots = 64;

// Runs the item's damage-and-collision stream as a collision test against the other item; true
// when its collision instructions found a collision.
bool WalkCollision(item* it, item* other);

// A deferred damage event. Position: the instruction's operands counted from the damage
// stream's start (a received event: the element). Member: index + 1 (0 a single shape; a
// received event: the index, -1 a single shape).
struct DamageEvent {
  item* hitter = nullptr;
  item* it = nullptr;
  SLong position = 0;
  UWord value = 0;
  UWord second = 0;
  SLong member = 0;
  UByte kind = 0;  // 0 nothing to send, 1 send, 2 send and report the kill
  ShapeNum shape = 0;
};
void QueueDamageEvent(item* it, item* hitter, ShapeNum shape, SLong position, SLong member,
                      SLong value, SLong second, UByte kind);
const std::vector<DamageEvent>& QueuedDamageEvents();
// The element of an instruction position: the collision instructions before it in the stream.
SLong ElementOf(ShapeNum shape, SLong position);
// Sends every queued event (element code, value and second value, hitter) and empties the queue.
void SendDamageEvents();
// A damage event from another player: the item's UID, the packed element (a group: bits 0-5 the
// member, 6-8 the element), value, second value. Anything that names no item, no member below the
// member count, or an element the stream never reaches does nothing. True when it took effect.
bool QueueReceivedDamage(UWord uid, UWord packed, UWord value, UWord second);

void ResetForTests();

}  // namespace damage_walk
