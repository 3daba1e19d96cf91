/*
 * Connects the simulated world to the campaign by filling a table of hooks with small functions
 * that read or change campaign state. FillCampaignHooks only stores them; the work is done when
 * the world calls one, so the answers follow the live packages, squadrons, convoys and clock.
 * Numbers coming from the world are checked against their ranges here, and a miss is answered with
 * false, null, 0 or -1, depending on the hook. Damage passes both ways through World_Damage:
 * written into the world as it is made and stored again as it closes.
 */
#include "campaign/campaign_hooks_install.h"

#include "campaign/battle_globals.h"
#include "campaign/campaign.h"
#include "campaign/damage_repair.h"
#include "campaign/formation_slots.h"
#include "campaign/game_settings.h"
#include "campaign/sag_checks.h"
#include "campaign/sag_expand.h"
#include "campaign/sag_group.h"
#include "campaign/sag_layout.h"
#include "campaign/sag_move.h"
#include "campaign/node_data.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/snapshot.h"
#include "campaign/squad_diary.h"
#include "campaign/world_damage.h"
#include "core/error_reporter.h"
#include "world/item_air_struc.h"
#include "world/campaign_hooks.h"
#include "world/global_vars.h"
#include "flight/weather.h"

namespace campaign {

namespace {
constexpr ULong kGlobalLastTarget = 12;

// Turns a package number from outside into a pointer. Callers depend on the null for a number out
// of range, so test it before use.
const Package* PackageAt(SLong n) {
  if (n < 0 || n >= PACKAGE_COUNT) return nullptr;
  return &Campaign_Packages.pack[static_cast<std::size_t>(n)];
}

// Gives false and leaves the output untouched when there is no such squadron or its number is 0.
bool FillSquadron(SLong squadOrType, SquadronRecord& out) {
  const Squadron* s = Node_Data[squadOrType];
  if (s == nullptr || s->number == 0) return false;
  out.number = s->number;
  out.aircraftType = s->aircraftType;
  out.airfield = s->airfield;
  out.codebase = s->codebase;
  out.aivalue = s->aivalue;
  out.skill = s->skill;
  out.flags = s->flags;
  return true;
}

// Takes a place in the convoy list, not a UID. A place whose UID is 0 is unused and gives false,
// as does one out of range.
bool FillConvoy(SLong n, TrackedConvoy& out) {
  if (n < 0 || n >= static_cast<SLong>(Node_Data.convoys.size())) return false;
  const ConvoyRecord& c = Node_Data.convoys[static_cast<std::size_t>(n)];
  if (c.uid == 0) return false;
  out.uid = static_cast<UWord>(c.uid);
  out.passed = c.passed;
  out.x = c.x;
  out.z = c.z;
  out.damage = c.damage;
  out.file = static_cast<UWord>(c.file);
  return true;
}

// Readies the battle globals for one package. The targets are resolved first, SetBattleGlobals
// follows, and the loop then puts the target globals through RenumberedGroupUID in place, so it
// has to run after them.
void PackageBattleSteps(SLong n) {
  if (n < 0 || n >= PACKAGE_COUNT) return;
  Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
  // A 3D load is running: the UID table holds the world, which already has the target groups.
  ResolvePackageTargets(p, TargetGroupLoad::UseLoaded);
  p.SetBattleGlobals();
  for (ULong g = kGlobalFirstTarget; g <= kGlobalLastTarget; ++g) {
    SetGlobalVar(g, static_cast<SLong>(RenumberedGroupUID(static_cast<ULong>(GlobalVarValue(g)))));
  }
  ClearSpecialGlobals();
}
// Both ends belong to the range: 0x1200 and 0x12FF are aircraft groups, 0x1300 is not.
constexpr UWord kAircraftGroupFirst = 0x1200;
constexpr UWord kAircraftGroupLast = 0x12FF;

// The player's package, or null outside a campaign mission.
const Package* PlayerPackage() {
  return PackageAt(Campaign::PlayerFlight().package);
}

// The target of the player's squad in his package: its squad's target slot (slot 0 for a
// squad tied to none). A target that is an aircraft group stands for that group's package's
// first target.
UWord PlayerTarget() {
  const Package* p = PlayerPackage();
  if (p == nullptr) return 0;
  const SLong squadNum = Campaign::PlayerFlight().squad;
  SLong slot = 0;
  for (const PackageSquad& e : p->squads.Entries()) {
    if (e.squadNum == squadNum) {
      // A negative or too large target number falls back to slot 0, as does a squad that is not
      // found in the package.
      slot = e.target < 0 || e.target >= PACKAGE_TARGETS ? 0 : e.target;
      break;
    }
  }
  const UWord target = p->targets[static_cast<std::size_t>(slot)].uid;
  if (target < kAircraftGroupFirst || target > kAircraftGroupLast) return target;
  // Finds the package that has a squad led by this group. The search goes one level deep: that
  // package's first target is returned as it stands, and 0 when no squad has the leader.
  for (const Package& other : Campaign_Packages.pack) {
    for (const PackageSquad& e : other.squads.Entries()) {
      if (e.leader == target) return other.targets[0].uid;
    }
  }
  return 0;
}

UWord PlayerAirfield() {
  const Squadron* s = Node_Data[Campaign::PlayerFlight().squad];
  return s == nullptr ? UWord{0} : s->airfield;
}

// Here n counts from 0. An unknown node or a place past the end of its list gives 0.
UWord SecondaryTarget(UWord uid, SLong n) {
  const ItemInfoRecord* r = Node_Data.ItemInfo(uid);
  if (r == nullptr || n < 0 || n >= static_cast<SLong>(r->secondaries.size())) return 0;
  return r->secondaries[static_cast<std::size_t>(n)];
}

PlayerFlightValues PlayerFlight() {
  const Campaign::PlayerFlightRecord& f = Campaign::PlayerFlight();
  return PlayerFlightValues{f.squad, f.pos};
}

// The radio's reads of the campaign.
SLong RaidNumberOfUID(UWord uid) {
  // The UID leads to a package and squad, and the squad to its raid. The result is the number
  // stored in the raid, not its place in the list; a UID in no package or a squad in no raid gives
  // -1.
  int p = 0;
  int squad = 0;
  if (!Campaign_Packages.FindUID(uid, p, &squad)) return -1;
  const Package& package = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  const int r = package.RaidOfSquad(squad);
  if (r < 0 || r >= static_cast<int>(package.raids.size())) return -1;
  return package.raids[static_cast<std::size_t>(r)].number;
}

SLong ItemSquadNum(const item* it) {
  // The size test must come before the cast, since the squadron byte exists only in an AirStruc.
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return 0;
  // The byte holds its value plus one, which leaves 0 free for none. A byte of 65 gives 64
  // directly, while a byte of 5 gives 4, an aircraft type to be looked up.
  const SLong byte = static_cast<const AirStruc*>(it)->ai.squadronbyte;
  if (byte == 0) return 0;
  // Below 64 the byte holds an aircraft type: its first unit speaks for it.
  if (byte - 1 >= 64) return byte - 1;
  const Squadron* s = Node_Data[byte - 1];
  return s == nullptr ? 0 : s->number;
}

void MapWind(bool upper, SLong& direction, SLong& speed, SLong& gust) {
  const Weather& w = Campaign::FlightWeather();
  const float degrees = upper ? w.highWindDirection : w.lowWindDirection;
  // A full circle is 65536 units: 90 degrees becomes 16384, and the mask brings 360 degrees back
  // to 0 and turns -90 into 49152.
  direction = static_cast<SLong>(degrees * 65536.0f / 360.0f) & 0xFFFF;
  speed = static_cast<SLong>(upper ? w.highWindSpeed : w.lowWindSpeed);
  // The gust strength may carry a sign; only its size is handed on.
  gust = static_cast<SLong>(w.gustStrength < 0 ? -w.gustStrength : w.gustStrength);
}

}  // namespace

// A package with a status but no waypoints is not flown. nextPackageInUse goes by this test too,
// so both see the same sequence of packages.
bool IsPackageFlown(int package) {
  const Package* p = PackageAt(package);
  return p != nullptr && p->status != 0 && p->numWaypoints != 0;
}

// The group hooks test for null before they dereference, because the sag functions behind them
// take references.
void FillCampaignHooks(CampaignHooks& hooks) {
  // These times are the copies that Campaign::SyncClock makes, so a change to the record shows
  // here after the next sync.
  hooks.sunrise = [] { return Campaign::Sunrise; };
  hooks.sunset = [] { return Campaign::Sunset; };
  hooks.currentTime = [] { return Campaign::CurrentTime; };
  hooks.optionBit = [](int bit) { return Game_Settings.OptionBit(bit); };
  // Hands out the live settings bytes, so a write through the pointer changes the settings
  // themselves.
  hooks.gameSettingsBytes = []() -> UByte* { return Game_Settings.bytes.data(); };
  hooks.setOptionBit = [](int bit, bool on) { Game_Settings.SetOptionBit(bit, on); };
  // The 16-bit flag set at the start of the settings record (bit 5 the wind, bit 7 drop tanks
  // tear off under load).
  hooks.settingsFlagBit = [](int bit) {
    // Bit 9, for example, is bit 1 of byte 1. A number outside 0 to 15 reads as not set.
    return bit >= 0 && bit < 16 &&
           (Game_Settings.bytes[static_cast<std::size_t>(bit >> 3)] >> (bit & 7) & 1) != 0;
  };
  hooks.flightOption = &Campaign::FlightOption;
  hooks.raidNumberOf = &RaidNumberOfUID;
  hooks.itemSquadNum = &ItemSquadNum;
  hooks.mapWind = &MapWind;
  // A side other than 2 is reported as 1.
  hooks.playerSide = [] { return Campaign_Packages.state.PlayerSide == 2 ? SLong{2} : SLong{1}; };
  hooks.setFlightOption = &Campaign::SetFlightOption;
  hooks.takeSnapshot = &SnapshotForCampaign;
  // The grouped aircraft of the 3D world.
  hooks.mapMoveStep = &sag::SAGMove;
  hooks.mapPeriodicUpdate = &sag::SAGPeriodic;
  hooks.groupRouteStep = [](AirStruc* group) {
    if (group != nullptr) sag::SAGWaypointReached(*group);
  };
  hooks.killWholeFlight = [](AirStruc* group) {
    if (group != nullptr) sag::KillWholeFlight(*group);
  };
  hooks.doAllSAGChecks = [] { sag::DoAllSAGChecks(nullptr); };
  hooks.sagCountSquadronSize = [](AirStruc* group) {
    return group != nullptr ? sag::SAGCountSquadronSize(*group) : SLong{0};
  };
  hooks.setSAGSize = [](AirStruc* group, UWord element, SLong count) {
    if (group != nullptr) sag::SetSAGSize(*group, element, count);
  };
  hooks.initialSAGExpansion = &sag::InitialSAGExpansion;
  hooks.clearUpAI = &sag::ClearUpAI;
  hooks.returnToPool = [](AirStruc* aircraft) {
    if (aircraft != nullptr) sag::ReturnToPool(*aircraft);
  };
  hooks.expandPlayerSAG = [](AirStruc* group, SLong place) -> AirStruc* {
    return group != nullptr ? sag::ExpandPlayerSAG(*group, place) : nullptr;
  };
  hooks.freeSnapshotTable = &FreeSnapshot;
  hooks.squadronRecord = &FillSquadron;
  hooks.battlefieldOf = [](UWord uid, SLong variant) {
    return static_cast<UWord>(Node_Data.ItemBattlefield(uid, variant));
  };
  hooks.squadronAirfield = [](SLong squadOrType) {
    const Squadron* s = Node_Data[squadOrType];
    return s == nullptr ? UWord{0} : s->airfield;
  };
  hooks.trackedConvoy = &FillConvoy;
  // Walks the flown packages: a negative number starts at package 0, 3 starts at 4, and -1 comes
  // back at the end.
  hooks.nextPackageInUse = [](SLong after) {
    for (SLong n = after < 0 ? 0 : after + 1; n < PACKAGE_COUNT; ++n) {
      if (IsPackageFlown(static_cast<int>(n))) return n;
    }
    return SLong{-1};
  };
  // The value handed back is the package's duty.
  hooks.packageSquadron = [](SLong n) {
    const Package* p = PackageAt(n);
    return p == nullptr ? SLong{0} : p->duty;
  };
  hooks.packageTime = [](SLong n) {
    const Package* p = PackageAt(n);
    return p == nullptr ? SLong{0} : p->targetTime;
  };
  // A bad package or slot gives -1, which stays distinct from a slot whose UID is 0.
  hooks.packageTarget = [](SLong n, SLong slot) {
    const Package* p = PackageAt(n);
    if (p == nullptr || slot < 0 || slot >= PACKAGE_TARGETS) return SLong{-1};
    return static_cast<SLong>(p->targets[static_cast<std::size_t>(slot)].uid);
  };
  // Here squad is a place in the package, not a squadron number. A place that does not exist gives
  // -1, and one whose squadron cannot be found gives 0.
  hooks.packageSquadAirfield = [](SLong n, SLong squad) {
    const Package* p = PackageAt(n);
    if (p == nullptr || squad < 0 || squad >= p->squads.Count()) return SLong{-1};
    const Squadron* s = Node_Data[p->squads.Entry(static_cast<int>(squad)).squadNum];
    if (s == nullptr) return SLong{0};
    return static_cast<SLong>(Node_Data.ItemBattlefield(s->airfield, 0));
  };
  hooks.packageBattleSteps = &PackageBattleSteps;
  // Side 0 takes the first level, and other values take the second.
  hooks.skillLevel = [](SLong side) { return Campaign::SkillLevel[side == 0 ? 0 : 1]; };
  hooks.playerFlight = &PlayerFlight;
  hooks.playerTarget = &PlayerTarget;
  hooks.playerAirfield = &PlayerAirfield;
  hooks.secondaryTarget = &SecondaryTarget;
  // The packages are read again from the package file when the flight ends.
  hooks.clearPackages = [] {
    for (int n = 0; n < PACKAGE_COUNT; ++n) Campaign_Packages.ClearPackage(n);
  };
  // Aircraft and vehicles take their places from the built-in slot tables.
  hooks.formationLayout = &formation_slots::Layout;
  hooks.formationTableFirst = &formation_slots::TableFirst;
  // The squadron diary's entries and bookings.
  FillDiaryHooks(hooks);
  // Ground damage carried between flights: written back as the world is made, stored as it
  // closes.
  hooks.applyWorldDamage = [](World*) { ApplyWorldDamage(World_Damage.list); };
  // A partial store is reported and the closing goes on; the report says how many writes and
  // element blocks were lost.
  hooks.storeWorldDamage = [](World*) {
    WorldDamageReport report;
    if (!StoreWorldDamage(World_Damage.list, &report)) {
      _Error.AppendErrorText(
          "World damage stored in part: %ld writes dropped, %ld element blocks without data\n",
          static_cast<long>(report.writesDropped), static_cast<long>(report.elementsCut));
    }
  };
  hooks.clearBlockList = [] { World_Damage.Clear(); };
}

}  // namespace campaign
