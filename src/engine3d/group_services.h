#pragma once
// Services on the member lists of group shapes (shape type 3) for the rest of the program: the
// member list of a run-time group rewritten from the real aircraft of an air group or from
// another group, member lists copied between shape slots, member lists written into a replay and
// read back, and the searches over the items and members of a world sector (the nearest of the
// largest objects around an item, the object of an item's own group larger than it, the places
// people flee to from a hit, the nearest item to a point).
//
// The member entries live in the loaded shape's data, so rewriting them is per-slot state: a
// group shape whose members are rewritten serves one item at a time. Every walk goes with a
// cursor into the item's block, which moves on by the member's record and its height byte.
//
// A member list in a replay is one count byte (the number of member entries of the item's shape,
// 0 when the shape is no group), then one record per member, in member order, little-endian:
//   0 uint16 member shape   2 uint8 the member's head byte   3 int16 Y offset
//   5 int32 X offset        9 int32 Z offset                                    (13 bytes)
// The records are replay data, outside input: a count past the member list is read past and
// reported, a shape outside 1-2046 (or one whose block differs in size from the member's) is
// not taken.

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "sim/transients/trail_state.h"
#include "world/item.h"
#include "world/item_air_struc.h"

namespace group_services {

constexpr size_t MEMBER_RECORD_BYTES = 13;
// The head byte's bits the searches test.
constexpr UByte HEAD_STATE = 0x30;
constexpr UByte HEAD_HIDDEN = 0x40;
constexpr UByte HEAD_ALTERNATIVE = 0x80;
// A member lying further than this from its aircraft's group item (X or Z) is hidden.
constexpr SLong FAR_MEMBER = 200000;
// The header values a group filled from its flights takes (units of 16 world units).
constexpr UWord FLIGHT_GROUP_SIZE = 37856;
constexpr UWord FLIGHT_GROUP_HALF_XZ = 12500;
constexpr UWord FLIGHT_GROUP_HALF_Y = 3125;
// Runway markers, never a place to go to.
constexpr UWord RUNWAY_START_UID = 0x3A80;
constexpr UWord RUNWAY_END_UID = 0x3B80;

// Where the replay's bytes go: the replay being recorded, or memory.
class ReplayByteSink {
 public:
  virtual ~ReplayByteSink() = default;
  // False when the bytes could not be written.
  virtual bool Write(const UByte* data, size_t n) = 0;
};

class MemoryByteSink : public ReplayByteSink {
 public:
  bool Write(const UByte* data, size_t n) override;
  const std::vector<UByte>& Bytes() const { return bytes_; }

 private:
  std::vector<UByte> bytes_;
};

// FillGroupFromFlights: the run-time group shape's header extents and member list rewritten
// from the real aircraft of the group item (its expanded aircraft list): member by member, a
// place of a flight (placesPerFlight places each, from the item's own flight) shows the aircraft
// that holds it, at its offset from the item, with the member shape; a place without one, or
// whose aircraft lies more than FAR_MEMBER from the item in X or Z, is hidden. The cursor walks
// the item's block from the first member's record.
void FillGroupFromFlights(AirStruc& group, ShapeNum shape, ShapeNum memberShape,
                          SLong placesPerFlight, UByte* cursor, const UByte* blockEnd);

// CopyGroupMembersAs: for each place both groups have, the target member takes the source
// member's hidden bit and offsets and the member shape. The cursors walk the two blocks.
void CopyGroupMembersAs(ShapeNum source, ShapeNum target, ShapeNum memberShape, UByte* sourceCursor,
                        const UByte* sourceEnd, UByte* targetCursor, const UByte* targetEnd);
// CopyGroupMembers: the 28 operand bytes of each entry copied while both have one there.
void CopyGroupMembers(ShapeNum source, ShapeNum target);

// SaveGroupMembers: the item's member list written (count byte, records); false when a write
// fails.
bool SaveGroupMembers(const item& it, ReplayByteSink& out);
// LoadGroupMembers: count records read into the item's shape and block. A shape that is no
// group ("REPLAY SHAPE IS NOT A GROUP!") or a count past the member list ("REPLAY GROUP IS OUT
// OF STEP!") is reported and the records it cannot take are read past, so that the stream stays
// in step. False only when a read fails.
bool LoadGroupMembers(item& it, SLong count, ReplayByteSource& in);
// The replay being played back, whose bytes ReadReplayGroupMembers reads; null for none.
void SetReplaySource(ReplayByteSource* source);
// The hook's form: LoadGroupMembers from the replay source; false without one.
bool ReadReplayGroupMembers(item* it, SLong count);

// FindLargeObjectPoint: over the sector list from first, the nearest (horizontally) of the
// successively largest intact, shown objects (items below level 6 and group members); true with
// its world position when there was one.
bool FindLargeObjectPoint(item* first, const item& it, Coords3D& out);

// FindLargerGroupObject: the object of the item's own group (same SGT, in the item's sector list)
// larger than it whose distance is nearest its own reach (size x 32), below 10000 off; its world
// X and Z into out (Y untouched).
struct LargerObject {
  bool found = false;
  UByte head = 0;
  // The object's state is not intact.
  bool damaged = false;
};
LargerObject FindLargerGroupObject(item* first, const item& it, Coords3D& out);

// FleeTargets: how many people of the person shape a hit of the strength sends running from the
// hit point, and where to: the group item's intact members, far to near, the nearest left out.
// A low load (below 10) halves the people.
struct FleeOrder {
  SLong people = 0;
  ShapeNum personShape = 0;
  Coords3D from;
  std::vector<Coords3D> targets;
};
FleeOrder FleeTargets(const item& hit, ShapeNum personShape, const Coords3D& hitPoint,
                      SLong strength, SLong loadValue);

// The item of the sector list nearest to the point (3D integer distance) among those below level
// 6 that are intact or damaged; null when there is none.
item* NearestItemInSector(item* first, const Coords3D& point);

// Back to start-up: no replay source (tests).
void ResetForTests();

}  // namespace group_services
