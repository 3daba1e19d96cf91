/*
 * Records a flight to a file and plays it back. The file is a session header followed by blocks,
 * each a captured world state and the fixed-size frames that run on from it; the game's side of
 * both goes through world_. ReplayFrame writes, reads or just encodes one frame, and AfterFrame
 * then changes blocks or starts a requested recording. A jump in playback reads a block's state
 * again and leaves in skipCount how many frames ReplayMoveCycle must have run to reach the place.
 * Two marks bound the part that WriteCut copies out.
 */
#include "net/replay.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>

Replay _Replay;

using replay::BlockData;
using replay::ByteIn;
using replay::ByteOut;
using replay::FRAME_BYTES;
using replay::FrameCounts;
using replay::Mark;

namespace {

// With an empty folder the bare name is used; an absolute name replaces the folder, as the path
// operator does.
std::string JoinPath(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

// Frames physically present in a block (its last frame plus one; 0 when empty).
SLong FramesIn(const ReplayBlockEntry& e) {
  // Frames ahead of a cut's first one count too: first 200 and last 499 give 500.
  return e.counts.count > 0 ? static_cast<SLong>(e.counts.last) + 1 : 0;
}

}  // namespace

Replay::Replay() = default;

Replay::~Replay() {
  CloseRecordLog();
}

void Replay::SetWorld(ReplayWorld* world) {
  // The world is borrowed and must outlive its use here; null goes back to the built-in one.
  world_ = world != nullptr ? world : &defaultWorld_;
}

void Replay::SetFolders(const std::string& replayFolder, const std::string& saveFolder) {
  replayFolder_ = replayFolder;
  saveFolder_ = saveFolder;
  recordName_ = ReplayPath("replay.dat");
}

std::string Replay::ReplayPath(const char* name) const {
  return JoinPath(replayFolder_, name);
}

std::string Replay::SavePath(const char* name) const {
  return JoinPath(saveFolder_, name);
}

void Replay::SetPlaybackName(const std::string& path) {
  playbackName_ = path;
  // With cut still set, OpenPlaybackFile would take tblock.dat in place of the chosen name.
  cut = false;
  cutPending = false;
}

// ---- recording ----------------------------------------------------------------------------------

bool Replay::OpenRecordLog() {
  CloseRecordLog();
  if (recordName_.empty()) recordName_ = ReplayPath("replay.dat");
  // Mode r+b keeps the blocks already recorded and fails when there is no file; w+b below then
  // creates one. With newFile set this is passed over, so the old recording is emptied.
  if (!newFile) record_ = std::fopen(recordName_.c_str(), "r+b");
  if (record_ == nullptr) {
    record_ = std::fopen(recordName_.c_str(), "w+b");
    if (record_ == nullptr) return false;
    // An emptied file holds no session header, whatever an earlier session wrote.
    headerWritten = false;
  }
  if (std::fseek(record_, 0, SEEK_END) != 0) {
    CloseRecordLog();
    return false;
  }
  return true;
}

// Closes without writing the block's counts: FinishBlock has to run first if they are to be kept.
void Replay::CloseRecordLog() {
  if (record_ != nullptr) std::fclose(record_);
  record_ = nullptr;
  // -1 means that no block is open, which makes WriteFrame and FinishBlock refuse.
  recordCounts_ = -1;
}

bool Replay::WriteSessionHeader() {
  // One header serves the whole file; a recording appended later adds just its blocks.
  if (headerWritten) return true;
  if (record_ == nullptr) return false;
  header = replay::SessionHeader{};
  header.gameMode = world_->GameMode();
  world_->CaptureHeader(header);
  if (header.gameMode == 4 || header.gameMode == 5) {
    // The campaign save the flight panel wrote before the mission.
    if (!replay::ReadWholeFile(SavePath("dreplay.dat"), header.campaignState,
                               replay::MAX_CAMPAIGN_STATE))
      return false;
  }
  ByteOut out;
  if (!replay::WriteSessionHeader(header, out)) return false;
  replay::WriteSessionTrailer(header, out);
  if (std::fwrite(out.bytes.data(), 1, out.Size(), record_) != out.Size()) return false;
  // Set after the complete write, so that a failed attempt does not pass for a header.
  headerWritten = true;
  return true;
}

// Appends the world's present state as a new block and makes it the one that WriteFrame adds to.
bool Replay::WriteBlock() {
  if (record_ == nullptr) return false;
  BlockData block;
  world_->CaptureBlock(block);
  for (SLong k = 0; k < replay::TRAIL_HISTORY_POINTS; ++k) {
    // The ring is written out oldest first: with five points and trailAt 3 the order is 3, 4, 0,
    // 1, 2. ReadBlockAt relies on this when it sets trailAt to 0.
    block.trailHistory[static_cast<size_t>(k)] =
        trailHistory[static_cast<size_t>((trailAt + k) % replay::TRAIL_HISTORY_POINTS)];
  }
  // The number of frames is not known yet: zeros hold the place until PatchCounts writes over
  // them.
  block.counts = FrameCounts{};
  ByteOut& out = blockOut_;
  out.bytes.clear();
  replay::WriteBlock(block, world_->Items(), out);
  if (std::fseek(record_, 0, SEEK_END) != 0) return false;
  const long start = std::ftell(record_);
  if (start < 0) return false;
  if (std::fwrite(out.bytes.data(), 1, out.Size(), record_) != out.Size()) return false;
  if (std::fflush(record_) != 0) return false;
  // countsOffset is counted from the block's start, so the start is added to get the place in the
  // file.
  recordCounts_ = start + static_cast<long>(block.countsOffset);
  frameCount = 0;
  blockFull = false;
  return true;
}

namespace {

// Writes count, first and last over the block's placeholder, 16 bits each with the low byte first:
// 300 becomes the bytes 44 and 1.
bool PatchCounts(std::FILE* f, long at, const FrameCounts& c) {
  if (f == nullptr || at < 0) return false;
  const UByte bytes[6] = {static_cast<UByte>(c.count & 0xff), static_cast<UByte>(c.count >> 8),
                          static_cast<UByte>(c.first & 0xff), static_cast<UByte>(c.first >> 8),
                          static_cast<UByte>(c.last & 0xff),  static_cast<UByte>(c.last >> 8)};
  if (std::fseek(f, at, SEEK_SET) != 0) return false;
  const bool ok = std::fwrite(bytes, 1, 6, f) == 6;
  // The return to the end comes first and runs even after a failed write, because WriteFrame
  // appends wherever the file stands.
  return std::fseek(f, 0, SEEK_END) == 0 && std::fflush(f) == 0 && ok;
}

}  // namespace

bool Replay::WriteFrame() {
  if (record_ == nullptr || recordCounts_ < 0) return false;
  UByte frame[FRAME_BYTES];
  world_->EncodeFrame(frame, true);
  if (std::fwrite(frame, 1, FRAME_BYTES, record_) != FRAME_BYTES) return false;
  ++frameCount;
  StoreTrailPoint();
  // A full block gets its counts here, and blockFull has AfterFrame open the next one; the
  // recording itself goes on.
  if (frameCount >= replay::MAX_BLOCK_FRAMES) {
    if (!PatchCounts(record_, recordCounts_, replay::FinishedCounts(replay::MAX_BLOCK_FRAMES)))
      return false;
    blockFull = true;
  }
  return true;
}

// Runs while nothing is recorded or played. The frame is thrown away, but the trail ring keeps
// moving, so a recording started later has its points.
void Replay::EncodeFrame() {
  UByte frame[FRAME_BYTES];
  world_->EncodeFrame(frame, false);
  StoreTrailPoint();
}

// Can run twice on one block, as RestartRecording does: the same numbers go to the same place.
void Replay::FinishBlock() {
  if (record_ == nullptr || recordCounts_ < 0) return;
  const SLong n = std::clamp<SLong>(frameCount, 0, replay::MAX_BLOCK_FRAMES);
  PatchCounts(record_, recordCounts_, replay::FinishedCounts(static_cast<UWord>(n)));
}

void Replay::RecordToggle() {
  if (recording) {
    StopRecording(true);
  } else if (world_->RecordingAllowed()) {
    // Just a request: AfterFrame starts the recording once a frame is over and no playback runs.
    startRequest = true;
  }
}

void Replay::ResetRecorder() {
  if (playback || world_->Multiplayer()) return;
  // These flags make the next recording empty the file and begin it with a new session header.
  newRecording = true;
  headerWritten = false;
  newFile = true;
  if (recording) {
    world_->FlushEvents();
    recording = false;
    CloseRecordLog();
  }
}

bool Replay::StartRecording() {
  // Cleared before the attempt, so that a failure is not tried again after each frame.
  startRequest = false;
  if (!OpenRecordLog()) return false;
  if (!WriteSessionHeader() || !WriteBlock()) {
    CloseRecordLog();
    return false;
  }
  recording = true;
  newRecording = false;
  // From now on a new recording adds its blocks to this file, until ResetRecorder asks for an
  // empty one.
  newFile = false;
  return true;
}

void Replay::StopRecording(bool flush) {
  if (!recording) return;
  if (flush) world_->FlushEvents();
  FinishBlock();
  recording = false;
  CloseRecordLog();
}

// Ends the block and asks for another. StartRecording left newFile false, so the new block follows
// in the same file.
void Replay::RestartRecording() {
  FinishBlock();
  StopRecording(true);
  startRequest = true;
}

void Replay::AutoRecordEvent(bool autoRecordOn, bool longCountdown, SLong frameTimeCs) {
  if (!autoRecordOn || playback || world_->Multiplayer() || !world_->RecordingAllowed()) return;
  // Frames per second from a frame time in hundredths: 4 gives 25, so the countdown below is 1500
  // frames when long and 250 when short.
  const SLong perSecond = 100 / std::max<SLong>(frameTimeCs, 1);
  if (recording) {
    // A later event keeps an automatic recording going for at least 10 seconds more.
    if (autoCountdown > 0) autoCountdown = std::max(autoCountdown, perSecond * 10);
    return;
  }
  startRequest = true;
  autoCountdown = perSecond * (longCountdown ? 60 : 10);
}

void Replay::AutoRecordTick() {
  if (!recording || autoCountdown <= 0) return;
  // The countdown is in frames, one off for each recorded frame; reaching 0 ends the recording.
  if (--autoCountdown == 0) StopRecording(true);
}

// Acceleration ends a running recording; its end asks for a new one if suspended was set here.
void Replay::TimeAcceleration(bool on, bool autoRecordOn, bool option17) {
  if (on) {
    if (!recording) return;
    StopRecording(true);
    // In this case nothing resumes by itself: the next call of AutoRecordEvent asks for a
    // recording again.
    if (autoRecordOn && !option17) {
      autoCountdown = 0;
      suspended = false;
    } else {
      suspended = true;
    }
    return;
  }
  if (!suspended) return;
  suspended = false;
  if (world_->RecordingAllowed()) startRequest = true;
}

// While recording, option17 turns the toggle from a stop into a restart. While idle, the toggle
// starts a recording under option17 alone.
void Replay::HandleToggleRequest(bool option17) {
  if (!toggleRequest) return;
  toggleRequest = false;
  if (recording) {
    if (option17 && world_->RecordingAllowed()) {
      RestartRecording();
    } else {
      StopRecording(true);
    }
  } else if (!playback && option17 && world_->RecordingAllowed()) {
    startRequest = true;
  }
}

void Replay::FillTrailHistory() {
  // Oldest first, k = 4 down to 1; the ring's fifth (and oldest) slot repeats the first.
  constexpr SLong kBack[replay::TRAIL_HISTORY_POINTS] = {4, 3, 2, 1, 4};
  for (SLong i = 0; i < replay::TRAIL_HISTORY_POINTS; ++i) {
    trailHistory[static_cast<size_t>(i)] = world_->GhostPositionBack(kBack[i]);
  }
  // The repeated slot is the next one written: after one StoreTrailPoint the ring, read from index
  // 0, holds the points 4, 3, 2 and 1 back and then the newest.
  trailAt = replay::TRAIL_HISTORY_POINTS - 1;
}

void Replay::StoreTrailPoint() {
  trailHistory[static_cast<size_t>(trailAt)] = world_->GhostPosition();
  trailAt = (trailAt + 1) % replay::TRAIL_HISTORY_POINTS;
}

// ---- playback -----------------------------------------------------------------------------------

bool Replay::OpenPlaybackFile() {
  loaded = false;
  std::string name = playbackName_;
  // A cut just made takes precedence over the chosen name.
  if (cut) name = ReplayPath("tblock.dat");
  if (name.empty()) name = ReplayPath("replay.dat");
  playbackName_ = name;
  in_ = ByteIn();
  if (!map_.Open(name)) return false;
  in_ = ByteIn(map_.Data(), map_.Size());
  end_ = map_.Size();
  // Provisional, until OpenPlaybackLog knows the blocks. A cut keeps the marks WriteCut gave it.
  if (!cut) marks[1].position = end_;
  return true;
}

void Replay::ClosePlayback() {
  // The reader works on the mapped bytes, so it is let go before the mapping closes.
  in_ = ByteIn();
  map_.Close();
  blocks.clear();
  section3d.clear();
  sectionLand.clear();
  sectionsPending = false;
  loaded = false;
  // The flag pairs each restore with one snapshot, so closing twice does not restore twice.
  if (prefsSaved_) {
    world_->RestorePrefs();
    prefsSaved_ = false;
  }
}

// The common way out of a failed start or jump: closing also gives the player's preferences back.
void Replay::ReadFailed() {
  world_->ShowText(TEXT_COULD_NOT_LOAD);
  playback = false;
  ClosePlayback();
}

bool Replay::OpenPlaybackLog() {
  loaded = false;
  // A jump or step asked for in the last session is not carried into this file.
  state = 0;
  skipCount = 0;
  skipping = false;
  pauseRequest = 0;
  // A file that is still mapped is used again from its start; to switch files, ClosePlayback must
  // come first.
  if (!map_.IsOpen() && !OpenPlaybackFile()) {
    ReadFailed();
    return false;
  }
  in_.Seek(0);
  if (!replay::ReadSessionHeader(in_, header)) {
    ReadFailed();
    return false;
  }
  // The campaign state goes back to the file that WriteSessionHeader took it from, before the
  // header is applied.
  if (header.gameMode == 4 || header.gameMode == 5) {
    if (!replay::WriteFileReplacing(SavePath("dreplay.dat"), header.campaignState.data(),
                                    header.campaignState.size())) {
      ReadFailed();
      return false;
    }
  }
  if (!world_->ApplyHeader(header)) {
    ReadFailed();
    return false;
  }
  // WriteCut counts the offsets of a cut's blocks from here.
  headerEnd_ = firstBlock_ = in_.Position();
  // The blocks bring the recording's preferences; the player's own come back when it ends.
  if (!prefsSaved_) {
    world_->SnapshotPrefs();
    prefsSaved_ = true;
  }
  blocks.clear();
  SLong total = 0;
  // A first pass over the file lists the blocks and steps over their frames, so that jumps can
  // seek straight to a block.
  while (in_.Left() > 0) {
    BlockData block;
    const size_t start = in_.Position();
    if (!replay::ReadBlock(in_, block, world_->Items(), world_->TypeCount(), true)) break;
    world_->ApplyBlock(block, true);
    ReplayBlockEntry e;
    e.start = start;
    // The length covers the block's state alone; its frames begin at start + length.
    e.length = block.framesOffset;
    e.counts = block.counts;
    e.countsOffset = block.countsOffset;
    blocks.push_back(e);
    if (block.counts.count > 0) total += block.counts.last - block.counts.first;
    // A cut's last block stops after its last frame.
    in_.Skip(std::min(in_.Left(), static_cast<size_t>(block.counts.count) * FRAME_BYTES));
  }
  // Anything after the last good block is left unread; a file without one cannot play.
  if (blocks.empty()) {
    ReadFailed();
    return false;
  }
  totalFrames = std::max<SLong>(total, 1);
  if (!cut) {
    marks[0] = StartMark();
    marks[1] = EndMark();
  }
  // The pass above left the reader behind the last block, so the first one is read again for
  // playing.
  if (!ReadBlockAt(0)) {
    ReadFailed();
    return false;
  }
  CalcProgress();
  loaded = true;
  playback = true;
  paused = false;
  atEnd = false;
  if (cut && cutPending) RestorePosition();
  return true;
}

// Makes a block current, with its world state, counts and trail, and leaves the reader at its
// first stored frame. Since the state belongs to frame 0, a cut block whose first is 200 also asks
// for 200 frames to be run. That request replaces an earlier one, so callers with a target of
// their own call SetState1 afterwards.
bool Replay::ReadBlockAt(SLong index, bool apply) {
  if (index < 0 || index >= static_cast<SLong>(blocks.size())) return false;
  const size_t keep = in_.Position();
  in_.Seek(blocks[static_cast<size_t>(index)].start);
  BlockData block;
  if (!replay::ReadBlock(in_, block, world_->Items(), world_->TypeCount(), false)) {
    // A failed read puts the reader back, so the current block can play on.
    in_.Seek(keep);
    return false;
  }
  world_->ApplyBlock(block, false);
  if (apply) {
    // The sections are set aside until ApplyPendingSections hands them to the world.
    section3d = std::move(block.section3d);
    sectionLand = std::move(block.sectionLand);
    sectionsPending = true;
  }
  trailHistory = block.trailHistory;
  trailAt = 0;
  playerClass_ = block.playerClass;
  currentBlock = index;
  frameCount = 0;
  counts = block.counts;
  blockEnd = false;
  atEnd = false;
  // A cut starts its first block part-way in.
  if (counts.first != 0) SetState1(counts.first);
  return true;
}

// False at the last block leaves the current one as it was.
bool Replay::ReadNextBlock(bool apply) {
  const SLong next = currentBlock + 1;
  if (next < static_cast<SLong>(blocks.size())) return ReadBlockAt(next, apply);
  return false;
}

bool Replay::ReadFrame() {
  // Empty blocks (a recording stopped at once) are passed over.
  while (counts.count == 0) {
    if (!ReadNextBlock(false)) {
      paused = atEnd = true;
      return false;
    }
  }
  // frameCount is the number of the next frame and last is inclusive: with last 499, frame 499 is
  // still read and 500 is not.
  if (frameCount > counts.last) {
    paused = atEnd = true;
    return false;
  }
  UByte frame[FRAME_BYTES];
  if (!in_.Read(frame, FRAME_BYTES)) {
    // Past the end of the mapped file: pause at the end.
    paused = atEnd = true;
    return false;
  }
  world_->DecodeFrame(frame);
  playerClass_ = world_->PlayerClassStep(playerClass_);
  ++frameCount;
  StoreTrailPoint();
  // Just a flag: AfterFrame changes the block once this frame has been dealt with.
  if (frameCount > counts.last) blockEnd = true;
  return true;
}

// Asks ReplayMoveCycle for a batch of frames, counted from where the reader stands.
void Replay::SetState1(SLong frames) {
  state = 1;
  skipCount = std::max<SLong>(frames, 0);
}

void Replay::RestartPlayback() {
  // Cleared before the read, because a cut's first block may set a skip of its own.
  state = 0;
  skipCount = 0;
  if (!ReadBlockAt(0)) {
    ReadFailed();
    return;
  }
  world_->RefreshView();
}

// Goes back one frame by reading a block's start again and returning how many frames to run from
// there. At frame 120 that is 119 in the same block; at the start of a block that follows one of
// 500 frames it is 499 in that earlier block.
SLong Replay::StepBack() {
  SLong target = 0;
  if (frameCount > static_cast<SLong>(counts.first)) {
    target = frameCount - 1;
  } else if (currentBlock > 0) {
    target = FramesIn(blocks[static_cast<size_t>(currentBlock - 1)]) - 1;
  } else {
    return 0;
  }
  // The target is worked out before this call, which resets frameCount.
  BackOneBlock(true);
  return std::max<SLong>(target, 0);
}

void Replay::BackOneBlock(bool stepping) {
  SLong target = currentBlock;
  // Near its start a block gives way to the one before. By the button, once the view has ticked,
  // frame 99 leads to the previous block and frame 100 to the start of this one; a step does so at
  // frame 0 alone.
  if (currentBlock > 0 &&
      (frameCount == 0 || (!stepping && frameCount < 100 && world_->ViewTicked())))
    --target;
  if (!ReadBlockAt(target)) {
    RestartPlayback();
    return;
  }
  if (!stepping) world_->RefreshView();
}

bool Replay::ForwardOneBlock() {
  if (!ReadNextBlock(true)) {
    GoToEnd();
    return false;
  }
  world_->RefreshView();
  return true;
}

void Replay::GoToEnd() {
  paused = true;
  world_->SetPaused(true);
  const auto last = static_cast<SLong>(blocks.size()) - 1;
  if (last < 0 || !ReadBlockAt(last)) return;
  // The end is reached by running the last block's frames from its start; ReplayMoveCycle lets
  // such a batch through although playback is paused.
  SetState1(FramesIn(blocks[static_cast<size_t>(last)]));
}

// Puts block and frame on one scale, so that places can be compared: after blocks of 500 and 300
// frames, frame 20 of block 2 is 820.
SLong Replay::AbsoluteFrame(SLong block, SLong frame) const {
  SLong n = 0;
  const SLong upTo = std::min<SLong>(block, static_cast<SLong>(blocks.size()));
  for (SLong i = 0; i < upTo; ++i) n += FramesIn(blocks[static_cast<size_t>(i)]);
  return n + frame;
}

Mark Replay::StartMark() const {
  if (blocks.empty()) return Mark{};
  const ReplayBlockEntry& e = blocks.front();
  return Mark{0, e.counts.first, e.start + e.length + e.counts.first * FRAME_BYTES};
}

Mark Replay::EndMark() const {
  if (blocks.empty()) return Mark{0, 0, end_};
  const ReplayBlockEntry& e = blocks.back();
  // The frame is one past the last, so a second mark is exclusive; WriteCut takes one off it.
  return Mark{static_cast<SLong>(blocks.size()) - 1, FramesIn(e), end_};
}

Mark Replay::Here() const {
  return Mark{currentBlock, frameCount, in_.Position()};
}

void Replay::JumpToMark1() {
  if (!ReadBlockAt(marks[0].block)) {
    RestartPlayback();
    return;
  }
  // Replaces the skip a cut's first block may have set: the mark's frame is counted from the
  // block's start too.
  SetState1(marks[0].frame);
  world_->RefreshView();
}

void Replay::JumpToMark2() {
  if (!ReadBlockAt(marks[1].block)) {
    RestartPlayback();
    return;
  }
  SetState1(marks[1].frame);
  world_->RefreshView();
}

// Within 50 frames after a mark the jump goes to the stop before it, so that repeated presses move
// on. With marks at 100 and 400, frame 149 leads to the beginning, 150 to 449 to the first mark,
// and 450 to the second.
void Replay::GoToPreviousMark() {
  const SLong here = AbsoluteFrame(currentBlock, frameCount);
  const SLong m1 = AbsoluteFrame(marks[0].block, marks[0].frame);
  const SLong m2 = AbsoluteFrame(marks[1].block, marks[1].frame);
  if (here <= m1 + 1) {
    RestartPlayback();
  } else if (here <= m2) {
    if (here - m1 < 50) {
      RestartPlayback();
    } else {
      JumpToMark1();
    }
  } else if (here - m2 >= 50) {
    JumpToMark2();
  } else {
    JumpToMark1();
  }
}

// With marks at 100 and 400, frame 99 leads to the first, 100 to 399 to the second, and 400 to the
// end.
void Replay::GoToNextMark() {
  const SLong here = AbsoluteFrame(currentBlock, frameCount);
  if (here >= AbsoluteFrame(marks[1].block, marks[1].frame)) {
    GoToEnd();
  } else if (here >= AbsoluteFrame(marks[0].block, marks[0].frame)) {
    JumpToMark2();
  } else {
    JumpToMark1();
  }
}

// Setting the mark where it already stands puts it back to the start. At the very end the call
// changes nothing, since no frame would be left to cut.
void Replay::SetMark1() {
  const Mark here = Here();
  const Mark end = EndMark();
  if (marks[0].block == here.block && marks[0].frame == here.frame) {
    marks[0] = StartMark();
  } else if (!(here.block == end.block && here.frame >= end.frame)) {
    // Passing the second mark sends that one to the end, which keeps the two in order.
    if (AbsoluteFrame(marks[1].block, marks[1].frame) < AbsoluteFrame(here.block, here.frame))
      marks[1] = end;
    marks[0] = here;
  }
  CalcProgress();
}

// The mirror of SetMark1: the same place again puts it back to the end, and the very start is
// refused.
void Replay::SetMark2() {
  const Mark here = Here();
  const Mark start = StartMark();
  if (marks[1].block == here.block && marks[1].frame == here.frame) {
    marks[1] = EndMark();
  } else if (!(here.block == start.block && here.frame <= start.frame)) {
    // A first mark that would now lie behind the second goes back to the start.
    if (AbsoluteFrame(marks[0].block, marks[0].frame) > AbsoluteFrame(here.block, here.frame))
      marks[0] = start;
    marks[1] = here;
  }
  CalcProgress();
}

void Replay::ClearMarks() {
  marks[0] = StartMark();
  marks[1] = EndMark();
  CalcProgress();
}

void Replay::SkipForward(SLong frames) {
  if (blocks.empty()) return;
  // Counted from the current block's start: at frame 450 of 500, a skip of 100 makes 550, which is
  // frame 50 of the next block.
  SLong target = frameCount + std::max<SLong>(frames, 0);
  bool moved = false;
  while (target > FramesIn(blocks.empty() ? ReplayBlockEntry{}
                                          : blocks[static_cast<size_t>(currentBlock)])) {
    target -= FramesIn(blocks[static_cast<size_t>(currentBlock)]);
    if (!ReadNextBlock(true)) {
      GoToEnd();
      return;
    }
    moved = true;
  }
  // In a new block the whole target must be run. In the same block the reader already stands at
  // frameCount, so just the difference is.
  SetState1(moved ? target : target - frameCount);
}

// Frames missing in this block are taken from the ones before: at frame 30, 100 back is -70, and a
// previous block of 500 frames makes that 430. The block is then read again and run up to the
// target.
void Replay::SkipBack(SLong frames) {
  if (blocks.empty()) return;
  SLong target = frameCount - std::max<SLong>(frames, 0);
  SLong block = currentBlock;
  // A cut's first block starts at its first frame: the frames before it are not the cut's.
  while (target < static_cast<SLong>(blocks[static_cast<size_t>(block)].counts.first)) {
    if (block == 0) {
      RestartPlayback();
      return;
    }
    --block;
    target += FramesIn(blocks[static_cast<size_t>(block)]);
  }
  if (!ReadBlockAt(block)) {
    RestartPlayback();
    return;
  }
  SetState1(target);
}

void Replay::RestorePosition() {
  // Cleared first, so the position is restored once for each cut and not at a later reload.
  cutPending = false;
  const SLong block =
      std::clamp<SLong>(cutPosition.block, 0, std::max<SLong>(SLong(blocks.size()) - 1, 0));
  if (!ReadBlockAt(block)) return;
  SetState1(cutPosition.frame);
  world_->SetGameMode(cutGameMode);
}

// Gives a place in the recording as 0 to 255 of its length, leaving out the frames before a cut's
// start.
UByte Replay::ProgressOf(SLong block, SLong frame) const {
  if (blocks.empty()) return 0;
  block = std::clamp<SLong>(block, 0, static_cast<SLong>(blocks.size()) - 1);
  SLong n = 0;
  for (SLong i = 0; i < block; ++i) {
    const FrameCounts& c = blocks[static_cast<size_t>(i)].counts;
    // Gives the frames that play: count 500 with first 0 and last 499 adds 500, and with first 100
    // it adds 400.
    if (c.count > 0) n += 2 * c.count - c.last - c.first - 1;
  }
  n += frame - blocks[static_cast<size_t>(block)].counts.first;
  // The product is taken in 64 bits so that a long recording does not overflow; places outside the
  // range end at 0 or 255.
  const int64_t scaled = static_cast<int64_t>(n) * 255 / std::max<SLong>(totalFrames, 1);
  return static_cast<UByte>(std::clamp<int64_t>(scaled, 0, 255));
}

void Replay::CalcProgress() {
  progress[0] = ProgressOf(currentBlock, frameCount);
  progress[1] = ProgressOf(marks[0].block, marks[0].frame);
  progress[2] = ProgressOf(marks[1].block, marks[1].frame);
}

void Replay::ApplyPendingSections() {
  if (!sectionsPending) return;
  world_->ApplySections(section3d, sectionLand);
  sectionsPending = false;
  // Swapping with an empty vector also frees the memory, which clear would keep.
  std::vector<UByte>().swap(section3d);
  std::vector<UByte>().swap(sectionLand);
}

// ---- per frame ----------------------------------------------------------------------------------

bool Replay::ReplayFrame(bool option17) {
  // Comes before the frame, so that a stop or restart takes effect before anything is written.
  HandleToggleRequest(option17);
  if (recording) {
    if (!WriteFrame()) {
      recording = false;
      CloseRecordLog();
    }
  } else if (playback) {
    // A skip that still has frames to run outlives this frame; the other states end here.
    if (state != 1 || skipCount == 0) state = 0;
    if (!ReadFrame()) return false;
  } else {
    EncodeFrame();
  }
  return true;
}

// Changes blocks between two frames, so that a block's state is captured or applied after the
// frame before it is complete.
bool Replay::AfterFrame() {
  if (recording) {
    if (blockFull) {
      blockFull = false;
      if (!WriteBlock()) {
        recording = false;
        CloseRecordLog();
        return false;
      }
    }
    AutoRecordTick();
  } else if (playback) {
    if (blockEnd) {
      blockEnd = false;
      if (!ReadNextBlock(true)) {
        paused = atEnd = true;
        world_->SetPaused(true);
        return false;
      }
    }
  } else if (startRequest) {
    // The block is captured after this frame, so the first one recorded is the next.
    return StartRecording();
  }
  return true;
}

// Returns how many frames to run in this cycle: 1 in normal play, 0 while paused, or the size of
// the batch a jump or step needs.
SLong Replay::ReplayMoveCycle() {
  if (pauseRequest == 1) {
    paused = true;
    world_->SetPaused(true);
  } else if (pauseRequest == 0xff) {
    paused = false;
    world_->SetPaused(false);
  }
  pauseRequest = 0;
  SLong n = 1;
  // Kept because the cases below may reset state, while the pause test at the end needs the step
  // that was asked for.
  const SLong was = state;
  switch (state) {
    case 1:
    case 6:
    case 7:
      CalcProgress();
      // Until the session is ready the skip stays pending, with its count untouched.
      if (sessionReady) {
        n = skipCount;
        state = 0;
        skipCount = 0;
        // Lets the batch run while paused, until EndMoveCycle takes it back.
        skipping = true;
      }
      break;
    case 4:
      if (!paused) state = 0;
      break;
    case 5:
      if (!paused) {
        paused = true;
        world_->SetPaused(true);
      }
      // The step back has already loaded its block; n is the frames from there to the target.
      n = StepBack();
      // The block read again may ask for its own skip (a cut's first block): the step decides.
      state = 5;
      skipCount = 0;
      skipping = true;
      break;
    default:
      break;
  }
  if (!paused || was == 4 || was == 5 || skipping) return n;
  return 0;
}

void Replay::EndMoveCycle() {
  CalcProgress();
  if (state == 4 || state == 5) state = 0;
  skipping = false;
}

void Replay::ReplayButton(SLong index) {
  switch (index) {
    case 0:
      GoToPreviousMark();
      // The jump has left its count in skipCount; the move cycle serves states 6 and 7 as it does
      // 1.
      state = 6;
      break;
    case 1:
      BackOneBlock(false);
      break;
    case 2:
      state = 5;
      break;
    case 3:
      if (paused) {
        // Resuming where the recording ran out starts it again.
        if (atEnd) RestartPlayback();
        // The pause is changed through a request, which ReplayMoveCycle carries out at the start
        // of its next cycle.
        pauseRequest = 0xff;
      } else {
        pauseRequest = 1;
      }
      break;
    case 4:
      state = 4;
      break;
    case 5:
      ForwardOneBlock();
      break;
    case 6:
      GoToNextMark();
      state = 7;
      break;
    case 7:
      // The view is left when the cut has been written; after a failure the player stays in it.
      if (WriteCut()) world_->LeaveView();
      break;
    case 8:
      ClearMarks();
      break;
    case 9:
      world_->LeaveView();
      break;
    case 10:
      SetMark2();
      break;
    case 11:
      SetMark1();
      break;
    default:
      return;
  }
  // With a batch still to run, the move cycle shows the progress once it reached the place.
  if ((index == 0 || index == 1 || index == 5) && skipCount == 0) CalcProgress();
  // The moves of the bar put the camera where the ghost now is.
  if (index <= 6 && index != 3) cameraPosition = world_->GhostPosition();
}

// ---- files --------------------------------------------------------------------------------------

bool Replay::WriteCut() {
  if (!map_.IsOpen() || blocks.empty()) return false;
  Mark first = marks[0];
  Mark second = marks[1];
  const auto count = static_cast<SLong>(blocks.size());
  if (first.block < 0 || first.block >= count || second.block < 0 || second.block >= count) {
    world_->ShowText(TEXT_COULD_NOT_WRITE_BLOCK);
    return false;
  }
  // A second mark at a block's start ends the cut with the block before.
  if (second.frame == 0 && second.block > first.block) {
    const ReplayBlockEntry& prev = blocks[static_cast<size_t>(second.block - 1)];
    second = Mark{second.block - 1, FramesIn(prev),
                  prev.start + prev.length + static_cast<size_t>(FramesIn(prev)) * FRAME_BYTES};
  }
  const ReplayBlockEntry& a = blocks[static_cast<size_t>(first.block)];
  const ReplayBlockEntry& b = blocks[static_cast<size_t>(second.block)];
  // The end mark's position is the end of the file, which can lie beyond the last readable block's
  // frames, so the nearer offset is taken.
  second.position = std::min(second.position,
                             b.start + b.length + static_cast<size_t>(second.frame) * FRAME_BYTES);
  // The cut's last frame is the one before the second mark.
  Mark lastFrame = second;
  // A second mark at frame 300 makes 299 the last frame kept.
  lastFrame.frame = second.frame - 1;
  const bool ordered =
      second.block > first.block || (second.block == first.block && second.frame > first.frame);
  const std::string path = ReplayPath("tblock.dat");
  if (!ordered || lastFrame.frame < 0 ||
      !replay::WriteCutFile(path, map_.Data(), map_.Size(), headerEnd_, first, a.start,
                            a.countsOffset, lastFrame, b.start, b.countsOffset)) {
    world_->ShowText(TEXT_COULD_NOT_WRITE_BLOCK);
    return false;
  }
  cut = true;
  cutPending = true;
  // The cut keeps its marks when it is loaded: they must name its own blocks and offsets, which
  // start at the first mark's block right after the session header.
  const auto inCut = [&](size_t position) {
    // With the header ending at 200 and the first block at 5000, offset 6000 in the recording
    // becomes 1200 in the cut.
    return headerEnd_ + (position > a.start ? position - a.start : 0);
  };
  // Blocks are renumbered from the first mark's: marks in blocks 2 and 4 become 0 and 2.
  const Mark cutMarks[2] = {Mark{0, first.frame, inCut(first.position)},
                            Mark{second.block - first.block, second.frame, inCut(second.position)}};
  const Mark here = Here();
  const SLong from = AbsoluteFrame(first.block, first.frame);
  const SLong to = AbsoluteFrame(second.block, second.frame);
  const SLong at = AbsoluteFrame(here.block, here.frame);
  // Outside the marks the cut plays from its start.
  cutPosition = (at >= from && at <= to) ? Mark{here.block - first.block, here.frame, 0}
                                         : Mark{0, first.frame, 0};
  cutGameMode = world_->GameMode();
  // From here the marks name the cut's blocks while the list still holds the recording's, so close
  // the playback and open the cut before jumping to a mark.
  marks[0] = cutMarks[0];
  marks[1] = cutMarks[1];
  return true;
}

bool Replay::SaveReplayAs(const std::string& name) {
  // A bare name from the panel is saved beside the recordings.
  const std::string path = ReplayPath(name.c_str());
  const std::string source = cut ? ReplayPath("tblock.dat") : ReplayPath("replay.dat");
  if (!cut) playbackName_ = source;
  std::vector<UByte> bytes;
  // Tried first so that a missing recording gets its own message, apart from a failed copy.
  std::FILE* probe = std::fopen(source.c_str(), "rb");
  if (probe == nullptr) {
    world_->ShowText(TEXT_NO_REPLAY_FILE);
    return false;
  }
  std::fclose(probe);
  if (!replay::ReadWholeFile(source, bytes, SIZE_MAX) ||
      !replay::WriteFileReplacing(path, bytes.data(), bytes.size())) {
    world_->ShowText(TEXT_COULD_NOT_SAVE);
    return false;
  }
  world_->ShowText(TEXT_OK);
  return true;
}

bool Replay::SaveBackup() {
  return world_->SaveGame(SavePath("rbackup.dat"));
}

bool Replay::RestoreBackup() {
  const SLong mode = world_->GameMode();
  // Outside these two modes no saved game is loaded, and that counts as success.
  if (mode != 4 && mode != 5) return true;
  return world_->LoadSavedGame(SavePath("rbackup.dat"));
}

namespace replay {
void ResetForTests() {
  _Replay.CloseRecordLog();
  _Replay.ClosePlayback();
  // Destroyed and made again in the same place, so references to _Replay stay good.
  _Replay.~Replay();
  new (&_Replay) Replay();
}
}  // namespace replay
