#pragma once
// The start of a multiplayer battle: the ready room's start (every player at status 4, the
// weather, each slot's place), the random state and the battlefield's unique IDs handed from
// the host while the 3D session loads, the wait for every player's aircraft, the first frames
// that line the frame counts up and start the exchange, leaving by key, and the end.
//
// A start that times out ends the start, not the program: the front end goes back to the lobby
// and shows StartFailure().

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "core/types.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "world/unique_id.h"

class AirStruc;

constexpr SLong BAND_NO_ITEM = 65280;
constexpr SLong BAND_SQUADRON_DIARY = 10254;
constexpr size_t PLAYER_STATE_HEADER = 45;
constexpr size_t WEATHER_MESSAGE_SIZE = 143;
constexpr size_t MAP_WEATHER_BYTES = 87;
constexpr size_t PREFS_MESSAGE_SIZE = 31;
// The option bits that message 6 carries in its bytes 26..28, and the one the host clears.
constexpr int kPrefsBitA = 5;
constexpr int kPrefsBitB = 6;
constexpr int kPrefsBitC = 7;
constexpr int kPrefsClearedBit = 2;

// One unique ID handed out by the host: its sequence number, band and ID and the battlefield
// global variables at that moment.
struct BattlefieldBlock {
  UWord sequence = 0;
  SLong band = 0;
  SLong id = 0;
  std::array<SLong, 207> globals{};
};

struct BattleStartState {
  SLong joinedInProgress = 0;
  SLong firstFrame = 0;
  SLong framesPending = 0;
  SLong firstPacketSeen = 0;
  // The players' states were exchanged by a resynchronisation's position wait just now.
  bool statesExchanged = false;
  SLong leaveAllowed = 0;
  ULong leaveTime = 0;
  bool randomReady = false;
  bool randomRequested = false;
  bool blocksEnabled = false;
  bool blocksRequested = false;  // a late entrant asked for the host's blocks (13)
  SWord nextBlock = 0;
  std::vector<BattlefieldBlock> blocks;
  UByte repositionSlot = 255;
  ULong stateMask = 0;
  ULong deadMask = 0;
  UByte randomSnapshot[MathLib::RND_STATE_BYTES] = {};
  // The own choice and place for the battle loader.
  SLong ownSquadron = -1;
  SLong ownPosition = -1;
  // The first exchange: packets steered so far in this step, and whether it has drained.
  SLong steerCount = 0;
  bool exchangeDrained = false;
  // The first exchange and the confirmation end by this time, or the start fails.
  std::chrono::steady_clock::time_point framesDeadline{};
  // The last own alignment packets: each one's count and the aggregated packet's it answered.
  std::array<UByte, 64> answerCount{};
  std::array<UByte, 64> answerOf{};
  SLong answers = 0;
  // Aggregated packets in a row, while confirming, in which the own ready packet did not come in
  // line.
  SLong confirmMisses = 0;
  // This player lined up once in this start (its count offset is known).
  bool linedBefore = false;
  // Once lined up: the own count that answers an aggregated packet is its count plus this (the
  // round trip in packets, as the packet that lined this player up took it).
  UByte countOffset = 0;
  // The own counts of the ready packets sent so far.
  std::array<bool, 256> readySent{};
  // Aggregated packets read while confirming: those after the packet that shows everybody ready
  // are frames, taken once that packet is here.
  std::vector<std::vector<UByte>> keptPackets;
  // Why the last start failed (empty: it did not).
  std::string failure;
};
extern BattleStartState Battle_Start;

// Texts of the start's failures.
constexpr const char* TEXT_TIMED_OUT_UMC = "Timed out (UMC)";
constexpr const char* TEXT_TIMED_OUT_SIP = "Timed out (SIP)";
constexpr const char* TEXT_TIMED_OUT_FCNB = "Timed out (FCNB)";
constexpr const char* TEXT_TIMED_OUT_UIDS = "Timed out waiting for player UIDs";
// The first frames' start (the first exchange and the confirmation) made no progress.
constexpr const char* TEXT_TIMED_OUT_FRAMES = "Timed out waiting for the first frame";
constexpr const char* TEXT_NO_SLOT_CHOSEN = "One or more players have not chosen a slot";

bool SetUpGameStart();
// Entry into a running battle (a late entrant): the host's preferences, every player's record and
// the weather, then the own status 4 and the common start state. False, with the reason in
// StartFailure(), when a wait ran out or a game of type 2 has no place chosen.
bool WaitForGameStart();
void StartBattleState();
// False when the client's wait for the host's random state timed out.
bool SyncRandomState();
// The ID of the next item the battlefield makes (0: none); band may be changed by the host's
// block.
UniqueID NextBattlefieldUID(SLong& band);
// The same for a loader whose own choice (ordinary, called with context) gives the host's IDs.
UniqueID NextBattlefieldUID(SLong& band, UniqueID (*ordinary)(void* context), void* context);
bool WaitForPlayerUIDs();
// Every player's aircraft state from its own machine (message 19 each way), so that every
// machine starts the players' histories from the same states; false when one never came.
bool ExchangePlayerStates();
void RegisterPlayerAircraft(SLong slot, UWord uid);
// The draw thread's step after each frame until the exchange runs; true lets the instance run.
bool MultiplayerFrameStart();
void EndMultiplayerGame();
// Leaving play by key.
void LeaveByKey();
void SendPlayerState();
// False (nothing applied) for a message that fails its checks.
bool ApplyPlayerState(const UByte* data, size_t size, SLong slot);
// The host's answer to message 13 while blocks are enabled: every block from sequence 0.
void SendBattlefieldBlocks(DPID to);
// The host's answers to a late entrant's requests (blocks, preferences, weather, random state)
// go guaranteed even while the battle's frames run: the entrant asks once, and one answer lost
// would leave its load waiting for a block that never comes.
void SendToEntrant(const std::vector<UByte>& bytes, DPID to);
const std::string& StartFailure();
// The instance clock of the battle (centiseconds), read for message 19 and set from slot 0's.
void InstallBattleClock(SLong (*get)(), void (*set)(SLong));
SLong GetBattleClock();
void SetBattleClock(SLong clock);

namespace battle_start {
// Each slot's place: the number of earlier active slots with the same aircraft choice.
std::array<SLong, H2H_SLOTS> SlotPositions(const std::array<H2HPlayerRecord, H2H_SLOTS>& table);
// Message 31 and back; Read is false for anything that is not a whole, bounded block.
std::vector<UByte> WriteBlock(const BattlefieldBlock& block);
bool ReadBlock(const UByte* data, size_t size, BattlefieldBlock& out);
// Message 48 of the host's random snapshot, and setting the generator from one.
std::vector<UByte> WriteRandomState();
bool ApplyRandomState(const UByte* data, size_t size);
// Message 6: the host's preferences (a least form: the session's option bits), and applying
// them.
std::vector<UByte> WritePrefs();
bool ApplyPrefs(const UByte* data, size_t size);
// A late entrant of game type 2 whose place in its squadron was lost before it came.
bool OwnPlaceLost();
// The weather message and its reading into the campaign record.
std::vector<UByte> WriteWeather();
bool ApplyWeather(const UByte* data, size_t size);
// The frame-count steering of the first exchange for one aggregated packet of count d; count is
// the packets of this step so far, this one included.
UByte SteerFrameCount(UByte c, UByte d, SLong count);
// Message 19 of the aircraft.
std::vector<UByte> WritePlayerState(AirStruc& aircraft, bool alive, bool repaired, bool reposition,
                                    SLong clock);
// Message 19 of the own aircraft as SendPlayerState sends it (its ghost brought to it, the repair
// since the last one told once, the reposition asked while start is pending); empty without an
// own aircraft.
std::vector<UByte> OwnPlayerState();
// One aggregated packet of the first exchange or the confirmation; true when the step is done.
bool AlignmentPacket(const ExpandedAggPacket& agg);
bool ConfirmationPacket(const ExpandedAggPacket& agg);
// Every active slot's entry is a ready packet.
bool EverybodyReady(const ExpandedAggPacket& agg);
// A packet read while confirming, kept (a bounded number, the oldest dropped first).
void KeepConfirmingPacket(const std::vector<UByte>& data);
// Once the packet of count `ready` showed everybody ready: the kept packets after it go to the
// frames.
void StoreKeptPackets(UByte ready);
void ResetForTests();
}  // namespace battle_start
