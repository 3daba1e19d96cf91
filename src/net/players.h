#pragma once
// The session's tables beside the player records: which slot flies which aircraft, the aircraft
// lost in the battle, the host's visitor book, the chat lines and each player's quick messages.
// Every computer keeps its own copy, kept in step by the session's messages.

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "core/types.h"
#include "net/h2h_player.h"

class AirStruc;

constexpr size_t VISITOR_BOOK_MAX = 64;
constexpr size_t LOST_LIST_MAX = 1024;
constexpr size_t CHAT_RING_MAX = 32;
constexpr int QUICK_MESSAGES = 8;
constexpr int QUICK_MESSAGE_ROOM = 9;
constexpr size_t QUICK_MESSAGE_SIZE = 64;

struct LostAC {
  SLong key = 0;       // the aircraft's squadron byte
  UByte position = 0;  // its place in the squadron, from 1
};

struct Visitor {
  std::string name;
  SLong allowed = 0;
};

struct ChatLine {
  std::string name;
  std::string text;
};

struct PlayerTables {
  // The player aircraft table.
  SLong activeCount = 0;
  std::array<SLong, H2H_SLOTS> aircraftUID{};
  SLong ActivePlayers = 0;  // bit n: slot n flies
  SLong downMask = 0;       // bit n: slot n's aircraft is down

  std::deque<LostAC> lost;  // newest first
  std::vector<Visitor> visitors;
  std::deque<ChatLine> chat;
  char quick[H2H_SLOTS][QUICK_MESSAGE_ROOM][QUICK_MESSAGE_SIZE] = {};
};

extern PlayerTables Player_Tables;

namespace players {

SLong SlotOfDPID(const std::array<H2HPlayerRecord, H2H_SLOTS>& table, SLong dpid);
SLong FirstFreeSlot(const std::array<H2HPlayerRecord, H2H_SLOTS>& table);

// Newest first; the oldest goes when the list is full.
void PushLost(PlayerTables& t, SLong key, UByte position);
bool IsLost(const PlayerTables& t, SLong key, UByte position);

// Names are compared whole; false when the book is full or the name is already there.
bool AddVisitor(PlayerTables& t, const char* name);
bool RemoveVisitor(PlayerTables& t, const char* name);
bool ToggleVisitorAllowed(PlayerTables& t, const char* name);
bool VisitorAllowed(const PlayerTables& t, const char* name);

void AddChatLine(PlayerTables& t, const char* name, const char* text);

}  // namespace players

// Over the session's tables (H2H_Player, Player_Tables).
SLong SlotOfDPID(SLong dpid);
SLong SlotOfUID(SLong uid);
SLong SlotOfUID16(SLong uid);
SLong FirstFreeSlot();

void NoteLostAC(const AirStruc* aircraft);
bool IsLostAC(SLong key, UByte position);
void FreeLostList();
