#pragma once
// Shared by the tactics tests: the engagement fixture with groups of fighters or bombers built
// as the loader links them, the decisions taken recorded, the game mode and the first contacts
// noted, the radio calls filtered by script, and the decision a body would send captured
// without running it.

#include <functional>
#include <vector>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decision_bodies.h"
#include "ai/decisions/decisions.h"
#include "ai/tactics/tactics_support.h"
#include "core/tlx_values.h"
#include "ai/support/engagement_test_support.h"
#include "world/campaign_hooks.h"
#include "world/manoeuvre.h"

namespace tacticstest {

using engagetest::kHeight;
using engagetest::kLuftwaffeSide;
using engagetest::kRafSide;
using engagetest::PickValue;
using engagetest::QueueDraws;
using movetest::TestAircraft;

struct Taken {
  SLong index;
  AirStruc* callee;
  AirStruc* target;
  AirStruc* caller;
};
inline std::vector<Taken>& TakenDecisions() {
  static std::vector<Taken> taken;
  return taken;
}
inline std::vector<std::pair<AirStruc*, item*>>& Contacts() {
  static std::vector<std::pair<AirStruc*, item*>> contacts;
  return contacts;
}

using Flights = std::vector<std::vector<TestAircraft*>>;

class TacticsFixture : public engagetest::EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    TakenDecisions().clear();
    Contacts().clear();
    ai::ResetDecisionsForTests();
    ai::SetDecisionObserver(
        [](const ai::DecisionAI& d, AirStruc* callee, AirStruc* target, AirStruc* caller) {
          TakenDecisions().push_back({d.index, callee, target, caller});
        });
    CampaignHooks campaign = GetCampaignHooks();
    campaign.noteContact = [](AirStruc* ac, item* target) { Contacts().emplace_back(ac, target); };
    SetCampaignHooks(campaign);
    savedLimit_ = TLX_Values.Max_Number_AI_Targeting_Player;
  }
  void TearDown() override {
    TLX_Values.Max_Number_AI_Targeting_Player = savedLimit_;
    ai::ResetDecisionsForTests();
    EngagementFixture::TearDown();
  }

  // A group of flights of the sizes given, linked as the loader links them (flight k's leader
  // at formation k with the group's first aircraft as lead flight), flights 300 m apart along
  // Z, aircraft 100 m apart along X, all heading north.
  Flights Group(int side, const std::vector<int>& sizes, Coords3D at, bool bombers = false) {
    Flights flights;
    for (size_t f = 0; f < sizes.size(); ++f) {
      std::vector<TestAircraft*> flight;
      for (int i = 0; i < sizes[f]; ++i) {
        const Coords3D p{at.X + 10000 * i, at.Y, at.Z + 30000 * static_cast<SLong>(f)};
        flight.push_back(bombers ? Dornier(side, p) : Spitfire(side, p));
      }
      Flight(flight);
      if (f > 0) {
        flight[0]->formation = static_cast<UByte>(f);
        flight[0]->fly.leadflight = flights[0][0];
        flights.back()[0]->fly.nextflight = flight[0];
      }
      flights.push_back(flight);
    }
    return flights;
  }
  static std::vector<TestAircraft*> All(const Flights& flights) {
    std::vector<TestAircraft*> all;
    for (const auto& f : flights) all.insert(all.end(), f.begin(), f.end());
    return all;
  }
  // The AI knows the group (the known table holds one entry a group: its first aircraft).
  static void KnowGroup(const Flights& flights) { known_aircraft::Add(flights[0][0]); }

  // The decisions taken, by registry number.
  static std::vector<SLong> TakenIndices() {
    std::vector<SLong> out;
    for (const Taken& t : TakenDecisions()) out.push_back(t.index);
    return out;
  }
  // The radio calls queued with the script.
  static std::vector<RadioCall> CallsWith(SLong script) {
    std::vector<RadioCall> out;
    for (const RadioCall& c : engagetest::Calls()) {
      if (c.script == script) out.push_back(c);
    }
    return out;
  }
  // The decision the action would send first-hand (captured, not run), and the action's result.
  static const ai::DecisionAI* Captured(const std::function<bool()>& action,
                                        bool* result = nullptr) {
    const ai::DecisionAI* sentinel = &ai::Decide(ai::Decision::Rendezvous);
    ai::Art_Int.CapturedDecision = sentinel;
    const bool ok = action();
    const ai::DecisionAI* captured = ai::Art_Int.CapturedDecision;
    ai::Art_Int.CapturedDecision = nullptr;
    if (result != nullptr) *result = ok;
    return captured == sentinel ? nullptr : captured;
  }
  // Runs a body as its decision's Execute would, with the leader as caller.
  static bool Run(ai::Decision d, AirStruc* leader, AirStruc* enemy) {
    return ai::InvokeDecision(&ai::Decide(d), leader, enemy, leader, nullptr);
  }

  SLong savedLimit_ = 1;
};

inline SLong Index(ai::Decision d) {
  return static_cast<SLong>(d);
}

}  // namespace tacticstest
