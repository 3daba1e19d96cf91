#include "net/net_hooks_install.h"

#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/ai_positions.h"
#include "net/battle_start.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/replay_hooks.h"
#include "net/session_handler.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

namespace net {

void FillNetHooks(NetHooks& hooks) {
  hooks.isMultiplayer = [] { return _DPlay.playersCreated != 0; };
  hooks.gameType = [] { return _DPlay.GameType; };
  hooks.isConnected = [] { return _DPlay.play != nullptr && _DPlay.play->IsOpen(); };
  hooks.hasSession = [] { return _DPlay.playersCreated != 0; };
  // The move cycles of a battle run while its frames are exchanged.
  hooks.isRunning = [] { return _DPlay.gameRunning != 0 && _DPlay.frameExchange; };
  // A requested resynchronisation stops the frame after its reception.
  hooks.isStopped = [] { return _DPlay.resyncRequested; };
  hooks.gamePhase = [] { return _DPlay.GameType; };
  // The move cycle stops the frames when the session stops the game (a resynchronisation): the
  // battle itself goes on, so that the frame start runs the resynchronisation and starts the
  // frames again. The battle's running flag is the start's and the end's alone.
  hooks.setRunning = [](bool on) {
    if (on)
      _DPlay.gameRunning = 1;
    else
      _DPlay.frameExchange = false;
  };
  hooks.localPlayerSlot = [] { return _DPlay.mySlot; };
  hooks.receiveFlag = [] { return _DPlay.isHost != 0 && Frame_Exchange.messageProcessing; };
  hooks.receiveLoop = [] {
    if (_DPlay.isHost != 0) Session_Handler.ProcessAllMessages();
  };
  hooks.frameExchange = ReceivePackets;
  hooks.makeAndSendPacket = MakeAndSendPacket;
  hooks.queueAIPosition = [](AirStruc* aircraft) { AddAIPositionToSend(aircraft); };
  // A single player's load keeps its own generator: the replay's snapshot comes with the replay.
  hooks.syncRandomState = [] {
    if (_DPlay.playersCreated != 0) SyncRandomState();
  };
  hooks.multiplayerFrameStart = MultiplayerFrameStart;
  hooks.battlefieldUID = [](SLong& band, UniqueID (*ordinary)(void*), void* context) {
    if (_DPlay.playersCreated == 0 || _DPlay.gameRunning == 0) return ordinary(context);
    return NextBattlefieldUID(band, ordinary, context);
  };
  hooks.suicide = LeaveByKey;
  // The 3D session of a battle is made: every player's aircraft known, then the packet machinery.
  // A player that never showed his aircraft ends the start, back to the lobby.
  hooks.setUpPlayers = [] {
    if (_DPlay.playersCreated == 0 || _DPlay.gameRunning == 0) return;
    if (!WaitForPlayerUIDs()) {
      EndMultiplayerGame();
      return;
    }
    StartPacketExchange();
  };
  hooks.accumulateACState = [](AirStruc* aircraft, SLong flag, SLong kind) {
    AccumulateACState(aircraft, flag, kind);
  };
  // The player's move is bracketed: out of the delta sums before, in after, so that the sums gain
  // the frame's motion for the next packet.
  // Each frame the ghost flies on as every machine's history of it does, so that the delta sums
  // hold only where the player departs from that.
  hooks.ghostPacketStep = [](AirStruc* ghost) {
    if (_DPlay.playersCreated != 0 && _DPlay.gameRunning != 0) FlyGhostOn(ghost);
  };
  hooks.sendStateBegin = [](AirStruc* seen) { AccumulateACState(seen, 0, 1); };
  hooks.sendStateEnd = [](AirStruc* seen) { AccumulateACState(seen, 1, 1); };
  hooks.playersPresent = [] { return static_cast<UByte>(Player_Tables.ActivePlayers & 0xff); };
  hooks.playerAircraftUID = [](SLong slot) {
    if (slot < 0 || slot >= H2H_SLOTS) return UWord{0};
    return static_cast<UWord>(Player_Tables.aircraftUID[static_cast<size_t>(slot)] & 0x3fff);
  };
  hooks.resetPacketBuffers = ResetPacketBuffers;
  // The host's aggregator runs on the timer tick while the session has it active.
  hooks.pullPacketsFlag = [] { return _DPlay.isHost != 0 && _Aggregator.active != 0; };
  hooks.getPackets = [] {
    if (_DPlay.isHost != 0 && !_DPlay.resyncRequested) _Aggregator.AggregatorGetPackets();
  };
  hooks.queueExtraPacket = [](UByte code, const UByte(&bytes)[5]) {
    QueueExtraPacket(code, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]);
  };
  hooks.queueSpecialEvent = [](SLong kind, SLong event) { QueueSpecialEvent(kind, event); };
  hooks.newTarget = [](AirStruc* aircraft, item* target) {
    QueueExtra202(target != nullptr ? target->UID() : UWord{0}, aircraft);
  };
  hooks.sendDecisionRow = [](SLong value, UWord targetUid) {
    QueueDecisionEvent(targetUid, value & 127, (value >> 7) & 127);
  };
  hooks.queueExtra209 = QueueExtra209;
  hooks.reportDestroyed = [](UWord uid) { QueueExtra204(uid); };
  hooks.queueGunBurst = [](AirStruc* aircraft, UByte, SLong fired, SLong paired) {
    // Only the player's own aircraft sends its bursts; the others' are rebuilt from theirs.
    if (aircraft == nullptr || fired < 0) return;
    QueueSpecialEvent(0, fired);
    if (paired >= 0) QueueSpecialEvent(0, paired);
  };
  // The damage of the player's own aircraft goes to every machine as hit events; each applies
  // it through the 3D engine (the own machine's second application sets the same levels).
  hooks.sendDamageEvent = [](UWord uid, UWord element, UByte value, UByte second, UWord hitter) {
    QueueHitEvent(uid, element, value, second, hitter);
  };
  // The world tick's step for the player's seen aircraft: the multiplayer rearm.
  hooks.stepBookkeeping = [](AirStruc* seen) {
    if (seen != nullptr) RearmInMultiplayer(*seen);
  };
  hooks.repairAircraft = [](AirStruc* aircraft) { return RepairAircraft(aircraft); };
  hooks.shownPosition = ShownPosition;
  hooks.quickMessageText = [](SLong slot, SLong n) -> const char* {
    if (slot < 0 || slot >= H2H_SLOTS || n < 0 || n >= QUICK_MESSAGES) return nullptr;
    const char* text = Player_Tables.quick[slot][n];
    return text[0] != '\0' ? text : nullptr;
  };
  hooks.playerNameText = [](SLong slot) -> const char* {
    if (slot < 0 || slot >= H2H_SLOTS) return nullptr;
    const char* name = H2H_Player[static_cast<size_t>(slot)].name;
    return name[0] != '\0' ? name : nullptr;
  };
  // The replay's recording and playback.
  FillReplayHooks(hooks);
}

}  // namespace net
