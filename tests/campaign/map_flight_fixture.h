#pragma once
// Flights on the campaign map over the sample's unit tables: packages made and timed by the
// planner's own builders (AddSquad, Reschedule), their airfields and target placed in the world,
// the diary made, the clock steps run as the campaign runs them.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/formation_slots.h"
#include "campaign/map_actions.h"
#include "campaign/map_movement.h"
#include "campaign/package_timing.h"
#include "campaign/squad_diary.h"
#include "package_fixture.h"

namespace campaigntest {

// A Gruppe of the sample that flies level bombers, and one that flies Bf 109s.
constexpr SLong kBomberGruppe = 181;
constexpr SLong kFighterGruppe = 199;

class MapFlightBase : public PackageBuildBase {
 protected:
  void SetUp() override {
    PackageBuildBase::SetUp();
    SquadDiary::Create();
    Campaign_Packages.state.PlayerSide = 1;
    MapWeather::Set(MapWeather::PRESSURE, 1013.0f);
    static constexpr SLong kRates[] = {0, 1, 300, 40, 20, 1};
    for (int i = 0; i < 6; ++i) Campaign::SetField(campaign_field::CLOCK_RATES + 4 * i, kRates[i]);
  }
  void TearDown() override {
    SquadDiary::Destroy();
    PackageBuildBase::TearDown();
  }

  // The unit freed km from the target, its airfield placed; ready at once.
  Squadron& Ready(SLong unit, SLong km, int aircraft = 30) {
    Squadron& s = Free(unit, km, aircraft);
    s.status = 12;
    if (!placed_.contains(s.airfield)) {
      Place(s.airfield, km * kKm, 0, 0);
      placed_.insert(s.airfield);
    }
    return s;
  }
  struct Add {
    SLong unit;
    SLong count;
    int role;
    SLong km = 10;
  };
  // A package of the duty against the placed target with its squads, timed to its earliest.
  Package& Make(int n, SLong duty, const std::vector<Add>& adds) {
    if (!placed_.contains(kPlanTarget)) {
      Place(kPlanTarget, 0, 0, 0);
      placed_.insert(kPlanTarget);
    }
    Package& p = Fresh(n, duty);
    for (const Add& a : adds) {
      Ready(a.unit, a.km);
      EXPECT_EQ(p.AddSquad(a.count, a.role, 0, a.unit), a.unit) << a.unit;
    }
    if (!p.squads.Empty()) p.takeOff = p.squads.Entry(0).Squadron()->airfield;
    p.MakeTargetWaypoints(0, duty, PACKAGE_DEFAULT_ALTITUDE);
    p.Reschedule(0, 0, true);
    return p;
  }
  static InfoAirGrp& Flight(const Package& p, int s) {
    InfoAirGrp* f = MapFlight(p.squads.Entry(s));
    EXPECT_NE(f, nullptr) << s;
    return *f;
  }
  // One clock step as the campaign's clock runs it.
  static void Step() {
    Campaign::CurrentTime += MAP_STEP_SECONDS;
    MapMoveTick();
  }

  std::set<UniqueID> placed_;
};

}  // namespace campaigntest
