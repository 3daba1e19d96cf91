/*
 * Looks up, fills and trims the session's tables. The functions in the players namespace work on
 * the table they are given, while the global ones pass in H2H_Player and Player_Tables. The lists
 * are bounded: the lost list and the chat drop their oldest element to make room, whereas the
 * visitor book refuses a new name. The searches differ in what they return when nothing matches,
 * so check that value before using a result as an index.
 */
#include "net/players.h"

#include <algorithm>
#include <cstring>

#include "net/dplay.h"
#include "world/item_air_struc.h"

PlayerTables Player_Tables;

namespace players {

// H2H_SLOTS, one past the last slot, means not found.
SLong SlotOfDPID(const std::array<H2HPlayerRecord, H2H_SLOTS>& table, SLong dpid) {
  // 0 is an empty slot's DPID and the sender of system messages, never a player.
  if (dpid == 0) return H2H_SLOTS;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if (table[static_cast<size_t>(s)].dpid == dpid) return s;
  }
  return H2H_SLOTS;
}

// Unlike the DPID search, a full table gives -1.
SLong FirstFreeSlot(const std::array<H2HPlayerRecord, H2H_SLOTS>& table) {
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if (table[static_cast<size_t>(s)].status == H2H_FREE) return s;
  }
  return -1;
}

void PushLost(PlayerTables& t, SLong key, UByte position) {
  // New entries go in at the front, so the back holds the oldest.
  if (t.lost.size() >= LOST_LIST_MAX) t.lost.pop_back();
  t.lost.push_front({key, position});
}

bool IsLost(const PlayerTables& t, SLong key, UByte position) {
  return std::any_of(t.lost.begin(), t.lost.end(), [&](const LostAC& node) {
    return node.key == key && node.position == position;
  });
}

namespace {

// The iterator holds until the book next changes; AddVisitor and RemoveVisitor use it before they
// touch the vector.
std::vector<Visitor>::iterator FindVisitor(PlayerTables& t, const char* name) {
  return std::find_if(t.visitors.begin(), t.visitors.end(),
                      [&](const Visitor& v) { return v.name == name; });
}

}  // namespace

bool AddVisitor(PlayerTables& t, const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (t.visitors.size() >= VISITOR_BOOK_MAX || FindVisitor(t, name) != t.visitors.end())
    return false;
  t.visitors.push_back({name, 0});
  return true;
}

bool RemoveVisitor(PlayerTables& t, const char* name) {
  if (name == nullptr) return false;
  auto it = FindVisitor(t, name);
  if (it == t.visitors.end()) return false;
  t.visitors.erase(it);
  return true;
}

bool ToggleVisitorAllowed(PlayerTables& t, const char* name) {
  if (name == nullptr) return false;
  auto it = FindVisitor(t, name);
  if (it == t.visitors.end()) return false;
  it->allowed = it->allowed != 0 ? 0 : 1;
  return true;
}

bool VisitorAllowed(const PlayerTables& t, const char* name) {
  if (name == nullptr) return false;
  return std::any_of(t.visitors.begin(), t.visitors.end(),
                     [&](const Visitor& v) { return v.allowed != 0 && v.name == name; });
}

// A null name or text is stored as an empty string, so a line without a sender can be added.
void AddChatLine(PlayerTables& t, const char* name, const char* text) {
  if (t.chat.size() >= CHAT_RING_MAX) t.chat.pop_front();
  t.chat.push_back({name != nullptr ? name : "", text != nullptr ? text : ""});
}

}  // namespace players

SLong SlotOfDPID(SLong dpid) {
  return players::SlotOfDPID(H2H_Player, dpid);
}

// An unknown UID gives slot 0, the same answer as a match there; SlotOfUID16 returns H2H_SLOTS
// instead.
SLong SlotOfUID(SLong uid) {
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if (Player_Tables.aircraftUID[static_cast<size_t>(s)] == uid) return s;
  }
  return 0;
}

// Compares the low 16 bits alone: 0x14005 in the table matches 0x4005.
SLong SlotOfUID16(SLong uid) {
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if ((Player_Tables.aircraftUID[static_cast<size_t>(s)] & 0xffff) == (uid & 0xffff)) return s;
  }
  return H2H_SLOTS;
}

SLong FirstFreeSlot() {
  return players::FirstFreeSlot(H2H_Player);
}

void NoteLostAC(const AirStruc* ac) {
  if (ac == nullptr || _DPlay.playersCreated == 0) return;
  // Place in the squadron from 1: flight x aircraft per flight + place in flight + 1. The low
  // nibble of the formation byte numbers the flight, the high nibble the place in it.
  const SLong flight = ac->formation & 0x0f;
  // A formation byte of 0x21 is flight 1, place 2, so the position noted below is 1 * 4 + 2 + 1 =
  // 7.
  const SLong place = ac->formation >> 4;
  const SLong perFlight = 4;
  players::PushLost(Player_Tables, ac->ai.squadronbyte,
                    static_cast<UByte>(flight * perFlight + place + 1));
}

bool IsLostAC(SLong key, UByte position) {
  return players::IsLost(Player_Tables, key, position);
}

void FreeLostList() {
  Player_Tables.lost.clear();
}
