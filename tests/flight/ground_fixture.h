#pragma once
// A Spitfire on the ground for the wheel tests: the built-in model built through its type
// record, its wheels from a test shape table (the "port" launcher at +x, as the sample shapes
// have it), flat ground at height 0 with patches of other surface types, and fakes that record
// the sounds and crashes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/tlx_values.h"
#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/flight_model.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/builtin_types.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "test_shape_launchers.h"

namespace groundtest {

// The launchers of the test shape (item frame, cm): the wheel's ground point, then the top of
// its leg. Launcher 208 (the model file's "port") lies at +x, as in the sample shapes.
using Launcher = TestShapeLauncher;
inline constexpr Launcher kLaunchers[] = {
    {208, {80, -200, 50}, {70, -50, 50}},
    {209, {-80, -200, 50}, {-70, -50, 50}},
    {211, {0, -30, -600}, {0, 18, -600}},
    {217, {0, 80, -100}, {0, 80, -100}},
};

inline bool TestLauncher(AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
  return FindTestLauncher(kLaunchers, kind, first, second);
}

// Flat ground at 0: x from 100000 to 200000 cm is raised ground (23), to 300000 water (20),
// to 400000 a no-contact patch (21), to 500000 soft ground (17); a field (0) elsewhere.
inline SLong SurfaceAt(SLong x) {
  if (x >= 100000 && x < 200000) return 23;
  if (x >= 200000 && x < 300000) return 20;
  if (x >= 300000 && x < 400000) return 21;
  if (x >= 400000 && x < 500000) return 17;
  return 0;
}

// What the fakes heard.
struct Heard {
  std::vector<SLong> samples;  // playOnce2
  std::vector<SLong> stopped;  // stopItemSample
  std::vector<SLong> touchDowns;
  std::vector<SLong> crashes;
};
inline Heard& Log() {
  static Heard heard;
  return heard;
}
inline bool& GroundCollisions() {
  static bool on = false;
  return on;
}

inline void InstallFakes() {
  Log() = Heard{};
  GroundCollisions() = false;
  Engine3dHooks engine3d = GetEngine3dHooks();
  engine3d.modelLauncher = TestLauncher;
  SetEngine3dHooks(engine3d);
  FlightHooks flight = GetFlightHooks();
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  SetFlightHooks(flight);
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) { return SLong{0}; };
  land.groundLevelWithSurface = [](const Coords3D& p, SLong& surface) {
    surface = SurfaceAt(p.X);
    return SLong{0};
  };
  SetLandscapeHooks(land);
  SoundHooks sound = GetSoundHooks();
  sound.playOnce2 = [](SLong sample, SLong) { Log().samples.push_back(sample); };
  sound.stopItemSample = [](SLong sample, item*) { Log().stopped.push_back(sample); };
  sound.touchDown = [](SLong speed, SLong) { Log().touchDowns.push_back(speed); };
  SetSoundHooks(sound);
  SimHooks sim = GetSimHooks();
  sim.isPlayerAircraft = [](const AirStruc&) { return true; };
  sim.crashAircraft = [](AirStruc&, SLong kind) { Log().crashes.push_back(kind); };
  SetSimHooks(sim);
  CampaignHooks campaign = GetCampaignHooks();
  campaign.flightOption = [](int bit) { return bit == 1; };  // realistic
  campaign.optionBit = [](int bit) { return bit == 6 && GroundCollisions(); };
  SetCampaignHooks(campaign);
  TypeRecordHooks types;
  types.modelGenerator = [](AirStruc& aircraft, ULong version) {
    const auto* type = static_cast<const ComplexPlaneInit*>(aircraft.classtype);
    builtin_models::BuildDefaultModel(type->TypeIndex(), aircraft, version);
  };
  SetTypeRecordHooks(types);
  TLX_Values.START_FROM_PEN = false;
}

// The curves the built-in models name, so that every look-up finds one.
inline void CreateModelCurves() {
  for (const BuiltInCurve& c : BuiltInCurveTable()) {
    CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points);
  }
  builtin_models::CreateTypeCurves();
}

constexpr float RAD_TO_DEG = 57.29578f;

// The Spitfire I of the built-in type record, its tanks full, gear down, the player's.
class Spitfire {
 public:
  // x, z of the item; its height above the ground.
  explicit Spitfire(SLong height, SLong x = 0) {
    type = std::make_unique<ComplexPlaneInit>(PT_Spitfire1A);
    type->InitFromBuiltIn(*BuiltInTypeRecords(PT_Spitfire1A), ".");
    aircraft = std::make_unique<AirStruc>();
    aircraft->classtype = type.get();
    aircraft->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    for (int t = 0; t < 4; ++t) {
      aircraft->fly.fuel_content[static_cast<size_t>(t)] = type->FuelTankCap(t) * 1000;
    }
    if (aircraft->fly.pModel == nullptr) CreateModel(*aircraft);
    aircraft->World = {x, height, 0};
    aircraft->vel_ = 0;
    InitModel(model(), *aircraft, true);
    SetGear(model(), *aircraft, true);
    // The same cadence of the 64-step work whatever the aircraft's unique ID.
    model().StepCount = 0;
  }
  ~Spitfire() { aircraft->Anim.Release(); }
  Spitfire(const Spitfire&) = delete;
  Spitfire& operator=(const Spitfire&) = delete;

  Model& model() { return *aircraft->fly.pModel; }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) RealBase(model(), *aircraft);
  }
  std::vector<ContactPoint*> Contacts() {
    std::vector<ContactPoint*> list;
    for (ContactPoint* c = FirstContact(model()); c != nullptr; c = c->Next()) list.push_back(c);
    return list;
  }
  // The main wheel on the pilot's left (negative body x), and on his right.
  ContactPoint* Wheel(bool left) {
    for (ContactPoint* c : Contacts()) {
      const bool main = c->kind == ContactPoint::LEFT || c->kind == ContactPoint::RIGHT;
      if (main && (c->groundPoint.x < 0) == left) return c;
    }
    return nullptr;
  }
  // The contacts' world vertical force this step.
  float VerticalLoad() {
    float sum = 0.0f;
    for (ContactPoint* c : Contacts()) {
      if (c->loaded == 0) continue;
      FVec3 w;
      ToWorld(c->force, w, model().Orient);
      sum += w.y;
    }
    return sum;
  }
  float Weight() { return model().Mass * GRAVITY; }
  // Degrees the right wing is up (the left side down).
  float LeftDownDegrees() { return std::asin(model().Orient.m[0][1]) * RAD_TO_DEG; }
  void SetDamage(int byte, UByte value) { aircraft_anim::SetByte(*aircraft, byte, value); }
  // Rolling straight ahead at the speed (m/s), level.
  void Roll(float speed) {
    const FMatrix3& m = model().Orient;
    float fx = m.m[2][0], fz = m.m[2][2];
    Normalise2(fx, fz);
    model().Vel = {fx * speed, 0.0f, fz * speed};
    model().Speed = speed;
  }

  std::unique_ptr<ComplexPlaneInit> type;
  std::unique_ptr<AirStruc> aircraft;
};

class GroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakes();
    CreateModelCurves();
  }
  void TearDown() override {
    Key_Tests.SetKeyState(KeyBit(LEFTWHEELBRAKE), false, false);
    Key_Tests.SetKeyState(KeyBit(RIGHTWHEELBRAKE), false, false);
  }
};

}  // namespace groundtest
