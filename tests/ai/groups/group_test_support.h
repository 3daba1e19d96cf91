#pragma once
// Shared by the group tests: a fleet of aircraft and group records with stable addresses, groups
// linked the way the battlefield loader links them, and the AI's hooks installed (a group
// record that loses its last aircraft changes movecode through the AI's release).

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "ai/hooks/ai_hooks_install.h"
#include "world/ai_hooks.h"
#include "world/item_air_struc.h"

namespace grouptest {

constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;

class Fleet {
 public:
  AirStruc& Aircraft(UWord uid, int side) {
    AirStruc& a = pool_.emplace_back();
    a.uniqueID.count = uid;
    a.SetNationality(side);
    return a;
  }

  // A group record standing for count aircraft, not yet expanded.
  AirStruc& GroupRecord(UWord uid, int side, SWord count) {
    AirStruc& g = Aircraft(uid, side);
    g.fly.numinsag = count;
    return g;
  }

  // A group of flights of the given sizes, UIDs from firstUid on, linked as the loader links
  // one: the first aircraft has formation 0; flight k's leader has formation k and is named by
  // the previous flight leader's next flight; a follower is named by the aircraft before it,
  // has the flight leader as leader and the formation before it plus 16; every aircraft but the
  // first has the first aircraft as lead flight. Returns the flights, leaders first.
  std::vector<std::vector<AirStruc*>> Group(const std::vector<int>& sizes, int side,
                                            UWord firstUid) {
    std::vector<std::vector<AirStruc*>> flights;
    AirStruc* first = nullptr;
    AirStruc* previousLeader = nullptr;
    UWord uid = firstUid;
    for (size_t k = 0; k < sizes.size(); ++k) {
      std::vector<AirStruc*>& flight = flights.emplace_back();
      for (int m = 0; m < sizes[k]; ++m) {
        AirStruc& a = Aircraft(uid++, side);
        if (m == 0) {
          a.formation = static_cast<UByte>(k);
          if (previousLeader != nullptr) previousLeader->fly.nextflight = &a;
          previousLeader = &a;
        } else {
          AirStruc* before = flight.back();
          before->follower = &a;
          a.leader = flight.front();
          a.formation = static_cast<UByte>(before->formation + 16);
        }
        if (first == nullptr) {
          first = &a;
        } else {
          a.fly.leadflight = first;
        }
        flight.push_back(&a);
      }
    }
    return flights;
  }

  std::deque<AirStruc>& All() { return pool_; }

 private:
  std::deque<AirStruc> pool_;
};

// One group as the loader links it: L with wingmen w1, w2; flight two f2 with wingman f2w;
// flight three f3 alone; of the fixture's side.
template <int Side>
class SixAircraftGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto g = fleet_.Group({3, 2, 1}, Side, 0x1000);
    L = g[0][0];
    w1 = g[0][1];
    w2 = g[0][2];
    f2 = g[1][0];
    f2w = g[1][1];
    f3 = g[2][0];
  }
  Fleet fleet_;
  AirStruc *L = nullptr, *w1 = nullptr, *w2 = nullptr, *f2 = nullptr, *f2w = nullptr, *f3 = nullptr;
};

// The group record stands for the group that starts at first.
inline void Expand(AirStruc& record, AirStruc& first) {
  record.fly.expandedsag = &first;
  first.fly.expandedsag = &record;
}

// The AI answers the world's calls (the movecode change's group release among them).
inline void InstallAiHooks() {
  AiHooks hooks = GetAiHooks();
  ai::FillAiHooks(hooks);
  SetAiHooks(hooks);
}

}  // namespace grouptest
