#pragma once
// Shared by the take-off, landing and ground-driving tests: the hooks those handlers call,
// recorded by name (radio calls by script), and the world events they tell.

#include <string>
#include <vector>

#include "sim/support/movement_test_support.h"
#include "sim/routes/takeoff_landing.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/sound_hooks.h"

namespace airfieldtest {

struct Event {
  std::string kind;
  UWord uid;
};
inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}
// The radio calls by script, with their kind word, caller, target and callee.
inline std::vector<RadioCall>& RadioCalls() {
  static std::vector<RadioCall> calls;
  return calls;
}
inline std::vector<SLong> Scripts() {
  std::vector<SLong> out;
  for (const RadioCall& c : RadioCalls()) out.push_back(c.script);
  return out;
}
inline std::vector<std::string> EventKinds() {
  std::vector<std::string> out;
  for (const Event& e : Events()) out.push_back(e.kind);
  return out;
}

// Game options that the test sets.
inline std::vector<int>& Options() {
  static std::vector<int> options;
  return options;
}
// Aircraft the AI finds badly damaged.
inline std::vector<const AirStruc*>& BadlyDamaged() {
  static std::vector<const AirStruc*> damaged;
  return damaged;
}

class AirfieldTest : public movetest::MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    Events().clear();
    RadioCalls().clear();
    Options().clear();
    BadlyDamaged().clear();
    world_events::SetSink([](const char* kind, UWord uid, SLong, SLong) {
      Events().push_back(Event{kind, uid});
    });
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& call) { RadioCalls().push_back(call); };
    sound.stopEngineSounds = [](AirStruc*) { movetest::Note("stopEngineSounds"); };
    sound.resetSoundState = [] { movetest::Note("resetSoundState"); };
    SetSoundHooks(sound);
    FlightHooks flight;
    flight.retractGear = [](AirStruc&) { movetest::Note("retractGear"); };
    flight.extendGear = [](AirStruc&) { movetest::Note("extendGear"); };
    flight.flapsUp = [](AirStruc&) { movetest::Note("flapsUp"); };
    flight.lowerFlapsStep = [](AirStruc&) { movetest::Note("lowerFlapsStep"); };
    flight.stopEngines = [](AirStruc&) { movetest::Note("stopEngines"); };
    SetFlightHooks(flight);
    CampaignHooks campaign;
    campaign.optionBit = [](int bit) {
      for (int o : Options()) {
        if (o == bit) return true;
      }
      return false;
    };
    SetCampaignHooks(campaign);
    AiHooks ai;
    ai.isBadlyDamaged = [](AirStruc* a) {
      for (const AirStruc* d : BadlyDamaged()) {
        if (d == a) return true;
      }
      return false;
    };
    ai.setLandingBookkeeping = [](SLong v) {
      movetest::Note("landingBookkeeping " + std::to_string(v));
    };
    SetAiHooks(ai);
    // A Spitfire-like fighter and bomber: the tail 12 degrees down at rest, 30 cm up on its wheels,
    // cockpit kind 1 (the flaps are animated), with retractable gear.
    for (ComplexPlaneInit* t : {fighter_.get(), bomber_.get()}) {
      t->PFields().DeckAngle = kDeck;
      t->PFields().DeckShunt = kShunt;
      t->PFields().Cockpit = 1;
      t->PFields().RetractableGear = 1;
      t->VehicleInitFields::FuelTankCap[0] = 100;
      t->VehicleInitFields::FuelTankCap[1] = 50;
    }
  }

  static constexpr SLong kDeck = 2185;
  static constexpr UWord kShunt = 30;
  World world_;
};

}  // namespace airfieldtest
