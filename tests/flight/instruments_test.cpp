// The instrument readings, their calibration and the cockpit's set-up: the units of each
// side, the turn needle across north, boost, voltage, oil and fuel gauges, lamps, the cockpit
// sounds, the HUD and view-target calls and the autopilot rule of the AI step.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/flight_model.h"
#include "flight/instrument_dial_table.h"
#include "flight/instrument_ranges.h"
#include "flight/instruments.h"
#include "flight/instruments_engine.h"
#include "flight/model_parts.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

struct Hud {
  SLong speed, height;
  Angles heading;
  SLong throttle;
};
struct RangeBearing {
  SLong range;
  Angles bearing;
};

std::vector<std::array<SLong, 2>> g_sounds;
std::vector<Hud> g_hud;
std::vector<RangeBearing> g_range;
item* g_target = nullptr;
SLong g_control_mode = 0;
bool g_realistic = true;

constexpr float RHO0 = 0.0001225f;

class InstrumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sounds.clear();
    g_hud.clear();
    g_range.clear();
    g_target = nullptr;
    g_control_mode = 0;
    g_realistic = true;
    FlightHooks flight;
    flight.createModel = CreateModel;
    flight.deleteModel = DeleteModel;
    SetFlightHooks(flight);
    SoundHooks sound;
    sound.playOnce2 = [](SLong id, SLong volume) { g_sounds.push_back({id, volume}); };
    SetSoundHooks(sound);
    ViewsHooks views;
    views.setHudValues = [](SLong speed, SLong height, Angles heading, SLong throttle) {
      g_hud.push_back({speed, height, heading, throttle});
    };
    views.viewTarget = [] { return g_target; };
    views.setViewTargetRangeBearing = [](SLong range, Angles bearing) {
      g_range.push_back({range, bearing});
    };
    SetViewsHooks(views);
    SimHooks sim;
    sim.controlMode = [] { return g_control_mode; };
    SetSimHooks(sim);
    CampaignHooks campaign;
    campaign.flightOption = [](int bit) { return bit == 1 && g_realistic; };
    SetCampaignHooks(campaign);

    type = std::make_unique<ComplexPlaneInit>(0);
    type->SetDefaults();
    ac = std::make_unique<AirStruc>();
    ac->classtype = type.get();
    ac->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    ac->SetNationality(1);
    model().AmbDensity = RHO0;
    model().Orient.m[1][1] = 1.0f;
    SetFrameTime(10);
  }
  void TearDown() override { ac->Anim.Release(); }

  Model& model() { return *ac->fly.pModel; }
  ModelInstruments& inst() { return model().Inst; }
  void Kind(SLong kind) { type->PFields().Cockpit = kind; }
  void Tanks(std::array<SLong, 4> caps, std::array<SLong, 4> contents) {
    VehicleInitFields& v = *type;
    for (size_t t = 0; t < 4; ++t) {
      v.FuelTankCap[t] = caps[t];
      ac->fly.fuel_content[t] = contents[t];
    }
  }
  Engine* AddEngine(float rpm, SWord throttle) {
    auto* e = new Engine(model(), Engine::PISTON);
    e->omega = rpm / 954.93f;
    e->ThrottleSetting = throttle;
    return e;
  }
  AeroDevice* AddDevice(SLong deviceType, SWord position) {
    AeroDeviceParams p;
    p.type = deviceType;
    AeroDevice* d = NewAeroDevice(*ac, model(), p);
    d->position = position;
    return d;
  }
  void Read() { SetInstruments(inst(), *ac, model()); }

  std::unique_ptr<ComplexPlaneInit> type;
  std::unique_ptr<AirStruc> ac;
};

// Side 1 reads mph from the air speed, side 2 km/h from the item's speed; the indicated speed
// is the true one x sqrt(density / sea-level density); any other side reads 0.
TEST_F(InstrumentsTest, AirSpeedsBySide) {
  struct Case {
    int side;
    float airSpeed;
    SLong vel;
    float density;
    float trueSpeed, indicated;
  };
  const Case cases[] = {
      {1, 44.704f, 0, RHO0, 100.0f, 100.0f},         {1, 44.704f, 0, RHO0 / 4, 100.0f, 50.0f},
      {1, 89.408f, 0, RHO0 * 0.5f, 200.0f, 141.42f}, {2, 0.0f, 1000000, RHO0, 360.0f, 360.0f},
      {2, 50.0f, 1000000, RHO0 / 4, 360.0f, 180.0f}, {0, 44.704f, 1000000, RHO0, 0.0f, 0.0f},
      {1, 44.704f, 0, 0.0f, 100.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ac->SetNationality(c.side);
    model().AirSpeed = c.airSpeed;
    ac->vel_ = c.vel;
    model().AmbDensity = c.density;
    Read();
    EXPECT_NEAR(inst().I_TrueAirSpeed, c.trueSpeed, 0.01f) << c.side << " " << c.density;
    EXPECT_NEAR(inst().I_IndicatedAirSpeed, c.indicated, 0.01f) << c.side << " " << c.density;
    EXPECT_EQ(model().CalibratedInst[SLOT_INDICATED_AIR_SPEED], inst().I_IndicatedAirSpeed);
  }
}

TEST_F(InstrumentsTest, ClimbAndHeightsBySideAndKind) {
  item base;
  base.World.Y = 10000;
  ac->ai.homebase = &base;
  model().Vel.y = 5.0f;
  model().Pos.y = 40480.0;  // 1000 ft above the base
  struct Case {
    int side;
    SLong kind;
    float climb, altimeter;
  };
  const Case cases[] = {
      {1, 1, 984.24f, 999.99f}, {2, 3, 300.0f, 304.8f}, {2, 5, 5.0f, 304.8f},
      {1, 5, 5.0f, 999.99f},    {0, 2, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ac->SetNationality(c.side);
    Kind(c.kind);
    Read();
    EXPECT_NEAR(inst().I_RateOfClimb, c.climb, 0.01f) << c.side << " kind " << c.kind;
    EXPECT_NEAR(inst().I_Altimeter, c.altimeter, 0.02f) << c.side << " kind " << c.kind;
    EXPECT_NEAR(inst().I_HeightAboveBase, 304.8f, 0.001f);
  }
}

// The turn needle reads the heading change per second since the last reading, the short way
// round: across north it shows a small turn, not a full-scale swing.
TEST_F(InstrumentsTest, TurnRateAcrossNorth) {
  struct Case {
    float previous, current;
    SLong frame;
    float rate;
  };
  const Case cases[] = {
      {90.0f, 90.0f, 10, 0.0f},  {0.0f, 0.0f, 10, 0.0f},      {359.9f, 0.1f, 10, 2.0f},
      {0.1f, 359.9f, 10, -2.0f}, {359.9f, 0.1f, 2, 4.0f},     {90.0f, 80.0f, 10, -4.0f},
      {10.0f, 10.02f, 1, 2.0f},  {179.0f, 181.0f, 100, 2.0f}, {270.0f, 269.99f, 1, -1.0f},
  };
  for (const Case& c : cases) {
    SetFrameTime(c.frame);
    inst().I_Heading = c.previous;
    model().Heading = c.current / 57.3f;
    Read();
    EXPECT_NEAR(inst().I_TurnRate, c.rate, 0.02f) << c.previous << " -> " << c.current;
    EXPECT_NEAR(inst().I_Heading, c.current, 0.001f);
  }
  EXPECT_NEAR(instruments::HeadingDifference(0.1f, 359.9f), 0.2f, 1e-4f);
  EXPECT_NEAR(instruments::HeadingDifference(359.9f, 0.1f), -0.2f, 1e-4f);
  EXPECT_NEAR(instruments::HeadingDifference(180.0f, 0.0f), 180.0f, 1e-4f);
  // The first reading has no previous heading.
  model().FirstCycle = 1;
  inst().I_Heading = 0.0f;
  model().Heading = 1.0f;
  Read();
  EXPECT_EQ(inst().I_TurnRate, 0.0f);
}

TEST_F(InstrumentsTest, SlipSmoothsTheSideslipAngle) {
  model().Speed = 30.0f;
  model().AirVel = {1.0f, 0.0f, -10.0f};
  Read();
  EXPECT_NEAR(inst().I_Slip, -2.865f, 1e-4f);
  Read();
  EXPECT_NEAR(inst().I_Slip, -4.2975f, 1e-4f);
  model().AirVel = {20.0f, 0.0f, -1.0f};  // held at 20 degrees
  inst().I_Slip = 0.0f;
  Read();
  EXPECT_NEAR(inst().I_Slip, -10.0f, 1e-4f);
  model().AirVel = {5.0f, 0.0f, 0.0f};  // no forward air: no angle
  inst().I_Slip = 4.0f;
  Read();
  EXPECT_NEAR(inst().I_Slip, 2.0f, 1e-5f);
  model().Speed = 10.0f;  // slow: the ball hardly moves
  inst().I_Slip = 4.0f;
  Read();
  EXPECT_NEAR(inst().I_Slip, 0.02f, 1e-6f);
}

TEST_F(InstrumentsTest, BoostTable) {
  struct Case {
    SLong kind;
    float throttle, rpm, boost;
  };
  const Case cases[] = {
      {1, 0, 2000, -6.0f},      {1, 50, 2000, 4.0f}, {1, 25, 2000, -1.0f}, {1, 99, 2000, 14.0f},
      {1, 100, 2000, 14.0f},    {1, 50, 5, 2.0f},    {2, 80, 1500, 10.0f}, {6, 5, 900, -5.0f},
      {3, 50, 2000, 0.4f},      {4, 0, 2000, -0.6f}, {5, 99, 2000, 1.4f},  {3, 50, 0, 0.2f},
      {7, 50, 2000, 1.185185f}, {7, 0, 2000, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(instruments::BoostReading(c.kind, c.throttle, c.rpm), c.boost, 1e-4f)
        << "kind " << c.kind << " throttle " << c.throttle << " rpm " << c.rpm;
  }
  // The second engine always reads the table in tenths.
  Kind(1);
  AddEngine(2000, 50);
  AddEngine(2000, 50);
  Read();
  EXPECT_NEAR(inst().I_Boost[0], 4.0f, 1e-4f);
  EXPECT_NEAR(inst().I_Boost[1], 0.4f, 1e-4f);
  EXPECT_NEAR(model().CalibratedInst[SLOT_BOOST_2], 0.4f, 1e-4f);
}

TEST_F(InstrumentsTest, VoltageOilAndTemperature) {
  Engine* e = AddEngine(0, 0);
  struct Case {
    float rpm, volts;
  };
  for (const Case c : {Case{0, 12}, Case{500, 12}, Case{750, 15}, Case{1000, 18}, Case{2400, 18}}) {
    e->omega = c.rpm / 954.93f;
    Read();
    EXPECT_NEAR(inst().I_Voltage, c.volts, 1e-3f) << c.rpm;
  }
  aircraft_anim::SetByte(*ac, aircraft_anim::ENGINELEFT, 100);
  struct Oil {
    float rpm, pressure;
  };
  for (const Oil o : {Oil{2000, 78}, Oil{400, 78}, Oil{200, 39}, Oil{0, 0}}) {
    e->omega = o.rpm / 954.93f;
    Read();
    EXPECT_NEAR(inst().I_OilPressure[0], o.pressure, 1e-2f) << o.rpm;
  }
  e->temperature = 1.0f;
  Read();
  EXPECT_EQ(inst().I_Temperature[0], 0.0f);  // British gauges have none
  ac->SetNationality(2);
  Read();
  EXPECT_NEAR(inst().I_Temperature[0], 22.3f, 1e-4f);
}

// Each gauge shows its tanks over their capacity; kinds 1 and 6 show the first gauge full
// while the upper tank holds fuel, then all the fuel left over all the capacity.
TEST_F(InstrumentsTest, FuelGauges) {
  struct Case {
    SLong kind;
    std::array<SLong, 4> caps, contents;
    SWord gauge1, gauge2;
  };
  const Case cases[] = {
      {2, {100, 50, 0, 0}, {50000, 50000, 0, 0}, 127, 255},
      {2, {100, 50, 0, 0}, {0, 0, 0, 0}, 0, 0},
      {2, {100, 50, 0, 0}, {200000, 60000, 0, 0}, 255, 255},
      {2, {0, 0, 0, 0}, {5000, 5000, 0, 0}, 0, 0},
      {1, {48, 37, 0, 0}, {1, 37000, 0, 0}, 255, 255},
      {1, {48, 37, 0, 0}, {0, 18500, 0, 0}, 55, 127},
      {6, {48, 37, 0, 0}, {0, 0, 0, 0}, 0, 0},
      {4, {100, 100, 100, 100}, {100000, 0, 100000, 100000}, 127, 255},
  };
  for (const Case& c : cases) {
    Kind(c.kind);
    Tanks(c.caps, c.contents);
    SetupCockpit(model(), *ac);
    Read();
    EXPECT_EQ(inst().I_FuelGauge[0], c.gauge1) << "kind " << c.kind << " " << c.contents[0];
    EXPECT_EQ(inst().I_FuelGauge[1], c.gauge2) << "kind " << c.kind << " " << c.contents[1];
    EXPECT_EQ(model().CalibratedInst[SLOT_FUEL_GAUGE_1], c.gauge1);
  }
}

TEST_F(InstrumentsTest, Lamps) {
  AeroDevice* left = AddDevice(AeroDevice::LEG, 0);
  AeroDevice* right = AddDevice(AeroDevice::LEG, AeroDevice::OUT);
  AeroDevice* flaps = AddDevice(AeroDevice::FLAPS, 0x2000);
  AddDevice(AeroDevice::CANOPY, AeroDevice::OUT);
  model().FuelCock = 2;
  Read();
  EXPECT_EQ(inst().I_GearLamp[0], ModelInstruments::LAMP_GEAR_UP);
  EXPECT_EQ(inst().I_GearLamp[1], ModelInstruments::LAMP_GEAR_DOWN);
  EXPECT_EQ(inst().I_FlapLamp, 127);
  EXPECT_EQ(inst().I_CanopyLamp, 255);
  EXPECT_EQ(inst().I_SlatLamp, 0);
  EXPECT_EQ(inst().I_FuelCock, 2);
  left->position = right->position = 0x1000;  // moving
  flaps->position = 0;
  Read();
  EXPECT_EQ(inst().I_GearLamp[0], 0);
  EXPECT_EQ(inst().I_GearLamp[1], 0);
  EXPECT_EQ(inst().I_FlapLamp, 0);

  // Low-fuel lamps below a tenth of the tank, on the kinds that have them.
  Tanks({100, 100, 0, 50}, {9999, 10000, 0, 0});
  struct Case {
    SLong kind;
    std::array<SWord, 4> lamps;
  };
  for (const Case& c : {Case{3, {1, 0, 0, 1}}, Case{4, {1, 0, 0, 1}}, Case{1, {0, 0, 0, 0}},
                        Case{2, {0, 0, 0, 0}}}) {
    Kind(c.kind);
    Read();
    EXPECT_EQ(inst().I_LowFuelLamp, c.lamps) << "kind " << c.kind;
  }
}

TEST_F(InstrumentsTest, OneLegLightsBothLamps) {
  AddDevice(AeroDevice::LEG, AeroDevice::OUT);
  Read();
  EXPECT_EQ(inst().I_GearLamp[0], ModelInstruments::LAMP_GEAR_DOWN);
  EXPECT_EQ(inst().I_GearLamp[1], ModelInstruments::LAMP_GEAR_DOWN);
}

TEST_F(InstrumentsTest, RangeDefaultsByKind) {
  struct Case {
    SLong kind;
    int slot;
    float maximum, minimum, turns;
  };
  const Case cases[] = {
      {1, SLOT_INDICATED_AIR_SPEED, 400, 31, 1.65f},
      {6, SLOT_TRUE_AIR_SPEED, 400, 31, 1.65f},
      {2, SLOT_INDICATED_AIR_SPEED, 400, 31, 1.55f},
      {3, SLOT_INDICATED_AIR_SPEED, 750, 100, 0},
      {7, SLOT_INDICATED_AIR_SPEED, 750, 100, 0},
      {2, SLOT_CLIMB, 4000, -4000, 0},
      {4, SLOT_CLIMB, 2000, -2000, 0},
      {5, SLOT_CLIMB, 16, -16, 0},
      {3, SLOT_ALTIMETER, 100000, 0, 1.0f},
      {4, SLOT_RPM_2, 10000, 0, 1.0f},
      {7, SLOT_TURN_RATE, 100, -100, -1},
      {5, SLOT_TURN_RATE, 200, -200, -1},
      {6, SLOT_TURN_RATE, 100, -100, 0},
      {0, SLOT_INDICATED_AIR_SPEED, 400, 31, 1.65f},
  };
  for (const Case& c : cases) {
    const InstrumentRange r = DefaultInstrumentRange(c.kind, c.slot);
    EXPECT_EQ(r.maximum, c.maximum) << "kind " << c.kind << " slot " << c.slot;
    EXPECT_EQ(r.minimum, c.minimum) << "kind " << c.kind << " slot " << c.slot;
    EXPECT_EQ(r.turns, c.turns) << "kind " << c.kind << " slot " << c.slot;
    EXPECT_EQ(r.offset, 0.0f);
    EXPECT_EQ(r.scale, 1.0f);
  }
  // Every slot's range is a real one, so that no needle of the table is refused.
  for (SLong kind = 1; kind <= 7; ++kind) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const InstrumentRange r = DefaultInstrumentRange(kind, slot);
      EXPECT_GT(r.maximum, r.minimum) << "kind " << kind << " slot " << slot;
    }
  }
}

// The model file's ranges replace the defaults where any of the three is given, its
// calibration where offset or scale is; the full update of the player's model calibrates
// every slot.
TEST_F(InstrumentsTest, CalibrationAndOverrides) {
  Kind(1);
  auto& o = inst().CalibrationOverride;
  o[SLOT_INDICATED_AIR_SPEED] = {500, 50, 2, 5, 2};
  o[SLOT_CLIMB] = {0, 0, 0, -10, 1};
  o[SLOT_ALTIMETER] = {0, 0, 0.5f, 0, 1};
  SetupCockpit(model(), *ac);
  const auto& r = inst().Range;
  EXPECT_EQ(r[SLOT_INDICATED_AIR_SPEED].maximum, 500);
  EXPECT_EQ(r[SLOT_INDICATED_AIR_SPEED].minimum, 50);
  EXPECT_EQ(r[SLOT_INDICATED_AIR_SPEED].turns, 2);
  EXPECT_EQ(r[SLOT_INDICATED_AIR_SPEED].offset, 5);
  EXPECT_EQ(r[SLOT_INDICATED_AIR_SPEED].scale, 2);
  EXPECT_EQ(r[SLOT_CLIMB].maximum, 4000);
  EXPECT_EQ(r[SLOT_CLIMB].offset, -10);
  EXPECT_EQ(r[SLOT_ALTIMETER].maximum, 0);
  EXPECT_EQ(r[SLOT_ALTIMETER].turns, 0.5f);
  EXPECT_EQ(r[SLOT_TRUE_AIR_SPEED].maximum, 400);

  model().AirSpeed = 44.704f;
  model().Vel.y = 1.0f;
  model().Controlled = 1;
  FullInstrumentsUpdate(model(), *ac);
  EXPECT_NEAR(model().CalibratedInst[SLOT_INDICATED_AIR_SPEED], 205.0f, 0.01f);
  EXPECT_NEAR(model().CalibratedInst[SLOT_TRUE_AIR_SPEED], 100.0f, 0.01f);
  EXPECT_NEAR(model().CalibratedInst[SLOT_CLIMB], 196.848f - 10.0f, 0.01f);
  EXPECT_EQ(model().CalibratedInst[SLOT_HUNDRED], 100.0f);
  // Only the player's model is calibrated.
  model().Controlled = 0;
  FullInstrumentsUpdate(model(), *ac);
  EXPECT_NEAR(model().CalibratedInst[SLOT_INDICATED_AIR_SPEED], 100.0f, 0.01f);
}

// The cockpit set-up registers each kind's needles without a refusal and within the table;
// the full update turns them.
TEST_F(InstrumentsTest, CockpitNeedles) {
  for (SLong kind = 0; kind <= 7; ++kind) {
    _Error.ResetForTests();
    model().Inst = ModelInstruments{};
    Kind(kind);
    SetupCockpit(model(), *ac);
    EXPECT_GT(inst().DialCount, 20) << kind;
    EXPECT_LE(inst().DialCount, ModelInstruments::MAX_DIALS) << kind;
    EXPECT_EQ(inst().LagCount, 2) << kind;
    EXPECT_FALSE(_Error.WarningFlag()) << kind;
  }
  model().Inst = ModelInstruments{};
  Kind(1);
  Tanks({100, 50, 0, 0}, {50000, 0, 0, 0});
  SetupCockpit(model(), *ac);
  model().Controlled = 1;
  model().AirSpeed = 207.0f * 0.44704f;
  AddDevice(AeroDevice::LEG, AeroDevice::OUT);
  FullInstrumentsUpdate(model(), *ac);
  const auto& anim = inst().CockpitAnim;
  const int asi = anim[CA_AIR_SPEED] | (anim[CA_AIR_SPEED + 1] << 8);
  EXPECT_NEAR(asi, 176.0 * 1.65 / 369.0 * 65535.0, 2.0);  // 1.65 turns over 31..400 mph
  EXPECT_EQ(anim[CA_FUEL_1], 255);                        // the upper tank holds fuel
  EXPECT_EQ(anim[CA_GEAR_LEFT], 128);                     // lamp 1 of 0..2: down
  EXPECT_EQ(anim[CA_FUEL_2], 0);                          // kind 1 has one fuel needle
}

// The warning horn of kinds 1 and 6 sounds for the player's visible aircraft, slow, with the
// undercarriage not up, on the realistic flight model unless the setting silences it.
TEST_F(InstrumentsTest, StallHorn) {
  struct Case {
    SLong kind;
    bool seen;
    float mph;
    SWord legPosition;
    bool realistic, silenced;
    std::vector<std::array<SLong, 2>> sounds;
  };
  const Case cases[] = {
      {1, true, 20, AeroDevice::OUT, true, false, {{instruments::SOUND_STALL_HORN, 32}}},
      {6, true, 20, 0x1000, true, false, {{instruments::SOUND_STALL_HORN, 32}}},
      {1, true, 20, 0, true, false, {{instruments::SOUND_STALL_HORN, 0}}},
      {1, true, 30, AeroDevice::OUT, true, false, {{instruments::SOUND_STALL_HORN, 0}}},
      {1, true, 20, AeroDevice::OUT, false, false, {{instruments::SOUND_STALL_HORN, 0}}},
      {1, true, 20, AeroDevice::OUT, true, true, {{instruments::SOUND_STALL_HORN, 0}}},
      {1, false, 20, AeroDevice::OUT, true, false, {}},
      {2, true, 20, AeroDevice::OUT, true, false, {}},
  };
  AeroDevice* leg = AddDevice(AeroDevice::LEG, 0);
  for (const Case& c : cases) {
    g_sounds.clear();
    Kind(c.kind);
    Persons2::PlayerSeenAC = c.seen ? ac.get() : nullptr;
    model().AirSpeed = c.mph * 0.44704f;
    leg->position = c.legPosition;
    g_realistic = c.realistic;
    TLX_Values.KAV_DISABLE_STALL_HORN = c.silenced;
    Read();
    EXPECT_EQ(g_sounds, c.sounds) << "kind " << c.kind << " mph " << c.mph;
  }
}

// Kind 5's siren sounds while the dive brake is out between 700 and 1300 m above the base.
TEST_F(InstrumentsTest, DiveSiren) {
  Kind(5);
  Persons2::PlayerSeenAC = ac.get();
  AeroDevice* brake = AddDevice(AeroDevice::DIVE_BRAKE, AeroDevice::OUT);
  struct Case {
    SWord position;
    double height;
    SLong volume;
    bool fullyOut;
  };
  for (const Case c : {Case{AeroDevice::OUT, 100000, 255, true}, Case{0x2000, 80000, 255, false},
                       Case{AeroDevice::OUT, 60000, 0, true},
                       Case{AeroDevice::OUT, 140000, 0, true}, Case{0, 100000, 0, false}}) {
    g_sounds.clear();
    brake->position = c.position;
    model().Pos.y = c.height;
    Read();
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0][0], instruments::SOUND_DIVE_SIREN);
    EXPECT_EQ(g_sounds[0][1], c.volume) << c.height;
    EXPECT_EQ(instruments::DiveBrakeFullyOut(), c.fullyOut);
  }
}

TEST_F(InstrumentsTest, HudAndViewTarget) {
  ac->vel_ = 1000000;
  ac->World = {0, 304800, 0};
  ac->hdg = ANGLES(0x4000);
  model().ModelThrottle = 80;
  FullInstrumentsUpdate(model(), *ac);
  EXPECT_TRUE(g_hud.empty());  // not the player's model

  model().Controlled = 1;
  FullInstrumentsUpdate(model(), *ac);
  ASSERT_EQ(g_hud.size(), 1u);
  EXPECT_EQ(g_hud[0].speed, 1000000);
  EXPECT_EQ(g_hud[0].height, 304800);  // cm, as the record holds it: the HUD converts
  EXPECT_EQ(g_hud[0].heading, ANGLES(0x4000));
  EXPECT_EQ(g_hud[0].throttle, 80);
  EXPECT_TRUE(g_range.empty());  // no view target

  item target;
  target.World = {30000, 304800, 40000};
  g_target = &target;
  FullInstrumentsUpdate(model(), *ac);
  ASSERT_EQ(g_range.size(), 1u);
  EXPECT_EQ(g_range[0].range, 50000);
  // 36.87 degrees right of north, the aircraft heading east: 53.13 degrees to its left.
  EXPECT_NEAR(static_cast<SWord>(g_range[0].bearing), -9671, 3);
}

TEST_F(InstrumentsTest, EngineOnlyUpdate) {
  AddEngine(2100, 100);
  AddEngine(1500, 100);
  model().Acc.y = 0.098065f * 2.0f;
  model().AirSpeed = 44.704f;
  EngineInstrumentsUpdate(model());
  EXPECT_NEAR(inst().I_EngineRpm[0], 2100.0f, 0.01f);
  EXPECT_NEAR(inst().I_EngineRpm[1], 1500.0f, 0.01f);
  EXPECT_NEAR(model().EngineSpeeds[1], 1500.0f, 0.01f);
  EXPECT_NEAR(inst().I_NormalAcc, 3.0f, 1e-4f);
  EXPECT_EQ(inst().I_TrueAirSpeed, 0.0f);  // nothing else is read
}

// The AI step gives the player's visible aircraft the full update while the movecode flies it
// and its 2D gauges work in autopilot; every other model keeps the engine values only.
TEST_F(InstrumentsTest, AutopilotRuleOfTheAiStep) {
  struct Case {
    bool setting;
    SLong controlMode;
    bool seen;
    bool full;
  };
  const Case cases[] = {
      {true, 0, true, true},
      {false, 0, true, false},
      {true, 1, true, false},
      {true, 0, false, false},
  };
  ac->World = {1000000, 300000, 1000000};
  ac->vel_ = 1000000;
  InitModel(model(), *ac, true);
  for (const Case& c : cases) {
    TLX_Values.Your_2dGauges_Work_In_Autopilot = c.setting;
    g_control_mode = c.controlMode;
    Persons2::PlayerSeenAC = c.seen ? ac.get() : nullptr;
    EXPECT_EQ(AutopilotGauges(*ac), c.full);
    g_hud.clear();
    inst().I_TrueAirSpeed = -1.0f;
    ACMBase(model(), *ac);
    EXPECT_EQ(!g_hud.empty(), c.full);
    EXPECT_EQ(inst().I_TrueAirSpeed != -1.0f, c.full);
  }
}

// InitModel sets up the cockpit of the player's model only.
TEST_F(InstrumentsTest, InitModelSetsUpThePlayersCockpit) {
  Kind(3);
  Tanks({100, 0, 0, 0}, {50000, 0, 0, 0});
  ac->World = {1000000, 300000, 1000000};
  ac->vel_ = 1000000;
  InitModel(model(), *ac, false);
  EXPECT_EQ(inst().DialCount, 0);
  EXPECT_EQ(inst().FuelGaugeCapacity[0], 0);
  InitModel(model(), *ac, true);
  EXPECT_GT(inst().DialCount, 20);
  EXPECT_EQ(inst().FuelGaugeCapacity[0], 100000);
  EXPECT_EQ(inst().Range[SLOT_INDICATED_AIR_SPEED].maximum, 750);
  // A second InitModel starts the tables afresh.
  const SLong dials = inst().DialCount;
  InitModel(model(), *ac, true);
  EXPECT_EQ(inst().DialCount, dials);
}

}  // namespace
