/*
 * Holds the radio messages waiting to be said and a history of those taken, in two rings under one
 * lock. AddRadioMessage filters a message, refuses duplicates and places it by priority;
 * TakeRadioMessage picks the next one, moves it into the history and announces it through the
 * hook. Cancelling frees slots and then closes the gaps, because taking relies on the head slot
 * being occupied whenever something waits. A log cursor of previous, current and next walks from
 * the history into the waiting messages and back. ResetRadioQueue empties the rings and names the
 * two aircraft by which messages are filtered.
 */
#include "sound/radio_queue.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ai/groups/group_queries.h"
#include "sound/radio_chatter.h"
#include "sound/radio_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

namespace {

constexpr SLong kPending = RadioMessageQueue::kPendingSize;
constexpr SLong kHistory = RadioMessageQueue::kHistorySize;

// Waiting messages run from the head up to, but not including, the tail, which is the next slot to
// fill. Head equal to tail means either empty or full, and only the slot itself tells which.
SLong NextPending(SLong i) {
  return i == kPending - 1 ? 0 : i + 1;
}
SLong PrevPending(SLong i) {
  return i == 0 ? kPending - 1 : i - 1;
}
// The history runs the other way round: the head is the newest entry, while the tail is the slot
// before the oldest and holds no entry. The ring therefore keeps at most kHistory - 1 messages.
SLong NextHistory(SLong i) {
  return i == kHistory - 1 ? 0 : i + 1;
}
SLong PrevHistory(SLong i) {
  return i == 0 ? kHistory - 1 : i - 1;
}

// A ring that cannot be had stays null; the queue then takes nothing.
std::unique_ptr<RadioMessage[]> AllocateRing(SLong size) {
  return std::unique_ptr<RadioMessage[]>(new (std::nothrow) RadioMessage[size]);
}

// The whole kind word counts, flags included, but not the caller or the script: two pilots
// reporting the same thing about one target are the same subject.
bool SameSubject(const RadioMessage& a, const RadioMessage& b) {
  return a.kind == b.kind && a.target == b.target;
}

// The animation byte's bits 0x30 both set: the caller's crew cannot speak.
bool CrewSilenced(const item* it) {
  return it != nullptr && it->Anim.Holds(0) && (*it->Anim.At(0) & 0x30) == 0x30;
}

}  // namespace

void RadioMessageQueue::Construct() {
  std::lock_guard<std::mutex> guard(lock_);
  history_ = AllocateRing(kHistory);
  pending_ = AllocateRing(kPending);
}

void RadioMessageQueue::Destroy() {
  std::lock_guard<std::mutex> guard(lock_);
  history_.reset();
  pending_.reset();
  text_.clear();
  text_.shrink_to_fit();
}

// Old rings are released before new ones are allocated, so all slots start as free records.
void RadioMessageQueue::ResetRadioQueue(AirStruc* ghost, AirStruc* player) {
  std::lock_guard<std::mutex> guard(lock_);
  history_.reset();
  pending_.reset();
  history_ = AllocateRing(kHistory);
  pending_ = AllocateRing(kPending);
  // Equal head and tail over free slots mean empty. The first history entry lands in slot 0, the
  // first ordinary waiting message in the last slot.
  historyHead_ = historyTail_ = kHistory - 1;
  pendingHead_ = pendingTail_ = kPending - 1;
  pendingCount_ = 0;
  newMessage = 0;
  idle = 0;
  text_.clear();
  logIndex_[0] = logIndex_[1] = logIndex_[2] = -1;
  ghostAC_ = ghost;
  playerAC_ = player;
}

// The null test matters: either aircraft pointer may be null and would otherwise match a message
// without a caller.
bool RadioMessageQueue::PlayerItem(const item* it) const {
  return it != nullptr && (it == ghostAC_ || it == playerAC_);
}

bool RadioMessageQueue::LeaderInPlayerSquadron(item* it) const {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return false;
  AirStruc* aircraft = static_cast<AirStruc*>(it);
  return aircraft->leader == nullptr && ai_groups::PlayerInSquadron(aircraft) != nullptr;
}

// Runs under the lock. kDrop ends the matter and the sender is told 1, as if the message were
// taken; kNotQueued returns 0, which leaves the radio free to say it another way.
RadioMessageQueue::Filter RadioMessageQueue::Accept(const RadioMessage& m,
                                                    const Session& session) const {
  if (session.playback || ghostAC_ == nullptr) return Filter::kDrop;
  if (m.notForQueue != 0) return Filter::kDrop;
  const bool everyone = session.everyoneHears;
  const SLong side = radio_items::SideOf(ghostAC_);
  for (const item* it : {m.caller, m.callee}) {
    if (it == nullptr || everyone) continue;
    const SLong itsSide = radio_items::SideOf(it);
    // An item without a side (-1) passes the side test but must still be alive. When everybody
    // hears everybody, both tests are skipped.
    if ((itsSide >= 0 && itsSide != side) || radio_items::IsDead(it)) return Filter::kDrop;
  }
  // Tested before the side-2 range, so the player's own calls are never lost to distance, while
  // calls to the player can be.
  if (PlayerItem(m.caller)) return Filter::kPass;
  if (m.caller != nullptr && m.callee != nullptr && radio_items::SideOf(m.callee) == 2 &&
      radio_items::DistanceSquared(*m.caller, *m.callee) > kSide2Range2) {
    return Filter::kDrop;
  }
  if (PlayerItem(m.callee)) return Filter::kPass;
  // Chatter between other aircraft: only the player's own squadron's leaders, and only while
  // the queue is short.
  if (pendingCount_ <= kOthersPendingLimit &&
      (LeaderInPlayerSquadron(m.caller) || LeaderInPlayerSquadron(m.callee))) {
    return Filter::kPass;
  }
  return Filter::kNotQueued;
}

// Repeat classes 1 and 4 never block. Class 3 blocks from the history only until the next message
// is taken, since that one overwrites it; class 2 blocks until the ring drops it.
bool RadioMessageQueue::Duplicate(const RadioMessage& m) const {
  // Only the entries taken since the reset: an unused slot is no message said.
  if (history_ != nullptr && historyHead_ != historyTail_) {
    for (SLong i = NextHistory(historyTail_);; i = NextHistory(i)) {
      const RadioMessage& h = history_[i];
      if (SameSubject(h, m) && (h.repeatClass == 0 || h.repeatClass == 2 || h.repeatClass == 3)) {
        return true;
      }
      if (i == historyHead_) break;
    }
  }
  for (SLong i = 0; i < kPending; ++i) {
    const RadioMessage& p = pending_[i];
    if (!p.Free() && SameSubject(p, m) && (p.repeatClass == 2 || p.repeatClass == 3)) return true;
  }
  return false;
}

bool RadioMessageQueue::Full() const {
  return pendingHead_ == pendingTail_ && !pending_[pendingTail_].Free();
}

// Leaves head and tail alone, so a gap may remain. The early return keeps the count right when a
// slot is already free.
void RadioMessageQueue::FreeSlot(SLong i) {
  if (pending_[i].Free()) return;
  pending_[i] = RadioMessage{};
  --pendingCount_;
}

// Packs the waiting messages from the head on, in their order, and returns how many gaps were won.
// With head 2, tail 6 and slot 3 freed, the span is 4 and n is 3: the messages move to slots 2 to
// 4, the tail to 5, and the result is 1.
SLong RadioMessageQueue::CloseGaps() {
  RadioMessage kept[kPending];
  SLong n = 0;
  for (SLong k = 0, i = pendingHead_; k < kPending; ++k, i = NextPending(i)) {
    if (!pending_[i].Free()) kept[n++] = pending_[i];
    pending_[i] = RadioMessage{};
  }
  SLong span = (pendingTail_ - pendingHead_ + kPending) % kPending;
  // Head on tail with messages present covers the whole ring, not nothing.
  if (span == 0 && n > 0) span = kPending;
  for (SLong k = 0, i = pendingHead_; k < n; ++k, i = NextPending(i)) pending_[i] = kept[k];
  pendingTail_ = (pendingHead_ + n) % kPending;
  pendingCount_ = n;
  return std::max<SLong>(0, span - n);
}

// Returns 1 for a message queued, dropped or found a duplicate, and 0 for one not taken. Only
// queuedPriority tells whether it really entered: it stays 0 otherwise.
SLong RadioMessageQueue::AddRadioMessage(const RadioMessage& message, SLong* queuedPriority) {
  if (queuedPriority != nullptr) *queuedPriority = 0;
  // The session is asked before the lock is taken: no hook runs under it.
  const NetHooks& net = GetNetHooks();
  Session session;
  session.playback = net.isPlayback();
  // In a shared game of the first two types everybody hears everybody.
  session.everyoneHears = net.isMultiplayer() && net.gameType() < 2;
  std::lock_guard<std::mutex> guard(lock_);
  const Filter filter = Accept(message, session);
  if (filter == Filter::kDrop) return 1;
  if (filter == Filter::kNotQueued) return 0;
  if (pending_ == nullptr) return 0;
  RadioMessage m = message;
  // A message that carries a decision always goes to the front and skips the duplicate test.
  if (m.decision != nullptr) {
    m.priority = 4;
  } else if (Duplicate(m)) {
    return 1;
  }
  // A priority outside 1-4 would read as a free slot or jump every queue rule.
  m.priority = std::clamp<SLong>(m.priority, 1, 4);
  // High and top messages are put before the head, so the latest is taken first, even a high one
  // after a top one.
  if (m.priority >= 3) {
    if (Full() && CloseGaps() == 0) {
      // No room: the lowest-priority message gives way, the newest among equals.
      SLong victim = -1;
      for (SLong k = 0, i = PrevPending(pendingTail_); k < kPending; ++k, i = PrevPending(i)) {
        if (victim < 0 || pending_[i].priority < pending_[victim].priority) victim = i;
      }
      FreeSlot(victim);
      // The victim's slot can lie anywhere; packing brings the free slot next to the head, where
      // the new message goes.
      CloseGaps();
    }
    pendingHead_ = PrevPending(pendingHead_);
    pending_[pendingHead_] = m;
    ++pendingCount_;
    if (queuedPriority != nullptr) *queuedPriority = m.priority;
    return 1;
  }
  if (Full()) {
    // A low message gives up at once, without even closing gaps.
    if (m.priority == 1) return 0;
    if (CloseGaps() == 0) {
      SLong low = -1;
      // In a full ring the tail is also the head, so this finds the low message nearest the front.
      for (SLong k = 0, i = pendingTail_; k < kPending; ++k, i = NextPending(i)) {
        if (pending_[i].priority == 1) {
          low = i;
          break;
        }
      }
      if (low >= 0) {
        FreeSlot(low);
        CloseGaps();
      }
    }
    if (Full()) return 0;
  }
  pending_[pendingTail_] = m;
  pendingTail_ = NextPending(pendingTail_);
  ++pendingCount_;
  if (queuedPriority != nullptr) *queuedPriority = m.priority;
  return 1;
}

// Returns nothing when the queue is empty, when the head still waits, or when the message taken
// belongs to a silenced crew.
std::optional<RadioMessage> RadioMessageQueue::TakeRadioMessage(SLong elapsed) {
  std::optional<RadioMessage> taken;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (pending_ == nullptr || pending_[pendingHead_].Free()) return std::nullopt;
    RadioMessage& head = pending_[pendingHead_];
    SLong chosen = pendingHead_;
    // A low head lets the first message of priority 2 or more overtake it. The overtaking message
    // does not wait out its own delay.
    if (head.priority < 2) {
      for (SLong k = 1, i = NextPending(pendingHead_); k < kPending; ++k, i = NextPending(i)) {
        if (i == pendingTail_) break;
        if (pending_[i].priority >= 2) {
          chosen = i;
          break;
        }
      }
    }
    // A waiting head holds back what follows it, but not a message that outranks it.
    if (chosen == pendingHead_ && head.delay != 0) {
      // With delay 57 and ticks of 20, 37 and then 17 remain, and the third tick releases the
      // message. Accelerated time ends the wait at once.
      const SLong left = SLong{head.delay} - elapsed;
      if (left > 0 && !_Radio.InAcceleratedTime()) {
        head.delay = static_cast<UByte>(left);
        return std::nullopt;
      }
      head.delay = 0;
    }
    // Copied first, because FreeSlot wipes the slot.
    const RadioMessage message = pending_[chosen];
    if (history_ != nullptr) {
      // A low message (class 3 or 4) at the history's head is overwritten by the next one, so low
      // chatter does not push out the rest.
      const SLong current = history_[historyHead_].repeatClass;
      if (current != 3 && current != 4) {
        historyHead_ = NextHistory(historyHead_);
        if (historyHead_ == historyTail_) historyTail_ = NextHistory(historyTail_);
      }
      history_[historyHead_] = message;
    }
    FreeSlot(chosen);
    // Steps over gaps left by messages that overtook the head earlier.
    if (chosen == pendingHead_) {
      // At least one step: in a full ring the head sits on the tail.
      do {
        pendingHead_ = NextPending(pendingHead_);
      } while (pendingHead_ != pendingTail_ && pending_[pendingHead_].Free());
    }
    // The message is already out of the queue and in the history; it is just not said. Text-only
    // messages and the player are exempt.
    if (message.caller != nullptr && message.textOnly == 0 &&
        ai_groups::IsPlayerAC(message.caller) == nullptr && CrewSilenced(message.caller)) {
      return std::nullopt;
    }
    newMessage = 1;
    idle = 0;
    taken = message;
  }
  // Called after the lock is released, since the mutex is not recursive and a hook may come back
  // to the queue.
  GetRadioHooks().offerDecision(*taken);
  return taken;
}

// Touches waiting messages only, not the history. The kind must match with its flags. Returns the
// number freed.
SLong RadioMessageQueue::CancelRadioMessages(ULong kind, item* target) {
  std::lock_guard<std::mutex> guard(lock_);
  if (pending_ == nullptr) return 0;
  SLong freed = 0;
  for (SLong i = 0; i < kPending; ++i) {
    if (!pending_[i].Free() && pending_[i].kind == kind && pending_[i].target == target) {
      FreeSlot(i);
      ++freed;
    }
  }
  // The head itself may have been freed, and TakeRadioMessage would read a free head as an empty
  // queue.
  CloseGaps();
  return freed;
}

SLong RadioMessageQueue::CancelRadioMessagesOfKind(ULong kind) {
  std::lock_guard<std::mutex> guard(lock_);
  if (pending_ == nullptr) return 0;
  SLong freed = 0;
  for (SLong i = 0; i < kPending; ++i) {
    if (!pending_[i].Free() && pending_[i].kind == kind) {
      FreeSlot(i);
      ++freed;
    }
  }
  CloseGaps();
  return freed;
}

// Compares the priority as stored, so a message with a decision counts as 4 whatever its sender
// gave.
SLong RadioMessageQueue::CancelRadioMessagesOfPriority(SLong priority) {
  std::lock_guard<std::mutex> guard(lock_);
  if (pending_ == nullptr || priority == 0) return 0;
  SLong freed = 0;
  for (SLong i = 0; i < kPending; ++i) {
    if (!pending_[i].Free() && pending_[i].priority == priority) {
      FreeSlot(i);
      ++freed;
    }
  }
  CloseGaps();
  return freed;
}

// The caller holds the lock, and the pointer is good only while it does. The kLogPending bit marks
// a slot of the pending ring. Negative indices go first, because -1 has that bit set too.
const RadioMessage* RadioMessageQueue::Entry(SLong index) const {
  if (index < 0) return nullptr;
  if ((index & kLogPending) != 0) {
    const SLong i = index & ~kLogPending;
    return pending_ != nullptr && i < kPending ? &pending_[i] : nullptr;
  }
  return history_ != nullptr && index < kHistory ? &history_[index] : nullptr;
}

// Puts the cursor on the newest history entry, with the first waiting message as next. Positions
// are slot numbers, and -1 means nothing there.
void RadioMessageQueue::ResetLog() {
  std::lock_guard<std::mutex> guard(lock_);
  logIndex_[1] = historyHead_;
  const SLong before = PrevHistory(historyHead_);
  // An empty history has nothing before its head.
  logIndex_[0] = historyHead_ == historyTail_ || before == historyTail_ ? -1 : before;
  logIndex_[2] =
      pending_ != nullptr && !pending_[pendingHead_].Free() ? (pendingHead_ | kLogPending) : -1;
}

// Shifts the cursor one step towards the newest message and works out the new next. Returns 0,
// changing nothing, when there is no next.
SLong RadioMessageQueue::LogForward() {
  std::lock_guard<std::mutex> guard(lock_);
  if (logIndex_[2] == -1) return 0;
  logIndex_[0] = logIndex_[1];
  const SLong current = logIndex_[1] = logIndex_[2];
  SLong next = -1;
  if ((current & kLogPending) != 0) {
    // The next waiting message, never past the tail.
    const SLong from = current & ~kLogPending;
    if (pending_ != nullptr && from < kPending) {
      for (SLong i = NextPending(from); i != pendingTail_ && i != from; i = NextPending(i)) {
        if (!pending_[i].Free()) {
          next = i | kLogPending;
          break;
        }
      }
    }
  } else if (current == historyHead_) {
    next =
        pending_ != nullptr && !pending_[pendingHead_].Free() ? (pendingHead_ | kLogPending) : -1;
  } else {
    next = NextHistory(current);
  }
  logIndex_[2] = next;
  return 1;
}

// The mirror of LogForward: before the first waiting message comes the newest history entry.
SLong RadioMessageQueue::LogBack() {
  std::lock_guard<std::mutex> guard(lock_);
  if (logIndex_[0] == -1) return 0;
  logIndex_[2] = logIndex_[1];
  const SLong current = logIndex_[1] = logIndex_[0];
  SLong previous = -1;
  if ((current & kLogPending) != 0) {
    const SLong i = current & ~kLogPending;
    previous = i == pendingHead_ ? historyHead_ : (PrevPending(i) | kLogPending);
  } else {
    const SLong before = PrevHistory(current);
    // The tail slot is no entry, so the walk stops one short of it.
    previous = current == historyTail_ || before == historyTail_ ? -1 : before;
  }
  logIndex_[0] = previous;
  return 1;
}

SLong RadioMessageQueue::LogIndex(SLong position) const {
  std::lock_guard<std::mutex> guard(lock_);
  return position >= 0 && position < 3 ? logIndex_[position] : -1;
}

RadioMessageQueue::LogItems RadioMessageQueue::EntryItems(SLong index) const {
  std::lock_guard<std::mutex> guard(lock_);
  LogItems items;
  if (const RadioMessage* m = Entry(index)) {
    items.caller = m->caller;
    items.callee = m->callee;
    items.target = m->target;
  }
  return items;
}

// LogIndex takes the lock itself, so it must finish before the lock is taken here. On false, out
// is untouched.
bool RadioMessageQueue::LogMessage(SLong position, RadioMessage& out) const {
  const SLong index = LogIndex(position);
  std::lock_guard<std::mutex> guard(lock_);
  const RadioMessage* m = Entry(index);
  if (m == nullptr || m->Free()) return false;
  out = *m;
  return true;
}

RadioMessageQueue::LogItems RadioMessageQueue::LogEntryItems(SLong position) const {
  return EntryItems(LogIndex(position));
}

void RadioMessageQueue::SetText(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  text_ = text;
}

// Returns a copy, so the reader keeps no reference once the lock is released.
std::string RadioMessageQueue::Text() const {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

SLong RadioMessageQueue::PendingCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pendingCount_;
}
SLong RadioMessageQueue::PendingHead() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pendingHead_;
}
SLong RadioMessageQueue::PendingTail() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pendingTail_;
}
SLong RadioMessageQueue::HistoryHead() const {
  std::lock_guard<std::mutex> guard(lock_);
  return historyHead_;
}
SLong RadioMessageQueue::HistoryTail() const {
  std::lock_guard<std::mutex> guard(lock_);
  return historyTail_;
}
// An index out of range or a missing ring gives a free record, which Free() reveals.
RadioMessage RadioMessageQueue::PendingSlot(SLong i) const {
  std::lock_guard<std::mutex> guard(lock_);
  return pending_ != nullptr && i >= 0 && i < kPending ? pending_[i] : RadioMessage{};
}
RadioMessage RadioMessageQueue::HistorySlot(SLong i) const {
  std::lock_guard<std::mutex> guard(lock_);
  return history_ != nullptr && i >= 0 && i < kHistory ? history_[i] : RadioMessage{};
}
AirStruc* RadioMessageQueue::GhostAC() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ghostAC_;
}
AirStruc* RadioMessageQueue::PlayerAC() const {
  std::lock_guard<std::mutex> guard(lock_);
  return playerAC_;
}
