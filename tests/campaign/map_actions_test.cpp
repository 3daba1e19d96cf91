// What flights do at their waypoints, over the target, on landing and when ready again, and the
// bookings of their aircraft counts: the patrol loop, the Bf 109s' break-off, the weather's turn
// back, the bombs' damage, the returns booked into the units and the diary's losses spread over
// the squads.

#include "campaign/map_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

#include "map_flight_fixture.h"

namespace {

using campaigntest::kKm;
namespace sw = squad_word;

using campaigntest::kBomberGruppe;
using campaigntest::kFighterGruppe;

// Fixture for the plain tests here. The two parameterised suites derive from MapFlightBase
// directly, so they cannot use the helpers below.
class MapActionsTest : public campaigntest::MapFlightBase {
 protected:
  // The route's common waypoints in order.
  static std::vector<InfoWaypoint*> Common(const Package& p) {
    // The pointers lead into the live route, not to copies: a test that writes a uid through them
    // changes the waypoint the flight will act on.
    std::vector<InfoWaypoint*> out;
    for (InfoWaypoint* w : Route(p)) {
      if (WaypointIsCommon(*w)) out.push_back(w);
    }
    return out;
  }
  // Packs five counts into the word's places from bit 8 up. Nothing is masked, so a count above 15
  // would spill into its neighbour: Nibbles(3, 0, 1, 2, 0) gives 0x210300. The low byte stays
  // clear for the caller to fill from the squad's own word.
  static ULong Nibbles(SLong o, SLong d, SLong home, SLong off, SLong crew) {
    return static_cast<ULong>(o) << 8 | static_cast<ULong>(d) << 12 |
           static_cast<ULong>(home) << 16 | static_cast<ULong>(off) << 20 |
           static_cast<ULong>(crew) << 24;
  }
};

// ---- The aircraft word ----

TEST(SquadWordTest, CountersStopAtFifteenAndZero) {
  ULong w = 0xF0Fu << 4;  // in the air 15, out 0, damaged 15
  // Add returns the change it really made, not the one asked for, so a counter already at its
  // limit answers 0.
  EXPECT_EQ(sw::Add(w, sw::IN_AIR, 1), 0);
  EXPECT_EQ(sw::Add(w, sw::OUT, -1), 0);
  EXPECT_EQ(sw::Add(w, sw::DAMAGED, 3), 0);
  // The whole word is compared because a carry out of the full in-air count would show up in the
  // out count, and a borrow below zero would eat into the damaged count.
  EXPECT_EQ(w, 0xF0Fu << 4);
  // Twenty asked for on an empty counter: 15 fit, and 15 is reported.
  EXPECT_EQ(sw::Add(w, sw::OUT, 20), 15);
  EXPECT_EQ(sw::Get(w, sw::OUT), 15);
  EXPECT_EQ(sw::Get(w, sw::IN_AIR), 15);
  EXPECT_EQ(sw::Get(w, sw::DAMAGED), 15);
  EXPECT_EQ(sw::Add(w, sw::IN_AIR, -4), -4);
  EXPECT_EQ(sw::Get(w, sw::IN_AIR), 11);
}

// ---- Waypoint actions ----

TEST_F(MapActionsTest, APatrolLoopsBackToItsStartForAnHourThenTurnsHome) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  const std::vector<InfoWaypoint*> common = Common(p);
  ASSERT_GE(common.size(), 4u);
  InfoWaypoint& start = *common[0];
  InfoWaypoint& end = *common[2];
  // The waypoint behind the patrol's end carries the time at which the patrol is over, so the
  // route must go on past the end.
  InfoWaypoint* after = PackageWaypoint(static_cast<ULong>(end.next));
  ASSERT_NE(after, nullptr);
  start.uid.SetValue(WP_PATROL_START);
  end.uid.SetValue(WP_PATROL_END);
  // An unset time means that the patrol has not yet come round once. The first action at the end
  // waypoint fills in the current time plus 3600 s.
  SetWaypointTime(*after, EXPR_UNSET);
  InfoAirGrp& f = Flight(p, 0);
  SetMapState(f, map_state::AUTO_FOLLOWWP);
  const SLong first = Campaign::CurrentTime;

  // The action moves the route on, so the flight is put back on the end waypoint before each pass.
  f.route = end.UID();
  MapWaypointAction(0, 0);
  EXPECT_EQ(static_cast<ULong>(f.route), start.UID());
  EXPECT_EQ(WaypointTime(*after), first + 3600);
  EXPECT_EQ(MapState(f), map_state::AUTO_FOLLOWWP);

  // One second short of the hour still loops. The stored time is kept from the first pass, not
  // pushed on by another hour.
  Campaign::CurrentTime = first + 3599;
  f.route = end.UID();
  MapWaypointAction(0, 0);
  EXPECT_EQ(static_cast<ULong>(f.route), start.UID());

  // The limit itself counts as over: at exactly 3600 s the flight leaves the loop and turns home.
  Campaign::CurrentTime = first + 3600;
  f.route = end.UID();
  MapWaypointAction(0, 0);
  EXPECT_EQ(static_cast<ULong>(f.route), Waypoint::FindInRoute(end.UID(), 0, 0));
  EXPECT_EQ(MapState(f), map_state::AUTO_MAPHOMEWARD);
  EXPECT_EQ(p.squads.Entry(0).status, 19);
}

TEST_F(MapActionsTest, ABf109EscortBreaksOffToDispersalAndKeepsFollowingItsUnit) {
  // The third squad, given with -1, comes out as a second squad of the same fighter unit, which
  // the assertion on its squadNum confirms. The test needs two squads of one unit to tell the two
  // kinds of leader apart.
  Package& p =
      Make(0, 12, {{kBomberGruppe, 9, 12}, {kFighterGruppe, 9, 24}, {kFighterGruppe, -1, 24}});
  ASSERT_EQ(p.squads.Count(), 3);
  const VehicleInit* fighter = UnitType(Node_Data[kFighterGruppe]);
  ASSERT_NE(fighter, nullptr);
  ASSERT_EQ(fighter->SideStatbin(), 6);
  ASSERT_EQ(p.squads.Entry(2).squadNum, kFighterGruppe);
  InfoAirGrp& first = Flight(p, 1);
  InfoAirGrp& second = Flight(p, 2);
  // Builds a chain: squad 1 follows the bombers of squad 0, and squad 2 follows squad 1 of its own
  // unit.
  first.leader.SetValue(p.squads.Entry(0).leader);
  second.leader.SetValue(p.squads.Entry(1).leader);
  const std::vector<InfoWaypoint*> common = Common(p);
  ASSERT_GE(common.size(), 3u);
  InfoWaypoint& breakOff = *common[1];
  breakOff.uid.SetValue(WP_109_BREAK_OFF);
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  // Without a dispersal landmark in the route the flights would have nowhere to break off to, and
  // the checks in the loop would mean nothing.
  ASSERT_NE(marks.dispersal, 0u);

  // Squad 1 breaks off first, so squad 2 acts while its leader is already homeward and has to keep
  // it all the same.
  for (int s : {1, 2}) {
    InfoAirGrp& f = Flight(p, s);
    SetMapState(f, map_state::AUTO_FOLLOWWP);
    f.route = breakOff.UID();
    MapWaypointAction(0, s);
    const PackageSquad& q = p.squads.Entry(s);
    EXPECT_EQ(MapState(f), map_state::AUTO_MAPHOMEWARD) << s;
    EXPECT_EQ(q.status, 19) << s;
    EXPECT_NE(q.options & 0x80, 0) << s;
    const InfoWaypoint* to = PackageWaypoint(static_cast<ULong>(f.route));
    ASSERT_NE(to, nullptr) << s;
    EXPECT_TRUE(WaypointKind(*to) == WP_FIGHTER_DISPERSAL ||
                WaypointKind(*to) == WP_BOMBER_DISPERSAL)
        << s;
  }
  // The first Staffel escorted the bombers: it lets them go. The second follows its own unit on.
  EXPECT_EQ(first.leader.Value(), EXPR_UNSET);
  // A leader from the same unit survives the break-off, so the formation search still finds squad
  // 1 for squad 2.
  EXPECT_EQ(second.leader.Value(), p.squads.Entry(1).leader);
  EXPECT_EQ(FindFormationLeader(0, 2), &first);
}

TEST_F(MapActionsTest, ADetectedRaidAtItsRendezvousGetsOneResponse) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  p.ResizeRaids();
  InfoAirGrp& f = Flight(p, 0);
  SetMapState(f, map_state::AUTO_FOLLOWWP);
  InfoWaypoint* rendezvous = OfKind(p, WP_BOMBER_RENDEZVOUS);
  ASSERT_NE(rendezvous, nullptr);
  // The detection is set by hand, so the response does not hang on any earlier sighting.
  p.squads.Entries()[0].aircraft |= sw::DETECTED;
  // The second pass sets the flight on the same rendezvous again. The recorded calls must still
  // number one, so reaching the waypoint twice does not raise a second response.
  for (int n = 0; n < 2; ++n) {
    f.route = rendezvous->UID();
    MapWaypointAction(0, 0);
  }
  EXPECT_EQ(p.squads.Entry(0).status, 15);
  EXPECT_EQ(p.status, 15);
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::RAF_RESPOND_TO_RAID).size(), 1u);
  EXPECT_NE(p.raids[0].response[1] & 1, 0);
}

TEST_F(MapActionsTest, AWaitingPatrolIsVectoredOntoTheRaid) {
  Package& raid = Make(0, 12, {{kBomberGruppe, 9, 12}});
  // The raid's own squad has status 16 as well, yet the first call below finds nobody to send:
  // that status on the raider does not make it a patrol.
  raid.squads.Entries()[0].status = 16;
  EXPECT_FALSE(VectorPatrolToRaid(campaigntest::kPlanTarget, raid.squads.Entry(0).leader, 0, 0));
  Package& patrol = Make(1, 0, {{84, 12, 0}});
  patrol.status = 16;
  ASSERT_TRUE(VectorPatrolToRaid(campaigntest::kPlanTarget, raid.squads.Entry(0).leader, 0, 0));
  EXPECT_EQ(patrol.status, 17);
  // The raid's leader is entered both as a target of the package and as the target of its flight;
  // the two must agree.
  EXPECT_EQ(patrol.targets[1].uid, raid.squads.Entry(0).leader);
  EXPECT_EQ(patrol.squads.Entry(0).status, 17);
  EXPECT_EQ(MapState(Flight(patrol, 0)), map_state::AUTO_PRECOMBAT);
  EXPECT_EQ(Flight(patrol, 0).target.Value(), raid.squads.Entry(0).leader);
}

// ---- Bombing ----

struct WeatherCase {
  int skill;
  // A third of the skill is added to the pressure and the sum is held against 1010: 0 + 1000 turns
  // back, while 90 / 3 + 990 = 1020 goes on to bomb.
  float pressure;
  // Height matters apart from pressure: at 150000 cm even an unskilled unit bombs at 1000 mb.
  SLong height;
  int role;
  SLong result;  // 0: bombed (light, medium or heavy)
};
void PrintTo(const WeatherCase& c, std::ostream* os) {
  *os << "skill " << c.skill << ", " << c.pressure << " mb, " << c.height << " cm, role " << c.role;
}

class MapBombTest : public campaigntest::MapFlightBase,
                    public ::testing::WithParamInterface<WeatherCase> {};

TEST_P(MapBombTest, LowPressureTurnsBackAllButTheSkilled) {
  const WeatherCase& c = GetParam();
  Package& p = Make(0, 12, {{kBomberGruppe, 9, c.role}});
  // The diary entry has to exist before the bombing, since the result is read back through the
  // squad's diaryLink.
  SquadDiary::AddPackage(Campaign_Packages, 0);
  const PackageSquad& q = p.squads.Entry(0);
  ASSERT_NE(q.diaryLink, -1);
  Node_Data[kBomberGruppe]->skill = static_cast<UByte>(c.skill);
  MapWeather::Set(MapWeather::PRESSURE, c.pressure);
  InfoAirGrp& f = Flight(p, 0);
  f.World.Y = c.height;
  SetMapState(f, map_state::AUTO_BOMB);
  // Taken just before the attack, so that damage the target already carries does not count as the
  // bombers' work.
  const int before = Node(campaigntest::kPlanTarget).damage;
  MapBomb(0, 0);
  const RaidGroup* g = SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(q.diaryLink));
  ASSERT_NE(g, nullptr);
  if (c.result == 0) {
    EXPECT_GE(g->result, RESULT_LIGHT);
    EXPECT_LE(g->result, RESULT_HEAVY);
    EXPECT_GT(Node(campaigntest::kPlanTarget).damage, before);
  } else {
    // Covers both outcomes without bombs, turned back and reconnaissance: the diary tells them
    // apart, but neither may touch the target.
    EXPECT_EQ(g->result, c.result);
    EXPECT_EQ(Node(campaigntest::kPlanTarget).damage, before);
  }
  // Bombed or not, the flight is sent home, so a raid turned back by weather does not linger over
  // the target.
  EXPECT_EQ(q.status, 19);
  EXPECT_EQ(MapState(f), map_state::AUTO_MAPHOMEWARD);
}

INSTANTIATE_TEST_SUITE_P(
    Weather, MapBombTest,
    ::testing::Values(WeatherCase{0, 1000.0f, 300000, 12, RESULT_NOT_ATTACKED},
                      WeatherCase{30, 1000.0f, 300000, 12, 0},  // 10 + 1000 is not below 1010
                      WeatherCase{90, 990.0f, 300000, 12, 0},   // skilled: 30 + 990
                      WeatherCase{0, 1000.0f, 150000, 12, 0},   // under the cloud at 1.5 km
                      WeatherCase{0, 1013.0f, 300000, 12, 0},
                      WeatherCase{0, 1000.0f, 300000, 10, RESULT_RECONNAISSANCE}));

TEST_F(MapActionsTest, BombDamageGrowsWithTheRootOfTheBombers) {
  const VehicleInit* type = Vehicle_Manager.FindPlaneBySideStatbin(7, nullptr);
  ASSERT_NE(type, nullptr);
  ItemInfoRecord* target = nullptr;
  // Takes the first item that is no airfield, convoy or production node and has a uid below
  // 0x4000.
  for (ItemInfoRecord& r : Node_Data.items) {
    if ((r.flags & (NODE_AIRFIELD | NODE_CONVOY | NODE_PRODUCTION)) == 0 && r.uid < 0x4000) {
      target = &r;
      break;
    }
  }
  ASSERT_NE(target, nullptr);
  // Starting from zero, the stored damage must equal what the call returns for this one attack: 6
  // levels, and the mark makes it 7.
  target->damage = 0;
  Node_Data.showTrue = true;
  // 1.0 x sqrt(45) = 6.7: six levels, marked as damaged since last counted.
  EXPECT_EQ(MapBombDamage(static_cast<UWord>(target->uid), 9, type->TypeIndex(), 0), 7);
  EXPECT_EQ(target->damage, 7);
  // The root does not apply to this uid: the same nine bombers give a flat 50.
  EXPECT_EQ(MapBombDamage(0x3FFE, 9, type->TypeIndex(), 0), 50);
}

// ---- Landing and rearming ----

TEST_F(MapActionsTest, ALandedSquadIsReleasedOnlyOnceItsTurnaroundIsOver) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  Package& other = Make(1, 0, {{84, 12, 0}});
  const UWord leader = p.squads.Entry(0).leader;
  // The other package aims at this squad by its leader's uid, which stops being a usable target
  // once the squad is released.
  other.targets[1].Set(leader);
  InfoAirGrp& f = Flight(p, 0);
  SetMapState(f, map_state::AUTO_LANDING);
  f.World.Y = 50000;
  PackageSquad& q = p.squads.Entries()[0];
  // With this leg time and height the landing is complete 120 s later; one second earlier the call
  // must leave the state alone.
  q.legTime = Campaign::CurrentTime;
  const SLong landed = Campaign::CurrentTime + 120;
  Campaign::CurrentTime = landed - 1;
  MapLanding(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_LANDING);
  Campaign::CurrentTime = landed;
  MapLanding(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_MAPREARM);
  EXPECT_EQ(f.World.Y, 0);
  EXPECT_EQ(q.status, 22);
  EXPECT_EQ(p.status, 22);
  // From here legTime holds the moment the squad is ready again, 900 s after touchdown, and
  // MapRearm waits for it.
  EXPECT_EQ(q.legTime, landed + 900);

  Campaign::CurrentTime = landed + 899;
  MapRearm(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_MAPREARM);
  EXPECT_EQ(q.status, 22);
  Campaign::CurrentTime = landed + 900;
  MapRearm(0, 0);
  // The package finishes along with its only squad.
  EXPECT_EQ(p.squads.Entry(0).status, PACKAGE_FINISHED);
  EXPECT_EQ(p.status, PACKAGE_FINISHED);
  // The release rewrites the other package's target from the squad's leader to the raid's code, so
  // that it does not go on pointing at a finished squad.
  EXPECT_EQ(other.targets[1].uid, PackageList::RaidCode(0, p.RaidOfSquad(0)));
}

// ---- Bookings ----

struct ReturnCase {
  int serviceable;
  // Only bits from 8 up may be set: the test keeps the low byte of the squad's own word and puts
  // this in place of the rest.
  ULong word;
  int serviceableAfter;
  int repairShort;
  int repairLong;
};
void PrintTo(const ReturnCase& c, std::ostream* os) {
  *os << c.serviceable << " serviceable, word " << std::hex << c.word;
}

class BookReturnTest : public campaigntest::MapFlightBase,
                       public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(BookReturnTest, TheUnitKeepsWhatCameBackAndNeverGoesBelowNothing) {
  const ReturnCase& c = GetParam();
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  PackageSquad& q = p.squads.Entries()[0];
  Squadron& unit = *Node_Data[kBomberGruppe];
  unit.serviceable = static_cast<UByte>(c.serviceable);
  unit.repairShort = 0;
  unit.repairLong = 0;
  // One pilot against a possible loss of two crews shows that the count stops at zero instead of
  // wrapping round in an unsigned field.
  unit.pilots = 1;
  unit.aircrewLost = 0;
  q.aircraft = (q.aircraft & 0xFFu) | c.word;
  BookSquadReturn(q, 0);
  EXPECT_EQ(unit.serviceable, c.serviceableAfter);
  EXPECT_EQ(unit.repairShort, c.repairShort);
  EXPECT_EQ(unit.repairLong, c.repairLong);
  EXPECT_EQ(unit.pilots, sw::Get(c.word, sw::CREW_LOST) > 0 ? 0 : 1);
  // The crews lost are counted in full even where the pilots ran out: 2 lost with 1 pilot leaves 0
  // pilots and 2 in aircrewLost.
  EXPECT_EQ(unit.aircrewLost, sw::Get(c.word, sw::CREW_LOST));
}

// The first case takes 2 out and 3 damaged from 10. In the second, 3 - 2 leaves a single aircraft
// for short repair and none for long. The fourth has nothing serviceable but still loses two
// crews, and the last, an empty word, must leave the unit as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookReturnTest,
    ::testing::Values(
        // out 2, damaged 3, home damaged 1: 10 - 5 left.
        ReturnCase{10, (2u << 8) | (3u << 12) | (1u << 16), 5, 3, 1},
        // 3 serviceable cannot lose 5: the damaged are what is left beside the 2 out.
        ReturnCase{3, (2u << 8) | (3u << 12) | (1u << 16), 0, 1, 0},
        // Fewer than the out: all out, none damaged.
        ReturnCase{1, (2u << 8) | (3u << 12), 0, 0, 0},
        ReturnCase{0, (4u << 8) | (2u << 24), 0, 0, 0}, ReturnCase{6, 0, 6, 0, 0}));

TEST_F(MapActionsTest, AnRAFSquadronsReturnFreesItsPlacesAndOwesItsWriteOffs) {
  Package& p = Make(0, 0, {{84, 12, 0}});
  PackageSquad& q = p.squads.Entries()[0];
  Squadron& unit = *Node_Data[84];
  // The squadron already holds a place mark once its package is made. Handing that same mark to
  // the booking is what clears it.
  const UWord mask = unit.groundedMark;
  ASSERT_NE(mask, 0);
  unit.serviceable = 12;
  // Three out, of which one came home damaged and two were written off, so none was lost outright.
  // The rise of 2 in the LOST counter can then come only from the write-offs.
  q.aircraft = (q.aircraft & 0xFFu) | Nibbles(3, 0, 1, 2, 0);
  const int index = WarStats::IndexOfType(unit.aircraftType);
  const int lost = WarStats::Counter(index, war_stats::LOST);
  const int damaged = WarStats::Counter(index, war_stats::DAMAGED);
  BookSquadReturn(q, mask);
  EXPECT_EQ(unit.groundedMark, 0);
  // The three out leave 12 - 3 = 9; those home damaged or written off are already among them and
  // are not taken off twice.
  EXPECT_EQ(unit.serviceable, 9);
  EXPECT_EQ(WarStats::Counter(index, war_stats::LOST), lost + 2);
  EXPECT_EQ(WarStats::Counter(index, war_stats::DAMAGED), damaged + 1);
}

TEST_F(MapActionsTest, TheDiarysLossesAreSpreadOverTheStaffelnAlikeEachTime) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}, {kBomberGruppe, -1, 12}});
  ASSERT_EQ(p.squads.Count(), 2);
  SquadDiary::AddPackage(Campaign_Packages, 0);
  const SLong ref = p.squads.Entry(0).diaryLink;
  SquadronBase* entry = SquadDiary::SquadOfRef(ref);
  ASSERT_NE(entry, nullptr);
  const VehicleInit* type = UnitType(Node_Data[kBomberGruppe]);
  ASSERT_NE(type, nullptr);
  ASSERT_TRUE(type->IsPlane());
  const int crew = static_cast<const SimplePlaneInit*>(type)->NumPilots();
  entry->numlosses = 3;
  entry->numacdamaged = 2;
  // The diary counts men while the aircraft word counts crews, so two crews are entered as twice
  // the crew size. The floor of 1 keeps the figure above zero for a type that reports no pilots.
  entry->numpilotslost = static_cast<UByte>(2 * std::max(crew, 1));
  entry->leaderLost = 1;

  std::vector<ULong> start;
  // The words are saved because the distribution changes them in place.
  for (const PackageSquad& q : p.squads.Entries()) start.push_back(q.aircraft);
  const auto run = [&]() {
    // A repeat needs both the old words and a reset random source. With either left out, the
    // second run would start from different ground and could not be compared with the first.
    for (std::size_t n = 0; n < start.size(); ++n) p.squads.Entries()[n].aircraft = start[n];
    Math_Lib.ResetForTests();
    DistributePackageDamage(p);
    std::vector<ULong> words;
    for (const PackageSquad& q : p.squads.Entries()) words.push_back(q.aircraft);
    return words;
  };
  const std::vector<ULong> first = run();
  EXPECT_EQ(run(), first);

  // Only sums over the squads are checked, since the draws decide which squad bears which loss.
  SLong out = 0, damaged = 0, home = 0, off = 0, crewLost = 0, inAir = 0, inAirBefore = 0;
  for (std::size_t n = 0; n < first.size(); ++n) {
    out += sw::Get(first[n], sw::OUT);
    damaged += sw::Get(first[n], sw::DAMAGED);
    home += sw::Get(first[n], sw::OUT_DAMAGED);
    off += sw::Get(first[n], sw::WRITTEN_OFF);
    crewLost += sw::Get(first[n], sw::CREW_LOST);
    inAir += sw::Get(first[n], sw::IN_AIR);
    inAirBefore += sw::Get(start[n], sw::IN_AIR);
  }
  // Three lost outright; two damaged, each either still flying or forced out damaged.
  EXPECT_EQ(out - home - off, 3);
  // The out count includes aircraft forced out damaged or written off. If one of the two damaged
  // is forced out, out is 4 and home 1, which still leaves 3 lost outright and 2 damaged.
  EXPECT_EQ(damaged + home + off, 2);
  // An aircraft that goes out leaves the air; one merely damaged goes on flying and stays in that
  // count.
  EXPECT_EQ(inAir, inAirBefore - out);
  EXPECT_EQ(crewLost, 2);
  // The lost leader is charged to the first squad, not drawn among the squads.
  EXPECT_NE(first[0] & sw::LEADER_LOST, 0u);
}

}  // namespace
