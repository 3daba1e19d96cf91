// The visibility sweep: the member list of the nearest enemy groups, the groups already
// reported, and the eyes that may look out.

#include <algorithm>

#include <gtest/gtest.h>

#include "perception_test_support.h"

namespace {

using namespace perceptest;
using ai::Art_Int;

// Checks how the AI picks which enemies an aircraft looks for, and how it spreads the looking over
// ticks. FillMemberList gathers candidates for one eye and InsertMember keeps at most four, the
// nearest, in the parallel arrays MemberList and MemberDist of the global Art_Int. VisibleAcCheck
// is one step: it either moves to the next known aircraft and fills the list, or tries one listed
// member and reports it when seen. Its place is kept in ACArrayInd and MemberListInd, which tests
// set by hand to start at a chosen step. Aircraft must be made known before the sweep can find
// them.
class SweepTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    own_ = Plane(kLuft, {1000000, 300000, 1000000});
    Point(*own_, 0);
  }
  // An enemy fighter at a range (cm) ahead of own.
  TestAircraft* EnemyAt(SLong range) { return Plane(kRaf, From(own_->World, 0, range)); }
  static bool Listed(const AirStruc* ac) {
    return std::find(Art_Int.MemberList.begin(), Art_Int.MemberList.end(), ac) !=
           Art_Int.MemberList.end();
  }
  static float Farthest() {
    // Distances are squared, and a free slot holds -1, so a free slot wins only when the list is
    // empty.
    return *std::max_element(Art_Int.MemberDist.begin(), Art_Int.MemberDist.end());
  }

  TestAircraft* own_ = nullptr;
};

TEST_F(SweepTest, SlotZeroHoldsTheFarthestAndFreeSlotsFillFirst) {
  std::vector<TestAircraft*> e;
  // All six stand at the same place; only the distance passed to InsertMember ranks them.
  for (int i = 0; i < 6; ++i) e.push_back(EnemyAt(100000));
  ai::InsertMember(own_, e[0], 3.0e10f);
  // Slot zero is filled last. While it still holds -1, there is room for another candidate.
  EXPECT_EQ(Art_Int.MemberDist[0], -1.0f);
  ai::InsertMember(own_, e[1], 9.0e10f);
  ai::InsertMember(own_, e[2], 1.0e10f);
  EXPECT_EQ(Art_Int.MemberDist[0], -1.0f);
  ai::InsertMember(own_, e[3], 4.0e10f);
  // The fourth insertion fills the list and brings the farthest, e[1] at 9.0e10, to slot zero,
  // although it was not the last to come. A later candidate then needs comparing with one entry
  // only.
  EXPECT_EQ(Art_Int.MemberList[0], e[1]);
  EXPECT_EQ(Art_Int.MemberDist[0], 9.0e10f);

  // A nearer candidate drops the farthest; a farther one is refused; a listed one is ignored.
  ai::InsertMember(own_, e[4], 2.0e10f);
  EXPECT_FALSE(Listed(e[1]));
  EXPECT_TRUE(Listed(e[4]));
  // With e[1] gone, the distances left are 3, 1, 4 and 2 (times 1e10), so e[3] moves to slot zero
  // and becomes the one to beat. That is why e[5] at 5 is refused below.
  EXPECT_EQ(Art_Int.MemberList[0], e[3]);
  EXPECT_EQ(Farthest(), Art_Int.MemberDist[0]);
  ai::InsertMember(own_, e[5], 5.0e10f);
  EXPECT_FALSE(Listed(e[5]));
  // A distance of 0 would win any comparison, so only the check for an entry already listed can
  // keep e[2] from appearing twice.
  ai::InsertMember(own_, e[2], 0.0f);
  EXPECT_EQ(std::count(Art_Int.MemberList.begin(), Art_Int.MemberList.end(), e[2]), 1);
  EXPECT_EQ(Art_Int.MemberList[0], e[3]);
}

TEST_F(SweepTest, FourAttackersFillTheListAlone) {
  std::vector<TestAircraft*> flight{own_};
  for (int i = 1; i < 4; ++i) flight.push_back(Plane(kLuft, From(own_->World, Deg(180), 5000 * i)));
  Flight(flight);
  for (TestAircraft* m : flight) {
    TestAircraft* attacker = EnemyAt(600000);
    m->ai.attacker = attacker;
    // The link is set at both ends: the member names its attacker, and the attacker has the member
    // as its target.
    attacker->ai.unfriendly = m;
    Know({attacker});
  }
  TestAircraft* close = EnemyAt(50000);
  Know({own_, close});
  ai::FillMemberList(own_);
  for (int i = 0; i < 4; ++i) {
    // Attackers enter with distance 0 whatever their real range, here 6 km, so an enemy 500 m away
    // cannot displace them.
    EXPECT_EQ(Art_Int.MemberDist[i], 0.0f);
    EXPECT_TRUE(Listed(static_cast<AirStruc*>(flight[i]->ai.attacker)));
  }
  EXPECT_FALSE(Listed(close));

  // With three attackers the nearest other enemy takes the fourth place.
  flight[3]->ai.attacker = nullptr;
  ai::FillMemberList(own_);
  EXPECT_TRUE(Listed(close));
}

TEST_F(SweepTest, TheListTakesEnemiesWithinFifteenKilometresOfTheOtherSideOnly) {
  TestAircraft* near = EnemyAt(1000000);
  TestAircraft* far = EnemyAt(1600000);
  TestAircraft* friendly = Plane(kLuft, From(own_->World, 0, 100000));
  Know({own_, near, far, friendly});
  ai::FillMemberList(own_);
  EXPECT_TRUE(Listed(near));
  EXPECT_FALSE(Listed(far));
  EXPECT_FALSE(Listed(friendly));
  // With one entry, slot zero is still free and the distance sits in another slot; either way it
  // must be the square of the 10 km to the near enemy.
  EXPECT_FLOAT_EQ(Art_Int.MemberDist[0] == -1.0f ? Farthest() : Art_Int.MemberDist[0],
                  own_->DistanceSquared(near->World));
  // Without an eye the list is emptied, so nothing from the last fill is left.
  ai::FillMemberList(nullptr);
  EXPECT_TRUE(std::all_of(Art_Int.MemberList.begin(), Art_Int.MemberList.end(),
                          [](AirStruc* m) { return m == nullptr; }));
}

TEST_F(SweepTest, AReportedGroupStaysOutUntilFourNewerReportsPushItOut) {
  TestAircraft* e = EnemyAt(300000);
  // The last of the four places, which is the oldest report: new ones enter at the front. It must
  // still keep the group out.
  own_->ai.spotted[3] = e;
  ai::InsertMember(own_, e, 1.0e10f);
  EXPECT_FALSE(Listed(e));

  // A flight that flies with the reported group (of its class) is reported with it; a lead
  // flight of another class is a group of its own.
  TestAircraft* escort = EnemyAt(310000);
  escort->fly.leadflight = e;
  ai::InsertMember(own_, escort, 1.0e10f);
  EXPECT_FALSE(Listed(escort));
  TestAircraft* bomber = Plane(kRaf, From(own_->World, 0, 320000), PT_Do17, 0);
  TestAircraft* close = EnemyAt(330000);
  close->fly.leadflight = bomber;
  // The bomber is marked as reported, yet the fighter that follows it is still listed, since their
  // classes differ.
  own_->ai.spotted[2] = bomber;
  ai::InsertMember(own_, close, 1.0e10f);
  EXPECT_TRUE(Listed(close));

  // Each reaction puts a new group at the front and moves the others back, so the fourth drops the
  // entry for e.
  for (int i = 0; i < 4; ++i) ai::SightingReaction(own_, EnemyAt(400000 + 1000 * i));
  EXPECT_TRUE(std::find(own_->ai.spotted.begin(), own_->ai.spotted.end(), e) ==
              own_->ai.spotted.end());
  ai::InsertMember(own_, e, 1.0e10f);
  EXPECT_TRUE(Listed(e));
}

TEST_F(SweepTest, AGroupWithEnoughAttackersIsSkipped) {
  // After the merge with the saturation test of the engagement code.
  TestAircraft* e = EnemyAt(300000);
  TestAircraft* other = Plane(kLuft, From(own_->World, Deg(90), 200000));
  // One attacker is enough to fill a lone enemy's quota here. The links at both ends and the
  // combat movecode describe a complete engagement.
  e->ai.attacker = other;
  other->ai.unfriendly = e;
  other->SetMoveCode(AUTO_COMBAT);
  Know({own_, e, other});
  ai::FillMemberList(own_);
  EXPECT_FALSE(Listed(e));
}

TEST_F(SweepTest, AStepAdvancesTheEntryThenTriesTheMembersFromThreeDown) {
  TestAircraft* e = EnemyAt(300000);
  Know({own_, e});
  SLong ownIndex = -1;
  // The test looks up the entry instead of relying on the slot that Add chose.
  for (int n = 0; n < known_aircraft::kEntries; ++n) {
    if (known_aircraft::At(n) == own_) ownIndex = n;
  }
  // One entry before own's. Adding 127 instead of subtracting 1 keeps the value from going
  // negative when own is entry 0.
  Art_Int.ACArrayInd = (ownIndex + 127) % 128;
  // Zero means the last member has been tried, so the next step moves on to another entry.
  Art_Int.MemberListInd = 0;
  ai::VisibleAcCheck();
  EXPECT_EQ(Art_Int.ACArrayInd, ownIndex);
  // The filling step tries nobody. It leaves the index one past the last slot, and each later step
  // lowers it before looking.
  EXPECT_EQ(Art_Int.MemberListInd, 4);
  EXPECT_TRUE(Listed(e));

  // The enemy went into the first free slot (1); the tries run 3, 2, 1.
  TLX_Values.AI_Always_Sees_Enemy = true;
  ai::VisibleAcCheck();
  ai::VisibleAcCheck();
  // Slots 3 and 2 are empty, and an empty slot uses up a step without a call.
  EXPECT_TRUE(Calls().empty());
  ai::VisibleAcCheck();
  EXPECT_EQ(Art_Int.MemberListInd, 1);
  ASSERT_FALSE(CallsOf(95).empty());
  EXPECT_EQ(CallsOf(95)[0].caller, own_);
  EXPECT_EQ(own_->ai.spotted[0], e);

  // The wrap from the last entry to the first.
  Art_Int.ACArrayInd = 127;
  Art_Int.MemberListInd = -1;
  ai::VisibleAcCheck();
  EXPECT_EQ(Art_Int.ACArrayInd, 0);
}

// The eyes that do not look out, each on its own.
TEST_F(SweepTest, EyesThatAreBusyDamagedSlowLowOrThePlayersDoNotLookOut) {
  TLX_Values.AI_Always_Sees_Enemy = true;
  struct Case {
    const char* name;
    // Makes the eye unfit in one respect only, so a missing report can be put down to that
    // respect.
    void (*spoil)(TestAircraft& eye);
    bool reports;
  } cases[] = {
      {"able", [](TestAircraft&) {}, true},
      {"dead", [](TestAircraft& a) { a.Status.deaded = 1; }, false},
      {"no pilot", [](TestAircraft& a) { a.SetMoveCode(AUTO_NOPPILOT); }, false},
      {"movecode 52", [](TestAircraft& a) { a.SetMoveCode(52); }, false},
      {"in combat", [](TestAircraft& a) { a.SetMoveCode(AUTO_COMBAT); }, false},
      {"before combat", [](TestAircraft& a) { a.SetMoveCode(AUTO_PRECOMBAT); }, false},
      {"slow", [](TestAircraft& a) { a.vel_ = 600000; }, false},
      {"low", [](TestAircraft& a) { a.fly.pModel->GroundLevelCache = a.World.Y - 3000; }, false},
      {"player", [](TestAircraft& a) { Persons2::PlayerGhostAC = &a; }, false},
      {"player seen", [](TestAircraft& a) { Persons2::PlayerSeenAC = &a; }, false},
  };
  for (const Case& c : cases) {
    TestAircraft* eye = Plane(kLuft, {2000000, 300000, 2000000});
    Point(*eye, 0);
    TestAircraft* e = Plane(kRaf, From(eye->World, 0, 100000));
    e->SetMoveCode(AUTO_COMBAT);  // e is no eye
    // Aircraft of earlier cases must leave the known list, or they would take part in this sweep
    // as eyes and targets.
    known_aircraft::ResetForTests();
    Know({eye, e});
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    c.spoil(*eye);
    Calls().clear();
    Art_Int = ai::ArtInt{};
    // One full round: each of the 128 entries needs up to five steps, one to fill the list and
    // four to try its members.
    for (int tick = 0; tick < 5 * 128; ++tick) ai::VisibleAcCheck();
    bool reported = false;
    // Only calls by this eye count.
    for (const RadioCall& call : CallsOf(95)) reported = reported || call.caller == eye;
    EXPECT_EQ(reported, c.reports) << c.name;
  }
}

TEST_F(SweepTest, APlayerWithARearGunnerReportsByRadioOnlyWithTheVoiceOfItsSide) {
  TLX_Values.AI_Always_Sees_Enemy = true;
  TestAircraft* player = Plane(kLuft, {2000000, 300000, 2000000}, PT_Bf110C4);
  Point(*player, 0);
  Persons2::PlayerGhostAC = player;
  TestAircraft* e = Plane(kRaf, From(player->World, 0, 100000));
  e->SetMoveCode(AUTO_COMBAT);  // e is no eye
  Know({player, e});
  OptionBits() = {2};
  movetest::Calls().clear();
  for (int tick = 0; tick < 5 * 128; ++tick) ai::VisibleAcCheck();
  const auto reports = CallsOf(95);
  // One report in a whole round: the group is on the spotted list after the first and is not
  // listed again.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].caller, player);
  // The player is both caller and listener, so the report stays aboard, and no acknowledgement
  // follows.
  EXPECT_EQ(reports[0].callee, player);
  EXPECT_EQ(reports[0].target, e);
  EXPECT_EQ(reports[0].voice, 6);
  EXPECT_EQ(CallsOf(96).size(), 0u);
  // This comes from the separate call log of the movement tests, cleared above so that only this
  // sweep counts.
  EXPECT_EQ(std::count(movetest::Calls().begin(), movetest::Calls().end(), "close menus"), 1);
}

// Two known group records, each standing 9 km off beside its own expansion: only the expanded
// aircraft, 1 km apart, are near enough to see each other, and the report goes on the records.
TEST_F(SweepTest, KnownGroupRecordsLookAndAreSeenThroughTheirExpandedAircraft) {
  TLX_Values.AI_Always_Sees_Enemy = true;
  // The record and the first aircraft of its expansion point at each other, so the sweep can pass
  // from either to the other.
  const auto record = [](TestAircraft& rec, TestAircraft& first) {
    rec.fly.numinsag = 4;
    rec.fly.expandedsag = &first;
    first.fly.expandedsag = &rec;
  };
  TestAircraft* ownFirst = Plane(kLuft, {2000000, 300000, 2000000});
  TestAircraft* enemyFirst = Plane(kRaf, From(ownFirst->World, 0, 100000));
  TestAircraft* ownRecord = Plane(kLuft, From(ownFirst->World, Deg(90), 900000));
  TestAircraft* enemyRecord = Plane(kRaf, From(enemyFirst->World, Deg(90), 900000));
  for (TestAircraft* ac : {ownFirst, enemyFirst, ownRecord, enemyRecord}) Point(*ac, 0);
  enemyFirst->SetMoveCode(AUTO_COMBAT);  // only own's expansion looks out
  record(*ownRecord, *ownFirst);
  record(*enemyRecord, *enemyFirst);
  // Only the records are known, so the aircraft that look and are seen must be reached through
  // their links.
  Know({ownRecord, enemyRecord});
  for (int tick = 0; tick < 5 * 128; ++tick) ai::VisibleAcCheck();
  const auto reports = CallsOf(95);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].caller, ownFirst);
  // The memory of the report belongs to the records, although the expanded aircraft makes the
  // call.
  EXPECT_EQ(ownRecord->ai.spotted[0], enemyRecord);
  for (const RadioCall& call : reports) EXPECT_NE(call.caller, ownRecord);
}

TEST_F(SweepTest, ChannelThirtyTwoTracesEachMemberStep) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing1 = 32;
  // The step lowers the index from 2 to 1 before it writes the trace. The list is empty after the
  // reset, so the member prints as 0.
  Art_Int.MemberListInd = 2;
  ai::VisibleAcCheck();
  EXPECT_EQ(dir.Read("test7.txt"),
            "VisibleAcCheck  ACArrayInd= 0 ACArray[ACArrayInd]= 0 MemberListInd= 1 "
            "MemberList[MemberListInd]= 0\n");
}

}  // namespace
