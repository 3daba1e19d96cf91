// The consistency checks of grouped aircraft: a world that keeps every invariant writes nothing,
// each broken invariant writes its numbered line, the switch off writes nothing at all; and the
// clean-up of stale combat links after a load.

#include "campaign/sag_checks.h"

#include <gtest/gtest.h>

#include "campaign/sag_expand.h"
#include "core/tlx_values.h"
#include "sag_fixture.h"
#include "world/frontend_hooks.h"

namespace sag_test {
namespace {

// Every test starts from the same consistent world and disturbs it. The groups are of both types,
// one is on the other side, and one is expanded into single aircraft, so that each check has
// something to look at.
class SagChecksTest : public SagWorld {
 protected:
  void SetUp() override {
    SagWorld::SetUp();
    ghost_->World = {0, kHeight, 0};
    // Expanding e_ takes its aircraft from this pool, so it has to be filled first. Twenty leave
    // spares after the three of e_, and case 125 takes one.
    MakePool(kBomber, 20);
    f_ = LoadSAG(0x1210, kFighter, 4, 3000000, kHeight, 0);
    b_ = LoadSAG(0x1211, kBomber, 6, 0, kHeight, 3000000);
    r_ = LoadSAG(0x1212, kFighter, 5, 3000000, kHeight, 3000000);
    e_ = LoadSAG(0x1213, kBomber, 3, 0, kHeight, 0);
    // Stops the set-up before a group that failed to load is dereferenced.
    ASSERT_TRUE(f_ && b_ && r_ && e_);
    // Only this group's nationality is changed, which makes it the opponent in the cases below; f_
    // and b_ keep what the load gave them.
    r_->SetNationality(kRaf);
    sag::ExpandSAG(*e_);
    ASSERT_NE(e_->fly.expandedsag, nullptr);
    a_ = e_->fly.expandedsag;
    // The expanded aircraft form a chain: expandedsag of the group leads to the first and follower
    // to the next.
    second_ = static_cast<AirStruc*>(a_->follower);
    ASSERT_NE(second_, nullptr);
    TLX_Values.Do_All_SAG_Checks = true;
  }

  AirStruc* f_ = nullptr;       // a fighter SAG
  AirStruc* b_ = nullptr;       // a bomber SAG
  AirStruc* r_ = nullptr;       // an RAF fighter SAG
  AirStruc* e_ = nullptr;       // an expanded bomber SAG
  AirStruc* a_ = nullptr;       // its first aircraft
  AirStruc* second_ = nullptr;  // and its second
  // An item that is no aircraft, used as a ground target.
  item ground_;
};

// Run without an item, on an expanded group and on an unexpanded one. A stray line here would mean
// that the set-up itself breaks an invariant and that the table tests prove less than they seem
// to.
TEST_F(SagChecksTest, AConsistentWorldWritesNothing) {
  sag::DoAllSAGChecks(nullptr);
  sag::DoAllSAGChecks(e_);
  sag::DoAllSAGChecks(f_);
  EXPECT_EQ(ChecksText(), "");
}

// Both groups are put into states that do write lines with the switch on, cases 106 and 1. The
// test asks for the file itself, so even creating an empty one would fail.
TEST_F(SagChecksTest, WithTheSwitchOffNothingIsWritten) {
  TLX_Values.Do_All_SAG_Checks = false;
  f_->SetMoveCode(AUTO_COMBAT);
  e_->SetMoveCode(AUTO_FOLLOWWP);
  sag::DoAllSAGChecks(e_);
  sag::DoSAGChecks(*e_);
  EXPECT_FALSE(folder_.Exists(sag::kChecksFile));
}

struct BrokenCase {
  const char* line;
  // Numbers 1 to 5 are the lines of DoSAGChecks; 100 + n is line n of DoAllSAGChecks.
  int id;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.line;
}

class SagBrokenTest : public SagChecksTest, public ::testing::WithParamInterface<BrokenCase> {
 protected:
  // Breaks one invariant; returns the item the checks run on.
  AirStruc* Break(int id) {
    // Marks all elements hidden, which leaves a group with no aircraft to show.
    auto hideAll = [](AirStruc* g) {
      for (sag::SagElement& el : sag::GroupOf(*g)->elements) el.anim |= sag::kElementHidden;
    };
    switch (id) {
      // Cases 1 to 5 return the group they broke, because the DoSAGChecks lines concern the item
      // the run is made for. The others return null and rely on the walk over all groups.
      case 1:
        e_->SetMoveCode(AUTO_FOLLOWWP);
        return e_;
      // Zero in anim also drops the hidden flag, on an element of a group that is expanded.
      case 2:
        sag::GroupOf(*e_)->elements[2].anim = 0;
        return e_;
      case 3:
        f_->SetMoveCode(AUTO_DEATHSEQUENCE);
        return f_;
      case 4:
        hideAll(f_);
        return f_;
      case 5:
        f_->SetMoveCode(sag::kSagDestroyed);
        return f_;
      case 102:
      case 104:
        f_->Status.deadtime = 1;
        return nullptr;
      case 103:
        hideAll(f_);
        return nullptr;
      case 105:
        second_->Status.deadtime = 1;
        return nullptr;
      // In combat, but with no target set.
      case 106:
        f_->SetMoveCode(AUTO_COMBAT);
        return nullptr;
      // A one-sided link: r_ is named as the attacker without having f_ as its target. Cases 110
      // and 121 set both ends, so that it is the pairing itself that is wrong there.
      case 107:
        f_->ai.attacker = r_;
        return nullptr;
      // The target is in order here; what is wrong is that a group already expanded fights as a
      // group.
      case 108:
        e_->SetMoveCode(AUTO_COMBAT);
        e_->ai.unfriendly = r_;
        return nullptr;
      case 109:
        f_->SetMoveCode(sag::kSagFollow);
        return nullptr;
      // An unexpanded group is linked with a single aircraft of an expanded one.
      case 110:
        second_->ai.attacker = r_;
        r_->ai.unfriendly = second_;
        return nullptr;
      // The group and one of its own aircraft are linked as opponents, here by attacker and in
      // case 112 by target.
      case 111:
        e_->ai.attacker = second_;
        return nullptr;
      case 112:
        second_->ai.unfriendly = e_;
        return nullptr;
      case 113:
        f_->SetMoveCode(AUTO_COMBAT);
        f_->ai.unfriendly = second_;
        return nullptr;
      // Clearing leader makes the second aircraft head a flight of its own, and that flight then
      // follows an unexpanded group.
      case 114:
        second_->fly.leadflight = f_;
        second_->leader = nullptr;
        return nullptr;
      case 115:
        f_->Status.deadtime = 1;
        f_->SetMoveCode(sag::kSagDestroyed);
        f_->fly.leadflight = b_;
        return nullptr;
      // The leader is destroyed in full, with dead time, move code and hidden elements, so that
      // the fault lies in f_ still following it. Case 117 prepares r_ in the same way as a target.
      case 116:
        b_->Status.deadtime = 1;
        b_->SetMoveCode(sag::kSagDestroyed);
        hideAll(b_);
        f_->fly.leadflight = b_;
        return nullptr;
      case 117:
        r_->Status.deadtime = 1;
        r_->SetMoveCode(sag::kSagDestroyed);
        hideAll(r_);
        f_->SetMoveCode(AUTO_COMBAT);
        f_->ai.unfriendly = r_;
        return nullptr;
      case 118:
        b_->SetMoveCode(AUTO_BOMB);
        b_->ai.unfriendly = r_;
        return nullptr;
      case 119:
        b_->SetMoveCode(AUTO_BOMB);
        b_->SetNationality(kRaf);
        return nullptr;
      case 120:
        second_->SetMoveCode(AUTO_NOPPILOT);
        return nullptr;
      case 121:
        f_->ai.attacker = b_;
        b_->ai.unfriendly = f_;
        return nullptr;
      case 122:
        b_->SetMoveCode(AUTO_COMBAT);
        b_->ai.unfriendly = r_;
        return nullptr;
      case 123:
        f_->SetMoveCode(AUTO_COMBAT);
        f_->ai.unfriendly = b_;
        return nullptr;
      case 124:
        sag::GroupOf(*f_)->elements[0].anim = 0;
        return nullptr;
      // The stray names e_ as its group but is not linked into the chain of followers. Counting it
      // in numactive keeps the counter in step with the pool, since a wrong count is case 129.
      case 125: {
        AirStruc* stray = sag::TakeSpareAircraft(*b_);
        stray->fly.expandedsag = e_;
        stray->SetMoveCode(AUTO_FOLLOWWP);
        ++Counter(kBomber).numactive;
        return nullptr;
      }
      // The same state as case 5, met in the walk over all groups instead of as the item of the
      // run.
      case 126:
        f_->SetMoveCode(sag::kSagDestroyed);
        return nullptr;
      // A target without a move code for fighting, the reverse of case 106.
      case 127:
        f_->ai.unfriendly = r_;
        return nullptr;
      case 128:
        f_->ai.unfriendly = &ground_;
        return nullptr;
      case 129:
        Persons2::PlayerSeenAC = second_;
        ++Counter(kBomber).numactive;
        return nullptr;
      case 130:
        Persons2::PlayerSeenAC = second_;
        ++Persons3::SagExpansionCounter::totalexpanded;
        return nullptr;
      default:
        return nullptr;
    }
  }
};

TEST_P(SagBrokenTest, TheBrokenInvariantIsLogged) {
  AirStruc* self = Break(GetParam().id);
  // Lines of DoSAGChecks are expected from this call too, so it also runs those checks on the item
  // it is given.
  sag::DoAllSAGChecks(self);
  // A search and not a comparison, because one broken state can write several lines.
  EXPECT_NE(ChecksText().find(GetParam().line), std::string::npos) << ChecksText();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SagBrokenTest,
    ::testing::Values(
        BrokenCase{"DoSAGChecks() 1 ", 1}, BrokenCase{"DoSAGChecks() 2 ", 2},
        BrokenCase{"DoSAGChecks() 3 ", 3}, BrokenCase{"DoSAGChecks() 4 ", 4},
        BrokenCase{"DoSAGChecks() 5 ", 5}, BrokenCase{"DoAllSAGChecks() 2 ", 102},
        BrokenCase{"DoAllSAGChecks() 3 ", 103}, BrokenCase{"DoAllSAGChecks() 4 ", 104},
        BrokenCase{"DoAllSAGChecks() 5 ", 105}, BrokenCase{"DoAllSAGChecks() 6 ", 106},
        BrokenCase{"DoAllSAGChecks() 7 ", 107}, BrokenCase{"DoAllSAGChecks() 8 ", 108},
        BrokenCase{"DoAllSAGChecks() 9 ", 109}, BrokenCase{"DoAllSAGChecks() 10 ", 110},
        BrokenCase{"DoAllSAGChecks() 11 ", 111}, BrokenCase{"DoAllSAGChecks() 12 ", 112},
        BrokenCase{"DoAllSAGChecks() 13 ", 113}, BrokenCase{"DoAllSAGChecks() 14 ", 114},
        BrokenCase{"DoAllSAGChecks() 15 ", 115}, BrokenCase{"DoAllSAGChecks() 16 ", 116},
        BrokenCase{"DoAllSAGChecks() 17 ", 117}, BrokenCase{"DoAllSAGChecks() 18 ", 118},
        BrokenCase{"DoAllSAGChecks() 19 ", 119}, BrokenCase{"DoAllSAGChecks() 20 ", 120},
        BrokenCase{"DoAllSAGChecks() 21 ", 121}, BrokenCase{"DoAllSAGChecks() 22 ", 122},
        BrokenCase{"DoAllSAGChecks() 23 ", 123}, BrokenCase{"DoAllSAGChecks() 24 ", 124},
        BrokenCase{"DoAllSAGChecks() 25 ", 125}, BrokenCase{"DoAllSAGChecks() 26 ", 126},
        BrokenCase{"DoAllSAGChecks() 27 ", 127}, BrokenCase{"DoAllSAGChecks() 28 ", 128},
        BrokenCase{"DoAllSAGChecks() 29 ", 129}, BrokenCase{"DoAllSAGChecks() 30 ", 130}));

// The world is consistent, so these lines come from the dump and not from a failed check. UIDs are
// printed in hexadecimal without a prefix: 1210 is f_.
TEST_F(SagChecksTest, TheLinkDumpFollowsChannel60) {
  TLX_Values.Maneuvre_Testing1 = sag::kChecksChannel;
  sag::DoAllSAGChecks(nullptr);
  const std::string text = ChecksText();
  EXPECT_NE(text.find("DoAllSAGChecks() 0 SAGList= "), std::string::npos);
  EXPECT_NE(text.find("DoAllSAGChecks() 1 this= 1210 "), std::string::npos);
}

// A bomber formation that was fighting when saved but no longer is.
class ClearUpAITest : public SagChecksTest {
 protected:
  void SetUp() override {
    SagChecksTest::SetUp();
    // The link is complete on both sides, yet the move code of b_ is not one for combat. That
    // makes it stale.
    b_->ai.unfriendly = r_;
    r_->ai.attacker = b_;
  }
  static void GameMode(SLong mode) {
    // Static, so that the hook can read it without a capture and after this function has returned.
    static SLong s_mode;
    s_mode = mode;
    FrontendHooks hooks;
    hooks.gameMode = [] { return s_mode; };
    SetFrontendHooks(hooks);
  }
};

TEST_F(ClearUpAITest, CampaignAsPilotFreesTheStaleLinkOnBothSides) {
  GameMode(4);
  TLX_Values.Maneuvre_Testing = sag::kClearUpChannel;
  sag::ClearUpAI();
  // Both ends go together; clearing only the target would leave r_ with an attacker that no longer
  // attacks it, the state of case 107.
  EXPECT_EQ(b_->ai.unfriendly, nullptr);
  EXPECT_EQ(r_->ai.attacker, nullptr);
  EXPECT_NE(ClearUpText().find("ClearUpAI1 ai.unfriendly bug this= 1211 "), std::string::npos);
}

TEST_F(ClearUpAITest, OtherModesAndFightersInCombatKeepTheirLinks) {
  // In mode 2 even the stale link is left as it is.
  GameMode(2);
  sag::ClearUpAI();
  EXPECT_EQ(b_->ai.unfriendly, r_);
  EXPECT_EQ(r_->ai.attacker, b_);
  GameMode(4);
  // Back in mode 4, closing in for combat is enough to justify the link, so it is kept.
  b_->SetMoveCode(AUTO_PRECOMBAT);
  sag::ClearUpAI();
  EXPECT_EQ(b_->ai.unfriendly, r_);
  EXPECT_EQ(r_->ai.attacker, b_);
  EXPECT_FALSE(folder_.Exists(sag::kClearUpFile));
}

TEST_F(ClearUpAITest, AGroundTargetStaysOnlyWhileBombing) {
  f_->ai.unfriendly = &ground_;
  b_->SetMoveCode(AUTO_BOMB);
  b_->ai.unfriendly = &ground_;
  // b_ now aims at the ground item, so the link back from r_ made in the set-up has to go, or it
  // would be one-sided.
  r_->ai.attacker = nullptr;
  // The log channel is accepted in this setting as well as in Maneuvre_Testing.
  TLX_Values.Maneuvre_Testing2 = sag::kClearUpChannel;
  sag::ClearUpAI();
  // f_ is not bombing and loses the ground target, which is logged as ClearUpAI3, whereas the
  // stale aircraft target was ClearUpAI1. b_ has the same target but is bombing, and keeps it.
  EXPECT_EQ(f_->ai.unfriendly, nullptr);
  EXPECT_EQ(b_->ai.unfriendly, &ground_);
  EXPECT_NE(ClearUpText().find("ClearUpAI3 ai.unfriendly bug this= 1210 "), std::string::npos);
}

}  // namespace
}  // namespace sag_test
