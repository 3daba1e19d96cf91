// The RAF's response to raids: raid classes and makeup, the scramble rules, the response point,
// convoy raids, who decides, and how many intercept packages a raid is worth.

#include "campaign/raf_response.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"

#include "map_raid_fixture.h"

namespace rafresp_test {

using namespace campaigntest;

class RafResponseTest : public MapRaidBase {
 protected:
  void SetUp() override {
    MapRaidBase::SetUp();
    // Side 1 is the RAF player, who can be offered an intercept. The tests of a Luftwaffe player
    // set 2.
    Campaign_Packages.state.PlayerSide = 1;
  }
  // Response record k's two counts.
  static void Response(int k, SByte first, SByte second) {
    UByte* r = &Campaign::Record[static_cast<std::size_t>(RAF_RESPONSE_TABLE + 15 * k)];
    r[2] = 1;  // an intercept
    r[7] = static_cast<UByte>(first);
    r[11] = static_cast<UByte>(second);
  }
  // With the default of -1 every call of that kind is counted; otherwise only those whose first
  // argument equals a.
  static std::size_t Count(CampaignCall::Kind kind, SLong a = -1) {
    std::size_t n = 0;
    for (const CampaignCall& c : campaign_calls::RecordedOf(kind)) {
      if (a < 0 || c.a == a) ++n;
    }
    return n;
  }
  // Intercepts tried: every unit is parked, so each one tried is reported as not made.
  static std::size_t Tried() { return Count(CampaignCall::INTEL_MESSAGE, 0x300C2); }
  // A raid is answered either by an offer to the player or by a scramble. Adding both lets the
  // rule tests ignore who decides.
  static std::size_t Answers() {
    return Count(CampaignCall::INTERCEPT_OFFERED) + Count(CampaignCall::SCRAMBLE_AGAINST_RAID);
  }
};

// The repeat count keeps the big case short: 21 squads of 15 make 315 aircraft, just past the 300
// that turns a raid into a heavily escorted one.
struct ClassCase {
  const char* name;
  std::vector<SquadSpec> squads;
  int repeat;  // the squads made this many times
  int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes when a test fails.
void PrintTo(const ClassCase& c, std::ostream* os) {
  *os << c.name;
}

class RaidClassTest : public RafResponseTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(RaidClassTest, TheRaidsClassFollowsItsTypesAndSize) {
  const ClassCase& c = GetParam();
  std::vector<SquadSpec> squads;
  for (int i = 0; i < c.repeat; ++i) squads.insert(squads.end(), c.squads.begin(), c.squads.end());
  // Package 40 is made with duty 12. Each squad gives its aircraft type, its duty and its number
  // of aircraft, and squads that fly the package's own duty form the main force.
  Package& p = Make(40, 12, squads);
  EXPECT_EQ(RaidSizeClass(p, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, RaidClassTest,
    ::testing::Values(
        ClassCase{"fighters only", {{PT_Bf109E4, 12, 9}}, 1, RAID_FIGHTER_SWEEP},
        ClassCase{"one aircraft", {{PT_He111, 12, 1}}, 1, RAID_RECONN},
        ClassCase{"bombers only", {{PT_He111, 12, 9}, {PT_Do17, 12, 9}}, 1, RAID_UNESCORTED},
        ClassCase{
            "bombers and fighters", {{PT_He111, 12, 9}, {PT_Bf110C4, 12, 9}}, 1, RAID_ESCORTED},
        ClassCase{"more than 300", {{PT_He111, 12, 15}}, 21, RAID_HEAVILY_ESCORTED},
        ClassCase{"no squads", {}, 1, RAID_FIGHTER_SWEEP}));

TEST_F(RafResponseTest, RaidCompositionSumsByRoleAndTakesTheLastCloseEscort) {
  Package& p = Make(40, 12,
                    {{PT_He111, 12, 9},
                     {PT_Bf109E4, 16, 6},
                     {PT_Bf109E4, 17, 3},
                     {PT_Bf109E4, 24, 9},
                     {PT_Bf109E4, 32, 12}});
  // An index of -1 takes the whole package. Duties 16 and 17 are both close escort, and the later
  // one replaces the first, leaving 3 and not 9. The free fighters of duty 32 also count as
  // escorts: 9 + 12 = 21.
  const RaidMakeup all = RaidComposition(p, -1);
  EXPECT_EQ(all.main, 9);
  EXPECT_EQ(all.closeEscort, 3);
  EXPECT_EQ(all.escorts, 21);
  EXPECT_EQ(all.freeFighters, 12);
  const RaidMakeup first = RaidComposition(p, 0);
  EXPECT_EQ(first.main, 9);
  EXPECT_EQ(first.closeEscort, 0);
  EXPECT_EQ(RaidComposition(p, 31).main, 0);
}

TEST_F(RafResponseTest, TheScrambleRulesAnswerEachKindOfRaid) {
  struct Case {
    std::vector<SquadSpec> squads;
    UByte rules;
    bool answered;
  };
  // The rules are bits: 0x4 for reconnaissance, 0x8 for unescorted and 0x10 for escorted raids.
  // Each kind is tried once with its own bit and once without it, so 0x14 leaves unescorted
  // bombers unanswered.
  const Case cases[] = {
      {{{PT_He111, 12, 1}}, 0x4, true},                        // reconnaissance, rule on
      {{{PT_He111, 12, 1}}, 0x3A, false},                      // every other rule
      {{{PT_He111, 12, 9}}, 0x8, true},                        // unescorted bombers
      {{{PT_He111, 12, 9}}, 0x14, false},                      // not their rule
      {{{PT_He111, 12, 9}, {PT_Bf109E4, 24, 9}}, 0x10, true},  // escorted
      {{{PT_He111, 12, 9}, {PT_Bf109E4, 24, 9}}, 0x8, false},
  };
  // With the point at 1, a call with flag 0 is the one that gets answered, so only the scramble
  // rules decide here.
  Campaign::Record[RAF_RESPONSE_POINT] = 1;
  int n = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    campaign_calls::ResetForTests();
    Campaign::Record[RAF_SCRAMBLE_RULES] = c.rules;
    Make(n, 12, c.squads);
    RAFRespondToRaid(n, 0, 0);
    EXPECT_EQ(Answers(), c.answered ? 1u : 0u);
    // Each case makes its raid under a new package number, so nothing is carried over from the
    // case before.
    ++n;
  }
}

TEST_F(RafResponseTest, ARaidIsAnsweredOnlyAtThePointTheDirectiveNames) {
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0x8;
  Make(40, 12, {{PT_He111, 12, 9}});
  for (UByte point : {0, 1}) {
    Campaign::Record[RAF_RESPONSE_POINT] = point;
    for (int flag : {0, 1}) {
      SCOPED_TRACE(point * 10 + flag);
      campaign_calls::ResetForTests();
      RAFRespondToRaid(40, 0, flag);
      // The answer comes when flag and point differ: point 0 with flag 1, or point 1 with flag 0.
      // The trace shows the pair as two digits, so 10 means point 1 and flag 0.
      EXPECT_EQ(Answers(), flag != point ? 1u : 0u);
    }
  }
}

TEST_F(RafResponseTest, ConvoyRaidsFollowTheConvoyChance) {
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0x8;
  Campaign::Record[RAF_RESPONSE_POINT] = 1;
  Package& p = Make(40, 12, {{PT_He111, 12, 9}});
  // This target UID makes the raid a convoy raid, so the convoy chance is applied as well as the
  // scramble rules.
  p.targets[0].uid = 10881;
  // Only 0 and 1 give a certain outcome for a random draw, so 50 tries must give none or all.
  for (float chance : {0.0f, 1.0f}) {
    // The chance is a float inside a byte array, so its bytes are copied in. Writing through a
    // cast pointer could break alignment and aliasing rules.
    std::memcpy(&Campaign::Record[RAF_CONVOY_CHANCE], &chance, sizeof chance);
    std::size_t answers = 0;
    for (int i = 0; i < 50; ++i) {
      campaign_calls::ResetForTests();
      RAFRespondToRaid(40, 0, 0);
      answers += Answers();
    }
    EXPECT_EQ(answers, chance == 0.0f ? 0u : 50u);
  }
}

TEST_F(RafResponseTest, TheRAFPlayerIsOfferedTheInterceptUnlessScramblingIsAutomatic) {
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0x8;
  Campaign::Record[RAF_RESPONSE_POINT] = 1;
  Make(40, 12, {{PT_He111, 12, 9}});
  static std::vector<SLong> offered;
  // The vector is static so that the hook can reach it without a capture, and it would keep its
  // contents if the test were repeated in one run.
  offered.clear();
  CampaignUiHooks hooks = GetCampaignUiHooks();
  hooks.offerIntercept = [](SLong package, SLong raid) { offered.push_back(package << 16 | raid); };
  SetCampaignUiHooks(hooks);
  RAFRespondToRaid(40, 0, 0);
  // The hook packs the package into the upper bits and the raid into the lower 16, so raid 0 of
  // package 40 is 40 << 16.
  EXPECT_EQ(offered, std::vector<SLong>{40 << 16});
  EXPECT_EQ(Count(CampaignCall::SCRAMBLE_AGAINST_RAID), 0u);
  // Scrambled at once with automatic scrambling, and for a Luftwaffe player.
  Campaign::Record[RAF_AUTO_SCRAMBLE] = 1;
  RAFRespondToRaid(40, 0, 0);
  Campaign::Record[RAF_AUTO_SCRAMBLE] = 0;
  Campaign_Packages.state.PlayerSide = 2;
  RAFRespondToRaid(40, 0, 0);
  EXPECT_EQ(offered.size(), 1u);
  EXPECT_EQ(Count(CampaignCall::SCRAMBLE_AGAINST_RAID), 2u);
}

TEST_F(RafResponseTest, InterceptPackagesFollowTheRaidsSizeAndTheResponse) {
  struct Case {
    int squadsOf12;
    SByte first;
    SByte second;
    std::size_t packages;
  };
  // In these cases a package of 6 accounts for 12 raiders: 12 / 12 = 1 and 36 / 12 = 3. With -1 it
  // accounts for 24, so 48 gives 2 and 36 gives 1, the remainder being dropped.
  const Case cases[] = {
      {1, 6, 0, 1},  {3, 6, 0, 3},  // 12 and 36 aircraft against 6
      {4, -1, 0, 2},                // one squadron: 48 for two
      {3, -1, 0, 1},                // 36 is not enough
      {1, 0, 0, 0},                 // a response of no aircraft makes none
  };
  // Counted by the raid alone.
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0x2;
  int n = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    campaign_calls::ResetForTests();
    Response(RAID_UNESCORTED, c.first, c.second);
    Package& p = Make(n, 12, std::vector<SquadSpec>(c.squadsOf12, {PT_He111, 12, 12}));
    ASSERT_EQ(RaidSizeClass(p, 0), RAID_UNESCORTED);
    EXPECT_EQ(ScrambleAgainstRaid(n, 0), -1);  // every RAF unit is parked
    EXPECT_EQ(Tried(), c.packages);
    // The package and the raid are both marked as responded to, even when no intercept could be
    // made or the response asks for no aircraft.
    EXPECT_NE(p.lowWord & PACKAGE_RESPONDED, 0);
    EXPECT_NE(p.raids[0].response[1] & RAID_RESPONDED, 0);
    ++n;
  }
}

TEST_F(RafResponseTest, APackageWithoutAMainForceCountsTheRaidByItsOwnTotal) {
  // No squad flies the package's duty: nothing to share the escorts out by, so the raid's own
  // 24 escorts count (the bombers of another duty count nowhere).
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0;
  Response(RAID_ESCORTED, 6, 0);
  // The bombers fly duty 13 in a package of duty 12, so the main force is zero and cannot be used
  // as a divisor. The 24 escorts at 12 per package give 2 attempts.
  Make(40, 12, {{PT_He111, 13, 12}, {PT_Bf109E4, 24, 12}, {PT_Bf109E4, 24, 12}});
  EXPECT_EQ(ScrambleAgainstRaid(40, 0), -1);
  EXPECT_EQ(Tried(), 2u);
}

TEST_F(RafResponseTest, TheEscortsOfThePackageAreSharedOutByTheRaidsMainForce) {
  // Rule 1 clear: the package's escorts (24, the free fighters among them) and its free fighters
  // (12) count with the raid that holds all its bombers: 36 x 12 / 12 + 12 = 48 against 6.
  Campaign::Record[RAF_SCRAMBLE_RULES] = 0;
  Response(RAID_ESCORTED, 6, 0);
  Make(40, 12, {{PT_He111, 12, 12}, {PT_Bf109E4, 24, 12}, {PT_Bf109E4, 32, 12}});
  EXPECT_EQ(ScrambleAgainstRaid(40, 0), -1);
  // At 12 raiders for each package of 6, the 48 aircraft worked out above make 4 attempts.
  EXPECT_EQ(Tried(), 4u);
}

TEST_F(RafResponseTest, PatrolPlanningHandsTheDirectiveToTheDialogsAndMakesNoneByDefault) {
  PlanRAFPatrols();
  // No dialog hook has been set at this point, so there are no proposals and no squads are made.
  EXPECT_EQ(Campaign_Packages.CountSquads(1), 0);
  static std::vector<UByte> seen;
  seen.clear();
  for (int i = 0; i < RAF_DIRECTIVE_BYTES; ++i) {
    // Each byte gets its own value, starting from 1, so a directive copied to the wrong offset
    // would show up in the comparison below.
    Campaign::Record[static_cast<std::size_t>(RAF_SCRAMBLE_RULES + i)] = static_cast<UByte>(i + 1);
  }
  CampaignUiHooks hooks = GetCampaignUiHooks();
  hooks.planRAFPatrols = [](std::vector<UByte>& record) {
    seen = record;
    return std::vector<CampaignUiHooks::PatrolProposal>{};
  };
  SetCampaignUiHooks(hooks);
  PlanRAFPatrols();
  ASSERT_EQ(seen.size(), 7599u);
  for (int i = 0; i < RAF_DIRECTIVE_BYTES; ++i) EXPECT_EQ(seen[7556u + i], i + 1);
  // The byte just before the directive must stay 0, which shows that the copy does not begin too
  // early.
  EXPECT_EQ(seen[7555], 0);
}

}  // namespace rafresp_test
