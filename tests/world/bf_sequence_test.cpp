// The battlefield sequence of a mission: the files it gives in order outside and inside a
// campaign, and the globals a quick mission's steps set.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "expr_test_support.h"
#include "world/bf_sequence.h"
#include "world/campaign_hooks.h"
#include "world/frontend_hooks.h"
#include "world/persons2.h"

namespace {

// Runs a mission's battlefield sequence to its end and checks which files it hands out, in what
// order, and which numbered globals are set on the way. The caller owns the position: it starts at
// 0, goes into Next by reference, comes back advanced, and ends as BF_SEQUENCE_DONE. A returned
// file of 0 is a step that loads nothing but may still set globals. Game mode, quick mission
// record and campaign state reach the sequence through hooks, which a test has to install before
// the first call to Next.
struct Step {
  FileNum file;
  ULong position;
};

// The body runs before the test of the position, so the step that ends the sequence is recorded
// too and a sequence with nothing to load still gives one step. Each Step pairs a file with the
// position after the call, not before it. The cap of 1000 turns a sequence that never ends into a
// failed expectation instead of a hang.
std::vector<Step> RunSequence(BattlefieldSequence& seq) {
  std::vector<Step> steps;
  ULong position = 0;
  do {
    const FileNum file = seq.Next(position);
    steps.push_back(Step{file, position});
  } while (position != BF_SEQUENCE_DONE && steps.size() < 1000);
  return steps;
}

// Drops the steps without a file, so a test can compare load order without depending on how many
// steps merely set globals.
std::vector<FileNum> Files(const std::vector<Step>& steps) {
  std::vector<FileNum> files;
  for (const Step& s : steps) {
    if (s.file != 0) files.push_back(s.file);
  }
  return files;
}

// Lives at namespace scope because the hooks that return it are lambdas without captures. It
// outlasts a single test, so SetUp clears it before each one.
std::array<UByte, quick_record::kSize> g_record{};

// Stores the low byte first: 300000 is 0x000493E0 and becomes E0 93 04 00. Writing bytes also
// allows odd offsets, such as the value 3 bytes into a selection entry.
void PutLong(int offset, SLong v) {
  for (int i = 0; i < 4; ++i)
    g_record[static_cast<size_t>(offset + i)] = static_cast<UByte>(v >> (8 * i));
}

class BfSequenceTest : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    g_record.fill(0);
  }
};

TEST_F(BfSequenceTest, AQuickMissionLoadsTheCommonBattlefieldThenItsOwn) {
  // Entry 0 (side 0, group 0, flight 0): type 3, two flights, value 7, 32-bit value 300000.
  UByte* e0 = &g_record[quick_record::kSelection];
  e0[0] = 3;
  e0[1] = 2;
  e0[2] = 7;
  PutLong(quick_record::kSelection + 3, 300000);
  // Entry 32 (side 1): type 5, one flight.
  UByte* e1 = &g_record[quick_record::kSelection + 32 * quick_record::kEntrySize];
  e1[0] = 5;
  e1[1] = 1;
  // Battlefield numbers are two bytes, low byte first, one for each side: 10 8A is 0x8A10 for side
  // 0 and 11 8A is 0x8A11 for side 1. The second must not turn up among the files.
  g_record[quick_record::kBattlefields] = 0x10;
  g_record[quick_record::kBattlefields + 1] = 0x8A;
  g_record[quick_record::kBattlefields + 2] = 0x11;
  g_record[quick_record::kBattlefields + 3] = 0x8A;
  PutLong(quick_record::kTarget, 0x3970);
  PutLong(quick_record::kTargetSlots + 4 * 2, 0x3970);
  PutLong(quick_record::kTargetSlots + 4 * 5, 0x3970);
  FrontendHooks hooks;
  hooks.gameMode = [] { return SLong{2}; };
  hooks.currentQuickMission = []() -> const UByte* { return g_record.data(); };
  hooks.flightSizeOf = [](SLong) { return SLong{3}; };
  hooks.squadronMaxAircraft = [](SLong t) { return t + 100; };
  SetFrontendHooks(hooks);
  BattlefieldSequence seq;
  const std::vector<Step> steps = RunSequence(seq);
  // Side 0's battlefield; no campaign battlefields and no package.
  EXPECT_EQ(Files(steps), (std::vector<FileNum>{0x8A05, 0x8A10}));
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[0].position, 0x1400u);
  EXPECT_EQ(steps[1].position, 0x1E00u);
  EXPECT_EQ(steps.back().position, BF_SEQUENCE_DONE);
  // 0x8A05, the convoys, 17 mission steps, 16 quick-mission steps, the package phase.
  EXPECT_EQ(steps.size(), 1u + 1u + 17u + 16u + 1u);
  EXPECT_EQ(GlobalVarValue(3), 0x3970);
  EXPECT_EQ(GlobalVarValue(204), 5);
  EXPECT_EQ(GlobalVarValue(44), 300000);
  // Two flights of the 3 aircraft that flightSizeOf reports make 6. Side 1 uses the next global
  // up, so its single flight puts 3 in 53. In the same way 68 and 69 hold types 3 and 5 after
  // squadronMaxAircraft has added 100.
  EXPECT_EQ(GlobalVarValue(52), 6);
  EXPECT_EQ(GlobalVarValue(60), 7);
  EXPECT_EQ(GlobalVarValue(68), 103);
  EXPECT_EQ(GlobalVarValue(53), 3);
  EXPECT_EQ(GlobalVarValue(69), 105);
  EXPECT_EQ(GlobalVarValue(160), 0x64000000);
  EXPECT_EQ(GlobalVarValue(198), 5);
}

// The test installs no hooks, and the very first call already returns no file and the end
// position.
TEST_F(BfSequenceTest, FromTheMainMenuThereIsNothingToLoad) {
  BattlefieldSequence seq;
  const std::vector<Step> steps = RunSequence(seq);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].file, 0);
  EXPECT_EQ(steps[0].position, BF_SEQUENCE_DONE);
}

TEST_F(BfSequenceTest, ACampaignLoadsEachPackageInUse) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  // Walks the packages from a negative start: 0 comes first, then 3, then -1 ends the walk. The
  // gap shows that package numbers need not be consecutive.
  hooks.nextPackageInUse = [](SLong after) {
    return after < 0 ? SLong{0} : after < 3 ? SLong{3} : SLong{-1};
  };
  hooks.packageTarget = [](SLong p, SLong slot) { return slot == 0 ? 0x2A00 + p : SLong{-1}; };
  hooks.packageSquadAirfield = [](SLong p, SLong squad) {
    return squad == 0 ? 0x9000 + p : SLong{-1};
  };
  hooks.battlefieldOf = [](UWord uid, SLong) { return static_cast<UWord>(0x7000 + (uid & 0xFF)); };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  const std::vector<Step> steps = RunSequence(seq);
  // The order within a package is target, airfield, own battlefield. The target 0x2A03 passes
  // through battlefieldOf and becomes 0x7003, while the airfield value 0x9003 is used as the file
  // itself. Own battlefields count packages in order of use, so package 3 gets 0x8402 as the
  // second one.
  EXPECT_EQ(Files(steps),
            (std::vector<FileNum>{0x8A05, 0x7000, 0x9000, 0x8401, 0x7003, 0x9003, 0x8402}));
  EXPECT_EQ(steps.back().position, BF_SEQUENCE_DONE);
}

TEST_F(BfSequenceTest, ACampaignLoadsItsTrackedConvoysBeforeThePlayersMission) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  // The return value says whether convoy n exists, so asking for n = 2 ends the convoy phase. The
  // second convoy's -1 marks it as having no waypoint; its file 0x7101 must not be loaded and its
  // values must not replace the first convoy's globals.
  hooks.trackedConvoy = [](SLong n, TrackedConvoy& out) {
    if (n == 0) out = TrackedConvoy{0x2A80, 2, 700000, 800000, 30, 0x7100};
    if (n == 1) out = TrackedConvoy{0x2A81, -1, 1, 2, 3, 0x7101};
    return n < 2;
  };
  hooks.playerFlight = [] { return PlayerFlightValues{77, 0}; };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  ULong position = 0;
  EXPECT_EQ(seq.Next(position), 0x8A05);
  EXPECT_EQ(seq.Next(position), 0x7100);
  EXPECT_EQ(position, 0x1401u);
  EXPECT_EQ(GlobalVarValue(81), 30);
  EXPECT_EQ(GlobalVarValue(199), 0x2A80);
  EXPECT_EQ(GlobalVarValue(200), 2);
  EXPECT_EQ(GlobalVarValue(201), 700000);
  EXPECT_EQ(GlobalVarValue(202), 800000);
  // A convoy that has passed no waypoint to load gives a step without a file.
  EXPECT_EQ(seq.Next(position), 0);
  EXPECT_EQ(position, 0x1402u);
  EXPECT_EQ(GlobalVarValue(199), 0x2A80);
  EXPECT_EQ(seq.Next(position), 0);
  EXPECT_EQ(position, 0x1E00u);
  // The player's mission names his squadron.
  seq.Next(position);
  EXPECT_EQ(GlobalVarValue(10), 77);
}

TEST_F(BfSequenceTest, OutsideACampaignNoConvoyIsAsked) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{2}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  // Claims a convoy for any number, so a sequence that asked would give 0x7100 again and again
  // instead of the common file alone.
  hooks.trackedConvoy = [](SLong, TrackedConvoy& out) {
    out = TrackedConvoy{0x2A80, 0, 0, 0, 0, 0x7100};
    return true;
  };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  const std::vector<Step> steps = RunSequence(seq);
  EXPECT_EQ(Files(steps), (std::vector<FileNum>{0x8A05}));
}

TEST_F(BfSequenceTest, ALowSkillLevelRaisesTheTopOfTheSkillRange) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  hooks.skillLevel = [](SLong side) { return side == 0 ? SLong{1} : SLong{5}; };
  hooks.nextPackageInUse = [](SLong after) { return after < 0 ? SLong{0} : SLong{-1}; };
  hooks.packageSquadron = [](SLong) { return SLong{3}; };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  ULong position = 0;
  seq.Next(position);
  // The position selects the step, so setting it by hand jumps straight to a package step.
  // Squadron 3 takes side 0's level 1, which gives a top of 223; side 1 has a different level so
  // that a mix-up of sides would show.
  position = 0x0100;
  seq.Next(position);
  EXPECT_EQ(position, 0x0101u);
  EXPECT_EQ(GlobalVarValue(155), 223);
  EXPECT_EQ(GlobalVarValue(154), 0);
}

// The skill range of each package, seen where its battlefields are read: the range the
// package's step set holds through its target, airfield and own battlefields.
std::vector<std::pair<FileNum, SLong>> g_rangeAtFile;

TEST_F(BfSequenceTest, APackagesSkillRangeHoldsForItsBattlefields) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  // RAF level 0, Luftwaffe level 4.
  hooks.skillLevel = [](SLong side) { return side == 0 ? SLong{0} : SLong{4}; };
  hooks.nextPackageInUse = [](SLong after) { return after < 1 ? after + 1 : SLong{-1}; };
  // Package 0 an RAF duty, package 1 a Luftwaffe one.
  hooks.packageSquadron = [](SLong p) { return p == 0 ? SLong{3} : SLong{10}; };
  hooks.packageTarget = [](SLong p, SLong slot) { return slot == 0 ? 0x2A00 + p : SLong{-1}; };
  hooks.packageSquadAirfield = [](SLong p, SLong squad) {
    return squad == 0 ? 0x7100 + p : SLong{-1};
  };
  hooks.battlefieldOf = [](UWord uid, SLong) { return static_cast<UWord>(0x7000 + (uid & 0xFF)); };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  ULong position = 0;
  std::vector<std::array<SLong, 3>> seen;  // file, minimum, maximum
  for (int guard = 0; guard < 1000 && position != BF_SEQUENCE_DONE; ++guard) {
    const FileNum file = seq.Next(position);
    // The globals are read right after the call that returned the file, because the next package's
    // step overwrites them. The common battlefield is left out since it comes before any package
    // has set a range.
    if (file != 0 && file != BF_SEQUENCE_COMMON) {
      seen.push_back({file, GlobalVarValue(154), GlobalVarValue(155)});
    }
  }
  const std::vector<std::array<SLong, 3>> expected = {{0x7000, 0, 221}, {0x7100, 0, 221},
                                                      {0x8401, 0, 221}, {0x7001, 6, 255},
                                                      {0x7101, 6, 255}, {0x8402, 6, 255}};
  EXPECT_EQ(seen, expected);
}

TEST_F(BfSequenceTest, TheQuickMissionsLastStepTellsTheDiaryOfThePlayersFirstIntercept) {
  FrontendHooks front;
  front.gameMode = [] { return SLong{2}; };
  front.currentQuickMission = []() -> const UByte* { return g_record.data(); };
  SetFrontendHooks(front);
  // Static so that the hook can reach it without a capture, and cleared because it keeps its
  // contents between runs of the test.
  static std::vector<AirStruc*> told;
  told.clear();
  CampaignHooks hooks;
  hooks.noteFirstIntercept = [](AirStruc* player) { told.push_back(player); };
  SetCampaignHooks(hooks);
  BattlefieldSequence seq;
  RunSequence(seq);
  EXPECT_TRUE(told.empty());
  // Serves as a recognisable address; the test compares the pointer and never reads an aircraft
  // through it. The second run restarts the same sequence from position 0 and must report the
  // player exactly once.
  auto* player = reinterpret_cast<AirStruc*>(&g_record);
  seq.playerAircraft = player;
  RunSequence(seq);
  EXPECT_EQ(told, std::vector<AirStruc*>{player});
}

}  // namespace
