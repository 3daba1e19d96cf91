#pragma once
// Snapshot records: fixed-layout little-endian records of one world item's state, so that a
// playback or another computer continues the simulation identically. Replay blocks hold them
// for every aircraft, ground mobile and grouped-aircraft item; the resynchronisation messages
// 24 and 26 carry the same records.
//
// An item link is stored as the linked item's 14-bit UID (0 none) and read back through
// ItemFromUID. Reserved bits and bytes are written 0 and ignored when read.
//
// Position record (40 bytes):
//   0 3 x int32 World X, Y, Z    12 uint16 status word (the size class is never restored)
//  14 int32 shape               18 3 x uint16 hdg, pitch, roll     24 int32 vel_
//  28 uint16 waypoint (link)    30 int32 movecode (6 bits)
//  34 uint16 leader (link), 36 uint16 follower (link), 38 uint16 manoeuvretime: formation
//     items and above only; 0 otherwise, and then left alone when read.
//
// Aircraft record (179 bytes); for the player's aircraft the values at offsets 2..63 and bits
// 0 and 1 of offset 0 come from, and go back into, its ghost:
//   0 byte: b0 ai.simpleacm, b1 ai.inarea, b3 formationword bit 0 (its 2-bit field comes back
//     as 0 or 1), b4..5 formationword bits 14..15, b6..7 weap.flags bits 0..1
//   1 byte: b0 weap.flags bit 2, b1 Ejected, b2..5 formationword bits 2..5 (its 6-bit field
//     comes back with the two high bits 0)
//   2 ai.homebase   4 ai.unfriendly   6 4 x ai.spotted   14 fly.expandedsag   16 ai.attacker
//  18 byte ai.manoeuvre  19 int16 fly.numinsag  21 byte ai.ManStep  22 byte ai.decisionflags
//  23 byte ai.morale  24 2 x int16 ai.pitchhistory[0..1]  28 int16 ai.desiredroll,
//     desiredpitch, desiredhdg, crashheading  36 2 x int16 ai.hdghistory[0..1]
//  40 int32 ai.desiredalt, timing, stragglerstep, aistate, followscore, lastmanoeuvre
//  64 12 x int32 stores.load: value 0 of each side's accumulator, then value 1 of each, ...
// 112 4 x int32 fly.fuel_content   128 uint16 weap.state2 (a byte)  130 uint16 stores.countdown
// 132 int16 weap.scaledrate   134 byte fly.manoeuvrecontrol   135 fly.nextflight
// 137 fly.leadflight   139 int16 fly.enginespeed   141 int16 fly.thrustpercent
// 143 fly.route (link)   145 f32 fly.lastheight   149 int16 fly.aileron, elevator, rudder
// 155 f64 fly.turnstep   163 4 x byte fly.use_this_tank   167 uint16 airbaseword
// 169 byte weap flag word bits 11..15   170 uint16 formation (a byte)   172 uint16 formpos
// 174 byte formationword bits 8..13   175 int16 fly.enginespeed2
// 177 uint16 the model's owner (the aircraft's UID); 0 without a flight model, never applied
// After each aircraft record ai.pitchhistory[2], ai.hdghistory[2] (only below UID 0x1300) and
// the rendezvous pair are reset to 0, and the ghost's AI (all but the squadron byte) is copied
// over the player's aircraft's.
//
// Link record (4 bytes): fly.expandedsag (link), int16 fly.numinsag.
//
// Aircraft state: aircraft record, position record, the model's device records, the model
// timer (replay blocks only, aircraft other than the player's with a model), then the model
// value when the aircraft does not fly on the full model (dead, or neither in manual combat
// nor following its leader), else, for aircraft other than the player's, the full model
// (flight/model_state.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "flight/model_state.h"

class AirStruc;
class MobileItem;

namespace snapshot {

constexpr size_t kPositionRecordBytes = 40;
constexpr size_t kAircraftRecordBytes = 179;
constexpr size_t kLinkRecordBytes = 4;
// The grouped-aircraft items of a replay block.
constexpr UWord kFirstGroupUID = 4608;
constexpr UWord kLastGroupUID = 4863;
// Aircraft from this UID on keep the second reset AI value.
constexpr UWord kKeepSecondResetUID = 0x1300;

using PositionRecord = UByte[kPositionRecordBytes];
using AircraftRecord = UByte[kAircraftRecordBytes];

// settle: the writer's side of a transfer, which leaves its world as the reader's will be (the
// ghost given the player's position and AI, reset histories, a re-derived flight model). A
// recording passes false: it must leave the world it records exactly as it was.
void FillPositionRecord(MobileItem& item, PositionRecord& out, bool settle = true);
void ApplyPositionRecord(MobileItem& item, const PositionRecord& in);
void FillAircraftRecord(AirStruc& aircraft, AircraftRecord& out, bool settle = true);
// settle false (a replay's block): the ghost's AI is not copied over the player's aircraft and
// the reset AI values keep theirs, as the recording, which does neither, left them.
void ApplyAircraftRecord(AirStruc& aircraft, const AircraftRecord& in, bool settle = true);
void FillLinkRecord(const AirStruc& aircraft, UByte (&out)[kLinkRecordBytes]);
void ApplyLinkRecord(AirStruc& aircraft, const UByte (&in)[kLinkRecordBytes]);

// The player's aircraft as it flies itself. The records above carry its ghost, which a
// playback's frames move; a playback in which the program flies the player's aircraft again
// needs the aircraft's own place, attitude, speed and combat state as well.
constexpr size_t kAiPartBytes = 64;
constexpr size_t kPlayerFlightBytes = 22 + kAiPartBytes;
void FillPlayerFlightRecord(const AirStruc& seen, UByte (&out)[kPlayerFlightBytes]);
// Moves the aircraft to the sector of its new place.
void ApplyPlayerFlightRecord(AirStruc& seen, const UByte (&in)[kPlayerFlightBytes]);

// Whether an aircraft with these values flies on its full model.
bool FliesFullModel(bool dead, int movecode, bool simpleacm);

// The aircraft state; withTimer for replay blocks (message 24 has no timer).
bool WriteAircraftState(AirStruc& aircraft, std::vector<UByte>& out, bool withTimer,
                        bool settle = true);
// False on a short read. Scanning applies the two records but leaves the model alone.
// settle false (a replay's block): the values the record does not carry are left as they are.
bool ReadAircraftState(AirStruc& aircraft, model_state::ByteReader& in, bool scanning,
                       bool withTimer, bool settle = true);
// The size of the state whose records (aircraft record then position record) start at data,
// for this aircraft's own model lists; 0 when fewer than the two records' bytes are given.
size_t AircraftStateBytes(const AirStruc& aircraft, const UByte* data, size_t size, bool withTimer);

// A ground mobile's state: its position record.
void WriteMobileState(MobileItem& mobile, std::vector<UByte>& out, bool settle = true);
bool ReadMobileState(MobileItem& mobile, model_state::ByteReader& in, bool scanning,
                     bool settle = true);
// A grouped-aircraft item's state: link, aircraft and position records.
void WriteGroupState(AirStruc& group, std::vector<UByte>& out, bool settle = true);
bool ReadGroupState(AirStruc& group, model_state::ByteReader& in, bool settle = true);

// Every aircraft of the aircraft list, every mobile of the mobile list, then the existing
// grouped-aircraft items in ascending UID order.
void WriteWorldState(std::vector<UByte>& out, bool settle = true);
bool ReadWorldState(model_state::ByteReader& in, bool scanning, bool settle = true);

}  // namespace snapshot
