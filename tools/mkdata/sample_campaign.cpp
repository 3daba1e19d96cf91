#include "sample_campaign.h"
#include "sample_tables.h"

#include <cstdio>
#include <memory>
#include <string>

#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "sim/movement/movecode.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/info_records.h"
#include "world/plane_type_flags.h"
#include "world/unique_id.h"

namespace mkdata {
namespace {

// Duties and roles: 1 Intercept (RAF), 12 Level Bomb (Luftwaffe).
constexpr SLong kDutyIntercept = 1;
constexpr SLong kDutyLevelBomb = 12;
// A package and its squads planned and taking off.
constexpr UByte kStatusTakingOff = 13;
// Battlefield global 3: the package's first target.
constexpr ULong kGlobalTarget = 3;

// The records the campaign loader would have made, entered in the UID table; freed at the end.
class Records {
 public:
  Records() { ActivateUIDTable(); }
  ~Records() {
    for (item* it : made_) {
      ClearUIDEntry(it->UID());
      info_records::Delete(it);
    }
  }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  template <class T>
  T& Make(UniqueID uid) {
    auto* r = new T(0);
    r->uniqueID.count = uid;
    r->uid.SetValue(uid);
    made_.push_back(r);
    SetUIDEntry(r);
    return *r;
  }

  struct Leg {
    UniqueID uid;
    SLong x, y, z;
    UniqueID target = 0;  // the position is an offset from it
    SLong action = EXPR_UNSET;
    bool onPackageTarget = false;  // over battlefield global 3, at height y
  };

  // A route of waypoint records linked by their next fields; the first UID.
  UniqueID Route(std::initializer_list<Leg> legs) {
    InfoWaypoint* prev = nullptr;
    UniqueID first = 0;
    for (const Leg& leg : legs) {
      InfoWaypoint& wp = Make<InfoWaypoint>(leg.uid);
      if (leg.onPackageTarget) {
        // As the package builder makes a waypoint at a target: a waypoint's position is an
        // offset from its target, so the height alone, and the global names the target.
        wp.position.MakeXyzPosition(leg.y);
        wp.target.SetExpr(std::make_unique<GlobRefExpr>(kGlobalTarget));
      } else {
        wp.position = At(leg.x, leg.y, leg.z);
        if (leg.target != 0) wp.target.SetValue(leg.target);
      }
      if (leg.action != EXPR_UNSET) wp.action.SetValue(leg.action);
      wp.previous = prev == nullptr ? 0 : prev->UID();
      if (prev != nullptr) prev->next = leg.uid;
      if (first == 0) first = leg.uid;
      prev = &wp;
    }
    return first;
  }

 private:
  std::vector<item*> made_;
};

void Group(Records& records, UniqueID uid, SLong unit, ULong route, SLong x, SLong y, SLong z) {
  InfoAirGrp& g = records.Make<InfoAirGrp>(uid);
  g.route = static_cast<SLong>(route);
  g.type.SetValue(unit);
  g.formation.SetValue(0);
  g.movecode.SetValue(AUTO_FOLLOWWP);
  g.skill.SetValue(kSkillVeteran);
  g.position = At(x, y, z);
}

void Squad(Package& p, UniqueID leader, SLong unit, SLong role, SLong aircraft) {
  PackageSquad* s = p.squads.Add(leader);
  s->squadNum = static_cast<UByte>(unit);
  s->role = static_cast<UByte>(role);
  s->target = 0;
  s->aircraft = static_cast<ULong>(aircraft | aircraft << 4);
  s->status = kStatusTakingOff;
  s->range = 100000000;
  p.squads.SetStoredMask((1u << aircraft) - 1);
}

}  // namespace

void FillSampleNodeData(NodeData& nodes) {
  FillSampleTables(nodes);
}

bool SampleCampaignTarget(std::vector<SampleFile>& out) {
  BfList top;
  InfoItem works(0);
  works.uid.SetValue(kSampleWorks);
  works.shape.SetValue(kTargetGroupShape);
  works.position = At(kWorksX, 0, kWorksZ);
  bfwriter::Item(top, works);
  BOStream stream;
  if (!bfwriter::Battlefield(stream, "Campaign target: the works", top)) return false;
  out.push_back(SampleFile{FIL_SAMPLE_CAMPAIGN_TARGET, "BF8A12.BF", stream.Bytes()});
  return true;
}

bool SamplePackageFile(std::vector<UByte>& out) {
  Records records;
  PackageList& list = Campaign_Packages;
  list.ClearAll();
  list.state.RAFCommanded = 1;
  list.state.PlayerSide = 1;

  // Package 0: six He 111s of the Gruppe fly north to bomb the works and turn for home.
  Package& raid = list.pack[0];
  raid.route = records.Route({{0x0140, 30500000, 450000, 36000000},
                              {0x0141, 0, 450000, 0, 0, kActionBomb, true},
                              {0x0142, 33000000, 300000, 30000000},
                              {0x0143, 0, 30000, kFinalLeg, kLwAirfield, kActionLanding}});
  raid.numWaypoints = 4;
  raid.duty = kDutyLevelBomb;
  raid.status = kStatusTakingOff;
  raid.takeOff = kLwAirfield;
  raid.targetTime = 41400;
  raid.targets[0].Set(kSampleWorks);
  Group(records, kRaidGroup, kSampleGruppe, raid.route, 30700000, 450000, 33500000);
  Squad(raid, kRaidGroup, kSampleGruppe, kDutyLevelBomb, 6);
  raid.raids.resize(2);
  raid.raids[0] = Raid{};
  for (auto& s : raid.raids[0].samples) s[1] = -1;
  raid.raids[0].detection = 0x40;
  raid.raids[0].diaryLink = -1;
  raid.raids[1] = Raid{};
  raid.raids[1].number = 1;
  raid.raids[1].firstSquad = RAID_UNUSED;

  // Package 1: three Hurricanes of the squadron climb from near Northfold to meet the raid.
  Package& intercept = list.pack[1];
  intercept.route = records.Route({{0x0150, 30550000, 420000, 35500000},
                                   {0x0151, 0, 150000, 0, kRafAirfield},
                                   {0x0152, 0, 30000, -kFinalLeg, kRafAirfield, kActionLanding}});
  intercept.numWaypoints = 3;
  intercept.duty = kDutyIntercept;
  intercept.status = kStatusTakingOff;
  intercept.takeOff = kRafAirfield;
  intercept.targetTime = 41400;
  intercept.targets[0].Set(kRaidGroup);
  Group(records, kInterceptGroup, kSampleSquadron, intercept.route, 30200000, 250000, 38000000);
  Squad(intercept, kInterceptGroup, kSampleSquadron, kDutyIntercept, 3);

  BOStream stream;
  const bool ok = WritePackages(list, stream);
  out = stream.Bytes();
  list.ClearAll();
  return ok && !out.empty();
}

std::vector<std::string> SaveDirList() {
  return {"DIR.DIR",   "Package.dat", "Nodes.dat", "Camp0.dat",
          "Camp1.dat", "Camp2.dat",   "Camp3.dat", "Camp4.dat"};
}

std::vector<std::string> PackageDirList() {
  std::vector<std::string> names = {"DIR.DIR"};
  for (int slot = 1; slot <= 0xFF; ++slot) {
    char name[16];
    std::snprintf(name, sizeof name, "BF%02X%02X.BF", kPackageDir, slot);
    names.push_back(name);
  }
  return names;
}

}  // namespace mkdata
