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

class MapFlightBase : public PlacedPackageBase {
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

  // A package of the duty against the placed target with its squads, timed to its earliest.
  Package& Make(int n, SLong duty, const std::vector<Add>& adds) {
    Package& p = MakeWithSquads(n, duty, adds);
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
};

}  // namespace campaigntest
