#include "net/net_hooks_install.h"

#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/replay_hooks.h"
#include "net/session_handler.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

namespace net {

namespace {

// Another player's aircraft takes the oldest motion of its slot's history, once.
void StepRemoteAircraft(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  const SLong slot = SlotOfUID16(aircraft->uniqueID.count);
  if (slot < 0 || slot >= H2H_SLOTS) return;
  auto& ring = Client_Rings.history[static_cast<size_t>(slot)];
  if (ring.NumEntries() <= 0) return;
  HistoryEntry& entry = *ring.GetCurr();
  if (entry.filled != 0) CopyPacket(aircraft, entry.packet);
  entry.filled = 0;
  ring.AdvanceCurr();
}

}  // namespace

void FillNetHooks(NetHooks& hooks) {
  hooks.isMultiplayer = [] { return _DPlay.playersCreated != 0; };
  hooks.gameType = [] { return _DPlay.GameType; };
  hooks.isConnected = [] { return _DPlay.play != nullptr && _DPlay.play->IsOpen(); };
  hooks.hasSession = [] { return _DPlay.playersCreated != 0; };
  hooks.isRunning = [] { return _DPlay.gameRunning != 0; };
  hooks.setRunning = [](bool on) { _DPlay.gameRunning = on ? 1 : 0; };
  hooks.localPlayerSlot = [] { return _DPlay.mySlot; };
  hooks.receiveLoop = [] {
    if (_DPlay.isHost != 0) Session_Handler.ProcessAllMessages();
  };
  hooks.accumulateACState = [](AirStruc* aircraft, SLong flag, SLong kind) {
    AccumulateACState(aircraft, flag, kind);
  };
  hooks.remoteAircraftStep = StepRemoteAircraft;
  hooks.playersPresent = [] { return static_cast<UByte>(Player_Tables.ActivePlayers & 0xff); };
  hooks.playerAircraftUID = [](SLong slot) {
    if (slot < 0 || slot >= H2H_SLOTS) return UWord{0};
    return static_cast<UWord>(Player_Tables.aircraftUID[static_cast<size_t>(slot)] & 0x3fff);
  };
  hooks.resetPacketBuffers = ResetPacketBuffers;
  // The host's aggregator runs on the timer tick while the session has it active.
  hooks.getPackets = [] {
    if (_DPlay.isHost != 0 && !_DPlay.resyncRunning) _Aggregator.AggregatorGetPackets();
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
