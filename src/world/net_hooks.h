#pragma once
// Calls from the simulated world (world, flight, sim, ai) into multiplayer and replay. net/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().
//
// The defaults describe a single-player game with neither recording nor playback.

#include "core/types.h"
#include "world/unique_id.h"

class AirStruc;
class item;
class Inst3d;
struct Coords3D;

// The replay panel's request to run on after a pause.
constexpr SLong kReplayResume = 100;

// Outside a multiplayer battle every item is shown where it is.
const Coords3D* DefaultShownPosition(const item* it);

struct NetHooks {
  // The session (_DPlay).
  bool (*isMultiplayer)() = [] { return false; };
  // The multiplayer game type (2 counts the stores and fuel in the flight model's mass).
  SLong (*gameType)() = [] { return SLong{0}; };
  void (*clearMultiplayerFlag)() = [] {};
  bool (*isConnected)() = [] { return false; };
  // The running flag: the game runs (players no longer joining).
  bool (*isRunning)() = [] { return false; };
  void (*setRunning)(bool on) = [](bool) {};
  // The session has stopped the game.
  bool (*isStopped)() = [] { return false; };
  bool (*pullPacketsFlag)() = [] { return false; };
  // Clears the flag that lets the timer pull packets.
  void (*clearPullPackets)() = [] {};
  bool (*receiveFlag)() = [] { return false; };
  // AggregatorGetPackets: the pending network packets.
  void (*getPackets)() = [] {};
  void (*receiveLoop)() = [] {};
  bool (*hasSession)() = [] { return false; };
  bool (*inGame)() = [] { return false; };
  void (*clearInGame)() = [] {};
  SLong (*gamePhase)() = [] { return SLong{0}; };
  void (*leaveGame)() = [] {};
  void (*suicide)() = [] {};
  void (*setUpPlayers)() = [] {};
  // MultiplayerFrameStart: the start-up's step after each drawn frame until the frame exchange
  // runs; true lets the instance run.
  bool (*multiplayerFrameStart)() = [] { return false; };
  // Whether the waiting box is to be drawn while players join.
  bool (*waitingBoxWanted)() = [] { return false; };
  // The multiplayer event flag raised when accelerated flight ends.
  void (*setEventFlag)() = [] {};
  // SyncRandomState: the host's random state on every machine, run at the start of every
  // battlefield load. A single player agrees alone.
  void (*syncRandomState)() = [] {};

  // DPlay::SendDeviceTarget: the player's aircraft moves its device (number) to a new target.
  void (*sendDeviceTarget)(SLong device, SLong target) = [](SLong, SLong) {};

  // The replay (_Replay).
  void (*setReplayInstance)(Inst3d* instance) = [](Inst3d*) {};
  bool (*isRecording)() = [] { return false; };
  void (*setRecording)(bool on) = [](bool) {};
  bool (*isPlayback)() = [] { return false; };
  // In a playback: whether the program, not the player, flew the player's aircraft when the
  // block being played was recorded (its movecode then flies it again: what the program decided
  // comes out the same from the same world).
  bool (*playbackFlownByProgram)() = [] { return false; };
  // A shape change of the item of the UID sent to the other machines (and into the recording).
  void (*sendShapeChange)(UWord uid, UWord shape) = [](UWord, UWord) {};
  // A damage event sent to the other players: the item's UID, the element code, the low bytes of
  // the value and second value, the hitter's UID.
  void (*sendDamageEvent)(UWord uid, UWord element, UByte value, UByte second,
                          UWord hitter) = [](UWord, UWord, UByte, UByte, UWord) {};
  // The kill of a multiplayer player's aircraft reported (the hitter's UID).
  void (*reportKill)(UWord hitter) = [](UWord) {};
  void (*freeBlockList)() = [] {};
  void (*setNewRecording)() = [] {};
  // Sets the two marker words to -1 and opens the record log.
  void (*openRecordLog)() = [] {};
  void (*closeRecordLog)() = [] {};
  // Opens the playback log; a log that cannot be read clears the playback flag.
  void (*openPlaybackLog)() = [] {};
  // Readies the replay object for a flight without recording.
  void (*prepareUnrecordedFlight)() = [] {};
  // Hands the playback's stored value back to the campaign when a playback ends.
  void (*finishPlayback)() = [] {};
  bool (*resumeFlag)() = [] { return false; };
  void (*resume)() = [] {};
  void (*stopRecording)(SLong how) = [](SLong) {};
  // Time acceleration switched on or off: the replay stops a running recording as it starts and
  // asks for it again as it ends. True when the end took back a stopped recording.
  bool (*timeAcceleration)(bool on) = [](bool) { return false; };
  void (*recordToggle)() = [] {};
  void (*resetRecorder)() = [] {};
  bool (*menuFlag)() = [] { return false; };
  void (*setMenuFlag)(bool on) = [](bool) {};
  // The pause request byte (1 pause, 0xff resume, 0 none), read and cleared.
  UByte (*takePauseRequest)() = [] { return UByte{0}; };
  // Replay state 0-7.
  SLong (*state)() = [] { return SLong{0}; };
  // Replay::CalcProgress.
  void (*calcProgress)() = [] {};
  bool (*seekFlag)() = [] { return false; };
  void (*setSeekFlag)() = [] {};
  // The frames of the next replay batch, read and cleared by the move cycle that runs them.
  SLong (*framesToSkip)() = [] { return SLong{0}; };
  // Whether a replay batch waits for the next move cycle (read only: the batch keeps its frames).
  bool (*skipPending)() = [] { return false; };
  void (*clearMarks)() = [] {};
  void (*setStepped)(bool on) = [](bool) {};
  // Frame steps of one single step.
  SLong (*stepCount)() = [] { return SLong{1}; };
  void (*advanceFrame)() = [] {};
  bool (*postFrameFlag)() = [] { return false; };
  void (*postFrame)() = [] {};
  // Keys act again ten frames after a view or instance went: the multiplayer code sets its own
  // input flag too when its game-mode word is 8 and its sub-mode word 1.
  void (*enableMultiplayerInput)() = [] {};

  // The frame loop of a multiplayer game.
  // This machine plays as a guest of another's session.
  bool (*isGuest)() = [] { return false; };
  // The session's frame exchange: receives and handles the players' packets of the frame.
  void (*frameExchange)() = [] {};
  // MakeAndSendPacket: builds and sends this machine's packet of the frame.
  void (*makeAndSendPacket)() = [] {};
  // QueueExtraPacket: a 6-byte extra packet (the code and five bytes) on the outgoing ring.
  void (*queueExtraPacket)(UByte code, const UByte (&bytes)[5]) = [](UByte, const UByte (&)[5]) {};
  // The state accumulator of the player's aircraft: subtracts (flag 0) or adds (flag 1) its
  // position, angles and speed into the delta sums.
  void (*accumulateACState)(AirStruc* aircraft, SLong flag, SLong kind) = [](AirStruc*, SLong,
                                                                             SLong) {};
  // The ghost aircraft's packet step while the flight model flies the seen aircraft.
  void (*ghostPacketStep)(AirStruc* ghost) = [](AirStruc*) {};
  // Adds an AI aircraft to the positions this machine sends (game phase 2).
  void (*queueAIPosition)(AirStruc* aircraft) = [](AirStruc*) {};
  // The player's pilotless aircraft: after a wait (or at once when asked) starts its
  // resurrection.
  void (*pilotlessStep)(AirStruc* aircraft) = [](AirStruc*) {};
  // Moves another player's aircraft from its packets.
  void (*remoteAircraftStep)(AirStruc* aircraft) = [](AirStruc*) {};
  // The send state of the player's seen aircraft around its move.
  void (*sendStateBegin)(AirStruc* seen) = [](AirStruc*) {};
  void (*sendStateEnd)(AirStruc* seen) = [](AirStruc*) {};
  // The per-step bookkeeping of the player's seen aircraft (null when there is none).
  void (*stepBookkeeping)(AirStruc* seen) = [](AirStruc*) {};

  // The return of the player's aircraft to a multiplayer battle (resurrection).
  // _DPlay.FirstResurrectFrame: set while the next resurrection frame is its first.
  bool (*firstResurrectFrame)() = [] { return false; };
  void (*setFirstResurrectFrame)(bool on) = [](bool) {};
  // The player table: a bit per slot (0-7) of the players present, and the UID of each
  // player's aircraft (0 for none).
  UByte (*playersPresent)() = [] { return UByte{0}; };
  UWord (*playerAircraftUID)(SLong slot) = [](SLong) { return UWord{0}; };
  // This machine's slot in the player table.
  SLong (*localPlayerSlot)() = [] { return SLong{0}; };
  // DPlay::RepairAircraft: restores the aircraft's damage, animation and state; returns the
  // player's slot.
  SLong (*repairAircraft)(AirStruc* aircraft) = [](AirStruc*) { return SLong{0}; };
  // DPlay::ResetPlayerAircraft: the seen aircraft's flight-model and animation state afresh.
  void (*resetPlayerAircraft)() = [] {};
  // Clears this player's resurrect mark; marks him alive in the table and the session.
  void (*clearResurrectSlot)() = [] {};
  void (*markPlayerAlive)() = [] {};
  // The multiplayer game's fighter kind (an aerobatic factor): aircraft of that kind whose
  // engine runs leave at once.
  SLong (*fighterKind)() = [] { return SLong{0}; };

  // The replay's frame records (the frame loop of a single-player game).
  // The record toggle requested by the key, read and cleared.
  bool (*takeRecordToggle)() = [] { return false; };
  // Restarts the running recording with the current state.
  void (*restartRecording)() = [] {};
  // The request to start recording at the end of the frame.
  void (*setStartRecordRequest)() = [] {};
  bool (*takeStartRecordRequest)() = [] { return false; };
  // The frame's record of the ghost aircraft: written, read back in playback (false at the
  // end of the recording or on an error), or encoded without writing.
  bool (*writeFrame)(AirStruc* ghost) = [](AirStruc*) { return true; };
  bool (*readFrame)(AirStruc* ghost) = [](AirStruc*) { return true; };
  void (*encodeFrame)(AirStruc* ghost) = [](AirStruc*) {};
  // Block boundaries: the flag that asks for one, read and cleared, and the block written or
  // read (keeping the playback's position when the read fails). False on failure.
  bool (*takeWriteBlock)() = [] { return false; };
  bool (*writeBlock)() = [] { return true; };
  bool (*takeReadBlock)() = [] { return false; };
  bool (*readBlock)() = [] { return true; };
  // Opens the record log, prepares its header unless prepared and writes the first block;
  // false when any of them fails.
  bool (*beginRecording)() = [] { return false; };
  void (*clearNewRecording)() = [] {};
  // ResetPacketBuffers.
  void (*resetPacketBuffers)() = [] {};
  // The pending special event (0 or more), read and set back to -1; -1 when none.
  SLong (*takeSpecialEvent)() = [] { return SLong{-1}; };
  void (*queueSpecialEvent)(SLong kind, SLong event) = [](SLong, SLong) {};
  // The extra-event flag, read and cleared; QueueExtra209.
  bool (*takeExtraEventFlag)() = [] { return false; };
  void (*queueExtra209)() = [] {};

  // The battlefield numbers of a load: a guest or a playback takes each from the host or the
  // replay (true, with the position word moved on); otherwise the load's own sequence gives it
  // and the number is recorded for the guests and the replay.
  bool (*takeBattlefield)(ULong& position, UWord& file) = [](ULong&, UWord&) { return false; };
  // NextBattlefieldUID: the unique ID of each item a battlefield load makes, given the loader's
  // ordinary choice (called with the context). In a battle the host records each ID with its band
  // and the global variables for the guests, who take the host's IDs in the same order; 0 makes
  // no item.
  UniqueID (*battlefieldUID)(SLong& band, UniqueID (*ordinary)(void* context), void* context) =
      [](SLong&, UniqueID (*ordinary)(void*), void* context) { return ordinary(context); };
  void (*recordBattlefield)(ULong position, UWord file) = [](ULong, UWord) {};

  // A multiplayer or replay game whose dead aircraft keep moving: a pilotless aircraft is not
  // stopped by the death switch. False in a single-player game.
  bool (*keepDeadMoving)() = [] { return false; };
  // A destroyed aircraft reported to the other machines (or the recording) by its UID.
  void (*reportDestroyed)(UWord uid) = [](UWord) {};
  // The movecode last received for the player's seen aircraft in a multiplayer game (0 flying).
  SLong (*receivedMovecode)(AirStruc* seen) = [](AirStruc*) { return SLong{0}; };
  // An AI aircraft has been given a new target (the engagement): the other machines are told.
  void (*newTarget)(AirStruc* aircraft, item* target) = [](AirStruc*, item*) {};
  // The player's choice in a radio menu, sent as packet kind 80 (to the other machines, or into
  // the recording) instead of being run here: the decision's registry index + 128 x the row,
  // and the UID of the message's target (0 none). It runs when the packet is delivered.
  void (*sendDecisionRow)(SLong value, UWord targetUid) = [](SLong, UWord) {};
  // The in-flight menus' calls. The player's next waypoint chosen on the map, sent as
  // command 210 with the waypoint's UID.
  void (*sendNextWaypoint)(UWord waypointUid) = [](UWord) {};
  // A chat message of the local player (text 0-8) to everybody (1) or the own side (0).
  void (*sendChat)(SLong text, SLong recipients) = [](SLong, SLong) {};
  // The local player's chat text (0-8); null for none.
  const char* (*chatText)(SLong text) = [](SLong) -> const char* { return nullptr; };
  // The session's texts for the radio: quick message n (0-7) of the player in a slot (0-7) and
  // that player's name; null for none.
  const char* (*quickMessageText)(SLong slot, SLong n) = [](SLong, SLong) -> const
      char* { return nullptr; };
  const char* (*playerNameText)(SLong slot) = [](SLong) -> const char* { return nullptr; };
  // The replay panel: true while the replay still carries out an earlier request (the panel's
  // buttons then do nothing); a button's request (0-2, 4-8, 10, 11 as the panel numbers them,
  // kReplayResume to run on after the paused panel: reloaded first when at the end); and the
  // start mark, end mark and playback position (0-255 each) for the panel's markers. After
  // requests 0, 1, 2, 4, 5, 6 and 8 the replay takes its camera from the player's ghost; 7
  // saves the marked block and ends the session.
  bool (*replayBusy)() = [] { return false; };
  void (*replayCommand)(SLong command) = [](SLong) {};
  void (*replayPositions)(UByte& start, UByte& end, UByte& position) = [](UByte&, UByte&, UByte&) {
  };
  // A burst of the AI's guns from the player's seen aircraft (flown by the AI) for the other
  // machines: the launcher records found for it (bit n for record n), the record fired and the
  // record it was paired with (-1 when none fired).
  void (*queueGunBurst)(AirStruc* aircraft, UByte found, SLong fired,
                        SLong paired) = [](AirStruc*, UByte, SLong, SLong) {};
  // ShownPosition: where the AI must see the item. In a multiplayer battle another player's
  // aircraft is shown at the older state that every machine agrees on, the own one at its ghost;
  // null when no player slot holds the aircraft. Null for null.
  const Coords3D* (*shownPosition)(const item* it) = DefaultShownPosition;
};

void SetNetHooks(const NetHooks& hooks);
const NetHooks& GetNetHooks();
