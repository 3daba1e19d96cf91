// The combat step over many ticks: the repair of an aircraft that the choice left without a
// manoeuvre (reported once), and two groups of four fighters fighting each other with the
// holding routines, tick after tick, twice from the same seed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/routines/acm_routines.h"
#include "ai/hooks/ai_hooks_install.h"
#include "ai/engagement/engagement.h"
#include "ai/support/combat_step_fixture.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "sim/movement/move_item.h"
#include "sim/host/world_digest.h"
#include "ai/support/temp_dir.h"

namespace {

using combattest::CombatStepTest;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr const char* kNothingChosen = "a return was made from SelectNextEngageManoeuvre";

class NothingChosenTest : public CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    // A regular pilot whose type is neither a turning nor a dive-and-climb fighter: the choice
    // has no rule for him against a fighter close by.
    fighter_->qavet_TurningPerformanceFighter = PT_Blenheim;
    fighter_->qavet_DiveClimbFighters = PT_Blenheim;
  }
};

TEST_F(NothingChosenTest, ABreakWithATargetAndOneReportForTheSession) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TestAircraft* first = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
  TestAircraft* second = Make(fighter_.get(), 0x1321, kLuftwaffe, {100000, kHeight, 0});
  TestAircraft* target = Make(fighter_.get(), 0x1310, kRaf, {0, kHeight, 60000});
  for (TestAircraft* ac : {first, second}) {
    InCombat(*ac, target, MANOEUVRE_SELECT);
    ac->ai.ManStep = 0;
    Step(*ac);
    EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_BREAK90);
    EXPECT_EQ(ac->ai.unfriendly, target);
    EXPECT_EQ(ac->MoveCode(), AUTO_COMBAT);
  }
  // Again, by the routine's ManStep 15.
  first->ai.ManStep = 15;
  first->ai.manoeuvre = MANOEUVRE_SELECT;
  Step(*first);
  EXPECT_EQ(first->ai.manoeuvre, MANOEUVRE_BREAK90);
  const std::string report = dir.Read(debug_trace::kDiagnosticsFile);
  EXPECT_EQ(CountOf(report, kNothingChosen), 1) << report;
  EXPECT_NE(report.find("AirCombat SPIT  "), std::string::npos) << report;
  // A new session reports it once more.
  ai::StartSession();
  first->ai.manoeuvre = MANOEUVRE_SELECT;
  Step(*first);
  EXPECT_EQ(CountOf(dir.Read(debug_trace::kDiagnosticsFile), kNothingChosen), 2);
}

TEST_F(NothingChosenTest, NeitherTargetNorAttackerDisengages) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TestAircraft* ac = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
  InCombat(*ac, nullptr, MANOEUVRE_SELECT);
  ac->ai.ManStep = 0;
  Step(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  EXPECT_EQ(ac->ai.unfriendly, nullptr);
}

// Two groups of four fighters, each a flight in line abreast, 1,500 m apart and heading for
// each other; each aircraft engaged on its opposite number.
class ClosedLoopTest : public CombatStepTest {
 protected:
  struct Run {
    std::vector<uint64_t> digests;  // one per tick
    int manoeuvreChanges = 0;
    int combatSteps = 0;
  };

  void Build() {
    for (int side = 0; side < 2; ++side) {
      for (int n = 0; n < 4; ++n) {
        const auto uid = static_cast<UWord>(0x1300 + side * 0x10 + n);
        const Coords3D at = {n * 5000 - 7500, kHeight + n * 300, side * 150000};
        TestAircraft* ac = Make(fighter_.get(), uid, side == 0 ? kLuftwaffe : kRaf, at);
        ac->hdg = side == 0 ? ANGLES_0Deg : ANGLES(0x8000);
        ac->CalcVelXYZ();
        ac->ai.combatskill = static_cast<UByte>(40 + n * 60);
        group_[side][n] = ac;
        if (n > 0) JoinFlight(*group_[side][n - 1], *ac);
      }
    }
    for (int side = 0; side < 2; ++side) {
      for (int n = 0; n < 4; ++n) {
        AirStruc* ac = group_[side][n];
        ai::SetEngage(ac, group_[1 - side][n], 0, 0, 0);
        ac->SetMoveCode(AUTO_COMBAT);
        ac->ai.manoeuvre = MANOEUVRE_SELECT;
        ac->ai.ManStep = 0;
      }
    }
  }
  void TearDownScene() {
    for (auto& ac : aircraft_) ClearUIDEntry(ac->UID());
    aircraft_.clear();
  }

  Run Fly(int ticks) {
    Run run;
    Build();
    for (int tick = 0; tick < ticks; ++tick) {
      // As the world tick does: a fixed number of advancing draws per tick.
      Math_Lib.SyncRandomDraws();
      for (auto& side : group_) {
        for (TestAircraft* ac : side) {
          const int before = ac->ai.manoeuvre;
          const bool fighting = ac->MoveCode() == AUTO_COMBAT;
          MoveItem(*ac, world_);
          const int after = ac->ai.manoeuvre;
          EXPECT_LT(after, MANOEUVRE_LAST) << "tick " << tick << " uid " << ac->UID();
          if (fighting) ++run.combatSteps;
          if (after != before) ++run.manoeuvreChanges;
        }
      }
      run.digests.push_back(world_digest::Combine(world_digest::DigestParts({&world_, nullptr})));
      if (HasFailure()) break;
    }
    TearDownScene();
    return run;
  }

  std::array<std::array<TestAircraft*, 4>, 2> group_{};
};

TEST_F(ClosedLoopTest, TwoThousandTicksStayInTheTableAndRepeat) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  UByte seed[MathLib::RND_STATE_BYTES];
  Math_Lib.SyncRandomDraws();
  Math_Lib.StoreRndState(seed);
  const Run first = Fly(2000);
  ASSERT_FALSE(HasFailure());
  Math_Lib.SyncRandomDraws();  // the draw count back to a tick's start, then the same table
  ASSERT_TRUE(Math_Lib.LoadRndState(seed));
  const Run second = Fly(2000);
  // The fight went on: the aircraft flew their combat steps and went through manoeuvre after
  // manoeuvre (a held manoeuvre, its transition, the next choice).
  EXPECT_GT(first.combatSteps, 2000);
  EXPECT_GE(first.manoeuvreChanges, 24);
  ASSERT_EQ(first.digests.size(), second.digests.size());
  for (size_t tick = 0; tick < first.digests.size(); ++tick) {
    ASSERT_EQ(first.digests[tick], second.digests[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.manoeuvreChanges, second.manoeuvreChanges);
}

}  // namespace
