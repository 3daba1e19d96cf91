/*
 * Runs the damage byte code stored with a shape over an item's animation block, to test
 * collisions, raise damage levels and replay hits received over the network. Each entry point
 * finds the stream, fills one shared context and one shared register set, and hands both to
 * RunStream, which dispatches opcodes to their handlers. Handlers may start further walks, so the
 * surrounding walk's state is saved and restored around each run, and depth is counted. Events
 * queued along the way wait in a shared list; for the damage entry points, the outermost call
 * sends them once its run is over, then runs any pending reactions.
 */
#include "engine3d/damage_walk.h"

#include <algorithm>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/group_entries.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "sim/weapons/collisions.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace damage_walk {
namespace {

constexpr const char* kWalkSource = "3D\\3dcom";
constexpr int kWalkDamageRun = 5;
constexpr UByte kWalkInvisible = 0x40;
// Opcode sizes of the collision instruction and its element counting.
constexpr int kWalkCollisionOperands = 19;
// Damage instructions start walks of their own; a stream that keeps doing so is cut off here.
constexpr int kWalkMaxNesting = 8;
// A stream that only runs forward meets at most one instruction per byte of its code; one that
// has run more than this is going round a backward branch (a crafted file) and is stopped.
constexpr SLong kWalkMostSteps = 65536;

WalkContext g_context;
ShapeRegisters g_regs;
// Counts the runs now on the stack. Zero together with an empty event list marks a call as
// outermost, and the count also enforces kWalkMaxNesting.
int g_walkDepth = 0;
// Grows as needed: an event dropped here would never reach the other players.
std::vector<DamageEvent> g_events;

AirStruc* AsAircraft(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

// The state sits in bits 4 and 5 of the block's first byte, so 0x30 gives 3 and 0x4F gives 0. A
// null block gives -1, which no real state can equal.
SLong StateOf(const UByte* block) {
  return block != nullptr ? (block[0] >> 4) & 3 : -1;
}

// The stream of a loaded shape (null for none or a shape that cannot be loaded).
const UByte* DamageStreamOf(const ShapeData& data) {
  if (!data.Valid()) return nullptr;
  // An offset of zero means the shape has no stream, and one at or past the end of the code is
  // treated the same way, so callers get either null or a start inside the code.
  const UWord offset = ShapeWord(data.header, shape_header::kDamageStream);
  if (offset == 0 || offset >= data.codeSize) return nullptr;
  return data.header + offset;
}

// The coordinate shift of a single shape's type; -1 (reported) for a group.
SLong ShiftOf(const ShapeData& data) {
  const int type = GetShapeType(data.header);
  if (type == 3) {
    _Error.SetErrorLocation(kWalkSource, __LINE__)
        .FatalError("Bad shape type field (SHAPE NUMBER %d)", static_cast<int>(g_context.shape));
    return -1;
  }
  return type * 2;
}

// Saves what a surrounding walk is using; restores it when it goes out of scope.
class SavedWalk {
 public:
  // The failed flag is not among the saved registers: a nested run that fails leaves it set, and
  // the surrounding RunStream loop then stops as well.
  SavedWalk()
      : context_(g_context),
        result_(g_regs.resultFlag),
        signal_(g_regs.branchSignal),
        counter_(g_regs.branchCounter),
        spheres_(g_regs.sphereCount),
        collect_(g_regs.collectSpheres),
        anim_(g_regs.animData),
        size_(g_regs.animSize),
        shape_(g_regs.shape),
        header_(g_regs.header) {}
  ~SavedWalk() {
    g_context = context_;
    g_regs.resultFlag = result_;
    g_regs.branchSignal = signal_;
    g_regs.branchCounter = counter_;
    g_regs.sphereCount = spheres_;
    g_regs.collectSpheres = collect_;
    g_regs.animData = anim_;
    g_regs.animSize = size_;
    g_regs.shape = shape_;
    g_regs.header = header_;
  }
  SavedWalk(const SavedWalk&) = delete;
  SavedWalk& operator=(const SavedWalk&) = delete;

 private:
  WalkContext context_;
  bool result_;
  bool signal_;
  SLong counter_;
  SLong spheres_;
  bool collect_;
  UByte* anim_;
  SLong size_;
  ShapeData shape_;
  const UByte* header_;
};

// Prepares the registers for a run over a block with a shape's stream.
void PrepareRun(const ShapeData& data, UByte* block, SLong size) {
  // The block may be null with size 0, as ElementOf passes it. Call this after SavedWalk has taken
  // its copy, since it overwrites the shared registers.
  g_regs.animData = block;
  g_regs.animSize = size;
  g_regs.shape = data;
  g_regs.header = data.header;
  g_regs.failed = false;
  g_regs.resultFlag = false;
  g_regs.branchSignal = false;
  g_regs.branchCounter = 0;
  g_regs.sphereCount = 0;
  g_regs.collectSpheres = false;
}

void RunCounted(const UByte* start) {
  // Depth is raised for exactly the length of the run, so Running answers true to handlers and
  // walks they start see themselves as nested.
  ++g_walkDepth;
  RunStream(g_regs, start);
  --g_walkDepth;
  g_regs.branchSignal = false;
}

// The outermost walk's clean-up: the deferred events told. The hit effects the stream queued
// run with the search that found the hit; a walk outside a search has no hit point for its
// effects, but its reactions still run with the walk's own hitter.
void FinishOutermost(item* it, item* hitter) {
  // Events go out before the reactions run, so whatever the reactions queue belongs to a later
  // batch.
  SendDamageEvents();
  if (!collisions::SearchRunning()) collisions::ProcessWalkReactions(it, hitter);
}

// A member's record within a group block: its shape, block and entry. False past the last
// member or the block.
struct MemberRecord {
  ShapeNum shape = 0;
  UByte* block = nullptr;
  SLong size = 0;
  group_entries::GroupEntry entry;
};

// Adds up the sizes of the members in front to find where the wanted one starts. The result points
// into the item's own block, so it is good only while that block stays in place.
bool FindMember(item* it, SLong index, MemberRecord& out) {
  const UByte* begin = nullptr;
  const UByte* end = nullptr;
  if (it == nullptr || it->Anim.IsNull() || index < 0) return false;
  if (!group_entries::GroupMemberList(it->shape, begin, end)) return false;
  const SLong blockSize = static_cast<SLong>(it->Anim.Size());
  SLong at = 0;
  group_entries::GroupEntry entry;
  for (SLong n = 0; group_entries::NextGroupMember(begin, end, entry); ++n) {
    const SLong size = animation_data::ShapeAnimSize(entry.shape);
    if (size <= 0 || at + size > blockSize) return false;
    if (n == index) {
      out.shape = entry.shape;
      out.block = it->Anim.At(static_cast<size_t>(at));
      out.size = size;
      out.entry = entry;
      return true;
    }
    // One extra byte lies between neighbouring members: with sizes 10 and 20, member 1 starts at
    // 11 and member 2 at 32. The last member needs no such byte to fit.
    at += size + 1;
  }
  return false;
}

}  // namespace

WalkContext& Context() {
  return g_context;
}

ShapeRegisters& Registers() {
  return g_regs;
}

bool Running(const ShapeRegisters& r) {
  // Registers other than the shared set never count as running here, even while a walk is under
  // way.
  return &r == &g_regs && g_walkDepth > 0;
}

// Runs until the end opcode, a return after a branch, a failure, a cursor outside the code, an
// unknown opcode or the step limit. The outcome is left in resultFlag and the context for the
// caller to read.
void RunStream(ShapeRegisters& r, const UByte* start) {
  const UByte* cursor = start;
  r.branchSignal = false;
  SLong steps = 0;
  while (!r.failed) {
    if (!r.InCode(cursor)) break;
    if (++steps > kWalkMostSteps) {
      _Error.SetErrorLocation(kWalkSource, __LINE__)
          .FatalError("Damage stream runs in a loop, shape %d", static_cast<int>(g_context.shape));
      break;
    }
    const UByte opcode = *cursor++;
    if (opcode == shape_code::doendno) break;
    // A return ends the run only once a branch has been counted; before that it goes to its
    // handler like other opcodes.
    if (opcode == shape_code::doretno && r.branchCounter != 0) break;
    const ShapeHandler handler = Common3d::Handler(opcode);
    if (opcode > shape_code::kMaxOpcode || handler == nullptr) {
      // Its length is unknown: the walk cannot go on past it.
      _Error.SetErrorLocation(kWalkSource, __LINE__)
          .FatalError("Bad instruction in collision (%d)", static_cast<int>(opcode));
      break;
    }
    // A signal raised by the previous handler is counted here, and the result is cleared before
    // the next instruction runs. If the stream ends right after the signal, the true set below
    // stands as the result.
    if (r.branchSignal) {
      ++r.branchCounter;
      r.resultFlag = false;
    }
    handler(r, cursor);
    if (r.branchSignal) r.resultFlag = true;
  }
}

// Sets one byte of the item's own block to a level clamped to 0..255, through the shape's stream
// where it has one. Returns false for a pointer outside the block or an unchanged level, and
// otherwise what the stream decided, or true for a direct write.
bool UpdateDamageState(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                       SLong value) {
  if (it == nullptr || damageByte == nullptr || it->Anim.IsNull()) return false;
  const ptrdiff_t offset = it->Anim.OffsetOf(damageByte);
  if (offset < 0 || offset >= static_cast<ptrdiff_t>(it->Anim.Size())) return false;
  const UByte to = static_cast<UByte>(std::clamp<SLong>(level, 0, 255));
  if (*damageByte == to) return false;

  // Must be read before the run, which may queue events and so hide that this call was the first.
  const bool outermost = g_events.empty() && g_walkDepth == 0;
  AirStruc* aircraft = AsAircraft(it);
  // The campaign hooks bracket the change: this one sees the aircraft before the byte moves, and
  // processDamage sees it after the walk and its clean-up.
  if (aircraft != nullptr) GetCampaignHooks().trackDamage(aircraft);

  bool result = false;
  const ShapeData data = Shape_Table.Get(it->shape);
  const UByte* stream = DamageStreamOf(data);
  // Byte 0, which holds the state bits, is written directly, as are the bytes of group shapes and
  // those reached when walks are nested too deep.
  if (stream != nullptr && offset != 0 && GetShapeType(data.header) != 3 &&
      g_walkDepth < kWalkMaxNesting) {
    SavedWalk saved;
    g_context = WalkContext{};
    g_context.it = it;
    g_context.hitter = hitter;
    g_context.block = it->Anim.Data();
    g_context.blockSize = static_cast<SLong>(it->Anim.Size());
    g_context.shape = it->shape;
    g_context.offset = offset;
    g_context.oldValue = *damageByte;
    g_context.newLevel = to;
    g_context.flags = flags;
    g_context.value = value;
    g_context.shift = ShiftOf(data);
    g_context.damageWalk = true;
    g_context.stream = stream;
    PrepareRun(data, g_context.block, g_context.blockSize);
    RunCounted(stream);
    // The stream's damage instructions write the level; a byte none of them names stays.
    result = g_regs.resultFlag;
  } else {
    // A shape with no stream at all has nothing to say about its bytes: the level stands.
    *damageByte = to;
    result = true;
  }
  if (outermost) FinishOutermost(it, hitter);
  if (aircraft != nullptr) GetCampaignHooks().processDamage(aircraft);
  return result;
}

// Raises one damage byte by increment. Returns 255 when nothing can change (bad offset, byte
// already full, increment of zero or less) and 0 otherwise, whatever the stream decides. A member
// of 0 or more means block and offset are that member's own, not the whole item's.
SLong DamageElement(item* it, item* hitter, ShapeNum memberShape, UByte* block, SLong blockSize,
                    SLong member, SLong offset, SLong value, SLong increment,
                    const Coords3D* hitPosition) {
  if (it == nullptr || block == nullptr || offset <= 0 || offset >= blockSize) return 255;
  UByte* byte = block + offset;
  // Saturates instead of wrapping: 250 plus 20 gives 255. A negative increment counts as 0, so
  // damage is never lowered here.
  const SLong level = std::min<SLong>(SLong{*byte} + std::max<SLong>(increment, 0), 255);
  if (level == *byte) return 255;
  // Without a member the byte belongs to the item's whole block, and UpdateDamageState does the
  // walk, the hooks and the clean-up itself.
  if (member < 0) {
    UpdateDamageState(it, hitter, byte, level, 4, value);
    return 0;
  }
  const ShapeData data = Shape_Table.Get(memberShape);
  const UByte* stream = DamageStreamOf(data);
  const bool outermost = g_events.empty() && g_walkDepth == 0;
  if (stream == nullptr || GetShapeType(data.header) == 3 || g_walkDepth >= kWalkMaxNesting) {
    *byte = static_cast<UByte>(level);
  } else {
    SavedWalk saved;
    g_context = WalkContext{};
    g_context.it = it;
    g_context.hitter = hitter;
    g_context.block = block;
    g_context.blockSize = blockSize;
    g_context.shape = memberShape;
    g_context.member = member;
    g_context.offset = offset;
    g_context.oldValue = *byte;
    g_context.newLevel = level;
    g_context.increment = increment;
    g_context.flags = 4;
    g_context.value = value;
    g_context.shift = ShiftOf(data);
    g_context.damageWalk = true;
    g_context.stream = stream;
    if (hitPosition != nullptr) {
      g_context.hasHitPosition = true;
      g_context.hitPosition = *hitPosition;
    }
    PrepareRun(data, block, blockSize);
    RunCounted(stream);
  }
  if (outermost) FinishOutermost(it, hitter);
  return 0;
}

// Picks a member, usually the one with the most damage, then a byte in it, and passes both to
// DamageElement. Returns -2 when the item has no block or is no group, -1 when no member
// qualifies, else DamageElement's result.
SLong DamageRandomGroupElement(item* it, item* hitter, SLong value, SLong increment) {
  if (it == nullptr || it->Anim.IsNull()) return -2;
  const UByte* begin = nullptr;
  const UByte* end = nullptr;
  if (!group_entries::GroupMemberList(it->shape, begin, end)) return -2;
  SLong slots[kCandidateSlots] = {};
  SLong slot = 0;
  SLong chosen = -1;
  SLong heaviest = -1;
  MemberRecord record;
  for (SLong n = 0; FindMember(it, n, record); ++n) {
    const UByte head = record.block[0];
    // Members with the invisible bit set or in state 3 are passed over, so they can be neither the
    // heaviest nor a random candidate.
    if ((head & kWalkInvisible) != 0 || ((head >> 4) & 3) == 3) continue;
    const ShapeHeader* header = animation_data::ShapeAnimSize(record.shape) > 0
                                    ? Shape_Table.WorldHeader(record.shape)
                                    : nullptr;
    if (header == nullptr || header->damageBytes == 0) continue;
    SLong weight = 0;
    for (SLong i = header->damageBytes; i < record.size; ++i) weight += record.block[i];
    // The strict comparison keeps the earliest member on a tie, and starting from -1 lets an
    // undamaged member with weight 0 be chosen.
    if (weight > heaviest) {
      heaviest = weight;
      chosen = n;
    }
    // The list holds 64 candidates; later ones can still be the heaviest.
    if (slot < kCandidateSlots) {
      slots[slot] = n;
      // Members 0 and 1 are written without advancing, so the next candidate overwrites them. With
      // members 0 to 3 all eligible, the list ends as 2, 3 and slot is 2.
      if (n >= 2) ++slot;
    }
  }
  if (chosen < 0) return -1;
  const SLong e = Math_Lib.Rnd() & 0xFFFF;
  // When member 1 is the heaviest, a listed candidate replaces it if there is one: with two in the
  // list, e = 40000 gives index 80000 / 65536 = 1.
  if (chosen == 1 && slot > 0) {
    chosen = slots[slot * e / 65536];
  } else if (e < 4096 && slot > 0) {
    chosen = slots[slot * e / 4096];
  }
  // The search loop left record on the last member it visited, so the chosen one has to be looked
  // up again.
  if (!FindMember(it, chosen, record)) return -1;
  const ShapeHeader* header = Shape_Table.WorldHeader(record.shape);
  if (header == nullptr) return -1;
  SLong offset = header->damageBytes;
  // A member with fewer than five bytes from its first damage byte onward keeps that first offset.
  if (offset + kWalkDamageRun <= record.size) {
    SLong sum = 0;
    for (int i = 0; i < kWalkDamageRun; ++i) sum += record.block[offset + i];
    const SLong r = Math_Lib.rnd(sum);
    SLong c = 0;
    SLong picked = -1;
    for (SLong i = offset; i <= offset + 3 && picked < 0; ++i) {
      c += record.block[i];
      if (c < r) picked = i;
    }
    offset = picked >= 0 ? picked : offset + Math_Lib.rnd(kWalkDamageRun);
  }
  // The entry's y is stored in units of 16, so 3 becomes 48, while x and z are used as they are.
  const Coords3D position{record.entry.x, SLong{record.entry.y} * 16, record.entry.z};
  return DamageElement(it, hitter, record.shape, record.block, record.size, chosen, offset, value,
                       increment, &position);
}

// Runs the stream as a collision test against other and reports whether it set collided. Group
// shapes are walked too, with a shift of 0. Events queued here are not sent by this call; they
// wait for SendDamageEvents.
bool WalkCollision(item* it, item* other) {
  if (it == nullptr || it->Anim.IsNull()) return false;
  const ShapeData data = Shape_Table.Get(it->shape);
  const UByte* stream = DamageStreamOf(data);
  if (stream == nullptr) return false;
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft != nullptr) GetCampaignHooks().trackDamage(aircraft);
  bool collided = false;
  {
    SavedWalk saved;
    g_context = WalkContext{};
    g_context.it = it;
    g_context.other = other;
    g_context.block = it->Anim.Data();
    g_context.blockSize = static_cast<SLong>(it->Anim.Size());
    g_context.shape = it->shape;
    g_context.shift = GetShapeType(data.header) == 3 ? 0 : GetShapeType(data.header) * 2;
    g_context.stream = stream;
    if (aircraft != nullptr) g_context.previousState = StateOf(g_context.block);
    PrepareRun(data, g_context.block, g_context.blockSize);
    RunCounted(stream);
    collided = g_context.collided;
  }
  if (aircraft != nullptr) GetCampaignHooks().processDamage(aircraft);
  return collided;
}

// Only records the event. The position is a byte offset from the start of the shape's stream,
// turned into an element number when sent; member counts from 1, with 0 for a single shape. Both
// values are cut to 16 bits here and to 8 on sending.
void QueueDamageEvent(item* it, item* hitter, ShapeNum shape, SLong position, SLong member,
                      SLong value, SLong second, UByte kind) {
  DamageEvent e;
  e.hitter = hitter;
  e.it = it;
  e.position = position;
  e.value = static_cast<UWord>(value);
  e.second = static_cast<UWord>(second);
  e.member = member;
  e.kind = kind;
  e.shape = shape;
  g_events.push_back(e);
}

const std::vector<DamageEvent>& QueuedDamageEvents() {
  return g_events;
}

// Turns a stream position into an element number by counting the collision instructions in front
// of it. A missing stream or negative position gives 0.
SLong ElementOf(ShapeNum shape, SLong position) {
  const ShapeData data = Shape_Table.Get(shape);
  const UByte* stream = DamageStreamOf(data);
  if (stream == nullptr || position < 0) return 0;
  SavedWalk saved;
  g_context = WalkContext{};
  g_context.stream = stream;
  // The run reads no block: sphere collection touches none.
  PrepareRun(data, nullptr, 0);
  g_regs.collectSpheres = true;
  // Only the collision instructions before the recorded one count.
  const UByte* stop = stream + position;
  const UByte* cursor = stream;
  // This loop replaces RunCounted, so it keeps the depth itself; handlers called below still see a
  // running walk.
  ++g_walkDepth;
  SLong steps = 0;
  while (!g_regs.failed && cursor < stop && g_regs.InCode(cursor) && ++steps <= kWalkMostSteps) {
    const UByte opcode = *cursor++;
    if (opcode == shape_code::doendno) break;
    const ShapeHandler handler = Common3d::Handler(opcode);
    if (opcode > shape_code::kMaxOpcode || handler == nullptr) break;
    // A position just past an opcode byte stops here, so the instruction it points into is not
    // counted itself.
    if (cursor >= stop) break;
    if (opcode == shape_code::docollisionno) {
      ++g_regs.sphereCount;
      // The collision handler is not called, so its operands are skipped by hand: an opcode at
      // offset 10 is followed by the next at 30.
      cursor += kWalkCollisionOperands;
      continue;
    }
    // Unlike in RunStream, a return does not end the scan, so elements behind it are still
    // numbered.
    if (opcode == shape_code::doretno) continue;
    handler(g_regs, cursor);
  }
  --g_walkDepth;
  // The count is copied out before SavedWalk restores the surrounding walk's sphereCount.
  return g_regs.sphereCount;
}

void SendDamageEvents() {
  if (g_events.empty()) return;
  // Sending may run walks that queue again: take the queue first.
  std::vector<DamageEvent> events;
  events.swap(g_events);
  const NetHooks& net = GetNetHooks();
  for (const DamageEvent& e : events) {
    const SLong element = ElementOf(e.shape, e.position);
    // For a group, the low six bits hold the zero-based member and the element sits above them:
    // member 3 with element 2 gives 2 | 128 = 130. QueueReceivedDamage unpacks the same layout.
    const SLong code = e.member != 0 ? ((e.member - 1) | (element << 6)) : element;
    // Events of other kinds, or without an item, are dropped. Kind 2 additionally reports a kill
    // when the hitter has a nonzero commsplayer.
    if ((e.kind == 1 || e.kind == 2) && e.it != nullptr) {
      const UWord hitter = e.hitter != nullptr ? e.hitter->UID() : UWord{0};
      net.sendDamageEvent(e.it->UID(), static_cast<UWord>(code), static_cast<UByte>(e.value),
                          static_cast<UByte>(e.second), hitter);
      if (e.kind == 2 && e.hitter != nullptr && e.hitter->uniqueID.commsplayer != 0) {
        net.reportKill(hitter);
      }
    }
  }
}

// Replays a hit reported by another player, running the walk at once. Returns true only if the
// stream marked the hit; an unknown item, a missing block or a member out of range gives false
// before anything changes.
bool QueueReceivedDamage(UWord uid, UWord packed, UWord value, UWord second) {
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Anim.IsNull()) return false;
  ShapeData data = Shape_Table.Get(it->shape);
  if (!data.Valid()) return false;
  SLong element = packed;
  UByte* block = it->Anim.Data();
  SLong size = static_cast<SLong>(it->Anim.Size());
  SLong member = -1;
  ShapeNum shape = it->shape;
  Coords3D memberOffset{};
  if (GetShapeType(data.header) == 3) {
    // Undoes the sender's packing: 130 gives member 2 and element 2. A single shape uses the whole
    // word as its element.
    member = packed & 0x3F;
    element = (packed >> 6) & 7;
    MemberRecord record;
    if (member >= group_entries::CountEntries(it->shape) || !FindMember(it, member, record)) {
      return false;
    }
    shape = record.shape;
    block = record.block;
    size = record.size;
    memberOffset = {record.entry.x, SLong{record.entry.y} * 16, record.entry.z};
    data = Shape_Table.Get(shape);
  }
  const UByte* stream = DamageStreamOf(data);
  if (stream == nullptr || GetShapeType(data.header) == 3) return false;
  const bool outermost = g_events.empty() && g_walkDepth == 0;
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft != nullptr) GetCampaignHooks().trackDamage(aircraft);
  bool acted = false;
  {
    SavedWalk saved;
    g_context = WalkContext{};
    g_context.it = it;
    g_context.hitter = nullptr;
    g_context.block = block;
    g_context.blockSize = size;
    g_context.shape = shape;
    g_context.member = member;
    g_context.shift = GetShapeType(data.header) * 2;
    g_context.stream = stream;
    g_context.targetElement = element;
    // Bit 2 of value tells how to read second: set, it is an absolute level; clear, it is an
    // increment. The bit is removed from the flags afterwards.
    if ((value & 4) != 0) {
      // A level in 6 bits.
      g_context.receivedLevel = true;
      // Stretches 0..63 to 0..255, rounding down: 63 gives 255 and 32 gives 129. Larger input is
      // capped at 255.
      g_context.newLevel = std::min<SLong>(SLong{second} * 255 / 63, 255);
      g_context.flags = value - 4;
    } else {
      g_context.increment = second;
      g_context.flags = value;
    }
    // Only a group member has a position to offer, its place within the group; for a single shape
    // the flag stays false and the zero offset goes unused.
    g_context.hasHitPosition = member >= 0;
    g_context.hitPosition = memberOffset;
    if (aircraft != nullptr) g_context.previousState = StateOf(block);
    PrepareRun(data, block, size);
    RunCounted(stream);
    acted = g_context.hit;
  }
  // No hitter is known for a received hit, so the reactions run with null.
  if (outermost) FinishOutermost(it, nullptr);
  // The diary counts damage from another player's hits as its own.
  if (aircraft != nullptr) GetCampaignHooks().processDamage(aircraft);
  return acted;
}

// Drops queued events unsent and clears the depth, so the next call counts as outermost. It must
// not be called from inside a walk, whose unwinding would take the depth below zero.
void ResetForTests() {
  g_context = WalkContext{};
  Common3d::InitRegisters(g_regs, nullptr, 0);
  g_walkDepth = 0;
  g_events.clear();
}

}  // namespace damage_walk
