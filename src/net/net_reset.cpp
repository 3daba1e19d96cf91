#include "net/net_reset.h"

#include "net/ac_packet.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"

namespace net {

void ResetForTests() {
  _DPlay.Reset();
  h2h::ClearAll();
  Player_Tables = PlayerTables();
  acpacket::ResetForTests();
  packet_rings::ResetForTests();
  session_handler::ResetForTests();
}

}  // namespace net
