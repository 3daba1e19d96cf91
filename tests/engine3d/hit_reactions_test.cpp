// Radio reactions to hits and kills, with the aircraft relations faked and the radio recorded;
// the reaction's random number is steered by drawing until the next one suits the case.

#include <gtest/gtest.h>

#include <vector>

#include "core/math_lib.h"
#include "engine3d/hit_reactions.h"
#include "sim/player/manual_pilot.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/world_hooks.h"

namespace {

// One recorded radio call. The flags field holds the RadioCall's kind, and the defaulted
// comparison lets a test check all five fields at once.
struct Said {
  SLong script;
  SLong flags;
  item* caller;
  item* target;
  item* callee;
  bool operator==(const Said&) const = default;
};
// Lives at namespace scope so that the captureless radio hook can reach it. It outlives a test, so
// SetUp clears it.
std::vector<Said> g_said;

// The aircraft of the cases: the player's side (0) and the other side (1), each with a wingman
// and a leader.
struct Sky {
  AirStruc player, mate, leader;
  AirStruc enemy, enemyMate, enemyLeader;
};
// Points at the running fixture's Sky. The fakes dereference it without a check, so they may run
// only between SetUp and TearDown.
Sky* g_sky = nullptr;

// The relation is not symmetric: the leader's buddy is the mate, but the mate's buddy is the
// player. An aircraft outside the Sky has none.
AirStruc* FakeBuddy(AirStruc* a) {
  if (a == &g_sky->player || a == &g_sky->leader) return &g_sky->mate;
  if (a == &g_sky->mate) return &g_sky->player;
  if (a == &g_sky->enemy || a == &g_sky->enemyLeader) return &g_sky->enemyMate;
  if (a == &g_sky->enemyMate) return &g_sky->enemy;
  return nullptr;
}
// Decides by nationality rather than by address, so an aircraft outside the Sky gets an answer
// too.
AirStruc* FakePlayerInSquadron(AirStruc* a) {
  return a->Nationality() == g_sky->player.Nationality() ? &g_sky->player : nullptr;
}
// The buddy, unless that is the player: the player gets the mate, while the mate gets null.
AirStruc* FakeNonPlayer(AirStruc* a) {
  AirStruc* b = FakeBuddy(a);
  return b == &g_sky->player ? nullptr : b;
}
AirStruc* FakeLeader(AirStruc* a) {
  return a->Nationality() == g_sky->player.Nationality() ? &g_sky->leader : &g_sky->enemyLeader;
}
SLong NoEnemies(AirStruc*) {
  return 0;
}
AirStruc* FakePlayer() {
  return &g_sky->player;
}
SLong NoType(AirStruc*) {
  return 0;
}

// Draws until the next random number satisfies the test (the reaction draws it first).
template <typename Test>
void NextRandom(Test test) {
  // Each turn saves the generator, peeks at the next number and restores the state. On a match the
  // generator therefore still stands before that number, and the reaction draws the very value
  // tested. Without a match one number is used up and the search goes on.
  for (int i = 0; i < 100000; ++i) {
    UByte state[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(state);
    const UWord next = Math_Lib.Rnd();
    Math_Lib.LoadRndState(state);
    if (test(next)) return;
    Math_Lib.Rnd();
  }
  // FAIL returns from this helper alone; the calling test is marked failed but runs on.
  FAIL() << "no such random number";
}

class HitReactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sky = &sky;
    g_said.clear();
    // The two sides need different nationalities, because the fakes and the same-side case tell
    // friend from foe by them.
    for (AirStruc* a : {&sky.player, &sky.mate, &sky.leader}) a->SetNationality(1);
    for (AirStruc* a : {&sky.enemy, &sky.enemyMate, &sky.enemyLeader}) a->SetNationality(2);
    sky.leader.ai.combatskill = 200;
    sky.leader.ai.morale = 150;
    // The relations are given by position, so their order must match the struct's.
    hit_reactions::SetRelations({FakeBuddy, FakePlayerInSquadron, FakeNonPlayer, FakeLeader,
                                 NoEnemies, FakePlayer, FakePlayer, NoType});
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& c) {
      g_said.push_back({c.script, c.kind, c.caller, c.target, c.callee});
    };
    SetSoundHooks(sound);
  }
  void TearDown() override {
    // The reactions and hooks let go of the fakes before the pointer those fakes use is cleared.
    hit_reactions::ResetForTests();
    world_hooks::ResetForTests();
    g_sky = nullptr;
  }
  Sky sky;
};

TEST_F(HitReactionTest, HitsBetweenAircraftOfOneSideAreSilent) {
  for (SLong kind : {1, 2, 3, 4, 6, 7}) {
    // A draw below 0x400 also lies under the 0x1000 and 0x2000 limits of the speaking cases in the
    // table, so the silence comes from the shared side and not from the draw.
    NextRandom([](UWord r) { return r < 0x400; });
    hit_reactions::HitReaction(&sky.mate, &sky.leader, kind);
    hit_reactions::HitReaction(&sky.enemyMate, &sky.enemy, kind);
  }
  EXPECT_TRUE(g_said.empty());
}

TEST_F(HitReactionTest, HitsAreSilentForADrawOf0x2000OrMore) {
  for (SLong kind : {1, 2}) {
    for (auto [victim, hitter] :
         {std::pair{&sky.enemy, &sky.player}, std::pair{&sky.mate, &sky.enemy},
          std::pair{&sky.enemy, &sky.leader}}) {
      // Drawn afresh for each call, since the reaction before it may have moved the generator on.
      NextRandom([](UWord r) { return r >= 0x2000; });
      hit_reactions::HitReaction(victim, hitter, kind);
    }
  }
  EXPECT_TRUE(g_said.empty());
}

// The expected calls are functions, not values: the table is built before any fixture exists, so
// the aircraft addresses can be filled in only once the test passes its own Sky.
struct ReactionCase {
  const char* name;
  SLong kind;
  int victim;  // index into the sky's aircraft
  int hitter;
  UWord below;  // the draw lies below this
  SLong hitterSkill;
  std::vector<Said (*)(Sky&)> said;
};
void PrintTo(const ReactionCase& c, std::ostream* os) {
  *os << c.name;
}

AirStruc* Pick(Sky& s, int n) {
  // The order defines the table's indices: 0 to 2 are the player's side, 3 to 5 the other, so
  // victim 3 with hitter 0 is the player hitting the enemy.
  AirStruc* all[] = {&s.player, &s.mate, &s.leader, &s.enemy, &s.enemyMate, &s.enemyLeader};
  return all[n];
}

class ReactionTable : public HitReactionTest, public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(ReactionTable, SpeaksTheCallsOfTheCase) {
  const ReactionCase& c = GetParam();
  Pick(sky, c.hitter)->ai.combatskill = static_cast<UByte>(c.hitterSkill);
  // Must come directly before the reaction, as any draw in between would use up the chosen number.
  NextRandom([&](UWord r) { return r < c.below; });
  hit_reactions::HitReaction(Pick(sky, c.victim), Pick(sky, c.hitter), c.kind);
  std::vector<Said> expected;
  for (auto make : c.said) expected.push_back(make(sky));
  // Fatal on a mismatch, because the loop below indexes both lists by the expected size.
  ASSERT_EQ(g_said.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_said[i].script, expected[i].script) << i;
    EXPECT_EQ(g_said[i].flags, expected[i].flags) << i;
    EXPECT_TRUE(g_said[i] == expected[i]) << i;
  }
}

// Tests are named by index, since the case names hold spaces and punctuation that gtest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Reactions, ReactionTable,
    ::testing::Values(
        ReactionCase{"the player hits an enemy", 1, 3, 0, 0x2000, 0, {[](Sky& s) {
                       return Said{0x0202049A, 0x201E, &s.player, &s.enemy, &s.player};
                     }}},
        ReactionCase{"a skilled wingman hits an enemy", 1, 3, 1, 0x2000, 100, {[](Sky& s) {
                       return Said{0x04000495, 0x1E, &s.mate, &s.enemy, &s.player};
                     }}},
        ReactionCase{"a novice wingman hits an enemy hard", 2, 4, 1, 0x2000, 10, {[](Sky& s) {
                       return Said{0x040004CA, 0x20, &s.mate, &s.enemyMate, &s.player};
                     }}},
        ReactionCase{"kind 3 on the other side is silent", 3, 3, 0, 0x2000, 0, {}},
        ReactionCase{"a mate shot down, and the leader's thanks",
                     7,
                     1,
                     3,
                     0x1000,
                     0,
                     {[](Sky& s) {
                        // The order of the two calls matters: the mate's own call to the player
                        // comes first, then the leader's to the mate.
                        return Said{0x000404D9, 0x43, &s.mate, &s.mate, &s.player};
                      },
                      [](Sky& s) {
                        return Said{0x07000453, 0x21, &s.leader, &s.mate, &s.mate};
                      }}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(HitReactionTest, ASelfKillGoesToTheLastAttackerOnlyWhenThatIsAnotherAircraft) {
  // The last attacker is stored as an id, so both aircraft must be in the id table for 301 and 302
  // to lead back to them.
  ActivateUIDTable();
  sky.player.uniqueID.count = 301;
  sky.enemy.uniqueID.count = 302;
  ASSERT_TRUE(SetUIDEntry(&sky.player));
  ASSERT_TRUE(SetUIDEntry(&sky.enemy));
  // After its own hit the last attacker is the aircraft itself: nothing to re-run, but its own
  // side still hears that the sky is clear, and no one praises the kill.
  sky.enemy.ai.lasthitter = 302;
  hit_reactions::KillReaction(&sky.enemy, &sky.enemy);
  ASSERT_EQ(g_said.size(), 1u);
  EXPECT_EQ(g_said[0].caller, &sky.enemyLeader);
  EXPECT_EQ(g_said[0].flags, 9);
  EXPECT_NE(sky.enemy.reportflags & hit_reactions::LOSS_REPORTED, 0u);
  g_said.clear();
  // Hit last by the player: the all-clear of the player's squadron (no enemy left near).
  sky.enemy.ai.lasthitter = 301;
  hit_reactions::KillReaction(&sky.enemy, &sky.enemy);
  ASSERT_FALSE(g_said.empty());
  EXPECT_EQ(g_said[0].caller, &sky.leader);
  EXPECT_EQ(g_said[0].flags, 9);
  // The entries refer to members of this fixture and must not outlast it.
  ClearUIDEntry(301);
  ClearUIDEntry(302);
}

TEST_F(HitReactionTest, ALossIsMarkedReportedUnlessTheRecordIsDead) {
  // KillReaction takes the killer first and the victim second, the reverse of HitReaction; the
  // mark lands on the second.
  hit_reactions::KillReaction(&sky.player, &sky.enemy);
  EXPECT_NE(sky.enemy.reportflags & hit_reactions::LOSS_REPORTED, 0u);
  sky.enemyMate.Status.deaded = 1;
  hit_reactions::PlayerLossReaction(&sky.enemyMate);
  hit_reactions::FallingReaction(&sky.enemyMate);
  EXPECT_EQ(sky.enemyMate.reportflags & hit_reactions::LOSS_REPORTED, 0u);
  hit_reactions::FallingReaction(&sky.mate);
  EXPECT_NE(sky.mate.reportflags & hit_reactions::LOSS_REPORTED, 0u);
  // The player's own aircraft going down has its loss still to be reported.
  sky.player.reportflags = hit_reactions::LOSS_REPORTED;
  hit_reactions::FallingReaction(&sky.player);
  EXPECT_EQ(sky.player.reportflags & hit_reactions::LOSS_REPORTED, 0u);
  ASSERT_FALSE(g_said.empty());
  // Earlier reactions in this test may have spoken too, so just the last call is compared.
  EXPECT_EQ(g_said.back().script, 0x070004E6);
}

SLong BalloonType(AirStruc*) {
  return 9991;
}

TEST_F(HitReactionTest, ANoviceHittingAVehicleType9990Or9991HardSaysSo) {
  hit_reactions::SetRelations({FakeBuddy, FakePlayerInSquadron, FakeNonPlayer, FakeLeader,
                               NoEnemies, FakePlayer, FakePlayer, BalloonType});
  sky.mate.ai.combatskill = 10;
  NextRandom([](UWord r) { return r < 0x2000; });
  // Same skill, kind and victim as the novice case in the table, which gives 0x040004CA with type
  // 0; type 9991 alone changes the script.
  hit_reactions::HitReaction(&sky.enemyMate, &sky.mate, 2);
  ASSERT_EQ(g_said.size(), 1u);
  EXPECT_EQ(g_said[0].script, 0x000304C3);
}

AirStruc* NoBuddy(AirStruc*) {
  return nullptr;
}
AirStruc* NoPlayer(AirStruc*) {
  return nullptr;
}

// An aircraft without a buddy going down: the flight beside its own calls it, to that flight's
// leader when it leads a flight of the squadron.
TEST_F(HitReactionTest, AFallingAircraftWithoutABuddyIsCalledByTheFlightBesideIt) {
  // Replaces the fixture's relations. FakeNonPlayer calls FakeBuddy directly, but it also yields
  // null for an aircraft outside the Sky.
  hit_reactions::SetRelations(
      {NoBuddy, NoPlayer, FakeNonPlayer, FakeLeader, NoEnemies, FakePlayer, FakePlayer, NoType});
  AirStruc lone;
  lone.SetNationality(2);
  // The links followed are lone to enemyMate by leadflight, then to enemyLeader by leader. The
  // leader's own leadflight must be set for it to be called.
  lone.fly.leadflight = &sky.enemyMate;
  sky.enemyMate.leader = &sky.enemyLeader;
  sky.enemyLeader.fly.leadflight = &sky.enemy;
  NextRandom([](UWord r) { return r >= 0x400; });
  hit_reactions::FallingReaction(&lone);
  ASSERT_EQ(g_said.size(), 1u);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_TRUE((g_said[0] == Said{0x040004F4, 0x6C, &sky.enemyMate, &lone, &sky.enemyLeader}));
  // A partner's leader that leads no flight of the squadron hears nothing.
  g_said.clear();
  // Cuts just the last link; the draw condition stays the same.
  sky.enemyLeader.fly.leadflight = nullptr;
  NextRandom([](UWord r) { return r >= 0x400; });
  hit_reactions::FallingReaction(&lone);
  EXPECT_TRUE(g_said.empty());
  sky.enemyMate.leader = nullptr;
}

}  // namespace
