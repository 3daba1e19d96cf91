// The frame drawer's objects: the pool and its adders, the in-front test, the attitude copy and
// drawing one pooled object.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_reporter.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/maths3d.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "engine3d/smoke_trails.h"
#include "engine3d/view_point.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "sim/player/manual_pilot.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"

namespace draw_objects {
namespace {

constexpr const char* kSource = "3D\\3dcom";

// Objects never pass the angle test of the in-front test nearer than this cone's half angle.
constexpr double kMinConeRadians = 60.0 * 3.14159265358979323846 / 180.0;
// The range of attached records (shadows).
constexpr SLong kAttachedRange = 799999;
// Map marks lie on the plane 321 units below the camera.
constexpr SLong kMapPlane = 321;
// The animation head: bit 7 (a wreck shape follows) and bits 4-5 (destroyed when both set).
constexpr UByte kHeadWreck = 0x80;
// The wreck test in DrawObject needs both state bits as well as bit 7: a head of 0xB0 is drawn as
// a wreck, while 0x90 has just one of the two and keeps its own shape.
constexpr UByte kHeadState = 0x30;
// Checked in AddShapeObject before any slot is taken, so an item with this bit costs no room in
// the pool.
constexpr UByte kHeadInvisible = 0x40;

// The draw ranges taken from a shape's bounding radius: this many radii, within the bounds.
constexpr SLong kRangePerRadius = 400;
// With 400 units per unit of radius, the lower bound rules up to a radius of 1000 and the upper
// one (1966080) from about 4915. A header size of 62 gives radius 992 and 396800, raised to
// 400000; a size of 63 gives 403200 and stands.
constexpr SLong kMinDrawRange = 400000;
constexpr SLong kMaxDrawRange = 0x1E0000;

// The matrix calls take the stack and the axis by address, so these are named objects and not
// literals at the call.
const SLong kStack0 = 0, kStack1 = 1, kStack2 = 2;
const SLong kAxisX = 0, kAxisY = 1, kAxisZ = 2;

// A camera-relative coordinate: the 32-bit difference, as the world wraps it.
SLong Relative(SLong world, ULong camera) {
  // The subtraction is done unsigned because signed overflow is undefined, while here the wrap is
  // wanted: world 16 with the camera at 0xFFFFFFF0 gives 32, the short way across the edge.
  return static_cast<SLong>(static_cast<ULong>(world) - camera);
}

// The header is used unchecked, so the shape must be one that GetShapeData has a header for. One
// unit of the header's size is 16 world units.
float RadiusOf(ShapeNum shape) {
  return static_cast<float>(shape_headers::GetShapeData(shape)->size) * 16.0f;
}

// An object without animation data reads as 0: no wreck and no state bits, so it is drawn as its
// own shape.
UByte HeadByte(const ThreeDObject& object) {
  return object.animData != nullptr && object.animSize > 0 ? object.animData[0] : 0;
}

}  // namespace
}  // namespace draw_objects

namespace dobj = draw_objects;

// --- ThreeDObject -----------------------------------------------------------------------------

void ThreeDObject::Draw() {
  // The shape's type selects the scale in powers of four: 1, 4 or 16 for types 0, 1 and 2. A
  // clipped object or one whose shape data is not valid is passed over without a report.
  if (clipped != 0) return;
  const ShapeData data = Shape_Table.Get(shape);
  if (!data.Valid()) return;
  switch (GetShapeType(data.header)) {
    case 0:
      Draw_3d.DrawObject(*this, 1.0f);
      break;
    case 1:
      Draw_3d.DrawObject(*this, 4.0f);
      break;
    case 2:
      Draw_3d.DrawObject(*this, 16.0f);
      break;
    default:
      // A group's members are pooled one by one; the group itself never reaches here.
      if (!Draw_3d.groupShapeReported) {
        // Set before reporting, so that a group met frame after frame gives one message and not a
        // stream of them.
        Draw_3d.groupShapeReported = true;
        _Error.SetErrorLocation(dobj::kSource, __LINE__)
            .AppendErrorText("Should not be group here!! Shapenumber is %ld\n",
                             static_cast<long>(shape));
      }
      break;
  }
}

// No start-up table of per-shape enable flags exists: the object's own flag stands for it.
bool ThreeDObject::IsEnabled() const {
  return enabled;
}

// The view's target takes precedence; viewedItem counts only while there is no target. An object
// without an item is never the viewed one, even when both of the view's pointers are null.
bool ThreeDObject::IsViewedBy(const ViewPoint* v) const {
  if (v == nullptr || it == nullptr) return false;
  return it == (v->target != nullptr ? v->target : v->viewedItem);
}

// The null test matters when no aircraft is controlled: without it, each object that has no item
// would compare equal to the null ControlledAC2 and pass for the player.
bool ThreeDObject::IsPlayer() const {
  return it != nullptr && it == static_cast<const item*>(Manual_Pilot.ControlledAC2);
}

// --- construction and the pool ---------------------------------------------------------------

void Draw3d::ConstructDraw3d() {
  // The buffers are allocated once and kept, so this can be run again to return the frame state to
  // its start. The renderer is left null, and DrawObject does nothing until one is set.
  if (!pool) pool = std::make_unique<ThreeDObject[]>(POOL_SIZE);
  if (!pointTable) pointTable = std::make_unique<std::array<SLong, 3>[]>(POOL_SIZE);
  if (!colourRamp) colourRamp = std::make_unique<UByte[]>(COLOUR_RAMP_BYTES);
  camera = RenderCamera();
  dummy.shape = SESSION_MARKER_SHAPE;
  view = nullptr;
  renderer = nullptr;
  objectCount = 0;
  drawList.Clear();
}

void Draw3d::ResetForTests() {
  // A fresh state assigned whole, with the pool, the point table and the colour ramp moved back
  // and emptied, so that a reset allocates nothing. The normal table is the session's: freed.
  std::unique_ptr<ThreeDObject[]> keptPool = std::move(pool);
  std::unique_ptr<std::array<SLong, 3>[]> keptPoints = std::move(pointTable);
  std::unique_ptr<UByte[]> keptRamp = std::move(colourRamp);
  const bool constructed = keptPool != nullptr;
  // The steps installed by the library above stay, as its wiring does.
  const auto keptAmbient = ambientSoundStep;
  dummy.ReleaseAnim();
  *this = Draw3d();
  ambientSoundStep = keptAmbient;
  pool = std::move(keptPool);
  pointTable = std::move(keptPoints);
  colourRamp = std::move(keptRamp);
  // The pool stands for all three buffers, since ConstructDraw3d allocates them together.
  // ConstructDraw3d must run again here because the whole assignment also wiped the camera and the
  // dummy's shape; it finds the buffers in place. A drawer never constructed stays without them.
  if (constructed) {
    for (int i = 0; i < POOL_SIZE; ++i) pool[i] = ThreeDObject();
    std::fill(pointTable.get(), pointTable.get() + POOL_SIZE, std::array<SLong, 3>{});
    std::fill(colourRamp.get(), colourRamp.get() + COLOUR_RAMP_BYTES, UByte{0});
    ConstructDraw3d();
  }
}

// Takes the next slot in order and resets it, so nothing of an earlier frame's object shows
// through. pointIndex equals the slot number, which gives each object its own row of pointTable.
// Returns null when the pool is missing or full.
ThreeDObject* Draw3d::NextObject() {
  if (!pool || objectCount < 0 || objectCount >= POOL_SIZE) return nullptr;
  ThreeDObject* object = &pool[objectCount];
  *object = ThreeDObject();
  object->pointIndex = static_cast<UWord>(objectCount);
  ++objectCount;
  return object;
}

// Common start of the adders: takes a slot and fills in the place, distance and radius. The slot
// is counted from here on but is not on the draw list until PushObject, so an adder must finish
// with that call.
ThreeDObject* Draw3d::TakeObject(const float at[3], SLong distance, float radius) {
  ThreeDObject* object = NextObject();
  if (object == nullptr) {
    ++droppedObjects;
    return nullptr;
  }
  std::copy(at, at + 3, object->centre);
  std::copy(at, at + 3, object->position);
  object->key = static_cast<ULong>(distance);
  object->distance = static_cast<float>(distance);
  object->radius = radius;
  return object;
}

bool Draw3d::PushObject(ThreeDObject* object) {
  if (object == nullptr) return false;
  // The list is full once it holds MAX_NODES. Only the newest slot can be given back, because the
  // pool is a plain count with no free list; an older object would leave a hole in it.
  if (drawList.Count() > DrawList::MAX_NODES - 1) {
    ++droppedObjects;
    // The slot goes back: the frame's count stays at what it draws, and the passes that walk
    // the pool never meet an object that is not on the list.
    if (pool && objectCount > 0 && object == &pool[objectCount - 1]) --objectCount;
    return false;
  }
  drawList.Push(object);
  return true;
}

// The slots keep their contents and NextObject resets them when they are taken again, so a
// ThreeDObject pointer from before this call must not be used afterwards.
void Draw3d::ClearPool() {
  drawList.Clear();
  objectCount = 0;
}

// An object nearer than two radii always passes, since its centre may lie behind the camera while
// its body is in view. Beyond that, the angle between cameraForward and the centre must be below
// the cone's half angle. At 60 degrees the cosine is 0.5, so at distance 1000 the dot product must
// exceed 500. This reads as an angle only while cameraForward has unit length.
bool Draw3d::InFront(const float centre[3], float distance, float radius) const {
  if (distance < 2.0f * radius || inFrontBypass) return true;
  // The cosine is kept until the field of view or the aspect changes, which spares the
  // trigonometry for each object. Example: 90 degrees across at aspect 4/3 gives across 1 and up
  // 0.75, a diagonal of 1.25 and a cone of about 51 degrees, which is raised to 60.
  if (fieldOfView != inFrontFov || aspect != inFrontAspect) {
    // The cone through the corners of the view: half the field of view across, the aspect's
    // share of it up and down; never narrower than 60 degrees.
    const double across = std::tan(static_cast<double>(fieldOfView) / 2.0);
    const double up = aspect > 0.0f ? across / aspect : across;
    double cone = std::atan(std::sqrt(across * across + up * up));
    // Written as a negated comparison so that a cone that is not a number also falls back to the
    // minimum.
    if (!(cone >= dobj::kMinConeRadians) || fieldOfView <= 0.0f) cone = dobj::kMinConeRadians;
    if (cone > 1.5707963267948966) cone = 1.5707963267948966;
    inFrontCos = static_cast<float>(std::cos(cone));
    inFrontFov = fieldOfView;
    inFrontAspect = aspect;
  }
  const float dot =
      centre[0] * cameraForward[0] + centre[1] * cameraForward[1] + centre[2] * cameraForward[2];
  return distance * inFrontCos < dot;
}

// Copies the angles that the object's level asks for and the item's structure has. Level 3 takes
// the heading, 4 adds the pitch, 5 to 8 and 10 to 12 take all three; other levels, 9 among them,
// take none. The size tests guard the downcasts: a smaller item has no such field to read. Angles
// not copied stay as they were.
void Draw3d::CopyItemAttitude(ThreeDObject& object) {
  item* it = object.it;
  if (it == nullptr) return;
  const int level = object.level;
  const int size = it->Status.size;
  const bool all = (level >= 5 && level <= 8) || (level >= 10 && level <= 12);
  if ((level == 3 || level == 4 || all) && size >= HEADINGSIZE) {
    object.heading = static_cast<HeadingItem*>(it)->hdg;
  }
  if ((level == 4 || all) && size >= HPSIZE) {
    object.pitch = static_cast<HeadingPitchItem*>(it)->pitch;
  }
  if (all && size >= ROTATEDSIZE) object.roll = static_cast<OrientedItem*>(it)->roll;
}

SLong Draw3d::ShapeDrawRange(ShapeNum shape) {
  const SLong range = static_cast<SLong>(dobj::RadiusOf(shape)) * dobj::kRangePerRadius;
  return std::clamp(range, dobj::kMinDrawRange, dobj::kMaxDrawRange);
}

void Draw3d::AdvanceItemTrails(item* it) {
  smoke_trails::UpdateItemEffectTrails(it);
}

// --- the adders --------------------------------------------------------------------------------

ThreeDObject* Draw3d::AddShapeObject(item* it, SLong radius, SLong distance) {
  if (it == nullptr) return nullptr;
  // The sound step comes before all the tests, so an item that is invisible or out of view is
  // still passed to it.
  if (ambientSoundStep != nullptr) ambientSoundStep(it, distance);
  if (it->Anim.IsNull()) animation_data::AllocAnimData(it);
  if (it->Anim.Holds(0) && (*it->Anim.At(0) & dobj::kHeadInvisible) != 0) return nullptr;
  // The difference is taken in wrapped integers first and the fractional offset is added
  // afterwards; converting the large world coordinates to float before subtracting would lose
  // their low digits.
  const float centre[3] = {
      static_cast<float>(dobj::Relative(it->World.X, cameraPosition[0])) + interpolationOffset[0],
      static_cast<float>(dobj::Relative(it->World.Y, cameraPosition[1])) + interpolationOffset[1],
      static_cast<float>(dobj::Relative(it->World.Z, cameraPosition[2])) + interpolationOffset[2]};
  if (!InFront(centre, static_cast<float>(distance), static_cast<float>(radius))) {
    // An item outside the view gets no object, but its trails still have to move on.
    AdvanceItemTrails(it);
    return nullptr;
  }
  ThreeDObject* object = TakeObject(centre, distance, static_cast<float>(radius));
  if (object == nullptr) return nullptr;
  object->it = it;
  object->shape = it->shape;
  // The object borrows the item's block and does not own it: the block must stay in place until
  // the object has been drawn.
  object->animData = it->Anim.Data();
  object->animSize = static_cast<SLong>(it->Anim.Size());
  object->level = static_cast<UByte>(it->Status.size);
  // Sizes up to 2 carry no angles that CopyItemAttitude would copy, so the plain kind lets
  // DrawObject skip the rotations. The angles are not copied here; level keeps the size by which
  // they are chosen.
  object->kind = object->level <= 2 ? ThreeDObject::KIND_PLAIN : ThreeDObject::KIND_ROTATED;
  return PushObject(object) ? object : nullptr;
}

// Pools a record that hangs on an item, with a place and angles of its own. The parent supplies
// the animation data and, in DrawObject, the pitch and roll that the record's angles are measured
// against; it may be null.
ThreeDObject* Draw3d::AddAttachedObject(const AttachedRecord& record, item* parent) {
  const SLong dx = dobj::Relative(record.position.X, cameraPosition[0]);
  const SLong dy = dobj::Relative(record.position.Y, cameraPosition[1]);
  const SLong dz = dobj::Relative(record.position.Z, cameraPosition[2]);
  const SLong distance = FastDistance(dx, dy, dz);
  if (distance > dobj::kAttachedRange) return nullptr;
  const float centre[3] = {static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)};
  const float radius = dobj::RadiusOf(record.shape);
  if (!InFront(centre, static_cast<float>(distance), radius)) return nullptr;
  ThreeDObject* object = TakeObject(centre, distance, radius);
  if (object == nullptr) return nullptr;
  object->kind = ThreeDObject::KIND_ATTACHED;
  object->it = parent;
  object->shape = record.shape;
  // The parent's block when it has one (reads are bounded by its size), else the zeroed block.
  if (parent != nullptr && !parent->Anim.IsNull()) {
    object->animData = parent->Anim.Data();
    object->animSize = static_cast<SLong>(parent->Anim.Size());
  } else {
    object->animData = zeroBlock;
    object->animSize = sizeof zeroBlock;
  }
  object->heading = record.heading;
  object->pitch = record.pitch;
  object->roll = record.roll;
  object->level = 0;  // its own angles: nothing to copy from the parent
  return PushObject(object) ? object : nullptr;
}

// The position is already relative to the camera, and no in-front test is made here. The range
// test uses the item's own shape, and KIND_MODEL is exempt from it.
ThreeDObject* Draw3d::AddObjectAt(item* it, SLong distance, const Coords3D& position, SLong kind) {
  if (it == nullptr) return nullptr;
  if (kind != ThreeDObject::KIND_MODEL && distance >= ShapeDrawRange(it->shape)) return nullptr;
  const float at[3] = {static_cast<float>(position.X), static_cast<float>(position.Y),
                       static_cast<float>(position.Z)};
  ThreeDObject* object = TakeObject(at, distance, dobj::RadiusOf(it->shape));
  if (object == nullptr) return nullptr;
  object->kind = kind;
  object->it = it;
  object->shape = it->shape;
  object->animData = it->Anim.Data();
  object->animSize = static_cast<SLong>(it->Anim.Size());
  // The level is set just long enough for CopyItemAttitude to choose the angles, then cleared to
  // mark them as settled, as for attached records.
  object->level = static_cast<UByte>(it->Status.size);
  CopyItemAttitude(*object);
  object->level = 0;
  if (kind == ThreeDObject::KIND_POINT) {
    // The integers are kept beside the float position because a float holds whole numbers exactly
    // only up to 16777216. DrawObject reads this row for the point kind.
    pointTable[object->pointIndex] = {position.X, position.Y, position.Z};
  }
  objectsVisible = true;
  return PushObject(object) ? object : nullptr;
}

// Pools another item at the place of an object already pooled. Rounding goes to the nearest unit,
// so -2.6 becomes -3, where a cast would give -2. The angles come from the item, not from the
// earlier object, and the range test applies anew.
ThreeDObject* Draw3d::ReAddObject(item* it, const ThreeDObject& from) {
  if (it == nullptr) return nullptr;
  const Coords3D at{static_cast<SLong>(std::lround(from.position[0])),
                    static_cast<SLong>(std::lround(from.position[1])),
                    static_cast<SLong>(std::lround(from.position[2]))};
  const SLong kind = it->Status.size <= 2 ? ThreeDObject::KIND_PLAIN : ThreeDObject::KIND_ROTATED;
  return AddObjectAt(it, static_cast<SLong>(std::lround(from.distance)), at, kind);
}

ThreeDObject* Draw3d::AddLocalShape(ShapeNum shape, const Coords3D& position, UWord heading,
                                    UWord pitch, UWord roll) {
  const float at[3] = {static_cast<float>(position.X), static_cast<float>(position.Y),
                       static_cast<float>(position.Z)};
  if (renderer != nullptr) {
    SLong code = 0;
    // A single point is tested, the shape's centre; any clip bit drops the shape.
    renderer->ClipCodesVec(at, 1, &code);
    if (code != 0) return nullptr;
  }
  const SLong distance = FastDistance(position.X, position.Y, position.Z);
  ThreeDObject* object = TakeObject(at, distance, dobj::RadiusOf(shape));
  if (object == nullptr) return nullptr;
  object->kind =
      (heading | pitch | roll) != 0 ? ThreeDObject::KIND_ROTATED : ThreeDObject::KIND_PLAIN;
  object->shape = shape;
  // The block is shared with attached records and map marks that have no data of their own, so
  // clearing it also clears it for those already pooled.
  std::memset(zeroBlock, 0, sizeof zeroBlock);
  object->animData = zeroBlock;
  object->animSize = sizeof zeroBlock;
  object->heading = heading;
  object->pitch = pitch;
  object->roll = roll;
  return PushObject(object) ? object : nullptr;
}

ThreeDObject* Draw3d::AddTransientObject(item* it, ULong flags) {
  if (it == nullptr) return nullptr;
  const Coords3D at{dobj::Relative(it->World.X, cameraPosition[0]),
                    dobj::Relative(it->World.Y, cameraPosition[1]),
                    dobj::Relative(it->World.Z, cameraPosition[2])};
  // Any of the low 16 flag bits asks for the clip test; with flags 0x10000 the item goes straight
  // on to the range test in AddObjectAt.
  if (renderer != nullptr && (flags & 0xFFFFu) != 0) {
    const float p[3] = {static_cast<float>(at.X), static_cast<float>(at.Y),
                        static_cast<float>(at.Z)};
    SLong code = 0;
    renderer->ClipCodesVec(p, 1, &code);
    if (code != 0) return nullptr;
  }
  return AddObjectAt(it, FastDistance(at.X, at.Y, at.Z), at, ThreeDObject::KIND_POINT);
}

ThreeDObject* Draw3d::AddMapMark(item* it, ShapeNum shape, SLong kind) {
  if (it == nullptr) return nullptr;
  const double px = static_cast<double>(it->World.X) + interpolationOffset[0];
  const double py = static_cast<double>(it->World.Y) + interpolationOffset[1];
  const double pz = static_cast<double>(it->World.Z) + interpolationOffset[2];
  const double b = static_cast<double>(cameraPosition[1]) - py;
  // The map looks straight down, so an item level with the camera or above it has no place on the
  // plane. The test also keeps the divisor below at more than 321.
  if (b <= 0.0) return nullptr;
  // Perspective division onto a plane 640 by 480 units wide. With b 9679 the divisor is 10000, so
  // an item 5000 units along X has u 0.5 and lands at x 160.
  const double u = (px - static_cast<double>(cameraPosition[0])) / (b + dobj::kMapPlane);
  const double v = (pz - static_cast<double>(cameraPosition[2])) / (b + dobj::kMapPlane);
  if (u < -1.0 || u > 1.0 || v < -1.0 || v > 1.0) return nullptr;
  const float at[3] = {static_cast<float>(u * 320.0), -static_cast<float>(dobj::kMapPlane),
                       static_cast<float>(v * 240.0)};
  ThreeDObject* object = TakeObject(at, dobj::kMapPlane, dobj::RadiusOf(shape));
  if (object == nullptr) return nullptr;
  object->kind = kind;
  object->it = it;
  object->shape = shape;
  if (!it->Anim.IsNull()) {
    object->animData = it->Anim.Data();
    object->animSize = static_cast<SLong>(it->Anim.Size());
  } else {
    object->animData = zeroBlock;
    object->animSize = sizeof zeroBlock;
  }
  if (it->Status.size >= HEADINGSIZE) object->heading = static_cast<HeadingItem*>(it)->hdg;
  objectsVisible = true;
  return PushObject(object) ? object : nullptr;
}

ThreeDObject* Draw3d::AttachItemDrawData(item* record, SLong kind, item* parent) {
  if (record == nullptr) return nullptr;
  if (kind != ThreeDObject::KIND_MODEL && record->Anim.IsNull()) {
    animation_data::AllocAnimData(record);
  }
  // A height of exactly 0 is taken as not set. The ground level is written into the record itself,
  // so a later call finds it there.
  if (record->World.Y == 0) record->World.Y = GetLandscapeHooks().cachedGroundLevel(record->World);
  const Coords3D at{dobj::Relative(record->World.X, cameraPosition[0]),
                    dobj::Relative(record->World.Y, cameraPosition[1]),
                    dobj::Relative(record->World.Z, cameraPosition[2])};
  ThreeDObject* object = AddObjectAt(record, FastDistance(at.X, at.Y, at.Z), at, kind);
  // The object goes under the parent, while its shape, angles and animation data remain the
  // record's. The record must therefore outlive the drawing of the object.
  if (object != nullptr) object->it = parent;
  return object;
}

void Draw3d::PushDrawNode(const DrawNode& node) {
  if (node.it == nullptr) return;
  // The range test inside uses the item's shape, not the node's; shape and radius are replaced
  // afterwards, which the draw list sees because it holds the same object.
  ThreeDObject* object = Draw_3d.AddObjectAt(node.it, node.distance, node.relative, node.kind);
  if (object == nullptr) return;
  object->shape = node.shape;
  object->radius = dobj::RadiusOf(node.shape);
  if (node.data != node.it->Anim.Data()) {
    // A block of the node's own: its size is not known, so only its head is read.
    object->animData = node.data;
    object->animSize = node.data != nullptr ? 1 : 0;
  }
}

// --- drawing one object -----------------------------------------------------------------------

RenderCamera& Draw3d::ObjectCamera() {
  // Pooled positions are relative to the camera, so drawing needs its orientation with the
  // position at the origin. The moved copy is rebuilt only when the camera's key changes; the key
  // must be taken from the unmoved camera, or the comparison would fail on the next call.
  if (!objectCameraBuilt || objectCameraKey.CompareKey(camera) != 0) {
    objectCamera = camera;
    objectCamera.Move({-camera.position.x, -camera.position.y, -camera.position.z});
    objectCameraKey.CopyKey(camera);
    objectCameraBuilt = true;
  }
  return objectCamera;
}

void Draw3d::DrawObject(ThreeDObject& object, float scale) {
  CLib3D* lib = renderer;
  if (lib == nullptr) return;
  // The shape comparison keeps out objects that merely hang on the player's aircraft, such as a
  // shadow with a shape of its own.
  if (object.it != nullptr && object.shape == object.it->shape && object.IsPlayer()) {
    playerObject = &object;
  }
  // Each push is matched by a pop at the end, so a path that leaves in between must pop all three
  // stacks as well.
  lib->PushMatrix(&dobj::kStack2);
  lib->PushMatrix(&dobj::kStack0);
  lib->PushMatrix(&dobj::kStack1);
  lib->LoadIdentity(&dobj::kStack2);

  // A copy is drawn, so that swapping in the wreck shape leaves the pooled object as it was.
  ThreeDObject drawn = object;
  if (object.kind == ThreeDObject::KIND_POINT && (object.trailWord & 0x8000u) != 0) {
    // A trail's points are relative to its reference point already (the trail instruction
    // takes them off in integers): drawn untranslated, with the camera at the origin.
    if (Renderer* r = TheRenderer()) r->SetCamera(&ObjectCamera());
    Common_3d.DrawObjectShape(lib, view, drawn, nullptr, false);
  } else if (object.kind == ThreeDObject::KIND_POINT) {
    const std::array<SLong, 3>& p = pointTable[object.pointIndex];
    const float at[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                         static_cast<float>(p[2])};
    lib->Translate(&dobj::kStack2, at);
    Common_3d.DrawObjectShape(lib, view, drawn, nullptr, false);
  } else {
    const UByte head = dobj::HeadByte(object);
    if ((head & dobj::kHeadWreck) != 0 && (head & dobj::kHeadState) == dobj::kHeadState) {
      // A destroyed object is drawn as the wreck, stretched to the object's footprint.
      const ShapeHeader* own = shape_headers::GetShapeData(object.shape);
      const ShapeHeader* wreck = shape_headers::GetShapeData(WRECK_SHAPE);
      // A wreck with no extent on an axis keeps factor 1 there, which avoids dividing by zero;
      // height is never stretched. With half widths of 300 for the object and 200 for the wreck, X
      // is scaled by 1.5. These factors replace the type's scale.
      const float factors[3] = {
          wreck->halfX != 0 ? static_cast<float>(own->halfX) / wreck->halfX : 1.0f, 1.0f,
          wreck->halfZ != 0 ? static_cast<float>(own->halfZ) / wreck->halfZ : 1.0f};
      lib->Scale(&dobj::kStack2, factors);
      drawn.shape = WRECK_SHAPE;
    } else {
      lib->ScaleUniform(&dobj::kStack2, &scale);
    }
    const SLong kind = object.kind;
    if (kind == ThreeDObject::KIND_ATTACHED) {
      UWord parentPitch = 0, parentRoll = 0;
      if (object.it != nullptr && object.it->Status.size >= ROTATEDSIZE) {
        const auto* parent = static_cast<const OrientedItem*>(object.it);
        parentPitch = parent->pitch;
        parentRoll = parent->roll;
      }
      // The differences wrap in 16 bits: roll 0x0100 under a parent roll of 0x0200 gives 0xFF00,
      // the same angle as -0x0100. A parent without a full attitude counts as level.
      const UWord relRoll = static_cast<UWord>(object.roll - parentRoll);
      const UWord relPitch = static_cast<UWord>(object.pitch - parentPitch);
      lib->Rotate(&dobj::kStack2, &dobj::kAxisZ, &relRoll);
      lib->Rotate(&dobj::kStack2, &dobj::kAxisX, &relPitch);
      float m[16] = {};
      lib->GetMatrix(&dobj::kStack2, m);
      m[12] = m[13] = m[14] = 0.0f;  // row-vector form: the translation is the last row
      lib->LoadMatrix(&dobj::kStack2, m);
    }
    if (kind != ThreeDObject::KIND_PLAIN) {
      const UWord roll = static_cast<UWord>(-object.roll);
      const UWord pitch = static_cast<UWord>(-object.pitch);
      lib->Rotate(&dobj::kStack2, &dobj::kAxisZ, &roll);
      lib->Rotate(&dobj::kStack2, &dobj::kAxisX, &pitch);
      lib->Rotate(&dobj::kStack2, &dobj::kAxisY, &object.heading);
    }
    // Translation comes last because the position is already in final camera-relative units. The
    // camera at the origin goes with it: with the real one, the camera's position would be taken
    // off twice.
    lib->Translate(&dobj::kStack2, object.position);
    if (Renderer* r = TheRenderer()) r->SetCamera(&ObjectCamera());
    Common_3d.DrawObjectShape(lib, view, drawn, nullptr, false);
  }
  lib->PopMatrix(&dobj::kStack2);
  lib->PopMatrix(&dobj::kStack0);
  lib->PopMatrix(&dobj::kStack1);
}
