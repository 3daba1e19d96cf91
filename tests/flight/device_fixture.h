#pragma once
// An aircraft with its flight model and animation block for the device and control-law tests,
// with fakes that record the sounds, the device messages and the canopy launches.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "flight/flight_model.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"

namespace device_fixture {

inline std::vector<std::array<SLong, 2>> sounds;
inline std::vector<std::array<SLong, 2>> messages;
inline int canopyLaunches = 0;
inline bool autoCanopy = false;
inline bool realistic = false;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sounds.clear();
    messages.clear();
    canopyLaunches = 0;
    autoCanopy = realistic = false;
    FlightHooks flight;
    flight.createModel = CreateModel;
    flight.deleteModel = DeleteModel;
    SetFlightHooks(flight);
    SoundHooks sound;
    sound.playSound = [](AirStruc*, SLong id, SLong volume) { sounds.push_back({id, volume}); };
    SetSoundHooks(sound);
    NetHooks net;
    net.sendDeviceTarget = [](SLong device, SLong target) { messages.push_back({device, target}); };
    SetNetHooks(net);
    Engine3dHooks engine3d;
    engine3d.launchCanopy = [](AirStruc*) { ++canopyLaunches; };
    SetEngine3dHooks(engine3d);
    CampaignHooks campaign;
    campaign.autoCanopy = [] { return autoCanopy; };
    campaign.flightOption = [](int bit) { return bit == 1 && realistic; };
    SetCampaignHooks(campaign);
    // The aircraft was built before the hooks were in: its model comes now.
    CreateModel(ac);
    ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    model().FirstCycle = 0;
    model().AmbDensity = 1.225e-4f;
  }
  void TearDown() override { ac.Anim.Release(); }

  Model& model() { return *ac.fly.pModel; }
  // The wing's angles of attack as the main plane left them (starboard inboard, starboard
  // outboard, port inboard, port outboard) and its largest one for the control laws.
  void SetAoa(std::array<float, 4> aoa) { model().WingAoa = aoa; }
  void SetMaxAoa(float maxAoa) { model().WingMaxAoa = maxAoa; }
  void Press(SLong bit) { Key_Tests.SetKeyState(bit, false, true); }

  AirStruc ac;
};

}  // namespace device_fixture
