#pragma once
// Building and editing packages over the sample's unit tables: every unit parked (committed, or
// not arrived) and far away except those a test frees and places; the UID table active, so
// that the leaders and waypoints the builders make are entered as the campaign loader enters its
// records.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/expr_classes.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "campaign_expr_test_base.h"

namespace campaigntest {

constexpr UWord kPlanTarget = 0x3001;
constexpr SLong kKm = 100000;

// A unit freed with that many serviceable aircraft, its airfield km east of the target.
inline Squadron& FreeUnit(SLong unit, SLong km, int aircraft) {
  Squadron& s = *Node_Data[unit];
  if (s.IsRAF()) {
    s.groundedMark = 0;
  } else {
    s.notArrived = 0;
  }
  s.serviceable = static_cast<UByte>(aircraft);
  if (ItemInfoRecord* field = Node_Data.ItemInfo(s.airfield)) {
    field->x = km * kKm;
    field->z = 0;
  }
  return s;
}

class PackageBuildBase : public CampaignExprTestBase {
 protected:
  void SetUp() override {
    CampaignExprTestBase::SetUp();
    Vehicle_Manager.BuildDefaultVehicleTypes(types_.path());
    mkdata::FillSampleTables(Node_Data);
    for (ItemInfoRecord& r : Node_Data.items) {
      r.x = 900 * kKm;
      r.z = 900 * kKm;
    }
    Node(kPlanTarget).x = 0;
    Node(kPlanTarget).z = 0;
    for (Squadron& s : Node_Data.squadrons) {
      if (s.IsRAF()) {
        s.groundedMark = 0x0FFF;
      } else {
        s.notArrived = 1;
      }
    }
    Campaign::CurrentTime = 11 * 3600;
  }
  void TearDown() override {
    // The placed items are the fixture's own: out of the table before it frees the records.
    for (UniqueID uid : entered_) ClearUIDEntry(uid);
    entered_.clear();
    ClearUIDTable();
    Campaign::CurrentTime = 0;
    ExprTestBase::TearDown();
  }

  static ItemInfoRecord& Node(UWord uid) {
    ItemInfoRecord* r = Node_Data.ItemInfo(uid);
    EXPECT_NE(r, nullptr) << uid;
    return *r;
  }

  static Squadron& Free(SLong unit, SLong km, int aircraft);

  // Package n as a new one of the duty against the target, with its standard route.
  static Package& Fresh(int n, SLong duty, UWord target = kPlanTarget) {
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.duty = duty;
    p.status = 8;
    p.targets[0].Set(target);
    p.dogleg = target;
    p.route = p.BuildStandardRoute(PACKAGE_DEFAULT_ALTITUDE);
    return p;
  }

  static std::vector<SLong> Units(const Package& p) {
    std::vector<SLong> out;
    for (const PackageSquad& e : p.squads.Entries()) out.push_back(e.squadNum);
    return out;
  }
  static std::vector<SLong> Counts(const Package& p) {
    std::vector<SLong> out;
    for (const PackageSquad& e : p.squads.Entries()) out.push_back(e.AircraftCount());
    return out;
  }
  static std::vector<int> Roles(const Package& p) {
    std::vector<int> out;
    for (const PackageSquad& e : p.squads.Entries()) out.push_back(e.role);
    return out;
  }
  static std::vector<UWord> Words(const Package& p) {
    std::vector<UWord> out;
    for (const PackageSquad& e : p.squads.Entries()) out.push_back(e.formation);
    return out;
  }
  // The route's waypoints in order.
  static std::vector<InfoWaypoint*> Route(const Package& p) {
    std::vector<InfoWaypoint*> out;
    ULong uid = p.route;
    for (int i = 0; i < ALL_PACKAGES_MAX_WAYPOINTS && uid != 0; ++i) {
      InfoWaypoint* w = PackageWaypoint(uid);
      if (w == nullptr) break;
      out.push_back(w);
      uid = static_cast<ULong>(w->next);
    }
    return out;
  }
  static RotExpr* Rot(InfoWaypoint& w) {
    WorldExpr* x = ExprAs<WorldExpr>(w.position.GetExpr());
    return x == nullptr ? nullptr : x->Rotation();
  }
  static InfoWaypoint* OfKind(const Package& p, SLong kind) {
    for (InfoWaypoint* w : Route(p)) {
      if (WaypointKind(*w) == kind) return w;
    }
    return nullptr;
  }

  testsupport::TempFolder types_{"zv_package_build"};
};

inline Squadron& PackageBuildBase::Free(SLong unit, SLong km, int aircraft) {
  return FreeUnit(unit, km, aircraft);
}

// Packages against the placed target whose units are freed and their airfields placed in the
// world, each place once.
class PlacedPackageBase : public PackageBuildBase {
 protected:
  // The unit freed km from the target with its airfield placed in the world; ready at once.
  Squadron& Ready(SLong unit, SLong km, int aircraft = 30) {
    Squadron& s = Free(unit, km, aircraft);
    s.status = 12;
    if (!placed_.contains(s.airfield)) {
      Place(s.airfield, km * kKm, 0, 0);
      placed_.insert(s.airfield);
    }
    return s;
  }
  // A squad to add: unit, count, role, and the unit's distance from the target.
  struct Add {
    SLong unit;
    SLong count;
    int role;
    SLong km = 10;
  };
  // A package of the duty against the placed target with its squads, taking off from the first.
  Package& MakeWithSquads(int n, SLong duty, const std::vector<Add>& adds) {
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
    return p;
  }

  std::set<UniqueID> placed_;
};

}  // namespace campaigntest
