#pragma once
// The data of a resynchronisation: what the host sends a resynchronising client, in order, and
// the client's side that takes it step by step.
//   24 each aircraft (state_transfer.h), 57 {int32 57, int32 n} then n x 25 {int32 25, uint16
//   UID, uint16 shape, int32 n, n x (uint16 offset step, byte value)}; 26 each ground mobile,
//   58 and the 27s laid out as 25; 47 {int32 47, uint16 n, n x uint16} the live list as
//   WriteUIDList gives it, in reverse order; 39 {int32 39, int32 n, int32 repair count} then n x
//   40 {int32 40, uint16 key, uint16 length, data} the world damage; 61 {int32 61, byte n, n x
//   (byte index, uint16 UID)} the AI's known aircraft; 48 {int32 48, 114-byte random state}.
// Every count and length is bounded before it is used: 25 and 27 are 12 + 3n, 40 is 8 +
// length (at most a block node), 47 is 6 + 2n within the live list, 61 is 5 + 3n with each
// index below 128; a message that breaks its rule is refused and the transfer goes on waiting.
// A 24, 25, 26 or 27 is counted whether it applies or not: one naming an item unknown here, or
// (24) sized for another model, leaves that item alone and the transfer goes on to the next.
// At each count (57, 58) the covered items' blocks go back to their shapes' fresh ones, and each
// 25 or 27 then gives its item the host's shape and changes: the blocks end as the host's.
// The transfer's own messages (these and 36, 30, 37) go guaranteed and in order, unlike the
// session's other sends while a resynchronisation runs: one lost would stall the transfer.
//
// The session's resynchronisation state machine (the position wait and the transfer's steps
// after each frame) drives these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/types.h"

namespace resync {

constexpr SLong MSG_AIRCRAFT = 24;
constexpr SLong MSG_AIRCRAFT_ANIM = 25;
constexpr SLong MSG_MOBILE = 26;
constexpr SLong MSG_MOBILE_ANIM = 27;
constexpr SLong MSG_DAMAGE_HEADER = 39;
constexpr SLong MSG_DAMAGE_ENTRY = 40;
constexpr SLong MSG_LIVE_LIST = 47;
constexpr SLong MSG_RANDOM = 48;
constexpr SLong MSG_AIRCRAFT_ANIM_COUNT = 57;
constexpr SLong MSG_MOBILE_ANIM_COUNT = 58;
constexpr SLong MSG_KNOWN_AIRCRAFT = 61;
constexpr SLong MSG_READY = 36;
constexpr SLong MSG_DONE = 30;
constexpr SLong MSG_ABORT = 37;

// The host's messages in sending order (its live list is rebuilt from the array it sends, as
// the client's is). joinedInProgress adds the player aircraft other than
// the host's own. The items standing on the ground at height 0 are first stood at the ground's
// height, as the client stands its own when it takes the last message.
std::vector<std::vector<UByte>> HostMessages(bool joinedInProgress, UWord ownAircraftUID);

// The client's side of steps 2 to 7.
class Client {
 public:
  enum class Step { Aircraft = 2, Mobiles, LiveList, Damage, KnownAircraft, Random, Done };
  enum class Offer { Taken, NotMine, Refused };

  // Counts the local aircraft (not player aircraft; all but the own when joined in progress)
  // and ground mobiles that the host's messages will cover.
  Client(bool joinedInProgress, UWord ownAircraftUID);
  Offer Take(const UByte* data, size_t size);
  Step CurrentStep() const { return step_; }
  bool Finished() const { return step_ == Step::Done; }

 private:
  Offer TakeAircraft(SLong type, const UByte* data, size_t size);
  Offer TakeMobiles(SLong type, const UByte* data, size_t size);
  Offer TakeAnims(SLong type, SLong countType, SLong animType, const UByte* data, size_t size);
  Offer TakeDamage(SLong type, const UByte* data, size_t size);

  bool joinedInProgress_ = false;
  UWord ownAircraftUID_ = 0;
  Step step_ = Step::Aircraft;
  size_t aircraftLeft_ = 0;
  size_t mobilesLeft_ = 0;
  bool animCountTaken_ = false;
  size_t animLeft_ = 0;
  bool damageHeaderTaken_ = false;
  size_t damageLeft_ = 0;
  SLong repairCount_ = 0;
  std::vector<std::vector<UByte>> damage_;  // key, length, data as received
};

}  // namespace resync

// The session's resynchronisation after each drawn frame (the frame start calls these while a
// resynchronisation is requested, then running). Messages go through the frame exchange's link.
// The position wait: the own state (19) out, every other active slot's in; the host restarts it
// when 10 s pass without them all. True when every slot's state came (the slot to reposition
// repositioned in game types below 2).
bool ResyncPositions();
// The transfer (game type 2): the client sends ready (36), takes the host's messages step by
// step and answers done (30); the host waits for every ready, sends its messages in order and
// waits for every done. 37 aborts and restarts it; 20 s without finishing sends 37. True when
// finished.
bool ResyncTransfer();
// A fresh start of the resynchronisation's fields (a request or a restart).
void ResetResyncFields();

namespace resync {
// The clock of the waits (milliseconds); tests give their link's.
void SetClock(std::function<uint64_t()> now);
constexpr uint64_t kPositionWaitMs = 10000;
constexpr uint64_t kTransferDeadlineMs = 20000;
void ResetForTests();
}  // namespace resync
