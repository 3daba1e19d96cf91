#pragma once
// The creation calls of transient items and the launches that rebuild them from multiplayer and
// replay records. Every transient is born through one of the five creation calls: each fills the
// new record from its launcher (position, shape, life, code, launch time, animation data) and
// puts it on the transient list; the caller finishes it and adds it to the world.

#include <cstddef>

#include "core/angles.h"
#include "core/types.h"
#include "world/item.h"

class TransientItem;
class World;

// ---- The five creation calls (null when no item could be made) ----
// A shape of 0 or below is reported ("Sprite launch (%d)") and makes nothing.
// Orientation and velocity 0, no partner. A null launcher gives null.
TransientItem* LaunchTransient(item* launcher, SLong shape, SLong life, UByte code);
// As LaunchTransient; the partner is the launcher when it is a moving world item (size class 6
// or more) and not itself a transient.
TransientItem* LaunchTransientLinked(item* launcher, SLong shape, SLong life, UByte code);
// Orientation copied from a launcher of size class 5 or more, velocity and speed from one of 7
// or more (the wind added for the player's aircraft); with copyAnim the animation data is a copy
// of the launcher's, sized for the new shape.
TransientItem* LaunchTransientFrom(item* launcher, SLong shape, SLong life, UByte code,
                                   bool copyAnim = false);
// Orientation and velocity copied from the launcher, the partner as given.
TransientItem* LaunchTransientWith(item* launcher, item* partner, SLong shape, SLong life,
                                   UByte code);
// The anti-aircraft guns' shell: everything given, the side into the movecode byte's top bits;
// the item is added to the world here.
struct TransientLaunchState {
  Coords3D position;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  SLong vel_x = 0;
  SLong vel_y = 0;
  SLong vel_z = 0;
  SLong speed = 0;
  UByte side = 0;
};
TransientItem* LaunchTransientFull(item* gun, SLong shape, SLong life, UByte code,
                                   const TransientLaunchState& state, World& world);

// ---- Helpers of the launchers ----
// Velocity from vel_ (speed), heading and pitch; a launcher of size class 7 or more adds its own.
void SetVelocityFromAngles(TransientItem& it);
// Gives the transient a smoke trail through its first launcher record, which the caller has made
// a trail launcher of the given type (128, 132 or 133) for duration centiseconds (-1 unlimited).
void StartTransientTrail(TransientItem& it, UByte launcherType, SLong duration, SLong a, SLong b,
                         SLong c);
// True when a viewer exists and lies nearer than radius to the point.
bool WithinViewRange(const Coords3D& position, SLong radius);
// The draw thread's frame rate that the launchers thin their effects by.
SWord LaunchFrameRate();

// ---- Records from multiplayer and replay ----
// A transient as the other machines and the replay send it.
struct TransientPacketRecord {
  UWord uid = 0;  // the launcher; 0 none
  UWord shape = 0;
  SLong life = 0;
  UByte code = 0;
  Coords3D position;
  UWord hdg = 0;
  UWord pitch = 0;
  SLong vel_x = 0;
  SLong vel_y = 0;
  SLong vel_z = 0;
  UByte trail = 0;  // the trail slot it carries; 0 none
  UWord packed = 0;
  UByte flags = 0;  // bit 0 the dead time, bits 1-6 a person's start state
};
// Bytes of a record on the wire (little-endian, field by field, in the order above).
constexpr size_t TRANSIENT_RECORD_BYTES = 41;
// The bounds of a record: shapes 1 to 2046, codes below 64, UIDs below 0x3fff, trail slots
// 0 to 31, and at most this many group members after it.
constexpr UWord TRANSIENT_MAX_SHAPE = 2046;
constexpr UByte TRANSIENT_CODE_LIMIT = 64;
constexpr UWord TRANSIENT_UID_LIMIT = 0x3fff;
constexpr UByte TRAIL_SLOT_LIMIT = 32;
constexpr SLong TRANSIENT_MAX_MEMBERS = 64;

// Field by field; false (and the record untouched) when fewer bytes are given.
bool ReadTransientPacketRecord(const UByte* bytes, size_t size, TransientPacketRecord& record);
void WriteTransientPacketRecord(const TransientPacketRecord& record,
                                UByte (&bytes)[TRANSIENT_RECORD_BYTES]);
// True when every field lies in its bounds.
bool IsValidTransientPacketRecord(const TransientPacketRecord& record, SLong members);

// Builds the transient of a record, then reads its group members from the replay stream. False
// when the record is out of bounds (nothing launched) or a replay read failed.
bool LaunchFromPacket(const TransientPacketRecord& record, SLong members);

// A trail that a replay hands to a trail holder: the trail's slot and the state it had.
struct ReplayTrailRecord {
  SLong length = 0;
  UByte flags = 0;
  UByte count = 0;
  SLong time = 0;
  SLong life = 0;
};
// The animation bytes of a trail holder (a smoke-trail shape holding a detached trail).
namespace trail_holder_anim {
constexpr size_t HANDLE = 2;  // word 1: -slot of the held trail, -1 none
constexpr size_t SECOND = 4;  // word 2: -1
constexpr size_t STATE = 6;   // 129 for a holder
constexpr size_t FLAGS = 7;   // the trail's flags
constexpr size_t LENGTH = 8;  // int32
constexpr size_t SLOT = 12;   // uint16, the trail slot
constexpr size_t TIME = 14;   // int32
constexpr size_t COUNT = 18;  // the trail's point count
constexpr size_t SIZE = 19;
constexpr UByte HOLDER_STATE = 129;
// The smoke-trail shape that holds a replay's trail.
constexpr ShapeNum HOLDER_SHAPE = 15;
}  // namespace trail_holder_anim
// A trail holder for a replay's trail slot at the point; null when the slot is out of bounds.
TransientItem* LaunchTrailHolder(const Coords3D& point, const ReplayTrailRecord& record,
                                 SLong trail);
// A holder of the shape for a trail released from the item; when 256 holders live the oldest is
// evicted first (only for an aircraft), and without one freed nothing is made (null).
TransientItem* LaunchTrailCarrier(item* it, SLong x, SLong y, SLong z, SLong handle, SLong life,
                                  ShapeNum shape);

// Moves a part from one animation block to another: every part byte of the shape in the
// receiving block becomes 255 (absent), then the part's byte is copied over and set to 255 in
// the giving block, so that the part shows on exactly one of the two items. Neither block is
// read or written past its end.
void MovePartState(ShapeNum shape, const AnimDataPtr& from, const AnimDataPtr& to, SLong partByte);
