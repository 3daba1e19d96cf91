// The live list (47) of a resynchronisation on a world with awake guns: the client's ring
// becomes the host's, and a list the client refuses leaves its ring as it was.

#include <gtest/gtest.h>

#include <vector>

#include "ai/aa/aa_hooks.h"
#include "ai/support/aa_test_support.h"
#include "net/session_messages.h"
#include "net/state_transfer_resync.h"

namespace resync_live_list_test {

using Offer = resync::Client::Offer;

class ResyncLiveList : public aatest::AaTest {
 protected:
  void SetUp() override {
    AaTest::SetUp();
    a_ = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
    b_ = AddGun(0x2A02, {LT_BRIT_3IN, LT_BRIT_CANNON}, {0, 0, 0});
    sleeper_ = AddGun(0x2A04, {LT_BRIT_BOFORS}, {0, 0, 0});
    AddAircraft(0x1310, aatest::kLuftwaffe, {0, 0, 0});
    MakeList();
    Wake(a_);
    Wake(b_);
    aa::SetCurrentLiveList(list_.get());
    messages_ = resync::HostMessages(false, 0);
    for (size_t i = 0; i < messages_.size(); ++i) {
      if (msg::GetLong(messages_[i].data()) == resync::MSG_LIVE_LIST) live_ = i;
    }
    ASSERT_LT(live_, messages_.size());
  }
  void TearDown() override {
    aa::SetCurrentLiveList(nullptr);
    AaTest::TearDown();
  }
  // The client fed every message before the live list.
  void ToLiveList(resync::Client& client) {
    for (size_t i = 0; i < live_; ++i) {
      ASSERT_EQ(client.Take(messages_[i].data(), messages_[i].size()), Offer::Taken) << i;
    }
    ASSERT_EQ(client.CurrentStep(), resync::Client::Step::LiveList);
  }
  std::vector<item*> Awake() const {
    std::vector<item*> out;
    const ItemBlock* block = list_->live.current;
    do {
      for (item* it : block->slots) {
        if (it != nullptr) out.push_back(it);
      }
      block = block->next;
    } while (block != list_->live.current);
    return out;
  }
  // The live list with the value at `offset` past its first gun's UID replaced.
  std::vector<UByte> WithFirstGun(size_t offset, UWord value) const {
    std::vector<UByte> m = messages_[live_];
    const size_t n = msg::GetWord(m.data() + 4);
    for (size_t i = 0; i + offset < n; ++i) {
      if (msg::GetWord(m.data() + 6 + 2 * i) != 0) {
        msg::PutWord(m.data() + 6 + 2 * (i + offset), value);
        break;
      }
    }
    return m;
  }

  aatest::Gun* a_ = nullptr;
  aatest::Gun* b_ = nullptr;
  aatest::Gun* sleeper_ = nullptr;
  std::vector<std::vector<UByte>> messages_;
  size_t live_ = SIZE_MAX;
};

TEST_F(ResyncLiveList, TheClientsRingBecomesTheHosts) {
  const std::vector<item*> host = Awake();
  ASSERT_EQ(host.size(), 2u);
  resync::Client client(false, 0);
  ToLiveList(client);
  // The client's ring has drifted: a gun gone to sleep, another woken.
  list_->live.Remove(a_);
  Wake(sleeper_);
  ASSERT_EQ(client.Take(messages_[live_].data(), messages_[live_].size()), Offer::Taken);
  EXPECT_EQ(Awake(), host);
  EXPECT_EQ(client.CurrentStep(), resync::Client::Step::Damage);
}

TEST_F(ResyncLiveList, ARefusedListLeavesTheRingAsItWas) {
  const std::vector<item*> before = Awake();
  ASSERT_EQ(before.size(), 2u);
  // A value that is no gun (an aircraft, an unknown UID), a target out of range.
  const std::vector<std::vector<UByte>> bad = {WithFirstGun(0, 0x1310), WithFirstGun(0, 0x2A77),
                                               WithFirstGun(1, 0x4000)};
  for (const auto& m : bad) {
    resync::Client client(false, 0);
    ToLiveList(client);
    EXPECT_EQ(client.Take(m.data(), m.size()), Offer::Refused);
    EXPECT_EQ(Awake(), before) << "the ring is not emptied";
    EXPECT_EQ(client.CurrentStep(), resync::Client::Step::LiveList);
    // The host's own list is still taken after the refusal.
    EXPECT_EQ(client.Take(messages_[live_].data(), messages_[live_].size()), Offer::Taken);
    EXPECT_EQ(Awake(), before);
  }
}

}  // namespace resync_live_list_test
