#pragma once
// Shared by the decision tests: a small world with the player's aircraft and its flight, an
// enemy flight, the radio calls and closed menus recorded, the game option bits, the multiplayer
// state and the decision rows sent to the multiplayer code set by the test; and a probe decision
// that records each run and can send a decision of its own.

#include <gtest/gtest.h>

#include <vector>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/support/assessment_test_support.h"
#include "world/campaign_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"

namespace decisiontest {

using assesstest::kLuftwaffeSide;
using assesstest::kRafSide;
using movetest::TestAircraft;

struct Options {
  bool autoVectoring = false;
  bool multiplayer = false;
  bool recording = false;
};
inline Options& Game() {
  static Options options;
  return options;
}
struct SentRow {
  SLong value = 0;
  UWord uid = 0;
};
inline std::vector<SentRow>& SentRows() {
  static std::vector<SentRow> rows;
  return rows;
}

// A decision of the test: its options, its answer, a decision it sends (to the callee, about the
// target) when it runs, and a script it gives the player's message. Every run is recorded.
class Probe : public ai::DecisionAI {
 public:
  struct Run {
    AirStruc* callee;
    AirStruc* target;
    AirStruc* caller;
    RadioCall* message;
  };
  const ai::DecisionOption* GetOptions() const override { return rows; }
  bool Execute(AirStruc* callee, AirStruc* target, AirStruc* caller, ai::ArtInt&,
               RadioCall* message) const override {
    runs.push_back(Run{callee, target, caller, message});
    if (message != nullptr && rescript != 0) message->script = rescript;
    if (sends != nullptr) {
      RadioCall call;
      call.script = 0x3BA8;
      call.kind = 25;
      call.caller = caller;
      call.target = target;
      call.callee = callee;
      ai::SendDecisionMessage(call, sends);
    }
    return answer;
  }

  const ai::DecisionOption* rows = nullptr;
  bool answer = true;
  const ai::DecisionAI* sends = nullptr;
  // A script the body gives the player's message (as the radio commands do); 0 none.
  SLong rescript = 0;
  mutable std::vector<Run> runs;
};

using ai::DecisionOption;

class DecisionTest : public assesstest::AssessmentTest {
 public:
  void SetUp() override {
    AssessmentTest::SetUp();
    Game() = Options{};
    SentRows().clear();
    CampaignHooks campaign = GetCampaignHooks();
    campaign.optionBit = [](int bit) { return bit == 19 && Game().autoVectoring; };
    SetCampaignHooks(campaign);
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return Game().multiplayer; };
    net.isRecording = [] { return Game().recording; };
    net.sendDecisionRow = [](SLong value, UWord uid) { SentRows().push_back({value, uid}); };
    SetNetHooks(net);
    // The player leads a flight of three; its seen aircraft is a separate record.
    player_ = Fighter(0x1300, kRafSide);
    wing1_ = Fighter(0x1301, kRafSide);
    wing2_ = Fighter(0x1302, kRafSide);
    Flight({player_, wing1_, wing2_});
    seen_ = Fighter(0x1303, kRafSide);
    Persons2::PlayerGhostAC = player_;
    Persons2::PlayerSeenAC = seen_;
    // An AI flight of the same side and an enemy flight.
    lead_ = Fighter(0x1310, kRafSide, {200000, assesstest::kHeight, 0});
    lead2_ = Fighter(0x1311, kRafSide, {200000, assesstest::kHeight, 0});
    Flight({lead_, lead2_});
    enemy_ = Fighter(0x1320, kLuftwaffeSide, {0, assesstest::kHeight, 300000});
    enemy2_ = Fighter(0x1321, kLuftwaffeSide, {0, assesstest::kHeight, 300000});
    Flight({enemy_, enemy2_});
  }
  void TearDown() override {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    AssessmentTest::TearDown();
  }

  static RadioCall Message(item* caller, item* target, item* callee, SLong script = 0x3BA8) {
    RadioCall call;
    call.script = script;
    call.kind = 25;
    call.caller = caller;
    call.target = target;
    call.callee = callee;
    return call;
  }
  static std::vector<RadioCall>& Radios() { return assesstest::Calls(); }
  static int MenusClosed() { return movetest::CountOf("close menus"); }

  TestAircraft* player_ = nullptr;
  TestAircraft* wing1_ = nullptr;
  TestAircraft* wing2_ = nullptr;
  TestAircraft* seen_ = nullptr;
  TestAircraft* lead_ = nullptr;
  TestAircraft* lead2_ = nullptr;
  TestAircraft* enemy_ = nullptr;
  TestAircraft* enemy2_ = nullptr;
};

}  // namespace decisiontest
