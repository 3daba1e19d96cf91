/*
 * Hooks installed by the fixture append what they receive to namespace-level lists and answer
 * queries from namespace-level switches. A test sets the switches, runs a service on the aircraft,
 * then reads the lists. These variables outlive a single test, so SetUp clears them before it
 * installs the hooks and creates the model.
 */
#pragma once
// An aircraft with its model and animation block for the model-service tests, with fakes that
// record the radio calls, the diary bookings, the AI timer, the one-shot sounds, the engine
// sound, the gear's 3D state and the pilot's control mode, and options the test sets.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "flight/flight_model.h"
#include "flight/model_services.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"

namespace services_fixture {

// The defaulted comparison lets a test check a whole list of calls against expected script and
// voice pairs, order included.
struct Radio {
  SLong script, voice;
  bool operator==(const Radio&) const = default;
};
inline std::vector<Radio> radio;
inline std::vector<SLong> diary;
inline std::vector<SLong> aiTimers;
inline std::vector<std::array<SLong, 2>> sounds;
inline std::vector<std::array<EngineSoundParams, 2>> engineSounds;
inline std::vector<bool> gearDown;
inline std::vector<SLong> controlModes;
inline std::array<bool, 10> options{};
inline bool playback = false, multiplayer = false, briefed = false, convergenceOff = false;
inline SLong gameType = 0;

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    radio.clear();
    diary.clear();
    aiTimers.clear();
    sounds.clear();
    engineSounds.clear();
    gearDown.clear();
    controlModes.clear();
    options = {};
    playback = multiplayer = briefed = convergenceOff = false;
    gameType = 0;
    FlightHooks flight;
    flight.createModel = CreateModel;
    flight.deleteModel = DeleteModel;
    SetFlightHooks(flight);
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& c) { radio.push_back({c.script, c.voice}); };
    sound.playOnce2 = [](SLong id, SLong volume) { sounds.push_back({id, volume}); };
    sound.setEngineSoundParams = [](AirStruc*, const EngineSoundParams* p) {
      // The pointer is read as an array of two entries, so a caller has to supply both. They are
      // stored by value and stay readable after the call returns.
      engineSounds.push_back({p[0], p[1]});
    };
    SetSoundHooks(sound);
    CampaignHooks campaign;
    // The range test comes before the lookup: bit 9 reads the last switch, while -1 or 10 gives
    // false instead of indexing outside the array.
    campaign.flightOption = [](int bit) { return bit >= 0 && bit < 10 && options[bit]; };
    campaign.storeModelValue = [](SLong v) { diary.push_back(v); };
    campaign.flightBriefed = [] { return briefed; };
    SetCampaignHooks(campaign);
    AiHooks ai;
    ai.setLandingBookkeeping = [](SLong v) { aiTimers.push_back(v); };
    SetAiHooks(ai);
    NetHooks net;
    net.isPlayback = [] { return playback; };
    net.isMultiplayer = [] { return multiplayer; };
    net.gameType = [] { return gameType; };
    SetNetHooks(net);
    Engine3dHooks engine3d;
    engine3d.setGearDown = [](AirStruc*, bool down) { gearDown.push_back(down); };
    engine3d.convergenceOff = [] { return convergenceOff; };
    SetEngine3dHooks(engine3d);
    SimHooks sim;
    sim.setPilotControlMode = [](SLong mode) { controlModes.push_back(mode); };
    SetSimHooks(sim);
    // The aircraft was built before the hooks were in: its model comes now.
    CreateModel(ac);
    ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    model().FirstCycle = 0;
    model().AmbDensity = 1.225e-4f;
    model().Orient = Identity();
  }
  // The animation block allocated in SetUp is released by hand here. The two Persons2 pointers are
  // static, so one left pointing at this aircraft would dangle once the fixture is destroyed.
  void TearDown() override {
    ac.Anim.Release();
    Persons2::PlayerSeenAC = Persons2::PlayerGhostAC = nullptr;
  }

  // Only the diagonal is written, so the zeros elsewhere depend on FMatrix3's own default
  // initialisation.
  static FMatrix3 Identity() {
    FMatrix3 m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    return m;
  }
  // Dereferences the aircraft's model pointer, so it is valid only once CreateModel has run.
  Model& model() { return *ac.fly.pModel; }

  AirStruc ac;
};

}  // namespace services_fixture
