// Session messages from other machines into a fixture session without a network: the host's
// player 0x100 in slot 0, a client 0x200 in slot 1, this computer 0x300 in slot 2 (or the host,
// by the input's first byte). The first byte also picks the sender: the host, the client or a
// stranger. A stranger's message, a client's message of a host type and any message of the wrong
// size change no slot; the tables keep their bounds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"

namespace {

constexpr DPID kHost = 0x100;
constexpr DPID kClient = 0x200;
constexpr DPID kOwn = 0x300;
constexpr DPID kStranger = 0x999;

void Fill(std::array<H2HPlayerRecord, H2H_SLOTS>& table) {
  for (H2HPlayerRecord& r : table) h2h::ClearSlot(r);
  const DPID ids[3] = {kHost, kClient, kOwn};
  for (size_t i = 0; i < 3; ++i) {
    table[i].dpid = static_cast<SLong>(ids[i]);
    std::strcpy(table[i].name, "Player");
    table[i].status = H2H_IN_LOBBY;
    table[i].side = 1;
  }
}

// The same records, leaving out slot `except` (none by default).
bool Same(const std::array<H2HPlayerRecord, H2H_SLOTS>& a,
          const std::array<H2HPlayerRecord, H2H_SLOTS>& b, size_t except = H2H_SLOTS) {
  for (size_t i = 0; i < H2H_SLOTS; ++i) {
    if (i == except) continue;
    UByte x[H2H_RECORD_SIZE];
    UByte y[H2H_RECORD_SIZE];
    h2h::WriteRecord(a[i], x);
    h2h::WriteRecord(b[i], y);
    if (std::memcmp(x, y, sizeof x) != 0) return false;
  }
  return true;
}

bool Terminated(const std::array<H2HPlayerRecord, H2H_SLOTS>& table, const PlayerTables& t) {
  for (const H2HPlayerRecord& r : table) {
    if (strnlen(r.name, H2H_NAME_SIZE) == H2H_NAME_SIZE) return false;
    if (strnlen(r.chat, H2H_CHAT_SIZE) == H2H_CHAT_SIZE) return false;
  }
  for (const auto& slot : t.quick) {
    for (const auto& text : slot) {
      if (strnlen(text, QUICK_MESSAGE_SIZE) == QUICK_MESSAGE_SIZE) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static DPlay dp;
  static std::array<H2HPlayerRecord, H2H_SLOTS> table;
  static PlayerTables tables;
  static SessionHandler handler(dp, table, tables);
  dp = DPlay();
  tables = PlayerTables();
  handler.Handed().clear();
  Fill(table);
  const bool onHost = (data[0] & 4) != 0;
  dp.isHost = onHost ? 1 : 0;
  dp.ownPlayer = onHost ? kHost : kOwn;
  dp.mySlot = onHost ? 0 : 2;
  std::strcpy(dp.sessionPassword, "biggin");
  handler.SetHostPlayerForTests(kHost);
  const DPID senders[3] = {kHost, kClient, kStranger};
  const DPID from = senders[(data[0] & 3) % 3];
  const UByte* message = data + 1;
  const size_t length = size - 1;

  const auto before = table;
  handler.HandleGameMessage(message, length, from);

  SLong type = 0;
  const bool typed = msg::MessageType(message, length, type);
  const bool valid = typed && msg::CheckSize(message, length);
  // A stranger may ask the host to join (a slot is held for him with the password) and, on a
  // client, announce himself into a free slot as a newcomer does: nothing else.
  const bool newcomer =
      valid && (type == msg::PLAYER_INFO || type == msg::PLAYER_JOINED) && !onHost;
  const bool joinOnHost = onHost && valid && type == msg::JOIN_REQUEST;
  const bool refused = !valid || (from == kStranger && !newcomer && !joinOnHost) ||
                       (msg::HostOnly(type) && from != kHost);
  if (refused && !Same(before, table)) __builtin_trap();
  // A player of the session changes no slot but his own.
  if (from == kClient && !Same(before, table, 1)) __builtin_trap();
  if (refused && !valid && !handler.Handed().empty()) __builtin_trap();
  if (!Terminated(table, tables)) __builtin_trap();
  if (tables.visitors.size() > VISITOR_BOOK_MAX || tables.lost.size() > LOST_LIST_MAX ||
      tables.chat.size() > CHAT_RING_MAX)
    __builtin_trap();
  if (dp.mySlot < 0 || dp.mySlot >= H2H_SLOTS) __builtin_trap();
  return 0;
}
