// Kill, loss and damage accounting in the squadron diary: the entries are made from packages as
// the campaign makes them; the aircraft are described as the 3D world's hooks describe them.

#include "campaign/diary_accounting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "core/error_reporter.h"
#include "world/flight_model_record.h"

namespace dacct_test {

constexpr UByte kRafUnit = 64;
constexpr UByte kGruppe = 160;
constexpr int kRaf = 1;
constexpr int kLw = 2;

// The aircraft of a case: a description and a flight model of its own.
struct TestAircraft {
  // The description the diary code gets through DescribeTest. The tests change its fields between
  // calls, and each lookup copies its current state.
  DiaryAircraft d;
  std::unique_ptr<Model> model = std::make_unique<Model>();
  // The damage byte handed to TrackDamage by address. Its level from 0 to 3 sits in bits 4 and 5,
  // so level 1 reads 0x10.
  UByte damage = 0;
};

// Maps the address given to TrackDamage to its aircraft. The pointers do not own anything, so the
// map must be emptied before the aircraft are freed.
std::map<const void*, TestAircraft*>& Registry() {
  static std::map<const void*, TestAircraft*> r;
  return r;
}

// An address that was never registered yields a default description instead of an error. The
// ground item test depends on this, since its building is a plain int.
DiaryAircraft DescribeTest(const void* p) {
  auto it = Registry().find(p);
  return it == Registry().end() ? DiaryAircraft{} : it->second->d;
}

// Add is given 0x1200 plus the present count, so successive squads of one package get different
// numbers. The aircraft count goes into two adjacent groups of four bits: 9 becomes 0x99 and 12
// becomes 0xCC. A count above 15 would run into the neighbouring group.
PackageSquad& AddSquadTo(Package& p, UByte unit, UByte role, SByte target, ULong aircraft) {
  PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + p.squads.Count()));
  e.squadNum = unit;
  e.role = role;
  e.target = target;
  e.aircraft = aircraft | aircraft << 4;
  return e;
}

// Each test starts from one Luftwaffe entry of 9 aircraft and one RAF entry of 12, reached through
// lwRef_ and rafRef_. The aircraft in a test are made separately by Aircraft() and tied to an
// entry only by the ref in their description.
class DiaryAccountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Campaign::Date = Campaign::kFirstDay;
    Campaign::CurrentTime = 36000;
    diary_accounting::SetDescribe(&DescribeTest);
    // A raid of one 9-aircraft Staffel on target 0 and an RAF squadron of 12 sent after it.
    Package& raid = Campaign_Packages.pack[1];
    raid.duty = 8;
    raid.targets[0].uid = 0x2101;
    AddSquadTo(raid, kGruppe, 8, 0, 9);
    SquadDiary::AddPackage(Campaign_Packages, 1);
    // The link is read only after AddPackage, which makes the diary entry it refers to. The squad
    // itself has to be in the package before that call.
    lwRef_ = raid.squads.Entry(0).diaryLink;
    Package& f = Campaign_Packages.pack[2];
    f.duty = 1;
    AddSquadTo(f, kRafUnit, 1, 0, 12);
    SquadDiary::AddPackage(Campaign_Packages, 2);
    rafRef_ = f.squads.Entry(0).diaryLink;
  }
  // Runs before the fixture is destroyed, so the registry lets go of its pointers while owned_
  // still holds the aircraft.
  void TearDown() override { Registry().clear(); }

  // Makes and registers an aircraft. Each one has its own heap allocation because its address
  // serves as id and registry key, and references returned earlier must survive the growth of
  // owned_. The kill class is 1 unless a test changes it, which is why kills are later looked for
  // in kills[1].
  TestAircraft& Aircraft(SLong ref, int side, int crew, int places = 0) {
    auto a = std::make_unique<TestAircraft>();
    a->d.id = a.get();
    a->d.isAircraft = true;
    a->d.mobile = true;
    a->d.ref = ref;
    a->d.side = side;
    a->d.crew = crew;
    a->d.crewPlaces = places;
    a->d.model = a->model.get();
    a->d.killClass = 1;
    Registry()[a.get()] = a.get();
    owned_.push_back(std::move(a));
    return *owned_.back();
  }
  // The 3D world's sequence for a hit: the damage tracked, the new level applied, processed.
  static int Hit(TestAircraft& a, UByte level) {
    // Tracking has to come before the byte changes, because processing books a change of level.
    // The return value is the number of hits still waiting, 0 once the aircraft is released.
    diary_accounting::TrackDamage(&a, &a.damage);
    // Only the two level bits are replaced and the rest of the byte is kept: level 2 on 0x10 gives
    // 0x20.
    a.damage = static_cast<UByte>((a.damage & ~0x30) | level << 4);
    return diary_accounting::ProcessDamage();
  }
  // Dereferences the lookup unchecked, so the ref must belong to an existing entry.
  static SquadronBase& E(SLong ref) { return *SquadDiary::SquadOfRef(ref); }

  SLong lwRef_ = -1;
  SLong rafRef_ = -1;
  std::vector<std::unique_ptr<TestAircraft>> owned_;
};

TEST_F(DiaryAccountingTest, AnAircraftHitTwiceIsProcessedTwiceThenReleased) {
  TestAircraft& a = Aircraft(lwRef_, kLw, 5);
  diary_accounting::TrackDamage(&a, &a.damage);
  diary_accounting::TrackDamage(&a, &a.damage);
  EXPECT_EQ(SquadDiary::hitCount, 2);
  a.damage = 0x10;
  // Two hits were tracked, so the first pass leaves one outstanding and the aircraft stays
  // tracked. The second pass brings the count to 0 and clears trackedAC.
  EXPECT_EQ(diary_accounting::ProcessDamage(), 1);
  EXPECT_EQ(SquadDiary::trackedAC, &a);
  EXPECT_EQ(diary_accounting::ProcessDamage(), 0);
  EXPECT_EQ(SquadDiary::trackedAC, nullptr);
  // Damaged once, not twice: the second pass saw no change of level.
  EXPECT_EQ(E(lwRef_).numacdamaged, 1);
}

TEST_F(DiaryAccountingTest, AHitOnAGroundItemDoesNotKeepTheNextAircraftTracked) {
  // A building is hit and its hit processed: nothing tracked, nothing left to process.
  UByte buildingDamage = 0;
  int building = 0;
  diary_accounting::TrackDamage(&building, &buildingDamage);
  EXPECT_EQ(SquadDiary::trackedAC, nullptr);
  EXPECT_EQ(diary_accounting::ProcessDamage(), 0);
  EXPECT_EQ(SquadDiary::hitCount, 0);
  // The next aircraft hit once is released after its one processing.
  TestAircraft& a = Aircraft(lwRef_, kLw, 5);
  // A result of 0 shows that the building left no count behind. With one left over, this aircraft
  // would still be tracked after its only hit.
  EXPECT_EQ(Hit(a, 1), 0);
  EXPECT_EQ(SquadDiary::trackedAC, nullptr);
  // A landing afterwards raises no damage byte of an aircraft no longer tracked.
  diary_accounting::RaiseTrackedDamage(3);
  EXPECT_EQ(a.damage, 0x10);
}

TEST_F(DiaryAccountingTest, ABomberDamagedThenDestroyedMovesFromDamagedToLost) {
  TestAircraft& a = Aircraft(lwRef_, kLw, 5, 5);
  EXPECT_EQ(E(lwRef_).numacdamaged, 0);
  Hit(a, 1);
  EXPECT_EQ(E(lwRef_).numacdamaged, 1);
  EXPECT_EQ(E(lwRef_).numlosses, 0);
  a.model->donekillprocess = 1;
  Hit(a, 2);
  // The aircraft leaves the damaged count as it enters the losses, so it is not counted in both.
  EXPECT_EQ(E(lwRef_).numacdamaged, 0);
  EXPECT_EQ(E(lwRef_).numlosses, 1);
  // Further hits on the wreck count the loss once.
  Hit(a, 3);
  EXPECT_EQ(E(lwRef_).numlosses, 1);
  EXPECT_EQ(E(lwRef_).numpilotslost, 5);
}

// Pilots lost by how the crew left: crew of the type, crew places of the shape, chutes that
// failed among those who bailed out (or -1: the crew stayed aboard).
struct PilotCase {
  const char* name;
  int crew;
  int places;
  int bailed;  // -1: nobody bailed out
  // The first this many bail-outs get a failed chute, the others a working one.
  int failed;
  int lost;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const PilotCase& c, std::ostream* os) {
  *os << c.name;
}

class DiaryPilotsTest : public DiaryAccountingTest,
                        public ::testing::WithParamInterface<PilotCase> {};

// Plays the bail-outs one by one, then books the aircraft as killed and compares the pilots lost.
// The aircraft itself counts as one loss in every case, whatever became of its crew.
TEST_P(DiaryPilotsTest, PilotsLostFollowTheCrewAndTheirParachutes) {
  const PilotCase& c = GetParam();
  TestAircraft& a = Aircraft(lwRef_, kLw, c.crew, c.places);
  // With -1 the loop is skipped and ejected stays false, so the crew counts as aboard and the
  // fighter case loses its one pilot.
  if (c.bailed >= 0) {
    for (int n = 0; n < c.bailed; ++n) {
      // The chute state is set before each CountBailOut call, which counts that man with it. With
      // 5 out and 2 failed the states run 0, 0, 1, 1, 1 and two pilots are lost.
      a.model->Chute = n < c.failed ? 0 : 1;
      diary_accounting::CountBailOut(1, a.d);
    }
    a.d.ejected = true;
  }
  a.model->donekillprocess = 1;
  diary_accounting::AddKilled(a.d);
  EXPECT_EQ(E(lwRef_).numpilotslost, c.lost);
  EXPECT_EQ(E(lwRef_).numlosses, 1);
}

// In the third case five men are safe but the shape has one place, and the count must stay at 0
// rather than drop below it. In the fourth only 3 of 5 are out, so no pilots are booked although
// all three chutes failed. In the last, four failed chutes are capped at the crew of 2. The names
// may contain spaces because they are not used as test names.
INSTANTIATE_TEST_SUITE_P(
    Crews, DiaryPilotsTest,
    ::testing::Values(PilotCase{"bomber all out two chutes failed", 5, 5, 5, 2, 2},
                      PilotCase{"fighter lost with its pilot aboard", 1, 0, -1, 0, 1},
                      PilotCase{"bomber shape seats fewer than are safe", 5, 1, 5, 0, 0},
                      PilotCase{"crew not all out yet books no pilots", 5, 5, 3, 3, 0},
                      PilotCase{"more bail-outs than crew are capped", 2, 2, 4, 4, 2}));

TEST_F(DiaryAccountingTest, CountBailOutCapsAtTheCrewAndMarksAllOut) {
  TestAircraft& a = Aircraft(lwRef_, kLw, 2);
  // A first argument of 0 counts nobody. The three calls with 1 below then stop at the crew of 2
  // and set baioutsdone.
  diary_accounting::CountBailOut(0, a.d);
  EXPECT_EQ(a.model->numbailouts, 0);
  for (int n = 0; n < 3; ++n) diary_accounting::CountBailOut(1, a.d);
  EXPECT_EQ(a.model->numbailouts, 2);
  EXPECT_EQ(a.model->baioutsdone, 1);
}

TEST_F(DiaryAccountingTest, TwoPlayerKillsCountOnTheEntryAndThePlayersText) {
  TestAircraft& player = Aircraft(rafRef_, kRaf, 1);
  player.d.isPlayer = true;
  // The player's text has to exist before the kills, as each kill is counted both there and on the
  // squadron's entry.
  ASSERT_NE(SquadDiary::AddPlayerEntry(rafRef_), nullptr);
  TestAircraft& v1 = Aircraft(lwRef_, kLw, 5);
  TestAircraft& v2 = Aircraft(lwRef_, kLw, 5);
  diary_accounting::AddKill(player.d, v1.d);
  diary_accounting::AddKill(player.d, v2.d);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->kills[1], 2);
  EXPECT_EQ(SquadDiary::FindTextOfSquad(rafRef_)->kills[1], 2);
  // Same side, or a hitter without an entry: nothing.
  TestAircraft& friendly = Aircraft(rafRef_, kRaf, 1);
  diary_accounting::AddKill(player.d, friendly.d);
  TestAircraft& unbooked = Aircraft(-1, kLw, 5);
  // The hitter's ref of -1 leads to no entry, so this kill is dropped even though the sides
  // differ.
  diary_accounting::AddKill(unbooked.d, player.d);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->kills[1], 2);
}

TEST_F(DiaryAccountingTest, KillClassesPastTheArraysAreSkipped) {
  TestAircraft& lw = Aircraft(lwRef_, kLw, 5);
  TestAircraft& raf = Aircraft(rafRef_, kRaf, 1);
  // Class 6 is the first index past a Luftwaffe entry's kills, which run from 0 to 5, yet it is
  // the last valid one for an RAF entry, whose kills run from 0 to 6.
  raf.d.killClass = 6;
  diary_accounting::AddKill(lw.d, raf.d);  // class 6: past a Luftwaffe entry's six
  lw.d.killClass = 7;
  diary_accounting::AddKill(raf.d, lw.d);  // class 7: past an RAF entry's seven
  // Every slot is checked, so a skipped kill that landed in another class would show up too.
  for (UByte k : SquadDiary::LWOfRef(lwRef_)->kills) EXPECT_EQ(k, 0);
  for (UByte k : SquadDiary::RAFOfRef(rafRef_)->kills) EXPECT_EQ(k, 0);
  lw.d.killClass = 6;
  // The same class 6 that was refused for the Luftwaffe hitter is counted here, which fixes the
  // upper edge of the RAF array.
  diary_accounting::AddKill(raf.d, lw.d);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->kills[6], 1);
}

TEST_F(DiaryAccountingTest, AStaffelWipedOutSetsItsRaidGroupsResult) {
  std::vector<TestAircraft*> staffel;
  for (int n = 0; n < 9; ++n) staffel.push_back(&Aircraft(lwRef_, kLw, 4));
  const int g = SquadDiary::RaidGroupOf(lwRef_);
  for (int n = 0; n < 8; ++n) {
    staffel[static_cast<std::size_t>(n)]->model->donekillprocess = 1;
    diary_accounting::AddKilled(staffel[static_cast<std::size_t>(n)]->d);
  }
  // Eight of the nine launched are lost and the result is still 0. Only the ninth loss makes it a
  // wipe-out and sets 6.
  EXPECT_EQ(SquadDiary::data.raidGroups.At(g)->result, 0);
  staffel[8]->model->donekillprocess = 1;
  diary_accounting::AddKilled(staffel[8]->d);
  EXPECT_EQ(SquadDiary::data.raidGroups.At(g)->result, 6);
  // Losses never pass what was launched.
  EXPECT_EQ(E(lwRef_).numlosses, 9);
}

TEST_F(DiaryAccountingTest, AStaffelWipedOutAfterHittingItsTargetGetsSeven) {
  TestAircraft& bomber = Aircraft(lwRef_, kLw, 4);
  DiaryAircraft target;
  target.groupUID = 0x2101;
  const UByte light = 20;
  // The target's group UID equals the raid's first target, so the hit is noted as 9. That earlier
  // result is what makes the wipe-out below end in 7 instead of 6.
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, target, &light), 9);
  for (int n = 0; n < 9; ++n) {
    TestAircraft& a = Aircraft(lwRef_, kLw, 4);
    a.model->donekillprocess = 1;
    diary_accounting::AddKilled(a.d);
  }
  EXPECT_EQ(SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(lwRef_))->result, 7);
}

TEST_F(DiaryAccountingTest, BombingResultsRiseFromHitToDestroyed) {
  TestAircraft& bomber = Aircraft(lwRef_, kLw, 4);
  DiaryAircraft target;
  target.groupUID = 0x2101;
  DiaryAircraft other;
  other.groupUID = 0x2999;
  // 49 and 50 lie on either side of the step between a result of 9 and one of 10.
  const UByte light = 49;
  const UByte heavy = 50;
  RaidGroup& g = *SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(lwRef_));
  // Group 0x2999 is not the raid's target, so even heavy damage returns 0 and leaves the raid
  // group's result alone.
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, other, &heavy), 0);
  EXPECT_EQ(g.result, 0);
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, target, &light), 9);
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, target, &heavy), 10);
  // A null damage pointer stands for a destroyed target and gives the highest result, 11.
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, target, nullptr), 11);
  // The return value describes this bombing alone, 9 again, while the raid group keeps the best
  // result so far, 11.
  EXPECT_EQ(diary_accounting::NoteBombing(bomber.d, target, &light), 9);
  EXPECT_EQ(g.result, 11);
}

TEST_F(DiaryAccountingTest, TheLeadersLossIsKeptOverLaterLosses) {
  TestAircraft& leader = Aircraft(rafRef_, kRaf, 1);
  leader.d.isLeader = true;
  TestAircraft& wingman = Aircraft(rafRef_, kRaf, 1);
  diary_accounting::AddKilled(wingman.d);
  // An ordinary loss writes 3 and the leader's loss writes 1. The leader's replaces the earlier 3,
  // but a later 3 does not replace the 1.
  EXPECT_EQ(E(rafRef_).leaderLost, 3);
  diary_accounting::AddKilled(leader.d);
  EXPECT_EQ(E(rafRef_).leaderLost, 1);
  diary_accounting::AddKilled(wingman.d);
  EXPECT_EQ(E(rafRef_).leaderLost, 1);
}

TEST_F(DiaryAccountingTest, ThePlayersEntryTakesHisDamageAndOutcome) {
  TestAircraft& player = Aircraft(rafRef_, kRaf, 1);
  ASSERT_NE(SquadDiary::AddPlayerEntry(rafRef_), nullptr);
  diary_accounting::RaisePlayerOutcome(6);
  // The outcome only rises, so 1 after 6 leaves 6.
  diary_accounting::RaisePlayerOutcome(1);
  // Ten times the index gives every part a different value, up to 140, so each expected sum shows
  // which parts went into it. The first three results, 5, 25 and 45, equal the means of parts 0
  // and 1, 2 and 3, and 4 and 5. The last two equal parts 13 and 14 unchanged.
  for (int k = 0; k < 15; ++k)
    player.d.parts[static_cast<std::size_t>(k)] = static_cast<UByte>(10 * k);
  const DiaryText* t = diary_accounting::MatchPlayerEntry(player.d);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->outcome, 6);
  EXPECT_EQ(t->damage[0], 5);
  EXPECT_EQ(t->damage[1], 25);
  EXPECT_EQ(t->damage[2], 45);
  EXPECT_EQ(t->damage[3], 75 + 60);
  EXPECT_EQ(t->damage[4], 130);
  EXPECT_EQ(t->damage[5], 140);
}

TEST_F(DiaryAccountingTest, APlayerTextOfAnotherUnitIsWarnedOfAndNothingBooked) {
  TestAircraft& player = Aircraft(rafRef_, kRaf, 1);
  ASSERT_NE(SquadDiary::AddPlayerEntry(rafRef_), nullptr);
  // A later text for the Luftwaffe entry of the same index turns the texts to that side.
  ASSERT_NE(SquadDiary::AddPlayerEntry(lwRef_), nullptr);
  diary_accounting::RaisePlayerOutcome(8);
  // The mismatch returns null and leaves a warning, not a fatal error. The pending outcome of 8
  // must not reach the other side's text, whose outcome stays 0.
  EXPECT_EQ(diary_accounting::MatchPlayerEntry(player.d), nullptr);
  EXPECT_NE(_Error.CollectedText().find("Player not matched!"), std::string::npos);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(SquadDiary::data.texts.At(1)->outcome, 0);
}

TEST_F(DiaryAccountingTest, AnOpenInterceptIsTiedToTheRaidOfItsFirstContact) {
  TestAircraft& fighter = Aircraft(rafRef_, kRaf, 1);
  TestAircraft& bomber = Aircraft(lwRef_, kLw, 4);
  bomber.d.worldY = 350000;
  bomber.d.uid = 0x1234;
  // Make the RAF entry's intercept open on another raid group first.
  DiaryIntercept& i = *SquadDiary::data.intercepts.At(SquadDiary::InterceptOfSquad(rafRef_));
  i.open = 1;
  i.raidGroup = DIARY_NONE;
  // The first aircraft is the one whose side notes the contact, the second the enemy met. The open
  // intercept takes over the bomber's raid group along with the time and height.
  diary_accounting::NoteContact(fighter.d, bomber.d, 40000);
  EXPECT_EQ(i.raidGroup, SquadDiary::RaidGroupOf(lwRef_));
  EXPECT_EQ(i.contactTime, 40000);
  // The intercept stores the height as given, while the raid group below stores it divided by 100:
  // 200000 becomes 2000.
  EXPECT_EQ(i.contactHeight, 350000);
  // The bomber's group notes the contact: height / 100, time, the enemy's UID.
  fighter.d.worldY = 200000;
  fighter.d.uid = 0x1300;
  diary_accounting::NoteContact(bomber.d, fighter.d, 40100);
  const RaidGroup& g = *SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(lwRef_));
  EXPECT_EQ(g.height, 2000);
  EXPECT_EQ(g.time, 40100);
  EXPECT_EQ(g.uid, 0x1300);
  // Still open: a later contact starts the contact details again.
  diary_accounting::NoteContact(fighter.d, bomber.d, 41000);
  EXPECT_EQ(i.contactTime, 41000);
  // Once the intercept is closed, a further contact leaves its details alone, so the time stays
  // 41000 and not 42000.
  i.open = 0;
  diary_accounting::NoteContact(fighter.d, bomber.d, 42000);
  EXPECT_EQ(i.contactTime, 41000);
}

TEST_F(DiaryAccountingTest, LandingTimesGoToRAFEntriesAndDispersalToTheRaidsDay) {
  diary_accounting::NoteLandingTime(rafRef_, 45000);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->landingTime, 45000);
  // The same call with a Luftwaffe ref writes the day's dispersal time instead of a landing time.
  diary_accounting::NoteLandingTime(lwRef_, 46000);
  EXPECT_EQ(SquadDiary::data.days.At(0)->dispersal, 46000);
  // An RAF ref has no raid to disperse, so the 1 is ignored and 46000 stays.
  diary_accounting::NoteRaidDispersalTime(rafRef_, 1);
  EXPECT_EQ(SquadDiary::data.days.At(0)->dispersal, 46000);
}

TEST_F(DiaryAccountingTest, NestedTrackingBooksOnlyWhenTheOuterIsProcessed) {
  TestAircraft& a = Aircraft(lwRef_, kLw, 5);
  // The outer tracking starts first and the plain pair runs inside it. The inner ProcessDamage
  // books nothing although the level has already changed; the damage is counted once, when the
  // outer one is processed.
  diary_accounting::TrackDamageNested(&a, &a.damage);
  diary_accounting::TrackDamage(&a, &a.damage);
  a.damage = 0x10;
  diary_accounting::ProcessDamage();
  EXPECT_EQ(E(lwRef_).numacdamaged, 0);
  diary_accounting::ProcessDamageNested();
  EXPECT_EQ(E(lwRef_).numacdamaged, 1);
  // With nothing tracked any more, a surplus call returns 0.
  EXPECT_EQ(diary_accounting::ProcessDamageNested(), 0);
}

}  // namespace dacct_test
