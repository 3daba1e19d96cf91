// The model record's life with its aircraft, and the model's step: resynchronisation,
// cadences, trim, stress, the closed forms of free fall, constant force and constant turn,
// and two runs giving the same bits.

#include "flight/flight_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "flight/fm_maths.h"
#include "flight/model_integration.h"
#include "flight/weather.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/world_hooks.h"

namespace {

std::array<bool, 10> g_options{};
std::vector<std::array<SLong, 2>> g_sounds;

class FlightModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    world_hooks::ResetForTests();
    model_list::ResetForTests();
    flight_model::ResetForTests();
    weather::ResetForTests();
    ResetAircraftHelpers();
    Persons2::ResetForTests();
    Math_Lib.Reset();
    g_options.fill(false);
    g_sounds.clear();
    FlightHooks hooks;
    hooks.createModel = CreateModel;
    hooks.deleteModel = DeleteModel;
    SetFlightHooks(hooks);
    CampaignHooks campaign;
    campaign.flightOption = [](int bit) { return bit >= 0 && bit < 10 && g_options[bit]; };
    campaign.setFlightOption = [](int bit, bool on) {
      if (bit >= 0 && bit < 10) g_options[bit] = on;
    };
    SetCampaignHooks(campaign);
    SoundHooks sound;
    sound.playSound = [](AirStruc*, SLong id, SLong volume) { g_sounds.push_back({id, volume}); };
    SetSoundHooks(sound);
  }
  // An aircraft in the air, handed to its model.
  static void Place(AirStruc& ac, SLong y, SLong vel, bool controlled = false) {
    ac.World = {1000000, y, 2000000};
    ac.vel_ = vel;
    InitModel(*ac.fly.pModel, ac, controlled);
  }
};

TEST_F(FlightModelTest, ANewAircraftGetsItsModelAndThePointersIntoIt) {
  AirStruc ac;
  ASSERT_NE(ac.fly.pModel, nullptr);
  EXPECT_EQ(ac.fly.pControlLaws, &ac.fly.pModel->controlLaws);
  EXPECT_EQ(ac.fly.pInst, &ac.fly.pModel->Inst);
  EXPECT_EQ(ac.fly.pModel->ModelSerial, 0u);
  EXPECT_EQ(NextModelSerial(), 1u);
  EXPECT_EQ(FirstModel(), ac.fly.pModel);
  EXPECT_EQ(ac.World.X, 0);
}

TEST_F(FlightModelTest, ModelsGetRisingSerialsTheOwnersUIDAndLeaveTheListWhenFreed) {
  AirStruc first;
  AirStruc second;
  EXPECT_EQ(second.fly.pModel->ModelSerial, first.fly.pModel->ModelSerial + 1);
  EXPECT_EQ(first.fly.pModel->listNext, second.fly.pModel);
  second.uniqueID.count = 0x1305;
  second.World = {5, 6, 7};
  DeleteModel(second);
  EXPECT_EQ(second.fly.pModel, nullptr);
  EXPECT_EQ(first.fly.pModel->listNext, nullptr);
  ASSERT_TRUE(CreateModel(second));
  EXPECT_EQ(second.fly.pModel->StepCount, 0x1305);
  EXPECT_EQ(second.fly.pModel->ModelSerial, 2u);
  EXPECT_EQ(second.World.Y, 0);
  DeleteModel(first);
  EXPECT_EQ(FirstModel(), second.fly.pModel);
  DeleteModel(second);
  DeleteModel(second);  // harmless: the aircraft's destructor runs after an explicit delete
  EXPECT_EQ(FirstModel(), nullptr);
}

TEST_F(FlightModelTest, APartlessModelFallsAsTheClosedFormSays) {
  AirStruc ac;
  Place(ac, 2000000, 0);
  Model& m = *ac.fly.pModel;
  const double y0 = m.Pos.y;
  const double g = 0.098065, dt = 4;
  for (int tick = 1; tick <= 1000; ++tick) {
    ACMBase(m, ac);
    const double t = tick * dt;
    ASSERT_NEAR(m.Vel.y, -g * t, 1e-4 * g * t) << tick;
    // Velocity first, then position: the position leads half g t^2 by g dt t / 2.
    const double drop = 0.5 * g * t * t + g * dt * t / 2;
    ASSERT_NEAR(y0 - m.Pos.y, drop, 1e-4 * drop + 0.01) << tick;
    ASSERT_NEAR(ac.World.Y, m.Pos.y, 0.5 + 1e-9) << tick;
  }
  EXPECT_EQ(m.Vel.x, 0.0f);
  EXPECT_EQ(m.Vel.z, 0.0f);
  EXPECT_NEAR(ac.vel_, 392.26 * 10000, 50);
}

TEST_F(FlightModelTest, ConstantForceAndMomentIntegrateToTheirClosedForms) {
  Model m;
  MatrixIdentity(m.Orient);
  m.Mass = 1000.0f;
  m.Force = {200.0f, 98.065f, -50.0f};  // y cancels gravity exactly
  m.Inertia = {4000.0f, 1.0f, 1.0f};
  m.Moment = {2.0f, 0.0f, 0.0f};
  Accelerations(m);
  AngularAccelerations(m);
  EXPECT_NEAR(m.WorldAcc.y, 0.0f, 1e-7f);
  for (int tick = 1; tick <= 500; ++tick) {
    IntegrateMotion(m, 0, 1.0f);
    const double t = 4.0 * tick;
    ASSERT_NEAR(m.Vel.x, 0.2 * t, 1e-5 * t);
    ASSERT_NEAR(m.Vel.z, -0.05 * t, 1e-5 * t);
    ASSERT_NEAR(m.Pos.x, 0.1 * t * t + 0.2 * 4 * t / 2, 1e-4 * t * t);
  }
  // The roll rate grows at Moment / Inertia until the clamp of one turn a second holds it.
  for (int tick = 1; tick <= 200; ++tick) {
    m.RotVel.y = m.RotVel.z = 0;
    IntegrateRotation(m, 0);
    const float want = std::min(0.0005f * 4 * tick, MAX_ROT_VEL);
    ASSERT_NEAR(m.RotVel.x, want, 1e-6f) << tick;
  }
  m.RotVel.x = 0.1f;  // 10 rad/s
  m.RotAcc = FVec3{};
  IntegrateRotation(m, 0);
  EXPECT_EQ(m.RotVel.x, MAX_ROT_VEL);
}

TEST_F(FlightModelTest, AConstantTurnRateTurnsTheAttitudeByOmegaTAndKeepsItOrthonormal) {
  Model m;
  MatrixIdentity(m.Orient);
  m.RotVel = {0.0f, 0.001f, 0.0f};
  for (int tick = 0; tick < 1000; ++tick) IntegrateAttitude(m);
  const double angle = 0.001 * 4 * 1000;
  EXPECT_NEAR(m.Orient.m[2][0], -std::sin(angle), 2e-4);
  EXPECT_NEAR(m.Orient.m[2][2], std::cos(angle), 2e-4);
  EXPECT_NEAR(m.Orient.m[1][1], 1.0, 1e-6);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += m.Orient.m[i][k] * m.Orient.m[j][k];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << i << j;
    }
  }
}

TEST_F(FlightModelTest, TheAIStepResynchronisesOnlyAfterTheItemMovedMoreThan250cm) {
  struct Case {
    SLong moved;
    SLong offset;  // of the model's reference point ahead of the item's origin
    bool resync;
  };
  const Case cases[] = {{300, 0, true},    {250, 0, false},  {0, 0, false},    {0, 400, false},
                        {250, 400, false}, {300, 400, true}, {-300, 400, true}};
  for (const Case& c : cases) {
    static SLong offset;
    offset = c.offset;
    Engine3dHooks engine3d;
    engine3d.contactPoint = [](AirStruc*, SLong, Coords3D& p) { p = {0, 0, offset}; };
    SetEngine3dHooks(engine3d);
    AirStruc ac;
    Place(ac, 500000, 0);
    Model& m = *ac.fly.pModel;
    ASSERT_EQ(m.Pos.z, ac.World.Z + c.offset);
    const SLong x = ac.World.X;
    ac.World.X += c.moved;
    m.RotVel = {0.0f, 0.001f, 0.0f};  // a resynchronisation stops the turn
    ACMBase(m, ac);
    // Without a resynchronisation the turn swings the offset by a centimetre or two.
    EXPECT_NEAR(ac.World.X, c.resync ? x + c.moved : x, 2) << c.moved << " " << c.offset;
    EXPECT_EQ(m.RotVel.y, c.resync ? 0.0f : 0.001f) << c.moved << " " << c.offset;
  }
}

TEST_F(FlightModelTest, AircraftWhoseUIDsDifferBy64DoTheir64StepWorkOnTheSameTick) {
  auto firstDensityTick = [](UWord uid) {
    AirStruc ac;
    ac.uniqueID.count = uid;
    DeleteModel(ac);
    CreateModel(ac);
    Place(ac, 500000, 0);
    ACMBase(*ac.fly.pModel, ac);  // the first cycle reads the air
    const float before = ac.fly.pModel->AmbDensity;
    CurrentWeather().seaLevelDensity = 0.0002f;
    int found = -1;
    for (int tick = 1; tick <= 64 && found < 0; ++tick) {
      ACMBase(*ac.fly.pModel, ac);
      if (ac.fly.pModel->AmbDensity != before) found = tick;
    }
    CurrentWeather().seaLevelDensity = 0.0001225f;
    return found;
  };
  const int a = firstDensityTick(0x105);
  EXPECT_GT(a, 0);
  EXPECT_EQ(firstDensityTick(0x105 + 64), a);
  EXPECT_NE(firstDensityTick(0x106), a);
}

TEST_F(FlightModelTest, ResyncAvoidsTheVerticalAndWriteBackReturnsTheItemsState) {
  AirStruc ac;
  ac.pitch = static_cast<Angles>(0x4000);
  ResyncFromItem(*ac.fly.pModel, ac);
  EXPECT_EQ(ac.pitch, 0x3FFF);
  ac.pitch = static_cast<Angles>(0xC000);
  ResyncFromItem(*ac.fly.pModel, ac);
  EXPECT_EQ(ac.pitch, 0xC001);

  struct Case {
    UWord hdg, pitch, roll;
    SLong vel;
  };
  const Case cases[] = {{0, 0, 0, 1234567},
                        {0x4000, 0x1000, 0x0800, 900000},
                        {0xC123, 0xF000, 0x9000, 55},
                        {0x8000, 0x3000, 0xE000, 3000000}};
  for (const Case& c : cases) {
    ac.hdg = static_cast<Angles>(c.hdg);
    ac.pitch = static_cast<Angles>(c.pitch);
    ac.roll = static_cast<Angles>(c.roll);
    ac.vel_ = c.vel;
    ac.World = {123456, 7890, -4444};
    Model& m = *ac.fly.pModel;
    ResyncFromItem(m, ac);
    WriteBackToItem(m, ac);
    EXPECT_NEAR(ac.vel_, c.vel, 2 + c.vel * 1e-6) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.hdg - c.hdg)), 1) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.pitch - c.pitch)), 1) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.roll - c.roll)), 1) << c.hdg;
    EXPECT_EQ(ac.World.X, 123456);
    EXPECT_EQ(ac.World.Z, -4444);
  }
}

TEST_F(FlightModelTest, StressCreaksByLoadAndBreaksOnlyFarBeyondIt) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  Place(ac, 500000, 0);
  m.Mass = 1000.0f;
  const float weight = 1000.0f * GRAVITY;
  StressCheck(m, ac, 4.6f * weight);
  EXPECT_TRUE(g_sounds.empty());
  StressCheck(m, ac, 11.0f * weight);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0][0], 29518);
  EXPECT_EQ(g_sounds[0][1], 92);
  g_sounds.clear();
  StressCheck(m, ac, -6.0f * weight);  // e = 1.2 below the negative limit
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0][1], 89);
}

TEST_F(FlightModelTest, TrimWithoutLiftGivesUpAfter101TriesAndLeavesTheVelocity) {
  AirStruc ac;
  Persons2::PlayerSeenAC = &ac;  // every try then draws one random number
  ac.vel_ = 2000000;
  ac.World = {0, 300000, 0};
  Model& m = *ac.fly.pModel;
  ResyncFromItem(m, ac);
  m.AmbDensity = 0.0001225f;
  m.Mass = 1000.0f;
  const FVec3 before = m.Vel;
  Math_Lib.Reset();
  EXPECT_FALSE(TrimForLevelFlight(m, ac));
  EXPECT_EQ(Math_Lib.drawCount, 101);
  EXPECT_EQ(std::memcmp(&before, &m.Vel, sizeof before), 0);
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(FlightModelTest, TheNoviceFliesWithAutomaticEngineAndPropeller) {
  AirStruc ac;
  Place(ac, 500000, 0, true);
  g_options[2] = g_options[3] = true;
  SubBase(*ac.fly.pModel, ac);
  EXPECT_FALSE(g_options[2]);
  EXPECT_FALSE(g_options[3]);
  // Realistic with manual engine management: manual propeller too.
  Place(ac, 500000, 0, true);
  g_options[1] = g_options[2] = true;
  SubBase(*ac.fly.pModel, ac);
  EXPECT_TRUE(g_options[3]);
}

TEST_F(FlightModelTest, TheFuelCockFeedsFromTheFullestRowUnlessManaged) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  const UByte rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}};
  std::memcpy(m.FuelCockTable, rows, sizeof rows);
  ac.fly.fuel_content = {0, 0, 500, 700};
  // Without a class type no tank is a main tank; the second pass finds nothing either.
  AutoFuelCock(m, ac, true);
  EXPECT_EQ(m.FuelCock, 0);
  g_options[2] = true;
  m.FuelCock = 2;
  AutoFuelCock(m, ac, true);
  EXPECT_EQ(m.FuelCock, 2) << "manual engine management";
}

TEST_F(FlightModelTest, BuffetNoiseReadsTheSineTableAtTheModelsRatePhase) {
  AirStruc ac;
  ac.uniqueID.count = 1;
  // (0 x 4 + 1 x 64) x 16 = 1024: entry 128, sin 45 degrees.
  EXPECT_EQ(ac.BuffetNoise(), static_cast<SByte>(23169 >> 8));
  ac.fly.pModel->BuffetRate = 8;  // (8 x 4 + 64) x 16 = 1536: entry 192
  const SWord entry = static_cast<SWord>(std::sin(192 * 2 * 3.14159265358979 / 1024) * 32767);
  EXPECT_EQ(ac.BuffetNoise(), static_cast<SByte>(entry >> 8));
  EXPECT_EQ(ac.BuffetNoiseWord(), entry / 2);
  ac.uniqueID.count = 0x3FFF;  // the phase keeps to 16 bits
  ac.fly.pModel->BuffetRate = 0xFFFF;
  EXPECT_EQ(ac.BuffetNoise(), SineByte(static_cast<UWord>((0xFFFF * 4 + 0x3FFF * 64) * 16)));
  Persons2::PlayerGhostAC = &ac;
  EXPECT_EQ(ac.BuffetNoise(), 0);
  Persons2::PlayerGhostAC = nullptr;
}

// The model state a step leaves, as bytes.
std::vector<unsigned char> StateBytes(const Model& m, const AirStruc& ac) {
  std::vector<unsigned char> out;
  auto add = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
  };
  add(&m.Pos, sizeof m.Pos);
  add(&m.Orient, sizeof m.Orient);
  add(&m.Vel, sizeof m.Vel);
  add(&m.RotVel, sizeof m.RotVel);
  add(&m.AirVel, sizeof m.AirVel);
  add(&m.WorldAcc, sizeof m.WorldAcc);
  add(&m.GustVec, sizeof m.GustVec);
  add(&m.AmbDensity, sizeof m.AmbDensity);
  add(&ac.World, sizeof ac.World);
  const UWord angles[3] = {ac.hdg, ac.pitch, ac.roll};
  add(angles, sizeof angles);
  return out;
}

TEST_F(FlightModelTest, TwoRunsGiveTheSameBitsEveryStep) {
  auto run = []() {
    ResetAll();
    g_options[5] = g_options[6] = true;  // wind and gusts
    CurrentWeather().gustStrength = 3.0f;
    CurrentWeather().GenerateWinds(1);
    AirStruc ac;
    ac.hdg = static_cast<Angles>(0x1234);
    ac.pitch = static_cast<Angles>(0x0400);
    ac.roll = static_cast<Angles>(0x2000);
    Place(ac, 20000, 800000, true);
    Model& m = *ac.fly.pModel;
    m.Inertia = {1e6f, 2e6f, 3e6f};
    m.RotVel = {0.001f, -0.002f, 0.003f};
    std::vector<std::vector<unsigned char>> states;
    for (int i = 0; i < 300; ++i) {
      ACMBase(m, ac);
      states.push_back(StateBytes(m, ac));
    }
    return states;
  };
  const auto a = run();
  const auto b = run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
  EXPECT_NE(a.front(), a.back());
}

TEST(FlightModelLibrary, CallsNoLibraryTranscendental) {
  const std::string cmd = std::string("nm -u ") + ZV_FLIGHT_LIBRARY;
  std::FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const char* banned[] = {"sin",    "cos",     "tan",  "atan",  "atan2",  "pow",  "exp",  "log",
                          "sinf",   "cosf",    "tanf", "atanf", "atan2f", "powf", "expf", "logf",
                          "sincos", "sincosf", "asin", "acos",  "hypot",  "cbrt", "log10"};
  char line[512];
  int symbols = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    const size_t space = name.find_last_of(' ');
    if (space != std::string::npos) name = name.substr(space + 1);
    if (const size_t at = name.find('@'); at != std::string::npos) name.resize(at);
    ++symbols;
    for (const char* b : banned) EXPECT_NE(name, b) << "zv_flight calls " << name;
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_GT(symbols, 10) << "nm listed the library's undefined symbols";
}

}  // namespace
