#pragma once
// The multiplayer frame: what each move sub-cycle does in a battle (receive, world tick, the own
// packet), how the own packet is made, kept and resent until the host echoes it, when a
// resynchronisation starts, and the set-up of the packet machinery for a battle. Runs on the
// timer thread; the start-up (battle_start.h) runs while no frame runs.

#include "core/types.h"
#include "net/ac_packet.h"

class AirStruc;

// The frame protocol's own state beside the session's flags.
struct FrameExchangeState {
  // The resync was asked for by this machine's full send buffer (message 11 goes to the host).
  bool resyncByHost = false;
  // A resynchronisation was started and not yet handled by the start-up steps.
  bool resyncStarted = false;
  // The host runs the session's message processing on the timer tick.
  bool messageProcessing = false;
  // The client's resend step counter.
  UByte resendCounter = 0;
  // The session's in-3D mark that the message handling checks.
  bool in3d = false;
};
extern FrameExchangeState Frame_Exchange;

// Sends the 17 bytes to the host's aggregator, unguaranteed; false (and a line in
// "sendpack.txt") when the link refused them.
bool SendACPacket(const ACPACKET& packet);
// Makes, sends and keeps the frame's own packet.
void MakeAndSendPacket();
// The client's resend step, once per frame.
void ResendMyPackets();
// Begins a resynchronisation: the frames only receive until it ends.
void RequestResync();
// The shared generator advances the same on every machine between two calls.
void SyncRandomDraws();
// The packet machinery for a battle, when its 3D session is made.
void StartPacketExchange();
// The per-battle counters and flags of the frame protocol.
void ResetFrameState();
// The world tick's rearm of an aircraft it moves in a multiplayer battle (not in game type 2): its
// type's class kind 7 gets its bombs back every 1000 centiseconds, kind 8 every 150; any other
// kind never.
void RearmInMultiplayer(AirStruc& aircraft);
// Every bomb launcher (types 0x20-0x2F) of the aircraft filled to what it took off with.
void ReloadLaunchers(AirStruc& aircraft);
// The timer tick's session work before the move cycles: the aggregator and the host's message
// processing.
void MultiplayerTimerTick();

namespace frame_exchange {
// The resend interval in frames: 2, 3 or 5 for rate dividers 1, 2, 3.
SLong ResendInterval(SLong rateDivider);
void ResetForTests();
}  // namespace frame_exchange
