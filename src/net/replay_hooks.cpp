#include "net/replay_hooks.h"

#include "net/replay.h"
#include "net/replay_world.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"

namespace net {

namespace {

template <typename T>
T Take(T& flag) {
  const T v = flag;
  flag = T{};
  return v;
}

// The panel numbers its requests as the control bar's buttons; kReplayResume runs on after the
// paused panel (from the start again when the recording ran out).
void ReplayCommand(SLong command) {
  if (command == kReplayResume) {
    if (_Replay.paused) _Replay.ReplayButton(3);
    return;
  }
  _Replay.ReplayButton(command);
}

// The game settings' recording and automatic recording around combat.
constexpr int kOptionRecord = 17;
constexpr int kOptionAutoRecord = 18;

// The damage event's sender installed before ours (the session's), called on.
void (*g_replaySentDamage)(UWord, UWord, UByte, UByte, UWord) = nullptr;

// Least form of the engine's combat events: a hit the damage walk reports. One the player's
// aircraft takes part in keeps the automatic recording for the long countdown.
void ReplayDamageEvent(UWord uid, UWord element, UByte value, UByte second, UWord hitter) {
  if (g_replaySentDamage != nullptr) g_replaySentDamage(uid, element, value, second, hitter);
  const AirStruc* seen = Persons2::PlayerSeenAC;
  const UWord player = seen != nullptr ? seen->UID() : UWord{0};
  const bool playerInvolved = player != 0 && (uid == player || hitter == player);
  _Replay.AutoRecordEvent(GetCampaignHooks().optionBit(kOptionAutoRecord), playerInvolved,
                          FrameTime());
}

}  // namespace

void FillReplayHooks(NetHooks& hooks) {
  hooks.setReplayInstance = [](Inst3d* instance) {
    // A recording stopped by one session's time acceleration is not the next session's to resume.
    _Replay.suspended = false;
    Program_Replay_World.SetInstance(instance);
    _Replay.SetWorld(&Program_Replay_World);
  };
  hooks.isRecording = [] { return _Replay.recording; };
  hooks.setRecording = [](bool on) { _Replay.recording = on; };
  hooks.isPlayback = [] { return _Replay.playback; };
  hooks.playbackFlownByProgram = [] {
    return _Replay.playback && Program_Replay_World.FlownByProgram();
  };
  // Every session but a playback loads a new world: its recording starts a new file under its own
  // header, whatever the last session recorded.
  hooks.setNewRecording = [] {
    _Replay.newRecording = true;
    _Replay.newFile = true;
    _Replay.headerWritten = false;
  };
  hooks.openRecordLog = [] {
    _Replay.FillTrailHistory();
    // The flag said "record"; the file, its header and a first block make it so.
    _Replay.recording = _Replay.OpenRecordLog();
    // Opened (and emptied when new): a stop and start later in the session adds to it.
    if (_Replay.recording) _Replay.newFile = false;
    _Replay.recording = _Replay.recording && _Replay.WriteSessionHeader() && _Replay.WriteBlock();
    if (_Replay.recording) _Replay.newRecording = false;
    if (!_Replay.recording) _Replay.CloseRecordLog();
  };
  // The session's end stops without flushing (the block's frame counts are still written, so
  // that the frames recorded so far play back); the next session records only when asked.
  hooks.closeRecordLog = [] {
    _Replay.StopRecording(false);
    _Replay.CloseRecordLog();
  };
  hooks.openPlaybackLog = [] {
    _Replay.ClosePlayback();
    if (!_Replay.OpenPlaybackFile()) {
      _Replay.World().ShowText(TEXT_COULD_NOT_LOAD);
      _Replay.playback = false;
      return;
    }
    _Replay.OpenPlaybackLog();
  };
  // The session of a watched replay ends: the campaign saved before it comes back.
  hooks.finishPlayback = [] {
    _Replay.ClosePlayback();
    _Replay.RestoreBackup();
  };
  // A flight without recording still keeps the ghost's trail, so that one can start at any frame.
  hooks.prepareUnrecordedFlight = [] { _Replay.FillTrailHistory(); };
  hooks.stopRecording = [](SLong how) { _Replay.StopRecording(how != 0); };
  hooks.recordToggle = [] { _Replay.RecordToggle(); };
  hooks.resetRecorder = [] { _Replay.ResetRecorder(); };
  hooks.takePauseRequest = [] { return Take(_Replay.pauseRequest); };
  hooks.state = [] { return _Replay.state; };
  hooks.calcProgress = [] { _Replay.CalcProgress(); };
  hooks.seekFlag = [] { return _Replay.sessionReady; };
  hooks.setSeekFlag = [] { _Replay.sessionReady = true; };
  hooks.framesToSkip = [] { return Take(_Replay.skipCount); };
  hooks.skipPending = [] { return _Replay.skipCount > 0; };
  // The frame loop clears the playback state with it.
  hooks.clearMarks = [] { _Replay.state = 0; };
  hooks.setStepped = [](bool on) { _Replay.skipping = on; };
  hooks.stepCount = [] { return _Replay.StepBack(); };
  hooks.postFrameFlag = [] { return _Replay.sectionsPending; };
  hooks.postFrame = [] { _Replay.ApplyPendingSections(); };
  hooks.takeRecordToggle = [] { return Take(_Replay.toggleRequest); };
  hooks.restartRecording = [] { _Replay.RestartRecording(); };
  hooks.timeAcceleration = [](bool on) {
    const bool resumed = !on && _Replay.suspended;
    const CampaignHooks& campaign = GetCampaignHooks();
    _Replay.TimeAcceleration(on, campaign.optionBit(kOptionAutoRecord),
                             campaign.optionBit(kOptionRecord));
    return resumed;
  };
  hooks.setStartRecordRequest = [] { _Replay.startRequest = true; };
  hooks.takeStartRecordRequest = [] { return Take(_Replay.startRequest); };
  hooks.writeFrame = [](AirStruc*) {
    if (!_Replay.WriteFrame()) return false;
    // An automatic recording runs out after its countdown of frames.
    _Replay.AutoRecordTick();
    return true;
  };
  hooks.readFrame = [](AirStruc*) { return _Replay.ReadFrame(); };
  hooks.encodeFrame = [](AirStruc*) { _Replay.EncodeFrame(); };
  hooks.takeWriteBlock = [] { return Take(_Replay.blockFull); };
  hooks.writeBlock = [] { return _Replay.WriteBlock(); };
  hooks.takeReadBlock = [] { return Take(_Replay.blockEnd); };
  hooks.readBlock = [] {
    if (_Replay.ReadNextBlock(true)) return true;
    // The last block's frames are played: the playback waits at its end.
    _Replay.paused = _Replay.atEnd = true;
    return false;
  };
  hooks.beginRecording = [] {
    if (!_Replay.StartRecording()) return false;
    // The frame loop sets the flag itself when this succeeds.
    _Replay.recording = false;
    return true;
  };
  hooks.clearNewRecording = [] { _Replay.newRecording = false; };
  hooks.replayBusy = [] { return _Replay.state != 0; };
  hooks.replayCommand = ReplayCommand;
  if (hooks.sendDamageEvent != ReplayDamageEvent) g_replaySentDamage = hooks.sendDamageEvent;
  hooks.sendDamageEvent = ReplayDamageEvent;
  hooks.replayPositions = [](UByte& start, UByte& end, UByte& position) {
    start = _Replay.progress[1];
    end = _Replay.progress[2];
    position = _Replay.progress[0];
  };
}

}  // namespace net
