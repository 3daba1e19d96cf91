#pragma once
// Shared by the route tests: a small world (sectors and the UID table), routes of waypoints made
// by the test, and a record of the radio calls, samples and AI calls the route code makes.

#include <memory>
#include <string>
#include <vector>

#include "sim/support/movement_test_support.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace routetest {

// The height the route tests fly at (3 km).
inline constexpr SLong kHeight = 300000;

struct Call {
  SLong script = 0;
  SLong kind = 0;
  item* caller = nullptr;
  item* callee = nullptr;
};

inline std::vector<Call>& Radios() {
  static std::vector<Call> radios;
  return radios;
}
inline std::vector<SLong> Scripts() {
  std::vector<SLong> out;
  for (const Call& c : Radios()) out.push_back(c.script);
  return out;
}
inline bool Heard(SLong script) {
  for (const Call& c : Radios()) {
    if (c.script == script) return true;
  }
  return false;
}

// The rounds each test's aircraft holds in its first launcher (the fake launcher query).
inline SLong& Rounds() {
  static SLong rounds = 0;
  return rounds;
}

class RouteTest : public movetest::MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    Radios().clear();
    Rounds() = 0;
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& call) {
      Radios().push_back(Call{call.script, call.kind, call.caller, call.callee});
    };
    sound.playSample = [](SLong sample, SLong, SLong) {
      movetest::Note("sample " + std::to_string(sample));
    };
    SetSoundHooks(sound);
    Engine3dHooks engine;
    engine.gunLauncherRounds = [](AirStruc*, SLong n) { return n == 0 ? Rounds() : SLong{0}; };
    SetEngine3dHooks(engine);
    ViewsHooks views;
    views.closeMenus = [] { movetest::Note("close menus"); };
    SetViewsHooks(views);
    CampaignHooks campaign;
    campaign.noteLanding = [](AirStruc*) { movetest::Note("diary landing"); };
    campaign.noteEvent = [](AirStruc*) { movetest::Note("diary event"); };
    campaign.raiseEventMark = [](AirStruc*, SLong level) {
      movetest::Note("event mark " + std::to_string(level));
    };
    SetCampaignHooks(campaign);
    AiHooks ai;
    ai.setGroupWaypoint = [](AirStruc* aircraft, WayPoint* wp) { aircraft->waypoint = wp; };
    SetAiHooks(ai);
  }
  void TearDown() override {
    SetCurrentWorld(nullptr);
    aircraft_.clear();
    waypoints_.clear();
    MovementTest::TearDown();
  }

  // A waypoint at a point, appended to the route being built (the previous one links to it).
  WayPoint* AddWaypoint(Coords3D at, UWord action = 0) {
    auto wp = std::make_unique<WayPoint>();
    wp->uniqueID.count = static_cast<UWord>(0x100 + waypoints_.size());
    wp->World = at;
    wp->wpaction = action;
    if (!waypoints_.empty() && !startNewRoute_) {
      waypoints_.back()->nextwp = wp.get();
      wp->prevwp = waypoints_.back().get();
    }
    startNewRoute_ = false;
    waypoints_.push_back(std::move(wp));
    return waypoints_.back().get();
  }
  void StartNewRoute() { startNewRoute_ = true; }

  movetest::TestAircraft* AddAircraft(const VehicleInit* type, UWord uid) {
    aircraft_.push_back(std::make_unique<movetest::TestAircraft>(type, uid));
    return aircraft_.back().get();
  }

  World world_;
  std::vector<std::unique_ptr<WayPoint>> waypoints_;
  std::vector<std::unique_ptr<movetest::TestAircraft>> aircraft_;
  bool startNewRoute_ = false;
};

}  // namespace routetest
