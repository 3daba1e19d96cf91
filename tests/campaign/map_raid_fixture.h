#pragma once
// Packages of both sides on the campaign map for the detection, response and combat tests: built
// with the package builder over the sample's unit tables, so that every squad has its leader's
// air-group record in the UID table, its route and its raid table as the planners make them.

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign.h"
#include "campaign/map_combat.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "world/info_records.h"
#include "world/plane_type_flags.h"
#include "package_fixture.h"

namespace campaigntest {

// A scripted shared generator: the draws in order, then 0.
struct ScriptedDraws {
  static std::vector<UWord>& Queue() {
    static std::vector<UWord> q;
    return q;
  }
  static UWord Next() {
    auto& q = Queue();
    if (q.empty()) return 0;
    const UWord v = q.front();
    q.erase(q.begin());
    return v;
  }
};

// A squad of a test package: its unit's aircraft type, its role and its aircraft.
struct SquadSpec {
  SLong type;
  int role;
  int aircraft;
};

class MapRaidBase : public PackageBuildBase {
 protected:
  void SetUp() override {
    PackageBuildBase::SetUp();
    ScriptedDraws::Queue().clear();
    SquadDiary::Create();
  }
  void TearDown() override {
    ScriptedDraws::Queue().clear();
    PackageBuildBase::TearDown();
  }

  // Draws come from the script (a raw draw d gives "a random number below n" as d x n >> 16).
  static void Script(std::vector<UWord> draws) {
    ScriptedDraws::Queue() = std::move(draws);
    map_combat::Services s = map_combat::GetServices();
    s.draw = &ScriptedDraws::Next;
    map_combat::SetServices(s);
  }

  // The first unit of the side flying the type.
  static SLong UnitOfType(SLong type, bool raf) {
    for (const Squadron& s : Node_Data.squadrons) {
      if (s.number != 0 && s.IsRAF() == raf && s.aircraftType == type) return s.number;
    }
    ADD_FAILURE() << "no unit flies type " << type;
    return 0;
  }

  // Package n of the duty with the squads in order, airborne, its raids built.
  static Package& Make(int n, SLong duty, const std::vector<SquadSpec>& squads) {
    Package& p = Fresh(n, duty);
    // A new raid table as the package maker starts it: raid 0 numbered only for the player's
    // own side, the end record holding the count.
    const int side = duty < LW_DUTY_FIRST ? 1 : 2;
    Raid first{};
    first.samples[0][1] = -1;
    Raid end = first;
    end.firstSquad = RAID_UNUSED;
    end.number = 2;
    if (side == Campaign_Packages.state.PlayerSide) {
      first.detection = 0x40;
      first.number = static_cast<UWord>(Campaign_Packages.NextRaidNumber(side == 2));
    }
    p.raids = {first, end};
    for (const SquadSpec& s : squads) {
      const SLong unit = UnitOfType(s.type, duty < LW_DUTY_FIRST);
      FreeUnit(unit, 50, 40);
      const SLong before = p.squads.Count();
      EXPECT_NE(p.AddSquad(s.aircraft, s.role, 0, unit), 0);
      if (p.squads.Count() == before) continue;
      PackageSquad& e = p.squads.Entries().back();
      e.role = static_cast<UByte>(s.role);
      e.aircraft = static_cast<ULong>(s.aircraft) | static_cast<ULong>(s.aircraft) << 4;
      e.status = 15;
      e.range = 100000000;
      map_flight::SetState(*Flight(p, p.squads.Count() - 1), MAP_FOLLOWWP);
    }
    p.status = 15;
    p.ResizeRaids();
    return p;
  }
  static InfoAirGrp* Flight(Package& p, int n) {
    return map_flight::Of(p.squads.Entries()[static_cast<std::size_t>(n)].leader);
  }
  static void Put(Package& p, int n, SLong x, SLong y, SLong z) {
    InfoAirGrp* f = Flight(p, n);
    ASSERT_NE(f, nullptr);
    f->World = Coords3D{x, y, z};
  }
  static int Index(const Package& p) { return Campaign_Packages.IndexOf(p); }
  static PackageSquad& Sq(Package& p, int n) {
    return p.squads.Entries()[static_cast<std::size_t>(n)];
  }
  // A diary entry for each squad, as the diary makes them when a package takes off.
  static void Diary(Package& p) { SquadDiary::AddPackage(Campaign_Packages, Index(p)); }
};

}  // namespace campaigntest
