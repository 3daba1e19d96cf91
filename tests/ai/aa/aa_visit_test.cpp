// One visit of a live gun: the turn per visit, the height band and reach, the aircraft gun's
// rule against targets ahead, firing and reloading, the start index and going back to sleep.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/support/aa_test_support.h"
#include "world/sim_thread.h"

namespace aatest {
namespace {

class AaVisit : public AaTest {
 protected:
  // A ground gun of one launcher type at the origin, awake.
  // Cases that share a test stand their guns far apart (x), beyond each other's wake range.
  Gun* AwakeGun(UByte type, UWord uid = 0x2A01, SLong x = 0) {
    Gun* g = AddGun(uid, {type}, {x, 0, 0});
    MakeList();
    Wake(g);
    return g;
  }
  // Visits until the gun has fired (a gun sound); false when it never did.
  bool VisitUntilShot(item* g, int visits = 40) {
    const size_t before = Sounds().size();
    for (int i = 0; i < visits && Sounds().size() == before; ++i) VisitGun(g);
    return Sounds().size() > before;
  }
};

TEST_F(AaVisit, TheTurnPerVisitFollowsTheBlocksOfTheLiveRing) {
  struct Case {
    int blocks;
    SLong turn;
  };
  // eventtime = 4 cs x 16 x blocks; turn = 0x1555 x eventtime / 100.
  UWord uid = 0;
  for (const Case c : {Case{1, 3495}, Case{2, 6990}}) {
    SCOPED_TRACE(c.blocks);
    const SLong x = SLong(uid) * 5000000;
    Gun* g = AwakeGun(LT_BRIT_CANNON, static_cast<UWord>(0x2A01 + uid), x);
    // A second (empty) block doubles the time between two visits of a slot.
    for (int b = 1; b < c.blocks; ++b) ASSERT_TRUE(list_->live.InsertBlockAfterCurrent());
    // A bomber due north, 17 degrees up: well off the arc's middle where the gun starts.
    const UWord bomber = static_cast<UWord>(0x1310 + uid++);
    AddAircraft(bomber, kLuftwaffe, {x, 30000, 100000});
    VisitGun(g);
    ASSERT_EQ(g->Target(), bomber);
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::HDG), 0x7FFF);
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::PITCH), 0x1555 + 0x2000);
    VisitGun(g);
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::HDG), 0x7FFF - c.turn);
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::PITCH), 0x3555 - c.turn);
  }
}

TEST_F(AaVisit, TheHeavyGunAcquiresAbove1500mButKeepsDownTo1300m) {
  Gun* g = AwakeGun(LT_BRIT_BOFORS);
  Aircraft* bomber = AddAircraft(0x1310, kLuftwaffe, {0, 150000, 100000});
  // Exactly minalt above the gun: not acquired, yet near enough to keep the gun awake.
  VisitGun(g);
  EXPECT_EQ(g->Target(), 0);
  EXPECT_TRUE(list_->live.Contains(g));
  bomber->World.Y = 151000;
  VisitGun(g);
  ASSERT_EQ(g->Target(), 0x1310);
  struct Step {
    SLong height;
    bool kept;
  };
  for (const Step s : {Step{140000, true}, Step{130500, true}, Step{129500, false}}) {
    bomber->World.Y = s.height;
    VisitGun(g);
    EXPECT_EQ(g->Target() != 0, s.kept) << s.height;
  }
}

TEST_F(AaVisit, ATargetBeyondReachIsDroppedAndAFreshSearchFindsNoneThere) {
  Gun* g = AwakeGun(LT_BRIT_BOFORS);
  Aircraft* bomber = AddAircraft(0x1310, kLuftwaffe, {0, 300000, 100000});
  VisitGun(g);
  ASSERT_EQ(g->Target(), 0x1310);
  bomber->World.Z = 700000;  // rounded distance beyond flatrange 600000
  VisitGun(g);
  EXPECT_EQ(g->Target(), 0);
  EXPECT_TRUE(list_->live.Contains(g)) << "still within wake range";
  bomber->World.Z = 1000000;  // beyond flatrange + 400000: the gun sleeps
  VisitGun(g);
  EXPECT_FALSE(list_->live.Contains(g));
  EXPECT_TRUE(list_->sleep.list.Contains(g));
}

TEST_F(AaVisit, ANoseGunDropsATargetAheadAlongTheFlightPath) {
  // The gun's aircraft flies north; its nose gun's arc reference is positive (0x6000).
  Aircraft* carrier = AddAircraft(0x1320, kLuftwaffe, {0, 300000, 0});
  carrier->shape = kGunShapeBase + LT_LUF_NOSE;
  Gun::SetTypes(*carrier, {LT_LUF_NOSE});
  carrier->Velocity(0, 0, 1000000);
  Aircraft* spit = AddAircraft(0x1310, kRaf, {0, 300000, 30000}, false);
  MakeList();
  Wake(carrier);
  UByte* rec = launcher_record::Record(*carrier, 0);
  aa::SetField(rec, launcher_record::TARGET, 0x1310);
  VisitGun(carrier);
  EXPECT_EQ(aa::Field(rec, launcher_record::TARGET), 0) << "ahead";
  // Behind the aircraft the rule keeps it.
  spit->World.Z = -30000;
  aa::SetField(rec, launcher_record::TARGET, 0x1310);
  VisitGun(carrier);
  EXPECT_EQ(aa::Field(rec, launcher_record::TARGET), 0x1310) << "behind";
}

TEST_F(AaVisit, ReloadByTypeAndSettings) {
  struct Case {
    UByte type;
    bool fastSetting;
    SLong boforsSetting;
    SLong reload;
  };
  const Case cases[] = {
      {LT_BRIT_CANNON, false, 250, 250},  // the 40 mm gun reloads by its own setting...
      {LT_BRIT_CANNON, true, 250, 250},   // ...even when guns reload at once
      {LT_MOVEGUN, false, 250, 10},
      {LT_MOVEGUN, true, 250, 0},
      // The setting comes from a file: bound to what the launcher's 16-bit reload holds.
      {LT_BRIT_CANNON, false, -5, 0},
      {LT_BRIT_CANNON, false, 70000, 65535},
  };
  UWord n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    SCOPED_TRACE(c.fastSetting);
    SCOPED_TRACE(c.boforsSetting);
    TLX_Values.LT_BRIT_BOFORS_Reloadtime = c.boforsSetting;
    TLX_Values.Increase_Flak_and_AAA_Rate_Of_Fire = c.fastSetting;
    const SLong x = SLong(n) * 5000000;
    Gun* g = AwakeGun(c.type, static_cast<UWord>(0x2A01 + n), x);
    AddAircraft(static_cast<UWord>(0x1310 + n++), kLuftwaffe, {x, 60000, 50000});
    const SLong shells = ShellCount();
    ASSERT_TRUE(VisitUntilShot(g));
    EXPECT_EQ(g->LaunchTime(), c.reload);
    EXPECT_EQ(Sounds().back().sample, AAAParamsOf(c.type)->sound);
    EXPECT_EQ(Sounds().back().it, g);
    EXPECT_EQ(ShellCount(), shells + 1);
    // A reload in progress holds the next shot.
    if (c.reload > 64) {
      const size_t sounds = Sounds().size();
      VisitGun(g);
      EXPECT_EQ(Sounds().size(), sounds);
      EXPECT_EQ(g->LaunchTime(), c.reload - 64);
    }
  }
}

TEST_F(AaVisit, TheShellFliesAlongTheFiringAnglesAtMuzzleSpeed) {
  Gun* g = AwakeGun(LT_BRIT_BOFORS);
  AddAircraft(0x1310, kLuftwaffe, {0, 300000, 200000});
  ASSERT_TRUE(VisitUntilShot(g));
  TransientItem* shell = Transient_Manager.Head();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->shape, 170);
  EXPECT_EQ(shell->launcher, g);
  // Due north and upward: no sideways speed, the length of the velocity the muzzle speed.
  EXPECT_NEAR(double(shell->vel_x), 0.0, 7500000 * 0.01);
  EXPECT_GT(shell->vel_z, 0);
  EXPECT_GT(shell->vel_y, shell->vel_z);
  const double v =
      std::sqrt(double(shell->vel_x) * shell->vel_x + double(shell->vel_y) * shell->vel_y +
                double(shell->vel_z) * shell->vel_z);
  EXPECT_NEAR(v, 7500000.0, 7500000 * 0.001);
}

TEST_F(AaVisit, AFriendlyNearTheTargetWithholdsTheShellWhenTheSettingIsOff) {
  TLX_Values.Do_You_Want_Flak_And_AAA_Fire_if_Friendly_within_1000_Meters = false;
  Gun* g = AwakeGun(LT_BRIT_BOFORS);
  AddAircraft(0x1310, kLuftwaffe, {0, 300000, 200000});
  Aircraft* hurricane = AddAircraft(0x1311, kRaf, {50000, 300000, 200000}, false);
  known_aircraft::Add(hurricane);
  ASSERT_TRUE(VisitUntilShot(g));
  EXPECT_EQ(ShellCount(), 0) << "no shell with a friendly 500 m from the target";
  EXPECT_EQ(g->LaunchTime(), 300) << "the gun reloads all the same";
  // Beyond 1000 m it fires again.
  hurricane->World.X = 120000;
  for (int i = 0; i < 10 && ShellCount() == 0; ++i) VisitGun(g);
  EXPECT_EQ(ShellCount(), 1);
}

TEST_F(AaVisit, AnAircraftGunnerFiresAtEveryVisitOnTheAimWithTheFastGunnerSetting) {
  Aircraft* carrier = AddAircraft(0x1320, kLuftwaffe, {0, 300000, 0});
  carrier->shape = kGunShapeBase + LT_LUF_REARTOP;
  Gun::SetTypes(*carrier, {LT_LUF_REARTOP});
  AddAircraft(0x1310, kRaf, {0, 290000, -30000}, false);
  MakeList();
  Wake(carrier);
  UByte* rec = launcher_record::Record(*carrier, 0);
  aa::SetField(rec, launcher_record::TARGET, 0x1310);
  ASSERT_TRUE(VisitUntilShot(carrier));
  EXPECT_EQ(aa::Field(rec, aa::LAUNCH_TIME), 0);
  const size_t shots = Sounds().size();
  VisitGun(carrier);
  VisitGun(carrier);
  EXPECT_EQ(Sounds().size(), shots + 2);
  // Without the setting the row's reload holds it.
  TLX_Values.Do_You_Want_Increase_Firing_Rate_Of_Hand_Held_Gunners = false;
  VisitGun(carrier);
  EXPECT_EQ(aa::Field(rec, aa::LAUNCH_TIME), 500);
}

TEST_F(AaVisit, ARolledGunnerAimsMirrorImagesAtTargetsBehindEitherSide) {
  // A ventral gun (all-round heading arc) of an aircraft banked 45 degrees, a target behind
  // and to one side at the same height; its mirror image is the same aircraft banked the other
  // way with the target on the other side. The gun must keep both and turn to mirrored
  // headings behind it, at the same pitch.
  SetFrameTime(100);  // a turn per visit beyond any angle: the gun reaches its aim at once
  Aircraft* carrier = AddAircraft(0x1320, kLuftwaffe, {0, 300000, 0});
  carrier->shape = kGunShapeBase + LT_LUF_REARBOT;
  Gun::SetTypes(*carrier, {LT_LUF_REARBOT});
  Aircraft* spit = AddAircraft(0x1310, kRaf, {0, 300000, -20000}, false);
  MakeList();
  Wake(carrier);
  UByte* rec = launcher_record::Record(*carrier, 0);
  struct Aim {
    SWord hdg;
    SWord pitch;
  };
  auto aimAt = [&](SLong x, SWord roll) {
    spit->World.X = x;
    carrier->roll = static_cast<Angles>(static_cast<UWord>(roll));
    aa::SetField(rec, launcher_record::TARGET, 0x1310);
    aa::SetField(rec, launcher_record::HDG, 0);
    aa::SetField(rec, launcher_record::PITCH, 0);
    VisitGun(carrier);
    EXPECT_EQ(aa::Field(rec, launcher_record::TARGET), 0x1310) << "kept, x " << x;
    return Aim{static_cast<SWord>(aa::Field(rec, launcher_record::HDG)),
               static_cast<SWord>(aa::Field(rec, launcher_record::PITCH))};
  };
  const Aim left = aimAt(-30000, 0x2000);
  const Aim right = aimAt(30000, -0x2000);
  EXPECT_GT(std::abs(left.hdg), 16384) << "behind";
  EXPECT_GT(std::abs(right.hdg), 16384) << "behind";
  EXPECT_NEAR(static_cast<SWord>(left.hdg + right.hdg), 0, 4);
  EXPECT_NEAR(left.pitch, right.pitch, 4);
}

TEST_F(AaVisit, AnAircraftGunLooksForTheEnemiesOfItsCarrier) {
  // The ventral gun's row names the other side than the bomber that carries it: the gun must
  // neither wake for nor aim at its own aircraft and its wingman, only at their enemy.
  Aircraft* carrier = AddAircraft(0x1320, kLuftwaffe, {0, 300000, 0});
  carrier->shape = kGunShapeBase + LT_LUF_REARBOT;
  Gun::SetTypes(*carrier, {LT_LUF_REARBOT});
  AddAircraft(0x1321, kLuftwaffe, {3000, 300000, -3000});
  LiveList& list = MakeList();
  list.sleep.list.Add(carrier);  // aircraft are not in the world's sectors here
  for (int i = 0; i < ITEM_BLOCK_SLOTS; ++i) list.sleep.Event();
  EXPECT_FALSE(list.live.Contains(carrier)) << "no enemy near";
  Wake(carrier);
  VisitGun(carrier);
  EXPECT_EQ(aa::Field(launcher_record::Record(*carrier, 0), launcher_record::TARGET), 0);
  AddAircraft(0x1310, kRaf, {0, 300000, -20000}, false);
  Wake(carrier);
  VisitGun(carrier);
  EXPECT_EQ(aa::Field(launcher_record::Record(*carrier, 0), launcher_record::TARGET), 0x1310);
}

TEST_F(AaVisit, TheStartIndexOfAnIdleGunWalksItsLaunchersAndWrapsToZero) {
  Gun* g = AddGun(0x2A01, {LT_BRIT_BOFORS, LT_BRIT_BOFORS}, {0, 0, 0});
  MakeList();
  Wake(g);
  // Within wake range but never within reach: the gun stays awake without a target.
  AddAircraft(0x1310, kLuftwaffe, {700000, 300000, 0});
  const UWord expected[] = {1, 2, 0, 1};
  for (UWord e : expected) {
    VisitGun(g);
    ASSERT_TRUE(list_->live.Contains(g));
    EXPECT_EQ(g->LaunchTime(0), e);
  }
}

TEST_F(AaVisit, GroundGunsDoNothingWithFlakAndAAAFireOff) {
  TLX_Values.Do_You_Want_Flak_And_AAA_Fire = false;
  Gun* g = AwakeGun(LT_BRIT_BOFORS);
  AddAircraft(0x1310, kLuftwaffe, {0, 300000, 100000});
  VisitGun(g);
  EXPECT_EQ(g->Target(), 0);
  EXPECT_TRUE(list_->live.Contains(g));
}

TEST_F(AaVisit, AGunWithoutLaunchersLeavesBothListsWhenAnAircraftComesWithin40Km) {
  Gun* g = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  MakeList();
  Wake(g);
  *g->Anim.At(0) = 0;  // its records gone
  Aircraft* a = AddAircraft(0x1310, kLuftwaffe, {0, 300000, 4100000});
  VisitGun(g);
  EXPECT_TRUE(list_->live.Contains(g));
  a->World.Z = 3000000;
  VisitGun(g);
  EXPECT_FALSE(list_->live.Contains(g));
  EXPECT_FALSE(list_->sleep.list.Contains(g));
}

TEST(AaAim, TurnAndArcPieces) {
  EXPECT_EQ(aa::TurnToward(0, 1000, 1001), 1000);
  EXPECT_EQ(aa::TurnToward(0, 1000, 999), 999);
  EXPECT_EQ(aa::TurnToward(1000, 0, 999), 1);
  EXPECT_EQ(aa::TurnToward(0, 0xF000, 100), UWord(0x10000 - 100));
  const AAAParams& nose = *AAAParamsOf(119);
  EXPECT_TRUE(aa::InsideArcs(nose, 0x3FFF, 0));
  EXPECT_FALSE(aa::InsideArcs(nose, 0x4000, 0));
  EXPECT_FALSE(aa::InsideArcs(nose, 0, -0x4000));
  EXPECT_TRUE(aa::InsideArcs(*AAAParamsOf(114), SWord(-32768), 0)) << "all round";
}

TEST(AaAim, GunnerSpreadBySkillClassAndTarget) {
  struct Case {
    SLong cls;
    SLong skill;
    bool player;
    SLong spread;
  };
  const Case cases[] = {
      {0, 10, false, 144}, {0, 100, true, 137}, {0, 200, false, 122}, {2, 10, true, 144},
      {2, 164, true, 108}, {1, 254, true, 73},  {2, 74, false, 73},   {1, 90, false, 61},
      {2, 180, false, 45}, {2, 80, false, 108}, {0, 170, false, 108}, {2, 255, true, 108},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aa::GunnerSpread(c.cls, c.skill, c.player), c.spread)
        << c.cls << " " << c.skill << " " << c.player;
  }
}

}  // namespace
}  // namespace aatest
