// The smaller engagement operations of the group tactics: the wingman's engagement, a group
// given one target, the member under attack, the break-off to top cover, the formation's
// egress and the bombers' reaction tests.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ai/support/engagement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/manoeuvre.h"
#include "world/waypoint.h"

namespace {

using namespace engagetest;

// Runs the smaller group operations on small flights of test aircraft and checks the targets, back
// links, movecodes, waypoints and radio calls they leave behind. The base fixture puts three RAF
// fighters 1 km from two Luftwaffe fighters, and a derived one adds a route with a bomber pair and
// its escort. Most tests call the ai functions directly, while the odds test goes through the AI
// hooks. Option bits sent to the campaign hook collect in a static list, which has to be emptied
// in the setup because it outlives a test.
std::vector<std::pair<int, bool>>& OptionBitsSet() {
  static std::vector<std::pair<int, bool>> set;
  return set;
}

class TacticsTest : public EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    OptionBitsSet().clear();
    CampaignHooks campaign = GetCampaignHooks();
    // The lambda captures nothing and writes to the static list, so a test can read the bits after
    // the call. The other campaign hooks stay as they were, because the table is read, changed in
    // one entry and put back.
    campaign.setOptionBit = [](int bit, bool on) { OptionBitsSet().emplace_back(bit, on); };
    SetCampaignHooks(campaign);
    ours_ = FighterFlight(kRafSide, 3, {0, kHeight, 0});
    enemies_ = FighterFlight(kLuftwaffeSide, 2, {0, kHeight, 100000});
  }
  std::vector<TestAircraft*> ours_;
  std::vector<TestAircraft*> enemies_;
};

// Separates the target taken from the aircraft returned: a damaged or already fighting caller gets
// the offered leader back as the result, yet ends without a target of its own.
TEST_F(TacticsTest, TheWingmanRule) {
  struct Case {
    const char* name;
    std::function<void(TacticsTest&)> arrange;
    SLong manoeuvre;
    int engaged;   // index into enemies_ of the target taken; -1 none
    int returned;  // index into enemies_ of the result
  };
  const Case cases[] = {
      {"the enemy's free wingman", [](TacticsTest&) {}, MANOEUVRE_SCISSORS, 1, 1},
      {"line astern keeps the offered target", [](TacticsTest&) {}, MANOEUVRE_LINEASTERN, 0, 0},
      {"line abreast keeps the offered target", [](TacticsTest&) {}, MANOEUVRE_LINEABREAST, 0, 0},
      {"a damaged caller",
       [](TacticsTest& f) { f.ours_[1]->SetAnimByte(aircraft_anim::RIGHTWINGIN, 95); },
       MANOEUVRE_SCISSORS, -1, 0},
      {"a caller already fighting", [](TacticsTest& f) { f.ours_[1]->SetMoveCode(AUTO_COMBAT); },
       MANOEUVRE_SCISSORS, -1, 0},
      {"no free aircraft, mode 3",
       [](TacticsTest& f) {
         // With both enemies already attacked by the third fighter there is no free wingman to
         // pick. Element mode 3 then makes the caller take the offered target anyway; the next
         // row, in mode 0, leaves it without one.
         f.enemies_[0]->ai.attacker = f.ours_[2];
         f.enemies_[1]->ai.attacker = f.ours_[2];
         f.ours_[1]->ai.elementmode = 3;
       },
       MANOEUVRE_SCISSORS, 0, 0},
      {"no free aircraft, mode 0",
       [](TacticsTest& f) {
         f.enemies_[0]->ai.attacker = f.ours_[2];
         f.enemies_[1]->ai.attacker = f.ours_[2];
       },
       MANOEUVRE_SCISSORS, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the aircraft for every row, since the previous row left targets, damage or
    // movecodes on them. The arrange step must come after this, as it works on the new aircraft.
    TearDown();
    SetUp();
    c.arrange(*this);
    // Fills the low byte so that the clearing shows: the check with 0x00FC demands that bits 2 to
    // 7 are zero afterwards, in the rows that engage and in those that do not.
    ours_[1]->formationword = 0x00FF;
    item* result = ai::EngageByWingmanRule(ours_[1], enemies_[0], c.manoeuvre, 7, 8);
    EXPECT_EQ(result, enemies_[static_cast<size_t>(c.returned)]);
    EXPECT_EQ(ours_[1]->formationword & 0x00FC, 0);
    if (c.engaged < 0) {
      EXPECT_EQ(ours_[1]->ai.unfriendly, nullptr);
    } else {
      EXPECT_EQ(ours_[1]->ai.unfriendly, enemies_[static_cast<size_t>(c.engaged)]);
      EXPECT_EQ(ours_[1]->ai.manoeuvre, c.manoeuvre);
      EXPECT_EQ(ours_[1]->ai.desiredhdg, 7);
    }
  }
}

TEST_F(TacticsTest, AGroupTakesOneTargetAndMovecodeKeepingItsSide) {
  // The call names the last member, yet the whole flight must change. The back link ends on the
  // first member, because a target keeps a single attacker.
  ai::SetGroupTargetAndMoveCode(*ours_[2], enemies_[1], AUTO_PRECOMBAT);
  for (TestAircraft* a : ours_) {
    EXPECT_EQ(a->ai.unfriendly, enemies_[1]);
    EXPECT_EQ(a->MoveCode(), AUTO_PRECOMBAT);
    EXPECT_EQ(a->Nationality(), kRafSide);
  }
  EXPECT_EQ(enemies_[1]->ai.attacker, ours_[0]);
}

TEST_F(TacticsTest, TheMemberUnderAttack) {
  // Starts as true so that the false below proves the function writes the flag when it finds
  // nobody.
  bool found = true;
  EXPECT_EQ(ai::FindAttackedMember(*ours_[0], found), nullptr);
  EXPECT_FALSE(found);

  // Attackers ahead of the second and third members (heading 0, along +Z); the third's is
  // nearer to the first but behind it.
  TestAircraft* a1 = Spitfire(kLuftwaffeSide, {10000, kHeight, 200000});
  TestAircraft* a2 = Spitfire(kLuftwaffeSide, {20000, kHeight, -100000});
  Target(*a1, *ours_[1]);
  Target(*a2, *ours_[2]);
  // The attacker of the second member is about 2 km from the first aircraft and the other about 1
  // km, so distance alone would give the third member. The one ahead wins.
  EXPECT_EQ(ai::FindAttackedMember(*ours_[0], found), ours_[1]);
  EXPECT_TRUE(found);
  // An attacker 2.5 km away or more does not count.
  a1->World.Z = 260000;
  // At 2.6 km the first attacker drops out, and the one behind is enough for a result. Being ahead
  // is therefore a preference and not a condition.
  EXPECT_EQ(ai::FindAttackedMember(*ours_[0], found), ours_[2]);  // the last one seen
  EXPECT_TRUE(found);
}

TEST_F(TacticsTest, BreakingOffToTopCover) {
  Target(*ours_[0], *enemies_[0]);
  RadioCall message;
  // The message is filled from the leader to the second member, while the call that is recorded
  // runs the other way, from the second member to the leader.
  ai::BreakOffToTopCover(*ours_[0], &message);
  EXPECT_EQ(ours_[0]->ai.manoeuvre, MANOEUVRE_TOPCOVER);
  EXPECT_EQ(ours_[0]->ai.unfriendly, nullptr);
  EXPECT_EQ(enemies_[0]->ai.attacker, nullptr);
  EXPECT_EQ(message.caller, ours_[0]);
  EXPECT_EQ(message.callee, ours_[1]);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x10574);
  EXPECT_EQ(Calls()[0].kind, 1796);
  EXPECT_EQ(Calls()[0].caller, ours_[1]);
  EXPECT_EQ(Calls()[0].callee, ours_[0]);
  ASSERT_EQ(OptionBitsSet().size(), 1u);
  EXPECT_EQ(OptionBitsSet()[0], std::make_pair(19, false));

  // In its approach the group goes back to its route.
  Target(*ours_[0], *enemies_[0], AUTO_PRECOMBAT);
  // Also shows that the message may be null. The aircraft is retargeted first because the earlier
  // break-off cleared its target.
  ai::BreakOffToTopCover(*ours_[0], nullptr);
  EXPECT_EQ(ours_[0]->MoveCode(), AUTO_FOLLOWWP);

  // Alone, it only says so.
  TestAircraft* lone = Spitfire(kRafSide, {0, kHeight, 0});
  Calls().clear();
  ai::BreakOffToTopCover(*lone, nullptr);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x3B01);
  EXPECT_EQ(Calls()[0].kind, 16911);
  EXPECT_EQ(Calls()[0].caller, nullptr);
  EXPECT_EQ(Calls()[0].callee, lone);
}

// The lead link is set on the escort alone, so the two orders of arguments show that the test
// looks at both sides of the pair.
TEST_F(TacticsTest, EscortsOfEachOther) {
  TestAircraft* escort = Spitfire(kRafSide, {0, kHeight + 10000, 0});
  escort->fly.leadflight = ours_[0];
  EXPECT_TRUE(ai::EscortsEachOther(*escort, *ours_[0]));
  EXPECT_TRUE(ai::EscortsEachOther(*ours_[0], *escort));
  EXPECT_FALSE(ai::EscortsEachOther(*ours_[0], *enemies_[0]));
}

class EgressTest : public TacticsTest {
 public:
  void SetUp() override {
    TacticsTest::SetUp();
    // Distances are in centimetres: the second point lies 10 km ahead of the start and the third 5
    // km to its side. All three aircraft begin at the first point, so a changed waypoint shows who
    // was redirected.
    start_ = AddWaypoint({0, kHeight, 0});
    target_ = AddWaypoint({0, kHeight, 1000000});
    target_->wpkind = 7;
    egress_ = AddWaypoint({500000, kHeight, 1000000});
    egress_->wpkind = 9;
    bombers_ = {Dornier(kRafSide, {0, kHeight, 0}), Dornier(kRafSide, {10000, kHeight, 0})};
    Flight(bombers_);
    escort_ = Spitfire(kRafSide, {0, kHeight + 30000, 0});
    escort_->fly.leadflight = bombers_[0];
    for (AirStruc* a : {bombers_[0], bombers_[1], escort_}) a->waypoint = start_;
    Know({bombers_[0], escort_});
  }
  WayPoint* start_ = nullptr;
  WayPoint* target_ = nullptr;
  WayPoint* egress_ = nullptr;
  std::vector<TestAircraft*> bombers_;
  TestAircraft* escort_ = nullptr;
};

TEST_F(EgressTest, TheFormationHeadsForItsEgress) {
  // Asked through the escort, the order still reaches both bombers, and the lead bomber is the
  // caller of the first message. The other flight never had a waypoint and must keep null.
  ai::FormationEgress(*escort_);
  for (AirStruc* a : {bombers_[0], bombers_[1], escort_}) EXPECT_EQ(a->waypoint, egress_);
  EXPECT_EQ(ours_[0]->waypoint, nullptr);  // another formation
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].script, 0x1044C);
  EXPECT_EQ(Calls()[0].kind, 58);
  EXPECT_EQ(Calls()[0].caller, bombers_[0]);
  EXPECT_EQ(Calls()[1].script, 0x40579);
  EXPECT_EQ(Calls()[1].kind, 83);
}

TEST_F(EgressTest, NotWhileAGermanPlayerIsOverTheTarget) {
  // The ghost is 0.7 km short of the target point. Later only its side changes, and the same call
  // then goes through, so position alone does not hold the formation back.
  TestAircraft* ghost = Spitfire(kLuftwaffeSide, {0, kHeight, 1000000 - 70000});
  Persons2::PlayerGhostAC = ghost;
  ai::FormationEgress(*bombers_[1]);
  EXPECT_EQ(bombers_[0]->waypoint, start_);
  EXPECT_TRUE(Calls().empty());
  ghost->SetNationality(kRafSide);
  ai::FormationEgress(*bombers_[1]);
  EXPECT_EQ(bombers_[0]->waypoint, egress_);
}

TEST_F(EgressTest, TheBombersReactionTests) {
  EXPECT_FALSE(ai::BomberReactionTest(bombers_[0], false, true, nullptr));  // no player group
  TestAircraft* ghost = Spitfire(kRafSide, {0, kHeight, 0});
  // The conditions are added one at a time: first a player group, here a ghost that is its own
  // expanded record, then a waypoint of kind 5. The last check keeps both and changes only the
  // aircraft asked.
  ghost->fly.expandedsag = ghost;
  Persons2::PlayerGhostAC = ghost;
  EXPECT_FALSE(ai::BomberReactionTest(bombers_[0], false, true, nullptr));  // no waypoint 5
  target_->wpkind = 5;
  EXPECT_TRUE(ai::BomberReactionTest(bombers_[0], false, true, nullptr));
  EXPECT_FALSE(ai::BomberReactionTest(escort_, false, true, nullptr));  // a fighter
}

TEST_F(TacticsTest, TheOddsTestOfThePreCombatMovecodeAsksWhetherTheGroupShouldGoHome) {
  // Two of three members without rounds give a share of about 0.67, which is above 0.5 but below
  // 0.7. A null aircraft answers false.
  LoadGuns(*ours_[0], 0);
  LoadGuns(*ours_[1], 0);
  EXPECT_TRUE(GetAiHooks().oddsAgainst(ours_[0], 0.5f));
  EXPECT_FALSE(GetAiHooks().oddsAgainst(ours_[0], 0.7f));
  EXPECT_FALSE(GetAiHooks().oddsAgainst(nullptr, 0.5f));
}

}  // namespace
