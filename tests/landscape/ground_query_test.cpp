// The least contact test of an aircraft with the ground, and the surface types it tells apart:
// flat ground at height 0 with a raised patch, a water patch and a no-contact patch.

#include <gtest/gtest.h>

#include "flight/ground_contact.h"
#include "landscape/ground_query.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/surface_kind.h"
#include "world/world_reset.h"

namespace {

// x 1000-2000 raised ground (25), 2000-3000 water (21), 3000-4000 no contact (20); a field
// (3) elsewhere; the ground 0, 500 cm high on the raised patch.
SLong Surface(SLong x) {
  if (x >= 1000 && x < 2000) return 25;
  if (x >= 2000 && x < 3000) return 21;
  if (x >= 3000 && x < 4000) return 20;
  return 3;
}
SLong Ground(SLong x) {
  return x >= 1000 && x < 2000 ? 500 : 0;
}

class GroundQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world::ResetForTests();
    LandscapeHooks hooks = GetLandscapeHooks();
    hooks.groundLevelAt = [](const Coords3D& p) { return Ground(p.X); };
    // Flag bits above the type, as the tiles give them.
    hooks.groundLevelWithSurface = [](const Coords3D& p, SLong& surface) {
      surface = Surface(p.X) | 0x40;
      return Ground(p.X);
    };
    SetLandscapeHooks(hooks);
  }
  void TearDown() override { world::ResetForTests(); }
};

TEST(SurfaceKindTest, TheNamedKindsOfEachType) {
  struct Row {
    SLong type;
    bool raised, noWheel;
    SLong tolerance;
  };
  const Row rows[] = {
      {0, false, false, 150}, {4, false, false, 150},  {5, false, false, 75},
      {9, false, false, 75},  {10, false, false, 150}, {14, false, false, 150},
      {15, true, false, 0},   {16, false, false, 0},   {17, false, false, 50},
      {19, false, false, 50}, {20, false, true, 0},    {21, false, true, 0},
      {22, false, false, 0},  {23, true, false, 0},    {24, false, false, 0},
      {25, true, false, 0},   {26, true, false, 0},    {27, false, false, 0},
      {28, false, false, 50}, {31, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(surface_kind::IsRaised(r.type), r.raised);
    EXPECT_EQ(surface_kind::GivesNoWheelContact(r.type), r.noWheel);
    EXPECT_EQ(surface_kind::WheelTolerance(r.type), r.tolerance);
  }
}

struct ContactCase {
  const char* name;
  SLong x, wheels, airframe, kind;
};

// The hook's own default and the landscape's test give the same answers.
TEST_F(GroundQueryTest, TheContactTestOverEachPatch) {
  const ContactCase cases[] = {
      {"above a field", 0, 10, 100, 0},
      {"wheels on a field", 0, -20, 100, 1},
      {"airframe in a field", 0, -200, -5, 22},
      {"above the raised patch", 1500, 510, 600, 0},
      {"wheels on the raised patch", 1500, 490, 600, 1},
      {"airframe into the raised patch", 1500, 10, 450, 22},
      {"wheels in the water", 2500, -1, 100, 29},
      {"above the water", 2500, 1, 100, 0},
      {"wheels on the no-contact patch", 3500, -1, 100, 29},
  };
  const LandscapeHooks defaults = GetLandscapeHooks();
  LandscapeHooks installed = defaults;
  ground_query::Install(installed);
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Coords3D point{c.x, 1000, 0};
    EXPECT_EQ(defaults.aircraftContact(point, c.wheels, c.airframe), c.kind);
    EXPECT_EQ(installed.aircraftContact(point, c.wheels, c.airframe), c.kind);
  }
}

TEST_F(GroundQueryTest, TheGroundUnderTheLowestWheel) {
  AirStruc aircraft;
  if (aircraft.fly.pModel == nullptr) CreateModel(aircraft);
  Model& model = *aircraft.fly.pModel;
  model.Orient.m[0][0] = model.Orient.m[1][1] = model.Orient.m[2][2] = 1.0f;
  // The lowest wheel stands 1200 cm right of the item, over the raised patch.
  AddContactPoint(model, ContactPoint::LEFT)->SetGeometry({-1200, -50, 0}, {-1200, -150, 0});
  AddContactPoint(model, ContactPoint::RIGHT)->SetGeometry({1200, -50, 0}, {1200, -190, 0});
  aircraft.World = {300, 2000, 0};
  EXPECT_EQ(ground_query::ContactGroundLevel(aircraft), 500);
  // Above 100000 cm nothing is looked up.
  aircraft.World.Y = 100001;
  EXPECT_EQ(ground_query::ContactGroundLevel(aircraft), 0);
  DeleteModel(aircraft);
  // Without a model: the ground under the item.
  aircraft.World = {1500, 2000, 0};
  EXPECT_EQ(ground_query::ContactGroundLevel(aircraft), 500);
}

}  // namespace
