// The sample aircraft models drawn as the program draws them: loaded from their files in the tree
// of the builtin shapes by the shape table and interpreted by Common3d::DrawShape at the near
// level. Their gear legs swing with the leg bytes, their propellers turn only with the engine
// words, every polygon carries a unit face normal and every textured polygon (the wings and the
// fuselage) carries its texel coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "render/lib3d_records.h"
#include "support/recording_lib3d.h"
#include "support/shape_draw.h"

namespace {

namespace bsf = builtin_shape_files;

// A recording library (its matrix stacks do the renderer's matrix maths, so that turning parts
// turn) that also keeps every polygon's vertices whole: normals and texels.
class DrawnLib3D : public RecordingLib3D {
 public:
  std::vector<std::vector<PolyVertex>> polygons;
  std::vector<Material> materials;  // each polygon's material, in the same order

  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
    materials.push_back(material != nullptr ? *material : Material{});
    open_ = RecordingLib3D::BeginPoly(material, count);
    openCount_ = count != nullptr ? *count : 0;
    return open_;
  }
  SLong EndPoly() override {
    polygons.emplace_back();
    if (open_ != nullptr) polygons.back().assign(open_, open_ + openCount_);
    open_ = nullptr;
    return RecordingLib3D::EndPoly();
  }

 private:
  PolyVertex* open_ = nullptr;
  SLong openCount_ = 0;
};

struct Point {
  float x, y, z;
};

// What one draw of an aircraft produced.
struct Drawing {
  bool failed = true;
  UByte lodCounter = 0xFF;
  std::vector<RecordingLib3D::Call> calls;
  std::vector<std::vector<PolyVertex>> polygons;
};

std::vector<ShapeNum> Aircraft() {
  std::vector<ShapeNum> shapes;
  for (ShapeNum shape : bsf::Numbers()) {
    if (builtin_shapes::IsAircraft(shape)) shapes.push_back(shape);
  }
  return shapes;
}

bool IsTwin(ShapeNum shape) {
  return builtin_shapes::GetShapeData(shape)->halfX >= 70;
}

void PutAnimWord(std::vector<UByte>& anim, int at, UWord value) {
  anim[static_cast<size_t>(at)] = static_cast<UByte>(value & 0xFF);
  anim[static_cast<size_t>(at) + 1] = static_cast<UByte>(value >> 8);
}

class SampleAircraftDrawTest : public ::testing::Test {
 protected:
  // Draws the aircraft at its near level with the given animation block and engine clock.
  Drawing Draw(ShapeNum shape, const std::vector<UByte>& block, ULong engineClock) {
    std::vector<UByte> anim = block;
    DrawnLib3D lib;
    ShapeDraw draw(lib, vertices_.data(), shape, anim);
    draw.r.engineClock = engineClock;
    draw.Draw();
    const ShapeRegisters& r = draw.r;
    Drawing d;
    d.failed = r.failed;
    d.lodCounter = r.lodCounter;
    d.calls = lib.calls;
    d.polygons = lib.polygons;
    return d;
  }

  static std::vector<UByte> Block() {
    return std::vector<UByte>(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }

  // The polygons (by index) whose positions differ between two drawings of one shape.
  static std::vector<size_t> Moved(const Drawing& a, const Drawing& b) {
    std::vector<size_t> moved;
    EXPECT_EQ(a.polygons.size(), b.polygons.size());
    for (size_t i = 0; i < a.polygons.size() && i < b.polygons.size(); ++i) {
      const auto& p = a.polygons[i];
      const auto& q = b.polygons[i];
      EXPECT_EQ(p.size(), q.size());
      for (size_t k = 0; k < p.size() && k < q.size(); ++k) {
        if (p[k].x != q[k].x || p[k].y != q[k].y || p[k].z != q[k].z) {
          moved.push_back(i);
          break;
        }
      }
    }
    return moved;
  }

  std::vector<ShapeVertex> vertices_ = std::vector<ShapeVertex>(ShapeRegisters::kVertices);
};

TEST_F(SampleAircraftDrawTest, TheSampleTreeHasAircraft) {
  EXPECT_GE(Aircraft().size(), 2u);
  bool twin = false, single = false;
  for (ShapeNum shape : Aircraft()) (IsTwin(shape) ? twin : single) = true;
  EXPECT_TRUE(twin);
  EXPECT_TRUE(single);
}

// The legs hang straight down under the wing with the leg bytes at 0 and lie folded flat in the
// wing towards the fuselage at 255: each leg byte moves its own side's leg alone, every point of
// the leg keeps its distance from the hinge, and the wheel ends up nearer the fuselage than the
// hinge.
TEST_F(SampleAircraftDrawTest, GearLegsSwingBetweenExtendedAndRetractedWithTheLegBytes) {
  for (ShapeNum shape : Aircraft()) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    const Drawing down = Draw(shape, Block(), 0);
    ASSERT_FALSE(down.failed);
    ASSERT_EQ(down.lodCounter, 0);
    for (int legByte : {bsf::kLeftLegByte, bsf::kRightLegByte}) {
      SCOPED_TRACE(testing::Message() << "leg byte " << legByte);
      const float side = legByte == bsf::kLeftLegByte ? -1.0f : 1.0f;
      std::vector<UByte> block = Block();
      block[static_cast<size_t>(legByte)] = 255;
      const Drawing up = Draw(shape, block, 0);
      ASSERT_FALSE(up.failed);
      const std::vector<size_t> moved = Moved(down, up);
      // The strut and the wheel.
      ASSERT_EQ(moved.size(), 2u);
      // The hinge: the strut's top corners, which do not move.
      const std::vector<PolyVertex>& strutDown = down.polygons[moved[0]];
      const std::vector<PolyVertex>& strutUp = up.polygons[moved[0]];
      ASSERT_EQ(strutDown.size(), 4u);
      const Point hinge{strutDown[0].x, strutDown[0].y, strutDown[0].z};
      EXPECT_NEAR(strutUp[0].x, hinge.x, 2.0f);
      EXPECT_NEAR(strutUp[0].y, hinge.y, 2.0f);
      EXPECT_NEAR(strutUp[0].z, hinge.z, 2.0f);
      EXPECT_EQ(std::signbit(hinge.x), side < 0);
      float lowest = 0.0f, inmost = side * hinge.x;
      for (size_t i : moved) {
        for (size_t k = 0; k < down.polygons[i].size(); ++k) {
          const PolyVertex& a = down.polygons[i][k];
          const PolyVertex& b = up.polygons[i][k];
          // Extended: in the hinge's fore-and-aft plane, below it.
          EXPECT_NEAR(a.x, hinge.x, 2.0f);
          EXPECT_LE(a.y, hinge.y + 1.0f);
          lowest = std::min(lowest, a.y - hinge.y);
          // Retracted: flat in the wing's plane, on the fuselage's side of the hinge, at the same
          // distance from the hinge and the same place fore and aft.
          EXPECT_NEAR(b.y, hinge.y, 2.0f);
          EXPECT_LE(side * b.x, side * hinge.x + 1.0f);
          EXPECT_NEAR(b.z, a.z, 2.0f);
          EXPECT_NEAR(std::hypot(b.x - hinge.x, b.y - hinge.y),
                      std::hypot(a.x - hinge.x, a.y - hinge.y), 3.0f);
          inmost = std::min(inmost, side * b.x);
        }
      }
      EXPECT_LT(lowest, -10.0f);  // the leg reaches well below the wing
      EXPECT_NEAR(side * hinge.x - inmost, -lowest, 3.0f);
    }
    // Both bytes at 255: both legs up, and still the same vertices as each byte alone.
    std::vector<UByte> both = Block();
    both[bsf::kLeftLegByte] = both[bsf::kRightLegByte] = 255;
    EXPECT_EQ(Moved(down, Draw(shape, both, 0)).size(), 4u);
  }
}

// A propeller turns with its engine word: with the word at 0 it stands still whatever the engine
// clock; with a speed it is at another angle at another clock, turned about the fore-and-aft
// axis through its hub (every point keeps its z and its distance from the hub). A twin's second
// propeller turns with the second engine word alone.
TEST_F(SampleAircraftDrawTest, PropellersTurnOnlyWithTheirEngineWords) {
  for (ShapeNum shape : Aircraft()) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    const Drawing still3 = Draw(shape, Block(), 3);
    const Drawing still7 = Draw(shape, Block(), 7);
    ASSERT_FALSE(still3.failed);
    EXPECT_TRUE(Moved(still3, still7).empty());

    std::vector<int> words{bsf::kEngineWord};
    if (IsTwin(shape)) words.push_back(bsf::kSecondEngineWord);
    std::vector<size_t> previous;
    for (int word : words) {
      SCOPED_TRACE(testing::Message() << "engine word " << word);
      std::vector<UByte> block = Block();
      PutAnimWord(block, word, 300);
      const Drawing a = Draw(shape, block, 3);
      const Drawing b = Draw(shape, block, 7);
      ASSERT_FALSE(a.failed);
      // At clock 0 the turning propeller stands where the still one does.
      EXPECT_TRUE(Moved(still3, Draw(shape, block, 0)).empty());
      const std::vector<size_t> moved = Moved(a, b);
      ASSERT_EQ(moved.size(), 2u);  // the two blades of one propeller
      EXPECT_NE(moved, previous);   // a twin's engines turn different propellers
      previous = moved;
      // The hub: the middle of the blade's four corners at rest.
      Point hub{0, 0, 0};
      for (const PolyVertex& v : still3.polygons[moved[0]]) {
        hub.x += v.x / 4;
        hub.y += v.y / 4;
      }
      for (size_t i : moved) {
        for (size_t k = 0; k < a.polygons[i].size(); ++k) {
          const PolyVertex& rest = still3.polygons[i][k];
          for (const Drawing* d : {&a, &b}) {
            const PolyVertex& v = d->polygons[i][k];
            EXPECT_NEAR(v.z, rest.z, 0.5f);
            EXPECT_NEAR(std::hypot(v.x - hub.x, v.y - hub.y),
                        std::hypot(rest.x - hub.x, rest.y - hub.y), 1.0f);
          }
        }
      }
    }
  }
}

// Lighting is on for the whole model: every polygon, near and far, gets a unit normal, its
// face's normal normalise((P0 - P1) x (P2 - P1)) at each corner.
TEST_F(SampleAircraftDrawTest, EveryPolygonOfTheLitModelsHasItsUnitFaceNormal) {
  for (ShapeNum shape : Aircraft()) {
    for (float distance : {0.0f, 100000.0f}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << " distance " << distance);
      std::vector<UByte> anim = Block();
      DrawnLib3D lib;
      ShapeDraw draw(lib, vertices_.data(), shape, anim, distance);
      draw.Draw();
      const ShapeRegisters& r = draw.r;
      ASSERT_FALSE(r.failed);
      ASSERT_FALSE(lib.polygons.empty());
      for (const std::vector<PolyVertex>& p : lib.polygons) {
        ASSERT_GE(p.size(), 3u);
        const double ax = p[0].x - p[1].x, ay = p[0].y - p[1].y, az = p[0].z - p[1].z;
        const double bx = p[2].x - p[1].x, by = p[2].y - p[1].y, bz = p[2].z - p[1].z;
        double n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        ASSERT_GT(length, 0.0);
        for (double& c : n) c /= length;
        for (const PolyVertex& v : p) {
          EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0, 1e-3);
          EXPECT_NEAR(v.nx, n[0], 1e-3);
          EXPECT_NEAR(v.ny, n[1], 1e-3);
          EXPECT_NEAR(v.nz, n[2], 1e-3);
        }
      }
    }
  }
}

// The wings are the textured part: drawn with the roundel image's material and the texel
// coordinates the stream gave their corners, the image spread over the span and the chord. Each
// half is a plate with a face up and a face down, so that it shows from above and from below.
TEST_F(SampleAircraftDrawTest, TheWingsDrawWithTheRoundelImageAndTheirTexels) {
  for (ShapeNum shape : Aircraft()) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    const Drawing d = Draw(shape, Block(), 0);
    ASSERT_FALSE(d.failed);
    const float span = builtin_shapes::GetShapeData(shape)->halfX * 16.0f;
    int wings = 0, up = 0;
    for (const std::vector<PolyVertex>& p : d.polygons) {
      // A wing half: four corners in the plane y = 0 reaching a wing tip.
      bool tip = false, flat = true;
      for (const PolyVertex& v : p) {
        flat = flat && v.y == 0.0f;
        tip = tip || std::fabs(std::fabs(v.x) - span) < 1.0f;
      }
      if (!flat || !tip || p.size() != 4) continue;
      ++wings;
      // The face's normal, (P0 - P1) x (P2 - P1), has y = az bx - ax bz.
      const float ax = p[0].x - p[1].x, az = p[0].z - p[1].z;
      const float bx = p[2].x - p[1].x, bz = p[2].z - p[1].z;
      if (az * bx - ax * bz > 0.0f) ++up;
      for (const PolyVertex& v : p) {
        // u runs over the image's 32 texels from the left tip (0) through the root (16) to the
        // right tip (32); v from the leading (0) to the trailing edge (32).
        EXPECT_NEAR(static_cast<float>(v.u), 16.0f + 16.0f * v.x / span, 0.5f);
        EXPECT_TRUE(v.v == 0 || v.v == 32) << v.v;
      }
    }
    EXPECT_EQ(wings, 4);
    EXPECT_EQ(up, 2);
  }
}

// Every polygon drawn with an image, near and far, has the texel coordinates the model gave its
// corners: inside the skin or roundel image (64 texels at most each way) and spread over an
// area of it, not the one texel that corners without coordinates would all share. The vertex
// array starts with texels outside every image, so that none is left over from elsewhere.
TEST_F(SampleAircraftDrawTest, EveryTexturedPolygonHasTheTexelsItsModelGaveIt) {
  for (ShapeNum shape : Aircraft()) {
    for (float distance : {0.0f, 100000.0f}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << " distance " << distance);
      std::vector<UByte> anim = Block();
      DrawnLib3D lib;
      ShapeDraw draw(lib, vertices_.data(), shape, anim, distance);
      for (ShapeVertex& v : vertices_) v.u = v.v = -1000;
      draw.Draw();
      const ShapeRegisters& r = draw.r;
      ASSERT_FALSE(r.failed);
      ASSERT_EQ(lib.materials.size(), lib.polygons.size());
      int textured = 0;
      for (size_t i = 0; i < lib.polygons.size(); ++i) {
        const Material& m = lib.materials[i];
        if (m.colourWord == (Material::kPaletteColour | m.colourIndex)) continue;  // plain
        ++textured;
        const std::vector<PolyVertex>& p = lib.polygons[i];
        double area = 0.0;
        for (size_t k = 0; k < p.size(); ++k) {
          EXPECT_GE(p[k].u, 0);
          EXPECT_LE(p[k].u, 64);
          EXPECT_GE(p[k].v, 0);
          EXPECT_LE(p[k].v, 64);
          const PolyVertex& n = p[(k + 1) % p.size()];
          area += static_cast<double>(p[k].u) * n.v - static_cast<double>(n.u) * p[k].v;
        }
        EXPECT_NE(area, 0.0) << "polygon " << i;
      }
      // Near: the fuselage as well as the wings; far: the fuselage.
      EXPECT_GE(textured, distance == 0.0f ? 3 : 1);
    }
  }
}

}  // namespace
