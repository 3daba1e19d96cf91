#pragma once
// Calls from the simulated world (world, flight, sim, ai) into multiplayer and replay. net/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().
//
// The defaults describe a single-player game with neither recording nor playback.

#include "core/types.h"

class Inst3d;

struct NetHooks {
  // The session (_DPlay).
  bool (*isMultiplayer)() = [] { return false; };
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
  // StartSyncReady: every player has loaded, the game can start.
  bool (*startSyncReady)() = [] { return false; };
  // Whether the waiting box is to be drawn while players join.
  bool (*waitingBoxWanted)() = [] { return false; };
  // The multiplayer event flag raised when accelerated flight ends.
  void (*setEventFlag)() = [] {};
  // SyncGamePrefs: start-of-game synchronisation of preferences and the random table between
  // the players, run at the start of every battlefield load. A single player agrees alone.
  void (*syncGamePrefs)() = [] {};

  // The replay (_Replay).
  void (*setReplayInstance)(Inst3d* instance) = [](Inst3d*) {};
  bool (*isRecording)() = [] { return false; };
  void (*setRecording)(bool on) = [](bool) {};
  bool (*isPlayback)() = [] { return false; };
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
  void (*clearPendingResume)() = [] {};
  void (*requestNewRecording)() = [] {};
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
  SLong (*framesToSkip)() = [] { return SLong{0}; };
  void (*clearMarks)() = [] {};
  void (*setStepped)(bool on) = [](bool) {};
  // Frame steps of one single step.
  SLong (*stepCount)() = [] { return SLong{1}; };
  void (*advanceFrame)() = [] {};
  bool (*postFrameFlag)() = [] { return false; };
  void (*postFrame)() = [] {};
};

void SetNetHooks(const NetHooks& hooks);
const NetHooks& GetNetHooks();
