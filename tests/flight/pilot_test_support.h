#pragma once
// The player's aircraft with its model and a class type for the pilot-effect tests, with
// fakes that record the sounds, the head offsets and the gunsight values the view is given,
// and switches for the game's options and the view's flags.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace pilot_test {

// One g in the model's units (cm/cs^2).
constexpr float ONE_G = 0.0980665f;

inline std::vector<std::array<SLong, 2>> sounds;
inline std::vector<std::array<SLong, 3>> headOffsets;
inline std::vector<std::array<float, 4>> gunsight;
inline bool gEffects = false, powerBoost = false;
inline bool padlock = false, vibration = false, cockpitDrawn = false, sightWanted = false;
inline float viewFactor = 1.0f;

class PilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sounds.clear();
    headOffsets.clear();
    gunsight.clear();
    gEffects = powerBoost = false;
    padlock = vibration = cockpitDrawn = sightWanted = false;
    viewFactor = 1.0f;
    FlightHooks flight;
    flight.createModel = CreateModel;
    flight.deleteModel = DeleteModel;
    SetFlightHooks(flight);
    SoundHooks sound;
    sound.playOnce2 = [](SLong id, SLong volume) { sounds.push_back({id, volume}); };
    SetSoundHooks(sound);
    CampaignHooks campaign;
    campaign.pilotGEffects = [] { return gEffects; };
    campaign.flightOption = [](int bit) { return bit == 4 && powerBoost; };
    SetCampaignHooks(campaign);
    ViewsHooks views;
    views.padlockView = [] { return padlock; };
    views.engineVibration = [] { return vibration; };
    views.cockpitViewDrawn = [] { return cockpitDrawn; };
    views.viewFactor = [] { return viewFactor; };
    views.setHeadOffset = [](SLong x, SLong y, SLong z) { headOffsets.push_back({x, y, z}); };
    views.gunSightWanted = [] { return sightWanted; };
    views.setGunSightValues = [](float u, float v, float su, float sv) {
      gunsight.push_back({u, v, su, sv});
    };
    SetViewsHooks(views);
    SetFrameTime(1);

    type = std::make_unique<ComplexPlaneInit>(0);
    type->SetDefaults();
    ac.classtype = type.get();
    CreateModel(ac);
    Model& m = model();
    m.Controlled = 1;
    m.FirstCycle = 0;
    m.Mass = 300000.0f;  // 3 t
    LevelFlight(1.0f);
  }
  void TearDown() override { ac.classtype = nullptr; }

  Model& model() { return *ac.fly.pModel; }
  // Lift of n g along the body's y axis, no turning acceleration.
  void LevelFlight(float n) {
    model().Force = {0.0f, n * ONE_G * model().Mass, 0.0f};
    model().RotAcc = {};
  }

  std::unique_ptr<ComplexPlaneInit> type;
  AirStruc ac;
};

}  // namespace pilot_test
