#pragma once
// Shared by the perception tests: fighters and bombers placed by bearing and range from an eye,
// known to the AI, the game-option bits and the view direction set by the test, and the radio
// calls recorded whole (script, kind word, caller, target, callee, decision).

#include <cmath>
#include <vector>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception.h"
#include "world/mobile_lists.h"
#include "ai/support/assessment_test_support.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "ai/support/selection_test_support.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/views_hooks.h"

namespace perceptest {

using assesstest::Calls;
using movetest::TestAircraft;

constexpr int kRaf = 1;
constexpr int kLuft = 2;

inline std::vector<int>& OptionBits() {
  static std::vector<int> bits;
  return bits;
}
inline bool& Multiplayer() {
  static bool on = false;
  return on;
}
// The view point's heading and pitch the fake views answer; none when unset.
struct ViewDirection {
  bool set = false;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
};
inline ViewDirection& View() {
  static ViewDirection view;
  return view;
}

// Degrees as a binary angle.
inline SLong Deg(double degrees) {
  return static_cast<SLong>(std::lround(degrees * 65536.0 / 360.0));
}

class PerceptionTest : public assesstest::AssessmentTest {
 public:
  void SetUp() override {
    AssessmentTest::SetUp();
    ai::Art_Int = ai::ArtInt{};
    known_aircraft::ResetForTests();
    debug_trace::ResetForTests();
    ai::InvalidateTargetGroupCounts();
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    OptionBits().clear();
    Multiplayer() = false;
    View() = {};
    CampaignHooks campaign = GetCampaignHooks();
    campaign.optionBit = [](int bit) {
      for (int b : OptionBits()) {
        if (b == bit) return true;
      }
      return false;
    };
    SetCampaignHooks(campaign);
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return Multiplayer(); };
    SetNetHooks(net);
    ViewsHooks views = GetViewsHooks();
    views.viewDirection = [](ViewPoint*, Angles& hdg, Angles& pitch) {
      hdg = View().hdg;
      pitch = View().pitch;
      return View().set;
    };
    SetViewsHooks(views);
    ai::RegisterDecisions();
    Taken().clear();
    ai::SetDecisionObserver([](const ai::DecisionAI& d, AirStruc*, AirStruc*, AirStruc*) {
      Taken().push_back(d.index);
    });
  }
  void TearDown() override {
    ai::SetDecisionObserver(nullptr);
    mobile_lists::ResetForTests();
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    known_aircraft::ResetForTests();
    ai::Art_Int = ai::ArtInt{};
    AssessmentTest::TearDown();
  }

  // A fighter of the reference type (Spitfire: the front-view family; Bf110: rear gunner).
  // On the aircraft list, as every aircraft of a session is.
  TestAircraft* Plane(int side, Coords3D at, SLong reference = PT_Spitfire1A, SLong cls = 2) {
    TestAircraft* ac = Make(Type(cls, reference), nextUid_++, side, at);
    ac->nextmobile = MobileItem::ACList;
    MobileItem::ACList = ac;
    return ac;
  }
  // The aircraft known to the AI.
  static void Know(std::initializer_list<AirStruc*> list) {
    for (AirStruc* ac : list) known_aircraft::Add(ac);
  }
  // Heading, pitch and the velocity along them.
  static void Point(AirStruc& ac, SLong hdg, SLong pitch = 0, SLong speed = assesstest::kSpeed) {
    ac.hdg = ANGLES(hdg);
    ac.pitch = ANGLES(pitch);
    ac.vel_ = speed;
    ac.CalcVelXYZ();
  }
  // A flight of four abreast at z, flying along the heading, known to the AI.
  std::vector<TestAircraft*> FlightAbreast(int side, SLong z, SLong hdg) {
    std::vector<TestAircraft*> group;
    for (int i = 0; i < 4; ++i) {
      TestAircraft* ac = Plane(side, {2000000 + 3000 * i, 300000, z});
      Point(*ac, hdg);
      group.push_back(ac);
      known_aircraft::Add(ac);
    }
    Flight(group);
    return group;
  }
  // The point at a range (cm) along a bearing and an elevation (binary angles) from a point.
  static Coords3D From(const Coords3D& at, SLong bearing, SLong range, SLong elevation = 0) {
    const double h = bearing * 2.0 * M_PI / 65536.0;
    const double p = elevation * 2.0 * M_PI / 65536.0;
    return {at.X + static_cast<SLong>(std::lround(range * std::cos(p) * std::sin(h))),
            at.Y + static_cast<SLong>(std::lround(range * std::sin(p))),
            at.Z + static_cast<SLong>(std::lround(range * std::cos(p) * std::cos(h)))};
  }
  // The calls of a kind word.
  static std::vector<RadioCall> CallsOf(SLong kind) {
    std::vector<RadioCall> out;
    for (const RadioCall& c : Calls()) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }
  // The registry index of the decision a queued call carries; 0 for none.
  // The decisions taken (run at once by an AI callee), in order.
  static std::vector<SLong>& Taken() {
    static std::vector<SLong> taken;
    return taken;
  }
  // The first decision taken, else the first offered to the player with a message; 0 none.
  static SLong DecisionSent() {
    if (!Taken().empty()) return Taken().front();
    for (const RadioCall& c : Calls()) {
      if (c.decision != 0) return c.decision;
    }
    return 0;
  }

  UWord nextUid_ = 0x200;
};

}  // namespace perceptest
