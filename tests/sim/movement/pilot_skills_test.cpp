// Mixed squadron skills: the draw table, the campaign shifts and the move cycle's pass that
// gives each AI aircraft its skill once.

#include "sim/movement/pilot_skills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

namespace {

// The draw runs from 0 to 20, both ends included. Repeated entries weight the result: 135 stands
// at 0, 3 and 6, while 195 and 240 have one draw each. No entry is 7, which lets the tests below
// use 7 as a mark for an aircraft that has not drawn.
TEST(PilotSkills, DrawTable) {
  const UByte expected[21] = {135, 150, 165, 135, 150, 165, 135, 90, 105, 120, 90,
                              105, 120, 45,  60,  75,  45,  15,  30, 195, 240};
  for (SLong r = 0; r <= 20; ++r) EXPECT_EQ(pilot_skills::SkillOfDraw(r), expected[r]) << r;
}

// The shift is not one fixed step for each setting: at setting 0, 135 falls to 60 but 120 stays.
// At setting 4, 135 gains 75, while 240 comes out at 255, the most a UByte holds. Settings -1 and
// 5 lie outside 0 to 4 and leave the skill as it was.
TEST(PilotSkills, CampaignShiftsQuantiseDownwards) {
  const struct {
    UByte skill;
    SLong setting;
    UByte expected;
  } cases[] = {{135, 0, 60},  {150, 1, 105}, {150, 2, 150},  {165, 3, 210}, {195, 3, 240},
               {240, 4, 255}, {135, 4, 210}, {90, 1, 90},    {105, 1, 60},  {120, 0, 120},
               {90, 0, 15},   {15, 0, 15},   {150, -1, 150}, {150, 5, 150}};
  for (const auto& c : cases) {
    // The cast to int makes a failure print the skill as a number, since a UByte would be streamed
    // as a character.
    EXPECT_EQ(pilot_skills::ShiftedSkill(c.skill, c.setting), c.expected)
        << int{c.skill} << " setting " << c.setting;
  }
}

// A squadron of one flight of four, linked as the battle loader links a flight, on the aircraft
// list.
class SquadSkills : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < flight_.size(); ++i) {
      AirStruc& a = flight_[i];
      a.formation = static_cast<UByte>(i << 4);
      // 7 is not in the draw table, so a skill other than 7 shows that a draw took place.
      a.ai.combatskill = 7;
      if (i > 0) {
        a.leader = &flight_[0];
        flight_[i - 1].follower = &a;
      }
      a.nextmobile = i + 1 < flight_.size() ? &flight_[i + 1] : nullptr;
    }
    MobileItem::ACList = &flight_[0];
    // Both switches are set here so that the pass does not depend on what an earlier test left in
    // them.
    TLX_Values.Do_You_Want_Random_Mixed_Squad_skills = true;
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = false;
  }
  // These globals point into the fixture or at a test's local aircraft, which die with the test,
  // so they are cleared here.
  void TearDown() override {
    MobileItem::ACList = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
  }

  std::vector<UByte> Skills() const {
    std::vector<UByte> out;
    for (const AirStruc& a : flight_) out.push_back(a.ai.combatskill);
    return out;
  }

  std::array<AirStruc, 4> flight_;
};

TEST_F(SquadSkills, LeaderKeepsItsSkillAndTheOthersDrawOnce) {
  pilot_skills::AssignSquadSkills();
  EXPECT_EQ(flight_[0].ai.combatskill, 7);
  // The bit means that the pass has dealt with the aircraft, not that it drew: the leader gets it
  // and still keeps 7.
  EXPECT_NE(flight_[0].ai.aiword3 & pilot_skills::kSkillSetBit, 0);
  for (size_t i = 1; i < flight_.size(); ++i) {
    EXPECT_NE(flight_[i].ai.combatskill, 7) << i;
    EXPECT_NE(flight_[i].ai.aiword3 & pilot_skills::kSkillSetBit, 0) << i;
  }
  // A second pass draws nothing and changes nothing.
  const std::vector<UByte> once = Skills();
  // Equal skills alone would not show that nothing was drawn, so the generator's state is compared
  // as well.
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  pilot_skills::AssignSquadSkills();
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(Skills(), once);
  EXPECT_TRUE(std::equal(std::begin(state), std::end(state), std::begin(after)));
}

TEST_F(SquadSkills, SameGeneratorStateGivesTheSameSkills) {
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  pilot_skills::AssignSquadSkills();
  const std::vector<UByte> first = Skills();
  // The set bit has to be cleared, or the second pass would skip these aircraft and the comparison
  // would hold without a draw.
  for (AirStruc& a : flight_) {
    a.ai.aiword3 = 0;
    a.ai.combatskill = 7;
  }
  ASSERT_TRUE(Math_Lib.LoadRndState(state));
  pilot_skills::AssignSquadSkills();
  EXPECT_EQ(Skills(), first);
}

TEST_F(SquadSkills, PlayersLoneAircraftAndMultiplayerKeepTheirSkills) {
  Persons2::PlayerSeenAC = &flight_[2];
  pilot_skills::AssignSquadSkills();
  EXPECT_EQ(flight_[2].ai.combatskill, 7);
  // The player's aircraft is passed over without being marked, unlike the leader.
  EXPECT_EQ(flight_[2].ai.aiword3 & pilot_skills::kSkillSetBit, 0);

  // A lone aircraft.
  AirStruc lone;
  lone.ai.combatskill = 7;
  MobileItem::ACList = &lone;
  pilot_skills::AssignSquadSkills();
  EXPECT_EQ(lone.ai.combatskill, 7);

  // Multiplayer assigns none.
  MobileItem::ACList = &flight_[0];
  // The first pass marked these aircraft. With the bits cleared, only the multiplayer check can
  // keep the skill from changing.
  for (AirStruc& a : flight_) a.ai.aiword3 = 0;
  flight_[3].ai.combatskill = 7;
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  pilot_skills::AssignSquadSkills();
  EXPECT_EQ(flight_[3].ai.combatskill, 7);
}

// Two passes start from the same generator state, one with the campaign shift and one without, so
// each pair of skills comes from the same draw.
TEST_F(SquadSkills, CampaignGamesShiftTheDrawnSkills) {
  CampaignHooks campaign = GetCampaignHooks();
  campaign.campaignGame = [] { return true; };
  campaign.skillLevel = [](SLong) { return SLong{0}; };
  SetCampaignHooks(campaign);
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  pilot_skills::AssignSquadSkills();
  const std::vector<UByte> shifted = Skills();
  // The same draws without the shift.
  for (AirStruc& a : flight_) a.ai.aiword3 = 0;
  campaign.campaignGame = [] { return false; };
  SetCampaignHooks(campaign);
  ASSERT_TRUE(Math_Lib.LoadRndState(state));
  pilot_skills::AssignSquadSkills();
  const std::vector<UByte> plain = Skills();
  // The count starts at 1 because the leader neither draws nor is shifted.
  for (size_t i = 1; i < flight_.size(); ++i) {
    EXPECT_EQ(shifted[i], pilot_skills::ShiftedSkill(plain[i], 0)) << i;
  }
}

}  // namespace
