/*
 * Puts the session object, the player tables and the packet, event and replay units back one after
 * another, so that one test's leftovers do not reach the next.
 */
#include "net/net_reset.h"

#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/chunk_transfer.h"
#include "net/ai_positions.h"
#include "net/battle_start.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/h2h_player.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/replay.h"
#include "net/replay_world.h"
#include "net/session_handler.h"

namespace net {

void ResetForTests() {
  _DPlay.Reset();
  h2h::ClearAll();
  // Assigning a fresh table empties the lost list, visitor book and chat as well as the aircraft
  // slots.
  Player_Tables = PlayerTables();
  acpacket::ResetForTests();
  packet_rings::ResetForTests();
  session_handler::ResetForTests();
  // Null drops a test's own link, so later traffic goes through the session again.
  SetPacketLink(nullptr);
  event_packets::ResetForTests();
  client_receive::ResetForTests();
  aggregator::ResetForTests();
  chunk_transfer::ResetForTests();
  ai_positions::ResetForTests();
  frame_exchange::ResetForTests();
  battle_start::ResetForTests();
  replay::ResetForTests();
  Program_Replay_World.SetInstance(nullptr);
}

}  // namespace net
