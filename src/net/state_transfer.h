#pragma once
// The host's state transfer beside the chunked blocks: the lost-aircraft list messages and the
// resynchronisation messages that carry one item's snapshot records.
//   24: int32 24, uint16 aircraft UID, uint16 linked item UID (low 14 bits), then the aircraft
//       state without the model timer (net/snapshot_records.h). A receiver applies it only when
//       its size is exactly what the receiving aircraft's own model lists make of it.
//   26: int32 26, uint16 mobile UID, 40-byte position record (46 bytes).
// The client's join handshake after joining (RunJoinHandshake, which DPlay::JoinHandshake runs)
// and the host's answer to its data request (AnswerDataRequest).

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "net/dplay.h"

class AirStruc;
class MobileItem;
struct LostAC;

namespace state_transfer {

constexpr SLong MSG_AIRCRAFT_STATE = 24;
constexpr SLong MSG_MOBILE_STATE = 26;
constexpr size_t kAircraftMessageHeader = 8;
constexpr size_t kMobileMessageBytes = 46;
// Tries of the handshake's sends, and the pause between them.
constexpr int kSendTries = 10;
constexpr int kSendPauseMs = 100;
// How far above the others a repositioned aircraft is put (cm).
constexpr SLong kRepositionHeight = 2000;

// Message 24 for the aircraft; its records are written as the replay writer writes them (so
// the aircraft's model is re-seated as after a replay block).
std::vector<UByte> AircraftMessage(AirStruc& aircraft);
// Applies a message 24 to the aircraft it names; false (nothing applied) for an unknown UID, a
// UID that names no aircraft, or a size other than the receiving aircraft's lists make.
bool ApplyAircraftMessage(const UByte* data, size_t size);
std::vector<UByte> MobileMessage(MobileItem& mobile);
bool ApplyMobileMessage(const UByte* data, size_t size);

// Places the slot's aircraft 2000 above the highest and at the mean X and Z of the aircraft of
// every other slot in the battle (the player's ghost and flight model with it). False, with
// nothing moved, for a slot outside the table, one without an aircraft, or when no other slot
// is in the battle.
bool RepositionSlot(SLong slot);

// The client's join handshake on the program's session: the session settings (16, then 17 with
// RateDivider 1-3 and game type 0-2), the data request 21, the slot table (52 and its chunks,
// aggregated packets skipped), in game types above 1 the lost-aircraft list (43), in game type 2
// the campaign record. False when a wait runs out or the settings cannot be run.
bool RunJoinHandshake();

// The host's answer to a joiner's data request (21): the front end's slot table as 52 and, in
// game type 2, the campaign record (44 and its chunks), both to the one who asked and sent on
// the given session object. False when the front end has no table or a send failed.
bool AnswerDataRequest(DPlay& dp, DPID from);

// One lost aircraft as 42 to the group, or the whole list as 43 to `to` (0: the group).
bool SendLostList(const LostAC* one, DPID to);

}  // namespace state_transfer
