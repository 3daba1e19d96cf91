// The group shape of a SAG: the rows its elements stand in, the layout cadence and the count of
// visible elements.

#include "campaign/sag_layout.h"

#include <gtest/gtest.h>

#include "campaign/sag_group.h"
#include "core/math_lib.h"
#include "sag_fixture.h"
#include "world/aircraft_helpers.h"

namespace sag_test {
namespace {

// Slot s of a table turned by heading h and taken n times, as the layout adds it.
void Add(const FormationSlot& s, SLong n, UWord h, SLong& x, SLong& z) {
  double sn = 0;
  double cs = 0;
  Math_Lib.SinCos(static_cast<UWord>(s.bearing + h), sn, cs);
  x += n * static_cast<SLong>(s.range * sn);
  z += n * static_cast<SLong>(s.range * cs);
}

// Where each element stands: column i takes slot i-1 of the places in a row, row j slot j-1 of
// the rows behind, and a row past the row table the last row's offset once more for each.
struct LayoutCase {
  SLong count;
  SLong perRow;
  UWord heading;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.count << " aircraft, " << c.perRow << " a row, heading " << c.heading;
}

class SagLayoutTest : public SagWorld, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SagLayoutTest, ElementsStandInTheirRowsAndColumns) {
  const LayoutCase& p = GetParam();
  AirStruc* g = LoadSAG(0x1210, kFighter, p.count, 1000000, 300000, 1000000);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->fly.numinsag, p.count);
  EXPECT_EQ(PickDivisorDigit(sag::GroupRowTable().size, p.count), p.perRow);
  g->hdg = static_cast<Angles>(p.heading);
  sag::LayoutSAG(*g, sag::GroupRowTable(), sag::GroupRowOffsetTable(), p.perRow);
  const FormationSlot f[] = {
      {5727, 17293, 0}, {5727, 48589, 0}, {11427, 17293, 0}, {11427, 48589, 0}};
  const FormationSlot r[] = {{4418, 40056, 0}, {7165, 34588, 0}, {10668, 30948, 0}};
  for (SLong k = 0; k < p.count; ++k) {
    const SLong i = k % p.perRow;
    const SLong j = k / p.perRow;
    SLong x = 0;
    SLong z = 0;
    if (i > 0) Add(f[i - 1], 1, p.heading, x, z);
    if (j > 0 && j <= 3) Add(r[j - 1], 1, p.heading, x, z);
    if (j > 3) Add(r[2], j - 2, p.heading, x, z);
    const sag::SagElement* e = sag::AircraftElement(*g, k);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, x) << "aircraft " << k;
    EXPECT_EQ(e->z, z) << "aircraft " << k;
    EXPECT_EQ(e->y, 0);
    EXPECT_TRUE(e->Visible());
  }
  // The base element never shows.
  EXPECT_FALSE(sag::GroupOf(*g)->elements[0].Visible());
}

INSTANTIATE_TEST_SUITE_P(Counts, SagLayoutTest,
                         ::testing::Values(LayoutCase{6, 3, 0}, LayoutCase{6, 3, 16384},
                                           LayoutCase{7, 1, 0}, LayoutCase{7, 1, 40000},
                                           LayoutCase{15, 5, 0}, LayoutCase{15, 5, 8192},
                                           LayoutCase{11, 1, 0}, LayoutCase{13, 1, 0},
                                           LayoutCase{14, 2, 0}));

TEST_F(SagWorld, LayoutBoundsFollowTheElements) {
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 1000000, 300000, 1000000);
  ASSERT_NE(g, nullptr);
  g->hdg = ANGLES_0Deg;
  sag::LayoutSAG(*g, sag::GroupRowTable(), sag::GroupRowOffsetTable(), 3);
  SLong mx = 0;
  SLong mz = 0;
  for (SLong k = 0; k < 6; ++k) {
    mx = std::max(mx, std::abs(sag::AircraftElement(*g, k)->x));
    mz = std::max(mz, std::abs(sag::AircraftElement(*g, k)->z));
  }
  const sag::SagShapeData& d = sag::ShapeDataOf(g->shape);
  const SLong r0 = sag::ElementRadius(sag::GroupOf(*g)->elementShape);
  EXPECT_EQ(d.extentX, r0 + (mx >> 4));
  EXPECT_EQ(d.extentZ, r0 + (mz >> 4));
  // Depth: the first place beside the leader (5727), then the second row's second place
  // (4418 + 5727, more than taken so far) add up.
  EXPECT_EQ(d.radius, r0 + ((5727 + 4418 + 5727) >> 4));
  EXPECT_EQ(d.laidOutBy, 0x1210);
}

TEST_F(SagWorld, TheLoaderCutsASquadToTheGroupShapesElements) {
  AirStruc* g = LoadSAG(0x1210, kFighter, 40, 1000000, 300000, 1000000);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->fly.numinsag, sag::kMostAircraft);
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), sag::kMostAircraft);
}

TEST_F(SagWorld, ASagWithEveryElementHiddenCountsNone) {
  AirStruc* g = LoadSAG(0x1210, kFighter, 4, 1000000, 300000, 1000000);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), 4);
  EXPECT_EQ(GetCampaignHooks().sagCountSquadronSize(g), 4);
  for (sag::SagElement& e : sag::GroupOf(*g)->elements) e.anim |= sag::kElementHidden;
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), 0);
  EXPECT_EQ(GetCampaignHooks().sagCountSquadronSize(g), 0);
}

TEST_F(SagWorld, AnotherSagOnItsRouteKeepsASharedShapesLayout) {
  AirStruc* a = LoadSAG(0x1210, kFighter, 6, 1000000, 300000, 1000000);
  AirStruc* b = LoadSAG(0x1211, kFighter, 6, 1200000, 300000, 1000000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  b->shape = a->shape;
  sag::LayoutSAG(*a, sag::GroupRowTable(), sag::GroupRowOffsetTable(), 3);
  b->SetMoveCode(AUTO_FOLLOWWP);
  b->hdg = ANGLES_90Deg;
  sag::LayoutSAG(*b, sag::GroupRowTable(), sag::GroupRowOffsetTable(), 3);
  EXPECT_EQ(sag::ShapeDataOf(a->shape).laidOutBy, 0x1210);
  // Off its route the first no longer keeps it from a second that is on its route.
  a->SetMoveCode(AUTO_BOMB);
  b->SetMoveCode(AUTO_BOMB);
  sag::LayoutSAG(*b, sag::GroupRowTable(), sag::GroupRowOffsetTable(), 3);
  EXPECT_EQ(sag::ShapeDataOf(a->shape).laidOutBy, 0x1210);
  b->SetMoveCode(AUTO_FOLLOWWP);
  sag::LayoutSAG(*b, sag::GroupRowTable(), sag::GroupRowOffsetTable(), 3);
  EXPECT_EQ(sag::ShapeDataOf(a->shape).laidOutBy, 0x1211);
}

struct DueCase {
  int movecode;
  double distance;  // from the player, cm
  bool banking;
  SLong time;
  bool due;
};

void PrintTo(const DueCase& c, std::ostream* os) {
  *os << "movecode " << c.movecode << " at " << c.distance << (c.banking ? " banking" : "")
      << " time " << c.time;
}

class SagLayoutDueTest : public SagWorld, public ::testing::WithParamInterface<DueCase> {};

TEST_P(SagLayoutDueTest, Cadence) {
  const DueCase& p = GetParam();
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 0, 300000, 0, p.movecode);
  ASSERT_NE(g, nullptr);
  g->World = {static_cast<SLong>(p.distance), 0, 0};
  ghost_->World = {0, 0, 0};
  g->roll = p.banking ? ANGLES(2000) : ANGLES_0Deg;
  EXPECT_EQ(sag::SAGLayoutDue(*g, p.time), p.due);
}

INSTANTIATE_TEST_SUITE_P(Table, SagLayoutDueTest,
                         ::testing::Values(
                             // Beyond 13.9 km never.
                             DueCase{AUTO_FOLLOWWP, 1400000, true, 0, false},
                             // Movecodes that never lay out.
                             DueCase{AUTO_TAXI, 100000, true, 0, false},
                             DueCase{55, 100000, false, 0, false},
                             DueCase{AUTO_SPAREAC, 100000, false, 0, false},
                             // Every 2048 centiseconds.
                             DueCase{AUTO_WAIT4TIME, 100000, true, 2048, true},
                             DueCase{AUTO_WAIT4TIME, 100000, true, 1024, false},
                             DueCase{sag::kSagFollow, 100000, false, 4096, true},
                             DueCase{sag::kSagDestroyed, 100000, false, 32, false},
                             // Banking: always within 4 km, every 32 beyond.
                             DueCase{AUTO_FOLLOWWP, 300000, true, 4, true},
                             DueCase{AUTO_FOLLOWWP, 500000, true, 4, false},
                             DueCase{AUTO_FOLLOWWP, 500000, true, 64, true},
                             // Level: every 128 within 4 km, every 1024 beyond.
                             DueCase{AUTO_FOLLOWWP, 300000, false, 128, true},
                             DueCase{AUTO_FOLLOWWP, 300000, false, 64, false},
                             DueCase{AUTO_COMBAT, 500000, false, 128, false},
                             DueCase{AUTO_COMBAT, 500000, false, 1024, true}));

}  // namespace
}  // namespace sag_test
