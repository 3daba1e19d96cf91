// A squad's unit and range: the unit put into a package entry (its leader's unit and start, its
// take-off and landing waypoints' airfield, its range from the type's tanks), and an intercept
// whose range comes from its type engaging on the map instead of breaking off for fuel.

#include <gtest/gtest.h>

#include "campaign/map_combat.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

#include "map_raid_fixture.h"

namespace squadrange_test {

using namespace campaigntest;

class SquadRangeTest : public MapRaidBase {
 protected:
  void SetUp() override {
    MapRaidBase::SetUp();
    Campaign_Packages.state.PlayerSide = 1;
  }
  void TearDown() override {
    map_combat::SetServices(map_combat::Services{});
    MapRaidBase::TearDown();
  }
  // The fuel a type's full tanks hold, as the fuel checks start a sortie with it.
  static SLong TankFuel(SLong type) {
    const VehicleInit* t = Vehicle_Manager.GetType(type);
    EXPECT_NE(t, nullptr) << type;
    return t == nullptr ? 0 : t->MaxIntFuel() * 1000;
  }
  static SLong FirstUnitOf(SLong type, bool raf) { return UnitOfType(type, raf); }
  // A fresh RAF package with one squad of the unit, made as the planners make it.
  static Package& OneSquad(int n, SLong unit) {
    Package& p = Fresh(n, 1);
    FreeUnit(unit, 50, 20);
    EXPECT_NE(p.AddSquad(12, 1, 0, unit), 0);
    return p;
  }
};

TEST_F(SquadRangeTest, AnAddedSquadTakesItsTypesRangeAndItsAirfield) {
  const SLong unit = FirstUnitOf(PT_Spitfire1A, true);
  const UWord home = Node_Data[unit]->airfield;
  ASSERT_NE(home, 0);
  Package& p = OneSquad(5, unit);
  ASSERT_EQ(p.squads.Count(), 1);
  const PackageSquad& e = Sq(p, 0);
  EXPECT_EQ(e.squadNum, unit);
  EXPECT_GT(TankFuel(PT_Spitfire1A), 1000000);
  EXPECT_EQ(e.range, TankFuel(PT_Spitfire1A));
  const InfoAirGrp* lead = PackageLeaderRecord(e.leader);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->type.Value(), unit);
  for (const UWord wp : {e.takeOffWP, e.landingWP}) {
    const InfoWaypoint* w = PackageWaypoint(wp);
    ASSERT_NE(w, nullptr) << wp;
    EXPECT_EQ(w->target.Value(), home) << wp;
  }
}

TEST_F(SquadRangeTest, TheRangeValueTurnsAUnitIntoItsType) {
  const SLong gruppe = FirstUnitOf(PT_He111, false);
  const SLong squadron = FirstUnitOf(PT_Spitfire1A, true);
  ASSERT_GE(gruppe, 160);
  EXPECT_EQ(TypeRangeValue(gruppe) * 1000, TankFuel(PT_He111));
  EXPECT_EQ(TypeRangeValue(squadron) * 1000, TankFuel(PT_Spitfire1A));
  // Below 64 the number is the type itself.
  EXPECT_EQ(TypeRangeValue(PT_He111) * 1000, TankFuel(PT_He111));
  EXPECT_NE(TypeRangeValue(gruppe), TypeRangeValue(squadron));
  // Nothing flies from an unknown unit.
  EXPECT_EQ(TypeRangeValue(-1), 0);
  EXPECT_EQ(TypeRangeValue(255), 0);
}

TEST_F(SquadRangeTest, WithoutAValidLeaderTheRangeNeverRunsShort) {
  const SLong unit = FirstUnitOf(PT_Spitfire1A, true);
  for (const UWord leader : {UWord{0}, UWord{0x3FFF}}) {
    PackageSquad e{};
    e.Init();
    e.leader = leader;
    e.SetSquadron(unit);
    EXPECT_EQ(e.squadNum, unit) << leader;
    EXPECT_EQ(e.range, 50000000) << leader;
  }
}

TEST_F(SquadRangeTest, AnotherUnitInTheEntryMovesItsLeaderWaypointsAndRange) {
  const SLong first = FirstUnitOf(PT_Spitfire1A, true);
  SLong other = 0;
  for (const Squadron& s : Node_Data.squadrons) {
    if (s.number != 0 && s.IsRAF() && s.airfield != 0 && s.aircraftType != PT_Spitfire1A &&
        s.airfield != Node_Data[first]->airfield) {
      other = s.number;
      break;
    }
  }
  ASSERT_NE(other, 0) << "the sample has an RAF unit of another type at another airfield";
  const UWord home = Node_Data[other]->airfield;
  Place(home, 4000000, 0, 7000000);
  Package& p = OneSquad(6, first);
  PackageSquad& e = Sq(p, 0);
  e.SetSquadron(other);
  EXPECT_EQ(e.squadNum, other);
  EXPECT_EQ(e.range, TankFuel(Node_Data[other]->AircraftType()));
  const InfoAirGrp* lead = PackageLeaderRecord(e.leader);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->type.Value(), other);
  // The leader starts at the new airfield, now and as stored.
  EXPECT_EQ(lead->World.X, 4000000);
  EXPECT_EQ(lead->World.Z, 7000000);
  EXPECT_EQ(lead->lastX, 4000000);
  EXPECT_EQ(lead->lastZ, 7000000);
  EXPECT_EQ(PackageWaypoint(e.takeOffWP)->target.Value(), home);
  EXPECT_EQ(PackageWaypoint(e.landingWP)->target.Value(), home);
}

SLong HomeIsFar(const Coords3D&, SLong) {
  // A long way home, but well within a Spitfire's tanks.
  return 20000000;
}

TEST_F(SquadRangeTest, AnInterceptWithItsTypesRangeEngages) {
  Package& raid = Make(20, 12, {{PT_He111, 12, 9}});
  Package& own = Make(5, 1, {{PT_Spitfire1A, 1, 12}});
  // The range as the package builder leaves it, not the fixture's.
  Sq(own, 0).SetSquadron(Sq(own, 0).squadNum);
  ASSERT_EQ(Sq(own, 0).range, TankFuel(PT_Spitfire1A));
  ASSERT_GT(Sq(own, 0).range, 20000000 + MAP_HOME_RESERVE);
  own.status = 18;
  Put(raid, 0, 1000000, 300000, 0);
  Put(own, 0, 1200000, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Sq(raid, 0).leader);
  Sq(own, 0).status = 17;
  map_combat::Services s = map_combat::GetServices();
  s.legFuelHome = &HomeIsFar;
  map_combat::SetServices(s);
  MapPrecombat(5, 0);
  EXPECT_EQ(Sq(own, 0).options & SQUAD_BROKEN_OFF, 0);
  EXPECT_EQ(Sq(own, 0).status, 18);
  EXPECT_EQ(map_flight::Target(*Flight(own, 0)), Sq(raid, 0).leader);
  EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_COMBAT);
}

TEST_F(SquadRangeTest, TheFuelHomeIsTheLegHomeOfTheFuelChecks) {
  Package& raid = Make(20, 12, {{PT_He111, 12, 9}});
  Package& own = Make(5, 1, {{PT_Spitfire1A, 1, 12}});
  const SLong unit = Sq(own, 0).squadNum;
  const ItemInfoRecord* home = Node_Data.ItemInfo(Node_Data[unit]->airfield);
  ASSERT_NE(home, nullptr);
  // The Spitfire's fuel rate, where a type file's "FuelAboff" line puts it: the sample's types
  // give none, and burn nothing.
  auto* rates = dynamic_cast<WheeledVehicleFields*>(Vehicle_Manager.GetType(PT_Spitfire1A));
  ASSERT_NE(rates, nullptr);
  const SLong rateBefore = rates->FuelAboff;
  rates->FuelAboff = 50;
  // 100 km and then 200 km north of the squadron's airfield.
  Put(own, 0, home->x, 300000, home->z + 10000000);
  const SLong near = MapFuelHome(own, 0);
  EXPECT_EQ(near, LegFuelHome(Flight(own, 0)->World, unit));
  EXPECT_GT(near, 0);
  Put(own, 0, home->x, 300000, home->z + 20000000);
  const SLong far = MapFuelHome(own, 0);
  EXPECT_GT(far, near);
  // A Spitfire's tanks bring it home from there with the reserve to spare.
  EXPECT_LT(far + MAP_HOME_RESERVE, TankFuel(PT_Spitfire1A));
  // Nothing to fly home for an unknown unit.
  EXPECT_EQ(LegFuelHome(Flight(own, 0)->World, 255), 0);

  // An interception whose fuel would not bring it home with the reserve breaks off; with the
  // fuel for it, it engages.
  for (const bool enough : {false, true}) {
    SCOPED_TRACE(enough);
    own.status = 18;
    Sq(own, 0).options = 0;
    Sq(own, 0).status = 17;
    Put(raid, 0, home->x, 300000, home->z + 20000000 + 200000);
    Put(own, 0, home->x, 300000, home->z + 20000000);
    map_flight::SetState(*Flight(own, 0), MAP_FOLLOWWP);
    map_flight::SetTarget(*Flight(own, 0), Sq(raid, 0).leader);
    Sq(own, 0).range = far + MAP_HOME_RESERVE + (enough ? 1000000 : -1000);
    MapPrecombat(5, 0);
    if (enough) {
      EXPECT_EQ(Sq(own, 0).options & SQUAD_BROKEN_OFF, 0);
      EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_COMBAT);
    } else {
      EXPECT_NE(Sq(own, 0).options & SQUAD_BROKEN_OFF, 0);
      EXPECT_NE(map_flight::State(*Flight(own, 0)), MAP_COMBAT);
    }
  }
  rates->FuelAboff = rateBefore;
}

}  // namespace squadrange_test
