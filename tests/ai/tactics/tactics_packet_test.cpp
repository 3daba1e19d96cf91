// A row of a tactics menu that arrives in a packet runs with the sending player as the leader
// and the aircraft the packet names as the enemy: a packet that names no one, one of the
// sender's own side or the sender itself gives no aircraft a target.

#include <gtest/gtest.h>

#include "tactics_test_support.h"

namespace {

using namespace tacticstest;
using ai::Decision;

class TacticsPacketTest : public TacticsFixture {};

TEST_F(TacticsPacketTest, ARowWithoutAnEnemyGivesNoOneATarget) {
  enum class Named { None, Friend, Sender };
  const Decision menus[] = {Decision::DecideTopCover,      Decision::SplitForce,
                            Decision::AttackingManoeuvre,  Decision::DefensiveManoeuvre1,
                            Decision::DefensiveManoeuvre2, Decision::DefensiveManoeuvre110};
  for (const Decision menu : menus) {
    const ai::DecisionOption* rows = ai::Decide(menu).GetOptions();
    ASSERT_NE(rows, nullptr);
    for (SLong k = 0; k < ai::ShownRows(rows); ++k) {
      for (const Named named : {Named::None, Named::Friend, Named::Sender}) {
        SCOPED_TRACE(testing::Message() << "decision " << Index(menu) << " row " << k << " named "
                                        << static_cast<int>(named));
        TearDown();
        SetUp();
        Flights us = Group(kRafSide, {2, 2, 2}, {0, kHeight, 0});
        Flights them = Group(kLuftwaffeSide, {2}, {0, kHeight, 300000});
        KnowGroup(us);
        KnowGroup(them);
        AirStruc* sender = us[0][0];
        const UWord uid = named == Named::None     ? UWord{0}
                          : named == Named::Friend ? us[1][1]->UID()
                                                   : sender->UID();
        EXPECT_TRUE(ai::RunDecisionPacket(Index(menu) + 128 * k, uid, sender));
        for (TestAircraft* ac : All(us)) EXPECT_EQ(ac->ai.unfriendly, nullptr) << ac->UID();
        for (TestAircraft* ac : All(them)) {
          EXPECT_EQ(ac->ai.attacker, nullptr) << ac->UID();
          EXPECT_EQ(ac->ai.unfriendly, nullptr) << ac->UID();
        }
        // The sender's answer is spoken last.
        ASSERT_FALSE(engagetest::Calls().empty());
        EXPECT_TRUE(engagetest::Calls().back().answer);
      }
    }
  }
}

}  // namespace
