#include "world/aircraft_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/landscape_hooks.h"
#include "world/sim_hooks.h"
#include "world/vehicle_types.h"
#include "world/world_hooks.h"

namespace {

class AircraftHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    type_ = std::make_unique<ComplexPlaneInit>(0);
    type_->SetDefaults();
    type_->VehicleInitFields::WeightEmpty = 2000;
    type_->WFields().MaxAccel = 3000;
    type_->PFields().AbsCeiling = 1000000;
    type_->PFields().MaxPitchRate = 1000000;
    type_->PFields().MaxRollRate = 10000;
    for (int k = 0; k < kHeightSteps; ++k) {
      type_->CFields().MaxVelsl[k] = 1500000;
      type_->CFields().BestClimbSpeed[k] = 800000 + 10000 * k;
      type_->CFields().BestClimbAng[k] = 1000;
    }
    ac_ = std::make_unique<AirStruc>();
    ac_->classtype = type_.get();
  }

  std::unique_ptr<ComplexPlaneInit> type_;
  std::unique_ptr<AirStruc> ac_;
};

TEST_F(AircraftHelpersTest, Distances) {
  const Coords3D origin{0, 0, 0};
  EXPECT_EQ(DistanceBetween(origin, {3, 4, 12}), 13);
  ac_->World = {10, 20, 30};
  EXPECT_EQ(ac_->Distance({13, 24, 42}), 13);
  EXPECT_FLOAT_EQ(ac_->DistanceSquared({13, 24, 42}), 169.0f);
  // The largest difference plus the other two squared times 0.385 over it.
  EXPECT_NEAR(ApproxDistance3D(origin, {3, 4, 0}), 4 + 9 * 0.385 / 4, 1e-5);
  EXPECT_NEAR(ApproxDistance3D({0, -4, 0}, {3, 0, 0}), 4.87, 0.01);
  EXPECT_EQ(ApproxDistance3D(origin, origin), 0.0f);
}

TEST_F(AircraftHelpersTest, RangeHeadingAndPitchGoToTheInterceptCells) {
  CalcRangeHdgPitch(Coords3D{0, 0, 0}, Coords3D{0, 0, 100});
  EXPECT_EQ(Intercept().range, 100);
  EXPECT_EQ(Intercept().hdg, 0);
  EXPECT_EQ(Intercept().pitch, 0);
  ac_->World = {0, 0, 0};
  ac_->CalcRangeHdgPitch(Coords3D{100, 0, 0});
  EXPECT_EQ(Intercept().hdg, 0x4000);
  ac_->CalcRangeHdgPitch(Coords3D{0, 100, 0});
  EXPECT_EQ(Intercept().pitch, 0x4000);
}

TEST_F(AircraftHelpersTest, AddHeadingForOffset) {
  struct Case {
    SLong range;
    SLong offset;
    SLong added;
  };
  const Case cases[] = {
      {0, 500, 0},            // no range: unchanged
      {1000, 0, 0},           // no offset: unchanged
      {1000, 1000, 13170},    // offset equal to the range: about 72 degrees
      {1000, -1000, -13170},  // the other side
      {1000, 5000, 13170},    // clamped to the range
      {1000, 500, static_cast<SLong>(2997.1 * 0.125 + 10172.9 * 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Intercept().range = c.range;
    Intercept().hdg = ANGLES(0x1000);
    EXPECT_EQ(AddHeadingForOffset(c.offset), c.range);
    EXPECT_EQ(Intercept().hdg, ANGLES(0x1000 + c.added));
  }
}

TEST_F(AircraftHelpersTest, ArrivalRange) {
  ac_->vel_ = 1000000;  // covers 1333 in the 3.3 ticks the default radius allows
  struct Case {
    SLong radius;
    SLong range;
    bool arrived;
  };
  const Case cases[] = {{0, 1000, true},    {0, 1400, false},    {0, 60000, false},
                        {5000, 4999, true}, {5000, 5000, false}, {100000, 60000, true}};
  for (const Case& c : cases) {
    Destination_Cell.radius = c.radius;
    Intercept().range = c.range;
    EXPECT_EQ(ac_->IsWithinArrivalRange(), c.arrived) << c.radius << " " << c.range;
  }
}

TEST_F(AircraftHelpersTest, RotateXZTurnsByTheHeading) {
  // An offset in the axes of something flying along the heading (x across, z ahead) in world
  // axes: ahead is always along the heading (0 along +Z, 0x4000 along +X), so a slot behind
  // its reference stays behind it on every heading. The table sine of 90 degrees is
  // 32767 / 32768 short of 1, so results may fall one short.
  struct Case {
    SLong x, z;
    UWord heading;
    SLong outX, outZ;
  };
  const Case cases[] = {
      {0, 10000, 0x0000, 0, 10000},   // ahead, flying north
      {0, 10000, 0x4000, 10000, 0},   // ahead, flying east
      {0, 10000, 0x8000, 0, -10000},  // ahead, flying south
      {0, 10000, 0xC000, -10000, 0},  // ahead, flying west
      {0, -5000, 0x4000, -5000, 0},   // behind, flying east
      {10000, 0, 0x4000, 0, -10000},  // across, flying east
      {7000, -3000, 0x0000, 7000, -3000},
      {0, 10000, 0x2000, 7071, 7071},  // ahead, flying north-east
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " at " << c.heading);
    Coords3D out;
    RotateXZ(c.x, 5, c.z, ANGLES(c.heading), out);
    EXPECT_NEAR(out.X, c.outX, 2);
    EXPECT_EQ(out.Y, 5);
    EXPECT_NEAR(out.Z, c.outZ, 2);
  }
}

TEST_F(AircraftHelpersTest, VelocityComponentsAndAcceleration) {
  ac_->vel_ = 1000000;
  ac_->hdg = ANGLES(0x4000);
  ac_->pitch = ANGLES_0Deg;
  ac_->CalcVelXYZ();
  EXPECT_NEAR(ac_->vel_x, 1000000, 100);
  EXPECT_NEAR(ac_->vel_z, 0, 2);
  EXPECT_EQ(ac_->vel_y, 0);
  ac_->pitch = ANGLES(0x4000);
  ac_->CalcVelXYZ2();
  EXPECT_NEAR(ac_->vel_y, 1000000, 100);
  EXPECT_NEAR(ac_->vel_x, 0, 2);
  ac_->pitch = ANGLES(0x2000);
  ac_->hdg = ANGLES(0x8000);
  ac_->CalcVelXYZ();
  EXPECT_NEAR(ac_->vel_y, 707107, 100);
  EXPECT_NEAR(ac_->vel_z, -707107, 100);

  EXPECT_EQ(ac_->Accelerate(1000), 400);
  EXPECT_EQ(ac_->vel_, 1000400);
}

TEST_F(AircraftHelpersTest, PerformanceAtHeight) {
  ac_->World.Y = 150000;
  EXPECT_EQ(ac_->BestClimbSpeed(), static_cast<SLong>(815000 * 0.98));
  ac_->World.Y = 5000000;  // clamped to the top of the tables
  EXPECT_EQ(ac_->BestClimbSpeed(), static_cast<SLong>(1000000 * 0.98));
  EXPECT_DOUBLE_EQ(ac_->MaxVelAtHeight(), 1500000);
  type_->CFields().MaxvelDive_0km = 2000000;
  type_->CFields().MaxvelDive_11km = 2200000;
  ac_->World.Y = -500;
  EXPECT_EQ(ac_->MaxDiveVel(), 2000000);
}

TEST_F(AircraftHelpersTest, BestClimbPitchFallsWithStoresDrag) {
  ac_->World.Y = 0;
  EXPECT_EQ(CalcBestClimbPitch(*ac_), 900);
  ac_->stores.store[0].drag = 500;
  ac_->stores.store[2].drag = 400;
  // 1000 x 8100 / 9000 - 90, then 90%.
  EXPECT_EQ(CalcBestClimbPitch(*ac_), 729);
  ac_->stores.store[1].drag = 20000;
  EXPECT_EQ(CalcBestClimbPitch(*ac_), 0);
}

TEST_F(AircraftHelpersTest, ClimbRate) {
  struct Case {
    const char* what;
    SLong vel;
    SLong target;
    SLong height;
    SLong fuel;
    SLong rate;
  };
  // MaxAccel 3000, empty weight 2000, ceiling 1000000, level speed 1500000 everywhere:
  // D = 3000 x 300000 x o x m x C.
  const Case cases[] = {
      {"below the target", 500000, 1000000, 0, 0, 1733},
      {"above the target", 1200000, 1000000, 0, 0, -480},
      {"half the weight is fuel", 500000, 1000000, 0, 2000000, 866},
      {"three quarters up to the ceiling", 500000, 1000000, 750000, 0, 866},
      {"above the ceiling", 500000, 1000000, 1200000, 0, 0},
      {"at the target", 1000000, 1000000, 0, 0, 0},
      {"negative target", 500000, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ac_->vel_ = c.vel;
    ac_->World.Y = c.height;
    ac_->fly.fuel_content = {c.fuel, 0, 0, 0};
    EXPECT_EQ(ac_->CalcClimbRate(c.target), c.rate);
  }
}

TEST_F(AircraftHelpersTest, ClimbRateOfATypeWithoutCeilingOrSpeedsIsZero) {
  ac_->vel_ = 500000;
  type_->PFields().AbsCeiling = 0;
  EXPECT_EQ(ac_->CalcClimbRate(1000000), 0);
  type_->PFields().AbsCeiling = 1000000;
  for (SLong& v : type_->CFields().MaxVelsl) v = 0;
  EXPECT_EQ(ac_->CalcClimbRate(1000000), 0);
  type_->VehicleInitFields::WeightEmpty = 0;
  for (SLong& v : type_->CFields().MaxVelsl) v = 1500000;
  EXPECT_GT(ac_->CalcClimbRate(1000000), 0);
}

TEST_F(AircraftHelpersTest, RollTurnRate) {
  struct Case {
    UWord roll;
    SLong pitch_rate;
    SLong vel;
    SLong rate;
  };
  const Case cases[] = {
      // 90 degrees: p = 1250 + 400 + 2500 = 4150, clamped to 2304; 2304 x 38000 x 4 / vel.
      {0x4000, 1000000, 1000000, 350},
      {0xC000, 1000000, 1000000, -350},
      {0x4000, 7282, 1000000, 291},  // limited by the pitch rate, 7282 x 4 / 100
      {0x0000, 7282, 1000000, 0},
      {0x8000, 1000000, 1000000, 0},   // inverted folds back to level
      {0x6000, 1000000, 1000000, 36},  // 135 degrees folds back to 45
      {0x2000, 1000000, 1000000, 36},  // a = 0.5: p = 39 + 200 + 0 = 239
      {0x4000, 1000000, 0, 32767},     // a standing aircraft counts as speed 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    type_->PFields().MaxPitchRate = c.pitch_rate;
    ac_->roll = ANGLES(c.roll);
    ac_->vel_ = c.vel;
    EXPECT_EQ(ac_->CalcRollTurnRate(), c.rate);
  }
  EXPECT_EQ(ac_->vel_, 1);
}

TEST_F(AircraftHelpersTest, RollTurnRateFeedsTheModelsSmoothedTurnRate) {
  // A bare model record; the aircraft frees it with itself.
  ac_->fly.pModel = new Model();
  type_->PFields().MaxPitchRate = 1000000;
  ac_->roll = ANGLES(0x4000);
  ac_->vel_ = 1000000;
  ac_->fly.pModel->TurnRate = 0.0f;
  // 350 angle units in a 4 cs tick, in radians per centisecond.
  const double per_cs = 350.0 / 4 * 3.14159265358979 / 32768;
  ac_->CalcRollTurnRate();
  EXPECT_NEAR(ac_->fly.pModel->TurnRate, per_cs / 2, 1e-7);
  ac_->CalcRollTurnRate();
  EXPECT_NEAR(ac_->fly.pModel->TurnRate, per_cs * 3 / 4, 1e-7);
}

TEST_F(AircraftHelpersTest, TurnStepRollsTheWingsLevel) {
  ac_->hdg = ANGLES(1000);
  ac_->roll = ANGLES(1000);
  EXPECT_FALSE(ac_->TurnStep(100));  // roll rate 10000 x 4 / 100 = 400
  EXPECT_EQ(ac_->hdg, 900);
  EXPECT_EQ(ac_->roll, 600);
  ac_->roll = ANGLES(-300);
  EXPECT_TRUE(ac_->TurnStep(0));
  EXPECT_EQ(ac_->roll, 0);
  ac_->roll = ANGLES(-1000);
  EXPECT_FALSE(ac_->TurnStep(0));
  EXPECT_EQ(AngleSigned(ac_->roll), -600);
}

TEST_F(AircraftHelpersTest, EngineSpeedFollowsThrottleAndDive) {
  type_->PFields().MinRPM = 600;
  type_->PFields().MaxRPM = 3000;
  type_->PFields().MaxDiveRPM = 3450;
  type_->PFields().FreeRPM = 1200;
  struct Case {
    SWord throttle;
    UWord pitch;
    SLong vel;
    SWord start;
    SWord end;
  };
  const Case cases[] = {
      {100, 0, 1000000, 2990, 2994},  // target 600 + 2400^2 / 2400 = 3000
      {100, 0, 1000000, 2998, 3000},  // no overshoot
      {100, 0, 1000000, 3100, 3096},
      {50, 0, 1000000, 1196, 1200},        // 600 + 1200^2 / 2400
      {100, 0xD555, 1000000, 3440, 3444},  // a 60 degree dive adds 450
      {0, 0, 100000, 1190, 1194},          // windmilling
      {0, 0, 90000, 10, 6},                // too slow to windmill
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ac_->fly.thrustpercent = c.throttle;
    ac_->pitch = ANGLES(c.pitch);
    ac_->vel_ = c.vel;
    ac_->fly.enginespeed = c.start;
    ac_->EngineRpmStep();
    EXPECT_EQ(ac_->fly.enginespeed, c.end);
  }
}

TEST_F(AircraftHelpersTest, ScaledRateAndGroundAttitude) {
  EXPECT_EQ(StoreScaledRate(*ac_, 10000000, 3, 1), -3);
  EXPECT_EQ(ac_->weap.scaledrate, -3);
  EXPECT_EQ(StoreScaledRate(*ac_, 0, 3, 1), 0);
  EXPECT_EQ(StoreScaledRate(*ac_, 5, 3, 0), 0);

  type_->PFields().DeckAngle = 2000;
  ac_->fly.cpitch = 0x9000;
  ac_->pitch = ANGLES(3000);
  ac_->roll = ANGLES(10);
  GroundAttitudeStep(*ac_, ANGLES(10), ANGLES(500));
  EXPECT_EQ(ac_->fly.cpitch, 500);
  EXPECT_EQ(ac_->pitch, 2500);  // nose held on target plus deck angle
  EXPECT_EQ(ac_->roll, 14);
  GroundAttitudeStep(*ac_, ANGLES(10), ANGLES(500));
  EXPECT_EQ(ac_->pitch, 500);
  EXPECT_EQ(ac_->roll, 10);
}

TEST_F(AircraftHelpersTest, WindCorrection) {
  const SLong S = 1000000, W = 100000;
  const Angles h = ANGLES(0x1000);
  // No wind: nothing to correct.
  WindCorrectionResult r = ac_->WindCorrection(S, h, ANGLES_0Deg);
  EXPECT_EQ(r.drift, 0);
  EXPECT_EQ(r.heading, 0);
  EXPECT_EQ(r.pitch, 0);
  // Wind from straight ahead (blowing towards h + 180 degrees).
  r = WindCorrectionFor(W, ANGLES(h + 0x8000), S, h, ANGLES(0x1000));
  EXPECT_NEAR(r.drift, W * 0.92388, 20);
  EXPECT_EQ(r.heading, 0);
  EXPECT_NEAR(r.pitch, W * 10429.0 * 0.38268 / S, 1);
  // Tail wind.
  r = WindCorrectionFor(W, h, S, h, ANGLES_0Deg);
  EXPECT_NEAR(r.drift, -W, 10);
  // A wind that cancels the forward speed exactly, and no speed: no division by zero.
  r = WindCorrectionFor(S, h, S, h, ANGLES_0Deg);
  EXPECT_EQ(r.heading, 0);
  r = WindCorrectionFor(W, h, 0, h, ANGLES(0x1000));
  EXPECT_EQ(r.pitch, 0);

  LandscapeHooks hooks;
  hooks.getWindHdgSpeed = [](SLong, Angles& heading, SLong& speed) {
    heading = ANGLES(0x9000);
    speed = 100000;
  };
  SetLandscapeHooks(hooks);
  r = ac_->WindCorrection(S, h, ANGLES_0Deg);
  EXPECT_NEAR(r.drift, W, 10);
}

TEST_F(AircraftHelpersTest, WindAtAHeightIsCalmUntilTheWeatherGivesIt) {
  Angles heading = ANGLES(0x1234);
  SLong speed = 77;
  GetWindHdgSpeed(100000, heading, speed);
  EXPECT_EQ(heading, ANGLES_0Deg);
  EXPECT_EQ(speed, 0);

  // A weather that sets only the speed still hands back a calm heading, and it is asked at
  // the caller's height.
  static SLong asked_height;
  asked_height = 0;
  LandscapeHooks hooks;
  hooks.getWindHdgSpeed = [](SLong height, Angles&, SLong& out_speed) {
    asked_height = height;
    out_speed = 4000;
  };
  SetLandscapeHooks(hooks);
  heading = ANGLES(0x1234);
  GetWindHdgSpeed(250000, heading, speed);
  EXPECT_EQ(asked_height, 250000);
  EXPECT_EQ(heading, ANGLES_0Deg);
  EXPECT_EQ(speed, 4000);
}

TEST_F(AircraftHelpersTest, GunConvergence) {
  ac_->World = {0, 0, 0};
  ac_->hdg = ANGLES_0Deg;
  ac_->pitch = ANGLES_0Deg;
  ac_->vel_x = 7;
  ac_->vel_y = 8;
  ac_->vel_z = 1000000;
  Coords3D v;
  // 250 yards is 22860 cm straight ahead.
  ac_->GunConvergenceVelocity(8000000, 0, 0, 0, v);
  EXPECT_EQ(v.X, 7);
  EXPECT_EQ(v.Y, 8);
  EXPECT_NEAR(v.Z, 9000000, 2000);
  ac_->GunConvergenceVelocity(8000000, 100, 0, 0, v);
  EXPECT_EQ(v.X, 7 + static_cast<SLong>(-100.0 * 8000000 / 22860));
  TLX_Values.CONVERGENCE = 10;  // below the 30 m the range is held to
  ac_->GunConvergenceVelocity(8000000, 100, 0, 0, v);
  EXPECT_EQ(v.X, 7 + static_cast<SLong>(-100.0 * 8000000 / 3000));
}

struct LayoutCall {
  int kind, layout, place;
};
std::vector<LayoutCall> g_calls;
void RecordingLayout(int kind, int layout, int place, Coords3D& offset) {
  g_calls.push_back({kind, layout, place});
  offset = {100, 10, 0};
}

TEST_F(AircraftHelpersTest, FormationPositionPicksLayoutPlaceAndReference) {
  CampaignHooks campaign;
  campaign.formationLayout = RecordingLayout;
  SetCampaignHooks(campaign);
  AirStruc lead, leader;
  lead.World = {1000, 2000, 3000};
  lead.hdg = ANGLES(0x4000);
  leader.World = {-5000, 0, 0};
  ac_->World = {7, 7, 7};
  ac_->fly.leadflight = &lead;
  ac_->leader = &leader;
  ac_->formpos = 0x2D;

  struct Case {
    UByte formation;
    int kind, layout, place;
    Coords3D pos;
  };
  const Case cases[] = {
      {0x21, FORMATION_GROUP, 0x2D & 7, 2, {-5000 + 100, 10, 0}},   // place in the flight: leader
      {0x03, FORMATION_FLIGHT, 0x2D, 3, {1000, 2010, 3000 - 100}},  // flight: the lead flight
      // The flight's leader: the whole code picks the table, variant and slot.
      {0x00, FORMATION_GROUP, 0x2D, 0, {1000, 2010, 3000 - 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formation);
    g_calls.clear();
    ac_->formation = c.formation;
    const DestinationCell& cell = ac_->FormationPos(nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].kind, c.kind);
    EXPECT_EQ(g_calls[0].layout, c.layout);
    EXPECT_EQ(g_calls[0].place, c.place);
    EXPECT_NEAR(cell.pos.X, c.pos.X, 1);
    EXPECT_EQ(cell.pos.Y, c.pos.Y);
    EXPECT_NEAR(cell.pos.Z, c.pos.Z, 1);
  }
  // An explicit reference wins; without any the aircraft keeps its own position.
  ac_->formation = 0x03;
  EXPECT_NEAR(ac_->FormationPos(&leader).pos.X, -5000 + 100, 1);
  ac_->fly.leadflight = nullptr;
  EXPECT_EQ(ac_->FormationPos(nullptr).pos.X, 7);
}

TEST_F(AircraftHelpersTest, CopyLeaderAttitudeWithinFiveDegrees) {
  AirStruc leader;
  leader.pitch = ANGLES(100);
  leader.roll = ANGLES_0Deg;
  leader.vel_ = 123456;
  leader.fly.aileron = 77;
  struct Case {
    SLong dh;
    bool copied;
  };
  for (const Case& c : {Case{909, true}, Case{-909, true}, Case{910, false}, Case{-910, false}}) {
    SCOPED_TRACE(c.dh);
    ac_->hdg = ANGLES(0x1000);
    ac_->pitch = ANGLES(100);
    ac_->vel_ = 0;
    ac_->fly.aileron = 0;
    ac_->formationword = 0xFFFF;
    leader.hdg = ANGLES(0x1000 + c.dh);
    EXPECT_TRUE(ac_->CopyLeaderAttitude(leader));
    EXPECT_EQ(ac_->vel_ == 123456, c.copied);
    EXPECT_EQ(ac_->fly.aileron == 77, c.copied);
    EXPECT_EQ(ac_->formationword, c.copied ? 0xFFFF : 0xFF03);
  }
  // A banked leader: copied, but not level.
  leader.hdg = ac_->hdg;
  leader.roll = ANGLES(500);
  EXPECT_FALSE(ac_->CopyLeaderAttitude(leader));
  // The player's controls stay his own.
  SimHooks sim;
  sim.isPlayerAircraft = [](const AirStruc&) { return true; };
  SetSimHooks(sim);
  ac_->fly.aileron = 5;
  ac_->CopyLeaderAttitude(leader);
  EXPECT_EQ(ac_->fly.aileron, 5);
}

TEST_F(AircraftHelpersTest, SquadronCountWalksFlightsAndFollowers) {
  AirStruc a, b, c, d, e;
  a.follower = &b;
  b.follower = &c;
  b.leader = &a;
  c.leader = &a;
  b.formation = 0x10;
  c.formation = 0x20;
  a.fly.nextflight = &d;
  d.formation = 1;  // the second flight's leader: its place, not the group's layout
  d.fly.leadflight = &a;
  d.follower = &e;
  e.leader = &d;
  e.formation = 0x11;
  EXPECT_EQ(FindGroupLeader(e), &a);
  EXPECT_EQ(e.SquadronAircraftCount(), 5);
  EXPECT_EQ(a.SquadronAircraftCount(), 5);
  // Links that loop end the count instead of hanging the tick.
  c.follower = &a;
  EXPECT_GT(a.SquadronAircraftCount(), 5);
}

TEST_F(AircraftHelpersTest, ManoeuvreCountdown) {
  ac_->SetTimer(10);
  EXPECT_EQ(ManoeuvreTimeLeft(*ac_), 6);
  EXPECT_EQ(ac_->manoeuvretime, 6);
  ac_->SetTimer(3);
  const SLong left = ManoeuvreTimeLeft(*ac_);
  EXPECT_EQ(static_cast<UWord>(left), 0);
  EXPECT_LT(left, 0) << "the high word shows the countdown ran out";
  EXPECT_EQ(ac_->manoeuvretime, 0);
}

TEST_F(AircraftHelpersTest, ClearingTheManoeuvreStateKeepsTheStepBitsOfOthers) {
  struct Case {
    SLong vel;
    UWord cpitch;  // afterwards
  };
  for (const Case& c : {Case{1, 321}, Case{0, 0x9000}, Case{-5, 0x9000}}) {
    SCOPED_TRACE(c.vel);
    ac_->vel_ = c.vel;
    ac_->pitch = ANGLES(321);
    ac_->fly.cpitch = 0x9000;
    ac_->ai.attackform = 3;
    ac_->ai.desiredalt = 182880;
    ac_->fly.manoeuvrecontrol = 0x41;
    ac_->ai.ManStep = 5;
    ac_->ai.aiflag = 1;
    ac_->ai.manoeuvre = 22;
    ClearManoeuvreState(*ac_);
    EXPECT_EQ(ac_->fly.cpitch, c.cpitch);
    EXPECT_EQ(ac_->ai.attackform, 0);
    EXPECT_EQ(ac_->ai.desiredalt, 0);
    EXPECT_EQ(ac_->fly.manoeuvrecontrol, 0);
    EXPECT_EQ(ac_->ai.ManStep, 5);
    EXPECT_EQ(ac_->ai.aiflag, 1);
    EXPECT_EQ(ac_->ai.manoeuvre, 22);
  }
}

TEST_F(AircraftHelpersTest, StickResponses) {
  struct Case {
    SLong input;
    SLong square;
    SLong linear;
  };
  const Case cases[] = {
      {0, 0, 0},
      {500, 0, 0},       // inside the dead zone
      {3000, 138, 285},  // the eased start of the linear response
      {-3000, -138, -285},
      {16384, 8191, 7622},  // (16384 - 3000) x 16383 / 28767
      {32767, 32767, 32767},
      {-32768, -32767, -32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SLong v = 99;
    StickResponseSquare(c.input, v, 1000);
    EXPECT_EQ(v, c.square);
    StickResponseLinear(c.input, v, 1000);
    EXPECT_EQ(v, c.linear);
  }
  // The linear response never steps backwards or jumps.
  SLong last = 0;
  for (SLong x = 0; x <= 32767; x += 7) {
    SLong v;
    StickResponseLinear(x, v, 1000);
    EXPECT_GE(v, last) << x;
    EXPECT_LE(v - last, 60) << x;
    last = v;
  }
}

TEST_F(AircraftHelpersTest, LinearStickResponseFollowsItsFormulaForEveryDeadZoneItHoldsFor) {
  struct Case {
    SLong input;
    SLong dead_zone;
    SLong value;
  };
  const Case cases[] = {
      // Eased start, 2d x 16383 / (32767 - 4d) x ((x - d) / 4d)^2: 7630.57 for d 6000, to the
      // nearest step.
      {20000, 6000, 7631},
      {-20000, 6000, -7631},
      {20000, 5461, 7257},
      {6000, 6000, 0},       // the end of the dead zone
      {26766, 6000, 16788},  // still easing in...
      {26767, 6000, 32767},  // ...until full deflection from 32767 - d on
      {20000, 6553, 8621},   // the largest dead zone the formula holds for
      {20000, 6554, 8621},   // beyond it the dead zone is held there
      {20000, 50000, 8621},
      // No dead zone: straight x / 2, blended into full deflection above 21845.
      {16384, 0, 8192},
      {30000, 0, 24905},
      {0, 0, 0},
      {16384, -500, 8192},  // a negative dead zone counts as none
      {25000, 1000, 14575},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " with dead zone " << c.dead_zone);
    SLong v = 99;
    StickResponseLinear(c.input, v, c.dead_zone);
    EXPECT_EQ(v, c.value);
  }
}

TEST_F(AircraftHelpersTest, SmallOperations) {
  struct AngleCase {
    SLong a;
    SWord abs;
  };
  for (const AngleCase& c : {AngleCase{0x8000, 32767}, AngleCase{-5, 5}, AngleCase{5, 5},
                             AngleCase{0xFFFB, 5}, AngleCase{0x7FFF, 32767}}) {
    EXPECT_EQ(AbsAngle(c.a), c.abs) << c.a;
  }
  SWord mag, sign;
  AbsSignSplit(-7, mag, sign);
  EXPECT_EQ(mag, 7);
  EXPECT_EQ(sign, -1);
  AbsSignSplit(7, mag, sign);
  EXPECT_EQ(sign, 0);

  EXPECT_EQ(MulDivShift(3, 4, 2), 24);
  EXPECT_EQ(MulDivShift(1 << 30, 8, 1 << 20), 1 << 18);
  EXPECT_EQ(MulDivShift(5, 3, 0), 0);

  const SignedTablePoint table[] = {{100, 1000}, {200, 1500}, {32767, 2000}};
  EXPECT_EQ(InterpSignedTable(50, table), 500);
  EXPECT_EQ(InterpSignedTable(-150, table), -1250);
  EXPECT_EQ(InterpSignedTable(200, table), 1500);
  EXPECT_EQ(InterpSignedTable(32767, table), 2000);
  EXPECT_EQ(InterpSignedTable(0x8000, table), 12743);

  EXPECT_EQ(PickDivisorDigit(5432, 12), 2);
  EXPECT_EQ(PickDivisorDigit(5437, 12), 3);
  EXPECT_EQ(PickDivisorDigit(507, 11), 1);

  EXPECT_EQ(SineWord(0), 0);
  EXPECT_EQ(SineWord(256 * 8), 32767);
  EXPECT_EQ(SineByte(256 * 8), 127);
  EXPECT_EQ(SineByte(768 * 8), -128);
  EXPECT_EQ(SineWord(1024 * 8 + 256 * 8), 32767) << "the phase wraps";

  EXPECT_TRUE(IsBeyondDiagonal({10000001, 0, 0}));
  EXPECT_FALSE(IsBeyondDiagonal({10000000, 0, 0}));
  EXPECT_TRUE(IsBeyondDiagonal({INT_MAX, 0, INT_MIN}));

  for (int i = 0; i < 20; ++i) {
    const SLong r = RateScale(100);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
  }
  EXPECT_EQ(RateScale(0), 0);

  EXPECT_DOUBLE_EQ(world::SquareSumRoot(3, 4), 5);
  EXPECT_DOUBLE_EQ(world::SquareSumRoot(2, 3, 6), 7);
  EXPECT_DOUBLE_EQ(world::SquareSum(1, 2, 3), 14);
  EXPECT_EQ(ac_->UnfriendlyWorld(), nullptr);
  item target;
  ac_->ai.unfriendly = &target;
  EXPECT_EQ(ac_->UnfriendlyWorld(), &target.World);
  EXPECT_EQ(AirStruc::ReturnZero(type_.get()), 0);
}

}  // namespace
