#pragma once
// Shared by the radio command tests: the engagement fixture with the player's flight, the game
// settings' flag bits and option bits, the view target, the multiplayer state, the quit prompt
// and the 3D engine's target table recorded, and a call that runs a command's decision.

#include <map>
#include <memory>
#include <vector>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/radio/radio_support.h"
#include "ai/support/engagement_test_support.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/net_hooks.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace radiotest {

using ai::Decision;
using engagetest::kHeight;
using engagetest::kLuftwaffeSide;
using engagetest::kRafSide;
using movetest::TestAircraft;

struct World {
  std::map<int, bool> settingsBits;  // the first flag word
  std::map<int, bool> optionBits;
  item* viewTarget = nullptr;
  bool multiplayer = false;
  int quitPrompts = 0;
  std::vector<std::pair<item*, SLong>> targetTable;
};
inline World& State() {
  static World world;
  return world;
}

class RadioTest : public engagetest::EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    State() = World{};
    ai::radio::ResetForTests();
    CampaignHooks campaign = GetCampaignHooks();
    campaign.settingsFlagBit = [](int bit) { return State().settingsBits[bit]; };
    campaign.optionBit = [](int bit) { return State().optionBits[bit]; };
    campaign.setOptionBit = [](int bit, bool on) { State().optionBits[bit] = on; };
    SetCampaignHooks(campaign);
    ViewsHooks views = GetViewsHooks();
    views.viewTarget = [] { return State().viewTarget; };
    views.openQuitPrompt = [] { ++State().quitPrompts; };
    SetViewsHooks(views);
    Engine3dHooks engine = GetEngine3dHooks();
    engine.setTargetTableValue = [](item* target, SLong value) {
      State().targetTable.emplace_back(target, value);
    };
    SetEngine3dHooks(engine);
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return State().multiplayer; };
    SetNetHooks(net);
  }
  void TearDown() override {
    for (auto& field : airfields_) ClearUIDEntry(field->UID());
    EngagementFixture::TearDown();
  }

  // Runs the command's decision as the flow does: (callee, target, caller, message).
  static bool Run(Decision d, AirStruc* callee, AirStruc* target, AirStruc* caller,
                  RadioCall* message = nullptr) {
    return ai::Decide(d).Execute(callee, target, caller, ai::Art_Int, message);
  }
  static std::vector<RadioCall>& Radios() { return assesstest::Calls(); }
  // The calls with the script.
  static std::vector<RadioCall> WithScript(SLong script) {
    std::vector<RadioCall> found;
    for (const RadioCall& call : Radios()) {
      if (call.script == script) found.push_back(call);
    }
    return found;
  }

  // The player leads a flight of three fighters of the side at the origin, 100 m apart; the
  // player's aircraft is its ghost and the controlled aircraft.
  void PlayerFlight(int side = kRafSide, int wingmen = 2) {
    flight_ = FighterFlight(side, wingmen + 1, {0, kHeight, 0});
    player_ = flight_[0];
    Persons2::PlayerGhostAC = player_;
    Manual_Pilot.ControlledAC2 = player_;
  }
  void WheelsDown() { player_->fly.pModel->WheelContact = 1; }

  // An airfield item of the unique ID at the point.
  item* Airfield(UWord uid, Coords3D at) {
    airfields_.push_back(std::make_unique<item>());
    item* field = airfields_.back().get();
    field->uniqueID.count = uid;
    field->World = at;
    EXPECT_TRUE(SetUIDEntry(field));
    return field;
  }
  // A waypoint of the route with a name (its kind).
  WayPoint* NamedWaypoint(Coords3D at, UByte name) {
    WayPoint* wp = AddWaypoint(at);
    wp->wpkind = name;
    return wp;
  }
  // The velocity along a heading of the XZ plane: 0 +Z, 16384 +X.
  static void Fly(AirStruc& ac, SLong hdg, SLong speed = assesstest::kSpeed) {
    ac.hdg = ANGLES(hdg);
    ac.pitch = ANGLES_0Deg;
    ac.vel_ = speed;
    ac.CalcVelXYZ();
  }

  std::vector<TestAircraft*> flight_;
  TestAircraft* player_ = nullptr;
  std::vector<std::unique_ptr<item>> airfields_;
};

}  // namespace radiotest
