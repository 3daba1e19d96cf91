// The radio's message queue: who is heard, duplicates, priorities, delays, cancellations, the
// history and the overlay's message log.

#include "sound/radio_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "ai/decisions/decisions.h"
#include "radio_fixture.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"

namespace {

using radiotest::RadioTest;

// The tests below rely on this being 30: they write out kind numbers 1 to 30 and count head and
// tail positions modulo this size.
constexpr SLong kPending = RadioMessageQueue::kPendingSize;

// ---- The acceptance filter ----

TEST_F(RadioTest, MessagesToOrFromThePlayerAreQueued) {
  // The four calls have the player's seen aircraft as callee, then as caller, then the ghost as
  // caller with nobody called, then a bare voice calling the ghost. Their kinds differ, so the
  // duplicate check cannot swallow one of them.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &wing_, nullptr, &seen_)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 2, &seen_, nullptr, &wing_)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 3, &ghost_, nullptr, nullptr)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 4, SLong{8}, nullptr, &ghost_)), 1);
  EXPECT_EQ(Queue().PendingCount(), 4);
  EXPECT_EQ(PendingKinds(), (std::vector<ULong>{1, 2, 3, 4}));
}

// AddRadioMessage answers 1 here although nothing is stored. The return value means the message is
// dealt with, so tests that care about queueing must look at PendingCount as well.
TEST_F(RadioTest, NothingIsQueuedInPlaybackOrWithoutTheGhost) {
  NetHooks net;
  net.isPlayback = [] { return true; };
  SetNetHooks(net);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(1)), 1);
  EXPECT_EQ(Queue().PendingCount(), 0);
  // Default hooks go back in before the second half, so that the null ghost alone is what keeps
  // the message out.
  SetNetHooks(NetHooks{});
  // The seen aircraft is still passed and is the callee of ToPlayer, yet without a ghost the queue
  // takes nothing.
  GetSoundHooks().radioQueueInit(nullptr, &seen_);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(1)), 1);
  EXPECT_EQ(Queue().PendingCount(), 0);
}

TEST_F(RadioTest, NotForQueueIsDropped) {
  // Bit 0x4000 of the kind word sets notForQueue when the message is built.
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(0x4001)), 1);
  // The message's constructor reads this flag, so it has to be set before ToPlayer builds the next
  // message. Kind 2 carries no flag bits of its own, which leaves the caller's silence as the
  // reason for the drop.
  wing_.ai.aiflag = 1;
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(2)), 1);
  EXPECT_EQ(Queue().PendingCount(), 0);
}

// An enemy or dead caller or callee: by game.
struct SideCase {
  const char* name;
  bool multiplayer;
  SLong gameType;
  bool enemyCaller;  // else the wingman, dead
  bool queued;
};
void PrintTo(const SideCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioSideTest : public RadioTest, public ::testing::WithParamInterface<SideCase> {};

// Runs one case twice, with the enemy or dead aircraft first as caller and then as callee. The
// return value is 1 whether or not the message is queued, so the pending count carries the result.
TEST_P(RadioSideTest, EnemyAndDeadAreHeardOnlyInSharedGames) {
  const SideCase& c = GetParam();
  // Static, so that the lambdas below can read them without a capture and they outlive the test
  // body. Both are assigned anew for every case.
  static SLong gameType;
  static bool multiplayer;
  gameType = c.gameType;
  multiplayer = c.multiplayer;
  NetHooks net;
  net.isMultiplayer = [] { return multiplayer; };
  net.gameType = [] { return gameType; };
  SetNetHooks(net);
  // Kills the wingman for the dead cases; the enemy cases leave everybody alive.
  if (!c.enemyCaller) wing_.SetDeadTime(3);
  AirStruc& caller = c.enemyCaller ? enemy_ : wing_;
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &caller, nullptr, &seen_)), 1);
  EXPECT_EQ(Queue().PendingCount(), c.queued ? 1 : 0);
  // The same for the callee.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 2, &seen_, nullptr, &caller)), 1);
  // The second message has kind 2 so that it is no duplicate of the first, which is still pending
  // in the cases that queue it.
  EXPECT_EQ(Queue().PendingCount(), c.queued ? 2 : 0);
}

// Outside multiplayer an enemy or dead party is not heard. In multiplayer, game types 0 and 1 let
// the message through and type 2 drops it as a single-player game does.
INSTANTIATE_TEST_SUITE_P(Games, RadioSideTest,
                         ::testing::Values(SideCase{"single enemy", false, 0, true, false},
                                           SideCase{"single dead", false, 0, false, false},
                                           SideCase{"type 0 enemy", true, 0, true, true},
                                           SideCase{"type 1 dead", true, 1, false, true},
                                           SideCase{"type 2 enemy", true, 2, true, false},
                                           SideCase{"type 2 dead", true, 2, false, false}));

TEST_F(RadioTest, ASide2CalleeBeyond64KmDoesNotHearAnotherAircraft) {
  // Everybody hears everybody in this game, so only the range counts.
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  // World coordinates count 100 to the metre, so 6400000 is exactly 64 km, and the limit itself
  // still counts as within range.
  enemy_.World = {6400000, 0, 0};
  wing_.World = {0, 0, 0};
  // Within range the call goes on as chatter between others (the wingman leads no flight).
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &wing_, nullptr, &enemy_)), 0);
  // One unit further the answer turns from 0 to 1: the range check now ends the matter before the
  // chatter rule can refuse the message.
  enemy_.World = {6400001, 0, 0};
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &wing_, nullptr, &enemy_)), 1);
  // The player's own call carries any distance.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &seen_, nullptr, &enemy_)), 1);
  EXPECT_EQ(Queue().PendingCount(), 1);
}

// Here 0 means refused as chatter and 1 means queued. Squadron membership comes from the fixture's
// links: lead2_ is tied to seen_ through leadflight and nextflight, while other_ and otherWing_
// are linked just to each other.
TEST_F(RadioTest, ChatterOfOthersIsQueuedOnlyForTheSquadronsLeadersWhileTheQueueIsShort) {
  // Another squadron: not for the player.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &other_, nullptr, &otherWing_)), 0);
  // The same pair with the roles swapped, since the rule looks at both caller and callee.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &otherWing_, nullptr, &other_)), 0);
  // A follower of the player's squadron to another squadron's leader: neither leads in it.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &wing_, nullptr, &other_)), 0);
  // The second flight's leader flies in the player's squadron: caller or callee.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 1, &lead2_, nullptr, &other_)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 2, &other_, nullptr, &lead2_)), 1);
  // Two messages are pending, so kinds 3 to 8 bring the count to eight. The loop ends on the
  // count, so it needs a new kind at every turn: a dropped duplicate would not bring it forward.
  for (ULong k = 3; Queue().PendingCount() < 8; ++k) Queue().AddRadioMessage(ToPlayer(k));
  // With eight pending chatter still gets in and becomes the ninth; the same call with nine
  // pending is refused.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 40, &lead2_, nullptr, &other_)), 1);
  EXPECT_EQ(Queue().PendingCount(), 9);
  // Nine pending: no more.
  EXPECT_EQ(Queue().AddRadioMessage(RadioMessage(0x123, 41, &lead2_, nullptr, &other_)), 0);
  EXPECT_EQ(Queue().PendingCount(), 9);
}

// ---- Duplicates ----

TEST_F(RadioTest, SameKindAndTargetAsAPendingMessageIsDroppedUnlessRepeatable) {
  // The duplicate is also answered with 1, so the caller cannot tell it from a queued message; the
  // count staying at 1 shows the drop.
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(5, &enemy_)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(5, &enemy_)), 1);
  EXPECT_EQ(Queue().PendingCount(), 1);
  // Another target, or another kind, is another message.
  Queue().AddRadioMessage(ToPlayer(5, &other_));
  Queue().AddRadioMessage(ToPlayer(6, &enemy_));
  EXPECT_EQ(Queue().PendingCount(), 3);
  // Repeatable (class 1 and 4): queued again and again.
  for (int i = 0; i < 2; ++i) Queue().AddRadioMessage(ToPlayer(0x205, &enemy_));
  // Kinds 5, 0x205, 0x605 and 0x405 share the low byte 5 and the same target. They stand side by
  // side because the whole kind word is compared, not just its low byte. The count goes from 3 to
  // 5, then 7, and 0x405 adds one more for 8.
  for (int i = 0; i < 2; ++i) Queue().AddRadioMessage(ToPlayer(0x605, &enemy_));
  EXPECT_EQ(Queue().PendingCount(), 7);
  // Low and once (class 3): once.
  for (int i = 0; i < 2; ++i) Queue().AddRadioMessage(ToPlayer(0x405, &enemy_));
  EXPECT_EQ(Queue().PendingCount(), 8);
}

// One repeat class, and whether a message of that class, once said, keeps the same message from
// being queued again.
struct HistoryCase {
  SLong repeatClass;
  bool suppresses;
};
void PrintTo(const HistoryCase& c, std::ostream* os) {
  *os << "class " << c.repeatClass;
}

class RadioHistoryTest : public RadioTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(RadioHistoryTest, SaidMessagesOfClass023SuppressTheirRepeat) {
  const HistoryCase& c = GetParam();
  RadioMessage said = ToPlayer(9, &enemy_);
  // The class is set by hand so that the kind word stays 9 and still matches the repeat below. A
  // class given through flag bits would change the kind word and with it the comparison.
  said.repeatClass = c.repeatClass;
  ASSERT_EQ(Queue().AddRadioMessage(said), 1);
  // Taking moves the message from the pending ring to the history. The ring is then empty, so
  // whatever stops the repeat must come from the history.
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  // The repeat is an ordinary class 2 message; it is the class stored with the said one that
  // decides.
  Queue().AddRadioMessage(ToPlayer(9, &enemy_));
  EXPECT_EQ(Queue().PendingCount(), c.suppresses ? 0 : 1);
}

// Classes 1 and 4 are the repeatable ones, as in the pending ring, so they do not suppress here
// either.
INSTANTIATE_TEST_SUITE_P(Classes, RadioHistoryTest,
                         ::testing::Values(HistoryCase{0, true}, HistoryCase{1, false},
                                           HistoryCase{2, true}, HistoryCase{3, true},
                                           HistoryCase{4, false}));

// ToPlayer(0) has no target, so it equals an empty history slot in both kind and target. The
// duplicate check therefore has to skip unused slots, or this message could not be heard at all.
TEST_F(RadioTest, AnUnusedHistorySlotIsNoMessageSaid) {
  // A fresh history's slots hold kind 0 about nothing; such a message is still heard once.
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(0)), 1);
  EXPECT_EQ(Queue().PendingCount(), 1);
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  // Now a real entry with the same kind and target is in the history, and the repeat is dropped.
  Queue().AddRadioMessage(ToPlayer(0));
  EXPECT_EQ(Queue().PendingCount(), 0);
}

// Follows the history head through three takes. Kind 0x401 is class 3 and is written over by the
// next take, so the head stays put; kind 2 is class 2 and is kept, so the take after it moves the
// head one slot on.
TEST_F(RadioTest, ClassThreeAndFourHistoryEntriesAreOverwrittenByTheNextTake) {
  Queue().AddRadioMessage(ToPlayer(0x401, &enemy_));
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  const SLong head = Queue().HistoryHead();
  EXPECT_EQ(Queue().HistorySlot(head).kind, 0x401u);
  // While it is the newest it suppresses its repeat.
  Queue().AddRadioMessage(ToPlayer(0x401, &enemy_));
  // Class 3 suppresses its repeat for as long as the entry stands, which here is until the next
  // take.
  EXPECT_EQ(Queue().PendingCount(), 0);
  Queue().AddRadioMessage(ToPlayer(2));
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  EXPECT_EQ(Queue().HistoryHead(), head);
  EXPECT_EQ(Queue().HistorySlot(head).kind, 2u);
  // Gone from the history: said again.
  Queue().AddRadioMessage(ToPlayer(0x401, &enemy_));
  EXPECT_EQ(Queue().PendingCount(), 1);
  // A class-2 entry stays: the next take moves on.
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  EXPECT_EQ(Queue().HistoryHead(), (head + 1) % RadioMessageQueue::kHistorySize);
}

// Bit 0x200 gives class 1, whose entries are kept, so each of the sixty takes moves the head on by
// one slot.
TEST_F(RadioTest, HistoryKeepsFortyNineMessages) {
  for (ULong k = 1; k <= 60; ++k) {
    Queue().AddRadioMessage(ToPlayer(0x200 | k));
    ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value()) << k;
  }
  const SLong head = Queue().HistoryHead();
  // The head starts in slot 49 and moves before it stores, so message k lands in slot (k - 1) %
  // 50. Message 60 is therefore in slot 9.
  EXPECT_EQ(head, 59 % RadioMessageQueue::kHistorySize);
  // The tail sits right behind the newest entry and its slot holds no message, which is why a ring
  // of 50 slots keeps 49.
  EXPECT_EQ(Queue().HistoryTail(), (head + 1) % RadioMessageQueue::kHistorySize);
  EXPECT_EQ(Queue().HistorySlot(head).kind & 0xff, 60u);
}

// ---- Priorities ----

TEST_F(RadioTest, HighAndTopMessagesGoInFrontOfAllOthers) {
  Queue().AddRadioMessage(ToPlayer(1));
  Queue().AddRadioMessage(ToPlayer(0x402));
  Queue().AddRadioMessage(ToPlayer(0x2003));
  Queue().AddRadioMessage(ToPlayer(4));
  Queue().AddRadioMessage(ToPlayer(0x1005));
  EXPECT_EQ(PendingKinds(), (std::vector<ULong>{5, 3, 1, 2, 4}));
  EXPECT_EQ(Queue().PendingCount(), 5);
}

TEST_F(RadioTest, ADecisionMakesATopMessageThatIsNeverADuplicate) {
  Queue().AddRadioMessage(ToPlayer(1));
  RadioMessage offer = ToPlayer(7, &enemy_);
  // Queued first without a decision, so that the same kind and target are already pending when the
  // offer comes.
  Queue().AddRadioMessage(offer);
  offer.SetDecision(ai::DecisionAt(ItemPtr_SetupQuitContinue));
  ASSERT_NE(offer.decision, nullptr);
  // Starts at 0 so that the 4 checked below must have been written by AddRadioMessage, which
  // reports the priority the message was queued with.
  SLong queuedPriority = 0;
  EXPECT_EQ(Queue().AddRadioMessage(offer, &queuedPriority), 1);
  EXPECT_EQ(queuedPriority, 4);
  EXPECT_EQ(PendingKinds(), (std::vector<ULong>{7, 1, 7}));
  EXPECT_EQ(Queue().PendingSlot(Queue().PendingHead()).priority, 4);
}

// Fills the ring with 30 normal messages, those at the given places low.
void FillRing(RadioMessageQueue& q, const std::vector<SLong>& lowAt, AirStruc& from, AirStruc& to) {
  // Expects an empty ring and a pair that passes the acceptance filter. Place k gets kind number k
  // + 1, so place 4 in lowAt means kind 5. The numbers all differ, so no message is lost as a
  // duplicate.
  for (SLong k = 0; k < kPending; ++k) {
    const bool low = std::find(lowAt.begin(), lowAt.end(), k) != lowAt.end();
    // Bit 0x400 makes the message low and leaves the low byte, which PendingKinds reports,
    // unchanged.
    q.AddRadioMessage(RadioMessage(0x123, (low ? 0x400u : 0u) | (k + 1), &from, nullptr, &to));
  }
}

TEST_F(RadioTest, AFullRingLetsANormalMessageEvictTheFirstLowOne) {
  // Places 4 and 9 are kinds 5 and 10. Kind 40 pushes out 5, the low message nearest the head, the
  // ones behind it close up, and 40 goes to the end.
  FillRing(Queue(), {4, 9}, wing_, seen_);
  ASSERT_EQ(Queue().PendingCount(), kPending);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(40)), 1);
  EXPECT_EQ(Queue().PendingCount(), kPending);
  std::vector<ULong> expected;
  for (ULong k = 1; k <= 30; ++k) {
    if (k != 5) expected.push_back(k);
  }
  expected.push_back(40);
  EXPECT_EQ(PendingKinds(), expected);
  // A low message is refused, the count unchanged.
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(0x429)), 0);
  EXPECT_EQ(Queue().PendingCount(), kPending);
  // The second low one goes for the next normal message; then there is none.
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(41)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(42)), 0);
  EXPECT_EQ(Queue().PendingCount(), kPending);
}

// With no low message in the ring, a normal one needs a free slot. One take frees one slot, so 40
// fits and 41 is refused.
TEST_F(RadioTest, TakingFromAFullRingMakesRoomForOneMore) {
  FillRing(Queue(), {}, wing_, seen_);
  auto first = Queue().TakeRadioMessage(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->kind, 1u);
  EXPECT_EQ(Queue().PendingCount(), kPending - 1);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(40)), 1);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(41)), 0);
  // Draining the ring shows that 40 went to the end, behind 2 to 30, although its slot is the one
  // just freed at the front.
  std::vector<ULong> order;
  while (auto m = Queue().TakeRadioMessage(0)) order.push_back(m->kind & 0xff);
  std::vector<ULong> expected;
  for (ULong k = 2; k <= 30; ++k) expected.push_back(k);
  expected.push_back(40);
  EXPECT_EQ(order, expected);
}

struct FullCase {
  const char* name;
  std::vector<SLong> lowAt;  // places of low messages in the full ring
  ULong kind;                // the high or top message
  ULong evicted;             // the kind number that gives way
};
void PrintTo(const FullCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioFullTest : public RadioTest, public ::testing::WithParamInterface<FullCase> {};

// A high or top message is let into a full ring even without a low one to evict. It goes to the
// front, and the others keep their order around the one that gave way.
TEST_P(RadioFullTest, AHighMessageInAFullRingDropsTheLowestNewest) {
  const FullCase& c = GetParam();
  FillRing(Queue(), c.lowAt, wing_, seen_);
  EXPECT_EQ(Queue().AddRadioMessage(ToPlayer(c.kind)), 1);
  EXPECT_EQ(Queue().PendingCount(), kPending);
  std::vector<ULong> expected = {c.kind & 0xff};
  for (ULong k = 1; k <= 30; ++k) {
    if (k != c.evicted) expected.push_back(k);
  }
  EXPECT_EQ(PendingKinds(), expected);
}

// Among messages of the lowest priority present, the one furthest from the head gives way: kind 30
// when all are normal, kind 12 rather than 3 when both are low. A single low message goes even
// from the head. A normal message differs, as it evicts the first low one.
INSTANTIATE_TEST_SUITE_P(Rings, RadioFullTest,
                         ::testing::Values(FullCase{"all normal", {}, 0x2040, 30},
                                           FullCase{"two low", {2, 11}, 0x2040, 12},
                                           FullCase{"one low, top", {0}, 0x1040, 1}));

// ---- Taking ----

TEST_F(RadioTest, TakingFollowsTheRingAndPrefersNormalOverLow) {
  // An empty ring gives an empty optional, which is also what ends the draining loops in these
  // tests.
  EXPECT_FALSE(Queue().TakeRadioMessage(0).has_value());
  Queue().AddRadioMessage(ToPlayer(0x401));
  Queue().AddRadioMessage(ToPlayer(2));
  Queue().AddRadioMessage(ToPlayer(0x403));
  Queue().AddRadioMessage(ToPlayer(4));
  std::vector<ULong> order;
  while (auto m = Queue().TakeRadioMessage(0)) order.push_back(m->kind & 0xff);
  // Low message 1 is at the head but waits until both normal ones are out. Within one priority the
  // order of arrival holds: 2, 4, then 1, 3.
  EXPECT_EQ(order, (std::vector<ULong>{2, 4, 1, 3}));
  EXPECT_EQ(Queue().PendingCount(), 0);
  // Head and tail meet once the ring is empty.
  EXPECT_EQ(Queue().PendingHead(), Queue().PendingTail());
  // Each taken message was offered to the overlay and marked new.
  EXPECT_EQ(radiotest::Offers().size(), 4u);
  EXPECT_EQ(Queue().newMessage.load(), 1);
}

TEST_F(RadioTest, TakingClearsTheIdleFlag) {
  Queue().idle = 1;
  Queue().AddRadioMessage(ToPlayer(1));
  ASSERT_TRUE(Queue().TakeRadioMessage(4).has_value());
  EXPECT_EQ(Queue().idle.load(), 0);
}

// The argument of TakeRadioMessage is the time passed since the last call; it is taken off the
// delay of the message at the head.
TEST_F(RadioTest, ADelayedHeadHoldsTheQueueUntilItsDelayIsOver) {
  const RadioMessage delayed = ToPlayer(0x101);
  // The delay is random between 50 and 65, so the test computes its steps from it. The 40 below is
  // under the smallest possible delay.
  ASSERT_GE(delayed.delay, 50);
  Queue().AddRadioMessage(delayed);
  Queue().AddRadioMessage(ToPlayer(2));
  EXPECT_FALSE(Queue().TakeRadioMessage(40).has_value());
  EXPECT_EQ(Queue().PendingSlot(Queue().PendingHead()).delay, delayed.delay - 40);
  // With a delay of 57, the first 40 leave 17, these 16 leave 1, and the next call's 1 brings it
  // to 0 and releases the message.
  EXPECT_FALSE(Queue().TakeRadioMessage(delayed.delay - 41).has_value());
  auto m = Queue().TakeRadioMessage(1);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->kind, 0x101u);
  // Kind 2 has no delay of its own, but at equal priority it had to wait behind the delayed head.
  EXPECT_EQ(Queue().TakeRadioMessage(0)->kind, 2u);
}

// Kind 0x501 is low and delayed. Its delay is at least 50 and the calls here pass 1 at a time, so
// it does not run out during the test and whatever comes out must have overtaken it.
TEST_F(RadioTest, ADelayedHeadGivesWayToMessagesThatOutrankIt) {
  // A low delayed head: the normal message behind it goes first.
  Queue().AddRadioMessage(ToPlayer(0x501));
  Queue().AddRadioMessage(ToPlayer(2));
  auto m = Queue().TakeRadioMessage(1);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->kind, 2u);
  // Alone in the ring again, the low message still waits for its delay.
  EXPECT_FALSE(Queue().TakeRadioMessage(1).has_value());
  // A high message goes in front of it.
  Queue().AddRadioMessage(ToPlayer(0x2003));
  m = Queue().TakeRadioMessage(1);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->kind, 0x2003u);
}

// The delay is at least 50 and just 1 has passed, so it is the accelerated flag that releases the
// message.
TEST_F(RadioTest, InAcceleratedTimeADelayIsNotWaitedFor) {
  Queue().AddRadioMessage(ToPlayer(0x101));
  World_Tick.accelerated = true;
  auto m = Queue().TakeRadioMessage(1);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->kind, 0x101u);
}

TEST_F(RadioTest, ASilencedCrewsMessageIsDroppedWhenTaken) {
  // The queue looks at the first byte of the caller's animation data: with both bits of 0x30 set
  // the caller is silenced. The data must be allocated before the byte can be written, and the
  // fixture's TearDown releases it.
  wing_.Anim = AnimDataPtr::Allocate(4);
  *wing_.Anim.At(0) = 0x30;
  // The player's aircraft gets the same bits, so that the later check shows his own message going
  // out in spite of them.
  seen_.Anim = AnimDataPtr::Allocate(4);
  *seen_.Anim.At(0) = 0x30;
  Queue().AddRadioMessage(ToPlayer(1));
  // The message is pending, but taking it finds a silenced caller, so the result is empty just as
  // for an empty ring.
  EXPECT_FALSE(Queue().TakeRadioMessage(0).has_value());
  // Said all the same: it is in the history.
  EXPECT_EQ(Queue().HistorySlot(Queue().HistoryHead()).kind, 1u);
  EXPECT_EQ(Queue().PendingCount(), 0);
  // The player speaks; a text-only message is shown; one bit is not enough.
  Queue().AddRadioMessage(RadioMessage(0x123, 2, &seen_, nullptr, &wing_));
  EXPECT_TRUE(Queue().TakeRadioMessage(0).has_value());
  // Bit 0x800 marks the message as text only. The wingman still has both bits set here.
  Queue().AddRadioMessage(ToPlayer(0x803));
  EXPECT_TRUE(Queue().TakeRadioMessage(0).has_value());
  *wing_.Anim.At(0) = 0x10;
  Queue().AddRadioMessage(ToPlayer(4));
  EXPECT_TRUE(Queue().TakeRadioMessage(0).has_value());
  // Kinds 2, 3 and 4 were offered to the overlay; the dropped message was not.
  EXPECT_EQ(radiotest::Offers().size(), 3u);
}

// ---- Cancellations ----

// The ring is filled from a head that the takes before moved (the ring wraps), then one of
// the three cancellations runs.
struct CancelCase {
  const char* name;
  SLong takenFirst;          // messages taken first (moves the head)
  std::vector<ULong> kinds;  // queued in this order (bit 0x400 low, about the enemy
                             // when bit 0x80)
  char by;                   // 'k' kind, 'p' priority, 't' kind and target
  ULong what;                // the kind word or priority
  // The number of messages the cancellation must report as removed.
  SLong freed;
  std::vector<ULong> after;  // kind numbers from head to tail
};
void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioCancelTest : public RadioTest, public ::testing::WithParamInterface<CancelCase> {};

// Besides the number freed, this checks the shape of the ring afterwards: the survivors close up
// towards the head, the head stays and the tail comes back.
TEST_P(RadioCancelTest, CancellationsFreeCountAndCloseTheGaps) {
  const CancelCase& c = GetParam();
  for (SLong i = 0; i < c.takenFirst; ++i) {
    // The repeatable bit 0x200 lets the same message be queued and said again and again. From its
    // start at slot 29 the head moves one slot with each take: 27 takes put it at 26.
    Queue().AddRadioMessage(ToPlayer(0x27f));
    ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  }
  // Bit 0x80 is part of the kind number and here also picks the target, so a case can queue
  // messages about the enemy and about nothing.
  for (ULong k : c.kinds) Queue().AddRadioMessage(ToPlayer(k, (k & 0x80) != 0 ? &enemy_ : nullptr));
  const SLong head = Queue().PendingHead();
  SLong freed = 0;
  switch (c.by) {
    case 'k':
      freed = Queue().CancelRadioMessagesOfKind(c.what);
      break;
    case 'p':
      freed = Queue().CancelRadioMessagesOfPriority(static_cast<SLong>(c.what));
      break;
    default:
      freed = Queue().CancelRadioMessages(c.what, &enemy_);
      break;
  }
  EXPECT_EQ(freed, c.freed);
  std::vector<ULong> after;
  // Drops the 0x80 marker, so that the lists in the cases hold plain numbers.
  for (ULong k : PendingKinds()) after.push_back(k & 0x7f);
  EXPECT_EQ(after, c.after);
  const SLong n = static_cast<SLong>(c.after.size());
  EXPECT_EQ(Queue().PendingCount(), n);
  EXPECT_EQ(Queue().PendingHead(), head);
  // The tail is the slot after the last message. For the wrapped case the head is 26 and five
  // messages remain in slots 26 to 29 and 0, so the tail is (26 + 5) % 30 = 1.
  EXPECT_EQ(Queue().PendingTail(), (head + n) % kPending);
  // The order stays: they come out as listed.
  std::vector<ULong> taken;
  while (auto m = Queue().TakeRadioMessage(0)) taken.push_back(m->kind & 0x7f);
  std::vector<ULong> sorted = c.after;
  // Taking prefers normal messages to low ones, so low survivors are moved to the back with their
  // order kept. The after list has lost the flag bits, so the low bit is looked up in the kinds
  // queued. In the cases listed all low messages are cancelled, so this matters when a case with
  // low survivors is added.
  std::stable_partition(sorted.begin(), sorted.end(), [&c](ULong k) {
    for (ULong q : c.kinds) {
      if ((q & 0x7f) == k) return (q & 0x400) == 0;
    }
    return true;
  });
  EXPECT_EQ(taken, sorted);
}

// Kinds are compared as whole words: cancelling 0x81 leaves 0x281 about the same enemy in place,
// and both it and the plain 1 show as 1 in the result. Kind 0x202 can be queued twice because of
// its repeatable bit.
INSTANTIATE_TEST_SUITE_P(
    Rings, RadioCancelTest,
    ::testing::Values(
        CancelCase{"by kind in the middle", 0, {1, 0x202, 3, 0x202, 5}, 'k', 0x202, 2, {1, 3, 5}},
        CancelCase{"by kind at the head", 0, {1, 2, 3}, 'k', 1, 1, {2, 3}},
        CancelCase{"by kind, none", 0, {1, 2, 3}, 'k', 9, 0, {1, 2, 3}},
        CancelCase{"by priority", 0, {0x401, 2, 0x403, 4, 0x405}, 'p', 1, 3, {2, 4}},
        CancelCase{"priority 0 frees nothing", 0, {1, 2}, 'p', 0, 0, {1, 2}},
        CancelCase{"by kind and target", 0, {0x81, 0x82, 1, 0x81 | 0x200}, 't', 0x81, 1, {2, 1, 1}},
        CancelCase{"wrapped ring", 27, {1, 2, 3, 4, 5, 6}, 'k', 3, 1, {1, 2, 4, 5, 6}},
        CancelCase{"wrapped, every other",
                   26,
                   {1, 0x402, 3, 0x404, 5, 0x406, 7},
                   'p',
                   1,
                   3,
                   {1, 3, 5, 7}}));

// The hook takes the target first and the kind second, the other way round from
// CancelRadioMessages. Both messages have the same kind, so the target alone decides which one
// goes.
TEST_F(RadioTest, TheCancelHookCancelsByKindAndTarget) {
  Queue().AddRadioMessage(ToPlayer(0x81, &enemy_));
  Queue().AddRadioMessage(ToPlayer(0x81, &other_));
  GetSoundHooks().cancelRadioMessages(&enemy_, 0x81);
  EXPECT_EQ(Queue().PendingCount(), 1);
  EXPECT_EQ(Queue().PendingSlot(Queue().PendingHead()).target, &other_);
}

// ---- The message log ----

TEST_F(RadioTest, TheLogWalksHistoryAndRingAndStopsAtBothEnds) {
  // The log shows three rows: row 1 is the current entry, row 0 the one before it and row 2 the
  // one after. LogBack and LogForward return 1 if they moved and 0 at an end, and LogIndex gives
  // -1 for a row without an entry.
  Queue().ResetLog();
  EXPECT_EQ(Queue().LogIndex(0), -1);
  EXPECT_EQ(Queue().LogIndex(2), -1);
  EXPECT_EQ(Queue().LogBack(), 0);
  EXPECT_EQ(Queue().LogForward(), 0);

  // Said one after another, these fill history slots 0, 1 and 2; the two queued after them stay in
  // the pending ring.
  for (ULong k = 1; k <= 3; ++k) {
    Queue().AddRadioMessage(RadioMessage(0x123, k, &wing_, &enemy_, &seen_));
    ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  }
  Queue().AddRadioMessage(RadioMessage(0x123, 4, &lead2_, &other_, &seen_));
  Queue().AddRadioMessage(RadioMessage(0x123, 5, &seen_, nullptr, &wing_));
  const SLong ring = Queue().PendingHead();
  // This bit marks an index as a slot of the pending ring; without it the index is a slot of the
  // history.
  const SLong bit = RadioMessageQueue::kLogPending;

  Queue().ResetLog();
  // A reset puts the current row on the newest message said, slot 2. The next row is then the head
  // of the pending ring, the message to be said next.
  EXPECT_EQ(Queue().LogIndex(0), 1);
  EXPECT_EQ(Queue().LogIndex(1), 2);
  EXPECT_EQ(Queue().LogIndex(2), ring | bit);
  // Back to the oldest.
  EXPECT_EQ(Queue().LogBack(), 1);
  EXPECT_EQ(Queue().LogBack(), 1);
  EXPECT_EQ(Queue().LogIndex(0), -1);
  EXPECT_EQ(Queue().LogIndex(1), 0);
  EXPECT_EQ(Queue().LogBack(), 0);
  EXPECT_EQ(Queue().LogIndex(1), 0);
  // Forward over the history into the ring and to its end, never past the tail.
  EXPECT_EQ(Queue().LogForward(), 1);
  EXPECT_EQ(Queue().LogForward(), 1);
  EXPECT_EQ(Queue().LogIndex(2), ring | bit);
  EXPECT_EQ(Queue().LogForward(), 1);
  EXPECT_EQ(Queue().LogIndex(1), ring | bit);
  EXPECT_EQ(Queue().LogIndex(2), ((ring + 1) % kPending) | bit);
  const RadioMessageQueue::LogItems items = Queue().LogEntryItems(1);
  EXPECT_EQ(items.caller, &lead2_);
  EXPECT_EQ(items.callee, &seen_);
  EXPECT_EQ(items.target, &other_);
  EXPECT_EQ(Queue().LogForward(), 1);
  EXPECT_EQ(Queue().LogIndex(2), -1);
  EXPECT_EQ(Queue().LogForward(), 0);
  // The current row is now the last pending message, from the player; the row after it is empty
  // and gives null items.
  EXPECT_EQ(Queue().LogEntryItems(1).caller, &seen_);
  EXPECT_EQ(Queue().LogEntryItems(2).caller, nullptr);
  // And back again from the ring into the history.
  EXPECT_EQ(Queue().LogBack(), 1);
  EXPECT_EQ(Queue().LogBack(), 1);
  // From the second pending message, one step back reaches the ring's head and the next the newest
  // history entry.
  EXPECT_EQ(Queue().LogIndex(1), 2);
  EXPECT_EQ(Queue().LogEntryItems(1).target, &enemy_);
  // Indices outside both rings name nothing.
  EXPECT_EQ(Queue().EntryItems(RadioMessageQueue::kHistorySize).caller, nullptr);
  // The pending bit with slot 63, beyond the ring's 30 slots.
  EXPECT_EQ(Queue().EntryItems(bit | 0x3f).caller, nullptr);
  // This is the value LogIndex returns for an empty row. It has the pending bit set as well, so it
  // must not be read as a ring slot.
  EXPECT_EQ(Queue().EntryItems(-1).caller, nullptr);
}

TEST_F(RadioTest, TheLogStepsBackThroughAWrappedRingIntoTheHistory) {
  // The ring's head moved to its last slot, so the pending messages wrap from 29 to 0.
  for (SLong i = 0; i < kPending - 1; ++i) {
    Queue().AddRadioMessage(ToPlayer(0x27f));
    ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  }
  for (ULong k = 1; k <= 3; ++k) Queue().AddRadioMessage(ToPlayer(k));
  const SLong bit = RadioMessageQueue::kLogPending;
  // The head starts at slot 29 and 29 takes bring it to 28, so the three pending messages lie in
  // slots 28, 29 and 0.
  ASSERT_EQ(Queue().PendingHead(), kPending - 2);
  Queue().ResetLog();
  // Runs forward until LogForward returns 0, which leaves the current row on the last pending
  // message.
  while (Queue().LogForward() == 1) {
  }
  EXPECT_EQ(Queue().LogIndex(1), 0 | bit);
  EXPECT_EQ(Queue().LogIndex(0), (kPending - 1) | bit);
  // Now the current row is slot 29, reached backwards across the wrap from slot 0.
  EXPECT_EQ(Queue().LogBack(), 1);
  EXPECT_EQ(Queue().LogIndex(0), (kPending - 2) | bit);
  EXPECT_EQ(Queue().LogBack(), 1);
  // The current row is the ring's head, so the row before it is the newest message said and no
  // longer a ring slot.
  EXPECT_EQ(Queue().LogIndex(0), Queue().HistoryHead());
  EXPECT_EQ(Queue().LogIndex(2), (kPending - 1) | bit);
  EXPECT_EQ(Queue().LogBack(), 1);
  EXPECT_EQ(Queue().LogIndex(1), Queue().HistoryHead());
  // Seen from the history, the row after the newest entry is the ring's head again.
  EXPECT_EQ(Queue().LogIndex(2), (kPending - 2) | bit);
}

TEST_F(RadioTest, TheLogWalksAWrappedHistoryWithoutReachingItsTail) {
  // Sixty messages said: the history has wrapped and holds the last 49, the tail's slot none.
  for (ULong k = 1; k <= 60; ++k) {
    Queue().AddRadioMessage(ToPlayer(0x200 | k));
    ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value()) << k;
  }
  const SLong head = Queue().HistoryHead();
  const SLong tail = Queue().HistoryTail();
  ASSERT_EQ(head, 9);
  ASSERT_EQ(tail, 10);
  Queue().ResetLog();
  EXPECT_EQ(Queue().LogIndex(0), 8);
  // Nothing is pending, so the newest message said has no row after it.
  EXPECT_EQ(Queue().LogIndex(2), -1);
  // Back over the wrap (0 to 49) down to the oldest entry, the one after the tail.
  std::vector<SLong> visited = {Queue().LogIndex(1)};
  while (Queue().LogBack() == 1) visited.push_back(Queue().LogIndex(1));
  ASSERT_EQ(visited.size(), 49u);
  EXPECT_EQ(visited.back(), tail + 1);
  EXPECT_EQ(std::find(visited.begin(), visited.end(), tail), visited.end());
  // Message k went into slot (k - 1) % 50, so slot 11 holds message 12. Messages 1 to 10 were
  // overwritten by 51 to 60, and message 11 had slot 10, where the tail now is.
  EXPECT_EQ(Queue().HistorySlot(visited.back()).kind & 0xff, 12u);
  for (size_t n = 1; n < visited.size(); ++n) {
    EXPECT_EQ(visited[n], visited[n - 1] == 0 ? 49 : visited[n - 1] - 1) << n;
  }
  // And forward again over the wrap (49 to 0) to the newest.
  SLong steps = 0;
  while (Queue().LogForward() == 1) ++steps;
  // Between 49 entries there are 48 steps.
  EXPECT_EQ(steps, 48);
  EXPECT_EQ(Queue().LogIndex(1), head);
  EXPECT_EQ(Queue().HistorySlot(head).kind & 0xff, 60u);
}

// Leaves one message said, one pending and a text set, so that the reset has something to clear in
// both rings and in the overlay's state.
TEST_F(RadioTest, ResetEmptiesTheRingsAndStoresThePlayersItems) {
  Queue().AddRadioMessage(ToPlayer(1));
  Queue().AddRadioMessage(ToPlayer(2));
  ASSERT_TRUE(Queue().TakeRadioMessage(0).has_value());
  Queue().SetText("Bandits");
  // Ghost and seen aircraft are passed the other way round from SetUp, so the checks below can
  // tell newly stored pointers from the old ones.
  GetSoundHooks().radioQueueInit(&seen_, &ghost_);
  EXPECT_EQ(Queue().PendingCount(), 0);
  // An empty ring has head and tail in the same slot, here the last. The pending ring stores its
  // first message in that slot, while the history moves its head on before storing and so begins
  // at slot 0.
  EXPECT_EQ(Queue().PendingHead(), kPending - 1);
  EXPECT_EQ(Queue().PendingTail(), kPending - 1);
  EXPECT_EQ(Queue().HistoryHead(), RadioMessageQueue::kHistorySize - 1);
  EXPECT_EQ(Queue().HistoryTail(), RadioMessageQueue::kHistorySize - 1);
  EXPECT_EQ(Queue().newMessage.load(), 0);
  EXPECT_EQ(Queue().Text(), "");
  EXPECT_EQ(Queue().GhostAC(), &seen_);
  EXPECT_EQ(Queue().PlayerAC(), &ghost_);
  // Matching head and tail are not enough: PendingKinds, for one, walks all slots and goes by
  // Free, so old messages must be gone from the slots too.
  for (SLong i = 0; i < kPending; ++i) EXPECT_TRUE(Queue().PendingSlot(i).Free()) << i;
  EXPECT_FALSE(Queue().TakeRadioMessage(0).has_value());
}

}  // namespace
