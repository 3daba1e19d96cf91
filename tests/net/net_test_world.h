#pragma once
// Shared by the tests of a battle's start and of entering one: a battle of the host (slot 0) and
// a guest (slot 1), both in it, T of 20 ms, and the players' aircraft in the unique-ID table from
// 0x1300 on, each with animation bytes; the session's messages handed to this machine as the
// session layer hands them. The test's fixture says which machine this is.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "net/dplay.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace nettest {

constexpr DPID kHost = 0x1000;
constexpr DPID kGuest = 0x2000;

// A battle with the aircraft of `Players` slots.
template <size_t Players>
class BattleTest : public ::testing::Test {
 protected:
  static constexpr size_t kAnimBytes = 16;

  void SetUp() override {
    _DPlay.playersCreated = 1;
    _DPlay.timeout = 20;
    _DPlay.hostAggregator = 0x1001;
    H2H_Player[0].dpid = static_cast<SLong>(kHost);
    H2H_Player[0].status = H2H_IN_BATTLE;
    H2H_Player[1].dpid = static_cast<SLong>(kGuest);
    H2H_Player[1].status = H2H_IN_BATTLE;
    Session_Handler.SetHostPlayerForTests(kHost);
    ActivateUIDTable();
    for (size_t i = 0; i < Players; ++i) {
      AirStruc& ac = aircraft[i];
      ac.uniqueID.count = static_cast<UWord>(0x1300 + i);
      ac.sectorlink = item::NeverInSector();
      ac.Anim = AnimDataPtr::Allocate(kAnimBytes);
      ASSERT_TRUE(SetUIDEntry(&ac));
    }
  }
  void TearDown() override {
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
  }
  void Hand(DPID from, const std::vector<UByte>& bytes) {
    Session_Handler.Handed().push_back({from, bytes});
  }

  AirStruc aircraft[Players];
};

}  // namespace nettest
