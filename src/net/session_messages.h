#pragma once
// The session's game messages: their types, the size each type must have, which types only the
// host may send, and the layouts of the messages the player table and the lobby use. Every
// message begins with its int32 type; all are byte-packed and little-endian. A received message
// is outside input: CheckMessage is asked before any field is read.

#include <array>
#include <cstddef>
#include <vector>

#include "core/types.h"
#include "net/h2h_player.h"
#include "net/players.h"

namespace msg {

enum Type : SLong {
  PLAYER_INFO = 0,
  PLAYER_JOINED = 1,
  PLAYER_LEAVING = 2,
  CHAT = 3,
  HELLO = 4,
  STATUS = 5,
  GAME_PREFS = 6,
  GAME_STARTING = 7,
  IN_BATTLE = 8,
  JOIN_REQUEST = 9,
  VISITOR = 10,
  RESYNC_REQUEST = 11,
  PREFS_REQUEST = 12,
  BATTLEFIELD_REQUEST = 13,
  SLOT_REQUEST = 14,
  SLOT_ANSWER = 15,
  SETTINGS_REQUEST = 16,
  SESSION_SETTINGS = 17,
  INFO_REQUEST = 18,
  PLAYER_STATE = 19,
  JOIN_REPLY = 20,
  GAME_DATA_REQUEST = 21,
  AC_STATE = 24,
  AC_ANIM = 25,
  MOBILE_STATE = 26,
  MOBILE_ANIM = 27,
  QUICK_MESSAGES = 28,
  QUICK_REQUEST = 29,
  RESYNC_DONE = 30,
  BATTLEFIELD_BLOCK = 31,
  WEATHER_REQUEST = 32,
  WEATHER = 33,
  STATE_HEADER = 34,
  STATE_CHUNK = 35,
  READY_FOR_RESYNC = 36,
  RESYNC_ABORT = 37,
  LEFT_BATTLE = 38,
  MESSAGE_LIST_HEADER = 39,
  MESSAGE_LIST_ENTRY = 40,
  GAME_OVER = 41,
  LOST_AIRCRAFT = 42,
  LOST_LIST = 43,
  CAMPAIGN_HEADER = 44,
  CAMPAIGN_CHUNK = 45,
  RANDOM_REQUEST = 46,
  LIVE_LIST = 47,
  RANDOM_STATE = 48,
  AIRCRAFT_UID = 50,
  SLOT_TABLE_ALL = 52,
  SLOT_TABLE_GROUP = 53,
  SLOT_TABLE_CHUNK = 54,
  AIRCRAFT_COUNT = 57,
  MOBILE_COUNT = 58,
  UID_REQUEST = 60,
  DECISION_TABLE = 61,
  CLIENT_READY = 62,
  HOST_GO = 63,
};

// The random state travels also as a bare message of this size, without a type.
constexpr size_t BARE_RANDOM_SIZE = 114;
// Stands for the bare random state where a type is wanted.
constexpr SLong BARE_RANDOM = -1;

constexpr size_t STANDARD_SIZE = 12;
constexpr size_t PLAYER_MESSAGE_SIZE = 12 + H2H_RECORD_SIZE;
constexpr size_t JOIN_REQUEST_SIZE = 44;
constexpr size_t VISITOR_SIZE = 37;
constexpr size_t SLOT_MESSAGE_SIZE = 14;
constexpr size_t SETTINGS_SIZE = 47;
constexpr size_t JOIN_REPLY_SIZE = 25;
constexpr size_t QUICK_MESSAGES_SIZE = 12 + QUICK_MESSAGE_ROOM * QUICK_MESSAGE_SIZE;
constexpr size_t JOIN_NAME_SIZE = 21;
constexpr size_t PASSWORD_SIZE = 10;
// An aircraft's state may outgrow 1024 bytes (a twin with many ground contacts): it goes up to
// the session layer's limit, and its receiver checks it against its own aircraft.
constexpr size_t AC_STATE_MAX = 64 * 1024;  // the session layer's kMaxMessage

// The type of a message: BARE_RANDOM for the bare random state; false when shorter than a type.
bool MessageType(const UByte* data, size_t size, SLong& type);
// True when the size fits the type exactly (a header plus a count for the variable types) and
// every count is possible. Types outside the catalogue are false.
bool CheckSize(const UByte* data, size_t size);
// Types that only the host's player may send.
bool HostOnly(SLong type);

SLong GetLong(const UByte* in);
UWord GetWord(const UByte* in);
void PutLong(UByte* out, SLong v);
void PutWord(UByte* out, UWord v);

// {type, a, b}: most short messages (the sender's DPID and slot, a status, a key ...).
struct Standard {
  SLong type = 0;
  SLong a = 0;
  SLong b = 0;
};
std::vector<UByte> Write(const Standard& m, size_t size = STANDARD_SIZE);
Standard ReadStandard(const UByte* data);

// 0, 1 and 3: two int32 and a player record.
struct PlayerMessage {
  SLong type = 0;
  SLong a = 0;  // a DPID, or the chat target
  SLong slot = 0;
  H2HPlayerRecord record;
};
std::vector<UByte> Write(const PlayerMessage& m);
PlayerMessage ReadPlayerMessage(const UByte* data);

struct JoinRequest {
  SLong dpid = 0;
  SLong b = 0;
  char name[JOIN_NAME_SIZE] = {};
  char password[PASSWORD_SIZE] = {};
};
std::vector<UByte> Write(const JoinRequest& m);
JoinRequest ReadJoinRequest(const UByte* data);

struct VisitorMessage {
  SLong a = 0;
  SLong b = 0;
  char name[JOIN_NAME_SIZE] = {};
  SLong value = 0;
};
std::vector<UByte> Write(const VisitorMessage& m);
VisitorMessage ReadVisitor(const UByte* data);

// 14 and 15.
struct SlotMessage {
  SLong type = 0;
  SLong a = 0;  // 15: the requester's DPID
  SLong b = 0;  // 14: the sender's slot; 15: accepted
  UByte squadron = 0;
  UByte position = 0;
};
std::vector<UByte> Write(const SlotMessage& m);
SlotMessage ReadSlotMessage(const UByte* data);

// 16 and 17.
struct SessionSettings {
  SLong type = 0;
  SLong a = 0;
  SLong b = 0;
  UByte rateDivider = 0;
  UByte gameType = 0;
  UByte sideChoice = 0;
};
std::vector<UByte> Write(const SessionSettings& m);
SessionSettings ReadSessionSettings(const UByte* data);

struct JoinReply {
  SLong a = 0;
  SLong b = 0;
  UByte accepted = 0;
  SLong slot = 0;
  SLong group = 0;
  SLong aggregator = 0;
};
std::vector<UByte> Write(const JoinReply& m);
JoinReply ReadJoinReply(const UByte* data);

struct QuickMessages {
  SLong a = 0;
  SLong b = 0;
  char texts[QUICK_MESSAGE_ROOM][QUICK_MESSAGE_SIZE] = {};
};
std::vector<UByte> Write(const QuickMessages& m);
QuickMessages ReadQuickMessages(const UByte* data);

// 42: one lost aircraft.
struct LostAircraft {
  SLong key = 0;
  UByte position = 0;
};
std::vector<UByte> Write(const LostAircraft& m);
LostAircraft ReadLostAircraft(const UByte* data);

// 43: the whole list, newest first.
std::vector<UByte> WriteLostList(const std::vector<LostAC>& list);
std::vector<LostAC> ReadLostList(const UByte* data, size_t size);

}  // namespace msg
