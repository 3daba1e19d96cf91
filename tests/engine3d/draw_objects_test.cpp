// The frame drawer's objects: the pool's limit, the in-front test, the attitude copy, the
// adders (shape items, transients, map marks, attached records, the draw queue's nodes) and
// drawing one object through a recording 3D library, on shape files in a data tree of their own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core_reset.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "platform/os/os_reset.h"
#include "render/image_map_table.h"
#include "support/file_test_tree.h"
#include "support/recording_lib3d.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"

namespace {

using namespace shape_code;

// Exercises the pooling and drawing of objects in the global Draw_3d against real files and a
// recording 3D library. The fixture writes a small data tree of shape files, sets up the file
// manager on it, then constructs Draw_3d with a fixed camera. A test usually places an item
// relative to that camera, passes it to an adder, checks the pooled object and then draws it,
// comparing the rotations, scales, translations and skin shapes the library noted. The shape
// table, the file manager and Draw_3d are shared between tests, so setup and teardown reset state
// around each one.
constexpr ShapeNum kPlain = 10;     // single shape, type 0
constexpr ShapeNum kLarge = 11;     // single shape, type 1
constexpr ShapeNum kGroup = 12;     // group shape
constexpr ShapeNum kModelled = 13;  // single shape with a model part
constexpr ShapeNum kWreck = Draw3d::WRECK_SHAPE;

// A single shape of the type with its size and half extents: one vertex, then the end.
std::vector<UByte> SingleShape(int type, UWord size, UWord halfX, UWord halfZ,
                               const std::vector<UByte>& model = {}) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  // The kind byte carries the type in its top three bits: type 1 is written as 0x20, and the group
  // shape below uses type 3, 0x60. The draw label goes into the header before it is bound to the
  // start of the stream.
  w.HeaderOffset(shape_header::kDrawStream, draw)
      .HeaderByte(shape_header::kKind, static_cast<UByte>(type << 5))
      .HeaderWord(shape_header::kSize, size)
      .HeaderWord(shape_header::kHalfX, halfX)
      .HeaderWord(shape_header::kHalfY, 10)
      .HeaderWord(shape_header::kHalfZ, halfZ);
  w.Bind(draw).Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(doretno);
  // With the default empty vector the shape has no model part; kModelled passes two bytes here to
  // get one.
  return w.Finish(model);
}

std::vector<UByte> GroupShape(int member) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw).HeaderByte(shape_header::kKind, 3 << 5);
  w.Bind(draw).Op(dogroupno).U8(0).U16(member);
  // The byte and the word already written take 3 bytes, so these 25 zeros fill the group operand
  // up to 28 before the next opcode.
  for (int i = 3; i < 28; ++i) w.U8(0);
  w.Op(doretno);
  return w.Finish();
}

// A 3D library that also records the placement calls, the static-model calls and the shade
// mode.
class PlacementLib : public RecordingLib3D {
 public:
  // The values are copied out of the caller's pointers, so an entry stays valid after the call
  // returns.
  struct Rotation {
    SLong stack, axis;
    UWord angle;
  };
  std::vector<Rotation> rotations;
  // Offsets on the other stacks are passed on but not kept, so a drawn object's own placement can
  // be counted on its own.
  std::vector<std::vector<float>> translations;  // stack 2
  std::vector<std::vector<float>> scales;        // stack 2, uniform ones as three equal factors
  // One entry per skin context set, which the tests read as the list of shapes really drawn: it
  // stays empty when an object is refused.
  std::vector<SLong> skinShapes;
  int staticObjects = 0;
  int endStaticObjects = 0;
  SLong shadeMode = 1;
  std::vector<SLong> shadeModes;  // every mode set, in order

  // Records a turn on whichever stack it is made, unlike the two scale calls and Translate, and
  // then lets the base class handle it.
  SLong Rotate(const SLong* stack, const SLong* axis, const UWord* angle) override {
    rotations.push_back({*stack, *axis, *angle});
    return RecordingLib3D::Rotate(stack, axis, angle);
  }
  SLong Translate(const SLong* stack, const float* offset) override {
    if (*stack == 2) translations.push_back({offset[0], offset[1], offset[2]});
    return RecordingLib3D::Translate(stack, offset);
  }
  SLong Scale(const SLong* stack, const float* f) override {
    if (*stack == 2) scales.push_back({f[0], f[1], f[2]});
    return 0;
  }
  // Stored as three equal factors so that a test compares the same kind of vector whether the
  // drawer scaled uniformly or per axis.
  SLong ScaleUniform(const SLong* stack, const float* f) override {
    if (*stack == 2) scales.push_back({*f, *f, *f});
    return 0;
  }
  void SetMultiSkinContext(const void*, SLong, SLong shape) override {
    skinShapes.push_back(shape);
  }
  void DrawStaticObject(const void*, void*, SLong) override { ++staticObjects; }
  void EndStaticObject(SLong, SLong) override { ++endStaticObjects; }
  // Hands the previous mode back through the caller's variable, so a second call with that
  // variable restores it. The new mode is noted before the swap, because afterwards *mode holds
  // the old one.
  SLong SetShadeMode(SLong* mode) override {
    shadeModes.push_back(*mode);
    std::swap(shadeMode, *mode);
    return 0;
  }
};

// Gives each test its own data tree, a freshly constructed Draw_3d and a new recording library
// whose lists start empty.
class DrawObjectsTest : public FileTreeTest {
 protected:
  // The order matters: the global state is reset first, the whole tree is written next, and the
  // file manager is set up after that, when the directory lists and shapes are in place.
  void SetUp() override {
    Shape_Table.ResetForTests();
    core::ResetForTests();
    platform::os::ResetForTests();
    FileTreeTest::SetUp();
    Image_Map_Table.ResetForTests();
    std::string roots = "2 shapes\n";
    // Each folder gets a line with its number in decimal and its name in hex, for example 0xAA
    // becomes "170 2 daa". The name must agree with the one Folder builds.
    for (int dir : {0xAA, 0xAB, 0xAC, 0xAD, 0x8C}) {
      char line[32];
      std::snprintf(line, sizeof line, "%d 2 d%02x\n", dir, dir);
      roots += line;
      std::string list;
      // All 256 names are listed, separated by spaces and closed by a newline, so every low byte
      // of a file number has a name in the list even though few of the files exist.
      for (int i = 0; i < 256; ++i) {
        list.append(Name(i));
        list.push_back(i == 255 ? '\n' : ' ');
      }
      Write(Folder(dir) + "/DIR.DIR", list);
    }
    Write("ROOTS.DIR", roots);
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    PutShape(kPlain, SingleShape(0, 2, 100, 60));
    PutShape(kLarge, SingleShape(1, 2, 100, 60));
    PutShape(kGroup, GroupShape(kPlain));
    PutShape(kModelled, SingleShape(0, 2, 100, 60, {0x55, 0x66}));
    // Half extents of 50 and 20 against kPlain's 100 and 60 give the wreck different stretch
    // factors across and along, 2 and 3, so swapped axes would show.
    PutShape(kWreck, SingleShape(0, 2, 50, 20));
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

    // The renderer, camera and field of view are assigned after the construction, so they hold
    // whatever it sets up.
    Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = &lib;
    // A camera far from the origin makes a world position that was not turned into a
    // camera-relative one stand out. The height of 500000 is also what the map mark test measures
    // from.
    Draw_3d.cameraPosition[0] = 1000000;
    Draw_3d.cameraPosition[1] = 500000;
    Draw_3d.cameraPosition[2] = 1000000;
    Draw_3d.fieldOfView = 0.5f;
  }

  // Draw_3d points at lib, a member of this fixture, so it is reset here while lib still exists.
  void TearDown() override {
    Draw_3d.ResetForTests();
    Shape_Table.ResetForTests();
    Image_Map_Table.ResetForTests();
    FileTreeTest::TearDown();
  }

  // The path matches the "d%02x" name written to ROOTS.DIR: 0xAA gives shapes/daa.
  static std::string Folder(int dir) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "d%02x", dir);
    return std::string("shapes/") + buf;
  }
  static std::string Name(int index) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "F%03d.BIN", index);
    return buf;
  }
  // The high byte of the shape's file number picks the folder and the low byte the name: a number
  // of 0xAA0A would be written to shapes/daa/F010.BIN.
  void PutShape(ShapeNum shape, const std::vector<UByte>& bytes) {
    const FileNum n = ShapeTable::ShapeFile(shape);
    Write(Folder(n >> 8) + "/" + Name(n & 0xFF), std::string(bytes.begin(), bytes.end()));
  }

  // An item as the loader makes it: its shape and position, then its animation data.
  template <typename T>
  T& Place(T& it, ShapeNum shape, SLong dx, SLong dy, SLong dz) {
    // The shape is stored before the animation data is allocated, since AllocAnimData is given
    // nothing but the item.
    it.shape = shape;
    // The offsets are relative to the camera, so dz = 5000 is 5000 units in front of it and dz =
    // -5000 behind it.
    it.World = {static_cast<SLong>(Draw_3d.cameraPosition[0]) + dx,
                static_cast<SLong>(Draw_3d.cameraPosition[1]) + dy,
                static_cast<SLong>(Draw_3d.cameraPosition[2]) + dz};
    animation_data::AllocAnimData(&it);
    return it;
  }

  PlacementLib lib;
};

// --- the pool --------------------------------------------------------------------------------

TEST_F(DrawObjectsTest, ThePoolTakes32767AndDropsAndCountsTheRest) {
  const Coords3D at{0, 0, 500};
  Draw_3d.renderer = nullptr;  // no clip test
  // Fills the pool to exactly its limit; ASSERT stops at the first refusal instead of reporting
  // thousands.
  for (int i = 0; i < DrawList::MAX_NODES; ++i) {
    ASSERT_NE(Draw_3d.AddLocalShape(kPlain, at, 0, 0, 0), nullptr) << i;
  }
  EXPECT_EQ(Draw_3d.drawList.Count(), DrawList::MAX_NODES);
  EXPECT_EQ(Draw_3d.droppedObjects, 0);
  EXPECT_EQ(Draw_3d.AddLocalShape(kPlain, at, 0, 0, 0), nullptr);
  EXPECT_EQ(Draw_3d.AddLocalShape(kPlain, at, 0, 0, 0), nullptr);
  EXPECT_EQ(Draw_3d.drawList.Count(), DrawList::MAX_NODES);
  EXPECT_EQ(Draw_3d.droppedObjects, 2);
  // The dropped objects give their slots back: the frame counts the objects it draws.
  EXPECT_EQ(Draw_3d.objectCount, DrawList::MAX_NODES);
  // Clearing must also make room again, which the add after it proves: just before, the same call
  // returned null.
  Draw_3d.ClearPool();
  EXPECT_TRUE(Draw_3d.drawList.Empty());
  EXPECT_NE(Draw_3d.AddLocalShape(kPlain, at, 0, 0, 0), nullptr);
}

// --- the in-front test -----------------------------------------------------------------------

struct InFrontCase {
  const char* name;
  float fieldOfView;  // radians
  // Angles off the forward axis, turned into a direction through their tangents.
  float degreesAcross, degreesUp;
  float distance, radius;
  // Sets inFrontBypass, which lets an object through wherever it lies.
  bool bypass;
  bool passes;
};

// Two rules show in the table. An object nearer than twice its radius passes in any direction: 100
// < 2 * 51 passes, 100 < 2 * 50 does not, and 0 < 2 * 0 fails even at the camera. Otherwise the
// angle decides: with a view of 0.5 radians, about 29 degrees, the limit still lies between 59 and
// 61 degrees, while the wide view reaches out to its corner.
TEST_F(DrawObjectsTest, InFrontCases) {
  constexpr float kPi = 3.14159265f;
  // A field of view of 24576 angle units (135 degrees).
  const float wide = 24576.0f * 2.0f * kPi / 65536.0f;
  // The corner direction of that view at 4:3: 67.5 degrees across, atan(tan 67.5 / (4/3)) up.
  const float cornerUp = std::atan(std::tan(67.0f * kPi / 180.0f) / (4.0f / 3.0f)) * 180.0f / kPi;
  // For the wide view cornerUp is about 60.5 degrees, which puts the corner case some 71 degrees
  // off the axis: beyond the 60 that bounds the narrow view, yet accepted. The case at 80 across
  // and 60 up is about 80 degrees off and refused.
  const InFrontCase cases[] = {
      {"at the camera, radius 1", 0.5f, 0, 0, 0.0f, 1.0f, false, true},
      {"at the camera, radius 0", 0.5f, 0, 0, 0.0f, 0.0f, false, false},
      {"59 degrees off", 0.5f, 59, 0, 1000.0f, 1.0f, false, true},
      {"61 degrees off", 0.5f, 61, 0, 1000.0f, 1.0f, false, false},
      {"61 degrees up", 0.5f, 0, 61, 1000.0f, 1.0f, false, false},
      {"wide view corner", wide, 67, cornerUp, 1000.0f, 1.0f, false, true},
      {"wide view past the corner", wide, 80, 60, 1000.0f, 1.0f, false, false},
      {"behind, nearer than two radii", 0.5f, 180, 0, 100.0f, 51.0f, false, true},
      {"behind, two radii away", 0.5f, 180, 0, 100.0f, 50.0f, false, false},
      {"behind, bypass", 0.5f, 180, 0, 1000.0f, 1.0f, true, true},
  };
  for (const InFrontCase& c : cases) {
    Draw_3d.fieldOfView = c.fieldOfView;
    Draw_3d.aspect = 4.0f / 3.0f;
    Draw_3d.inFrontBypass = c.bypass;
    // The direction across (x) and up (y) of the forward axis z, scaled to the distance.
    const float ax = std::tan(c.degreesAcross * kPi / 180.0f);
    const float ay = std::tan(c.degreesUp * kPi / 180.0f);
    float dir[3] = {ax, ay, 1.0f};
    // The tangent of 180 degrees is 0, so without this the direction would come out as straight
    // ahead; the z component has to be turned round by hand.
    if (c.degreesAcross == 180) dir[0] = 0, dir[2] = -1.0f;
    // The length is at least 1 because z is 1 or -1, so the division is sound even for the cases
    // at distance 0, whose centre becomes the origin.
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const float centre[3] = {dir[0] / len * c.distance, dir[1] / len * c.distance,
                             dir[2] / len * c.distance};
    EXPECT_EQ(Draw_3d.InFront(centre, c.distance, c.radius), c.passes) << c.name;
  }
}

// --- attitude --------------------------------------------------------------------------------

TEST_F(DrawObjectsTest, CopyItemAttitudeByLevel) {
  AirStruc aircraft;
  // Each angle has its own bits, so one copied into the wrong field cannot match.
  aircraft.hdg = ANGLES(0x1000);
  aircraft.pitch = ANGLES(0x0200);
  aircraft.roll = ANGLES(0x0030);
  struct Case {
    UByte level;
    bool heading, pitch, roll;
  };
  // Heading is copied at level 3, pitch joins at 4 and roll at 5. Levels 8, 10 and 12 copy all
  // three, but 9, 13 and 31 copy none, so the rule is not a plain threshold.
  const Case cases[] = {{0, 0, 0, 0},  {2, 0, 0, 0},  {3, 1, 0, 0}, {4, 1, 1, 0},
                        {5, 1, 1, 1},  {8, 1, 1, 1},  {9, 0, 0, 0}, {10, 1, 1, 1},
                        {12, 1, 1, 1}, {13, 0, 0, 0}, {31, 0, 0, 0}};
  for (const Case& c : cases) {
    // A new object per case, so an angle that is not copied reads 0 instead of the previous case's
    // value.
    ThreeDObject object;
    object.it = &aircraft;
    object.level = c.level;
    Draw3d::CopyItemAttitude(object);
    EXPECT_EQ(object.heading, c.heading ? 0x1000 : 0) << int{c.level};
    EXPECT_EQ(object.pitch, c.pitch ? 0x0200 : 0) << int{c.level};
    EXPECT_EQ(object.roll, c.roll ? 0x0030 : 0) << int{c.level};
  }
}

// --- the adders ------------------------------------------------------------------------------

TEST_F(DrawObjectsTest, AddShapeObjectPoolsAnItemInFrontAndSoundsEveryItemItReaches) {
  // Static so that the lambda can count without a capture; it is set to 0 on the next line because
  // it keeps its value if the test runs again in the same process.
  static int sounds;
  sounds = 0;
  Draw_3d.ambientSoundStep = [](item*, SLong) { ++sounds; };
  MobileItem ahead, behind, hidden;
  Place(ahead, kPlain, 0, 0, 5000);
  Place(behind, kPlain, 0, 0, -5000);
  Place(hidden, kPlain, 0, 0, 5000);
  *hidden.Anim.At(0) |= 0x40;
  // Set so that the check for heading 0 below means something: the item has a heading and the new
  // object does not have it yet.
  ahead.hdg = ANGLES(0x4000);

  ThreeDObject* object = Draw_3d.AddShapeObject(&ahead, 32, 5000);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->kind, ThreeDObject::KIND_ROTATED);
  EXPECT_EQ(object->key, 5000u);
  EXPECT_FLOAT_EQ(object->centre[2], 5000.0f);
  EXPECT_EQ(object->level, MOBILESIZE);
  // The object refers to the item's own animation bytes, not a copy, so later changes to them are
  // seen when it is drawn.
  EXPECT_EQ(object->animData, ahead.Anim.Data());
  EXPECT_EQ(object->heading, 0);  // copied after the visibility test
  EXPECT_EQ(Draw_3d.AddShapeObject(&behind, 32, 5000), nullptr);
  // Lies at the same place as the item that was accepted; bit 0x40 in its first animation byte is
  // what keeps it out.
  EXPECT_EQ(Draw_3d.AddShapeObject(&hidden, 32, 5000), nullptr);
  EXPECT_EQ(Draw_3d.drawList.Count(), 1);
  // Three sounds for one pooled object: the sound step also runs for the item behind the camera
  // and for the hidden one.
  EXPECT_EQ(sounds, 3);

  // The interpolation offset moves the centre.
  Draw_3d.interpolationOffset[0] = 40.0f;
  ThreeDObject* moved = Draw_3d.AddShapeObject(&ahead, 32, 5000);
  ASSERT_NE(moved, nullptr);
  // The item has the camera's X, so the whole 40 comes from the offset.
  EXPECT_FLOAT_EQ(moved->centre[0], 40.0f);
}

// Marks are projected onto a map plane 321 below the camera. With b the depth of the item below
// the camera, X is divided by b + 321 and multiplied by 320, Z likewise with 240.
TEST_F(DrawObjectsTest, MapMarksOnlyBelowTheCameraAndWithinTheMap) {
  MobileItem above, edge, outside;
  Place(above, kPlain, 0, 100000, 0);
  // b = 500000 below the camera: the map's edge is b + 321 across.
  Place(edge, kPlain, 500321, -500000, -250000);
  // One unit further across than the edge item, which is enough to be refused.
  Place(outside, kPlain, 500322, -500000, 0);
  edge.hdg = ANGLES(0x2000);
  EXPECT_EQ(Draw_3d.AddMapMark(&above, 179, 2), nullptr);
  EXPECT_EQ(Draw_3d.AddMapMark(&outside, 179, 2), nullptr);
  // Refused marks must not report that something is visible.
  EXPECT_FALSE(Draw_3d.objectsVisible);
  ThreeDObject* mark = Draw_3d.AddMapMark(&edge, kPlain, 2);
  ASSERT_NE(mark, nullptr);
  // 500321 / 500321 * 320 = 320, the very edge of the map. Z works out to about -119.9.
  EXPECT_FLOAT_EQ(mark->position[0], 320.0f);
  EXPECT_FLOAT_EQ(mark->position[1], -321.0f);
  EXPECT_NEAR(mark->position[2], -250000.0 / 500321.0 * 240.0, 1e-3);
  EXPECT_EQ(mark->key, 321u);
  EXPECT_FLOAT_EQ(mark->radius, 32.0f);
  // A mark takes its heading when it is added, unlike an object from AddShapeObject.
  EXPECT_EQ(mark->heading, 0x2000);
  EXPECT_EQ(mark->kind, 2);
  EXPECT_TRUE(Draw_3d.objectsVisible);
}

TEST_F(DrawObjectsTest, AttachItemDrawDataTakesTheGroundAndReportsTheParent) {
  LandscapeHooks hooks;
  // The same ground height everywhere, 20000 below the camera, so the expected Y is -20000.
  hooks.cachedGroundLevel = [](const Coords3D&) { return SLong{480000}; };
  SetLandscapeHooks(hooks);
  MobileItem record, parent;
  record.shape = kPlain;
  record.World = {1000300, 0, 1000400};
  ThreeDObject* object = Draw_3d.AttachItemDrawData(&record, 2, &parent);
  // The hooks are global and the ASSERT below can leave the test early, so they are put back
  // before it.
  SetLandscapeHooks(LandscapeHooks{});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(record.World.Y, 480000);
  // The record came without animation data, so attaching it has allocated some.
  EXPECT_FALSE(record.Anim.IsNull());
  // The object points at the parent while its shape and place come from the record.
  EXPECT_EQ(object->it, &parent);
  EXPECT_FLOAT_EQ(object->position[1], -20000.0f);
  // The exact distance is about 20006.2; the tolerance of 2 leaves room for an approximate root.
  EXPECT_NEAR(object->distance, std::sqrt(300.0 * 300 + 20000.0 * 20000 + 400.0 * 400), 2.0);
  EXPECT_EQ(object->level, 0);
}

TEST_F(DrawObjectsTest, AttachedObjectsAreDrawnWithinTheirRangeOnly) {
  AirStruc parent;
  Place(parent, kPlain, 0, 0, 1000);
  // The three angles follow the position, roll last, and differ so that a mix-up shows.
  AttachedRecord near{kPlain, parent.World, 0x100, 0x200, 0x300};
  ThreeDObject* shadow = Draw_3d.AddAttachedObject(near, &parent);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->kind, ThreeDObject::KIND_ATTACHED);
  EXPECT_EQ(shadow->it, &parent);
  EXPECT_EQ(shadow->roll, 0x300);
  AttachedRecord far = near;
  // Everything but Z stays the same, so the distance alone causes the refusal.
  far.position.Z = static_cast<SLong>(Draw_3d.cameraPosition[2]) + 810000;
  EXPECT_EQ(Draw_3d.AddAttachedObject(far, &parent), nullptr);
}

TEST_F(DrawObjectsTest, AddObjectAtPoolsWithinTheDrawRangeAndAnimatedModelsAlways) {
  MobileItem it;
  Place(it, kPlain, 0, 0, 1000);
  const SLong range = Draw3d::ShapeDrawRange(kPlain);
  const Coords3D at{0, 0, range};
  // The range itself is already too far: range is refused and range - 1 accepted. A KIND_MODEL
  // object is taken even 100000 beyond it.
  EXPECT_EQ(Draw_3d.AddObjectAt(&it, range, at, 2), nullptr);
  EXPECT_NE(Draw_3d.AddObjectAt(&it, range - 1, at, 2), nullptr);
  EXPECT_NE(Draw_3d.AddObjectAt(&it, range + 100000, at, ThreeDObject::KIND_MODEL), nullptr);
  EXPECT_EQ(Draw_3d.drawList.Count(), 2);
  EXPECT_TRUE(Draw_3d.objectsVisible);
}

TEST_F(DrawObjectsTest, ADrawQueueNodeBecomesAPooledObject) {
  MobileItem it;
  Place(it, kPlain, 0, 0, 2000);
  DrawNode node;
  node.it = &it;
  // Differs from the item's own shape, to show that the pooled object takes the node's.
  node.shape = kLarge;
  node.data = it.Anim.Data();
  node.kind = 2;
  node.distance = 2000;
  node.relative = {0, 0, 2000};
  Draw3d::PushDrawNode(node);
  ASSERT_EQ(Draw_3d.drawList.Count(), 1);
  // The list links plain LinkedList nodes, so the pooled object is reached by casting its head
  // down.
  const auto* object = static_cast<const ThreeDObject*>(Draw_3d.drawList.Head());
  EXPECT_EQ(object->shape, kLarge);
  EXPECT_EQ(object->it, &it);
  EXPECT_EQ(object->key, 2000u);
  EXPECT_FLOAT_EQ(object->position[2], 2000.0f);
}

// --- drawing one object ----------------------------------------------------------------------

TEST_F(DrawObjectsTest, ARotatedObjectTurnsRollPitchHeadingThenMovesToItsPosition) {
  MobileItem it;
  Place(it, kLarge, 10, 20, 30);
  it.hdg = ANGLES(0x1000);
  it.pitch = ANGLES(0x0200);
  it.roll = ANGLES(0x0030);
  ThreeDObject* object = Draw_3d.AttachItemDrawData(&it, 2, &it);
  ASSERT_NE(object, nullptr);
  object->Draw();
  ASSERT_EQ(lib.scales.size(), 1u);
  EXPECT_EQ(lib.scales[0], (std::vector<float>{4, 4, 4}));  // type 1
  // The order is part of the result, as turns do not commute: roll about axis 2, pitch about axis
  // 0, heading about axis 1. Roll and pitch are passed negated, so 0x0030 arrives as 0xFFD0, while
  // heading keeps its sign.
  ASSERT_EQ(lib.rotations.size(), 3u);
  EXPECT_EQ(lib.rotations[0].axis, 2);
  EXPECT_EQ(lib.rotations[0].angle, static_cast<UWord>(-0x0030));
  EXPECT_EQ(lib.rotations[1].axis, 0);
  EXPECT_EQ(lib.rotations[1].angle, static_cast<UWord>(-0x0200));
  EXPECT_EQ(lib.rotations[2].axis, 1);
  EXPECT_EQ(lib.rotations[2].angle, 0x1000);
  ASSERT_EQ(lib.translations.size(), 1u);
  EXPECT_EQ(lib.translations[0], (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(lib.skinShapes, std::vector<SLong>{kLarge});
  for (int s = 0; s < 3; ++s) EXPECT_EQ(lib.StackTop(s), 0) << s;  // pushes and pops paired

  // A plain object is not rotated; a clipped one is not drawn.
  lib.rotations.clear();
  object->kind = ThreeDObject::KIND_PLAIN;
  object->Draw();
  EXPECT_TRUE(lib.rotations.empty());
  object->clipped = 1;
  object->Draw();
  // One entry from the rotated draw and one from the plain draw; the clipped draw added none.
  EXPECT_EQ(lib.skinShapes.size(), 2u);
}

TEST_F(DrawObjectsTest, APointObjectIsTranslatedByItsPointTableEntry) {
  MobileItem transient;
  Place(transient, kPlain, 100, -50, 300);
  ThreeDObject* object = Draw_3d.AddTransientObject(&transient, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->kind, ThreeDObject::KIND_POINT);
  // The object holds an index, and the camera-relative position is kept in the shared point table
  // under it.
  EXPECT_EQ(Draw_3d.pointTable[object->pointIndex], (std::array<SLong, 3>{100, -50, 300}));
  object->Draw();
  EXPECT_TRUE(lib.rotations.empty());
  EXPECT_TRUE(lib.scales.empty());
  ASSERT_EQ(lib.translations.size(), 1u);
  EXPECT_EQ(lib.translations[0], (std::vector<float>{100, -50, 300}));
  EXPECT_EQ(lib.skinShapes, std::vector<SLong>{kPlain});
}

TEST_F(DrawObjectsTest, ADestroyedObjectIsDrawnAsTheWreckStretchedToItsFootprint) {
  MobileItem it;
  // Place allocates the animation data, so the damage byte can be written only afterwards.
  Place(it, kPlain, 0, 0, 1000);
  *it.Anim.At(0) = 0x80 | 0x30;
  ThreeDObject* object = Draw_3d.AttachItemDrawData(&it, 1, &it);
  ASSERT_NE(object, nullptr);
  object->Draw();
  ASSERT_EQ(lib.scales.size(), 1u);
  EXPECT_EQ(lib.scales[0], (std::vector<float>{2.0f, 1.0f, 3.0f}));  // 100/50, 60/20
  EXPECT_EQ(lib.skinShapes, std::vector<SLong>{kWreck});
  EXPECT_EQ(object->shape, kPlain);  // the pooled object keeps its shape for the next pass

  // Damaged only (bit 7 clear): its own shape at its type's scale.
  *it.Anim.At(0) = 0x30;
  // The same pooled object is drawn again without being added anew: the damage byte is read at
  // draw time.
  object->Draw();
  EXPECT_EQ(lib.scales.back(), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(lib.skinShapes.back(), kPlain);
}

TEST_F(DrawObjectsTest, AWreckShapeWithoutExtentsLeavesTheScaleAtOne) {
  // Replaces the file from SetUp before this test draws the wreck. Dividing by its zero extents
  // would give infinite factors, so the scale has to fall back to 1.
  PutShape(kWreck, SingleShape(0, 2, 0, 0));
  MobileItem it;
  Place(it, kPlain, 0, 0, 1000);
  *it.Anim.At(0) = 0x80 | 0x30;
  ThreeDObject* object = Draw_3d.AttachItemDrawData(&it, 1, &it);
  ASSERT_NE(object, nullptr);
  object->Draw();
  ASSERT_EQ(lib.scales.size(), 1u);
  EXPECT_EQ(lib.scales[0], (std::vector<float>{1, 1, 1}));
  for (float f : lib.scales[0]) EXPECT_TRUE(std::isfinite(f));
}

TEST_F(DrawObjectsTest, AGroupShapeIsReportedOnceAndNotDrawn) {
  MobileItem it;
  Place(it, kGroup, 0, 0, 1000);
  // Filled in by hand instead of by an adder, so the animation pointer and size have to be set
  // here as well.
  ThreeDObject object;
  object.it = &it;
  object.shape = kGroup;
  object.animData = it.Anim.Data();
  object.animSize = static_cast<SLong>(it.Anim.Size());
  object.Draw();
  object.Draw();
  EXPECT_TRUE(lib.skinShapes.empty());
  const std::string text = _Error.CollectedText();
  const std::string message = "Should not be group here!! Shapenumber is 12";
  const size_t first = text.find(message);
  ASSERT_NE(first, std::string::npos) << text;
  // Two draws but one message: searching on from just after the first match must find nothing.
  EXPECT_EQ(text.find(message, first + 1), std::string::npos);
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(DrawObjectsTest, DrawObjectShapeSetsThePerObjectRegistersAndBuildsTheModelOnce) {
  MobileItem it;
  Place(it, kModelled, 0, 0, 1000);
  ASSERT_TRUE(Shape_Table.Get(kModelled).Valid());
  ASSERT_TRUE(Shape_Table.IsDeferred(kModelled));
  ThreeDObject* object = Draw_3d.AttachItemDrawData(&it, 1, &it);
  ASSERT_NE(object, nullptr);
  ShapeRegisters& r = Common_3d.DrawRegisters();
  // These registers are given values the draw has to overwrite, so the checks after it cannot pass
  // on leftovers.
  r.lodCounter = 7;
  r.savedAlpha = 3;
  r.alphaDepth = 2;
  r.mipMap = false;
  r.lighting = true;
  AnimClock = 1234;
  Draw_3d.renderDetailStep = 1;
  // Only the address is compared, so the contents do not matter.
  const double instruments[9] = {};

  Common_3d.DrawObjectShape(&lib, nullptr, *object, instruments, false);
  EXPECT_EQ(r.lodCounter, 0);
  EXPECT_EQ(r.savedAlpha, -1);
  EXPECT_EQ(r.alphaDepth, 0);
  EXPECT_TRUE(r.mipMap);
  EXPECT_FALSE(r.lighting);
  EXPECT_TRUE(r.viewLighting);
  EXPECT_EQ(r.instrumentMatrix, instruments);
  EXPECT_FALSE(r.nested);
  EXPECT_EQ(r.drawable, object);
  EXPECT_EQ(r.engineClock, 1234u);
  EXPECT_EQ(r.skyColour, Draw_3d.skyColour);
  EXPECT_EQ(r.lightColours[0], Draw_3d.lightColours[0]);
  // The model record is the slot's own byte array, which is why setting kRebuild through the slot
  // further down affects the next draw.
  Common3d::ModelSlot* slot = Common3d::ModelSlotOf(kModelled);
  EXPECT_EQ(r.modelRecord, static_cast<void*>(slot->bytes));
  EXPECT_EQ(lib.staticObjects, 1);
  EXPECT_EQ(lib.endStaticObjects, 1);
  // Shade mode 5 for the shape, then the previous mode back.
  EXPECT_EQ(lib.shadeModes, (std::vector<SLong>{5, 1}));
  EXPECT_EQ(lib.shadeMode, 1);

  // Built once; again when its slot asks for a rebuild. A nested draw keeps the lod counter.
  r.lodCounter = 7;
  Draw_3d.renderDetailStep = 0;
  Common_3d.DrawObjectShape(&lib, nullptr, *object, nullptr, true);
  // The model was built by the first draw and is reused here, even though this draw is nested.
  EXPECT_EQ(lib.staticObjects, 1);
  EXPECT_EQ(r.lodCounter, 7);
  EXPECT_TRUE(r.nested);
  EXPECT_FALSE(r.viewLighting);
  slot->bytes[Common3d::ModelSlot::kRebuild] = 1;
  Common_3d.DrawObjectShape(&lib, nullptr, *object, nullptr, false);
  EXPECT_EQ(lib.staticObjects, 2);
  // The draw clears the request, so one request leads to one rebuild and not to one per frame.
  EXPECT_EQ(slot->bytes[Common3d::ModelSlot::kRebuild], 0);

  // A shape without a model part builds none and has no model record.
  MobileItem plain;
  Place(plain, kPlain, 0, 0, 1000);
  ThreeDObject* other = Draw_3d.AttachItemDrawData(&plain, 1, &plain);
  ASSERT_NE(other, nullptr);
  Common_3d.DrawObjectShape(&lib, nullptr, *other, nullptr, false);
  EXPECT_EQ(lib.staticObjects, 2);
  // Ends do not pair with builds: after four draws there are three ends but only two builds.
  EXPECT_EQ(lib.endStaticObjects, 3);
  EXPECT_EQ(r.modelRecord, nullptr);
}

}  // namespace
