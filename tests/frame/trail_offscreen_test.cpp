// A smoke trail drawn for real: an aircraft flies along x trailing smoke of kind 0 through the
// trail table's emitter, the trail's draw object is drawn with the sample tree's trail shape and
// smoke atlas on Mesa's software renderer, and smoke-coloured pixels lie behind the aircraft.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/file_man.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_table.h"
#include "engine3d/smoke_trails.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/plenty_of_memory.h"
#include "world/item_air_struc.h"

namespace {

namespace st = smoke_trails;

constexpr ULong kToClear = 0x203040;
SLong toNow = 0;
SLong ToNow() {
  return toNow;
}

class TrailOffscreen : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    testsupport::Lib3DGlTest::SetUp();
    platform::os::SetDataRoot(std::string(data) + "/");
    platform::os::SetInstallRoot(dir_.path() + "/");
    File_Man.ResetForTests();
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    Shape_Table.ResetForTests();
    Image_Map_Table.LoadDirectories();
    toNow = 1000;
    st::SetTrailClock({&ToNow, nullptr});
    st::SetTrailsView(true);
  }

  void TearDown() override {
    Draw_3d.renderer = nullptr;
    Image_Map_Table.ResetForTests();
    Shape_Table.ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  // Smoke grey: the three channels close together and well above the clear colour's.
  static bool Smoky(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return std::abs(r - g) < 24 && std::abs(g - b) < 32 && r + g + b > 3 * 0x50;
  }

  std::string Dump() {
    std::ostringstream out;
    out << std::hex;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) out << Pixel(x, y) << ' ';
      out << '\n';
    }
    return out.str();
  }
};

TEST_F(TrailOffscreen, AircraftTrailingSmokeLeavesSmokeColouredPixelsBehindIt) {
  // The fighter flies east along x at 10 m a tick; its trail launcher record takes a slot.
  AirStruc aircraft;
  aircraft.shape = 25;
  ASSERT_GT(animation_data::AllocAnimData(&aircraft), 100);
  aircraft.World = Coords3D{0x1000000, 200000, 0x1000000};
  UByte* record = aircraft.Anim.At(1);
  std::fill(record, record + 20, UByte{0});
  st::InitTrailLauncher(&aircraft, record, 0, -1, 0x80);
  const SLong slot = st::AllocTrail(&aircraft);
  ASSERT_GT(slot, 0);
  record[0] = static_cast<UByte>(slot);
  for (int tick = 0; tick < 30; ++tick) {
    aircraft.World.X += 1000;
    toNow += 4;
    st::EmitTrailPoint(&aircraft, record, 0, true);
  }
  ASSERT_EQ(st::Slot(slot).Count(), 30);

  // The camera 6 m south of the aircraft's last point and 3 m behind it, looking north: the
  // aircraft lies right of the centre, its trail runs from it off to the left.
  Draw_3d.ConstructDraw3d();
  Draw_3d.renderer = lib_;
  Draw_3d.ClearPool();
  const ULong camera[3] = {static_cast<ULong>(aircraft.World.X - 300),
                           static_cast<ULong>(aircraft.World.Y),
                           static_cast<ULong>(aircraft.World.Z - 600)};
  std::copy(camera, camera + 3, Draw_3d.cameraPosition);
  st::UpdateTrail(slot, 0, true, true);
  ASSERT_EQ(Draw_3d.drawList.Count(), 1);

  std::vector<UByte> palettes(768 * 8, 0x80);
  ASSERT_EQ(lib_->SetPalettes(palettes.data()), CLib3D::kOk);
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
  const UWord fov = 16384;
  const float nearZ = 10.0f, farZ = 400000.0f;
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  ASSERT_EQ(lib_->ClearTarget(kToClear), CLib3D::kOk);
  Draw_3d.camera.SetPerspective(1.5707964f, static_cast<float>(width_) / height_, nearZ, farZ);
  Draw_3d.camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
  Draw_3d.DrawObject(Draw_3d.pool[0], 1.0f);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);

  // The aircraft's column: 3 m right of the centre at 6 m depth, a 90-degree view (a sprite
  // may reach a pixel or two past it).
  const int aircraftColumn = width_ / 2 + static_cast<int>(300.0 / 600.0 * (width_ / 2)) + 2;
  int smoky = 0, behind = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!Smoky(Pixel(x, y))) continue;
      ++smoky;
      if (x < aircraftColumn) ++behind;
    }
  }
  // When asked, the picture goes to a file (rows of hexadecimal pixels) to be looked at.
  if (const char* file = std::getenv("ZV_TRAIL_PICTURE")) std::ofstream(file) << Dump();
  EXPECT_GT(smoky, width_ / 2) << Dump();
  EXPECT_EQ(behind, smoky) << Dump();
  // Above and below the trail the clear colour stays.
  EXPECT_EQ(Pixel(width_ / 4, 0), kToClear);
  EXPECT_EQ(Pixel(width_ / 4, height_ - 1), kToClear);
  aircraft.ReleaseAnim();
}

}  // namespace
