// The item passes: every frame the items near the camera become pooled objects on the draw list.
// DrawItems walks a 3 x 3 window of world sectors shifted towards the view; DrawObjectList, used
// when there is no player aircraft, walks the session's object list instead.
//
// Runs on the draw thread under the instance lock: the pooled objects take copies of positions
// and angles, so the list is drawn later without the lock.

#include "frame/item_pass.h"
#include "frame/frame_internal.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib_fast_sqrt.h"
#include "core/tlx_values.h"
#include "engine3d/animate_item.h"
#include "engine3d/animation_data.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/draw3d.h"
#include "engine3d/group_entries.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_interp.h"
#include "engine3d/view_point.h"
#include "landscape/landscape_frame.h"
#include "render/lib3d.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/views_hooks.h"
#include "world/persons2.h"
#include "views/overlay.h"
#include "world/world_sectors.h"

namespace item_pass {

void SectorWindowCentre(ULong cameraX, ULong cameraZ, const float forward[3], SLong& column,
                        SLong& row) {
  auto shift = [](ULong at, float look) -> SLong {
    // The subtracted value is the middle of the camera's own sector. At 0x003C0000 the middle is
    // 0x00380000, so the offset is 0x40000 and a positive look gives 1. A camera exactly in the
    // middle, or a look of exactly 0, gives no shift.
    const SLong offset = static_cast<SLong>(at - ((at & 0xFFF00000u) | 0x80000u));
    if (offset > 0 && look > 0.0f) return 1;
    if (offset < 0 && look < 0.0f) return -1;
    return 0;
  };
  // The result is not wrapped: a camera in column 0 that looks towards negative x gives -1, and
  // DrawItems narrows it to UWord before asking for the sector number.
  column = static_cast<SLong>(cameraX >> SECTOR_SHIFT) + shift(cameraX, forward[0]);
  row = static_cast<SLong>(cameraZ >> SECTOR_SHIFT) + shift(cameraZ, forward[2]);
}

void PerFrameAnimation(ThreeDObject& object) {
  Common3d::AnimateItem(object, object.position);
}

// Fills the shared context that the per-frame animation works from, so DrawItems calls it before
// any item is pooled or animated. Without a view the frame time is 0.
void SetAnimationFrame(const ViewPoint* view, bool ticked, bool accelerated) {
  animate_item::FrameContext& f = animate_item::Frame();
  f.frameTime = view != nullptr ? static_cast<SLong>(view->centiseconds) : 0;
  f.instanceClock = GetViewsHooks().instanceClock(view);
  f.ticking = ticked;
  f.accelerated = accelerated;
  f.multiplayer = GetNetHooks().isMultiplayer();
}

}  // namespace item_pass

namespace {

constexpr ShapeNum ITEM_PASS_MARKER_SHAPE = 145;
// Members nearer than 150 m horizontally get the marker shape under them.
constexpr double ITEM_PASS_MARKER_RANGE_SQ = 2.25e8;
constexpr SLong ITEM_PASS_LEVEL_AIRCRAFT = AIRSTRUCSIZE;

// The size field serves as the item's class level. Every downcast in these passes relies on it, so
// an item's level must match its real type.
SLong ItemLevel(const item* it) {
  return it->Status.size;
}

bool IsGroupShape(const ShapeHeader* header) {
  return header != nullptr && header->IsGroup();
}

// An item without an animation block reads as 0, so the bit tests on this byte find nothing set.
UByte AnimHead(const item* it) {
  return it->Anim.IsNull() ? 0 : *it->Anim.Data();
}

// The interpolation offset of an item: moving items of level 7 and above are placed between
// ticks by their velocity and the wind.
void ItemPassInterpolation(const Draw3d& d, const item* it, float out[3]) {
  // Cleared before the early returns, because callers add the offset without asking whether the
  // item moves.
  out[0] = out[1] = out[2] = 0.0f;
  if (ItemLevel(it) < MOBILESIZE) return;
  const auto* m = static_cast<const MovingItem*>(it);
  // An item standing still is not carried by the wind either. For a moving one, wind 10 and
  // velocity 200 at a factor of 0.5 give an offset of 105.
  if (m->vel_ == 0) return;
  const double f = d.InterpolationFactor;
  out[0] = static_cast<float>((static_cast<double>(d.wind[0]) + m->vel_x) * f);
  out[1] = static_cast<float>((static_cast<double>(d.wind[1]) + m->vel_y) * f);
  out[2] = static_cast<float>((static_cast<double>(d.wind[2]) + m->vel_z) * f);
}

// The camera-relative position (32-bit differences, so the repeating grid wraps) and distance.
SLong ItemPassDistance(const Draw3d& d, const item* it, const float offset[3], float rel[3]) {
  // The subtraction is done unsigned and then read as signed: an item at 16 with the camera at
  // 0xFFFFFFF0 comes out 32 ahead, not four thousand million behind.
  rel[0] = static_cast<float>(
               static_cast<SLong>(static_cast<ULong>(it->World.X) - d.cameraPosition[0])) +
           offset[0];
  rel[1] = static_cast<float>(
               static_cast<SLong>(static_cast<ULong>(it->World.Y) - d.cameraPosition[1])) +
           offset[1];
  rel[2] = static_cast<float>(
               static_cast<SLong>(static_cast<ULong>(it->World.Z) - d.cameraPosition[2])) +
           offset[2];
  const float sq = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2];
  return static_cast<SLong>(std::lround(FastSqrt(sq)));
}

bool LabelsOn() {
  return GetCampaignHooks().optionBit(14);
}

bool InCockpit(const ViewPoint* view) {
  return view != nullptr && view->InCockpit() != 0;
}

// One item of the sector walk (steps 4 of the pass).
void ItemPassConsider(Draw3d& d, item* it) {
  const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
  const SLong level = ItemLevel(it);
  float offset[3];
  ItemPassInterpolation(d, it, offset);
  // Set for each item before anything is pooled for it; DrawItems clears it when the walk is over,
  // so the last item's offset does not stay on the frame.
  std::copy(offset, offset + 3, d.interpolationOffset);
  float rel[3];
  const SLong distance = ItemPassDistance(d, it, offset, rel);
  const bool cockpit = InCockpit(d.view);

  bool own = false;
  SLong range = 0;
  if (level == ITEM_PASS_LEVEL_AIRCRAFT) {
    auto* aircraft = static_cast<AirStruc*>(it);
    range = item_pass::AIRCRAFT_RANGE;
    own = true;
    // Shadow, fly-by sound and nearest-in-view report are settled before the range and visibility
    // test below, so the player's aircraft adds its shadow even when it is not drawn itself.
    if (distance < item_pass::SHADOW_RANGE) d.AddAircraftShadow(aircraft);
    // Only the player's two aircraft pointers keep own true. They make no fly-by sound and are not
    // reported as nearest in view.
    if (it != Persons2::PlayerGhostAC && it != Persons2::PlayerSeenAC) {
      own = false;
      if (distance < item_pass::FLYBY_RANGE) d.FlyBySound(aircraft, distance);
      if (d.reportAircraft && cockpit) common3d_frame::NoteNearestInView(it, distance);
    }
  } else {
    range = Draw3d::ShapeDrawRange(it->shape);
    if (d.reportAll && level != TRANSIENTSIZE && cockpit)
      common3d_frame::NoteNearestInView(it, distance);
  }
  // An item exactly at its range is still pooled. The player's aircraft also has to pass
  // showOwnAircraft, which DrawItems sets before the walk.
  if (distance > range || (own && !d.showOwnAircraft)) return;
  // A height of 0 stands for one not filled in yet. The ground level is written back to the item
  // itself, so later frames skip the lookup unless the ground there is 0 too. The distance above
  // was still measured with the old height.
  if (level != ITEM_PASS_LEVEL_AIRCRAFT && it->World.Y == 0)
    it->World.Y = GetLandscapeHooks().cachedGroundLevel(it->World);
  if (IsGroupShape(header))
    d.AddGroupShape(it, distance);
  else
    d.AddShapeObject(it, static_cast<SLong>(header->size) * 16, distance);
}

// The sphere test of every pooled object (stack 2 at identity).
void ItemPassSphereTest(Draw3d& d) {
  // Needs stack 2 at identity, since the centres are already relative to the camera. The code
  // starts at 0, which the loops after it read as visible; any other value means clipped.
  for (SLong i = 0; i < d.objectCount && i < Draw3d::POOL_SIZE; ++i) {
    ThreeDObject& o = d.pool[i];
    SLong code = 0;
    d.renderer->SphereVisible(o.centre, o.radius, &code);
    o.clipped = code;
  }
}

}  // namespace

// Works in two stages: the sector walk only fills the pool, then one sphere test marks every
// pooled object and the last loop animates the visible ones and labels aircraft. The pool has to
// be cleared first and the marks added before the test, so that they are tested as well.
void Draw3d::DrawItems(World* w) {
  ClearPool();
  objectsVisible = false;
  const bool cockpit = InCockpit(view);
  item_pass::SetAnimationFrame(view, !NoTickThisFrame(), frame::Instance().accelerated(view));
  // With no view at all the player's aircraft is shown; the cockpit and two of the view modes hide
  // it.
  showOwnAircraft =
      !cockpit && (view == nullptr || (view->state.mode != 9 && view->state.mode != 1));

  // The camera forward vector is the frame's, taken from stack 1 before the pass.
  const SLong stack2 = 2;

  // Without a world only the walk is left out; whatever the marks add is still tested and
  // prepared.
  if (w != nullptr) {
    SLong column = 0, row = 0;
    item_pass::SectorWindowCentre(cameraPosition[0], cameraPosition[2], cameraForward, column, row);
    for (SLong dz = -1; dz <= 1; ++dz) {
      for (SLong dx = -1; dx <= 1; ++dx) {
        const UWord sector =
            World::SectorNumber(static_cast<UWord>(column + dx), static_cast<UWord>(row + dz));
        // The link is read after the item has been handled, so nothing called for an item may take
        // it out of its sector list.
        for (item* it = w->SectorHead(sector); it != nullptr; it = it->sectorlink)
          ItemPassConsider(*this, it);
      }
    }
  }
  std::fill(interpolationOffset, interpolationOffset + 3, 0.0f);

  DrawSessionMarker();
  LandScape::DrawMarks();

  if (objectCount > 0 && renderer != nullptr) {
    // Push and pop must stay paired, so that stack 2 comes back as the caller left it.
    renderer->PushMatrix(&stack2);
    renderer->LoadIdentity(&stack2);
    ItemPassSphereTest(*this);
    const bool labels = LabelsOn();
    const SLong labelRange = TLX_Values.PERIPHERAL_VISION_RANGE * 100;
    for (SLong i = 0; i < objectCount && i < POOL_SIZE; ++i) {
      ThreeDObject& o = pool[i];
      item* it = o.it;
      if (o.clipped != 0) {
        if (it == nullptr) continue;
        // A clipped item is not animated, but its trails still advance, so they carry on while it
        // is out of sight.
        Draw3d::AdvanceItemTrails(it);
        // Bits 4 and 5 of the first animation byte form a state from 0 to 3, and only 0 and 1 are
        // labelled: 0x10 gives 1 and keeps the label, 0x20 gives 2 and loses it.
        if (ItemLevel(it) == ITEM_PASS_LEVEL_AIRCRAFT && labels && o.distance < labelRange &&
            ((AnimHead(it) >> 4) & 3) < 2)
          AddAircraftLabel(it, o.centre);
      } else {
        objectsVisible = true;
        // Done before the null test, because an object without an item is still drawn and still
        // counts towards objectsVisible.
        CopyItemAttitude(o);
        if (it == nullptr) continue;
        it->Status.flags |= 4;
        item_pass::PerFrameAnimation(o);
        if (labels && ItemLevel(it) == ITEM_PASS_LEVEL_AIRCRAFT &&
            it->Status.size == AIRSTRUCSIZE && ((AnimHead(it) >> 4) & 3) < 2) {
          OverLay::AircraftLabel(static_cast<AirStruc*>(it), o.centre);
        }
      }
    }
    // In the cockpit the player's aircraft was turned away during the walk, so the loop above does
    // not meet it and its trails are advanced here.
    if (cockpit && Persons2::PlayerSeenAC != nullptr)
      Draw3d::AdvanceItemTrails(Persons2::PlayerSeenAC);
    renderer->PopMatrix(&stack2);
  }
}

// The reduced form of DrawItems: positions are those of the last tick, and there are no labels,
// trails, shadows, sounds or per-frame animation.
void Draw3d::DrawObjectList() {
  ClearPool();
  objectsVisible = false;
  const float noOffset[3] = {0.0f, 0.0f, 0.0f};
  std::fill(interpolationOffset, interpolationOffset + 3, 0.0f);
  for (SLong n = 0; objectList != nullptr && n < objectListCount; ++n) {
    item* it = objectList[n];
    if (it == nullptr) continue;
    const SLong level = ItemLevel(it);
    // Items above MOBILESIZE, aircraft among them, are left out of this list.
    if (level < ITEMSIZE || level > MOBILESIZE) continue;
    const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
    float rel[3];
    const SLong distance = ItemPassDistance(*this, it, noOffset, rel);
    if (distance > Draw3d::ShapeDrawRange(it->shape)) continue;
    if (it->World.Y == 0) it->World.Y = GetLandscapeHooks().cachedGroundLevel(it->World);
    // Drawn as a level-2 item (no angles copied); its own level back afterwards.
    const ItemStatus saved = it->Status;
    // The lowered level also steers the group walk, which then adds no group angles to the members
    // and lets them follow the ground.
    it->Status.size = ITEMSIZE;
    if (IsGroupShape(header))
      AddListGroupShape(it, distance);
    else
      AddShapeObject(it, static_cast<SLong>(header->size) * 16, distance);
    // Restoring the whole status also takes back the drawn bit that the group walk sets, so this
    // pass leaves no mark on the item's flags.
    it->Status = saved;
  }
  DrawSessionMarker();
  LandScape::DrawMarks();
  if (objectCount > 0 && renderer != nullptr) {
    const SLong stack2 = 2;
    renderer->PushMatrix(&stack2);
    renderer->LoadIdentity(&stack2);
    ItemPassSphereTest(*this);
    for (SLong i = 0; i < objectCount && i < POOL_SIZE; ++i) {
      ThreeDObject& o = pool[i];
      if (o.clipped != 0) continue;
      objectsVisible = true;
      CopyItemAttitude(o);
    }
    renderer->PopMatrix(&stack2);
  }
}

namespace {

// One member of a group shape, as the group's walk finds it.
struct GroupMemberPlace {
  ShapeNum shape = 0;
  const ShapeHeader* header = nullptr;
  double position[3] = {};
  UWord heading = 0, pitch = 0, roll = 0;
  UByte* anim = nullptr;
  SLong animSize = 0;
};

// Pools one member after the in-front test; null when it failed or the pool is full.
ThreeDObject* PoolGroupMember(Draw3d& d, item* it, const GroupMemberPlace& m, UByte level) {
  float centre[3];
  // The camera is subtracted in double and only the small difference narrowed: above 2^24 a float
  // can no longer hold every whole unit, and the members would jitter.
  for (int a = 0; a < 3; ++a)
    centre[a] = static_cast<float>(m.position[a] -
                                   static_cast<double>(static_cast<SLong>(d.cameraPosition[a])));
  const float sq = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
  const float distance = std::round(FastSqrt(sq));
  const float radius = static_cast<float>(m.header->size) * 16.0f;
  // Tested before a slot is taken, so members behind the camera use up none of the pool.
  if (!d.InFront(centre, distance, radius)) return nullptr;
  ThreeDObject* o = d.NextObject();
  if (o == nullptr) {
    ++d.droppedObjects;  // the pool is used up: dropped and counted like any other object
    return nullptr;
  }
  std::copy(centre, centre + 3, o->centre);
  std::copy(centre, centre + 3, o->position);
  o->key = static_cast<ULong>(distance);
  o->distance = distance;
  o->radius = radius;
  o->clipped = 0;
  o->it = it;
  o->animData = m.anim;
  o->animSize = m.animSize;
  o->shape = m.shape;
  o->heading = m.heading;
  o->pitch = m.pitch;
  o->roll = m.roll;
  // One angle other than 0 is enough: heading 0x4000 with pitch and roll 0 makes the member
  // rotated.
  o->kind =
      (m.heading | m.pitch | m.roll) != 0 ? ThreeDObject::KIND_ROTATED : ThreeDObject::KIND_PLAIN;
  // The member's angles are final here: no attitude is copied from the group item later.
  o->level = level;
  // A null result covers a member behind the camera, a full pool and a refused push alike; the
  // caller treats them the same.
  return d.PushObject(o) ? o : nullptr;
}

// The walk of a group's members; `full` is the item pass's form (marker shape, drawn bit,
// per-frame animation and labels), else the object list's reduced form.
ThreeDObject* GroupWalk(Draw3d& d, item* it, SLong distance, bool full) {
  const UByte* cursor = nullptr;
  const UByte* end = nullptr;
  if (!group_entries::GroupMemberList(it->shape, cursor, end)) return nullptr;
  const SLong level = ItemLevel(it);
  const ShapeNum groupShape = it->shape;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  UWord hdg = 0, pitch = 0, roll = 0;
  if (full && level >= MOBILESIZE) ItemPassInterpolation(d, it, offset);
  // Each angle is read only when the level says the item has it; otherwise the cast would reach
  // past the real object, and the angle stays 0.
  if (level >= HEADINGSIZE) hdg = static_cast<UWord>(static_cast<HeadingItem*>(it)->hdg);
  if (level >= HPSIZE) pitch = static_cast<UWord>(static_cast<HeadingPitchItem*>(it)->pitch);
  if (level >= ROTATEDSIZE) roll = static_cast<UWord>(static_cast<OrientedItem*>(it)->roll);
  // This bit hides the whole group, yet the walk goes on, so the ground offsets are still
  // measured.
  const bool invisible = (AnimHead(it) & 0x40) != 0;
  const bool labels = full && level == ITEM_PASS_LEVEL_AIRCRAFT && LabelsOn();

  ThreeDObject* last = nullptr;
  size_t at = 0;  // the member's record in the group block
  group_entries::GroupEntry e;
  while (group_entries::NextGroupMember(cursor, end, e)) {
    GroupMemberPlace m;
    m.shape = e.shape;
    m.header = shape_headers::GetShapeData(e.shape);
    const SLong size = std::max<SLong>(animation_data::ShapeAnimSize(e.shape), 0);
    // Each member owns its animation record plus one ground byte. With sizes 4 and 0 the first
    // record is at 0 with its ground byte at 4, the second member has only a ground byte at 5, and
    // a third would start at 6.
    const bool holds = it->Anim.Holds(at, static_cast<size_t>(size) + 1);
    m.anim = holds ? it->Anim.At(at) : nullptr;
    m.animSize = holds ? size : 0;
    UByte* groundByte = holds ? it->Anim.At(at + static_cast<size_t>(size)) : nullptr;
    // Advanced before any member is skipped; otherwise every later member would read its
    // neighbour's record.
    at += static_cast<size_t>(size) + 1;

    m.position[0] = static_cast<double>(it->World.X) + e.x + offset[0];
    m.position[1] = static_cast<double>(it->World.Y) + e.y + offset[1];
    m.position[2] = static_cast<double>(it->World.Z) + e.z + offset[2];
    m.heading = e.heading;
    if (level <= MOVINGSIZE) {
      // Standing members follow the ground: their offset from the group's height is measured
      // once (128: not yet) and kept in the byte after their record.
      if (groundByte != nullptr) {
        if (*groundByte == 128) {
          const Coords3D at3{static_cast<SLong>(m.position[0]), it->World.Y,
                             static_cast<SLong>(m.position[2])};
          // The step is in units of 16. Ground 1000 under a group at 600 stores 25 and lifts the
          // member by 400; ground 200 stores -25 and lowers it by 400. A ground of 0 stores no
          // offset. The clamp to 127 either way limits the offset to 2032 and keeps 128, which is
          // -128 when signed, free as the mark for not measured.
          const SLong ground = GetLandscapeHooks().cachedGroundLevel(at3);
          const SLong step = ground == 0 ? 0 : (ground - it->World.Y) / 16;
          *groundByte = static_cast<UByte>(static_cast<SByte>(std::clamp<SLong>(step, -127, 127)));
        }
        m.position[1] += static_cast<double>(static_cast<SByte>(*groundByte)) * 16.0;
      }
    } else {
      // The sum wraps at 16 bits, which is a full turn: 0xC000 plus 0x8000 gives 0x4000.
      m.heading = static_cast<UWord>(m.heading + hdg);
    }
    m.pitch = pitch;
    m.roll = roll;

    // The distance is the group's, not the member's. The near end is included and the far end is
    // not, so of two members with ranges 0 to 5000 and 5000 to 9000 only the second is drawn at
    // exactly 5000.
    if (distance < e.nearEnd || distance >= e.farEnd || invisible) continue;
    // Both bits of 0x30 must be set for the member to count as gone; 0x10 or 0x20 alone keeps it.
    if (m.anim != nullptr && ((*m.anim & 0x40) != 0 || (*m.anim & 0x30) == 0x30))
      continue;  // a gone member
    if (full && (m.header->kind & 0x80) != 0) {
      const double hx = m.position[0] - static_cast<SLong>(d.cameraPosition[0]);
      const double hz = m.position[2] - static_cast<SLong>(d.cameraPosition[2]);
      if (hx * hx + hz * hz < ITEM_PASS_MARKER_RANGE_SQ) {
        // The group item is lent to the marker: its shape and place are swapped, the marker is
        // pooled, and both are put back at once. The pooled object keeps its own copy of the
        // position, but the item is shared with the world and must not stay altered.
        const Coords3D saved = it->World;
        it->shape = ITEM_PASS_MARKER_SHAPE;
        it->World = Coords3D{static_cast<SLong>(m.position[0]), static_cast<SLong>(m.position[1]),
                             static_cast<SLong>(m.position[2])};
        d.AttachItemDrawData(it, ThreeDObject::KIND_PLAIN, it);
        it->World = saved;
        it->shape = groupShape;
      }
    }
    // The list form passes no item, so its pooled members do not refer back to the group.
    ThreeDObject* o = PoolGroupMember(d, full ? it : nullptr, m, 0);
    if (o != nullptr) {
      last = o;
      it->Status.flags |= 4;
      if (full) item_pass::PerFrameAnimation(*o);
    } else if (labels) {
      // A member that was not pooled can still belong to an aircraft worth labelling, so the label
      // is placed from the member's own position.
      float centre[3];
      for (int a = 0; a < 3; ++a)
        centre[a] = static_cast<float>(m.position[a] - static_cast<SLong>(d.cameraPosition[a]));
      d.AddAircraftLabel(it, centre);
    }
  }
  it->shape = groupShape;
  return last;
}

}  // namespace

// Returns the last member pooled, or null when the shape has no member list or no member got
// through.
ThreeDObject* Draw3d::AddGroupShape(item* it, SLong distance) {
  if (it == nullptr) return nullptr;
  return GroupWalk(*this, it, distance, true);
}

void Draw3d::AddListGroupShape(item* it, SLong distance) {
  if (it == nullptr) return;
  GroupWalk(*this, it, distance, false);
}
