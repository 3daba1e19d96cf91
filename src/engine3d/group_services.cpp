/*
 * Rewrites the member entries of group shapes, carries them to and from replay bytes, and searches
 * sector lists for objects by size or distance. An entry belongs to the shape table's data, while
 * a member's head byte lies in the item's block, so the member walks advance an entry reader and a
 * block cursor together, the cursor by one record per member. If the two fall out of step, head
 * bytes are read from or written to the wrong place. The searches follow sectorlink, and most of
 * them look at group members through ForEachObject.
 */
#include "engine3d/group_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/group_entries.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_table.h"

namespace group_services {
namespace {

using group_entries::GroupEntry;

// Where the engine's messages on items and their shapes come from.
constexpr const char* kSource = "3D\\3dcom";

constexpr ShapeNum kLowestShape = 1;
constexpr ShapeNum kHighestShape = 2046;
// The member entry's operand bytes (after the opcode).
constexpr size_t kOperandBytes = group_entries::ENTRY_SIZE - 1;
// The most records a count byte names.
constexpr SLong kMostRecords = 255;
// Items of this level and above are never places to go to or flee to.
constexpr UByte kLowestMobileLevel = MOVINGSIZE;
// People a hit sends running at most; below this load value there are half as many.
constexpr SLong kMostPeople = 16;
constexpr SLong kLowLoad = 10;
constexpr SLong kFleeStart = 10000000;
// A larger object of the group counts only within this much of its reach.
constexpr double kReachSlack = 10000.0;
constexpr SLong kReachScale = 32;

// Borrowed, not owned; null means no replay is being read.
ReplayByteSource* replaySource = nullptr;

// The member entries of a loaded group shape, walked in order.
struct Members {
  const UByte* at = nullptr;
  const UByte* end = nullptr;
  // When the shape gives no member list both pointers are null, and Next then returns false at
  // once.
  explicit Members(ShapeNum shape) { group_entries::GroupMemberList(shape, at, end); }
  bool Next(GroupEntry& e) { return at != nullptr && group_entries::NextGroupMember(at, end, e); }
};

// The entry in the shape table's data; the services rewrite its operands in place.
UByte* Writable(const GroupEntry& e) {
  return const_cast<UByte*>(e.entry);
}

// Low byte first, the order GetWord and the entry reader expect: 0x1234 is stored as 0x34 0x12.
void PutWord(UByte* p, UWord v) {
  p[0] = static_cast<UByte>(v & 0xff);
  p[1] = static_cast<UByte>(v >> 8);
}

void PutLong(UByte* p, SLong v) {
  const ULong u = static_cast<ULong>(v);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<UByte>((u >> (8 * k)) & 0xff);
}

UWord GetWord(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}

SLong GetLong(const UByte* p) {
  return static_cast<SLong>(static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
                            (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24));
}

// Changes the table's bytes only. The GroupEntry keeps the shape it was read with, and callers
// rely on that when they step a cursor by e.shape afterwards.
void SetMemberShape(const GroupEntry& e, ShapeNum shape) {
  PutWord(Writable(e) + group_entries::SHAPE_AT, shape);
}

// The entry's flags, heading, link and distance band stay as they were.
void SetMemberOffsets(const GroupEntry& e, SLong x, SWord y, SLong z) {
  UByte* p = Writable(e);
  PutLong(p + group_entries::X_AT, x);
  PutWord(p + group_entries::Y_AT, static_cast<UWord>(y));
  PutLong(p + group_entries::Z_AT, z);
}

// The member's record and its height byte.
SLong RecordStep(ShapeNum shape) {
  return animation_data::ShapeAnimSize(shape) + 1;
}

bool IsGroup(ShapeNum shape) {
  return shape_headers::GetShapeData(shape)->IsGroup();
}

UWord ShapeSize(ShapeNum shape) {
  return shape_headers::GetShapeData(shape)->size;
}

// World coordinates wrap as 32-bit values; member offsets from a replay may be anything.
SLong Add(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) + static_cast<ULong>(b));
}
SLong Sub(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) - static_cast<ULong>(b));
}

UByte HeadOf(const item& it) {
  // An item without a block reads as head 0: no damage bits and not hidden.
  return it.Anim.IsNull() ? 0 : *it.Anim.At(0);
}

bool IsPlaceCandidate(const item& it) {
  return it.Status.size < kLowestMobileLevel && it.UID() != RUNWAY_START_UID &&
         it.UID() != RUNWAY_END_UID;
}

// Every object of a list item: each member of a group (its head byte, shape and world position)
// or the item itself. The visitor sees the head byte, the shape and the position.
template <typename Visit>
void ForEachObject(const item& it, Visit&& visit) {
  if (!IsGroup(it.shape)) {
    visit(HeadOf(it), it.shape, it.World);
    return;
  }
  // A group without a block has no head bytes to walk, so nothing is visited; a single shape
  // without one is still visited, with head 0.
  if (it.Anim.IsNull()) return;
  const UByte* cursor = it.Anim.Data();
  const UByte* blockEnd = cursor + it.Anim.Size();
  Members members(it.shape);
  GroupEntry e;
  while (members.Next(e) && cursor < blockEnd) {
    const Coords3D at{Add(it.World.X, e.x), Add(it.World.Y, e.y), Add(it.World.Z, e.z)};
    visit(*cursor, e.shape, at);
    cursor += RecordStep(e.shape);
  }
}

// Squared horizontal distance, in 64 bits: coordinates span the whole 32-bit range.
int64_t SquaredXZ(const Coords3D& a, const Coords3D& b) {
  const int64_t dx = static_cast<int64_t>(a.X) - b.X;
  const int64_t dz = static_cast<int64_t>(a.Z) - b.Z;
  return dx * dx + dz * dz;
}

}  // namespace

bool MemoryByteSink::Write(const UByte* data, size_t n) {
  // Appending has no failure to report, since a failed allocation throws.
  bytes_.insert(bytes_.end(), data, data + n);
  return true;
}

// Treats the entries as slots numbered by flight and place and matches the group's aircraft to
// them. In a formation value the low four bits are the flight and the next four the place, so 0x21
// is flight 1, place 2. The slot numbers only rise and the walk moves to the next aircraft only
// after a match, so the chain must run in rising flight and place order. An aircraft whose slot
// has already gone by holds up those after it, and the remaining entries are hidden.
void FillGroupFromFlights(AirStruc& group, ShapeNum shape, ShapeNum memberShape,
                          SLong placesPerFlight, UByte* cursor, const UByte* blockEnd) {
  const ShapeData data = Shape_Table.Get(shape);
  if (!data.Valid()) return;
  UByte* header = const_cast<UByte*>(data.header);
  PutWord(header + shape_header::kSize, FLIGHT_GROUP_SIZE);
  PutWord(header + shape_header::kHalfX, FLIGHT_GROUP_HALF_XZ);
  PutWord(header + shape_header::kHalfY, FLIGHT_GROUP_HALF_Y);
  PutWord(header + shape_header::kHalfZ, FLIGHT_GROUP_HALF_XZ);
  // The size and extents above are written even when the shape is no group; only the member work
  // stops here.
  if (GetShapeType(data.header) != ShapeHeader::GROUP_SHAPE_TYPE) return;
  if (placesPerFlight < 1) placesPerFlight = 1;
  SLong flight = group.formation & 0x0f;
  SLong place = 0;
  AirStruc* aircraft = group.fly.expandedsag;
  // Kept beside the aircraft because the walk moves down the followers, while the link to the next
  // flight is taken from the leader.
  AirStruc* flightLeader = aircraft;
  const SLong step = RecordStep(memberShape);
  Members members(shape);
  GroupEntry e;
  while (members.Next(e)) {
    bool present = false;
    bool far = false;
    if (aircraft != nullptr && (aircraft->formation & 0x0f) == flight &&
        ((aircraft->formation >> 4) & 0x0f) == place) {
      present = true;
      const SLong dx = Sub(aircraft->World.X, group.World.X);
      const SLong dz = Sub(aircraft->World.Z, group.World.Z);
      SetMemberOffsets(e, dx, static_cast<SWord>(Sub(aircraft->World.Y, group.World.Y)), dz);
      // Widened to 64 bits first, as the lowest 32-bit value has no positive counterpart for abs.
      far = std::abs(static_cast<int64_t>(dx)) > FAR_MEMBER ||
            std::abs(static_cast<int64_t>(dz)) > FAR_MEMBER;
      if (aircraft->follower != nullptr) {
        aircraft = static_cast<AirStruc*>(aircraft->follower);
      } else {
        flightLeader = flightLeader != nullptr ? flightLeader->fly.nextflight : nullptr;
        aircraft = flightLeader;
      }
    }
    // With 4 places and a first flight of 0, entries 0 to 3 are flight 0 and the fifth entry is
    // flight 1, place 0. The slot moves on whether or not an aircraft filled it.
    if (++place >= placesPerFlight) {
      place = 0;
      ++flight;
    }
    if (cursor != nullptr && cursor < blockEnd) {
      // A far aircraft has its offsets stored but is hidden like an empty slot. The other branch
      // clears the bit, so a member hidden by an earlier call shows again once it is present and
      // near.
      if (!present || far) {
        *cursor |= HEAD_HIDDEN;
      } else {
        *cursor &= static_cast<UByte>(~HEAD_HIDDEN);
      }
    }
    SetMemberShape(e, memberShape);
    // The step is memberShape's record for each entry, whatever shape the entry held before, so
    // the block must be laid out for memberShape.
    if (cursor != nullptr) cursor += step;
  }
}

// Pairs the entries of both groups in order and stops at the shorter list. The blocks have their
// own cursors because the source steps by each source member's record and the target by
// memberShape's.
void CopyGroupMembersAs(ShapeNum source, ShapeNum target, ShapeNum memberShape, UByte* sourceCursor,
                        const UByte* sourceEnd, UByte* targetCursor, const UByte* targetEnd) {
  if (!IsGroup(source) || !IsGroup(target)) return;
  Members from(source);
  Members to(target);
  GroupEntry s;
  GroupEntry t;
  const SLong targetStep = RecordStep(memberShape);
  while (from.Next(s) && to.Next(t)) {
    // Only the hidden bit crosses over; the target keeps its own damage bits. When either block
    // has run out, the entries are still copied.
    if (sourceCursor < sourceEnd && targetCursor < targetEnd) {
      *targetCursor =
          static_cast<UByte>((*targetCursor & ~HEAD_HIDDEN) | (*sourceCursor & HEAD_HIDDEN));
    }
    SetMemberOffsets(t, s.x, s.y, s.z);
    SetMemberShape(t, memberShape);
    // s.shape is the value read before the writes above, so the step holds even if both shapes are
    // the same.
    sourceCursor += RecordStep(s.shape);
    targetCursor += targetStep;
  }
}

void CopyGroupMembers(ShapeNum source, ShapeNum target) {
  if (!IsGroup(source) || !IsGroup(target)) return;
  Members from(source);
  Members to(target);
  GroupEntry s;
  GroupEntry t;
  while (from.Next(s) && to.Next(t)) {
    // The same entry on both sides means source and target share their data, and std::copy must
    // not be given a destination that starts inside its source range.
    if (s.entry == t.entry) continue;
    std::copy(s.entry + 1, s.entry + 1 + kOperandBytes, Writable(t) + 1);
  }
}

// Writes a count byte and then one record per member: shape at 0, head byte at 2, height offset at
// 3, x at 5 and z at 9. LoadGroupMembers reads the same layout, so the two must change together.
// Heading, link and distance band are not stored.
bool SaveGroupMembers(const item& it, ReplayByteSink& out) {
  const SLong count = IsGroup(it.shape) ? group_entries::CountEntries(it.shape) : 0;
  // Limited before the cast: 300 members give 255, where the cast alone would give 44. A single
  // shape writes a lone 0.
  const UByte countByte = static_cast<UByte>(std::min(count, kMostRecords));
  if (!out.Write(&countByte, 1)) return false;
  if (countByte == 0) return true;
  const UByte* cursor = it.Anim.Data();
  const UByte* blockEnd = cursor + it.Anim.Size();
  Members members(it.shape);
  GroupEntry e;
  for (SLong n = 0; n < countByte && members.Next(e); ++n) {
    UByte record[MEMBER_RECORD_BYTES];
    PutWord(record, e.shape);
    // A member past the end of the block is stored with head 0, so the record keeps its length.
    record[2] = cursor != nullptr && cursor < blockEnd ? *cursor : 0;
    PutWord(record + 3, static_cast<UWord>(e.y));
    PutLong(record + 5, e.x);
    PutLong(record + 9, e.z);
    if (!out.Write(record, sizeof record)) return false;
    if (cursor != nullptr) cursor += RecordStep(e.shape);
  }
  return true;
}

// Takes the records that follow a count byte the caller has already read. Entries and records are
// matched by position alone. If a read fails it returns false, and the members loaded before that
// keep their new values.
bool LoadGroupMembers(item& it, SLong count, ReplayByteSource& in) {
  if (count <= 0) return true;
  count = std::min(count, kMostRecords);
  UByte record[MEMBER_RECORD_BYTES];
  SLong read = 0;
  if (!IsGroup(it.shape)) {
    _Error.SetErrorLocation(kSource, __LINE__).FatalError("REPLAY SHAPE IS NOT A GROUP!");
  } else {
    UByte* cursor = it.Anim.Data();
    const UByte* blockEnd = cursor + it.Anim.Size();
    Members members(it.shape);
    GroupEntry e;
    for (; read < count && members.Next(e); ++read) {
      if (!in.Read(record, sizeof record)) return false;
      const ShapeNum shape = GetWord(record);
      // A shape the table cannot hold, or one whose block would not fit the member's place in
      // the item's block, is not taken; the rest of the record still is.
      if (shape >= kLowestShape && shape <= kHighestShape &&
          animation_data::ShapeAnimSize(shape) == animation_data::ShapeAnimSize(e.shape)) {
        SetMemberShape(e, shape);
      }
      SetMemberOffsets(e, GetLong(record + 5), static_cast<SWord>(GetWord(record + 3)),
                       GetLong(record + 9));
      if (cursor != nullptr && cursor < blockEnd) *cursor = record[2];
      // e.shape is still the old shape, but a new one was taken only if its block size is equal,
      // so the step is the same for both.
      if (cursor != nullptr) cursor += RecordStep(e.shape);
    }
    if (read < count) {
      _Error.SetErrorLocation(kSource, __LINE__).FatalError("REPLAY GROUP IS OUT OF STEP!");
    }
  }
  // The records the item could not take are read past.
  for (; read < count; ++read) {
    if (!in.Read(record, sizeof record)) return false;
  }
  return true;
}

// The source is used by later ReadReplayGroupMembers calls, so it must outlive them or be replaced
// by null first.
void SetReplaySource(ReplayByteSource* source) {
  replaySource = source;
}

bool ReadReplayGroupMembers(item* it, SLong count) {
  if (it == nullptr || replaySource == nullptr) return false;
  return LoadGroupMembers(*it, count, *replaySource);
}

// Looks for a near object at least as large as the item, with a bar that rises as larger ones turn
// up. For an item of size 100, a 120 at distance 50 is taken. A 150 at distance 80 then lifts the
// bar without replacing the point, and a 130 at distance 10 is passed over. The answer thus
// depends on the list order.
bool FindLargeObjectPoint(item* first, const item& it, Coords3D& out) {
  UWord bar = ShapeSize(it.shape);
  int64_t best = std::numeric_limits<int64_t>::max();
  bool found = false;
  // A list ends either at null or at the NeverInSector marker, which must not be treated as an
  // item.
  for (item* other = first; other != nullptr && other != item::NeverInSector();
       other = other->sectorlink) {
    if (!IsPlaceCandidate(*other)) continue;
    ForEachObject(*other, [&](UByte head, ShapeNum shape, const Coords3D& at) {
      // Any damage bit rules an object out here, not only full destruction.
      if ((head & (HEAD_STATE | HEAD_HIDDEN)) != 0) return;
      const UWord size = ShapeSize(shape);
      if (size < bar) return;
      bar = size;
      const int64_t d = SquaredXZ(at, it.World);
      if (d < best) {
        best = d;
        out = at;
        found = true;
      }
    });
  }
  return found;
}

// Picks the larger object of the same SGT whose distance is closest to its own reach, not the
// nearest one. A size of 100 reaches 3200: at distance 5000 it scores 1800, at 3000 it scores 200
// and wins. Scores of 10000 and above never count, and damaged objects are reported rather than
// skipped.
LargerObject FindLargerGroupObject(item* first, const item& it, Coords3D& out) {
  const SLong ownReach = static_cast<SLong>(ShapeSize(it.shape)) * kReachScale;
  LargerObject answer;
  double bestScore = kReachSlack;
  for (item* other = first; other != nullptr && other != item::NeverInSector();
       other = other->sectorlink) {
    if (other == &it || other->SGT != it.SGT || !IsPlaceCandidate(*other)) continue;
    ForEachObject(*other, [&](UByte head, ShapeNum shape, const Coords3D& at) {
      if ((head & (HEAD_HIDDEN | HEAD_ALTERNATIVE)) != 0) return;
      const SLong reach = static_cast<SLong>(ShapeSize(shape)) * kReachScale;
      if (reach <= ownReach) return;
      const double distance = std::sqrt(static_cast<double>(SquaredXZ(at, it.World)));
      const double score = std::fabs(distance - reach);
      if (score < bestScore) {
        bestScore = score;
        answer.found = true;
        answer.head = head;
        answer.damaged = (head & HEAD_STATE) != 0;
        // Only X and Z are set; out.Y keeps the caller's value.
        out.X = at.X;
        out.Z = at.Z;
      }
    });
  }
  return answer;
}

FleeOrder FleeTargets(const item& hit, ShapeNum personShape, const Coords3D& hitPoint,
                      SLong strength, SLong loadValue) {
  FleeOrder order;
  order.personShape = personShape;
  order.from = hitPoint;
  // Only the low byte counts, and as a signed value: 0x90 is negative and sends nobody.
  SLong n = static_cast<SByte>(strength & 0xff);
  if (n <= 0) return order;
  n = std::min(n, kMostPeople);
  if (loadValue < kLowLoad) n /= 2;
  // A strength of 40 is cut to 16, a load value of 5 halves that to 8, and the result is 4 plus
  // rnd(4). When n is 1 the half is 0, so rnd is not called and nobody runs.
  const SLong half = n / 2;
  n = half + (half > 0 ? Math_Lib.rnd(half) : 0);
  if (n <= 0) return order;
  if (IsGroup(hit.shape)) {
    SLong best = kFleeStart;
    ForEachObject(hit, [&](UByte head, ShapeNum, const Coords3D& at) {
      // Sharing either X or Z with the hit point is enough to leave a member out.
      if ((head & HEAD_STATE) != 0 || at.X == hitPoint.X || at.Z == hitPoint.Z) return;
      const int64_t dx = static_cast<int64_t>(at.X) - hitPoint.X;
      const int64_t dy = static_cast<int64_t>(at.Y) - hitPoint.Y;
      const int64_t dz = static_cast<int64_t>(at.Z) - hitPoint.Z;
      // A member this far off along any axis is further than the search starts from.
      if (std::abs(dx) >= kFleeStart || std::abs(dy) >= kFleeStart || std::abs(dz) >= kFleeStart) {
        return;
      }
      const SLong d = Math_Lib.Distance3D(static_cast<SLong>(dx), static_cast<SLong>(dy),
                                          static_cast<SLong>(dz));
      // A member is added only if it is nearer than those added before, so the nearest ends up
      // last. Distances 500, 700 and 300 add the 500 and the 300, and dropping the last leaves the
      // 500.
      if (d < best) {
        best = d;
        order.targets.push_back(at);
      }
    });
    // The nearest member found is where the hit fell: nobody runs there.
    if (!order.targets.empty()) order.targets.pop_back();
  }
  // People can be set while targets is empty: for a single shape, or when just one member was
  // added and then dropped.
  order.people = n;
  return order;
}

// Compares items by their own position, height included. A group counts as one object, judged by
// the first head byte of its block.
item* NearestItemInSector(item* first, const Coords3D& point) {
  item* nearest = nullptr;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (item* other = first; other != nullptr && other != item::NeverInSector();
       other = other->sectorlink) {
    if (other->Status.size >= kLowestMobileLevel) continue;
    // A head of 0x10 is below this limit, so a lightly damaged item can still be the answer.
    if ((HeadOf(*other) & HEAD_STATE) >= 0x20) continue;
    const int64_t dx = static_cast<int64_t>(other->World.X) - point.X;
    const int64_t dy = static_cast<int64_t>(other->World.Y) - point.Y;
    const int64_t dz = static_cast<int64_t>(other->World.Z) - point.Z;
    const int64_t d = dx * dx + dy * dy + dz * dz;
    // The strict comparison leaves a tie with the item that comes first in the list.
    if (d < best) {
      best = d;
      nearest = other;
    }
  }
  return nearest;
}

// The source pointer is the only state kept here; entries already rewritten in the shape table are
// not restored by this call.
void ResetForTests() {
  replaySource = nullptr;
}

}  // namespace group_services
