#pragma once
// The replay object `_Replay`: records the player's flight into "replay.dat" while it is flown and
// plays recordings back with the control bar's operations (pause, frame steps, block jumps, two
// marks, skips, the cut between the marks).
//
// The file's layout is replay_file.h's. The world the blocks capture and restore is reached
// through ReplayWorld, which the program installs (net_hooks_install.cpp) and tests replace.
//
// Threads: recording and playback run in the move cycle on the timer thread; the control bar
// calls in only while no move cycle runs; the file operations of the front end (SaveReplayAs,
// IsReplayFile, the backups) run on the UI thread while no 3D session runs. No lock of its own.

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "net/replay_file.h"
#include "platform/os/mapped_file.h"

// The texts the replay shows through the front end's message box.
constexpr SLong TEXT_COULD_NOT_LOAD = 901;
constexpr SLong TEXT_NO_REPLAY_FILE = 902;
constexpr SLong TEXT_COULD_NOT_SAVE = 903;
constexpr SLong TEXT_COULD_NOT_WRITE_BLOCK = 904;
constexpr SLong TEXT_INVALID_REPLAY = 907;
constexpr SLong TEXT_OK = 918;

// What the replay needs of the world and the program around it.
class ReplayWorld {
 public:
  virtual ~ReplayWorld() = default;
  // Whether the player's aircraft may be recorded (its type's aerobatic class is not 0).
  virtual bool RecordingAllowed() { return true; }
  virtual bool Multiplayer() { return false; }
  // The session header's values at load time.
  virtual void CaptureHeader(replay::SessionHeader& header) {
    header.campaignState.assign(replay::CAMPAIGN_RECORD_BYTES, 0);
  }
  // Sets the world up from a header read back (random state, globals, campaign); false fails the
  // load.
  virtual bool ApplyHeader(const replay::SessionHeader&) { return true; }
  // The block's parts but the item sections, from the world.
  virtual void CaptureBlock(replay::BlockData&) {}
  virtual replay::ItemSections& Items() { return noItems_; }
  virtual SLong TypeCount() { return 0; }
  // A block read back: put into the world (scanning: only what a scan applies).
  virtual void ApplyBlock(const replay::BlockData&, bool /*scanning*/) {}
  // The 3D and landscape sections, on the draw thread after a frame.
  virtual void ApplySections(const std::vector<UByte>&, const std::vector<UByte>&) {}
  // The frame record of the ghost: encoded from its delta sums (and the extra-event queue), or
  // decoded into it. Encoding with write false only moves the ghost (no recording).
  virtual void EncodeFrame(UByte (&frame)[replay::FRAME_BYTES], bool /*write*/) {
    for (UByte& b : frame) b = 0;
  }
  virtual void DecodeFrame(const UByte (&)[replay::FRAME_BYTES]) {}
  // Flushes the pending extra and special events into the recording.
  virtual void FlushEvents() {}
  // The player-class step of a frame of playback; the class after it (0 when it ended).
  virtual UByte PlayerClassStep(UByte cls) { return cls; }
  // The ghost's position (the trail history).
  virtual replay::TrailPoint GhostPosition() { return {}; }
  // The ghost's position k frames back along its motion (velocity and wind), for the trail
  // history of a new session.
  virtual replay::TrailPoint GhostPositionBack(SLong /*k*/) { return GhostPosition(); }
  // The game preferences kept while a playback's blocks set theirs, and put back after it.
  virtual void SnapshotPrefs() {}
  virtual void RestorePrefs() {}
  virtual void SetPaused(bool) {}
  virtual void RefreshView() {}
  virtual void LeaveView() {}
  // Whether the view drew a tick this frame (a press early in a block goes back one more).
  virtual bool ViewTicked() { return true; }
  // The front end's message box.
  virtual void ShowText(SLong) {}
  virtual SLong GameMode() { return 0; }
  virtual void SetGameMode(SLong) {}
  // The campaign saved and loaded by path (the backups).
  virtual bool SaveGame(const std::string&) { return false; }
  virtual bool LoadSavedGame(const std::string&) { return false; }

 private:
  replay::NoItemSections noItems_;
};

struct ReplayBlockEntry {
  size_t length = 0;  // header bytes before the first frame
  size_t start = 0;   // file offset of "HBEG"
  replay::FrameCounts counts;
  size_t countsOffset = 0;
};

class Replay {
 public:
  Replay();
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // ---- set-up ----
  void SetWorld(ReplayWorld* world);
  ReplayWorld& World() { return *world_; }
  // The replay folder ("replay.dat", "tblock.dat") and the save folder ("dreplay.dat",
  // "rbackup.dat").
  void SetFolders(const std::string& replayFolder, const std::string& saveFolder);
  std::string ReplayPath(const char* name) const;
  std::string SavePath(const char* name) const;
  // The record file (default "replay.dat" in the replay folder).
  void SetRecordName(const std::string& path) { recordName_ = path; }
  const std::string& RecordName() const { return recordName_; }
  // The replay panel's choice of file to play; the cut is forgotten.
  void SetPlaybackName(const std::string& path);
  const std::string& PlaybackName() const { return playbackName_; }

  // ---- recording ----
  bool OpenRecordLog();
  void CloseRecordLog();
  bool WriteSessionHeader();
  bool WriteBlock();
  bool WriteFrame();
  // Moves the ghost by its delta sums without writing (no recording): a recording can start at
  // any frame.
  void EncodeFrame();
  void FinishBlock();
  void RecordToggle();
  void ResetRecorder();
  bool StartRecording();
  void StopRecording(bool flush);
  void RestartRecording();
  // The trail history of a new 3D session: the ghost's way to where it is.
  void FillTrailHistory();
  // Combat seen by the engine with auto-record on: start and extend the countdown (frames).
  void AutoRecordEvent(bool autoRecordOn, bool longCountdown, SLong frameTimeCs);
  // The countdown of a frame: stops the recording when it runs out.
  void AutoRecordTick();
  // Time acceleration switched on or off (option bits of GameSettings).
  void TimeAcceleration(bool on, bool autoRecordOn, bool option17);
  // The front end's toggle request, at the start of a frame.
  void HandleToggleRequest(bool option17);

  // ---- playback ----
  bool OpenPlaybackFile();
  // At the 3D session's start, after OpenPlaybackFile: header, scan, first block. False shows
  // text 901 and leaves playback.
  bool OpenPlaybackLog();
  bool ReadFrame();
  // The next block, applied (ReadFrame's block end, block jumps); false at the end or on a bad
  // block (the cursor stays).
  bool ReadNextBlock(bool apply = true);
  bool ReadBlockAt(SLong index, bool apply = true);
  void RestartPlayback();
  SLong StepBack();
  void BackOneBlock(bool stepping);
  bool ForwardOneBlock();
  void GoToEnd();
  void GoToPreviousMark();
  void GoToNextMark();
  void JumpToMark1();
  void JumpToMark2();
  void SetMark1();
  void SetMark2();
  void ClearMarks();
  void SkipForward(SLong frames);
  void SkipBack(SLong frames);
  void RestorePosition();
  void CalcProgress();
  void ApplyPendingSections();
  void ClosePlayback();

  // ---- per frame ----
  // The replay part of a simulated frame before the world moves; false ends the run (playback
  // out of frames).
  bool ReplayFrame(bool option17 = false);
  // After the world moved: block boundaries and the start request.
  bool AfterFrame();
  // The batch of the next move cycle: how many frames to run (0 none), from the state.
  SLong ReplayMoveCycle();
  // After the batch ran: the progress, and single steps done.
  void EndMoveCycle();
  void ReplayButton(SLong index);

  // ---- files ----
  // A relative name is taken in the replay folder.
  bool SaveReplayAs(const std::string& name);
  bool SaveBackup();
  bool RestoreBackup();
  // Writes "tblock.dat" from the marks; false shows 904.
  bool WriteCut();

  // ---- state ----
  bool recording = false;
  bool playback = false;
  bool paused = false;
  bool startRequest = false;
  SLong state = 0;
  SLong skipCount = 0;
  bool skipping = false;
  bool newFile = true;
  bool headerWritten = false;
  bool cut = false;
  bool cutPending = false;
  replay::Mark cutPosition;
  SLong cutGameMode = 0;
  bool newRecording = true;
  bool toggleRequest = false;
  SLong autoCountdown = 0;
  bool suspended = false;
  bool sessionReady = true;
  UByte pauseRequest = 0;
  bool blockFull = false;
  bool blockEnd = false;
  bool loaded = false;
  bool atEnd = false;
  bool sectionsPending = false;

  SLong frameCount = 0;  // frames written or read in the current block
  replay::FrameCounts counts;
  std::vector<ReplayBlockEntry> blocks;
  SLong currentBlock = 0;
  replay::Mark marks[2];
  UByte progress[3] = {0, 0, 255};
  SLong totalFrames = 1;
  replay::SessionHeader header;
  std::array<replay::TrailPoint, replay::TRAIL_HISTORY_POINTS> trailHistory{};
  SLong trailAt = 0;
  // Where the ghost stood after the last control-bar move; the camera starts there.
  replay::TrailPoint cameraPosition;
  std::vector<UByte> section3d;
  std::vector<UByte> sectionLand;

  // The mapped playback view and its cursor.
  replay::ByteIn& Cursor() { return in_; }
  size_t HeaderEnd() const { return headerEnd_; }
  replay::Mark StartMark() const;
  replay::Mark EndMark() const;
  replay::Mark Here() const;
  // Frames from the start of the file to a block's frame (across the blocks before it).
  SLong AbsoluteFrame(SLong block, SLong frame) const;

 private:
  void StoreTrailPoint();
  void ReadFailed();
  UByte ProgressOf(SLong block, SLong frame) const;
  void SetState1(SLong frames);

  ReplayWorld defaultWorld_;
  ReplayWorld* world_ = &defaultWorld_;
  std::string replayFolder_;
  std::string saveFolder_;
  std::string recordName_;
  std::string playbackName_;
  std::FILE* record_ = nullptr;
  long recordCounts_ = -1;  // file offset of the recording block's frame counts
  // The bytes of the block being written, kept from block to block: a block of a large world is
  // hundreds of kilobytes, and a fresh buffer each time costs its pages again.
  replay::ByteOut blockOut_;
  platform::os::MappedFile map_;
  replay::ByteIn in_;
  size_t headerEnd_ = 0;
  size_t firstBlock_ = 0;
  size_t end_ = 0;
  UByte playerClass_ = 0;
  bool prefsSaved_ = false;
};

extern Replay _Replay;

namespace replay {
void ResetForTests();
}  // namespace replay
