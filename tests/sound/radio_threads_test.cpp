// The queue shared between threads: senders on two threads, the radio's takes on a third.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "radio_fixture.h"

namespace {

using radiotest::RadioTest;

TEST_F(RadioTest, SendersOnTwoThreadsAndATakerLoseNothingAndTakeNothingTwice) {
  constexpr int kPerSender = 400;
  // Each sender's messages: a kind number of its own, told apart by the number in extra.
  std::vector<RadioMessage> messages[2];
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kPerSender; ++i) {
      RadioExtra extra{};
      extra[0] = static_cast<UByte>(s);
      extra[1] = static_cast<UByte>(i & 0xff);
      extra[2] = static_cast<UByte>(i >> 8);
      messages[s].push_back(
          RadioMessage(0x123, 0x200u | (s + 1), s == 0 ? &wing_ : &lead2_, nullptr, &seen_, extra));
    }
  }
  std::atomic<int> sent{0};
  auto sender = [&](int s) {
    for (const RadioMessage& m : messages[s]) {
      // A full ring refuses: the sender tries again.
      while (Queue().AddRadioMessage(m) == 0) std::this_thread::yield();
      ++sent;
    }
  };
  std::vector<int> seen(2 * kPerSender, 0);
  std::thread taker([&] {
    int taken = 0;
    while (taken < 2 * kPerSender) {
      if (auto m = Queue().TakeRadioMessage(0)) {
        const int s = m->extra[0];
        const int i = m->extra[1] | (m->extra[2] << 8);
        ++taken;
        if (s >= 2 || i >= kPerSender) {
          ADD_FAILURE() << "a message nobody sent: " << s << " " << i;
          continue;
        }
        ++seen[static_cast<size_t>(s * kPerSender + i)];
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::thread a(sender, 0);
  std::thread b(sender, 1);
  a.join();
  b.join();
  taker.join();
  EXPECT_EQ(sent.load(), 2 * kPerSender);
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], 1) << k;
  EXPECT_EQ(Queue().PendingCount(), 0);
  EXPECT_EQ(radiotest::Offers().size(), static_cast<size_t>(2 * kPerSender));
}

}  // namespace
