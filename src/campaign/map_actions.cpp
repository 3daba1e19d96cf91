/*
 * Carries a flight through the events of the campaign map: the action at each waypoint, the attack
 * on its target, the landing, the turnaround and the booking of its aircraft into unit and war
 * statistics. The steps hand over to each other through the flight's map state and the squad's
 * status, and do nothing when the squad has no flight. They share the leg time, which first holds
 * the start of the landing and then the time the squad is ready again. Losses travel in the packed
 * aircraft word, filled from the diary after a mission and read when the squad is released.
 */
#include "campaign/map_actions.h"

#include "campaign/raf_response.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/diary_accounting.h"
#include "campaign/intel_messages.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "campaign/squad_diary.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace squad_word {
// The mask follows the shift, so higher nibbles and flags stay out: 0xC3C gives 3 at shift 4 and
// 12 at shift 8.
SLong Get(ULong word, int shift) {
  return static_cast<SLong>((word >> shift) & 0xFu);
}

// Callers use the returned change as a test of success: a nibble of 2 moved by -5 becomes 0 and
// returns -2, while one at 15 moved by 1 returns 0.
SLong Add(ULong& word, int shift, SLong delta) {
  const SLong old = Get(word, shift);
  const SLong now = std::clamp<SLong>(old + delta, 0, 15);
  word = (word & ~(0xFu << shift)) | (static_cast<ULong>(now) << shift);
  return now - old;
}
}  // namespace squad_word

namespace {

namespace sw = squad_word;

// Bombing factor by the type's side-adjusted Statbin.
constexpr std::array<double, 13> kMaBombFactor = {0.125, 0.25,  0.375, 1.0,   0.625, 0.75, 0.875,
                                                  1.0,   1.125, 1.25,  1.375, 1.5,   1.625};
constexpr SLong kMaPatrolSeconds = 3600;
// Seconds from the end of the route to touchdown, measured from legTime.
constexpr SLong kMaLandingSeconds = 120;
// World units run 100 to the metre, so this is 2000 m. Poor weather turns back only flights above
// it.
constexpr SLong kMaTurnBackHeight = 200000;
constexpr ULong kMaDetectionSite = 1024;
constexpr int kMaPatrolPresentByte = 79;

Package* MaPackage(int p) {
  return Campaign_Packages.At(p);
}

// Null for an index outside the list. The pointer aims into the package's squad list, so callers
// fetch it again after the raids are rebuilt or a squad is released.
PackageSquad* MaSquad(int p, int s) {
  Package* pk = MaPackage(p);
  if (pk == nullptr || s < 0 || s >= pk->squads.Count()) return nullptr;
  return &pk->squads.Entries()[static_cast<std::size_t>(s)];
}

SLong MaNow() {
  return Campaign::CurrentTime;
}

// A negative slot reads the package's first target; one past the end gives 0.
UWord MaSlotTarget(const Package& pk, int slot) {
  if (slot < 0) slot = 0;
  if (slot >= PACKAGE_TARGETS) return 0;
  return pk.targets[static_cast<std::size_t>(slot)].uid;
}

const VehicleInit* MaUnitType(const PackageSquad& q) {
  return UnitType(q.Squadron());
}

// -1 for a unit without a type, which matches no bin tested here.
SLong MaSideStatbin(const PackageSquad& q) {
  const VehicleInit* t = MaUnitType(q);
  return t == nullptr ? -1 : t->SideStatbin();
}

bool MaAllSquadsIn(const Package& pk, UByte status) {
  return pk.AllSquadsInStatus(status);
}

// The first waypoint after uid along the chain whose kind is one of the two.
ULong MaFindLaterKind(ULong uid, SLong kindA, SLong kindB) {
  const InfoWaypoint* w = PackageWaypoint(uid);
  // The waypoint uid itself is not tested. The count bounds the walk, so a chain that closes on
  // itself still ends.
  for (int n = 0; w != nullptr && n < ALL_PACKAGES_MAX_WAYPOINTS; ++n) {
    const ULong next = static_cast<ULong>(w->next);
    w = PackageWaypoint(next);
    if (w == nullptr) return 0;
    const SLong kind = WaypointKind(*w);
    if (kind == kindA || kind == kindB) return next;
  }
  return 0;
}

RadioExtra MaArgs(const PackageSquad& q, SLong count) {
  return intel_messages::UnitArguments(q.squadNum, count);
}

SLong MaSeen(const Package& pk, int s) {
  return pk.SeenAircraftOfRaid(pk.RaidOfSquad(s));
}

Raid* MaRaid(Package& pk, int s) {
  const int r = pk.RaidOfSquad(s);
  if (r < 0 || static_cast<std::size_t>(r) >= pk.raids.size()) return nullptr;
  return &pk.raids[static_cast<std::size_t>(r)];
}

// The RAF's response to a raid, once at each point: the response bit is the raid record's byte 5.
void MaRespond(Package& pk, int p, int s, SLong mode) {
  Raid* raid = MaRaid(pk, s);
  // The bit stops either mode: a raid answered at its rendezvous is not answered again before its
  // Initial Point while the bit stays set.
  if (raid == nullptr || (raid->response[1] & RAID_RESPONDED) != 0) return;
  campaign_calls::Record(CampaignCall::RAF_RESPOND_TO_RAID, p, pk.RaidOfSquad(s), mode);
  // Set before the response runs, so a nested call for the same raid would return at the test
  // above. The OR keeps the other bits, among them the countdown that MapPrecombat holds in this
  // byte.
  raid->response[1] = static_cast<UByte>(raid->response[1] | RAID_RESPONDED);
  RAFRespondToRaid(p, pk.RaidOfSquad(s), static_cast<int>(mode));
}

void MaNoteContact(const PackageSquad& q, UWord target) {
  if (q.diaryLink == -1) return;
  // The contact is a ground target or raid code rather than a flight, so only its record and UID
  // are filled in and no diary link goes with it.
  DiaryAircraft other;
  other.id = ItemFromUID(static_cast<UniqueID>(target));
  other.uid = target;
  diary_accounting::NoteMapContact(q.diaryLink, other, -1, MaNow());
}

void MaSetSquadStatus(Package& pk, PackageSquad& q, UByte status, bool packageWhenAll) {
  q.SetStatus(status);
  // The package follows with its last squad, so its status lags while squads arrive one by one.
  if (packageWhenAll && MaAllSquadsIn(pk, status)) pk.status = status;
}

void MaGoHome(Package& pk, PackageSquad& q, InfoAirGrp& flight) {
  q.SetStatus(map_status::TASK_DONE);
  SetMapState(flight, map_state::AUTO_MAPHOMEWARD);
  if (MaAllSquadsIn(pk, map_status::TASK_DONE)) pk.status = map_status::TASK_DONE;
}

// Looks one waypoint ahead: a Luftwaffe squad at the point before its Initial Point is reported,
// has a waiting patrol turned onto it and draws the RAF's response. Anything else leaves at the
// test.
void MaDefaultAction(Package& pk, int p, int s, ULong reached) {
  PackageSquad& q = pk.squads.Entries()[static_cast<std::size_t>(s)];
  const InfoWaypoint* next = PackageWaypoint(Waypoint::FindInRoute(reached, s, 0));
  if (next == nullptr || WaypointKind(*next) != WP_INITIAL_POINT || !pk.IsLuftwaffe()) return;
  const RadioExtra args = MaArgs(q, MaSeen(pk, s));
  const UWord first = MaSlotTarget(pk, 0);
  Node_Data.intelMessages.Post(4, 2, 0, 2, 3, 0x400CB, q.leader, first, &args);
  Node_Data.intelMessages.Post(4, 4, 0, 0, 3, 0x400D0, q.leader, first, &args);
  // The patrol is sought over this squad's own target, while the messages above name the package's
  // first one.
  VectorPatrolToRaid(MaSlotTarget(pk, q.target), q.leader, p, s);
  MaRespond(pk, p, s, 1);
}

// The Initial Point by role; n may be moved on.
void MaInitialPoint(Package& pk, int s, ULong reached, ULong& n) {
  PackageSquad& q = pk.squads.Entries()[static_cast<std::size_t>(s)];
  const UWord first = MaSlotTarget(pk, 0);
  // Role 1 goes on as vectored when its first target is a plain UID. With a raid code there it
  // makes for the egress; if none follows, n becomes 0 and the caller starts the landing.
  if (q.role == 1) {
    if (first < RAID_CODE_BIT) {
      MaNoteContact(q, MaSlotTarget(pk, q.target));
      pk.status = map_status::VECTORED;
      q.SetStatus(map_status::VECTORED);
    } else {
      n = MaFindLaterKind(reached, WP_EGRESS, WP_EGRESS);
    }
  } else if (q.role == 0) {
    MaNoteContact(q, MaSlotTarget(pk, q.target));
    // VectorPatrolToRaid looks for this package status, so from here on the patrol can be turned
    // onto a raid.
    pk.status = map_status::PAST_IP;
    q.SetStatus(map_status::PAST_IP);
    if (ItemInfoRecord* site = Node_Data.ItemInfo(first)) {
      if ((site->flags & kMaDetectionSite) != 0) site->SetByteAt(kMaPatrolPresentByte, 1);
    }
  } else if (q.role >= 8) {
    const UWord target = MaSlotTarget(pk, q.target);
    MaNoteContact(q, target);
    pk.status = map_status::PAST_IP;
    // The message hangs on the change of status, so a squad already past the point does not report
    // twice.
    if (q.status != map_status::PAST_IP) {
      if (q.target >= 0 && pk.duty != 10) {
        ULong text = 0x3009C;
        if (Campaign_Packages.state.PlayerSide == 1) {
          // For player side 1 the target's UID band picks the text: 0x3300 to 0x345F and 0x3460 to
          // 0x347F have their own, and other targets keep 0x3009C.
          if (target >= 0x3300 && target < 0x3460)
            text = 0x20074;
          else if (target >= 0x3460 && target < 0x3480)
            text = 0x20071;
        }
        Node_Data.intelMessages.Post(4, 6, 0, 0, 6, text, q.leader, target);
      }
      q.SetStatus(map_status::PAST_IP);
    }
  }
}

}  // namespace

// Finds the next waypoint first, lets the kind of the reached one replace it, and finally either
// sends the flight there or, with nothing left, starts the landing.
void MapWaypointAction(int p, int s) {
  Package* pk = MaPackage(p);
  PackageSquad* q = MaSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  const ULong reached = static_cast<ULong>(flight->route);
  const InfoWaypoint* w = PackageWaypoint(reached);
  if (w == nullptr) return;
  ULong n = Waypoint::FindInRoute(reached, s, q->target);
  const SLong kind = WaypointKind(*w);

  switch (kind) {
    case WP_109_BREAK_OFF:
      if (q->role >= 16 && MaSideStatbin(*q) == 6) {
        q->options = static_cast<UByte>(q->options | 0x80);
        pk->BuildRaids(false, true);
        // BuildRaids regroups the squads and q points into their list, so the entry is looked up
        // again.
        q = MaSquad(p, s);
        // Jumps ahead to the first dispersal point. A route without one gives 0, which leads to
        // the landing below.
        n = MaFindLaterKind(reached, WP_FIGHTER_DISPERSAL, WP_BOMBER_DISPERSAL);
        SetMapState(*flight, map_state::AUTO_MAPHOMEWARD);
        q->SetStatus(map_status::TASK_DONE);
        const SLong escortee = flight->leader.Value();
        if (escortee != EXPR_UNSET && escortee != 0) {
          bool keep = false;
          // The flight keeps its leader link only if one of the two entries before it has that
          // leader and the same unit: squad 4 looks at 3 and 2, squad 1 just at 0.
          for (int back = 1; back <= 2 && s - back >= 0; ++back) {
            const PackageSquad& e = pk->squads.Entries()[static_cast<std::size_t>(s - back)];
            if (e.leader == escortee && e.squadNum == q->squadNum) keep = true;
          }
          if (!keep) flight->leader.SetValue(EXPR_UNSET);
        }
      }
      MaDefaultAction(*pk, p, s, reached);
      break;
    case WP_PATROL_END: {
      InfoWaypoint* after = PackageWaypoint(static_cast<ULong>(w->next));
      SLong end = after == nullptr ? EXPR_UNSET : WaypointTime(*after);
      // The first arrival fixes the end of the patrol in the following waypoint. Arriving at 30000
      // sets 33600; arrivals before that go round again, and the first one from 33600 on goes
      // home.
      if (after != nullptr && end == EXPR_UNSET) {
        end = MaNow() + kMaPatrolSeconds;
        SetWaypointTime(*after, end);
      }
      if (end != EXPR_UNSET && MaNow() < end) {
        // Walks from the package's route to the reached point, so n ends as the last patrol start
        // on the way. Without one, n keeps the next waypoint.
        ULong uid = pk->route;
        for (int k = 0; uid != 0 && k < ALL_PACKAGES_MAX_WAYPOINTS; ++k) {
          const InfoWaypoint* x = PackageWaypoint(uid);
          if (x == nullptr) break;
          if (WaypointKind(*x) == WP_PATROL_START) n = uid;
          if (uid == reached) break;
          uid = static_cast<ULong>(x->next);
        }
      } else {
        // Reached when the time is up, and also when no waypoint follows to hold an end time.
        q->SetStatus(map_status::TASK_DONE);
        SetMapState(*flight, map_state::AUTO_MAPHOMEWARD);
      }
      break;
    }
    case WP_BOMBER_DISPERSAL:
      diary_accounting::NoteRaidDispersalTime(q->diaryLink, MaNow());
      break;
    case WP_FIGHTER_DISPERSAL:
      diary_accounting::NoteRaidDispersalTime(q->diaryLink, MaNow());
      pk->BuildRaids(false, true);
      q = MaSquad(p, s);
      // Roles from 32 turn home here. Roles 16 to 31 skip the bombers' dispersal and continue at
      // the waypoint after it, and lower roles take the next waypoint as it comes.
      if (q->role >= 32) {
        MaGoHome(*pk, *q, *flight);
      } else if (q->role >= 16) {
        const ULong dispersal = MaFindLaterKind(reached, WP_BOMBER_DISPERSAL, WP_BOMBER_DISPERSAL);
        if (const InfoWaypoint* d = PackageWaypoint(dispersal)) {
          if (d->next != 0) n = static_cast<ULong>(d->next);
        }
      }
      break;
    case WP_EGRESS:
      MaGoHome(*pk, *q, *flight);
      break;
    case WP_INITIAL_POINT:
      MaInitialPoint(*pk, s, reached, n);
      pk->BuildRaids(true, true);
      q = MaSquad(p, s);
      break;
    case WP_FIGHTER_RENDEZVOUS:
    case WP_BOMBER_RENDEZVOUS:
      MaSetSquadStatus(*pk, *q, map_status::RENDEZVOUS, true);
      // A raid detected while forming up draws the RAF's response already here, in mode 0;
      // otherwise it comes before the Initial Point, in mode 1.
      if (pk->IsLuftwaffe() && (q->aircraft & sw::DETECTED) != 0) {
        const RadioExtra args = MaArgs(*q, MaSeen(*pk, s));
        Node_Data.intelMessages.Post(4, 2, 0, 2, 1, 0x40017, q->leader, 0, &args);
        MaRespond(*pk, p, s, 0);
      }
      break;
    default:
      MaDefaultAction(*pk, p, s, reached);
      break;
  }

  if (q == nullptr) return;
  // A UID without a waypoint record counts as the end of the route.
  if (n != 0 && PackageWaypoint(n) != nullptr) {
    flight->route = static_cast<SLong>(n);
    return;
  }
  flight->route = 0;
  SetMapState(*flight, map_state::AUTO_LANDING);
  if (pk->IsLuftwaffe()) {
    Node_Data.intelMessages.Post(4, 4, 0, 0, 8, 0x400E2, q->leader, 0);
  } else {
    Node_Data.intelMessages.Post(4, 2, 0, 2, 8, 0x70054, q->leader, 0);
  }
  // Starts the wait that MapLanding measures.
  q->legTime = MaNow();
  if (q->diaryLink != -1 && SquadDiary::RAFOfRef(q->diaryLink) != nullptr)
    diary_accounting::NoteLandingTime(q->diaryLink, MaNow());
}

bool VectorPatrolToRaid(UWord site, UWord raidLeader, int raidPackage, int raidSquad) {
  Package* patrol = nullptr;
  for (Package& pk : Campaign_Packages.pack) {
    // The first match is taken, and its status changes at once, so a second raid on the site
    // cannot pick the same patrol.
    if (pk.duty == 0 && pk.status == map_status::PAST_IP && pk.targets[0].uid == site &&
        !pk.squads.Empty()) {
      patrol = &pk;
      break;
    }
  }
  if (patrol == nullptr) return false;
  patrol->status = map_status::VECTORED;
  patrol->targets[1].Set(raidLeader);
  UWord aim = raidLeader;
  const PackageSquad* raid = MaSquad(raidPackage, raidSquad);
  // The named squad is already beyond TASK_DONE, so the patrol aims at the first squad of that
  // package still between AIRBORNE and TASK_DONE. If there is none, aim stays 0 and the flights
  // keep the targets they have.
  if (raid != nullptr && raid->status > map_status::TASK_DONE) {
    aim = 0;
    for (const PackageSquad& e : MaPackage(raidPackage)->squads.Entries()) {
      if (e.leader != 0 && e.status >= map_status::AIRBORNE && e.status <= map_status::TASK_DONE) {
        aim = e.leader;
        break;
      }
    }
  }
  for (PackageSquad& e : patrol->squads.Entries()) {
    if (e.leader == 0) continue;
    e.SetStatus(map_status::VECTORED);
    if (InfoAirGrp* f = MapFlight(e)) {
      SetMapState(*f, map_state::AUTO_PRECOMBAT);
      if (aim != 0) f->target.SetValue(aim);
    }
  }
  return true;
}

SLong MapBombDamage(UWord target, SLong aircraft, SLong type, UWord reporter) {
  ItemInfoRecord* node = Node_Data.ItemInfo(target);
  if (node == nullptr) return 50;
  const SLong bin = Vehicle_Manager.GetSideStatbin(type);
  const double f =
      bin >= 0 && bin < static_cast<SLong>(kMaBombFactor.size()) ? kMaBombFactor[bin] : 0.0;
  // Damage grows with the square root of the number of aircraft: 20 of them at factor 1.0 give 10,
  // and 80 give just 20. A bin outside the table has factor 0 and adds nothing.
  const double hits = f * std::sqrt(5.0 * static_cast<double>(std::max<SLong>(aircraft, 0)));
  // The new total is passed, not the increase.
  node->ApplyDamage(node->damage + math_lib::SaturateToLong(hits), false, reporter);
  return Node_Data.showTrue ? node->damage : node->damage2;
}

void MapBomb(int p, int s) {
  Package* pk = MaPackage(p);
  PackageSquad* q = MaSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  // Set on every path, so a squad that turns back is also done and no longer counts as waiting to
  // bomb.
  q->SetStatus(map_status::TASK_DONE);
  RaidGroup* group = SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(q->diaryLink));
  const Squadron* unit = q->Squadron();
  const SLong skill = unit == nullptr ? 0 : unit->skill;
  const double pressure = MapWeather::Get(MapWeather::PRESSURE);
  const UWord target = MaSlotTarget(*pk, q->target);
  if (q->role == 10) {
    // Nothing is dropped. MapRearm looks for this result before it reveals the target's condition.
    if (group != nullptr) group->result = RESULT_RECONNAISSANCE;
  } else if (static_cast<double>(skill / 3) + pressure < 1010.0 &&
             flight->World.Y > kMaTurnBackHeight) {
    // Skill makes up for low pressure: skill 60 adds 20, so at 985 the sum is 1005 and a flight
    // above 2000 m turns back, while at 990 it reaches 1010 and attacks.
    if (group != nullptr) group->result = RESULT_NOT_ATTACKED;
    const RadioExtra args = MaArgs(*q, MaSeen(*pk, s));
    Node_Data.intelMessages.Post(4, 4, 2, 0, 6, 0x30101, q->leader, target, &args);
    Node_Data.intelMessages.Post(4, 2, 2, 4, 6, 0x400D5, q->leader, target, &args);
  } else if (q->role < 16) {
    // While another squad below role 16 is still past its Initial Point, the damage is applied
    // with reporter 0. The last one to bomb passes its leader, so the attack is reported once.
    bool othersStill = false;
    for (int n = 0; n < pk->squads.Count(); ++n) {
      const PackageSquad& e = pk->squads.Entries()[static_cast<std::size_t>(n)];
      if (n != s && e.leader != 0 && e.role < 16 && e.status == map_status::PAST_IP)
        othersStill = true;
    }
    const VehicleInit* type = MaUnitType(*q);
    const SLong h = MapBombDamage(target, q->InAirCount(), type == nullptr ? -1 : type->TypeIndex(),
                                  othersStill ? 0 : q->leader);
    // Damage up to 19 is light, 20 to 59 medium and 60 or more heavy; the 50 returned for a target
    // without a record thus counts as medium.
    if (group != nullptr)
      group->result = h < 20 ? RESULT_LIGHT : h < 60 ? RESULT_MEDIUM : RESULT_HEAVY;
  }
  SetMapState(*flight, map_state::AUTO_MAPHOMEWARD);
}

void MapLanding(int p, int s) {
  Package* pk = MaPackage(p);
  PackageSquad* q = MaSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  if (MaNow() - q->legTime < kMaLandingSeconds) return;
  SetMapState(*flight, map_state::AUTO_MAPREARM);
  flight->World.Y = 0;
  MapWritePosition(*flight);
  MaSetSquadStatus(*pk, *q, map_status::LANDED, true);
  // The same field now holds a time in the future: MapRearm waits until it is reached.
  q->legTime = MaNow() + TurnaroundTime(q->squadNum);
}

void MapRearm(int p, int s) {
  Package* pk = MaPackage(p);
  PackageSquad* q = MaSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  // A finished squad is skipped, so its aircraft are not booked a second time.
  if (q->status == map_status::FINISHED || MaNow() < q->legTime) return;
  if (q->role == 10) {
    const RaidGroup* group = SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(q->diaryLink));
    if (group != nullptr && group->result == RESULT_RECONNAISSANCE) {
      if (ItemInfoRecord* node = Node_Data.ItemInfo(MaSlotTarget(*pk, q->target))) {
        // The picture of the target becomes its true state only when the reconnaissance squad has
        // come home and its result still stands.
        node->seenKind = node->kind;
        node->seenType = node->type;
        node->damage2 = node->damage;
      }
    }
  }
  SetMapState(*flight, map_state::AUTO_MAPREMOVED);
  pk->ReleaseSquad(s);
  q = MaSquad(p, s);
  const UWord leader = q->leader;
  // The leader no longer flies, so whatever aimed at it is pointed to the raid's code instead.
  ReplaceTarget(leader, PackageList::RaidCode(p, pk->RaidOfSquad(s)));
  const RadioExtra args = MaArgs(*q, q->InAirCount());
  if (pk->IsLuftwaffe()) {
    Node_Data.intelMessages.Post(4, 4, 0, 0, 0, 0x400E7, leader, 0, &args);
  } else {
    Node_Data.intelMessages.Post(4, 2, 0, 2, 0, 0x7004C, leader, 0, &args);
  }
  BookSquadReturn(*q, pk->squads.SquadMask(s));
  // Finishing comes last because it may free the squad list that q points into.
  if (pk->AllSquadsInStatus(map_status::FINISHED)) pk->Finish();
}

void BookSquadReturn(const PackageSquad& q, ULong mask) {
  Squadron* unit = Node_Data[q.squadNum];
  // The record must carry the same number as the squad, or the counts would go to another unit.
  if (unit == nullptr || unit->number != q.squadNum) return;
  const ULong w = q.aircraft;
  SLong out = sw::Get(w, sw::OUT);
  SLong damaged = sw::Get(w, sw::DAMAGED);
  SLong home = sw::Get(w, sw::OUT_DAMAGED);
  const SLong writtenOff = sw::Get(w, sw::WRITTEN_OFF);
  const SLong crew = sw::Get(w, sw::CREW_LOST);
  SLong s = unit->serviceable;
  // The unit has fewer serviceable aircraft than the word takes away, so the counts are cut to
  // fit, those out first. With 4 serviceable, 3 out and 2 damaged, 1 stays damaged, none counts as
  // home and 0 remain.
  if (s < damaged + out) {
    if (out < s) {
      damaged = s - out;
    } else {
      out = s;
      damaged = 0;
    }
    home = 0;
    s = 0;
  } else {
    s -= damaged + out;
  }
  unit->serviceable = static_cast<UByte>(s);
  const VehicleInit* type = UnitType(unit);
  if (type != nullptr) {
    // The aircraft that came home damaged are part of those out, so they are taken off here and
    // counted with the damaged. With 3 out, 1 of them home, and 2 damaged, entry 6 gains 2 and
    // entry 4 gains 3.
    WarStats::Add(type->TypeIndex(), 6, std::max<SLong>(0, out - home));
    WarStats::Add(type->TypeIndex(), 4, home + damaged);
  }
  unit->repairShort = static_cast<UByte>(std::min<SLong>(255, unit->repairShort + damaged));
  unit->repairLong = static_cast<UByte>(std::min<SLong>(255, unit->repairLong + home));
  if (unit->IsRAF() && writtenOff > 0 && type != nullptr)
    production::OweAircraft(type->Statbin() == 0 ? 0 : 1, writtenOff);
  unit->pilots = static_cast<UByte>(std::max<SLong>(0, unit->pilots - crew));
  unit->aircrewLost = static_cast<UByte>(std::min<SLong>(255, unit->aircrewLost + crew));
  if (unit->IsRAF()) {
    unit->groundedMark = static_cast<UWord>(unit->groundedMark & ~mask);
  } else {
    bool bomber = false;
    if (type != nullptr && type->IsPlane())
      bomber = static_cast<const SimplePlaneInit*>(type)->IsRoleType1();
    // The hurt are read from the word again, uncut, while out may have been cut above. Bombers
    // reach the limit with 3 out or 4 hurt, other types with 5 out or 9 hurt.
    const SLong hurt = sw::Get(w, sw::DAMAGED) + sw::Get(w, sw::OUT_DAMAGED);
    const bool hard = bomber ? (out > 2 || hurt > 3) : (out > 4 || hurt > 8);
    if (hard && unit->notArrived > 0) --unit->notArrived;
  }
}

// Several squads can share one diary record. It is booked at the first of them, and the links to
// it are then cleared, so neither a later squad nor a second call books it again.
void BookSquadronReadiness(Package& pk) {
  for (int n = 0; n < pk.squads.Count(); ++n) {
    PackageSquad& q = pk.squads.Entries()[static_cast<std::size_t>(n)];
    const SLong ref = q.diaryLink;
    if (ref == -1) continue;
    Squadron* unit = Node_Data[q.squadNum];
    SquadronBase* entry = SquadDiary::SquadOfRef(ref);
    if (unit != nullptr && unit->number == q.squadNum && entry != nullptr) {
      const VehicleInit* type = UnitType(unit);
      SLong kills = 0;
      const auto book = [&](const auto& list) {
        for (std::size_t j = 0; j < list.size(); ++j) {
          if (type != nullptr) WarStats::AddResult(type->TypeIndex(), static_cast<int>(j), list[j]);
          kills += list[j];
        }
      };
      bool met = false;
      if (const RAFSquadEntry* raf = SquadDiary::RAFOfRef(ref)) {
        book(raf->kills);
        met = SquadDiary::FirstLWSquadOfRaidGroup(
                  SquadDiary::RaidGroupOfIntercept(SquadDiary::InterceptOfSquad(ref))) >= 0;
      } else if (const LWSquadEntry* lw = SquadDiary::LWOfRef(ref)) {
        book(lw->kills);
        met = SquadDiary::FirstInterceptOfDay(SquadDiary::RaidGroupOf(ref)) >= 0;
      }
      if (met) unit->activity = 4;
      unit->ApplyEvent(3, entry->numlosses);
      SLong c = 0;
      if (entry->numlosses != entry->noaclaunched) {
        // Successes count at most once per surviving aircraft: 12 launched, 4 lost and 10 kills
        // give 8. When all launched are lost, c stays 0.
        c = std::min<SLong>(entry->noaclaunched - entry->numlosses, kills);
        unit->ApplyEvent(2, static_cast<int>(std::max<SLong>(c, 0)));
      }
      if (entry->leaderLost == 1) {
        unit->ApplyEvent(0, 1);
      } else if (Math_Lib.rnd(30) < c) {
        unit->ApplyEvent(1, 1);
      }
    }
    // Starts at n itself, and runs even when the unit or record was not found.
    for (int k = n; k < pk.squads.Count(); ++k) {
      PackageSquad& later = pk.squads.Entries()[static_cast<std::size_t>(k)];
      if (later.diaryLink == ref) later.diaryLink = -1;
    }
  }
}

void DistributePackageDamage(Package& pk) {
  if (pk.squads.Empty() || pk.squads.Entry(0).diaryLink == -1) return;
  int first = 0;
  const int count = pk.squads.Count();
  for (int n = 1; n <= count; ++n) {
    // Splits the list into runs of neighbours from one unit; the step to n == count closes the
    // last run. Units 5, 5, 7 give the calls (0, 2) and (2, 1).
    if (n == count || pk.squads.Entry(n).squadNum != pk.squads.Entry(first).squadNum) {
      DistributeSquadDamage(pk, first, n - first);
      first = n;
    }
  }
}

void DistributeSquadDamage(Package& pk, int first, int count) {
  if (first < 0 || count <= 0 || first + count > pk.squads.Count()) return;
  auto& entries = pk.squads.Entries();
  const PackageSquad& head = entries[static_cast<std::size_t>(first)];
  const SquadronBase* entry = SquadDiary::SquadOfRef(head.diaryLink);
  const VehicleInit* type = UnitType(head.Squadron());
  if (entry == nullptr || type == nullptr) return;
  SLong L = entry->numlosses;
  SLong D = entry->numacdamaged;
  SLong W = entry->numpilotslost;
  if (type->IsPlane()) {
    const SLong crew = static_cast<const SimplePlaneInit*>(type)->NumPilots();
    // The diary counts men, the word counts crews: 9 men lost from crews of 4 make 2.
    if (crew != 0) W /= crew;
  }
  // What the words already hold is subtracted, so only the remainder is spread and a repeated call
  // does not add the same losses again.
  for (int n = first; n < first + count; ++n) {
    const ULong a = entries[static_cast<std::size_t>(n)].aircraft;
    W -= sw::Get(a, sw::CREW_LOST);
    D -= sw::Get(a, sw::WRITTEN_OFF) + sw::Get(a, sw::DAMAGED) + sw::Get(a, sw::OUT_DAMAGED);
    L -= sw::Get(a, sw::OUT) - sw::Get(a, sw::OUT_DAMAGED) - sw::Get(a, sw::WRITTEN_OFF);
  }
  if (entry->leaderLost == 1) entries[static_cast<std::size_t>(first)].aircraft |= sw::LEADER_LOST;
  const auto pick = [&]() -> ULong& {
    return entries[static_cast<std::size_t>(first + Math_Lib.rnd(count))].aircraft;
  };
  // Each loop gives up after this many draws in a row that change nothing, as when no squad can
  // take more.
  constexpr int kFruitless = 15;

  for (int fruitless = 0; L >= 1 && fruitless < kFruitless;) {
    ULong& a = pick();
    if (sw::Get(a, sw::IN_AIR) == 0) {
      // Nobody is left in the air here, so an aircraft already out as written off or damaged
      // becomes a full loss. Its damage has to be placed again, hence the higher D.
      if (sw::Add(a, sw::WRITTEN_OFF, -1) != 0 || sw::Add(a, sw::OUT_DAMAGED, -1) != 0) {
        ++D;
        --L;
        fruitless = 0;
      } else {
        ++fruitless;
      }
      continue;
    }
    sw::Add(a, sw::IN_AIR, -1);
    sw::Add(a, sw::OUT, 1);
    // Crews are drawn with a chance of W in L, which spreads them evenly over the losses still to
    // come; once W reaches L each loss takes its crew.
    if (W >= 1 && Math_Lib.rnd(L) < W) {
      sw::Add(a, sw::CREW_LOST, 1);
      --W;
    }
    --L;
    fruitless = 0;
  }
  for (int fruitless = 0; W >= 1 && fruitless < kFruitless;) {
    ULong& a = pick();
    // The remaining crews go to squads with an aircraft lost outright, that is, out but neither
    // home nor written off.
    if (sw::Get(a, sw::OUT) != sw::Get(a, sw::WRITTEN_OFF) + sw::Get(a, sw::OUT_DAMAGED) &&
        sw::Add(a, sw::CREW_LOST, 1) != 0) {
      --W;
      fruitless = 0;
    } else {
      ++fruitless;
    }
  }
  for (int fruitless = 0; D >= 1 && fruitless < kFruitless;) {
    ULong& a = pick();
    const SLong inAir = sw::Get(a, sw::IN_AIR);
    if (inAir == sw::Get(a, sw::DAMAGED)) {
      ++fruitless;
      continue;
    }
    const SLong r = Math_Lib.rnd(inAir);
    // The more are already out, the likelier the aircraft flies on damaged: with 12 in the air and
    // 3 out, 4 draws of 12 do so. Otherwise it leaves the fight, and three times in four it gets
    // home.
    if (sw::Get(a, sw::OUT) >= r) {
      sw::Add(a, sw::DAMAGED, 1);
    } else {
      sw::Add(a, sw::OUT, 1);
      sw::Add(a, sw::IN_AIR, -1);
      if (Math_Lib.Rnd() < 49153) {
        sw::Add(a, sw::OUT_DAMAGED, 1);
      } else {
        sw::Add(a, sw::WRITTEN_OFF, 1);
      }
    }
    --D;
    fruitless = 0;
  }
}
