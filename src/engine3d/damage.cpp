/*
 * Turns hits into changed damage bytes in an item's animation block. A hit on a single shape picks
 * one byte of the shape's damage run and hands it to the damage walk. A hit on a group instead
 * finds the nearest element and writes its state bits directly. The part boxes built here carry a
 * damage byte each, so a caller that finds a box struck knows which byte to raise. The list of
 * registered UIDs is file-wide state, and the damage instructions add to it while a walk is
 * running.
 */
#include "engine3d/damage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/damage_walk.h"
#include "engine3d/hit_reactions.h"
#include "engine3d/shape_headers.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/target_damage.h"
#include "sim/host/world_events.h"

namespace {

// The game option that lets hits damage the player's own aircraft.
constexpr int kOptionPlayerDamage = 5;
// Head byte bit: the item is not drawn.
constexpr UByte kInvisibleBit = 0x40;
// Damage bytes in a shape's run, which lie one after the other from the header's damageBytes
// offset.
constexpr int kDamageRun = 5;

// One part of the aircraft layout: centre and half extents as fractions of the header's half
// extents (in 1/16ths), and the damage byte it stands for. Wings out to the side (X), the nose
// forward (+Z). The first box a path meets is the part hit, so the small parts come first.
struct PartBox {
  SWord cx, cy, cz;
  SWord hx, hy, hz;
  SLong damageByte;
};

using namespace aircraft_anim;

// AIRCRAFT_PART_BOXES in the header states the length of this table; a row added here needs that
// constant raised too, or a buffer of that size drops the last rows.
constexpr PartBox kAircraftParts[] = {
    {0, 8, 2, 1, 6, 3, CANOPY},         // the cockpit above the wing root
    {0, 0, 13, 2, 8, 3, ENGINELEFT},    // the engine in the nose
    {0, 0, 6, 2, 8, 4, FRONT},          // the fuselage ahead of the tail
    {-1, 8, -14, 1, 8, 2, FINLEFT},     // the fin, in two halves
    {1, 8, -14, 1, 8, 2, FINRIGHT},     //
    {0, 0, -13, 5, 3, 3, TAIL},         // the tailplane
    {0, 0, -5, 2, 7, 6, Other},         // the rear fuselage
    {-6, 0, 1, 4, 3, 4, LEFTWINGIN},    // the wings, inner and outer
    {6, 0, 1, 4, 3, 4, RIGHTWINGIN},    //
    {-13, 0, 1, 3, 2, 3, LEFTWINGOUT},  //
    {13, 0, 1, 3, 2, 3, RIGHTWINGOUT},  //
};

bool IsAircraftLayout(const ShapeHeader& header) {
  return header.AnimType == 1;
}

}  // namespace

namespace damage {

const ShapeHeader& DamageHeader(const item& it) {
  if (it.Status.size == AIRSTRUCSIZE && !builtin_shapes::Has(it.shape)) {
    return *shape_headers::GetShapeData(builtin_shapes::AIRCRAFT_SHAPE);
  }
  return *shape_headers::GetShapeData(it.shape);
}

// Without a block this is the nominal size of the layout, not 0, so callers test the block for
// null before they index by it.
SLong BlockSize(const item& it) {
  const SLong size = it.Status.size == AIRSTRUCSIZE ? SLong{AIRCRAFT_ANIM_SIZE}
                                                    : animation_data::ShapeAnimSize(it.shape);
  // Never past the block the item holds.
  return it.Anim.IsNull() ? size : std::min(size, static_cast<SLong>(it.Anim.Size()));
}

bool UpdateDamageState(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                       SLong value) {
  return damage_walk::UpdateDamageState(it, hitter, damageByte, level, flags, value);
}

// Offset 0 is refused because byte 0 is the block's head, which holds flags and the item's state,
// not a damage level.
SLong DamageElement(item* it, item* hitter, SLong offset, SLong value, SLong increment) {
  if (it == nullptr || it->Anim.IsNull() || offset <= 0 || offset >= BlockSize(*it)) return 255;
  return damage_walk::DamageElement(it, hitter, it->shape, it->Anim.Data(), BlockSize(*it), -1,
                                    offset, value, increment, nullptr);
}

SLong PickDamageByte(const ShapeHeader& shape, const UByte* block, SLong blockSize) {
  const SLong p = shape.damageBytes;
  // The whole run must fit, since the sum below reads all five bytes: a run at offset 10 needs a
  // block of at least 15 bytes.
  if (p == 0 || block == nullptr || p + kDamageRun > blockSize) return -1;
  SLong sum = 0;
  for (int i = 0; i < kDamageRun; ++i) sum += block[p + i];
  const SLong r = Math_Lib.rnd(sum);
  // The first byte whose running sum is still below the draw; none (always so for an undamaged
  // run) falls back to a uniform pick.
  SLong c = 0;
  for (SLong i = p; i <= p + 3; ++i) {
    c += block[i];
    if (c < r) return i;
  }
  return p + Math_Lib.rnd(kDamageRun);
}

SLong DamageItem(item* it, item* hitter, SLong value, SLong increment) {
  // Holds(0) comes first because the next line reads the head byte.
  if (it == nullptr || !it->Anim.Holds(0)) return 255;
  if ((*it->Anim.At(0) & kInvisibleBit) != 0) return 255;
  // The player's aircraft can be either of two records, and the option has to shield both.
  const bool player = it == Persons2::PlayerSeenAC || it == Persons2::PlayerGhostAC;
  if (player && !GetCampaignHooks().optionBit(kOptionPlayerDamage)) return 255;
  const SLong offset = PickDamageByte(DamageHeader(*it), it->Anim.Data(), BlockSize(*it));
  if (offset < 0) return 255;
  return DamageElement(it, hitter, offset, value, increment);
}

SLong DamageGroupAt(item* group, item* /*hitter*/, const Coords3D& point, SLong strength) {
  if (group == nullptr || group->Anim.IsNull()) return -1;
  DeadItemWalker walker;
  walker.Init(group->shape, group->Anim);
  if (walker.ElementCount() < 2 || walker.Broken()) return -1;
  // Whole levels only: a strength of 200 gives 3, while 63 gives 0 and leaves the group as it was.
  // The test stands after the group checks so that a weak hit on a group returns 0 and not the -1
  // of a single shape.
  const SLong levels = std::max<SLong>(strength, 0) / GROUP_HIT_STRENGTH_PER_LEVEL;
  if (levels == 0) return 0;
  // The element the point falls nearest: the distance from the point to the element's
  // footprint (0 inside it), then to its centre.
  const SQuad px = SQuad{point.X} - group->World.X;
  // Widened before subtracting, so that far-apart positions and the squares below don't overflow
  // 32 bits.
  const SQuad pz = SQuad{point.Z} - group->World.Z;
  SLong nearest = -1;
  SQuad best = 0;
  SQuad bestCentre = 0;
  SLong index = 0;
  do {
    const Coords3D offset = walker.Offset();
    const ShapeHeader* element = shape_headers::GetShapeData(walker.ElementShape());
    // An element without a header counts as a bare point at its offset.
    const SQuad halfX = element != nullptr ? SQuad{element->halfX} * 16 : 0;
    const SQuad halfZ = element != nullptr ? SQuad{element->halfZ} * 16 : 0;
    const SQuad dx = px - offset.X;
    const SQuad dz = pz - offset.Z;
    // How far the point lies outside the footprint on this axis. With halfX 160 and dx -200 it is
    // 40; with dx 100 it is 0.
    const SQuad outX = std::max<SQuad>(std::llabs(dx) - halfX, 0);
    const SQuad outZ = std::max<SQuad>(std::llabs(dz) - halfZ, 0);
    const SQuad d = outX * outX + outZ * outZ;
    const SQuad centre = dx * dx + dz * dz;
    // The comparisons are strict, so of two elements equal in both distances the earlier one
    // stays.
    if (nearest < 0 || d < best || (d == best && centre < bestCentre)) {
      nearest = index;
      best = d;
      bestCentre = centre;
    }
    ++index;
  } while (walker.Next());
  if (walker.Broken() || nearest < 0) return 0;
  // The search left the walker at the end of the group, so it starts again and steps forward to
  // the chosen index; index 0 needs no step.
  walker.Init(group->shape, group->Anim);
  for (SLong k = 0; k < nearest && walker.Next(); ++k) {
  }
  if (walker.Broken()) return 0;
  UByte& state = walker.First();
  const SLong before = ElementDamage(state);
  const auto level = static_cast<UByte>(std::min<SLong>(before + levels, ELEMENT_DESTROYED));
  // An element already destroyed ends here: the cap keeps its level, and no event is noted.
  if (level == before) return 0;
  // Replaces the damage bits alone; the other bits of the state byte keep their values.
  state = static_cast<UByte>((state & ~ELEMENT_DAMAGE_MASK) | (level << ELEMENT_DAMAGE_SHIFT));
  world_events::Note("element", group->UID(), nearest, level);
  return level == ELEMENT_DESTROYED ? 2 : 1;
}

bool DamageIsSerious(const item* /*it*/, const UByte* damageByte) {
  return damageByte == nullptr || *damageByte >= 50;
}

SLong CollisionBoxes(item* target, CollisionBox* boxes, SLong max) {
  if (target == nullptr || boxes == nullptr || max <= 0) return 0;
  const ShapeHeader& header = DamageHeader(*target);
  const SLong hx = SLong{header.halfX} * 16;
  const SLong hy = SLong{header.halfY} * 16;
  const SLong hz = SLong{header.halfZ} * 16;
  if (!IsAircraftLayout(header)) {
    boxes[0] = CollisionBox{};
    boxes[0].halfX = hx;
    boxes[0].halfY = hy;
    boxes[0].halfZ = hz;
    boxes[0].damageByte = header.damageBytes;
    return 1;
  }
  return AircraftPartBoxes(header, boxes, max);
}

// A max below the table's length cuts off the last rows, the wings, first.
SLong AircraftPartBoxes(const ShapeHeader& header, CollisionBox* boxes, SLong max) {
  const SLong hx = SLong{header.halfX} * 16;
  const SLong hy = SLong{header.halfY} * 16;
  const SLong hz = SLong{header.halfZ} * 16;
  SLong n = 0;
  for (const PartBox& part : kAircraftParts) {
    if (n >= max) break;
    CollisionBox& box = boxes[n++];
    box = CollisionBox{};
    // The half extents are multiples of 16, so these divisions are exact. With hx 640 the right
    // outer wing has its centre at 520 and half width 120, spanning 400 to 640, and meets the
    // inner wing, which spans 80 to 400.
    box.centre = {part.cx * hx / 16, part.cy * hy / 16, part.cz * hz / 16};
    box.halfX = part.hx * hx / 16;
    box.halfY = part.hy * hy / 16;
    box.halfZ = part.hz * hz / 16;
    box.damageByte = part.damageByte;
  }
  return n;
}

namespace {
// The first g_shapeUseCount entries are in use, with no UID of 0 and none twice.
std::array<ShapeUse, SHAPE_USES> g_shapeUses{};
int g_shapeUseCount = 0;
constexpr SLong kCrushChance = 2049;
constexpr int kCrushByteLayout1 = 147;
constexpr int kCrushByteLayout2 = 27;
}  // namespace

// The first value registered for a UID stays: one listed with 12000 and offered again with 60000
// keeps 12000. The event is noted only for an entry that is really added.
bool RegisterShapeUse(UWord uid, SLong value) {
  if (uid == 0 || g_shapeUseCount >= SHAPE_USES) return false;
  for (int i = 0; i < g_shapeUseCount; ++i) {
    if (g_shapeUses[static_cast<size_t>(i)].uid == uid) return false;
  }
  world_events::Note("scatter", uid, value, 0);
  g_shapeUses[static_cast<size_t>(g_shapeUseCount++)] = ShapeUse{uid, value};
  return true;
}

int ShapeUseCount() {
  return g_shapeUseCount;
}

// An index out of range gives a shared empty entry with UID 0, so the reference is valid for any
// n.
const ShapeUse& ShapeUseAt(int n) {
  static const ShapeUse none{};
  return n >= 0 && n < g_shapeUseCount ? g_shapeUses[static_cast<size_t>(n)] : none;
}

void RegisterItemUID(item* it) {
  if (it != nullptr) RegisterShapeUse(static_cast<UWord>(it->uniqueID.count), ITEM_UID_VALUE);
}

void DamageUnderShape690(item* const* list, SLong count) {
  DamageUnderHull(list, count, CRUSHING_SHAPE);
}

// Compares each hull in the list with every other item. An item under two hulls is rolled for
// twice, once for each.
void DamageUnderHull(item* const* list, SLong count, ShapeNum hullShape) {
  if (list == nullptr || count <= 0) return;
  const ShapeHeader* hull = shape_headers::GetShapeData(hullShape);
  if (hull == nullptr) return;
  const SQuad halfX = SQuad{hull->halfX} * 16;
  const SQuad halfZ = SQuad{hull->halfZ} * 16;
  for (SLong i = 0; i < count; ++i) {
    item* above = list[i];
    if (above == nullptr || above->shape != hullShape) continue;
    for (SLong j = 0; j < count; ++j) {
      item* below = list[j];
      if (below == nullptr || below == above || below->Anim.IsNull()) continue;
      if (above->World.Y <= below->World.Y) continue;
      // The edge counts as under the hull. The extents are taken along the world's axes, whatever
      // the hull's heading.
      if (std::llabs(SQuad{below->World.X} - above->World.X) > halfX ||
          std::llabs(SQuad{below->World.Z} - above->World.Z) > halfZ) {
        continue;
      }
      // Rolled only after the position tests, so items clear of the hull use up no random numbers.
      // The chance is about 3 percent per call and pair.
      if ((Math_Lib.Rnd() & 0xFFFF) >= kCrushChance) continue;
      const ShapeHeader* header = shape_headers::GetShapeData(below->shape);
      const SWord type = header != nullptr ? header->AnimType : 0;
      const int at = type == 1 ? kCrushByteLayout1 : type == 2 ? kCrushByteLayout2 : -1;
      // Other layouts have no byte chosen for them, and a block too short for the byte is passed
      // over before At is asked for it.
      if (at < 0 || !below->Anim.Holds(static_cast<size_t>(at))) continue;
      UpdateDamageState(below, above, below->Anim.At(static_cast<size_t>(at)), 255, 4, 0);
    }
  }
}

void ResetForTests() {
  g_shapeUses = {};
  g_shapeUseCount = 0;
}

void HitReaction(item*, item*) {}

void LossComment(AirStruc* aircraft, bool /*allParts*/) {
  hit_reactions::FallingReaction(aircraft);
  hit_reactions::PlayerLossReaction(aircraft);
}

}  // namespace damage
