/*
 * Moves an instance one frame: records, replays or exchanges the frame's data first, then runs the
 * world tick, then advances the clock. Multiplayer leaves early through its own branch and never
 * touches the recording code. In single player the data step can end the frame before the world
 * moves, and block reads, block writes and a requested recording start wait until it has moved.
 */
#include "sim/host/frame_loop.h"

#include "core/math_lib.h"
#include "render/multi_skin.h"
#include "sim/host/instance_3d.h"
#include "sim/common/sim_shared.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

double DayTime = 0.0;

namespace {

using sim_shared::kOptionRecord;

bool SeenIsAerobatic() {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  return seen != nullptr && seen->classtype != nullptr && seen->classtype->AerobaticClass() != 0;
}

void StopRecording() {
  const NetHooks& net = GetNetHooks();
  net.setRecording(false);
  net.closeRecordLog();
}

// The end of a playback, or a block it cannot read: the world waits in the replay's pause menu.
void PlaybackRanOut() {
  GetNetHooks().setMenuFlag(true);
  GetViewsHooks().showReplayPauseMenu();
}

void TakeRecordToggle() {
  const NetHooks& net = GetNetHooks();
  // The toggle acts on the current option. While recording, option off stops it, and option on
  // restarts it for an aerobatic seen aircraft. Otherwise it leaves a request that AfterWorldMoved
  // carries out.
  if (!net.takeRecordToggle()) return;
  const bool recordOption = GetCampaignHooks().optionBit(kOptionRecord);
  if (net.isRecording()) {
    if (!recordOption) {
      net.stopRecording(1);
    } else if (SeenIsAerobatic()) {
      net.restartRecording();
    }
  } else if (!net.isPlayback() && recordOption && SeenIsAerobatic()) {
    net.setStartRecordRequest();
  }
}

// The frame's record; false when a playback has run out of records.
bool FrameRecord() {
  const NetHooks& net = GetNetHooks();
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (net.isRecording()) {
    // A failed write ends the recording but not the flight: the world still moves this frame.
    if (!net.writeFrame(ghost)) StopRecording();
  } else if (net.isPlayback()) {
    net.clearMarks();
    if (!net.readFrame(ghost)) {
      PlaybackRanOut();
      return false;
    }
  } else {
    net.encodeFrame(ghost);
  }
  return true;
}

void AfterWorldMoved() {
  const NetHooks& net = GetNetHooks();
  if (net.isRecording()) {
    if (net.takeWriteBlock() && !net.writeBlock()) StopRecording();
  } else if (net.isPlayback()) {
    // Unlike a failed frame read, this comes after the world has moved, so the menu opens with the
    // step complete.
    if (net.takeReadBlock() && !net.readBlock()) PlaybackRanOut();
  } else if (net.takeStartRecordRequest()) {
    if (net.beginRecording()) {
      net.setRecording(true);
      net.clearNewRecording();
      net.resetPacketBuffers();
    }
    // Whether or not the recording started.
    const SLong event = net.takeSpecialEvent();
    // A negative event means there is none to queue.
    if (event >= 0) net.queueSpecialEvent(1, event);
    if (net.takeExtraEventFlag()) net.queueExtra209();
  }
}

void MoveInstanceWorld(Inst3d& instance, World* world, SLong clock) {
  // MoveFrame takes just the clock and the world, so the instance's acceleration and live list go
  // through World_Tick and must be set before it runs.
  World_Tick.accelerated = instance.IsAccelerated();
  World_Tick.liveList = instance.livelist;
  Math_Lib.SyncRandomDraws();
  MoveFrame(clock, world);
}

}  // namespace

namespace frame_loop {
void PublishTimeOfDay(SLong clock) {
  // A multiplayer clock runs on past midnight; the skins see the time of that day.
  g_skinVariables.timeofday = clock > kCentisecondsPerDay ? clock - kCentisecondsPerDay : clock;
}
}  // namespace frame_loop

void WinMoveFrame(Inst3d& instance, World* world) {
  const NetHooks& net = GetNetHooks();
  const SLong clock = instance.clock.load();

  if (net.isMultiplayer()) {
    Math_Lib.SyncRandomDraws();
    net.frameExchange();
    // A stop seen during the exchange ends the step with the world and clock unmoved and no packet
    // sent.
    if (net.isStopped()) return;
    MoveInstanceWorld(instance, world, clock);
    instance.clock.store(clock + FrameTime());
    frame_loop::PublishTimeOfDay(clock + FrameTime());
    net.makeAndSendPacket();
    return;
  }

  Math_Lib.SyncRandomDraws();
  TakeRecordToggle();
  // With no record left to play, the clock stays where it is.
  if (!FrameRecord()) return;
  MoveInstanceWorld(instance, world, clock);
  SLong next = clock + FrameTime();
  // 8639998 plus a step of 5 is 8640003 and becomes 3; exactly 8640000 is kept.
  if (next > kCentisecondsPerDay) next -= kCentisecondsPerDay;
  instance.clock.store(next);
  frame_loop::PublishTimeOfDay(next);
  DayTime = next;
  AfterWorldMoved();
}

namespace frame_loop {
void ResetForTests() {
  DayTime = 0.0;
}
}  // namespace frame_loop
