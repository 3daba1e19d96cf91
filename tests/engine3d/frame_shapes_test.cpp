// The frame's own sample shapes (the wreck, the shadow blob, the landscape's mark, the session
// marker, the map marks and the aircraft shadows) drawn from their files as the frame draws
// them: each draws polygons in its palette colour, the flat ones lie in their plane, and every
// aircraft type names a shadow of its own shape's span and length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_interp.h"
#include "support/recording_lib3d.h"
#include "support/shape_draw.h"
#include "world/builtin_types.h"

namespace {

// Keeps every polygon's vertices.
class PolygonLib3D : public RecordingLib3D {
 public:
  std::vector<std::vector<PolyVertex>> polygons;

  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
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

struct Extent {
  float maxX = 0, maxY = 0, maxZ = 0;
  size_t polygons = 0;
  bool failed = true;
};

Extent DrawnExtent(ShapeNum shape) {
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  std::vector<UByte> anim(8);
  PolygonLib3D lib;
  ShapeDraw draw(lib, vertices.data(), shape, anim);
  draw.Draw();
  Extent e;
  e.failed = draw.r.failed;
  e.polygons = lib.polygons.size();
  for (const auto& poly : lib.polygons) {
    for (const PolyVertex& v : poly) {
      e.maxX = std::max(e.maxX, std::fabs(v.x));
      e.maxY = std::max(e.maxY, std::fabs(v.y));
      e.maxZ = std::max(e.maxZ, std::fabs(v.z));
    }
  }
  return e;
}

TEST(FrameShapes, FlatSymbolsDrawInTheirPlaneWithinTheirSize) {
  std::vector<ShapeNum> flat = {builtin_shapes::SHADOW_BLOB_SHAPE,
                                builtin_shapes::LANDSCAPE_MARK_SHAPE,
                                builtin_shapes::SESSION_MARKER_SHAPE};
  for (ShapeNum mark : builtin_shapes::MAP_MARK_SHAPES) flat.push_back(mark);
  for (ShapeNum shape : flat) {
    ASSERT_TRUE(builtin_shapes::Has(shape)) << shape;
    const ShapeHeader& h = *builtin_shapes::GetShapeData(shape);
    const Extent e = DrawnExtent(shape);
    EXPECT_FALSE(e.failed) << shape;
    EXPECT_GE(e.polygons, 2u) << shape;
    // Flat: nothing more than a unit off the ground plane; as wide as the header says.
    EXPECT_LE(e.maxY, 1.5f) << shape;
    EXPECT_GT(e.maxX, 0.0f) << shape;
    EXPECT_LE(e.maxX, h.halfX * 16.0f + 1.0f) << shape;
    EXPECT_LE(e.maxZ, h.halfZ * 16.0f + 1.0f) << shape;
  }
}

// A destroyed object is scaled by the wreck's half extents: they must not be 0.
TEST(FrameShapes, TheWreckHasHalfExtentsAndDraws) {
  const ShapeHeader& h = *builtin_shapes::GetShapeData(builtin_shapes::WRECK_SHAPE);
  EXPECT_GT(h.halfX, 0);
  EXPECT_GT(h.halfY, 0);
  EXPECT_GT(h.halfZ, 0);
  const Extent e = DrawnExtent(builtin_shapes::WRECK_SHAPE);
  EXPECT_FALSE(e.failed);
  EXPECT_GE(e.polygons, 4u);
  EXPECT_GT(e.maxY, 1.0f);  // something stands up out of the heap
}

TEST(FrameShapes, EveryAircraftTypeNamesTheShadowOfItsOwnShape) {
  int aircraftTypes = 0;
  for (int index = 0; const BuiltInTypeRecord* r = BuiltInTypeRecords(index); ++index) {
    if (!r->aircraft) continue;
    ++aircraftTypes;
    const ShapeNum shape = static_cast<ShapeNum>(r->wheeled.Visible);
    const ShapeNum shadow = static_cast<ShapeNum>(r->wheeled.ShadowShpNo);
    ASSERT_NE(shadow, 0) << r->name;
    EXPECT_EQ(shadow, builtin_shapes::ShadowOf(shape)) << r->name;
    EXPECT_EQ(builtin_shapes::AircraftOfShadow(shadow), shape) << r->name;

    const ShapeHeader& plane = *builtin_shapes::GetShapeData(shape);
    const Extent e = DrawnExtent(shadow);
    EXPECT_FALSE(e.failed) << r->name;
    EXPECT_GE(e.polygons, 4u) << r->name;
    EXPECT_LE(e.maxY, 1.5f) << r->name;
    // The silhouette spans the wings and the fuselage's length.
    EXPECT_NEAR(e.maxX, plane.halfX * 16.0f, 1.0f) << r->name;
    EXPECT_NEAR(e.maxZ, plane.halfZ * 16.0f, 1.0f) << r->name;
  }
  EXPECT_EQ(aircraftTypes, 13);
  EXPECT_EQ(builtin_shapes::ShadowOf(builtin_shapes::WRECK_SHAPE), 0);
}

}  // namespace
