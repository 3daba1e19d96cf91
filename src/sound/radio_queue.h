#pragma once
// The queue of radio messages waiting to be said, and the history of those said. Senders run on
// the timer thread (the AI), the draw thread (the overlay's menu) and the UI thread (multiplayer
// messages); the radio tick takes from it on the timer thread.
//
// Lock: the queue lock (RadioMessageQueue::lock_) is a leaf. Nothing else is taken while it is
// held, and no hook runs under it: the hurry flag, direct speaking and the overlay's offer of a
// decision run after its release.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/types.h"
#include "sound/radio_message.h"

class AirStruc;

class RadioMessageQueue {
 public:
  static constexpr SLong kPendingSize = 30;
  static constexpr SLong kHistorySize = 50;
  // A log index with this bit names a pending-ring slot; without it, a history entry.
  static constexpr SLong kLogPending = 0x40;
  // At most this many pending messages let in one between other aircraft.
  static constexpr SLong kOthersPendingLimit = 8;
  // Beyond this squared distance (64 km) a side-2 callee does not hear an aircraft's call.
  static constexpr double kSide2Range2 = 4.096e13;

  // The start-up construction: both rings allocated, all slots free.
  void Construct();
  // The exit: both rings freed.
  void Destroy();
  // A 3D instance starts: both rings allocated afresh, indices back to the start, flags, count
  // and text cleared, the player's two items stored.
  void ResetRadioQueue(AirStruc* ghost, AirStruc* player);

  // 1 when the message was queued or dropped; 0 when it was not queued and may be spoken
  // directly. The priority it was queued with goes to queuedPriority (0: not queued).
  SLong AddRadioMessage(const RadioMessage& message, SLong* queuedPriority = nullptr);
  // The next message to speak, after elapsed centiseconds; none while the head waits out its
  // delay. The message goes into the history.
  std::optional<RadioMessage> TakeRadioMessage(SLong elapsed);

  // Free the matching pending slots and close the gaps; each returns the number freed.
  SLong CancelRadioMessages(ULong kind, item* target);
  SLong CancelRadioMessagesOfKind(ULong kind);
  // A priority of 0 frees nothing.
  SLong CancelRadioMessagesOfPriority(SLong priority);

  // The overlay's message log: three positions (previous, current, next), -1 for none.
  void ResetLog();
  // 1 when it moved, 0 (nothing changed) at the end.
  SLong LogForward();
  SLong LogBack();
  SLong LogIndex(SLong position) const;
  struct LogItems {
    item* caller = nullptr;
    item* callee = nullptr;
    item* target = nullptr;
  };
  // The items of the entry at a log position (0-2); all null for -1.
  LogItems LogEntryItems(SLong position) const;
  // The items of the entry of a log index (bit 0x40: a pending slot).
  LogItems EntryItems(SLong index) const;
  // A copy of the message at a log position (0-2), for its text; false for none.
  bool LogMessage(SLong position, RadioMessage& out) const;

  // The text of the message shown (written by the speaking code).
  void SetText(const std::string& text);
  std::string Text() const;

  // Read and cleared by the overlay.
  std::atomic<UByte> newMessage{0};
  std::atomic<UByte> idle{0};

  // Inspection (the overlay, tests): copies taken under the lock.
  SLong PendingCount() const;
  SLong PendingHead() const;
  SLong PendingTail() const;
  SLong HistoryHead() const;
  SLong HistoryTail() const;
  RadioMessage PendingSlot(SLong i) const;
  RadioMessage HistorySlot(SLong i) const;
  AirStruc* GhostAC() const;
  AirStruc* PlayerAC() const;

 private:
  enum class Filter { kPass, kDrop, kNotQueued };
  struct Session {
    bool playback = false;
    bool everyoneHears = false;
  };
  Filter Accept(const RadioMessage& message, const Session& session) const;
  bool Duplicate(const RadioMessage& message) const;
  bool Full() const;
  // Frees an occupied slot.
  void FreeSlot(SLong i);
  // Moves the pending messages together behind the head, in their order; returns the number of
  // slots that came free at the tail.
  SLong CloseGaps();
  bool LeaderInPlayerSquadron(item* it) const;
  bool PlayerItem(const item* it) const;
  const RadioMessage* Entry(SLong index) const;

  mutable std::mutex lock_;
  std::string text_;
  SLong pendingCount_ = 0;
  std::unique_ptr<RadioMessage[]> history_;
  std::unique_ptr<RadioMessage[]> pending_;
  SLong historyHead_ = kHistorySize - 1;
  SLong historyTail_ = kHistorySize - 1;
  SLong pendingTail_ = kPendingSize - 1;
  SLong pendingHead_ = kPendingSize - 1;
  AirStruc* ghostAC_ = nullptr;
  AirStruc* playerAC_ = nullptr;
  SLong logIndex_[3] = {-1, -1, -1};
};
