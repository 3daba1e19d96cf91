// Skill in the fight: twenty seeded one-against-one fights of a Spitfire and a Bf 109 flown
// through the world tick with their flight models, each side the ace (skill 180 against 0) in
// ten. Every fight replays identically; the tallies of the ace's wins, losses and draws are
// reported.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/engagement/engagement.h"
#include "fight_harness.h"
#include "sim/damage/death_sequences.h"
#include "sim/movement/movecode.h"
#include "sim/transients/tick_steps.h"
#include "world/item_air_struc.h"
#include "world/world_sectors.h"

namespace {

using fight::FightResult;
using fight::FightSpec;
using fight::Side;

struct Case {
  int seed;
  Side ace;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Side ace : {Side::Spitfire, Side::Bf109}) {
    for (int seed = 1; seed <= 10; ++seed) cases.push_back({seed, ace});
  }
  return cases;
}

FightSpec SpecOf(const Case& c) {
  FightSpec spec;
  spec.seed = c.seed;
  spec.spitfireSkill = c.ace == Side::Spitfire ? 180 : 0;
  spec.bf109Skill = c.ace == Side::Bf109 ? 180 : 0;
  return spec;
}

TEST(ManualFightTest, TwentySeededFightsReplayIdenticallyAndTheTallyIsReported) {
  int wins = 0, losses = 0, draws = 0;
  for (const Case& c : AllCases()) {
    const FightSpec spec = SpecOf(c);
    const FightResult first = fight::RunFight(spec);
    const FightResult again = fight::RunFight(spec);
    const std::string name = std::string(c.ace == Side::Spitfire ? "Spitfire" : "Bf109") +
                             " ace, seed " + std::to_string(c.seed);
    std::printf("%s: %s\n", name.c_str(), fight::Describe(first).c_str());
    EXPECT_EQ(first.winner, again.winner) << name;
    EXPECT_EQ(first.loss, again.loss) << name;
    EXPECT_EQ(first.tickCs, again.tickCs) << name;
    EXPECT_EQ(first.digest, again.digest) << name;
    EXPECT_EQ(first.spitfire.x, again.spitfire.x) << name;
    EXPECT_EQ(first.spitfire.z, again.spitfire.z) << name;
    EXPECT_EQ(first.bf109.x, again.bf109.x) << name;
    EXPECT_EQ(first.bf109.y, again.bf109.y) << name;
    if (first.winner == Side::None) {
      ++draws;
    } else if (first.winner == c.ace) {
      ++wins;
    } else {
      ++losses;
    }
  }
  std::printf("ace wins %d, ace losses %d, draws %d\n", wins, losses, draws);
  ::testing::Test::RecordProperty("ace_wins", wins);
  ::testing::Test::RecordProperty("ace_losses", losses);
  ::testing::Test::RecordProperty("draws", draws);
  // Skill matters: the ace wins many fights and loses few (the tally itself is reported: the
  // Spitfire ace's rifle-calibre guns seldom finish a Bf 109 within the 300 s, and those fights
  // are draws).
  EXPECT_GE(wins, 5);
  EXPECT_GE(wins, 3 * losses);
}

// The seed reaches the fight: two seeds fly two different fights.
TEST(ManualFightTest, AnotherSeedFliesAnotherFight) {
  FightSpec spec;
  spec.limitCs = 4000;
  spec.seed = 1;
  const FightResult one = fight::RunFight(spec);
  spec.seed = 2;
  const FightResult two = fight::RunFight(spec);
  EXPECT_NE(one.digest, two.digest);
}

// The outcome: whoever is out of the fight first loses, by how it went out; both out at once is
// a draw.
struct OutCase {
  const char* name;
  void (*act)(AirStruc& spitfire, AirStruc& bf109);
  Side winner;
  fight::Loss loss;
};

const OutCase kOutCases[] = {
    {"the Bf 109 goes down",
     [](AirStruc&, AirStruc& b) { SetDeathMovecode(b, AUTO_DEATHSEQUENCE); }, Side::Spitfire,
     fight::Loss::Died},
    {"the Spitfire's pilot bails out", [](AirStruc& s, AirStruc&) { BailOut(s, *CurrentWorld()); },
     Side::Bf109, fight::Loss::BailedOut},
    {"the Spitfire goes home", [](AirStruc& s, AirStruc&) { ai::ResumeFollowWP(&s); }, Side::Bf109,
     fight::Loss::Left},
    {"the Bf 109 drops its target", [](AirStruc&, AirStruc& b) { ai::SetUnfriendly(&b, nullptr); },
     Side::Spitfire, fight::Loss::Left},
    {"both go down",
     [](AirStruc& s, AirStruc& b) {
       SetDeathMovecode(s, AUTO_DEATHSEQUENCE);
       SetDeathMovecode(b, AUTO_DEATHSEQUENCE);
     },
     Side::None, fight::Loss::Both},
};

TEST(ManualFightTest, TheFirstOutOfTheFightLoses) {
  for (const OutCase& c : kOutCases) {
    FightSpec spec;
    fight::FightWorld world(spec);
    // A few ticks of fighting first: nobody is out yet.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(world.Tick()) << c.name;
    EXPECT_EQ(world.Result(0).loss, fight::Loss::None) << c.name;
    c.act(world.Spitfire(0), world.Bf109(0));
    EXPECT_FALSE(world.Tick()) << c.name;
    const FightResult& r = world.Result(0);
    EXPECT_EQ(r.winner, c.winner) << c.name;
    EXPECT_EQ(r.loss, c.loss) << c.name;
    EXPECT_EQ(r.tickCs, 44) << c.name;
  }
}

// Nobody out within the limit is a draw at the limit.
TEST(ManualFightTest, NoLoserWithinTheLimitIsADraw) {
  FightSpec spec;
  spec.limitCs = 400;
  const FightResult r = fight::RunFight(spec);
  EXPECT_EQ(r.winner, Side::None);
  EXPECT_EQ(r.loss, fight::Loss::None);
  EXPECT_EQ(r.tickCs, 400);
}

}  // namespace
