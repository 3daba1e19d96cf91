// Common3d::AnimateItem: the animation that is not simulated but advanced as an item is drawn.

#include "engine3d/animate_item.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/angles.h"
#include "engine3d/draw_list.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_interp.h"
#include "flight/anim_binding.h"
#include "flight/weather.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/generated_objects.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"

namespace animate_item {

namespace {

// Animation types.
constexpr SWord AT_AIRCRAFT = 1;
constexpr SWord AT_TARGET_MARK = 3;
constexpr SWord AT_COCKPIT = 4;
constexpr SWord AT_WINDSOCK = 6;
constexpr SWord AT_TURNING = 7;
constexpr SWord AT_FIRE = 8;
constexpr SWord AT_GUN_POSE = 9;
constexpr SWord AT_SMOKE_SOURCE = 11;
constexpr SWord AT_PERSON = 12;
constexpr SWord AT_TRAIL_ITEM = 20;
constexpr SWord AT_RANDOM_LAUNCHER = 22;

// The aircraft block.
constexpr SLong AC_ROTOR2_ON = 119;
// Rotor 2 comes before rotor 1 in the block: flag 119 drives byte 124 and flag 120 drives byte
// 125.
constexpr SLong AC_ROTOR1_ON = 120;
constexpr SLong AC_ROTOR3_ON = 122;
constexpr SLong AC_ROTOR2 = 124;
constexpr SLong AC_ROTOR1 = 125;
constexpr SLong AC_ROTOR3 = 126;
constexpr SLong AC_FLASHES = 141;
constexpr SLong AC_FIRING = 143;
constexpr UByte FLASH_GUN = 0x04;
constexpr UByte FLASH_CANNON = 0x40;
constexpr SLong ROTOR_STEP_CAP = 160;

// The cockpit block.
constexpr SLong CP_HOURS = 159;
constexpr SLong CP_MINUTES = 160;
constexpr SLong CP_SECONDS = 161;

// Windsock: the strength word.
constexpr SLong WS_STRENGTH = 4;

// People.
constexpr SLong BL_STATE = 1;
constexpr SLong BL_EFFECT_FLAGS = 14;
constexpr SLong BL_SHOWN_FRAME = 15;
constexpr SLong BL_FRAME = 18;
constexpr SLong BL_RUNNING = 19;
constexpr SLong BL_WORD20 = 20;
constexpr SLong BL_SEQUENCE = 22;

// Random launcher.
constexpr SLong RL_ON = 1;
constexpr SLong RL_COUNTDOWN = 2;
constexpr SLong RL_SHAPE = 4;
constexpr SLong RL_RANGE = 50000;
constexpr UWord RL_CHANCE = 64000;
constexpr SWord RL_RESTART = 30000;
constexpr SLong RL_SAMPLE = 29642;
constexpr UByte RL_MOVECODE = 8;

// Smoke source.
constexpr UWord SS_SOUND_CHANCE = 65000;
constexpr SLong SS_SAMPLE = 29635;

// Smoke column.
constexpr SLong SC_HANDLE = 1;
constexpr SLong SC_NEAR = 40000;
constexpr SLong SC_NEAREST = 16;
constexpr SLong SC_LONGEST = 150;
constexpr SLong SC_COUNT = 3;
constexpr SLong SC_MARK_INTENSITY = 255;

constexpr SLong SAMPLE_VOLUME = 128;

FrameContext frameContext;
TrailCalls trailCalls;
// Below zero it is off. From zero up it runs down by the frame time, and once used up it stays at
// zero, with cockpit byte 246 set, until it is written again through CockpitCountdown. From 5 with
// frames of 3 it goes to 2, then to -1, which is put back to 0.
SWord cockpitCountdown = -1;

// The animation's own generator: a 32-bit linear congruential one, so that drawing never moves
// the shared generator that every machine's ticks keep in step.
constexpr ULong ANIM_RANDOM_SEED = 0x6C078965u;
ULong animRandomState = ANIM_RANDOM_SEED;

std::mutex queueLock;  // taken last: nothing is taken under it
std::vector<QueuedLaunch> queue;

void Queue(const QueuedLaunch& launch) {
  std::lock_guard<std::mutex> guard(queueLock);
  // A full queue drops the request without a word. A missed smoke start is asked for again at the
  // next draw, since the item's handle is still zero.
  if (queue.size() < MAX_QUEUED_LAUNCHES) queue.push_back(launch);
}

// Bounded reads and writes of the drawn object's block.
struct Block {
  // The block is borrowed from the drawn object. Reads outside it give 0 and writes outside it do
  // nothing, so an animation may run on a block shorter than its layout.
  UByte* data;
  SLong size;
  bool Holds(SLong at, SLong width) const {
    // With width <= size tested first, size - width cannot be negative, and no sum at + width is
    // formed that could overflow.
    return data != nullptr && at >= 0 && width <= size && at <= size - width;
  }
  UByte Byte(SLong at) const { return Holds(at, 1) ? data[at] : 0; }
  void SetByte(SLong at, UByte v) {
    if (Holds(at, 1)) data[at] = v;
  }
  UWord Word(SLong at) const {
    return Holds(at, 2) ? static_cast<UWord>(data[at] | (data[at + 1] << 8)) : 0;
  }
  void SetWord(SLong at, UWord v) {
    if (!Holds(at, 2)) return;
    data[at] = static_cast<UByte>(v);
    data[at + 1] = static_cast<UByte>(v >> 8);
  }
  void SetLong(SLong at, ULong v) {
    SetWord(at, static_cast<UWord>(v));
    SetWord(at + 2, static_cast<UWord>(v >> 16));
  }
};

AirStruc* AircraftOf(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

bool EngineRunning(const Model& model, int engine) {
  return model.EngineSpeeds[static_cast<size_t>(engine - 1)] > 0.0f;
}

// The rotor speed the propellers turn by: revolutions per centisecond of the first engine that
// runs, scaled so that an idling engine already turns the blades faster than the eye follows.
float EngineSpeed(const Model& model) {
  // The faster engine sets the pace for all the rotors: 3000 and 2400 rpm give 3000 / 6000 = 0.5.
  const float rpm = std::max(model.EngineSpeeds[0], model.EngineSpeeds[1]);
  return rpm / 6000.0f;
}

// Toggles a flash bit while its firing bit is set, clears it otherwise.
UByte Flash(UByte flashes, UByte bit, bool firing) {
  return firing ? static_cast<UByte>(flashes ^ bit) : static_cast<UByte>(flashes & ~bit);
}

// A rotor turns when its flag byte is set or its engine runs, but the step comes from the model
// alone: without a model, or with both engines stopped, it is 0 and the bytes keep their values.
// Positions wrap as bytes, so 10 less a step of 20 becomes 246.
void RotorsAndFlashes(Block& b, item* it) {
  AirStruc* ac = AircraftOf(it);
  if (ac == nullptr) return;
  SLong step = 0;
  bool engine1 = false, engine2 = false;
  if (ac->fly.pModel != nullptr) {
    Model& model = *ac->fly.pModel;
    UpdateAnimBindings(model, *ac, false);
    engine1 = EngineRunning(model, 1);
    engine2 = EngineRunning(model, 2);
    if (engine1 || engine2) step = RotorStep(EngineSpeed(model), frameContext.frameTime);
  }
  if (b.Byte(AC_ROTOR1_ON) != 0 || engine1) {
    b.SetByte(AC_ROTOR1, static_cast<UByte>(b.Byte(AC_ROTOR1) - step));
  }
  if (b.Byte(AC_ROTOR2_ON) != 0 || engine2) {
    b.SetByte(AC_ROTOR2, static_cast<UByte>(b.Byte(AC_ROTOR2) - step));
  }
  if (b.Byte(AC_ROTOR3_ON) != 0) {
    b.SetByte(AC_ROTOR3, static_cast<UByte>(b.Byte(AC_ROTOR3) - 2 * step));
  }
  UByte flashes = b.Byte(AC_FLASHES);
  // Both flash bits are put out while no time passes or time is accelerated, as a toggle that
  // stopped could leave a flash lit; the other bits of the byte stay.
  if (frameContext.frameTime == 0 || frameContext.accelerated) {
    flashes = static_cast<UByte>(flashes & ~(FLASH_GUN | FLASH_CANNON));
  } else {
    const UByte firing = b.Byte(AC_FIRING);
    flashes = Flash(flashes, FLASH_GUN, (firing & 0x01) != 0);
    flashes = Flash(flashes, FLASH_CANNON, (firing & 0x02) != 0);
  }
  b.SetByte(AC_FLASHES, flashes);
}

void CockpitValues(Block& b, item* it) {
  UByte hours = 0, minutes = 0, seconds = 0;
  CockpitClock(frameContext.instanceClock, hours, minutes, seconds);
  b.SetByte(CP_SECONDS, seconds);
  b.SetByte(CP_MINUTES, minutes);
  b.SetByte(CP_HOURS, hours);
  if (AirStruc* ac = AircraftOf(it)) {
    const UByte lowest = ac->weap.lowestgun;
    b.SetByte(248, lowest > 15 && (lowest < 48 || lowest > 63) ? 1 : 0);
    const UByte b247 = b.Byte(247);
    b.SetByte(247, static_cast<UByte>((b247 & ~0x03) | (lowest > 15 ? 0x02 : 0) |
                                      (ac->weap.flags & 0x01)));
  }
  b.SetByte(245, frameContext.multiplayer ? 1 : 0);
  b.SetWord(206, static_cast<UWord>(-static_cast<SLong>(b.Word(204))));
  if (cockpitCountdown < 0) {
    b.SetByte(246, 0);
  } else {
    cockpitCountdown = static_cast<SWord>(cockpitCountdown - frameContext.frameTime);
    if (cockpitCountdown < 0) {
      cockpitCountdown = 0;
      b.SetByte(246, 1);
    }
  }
  if (b.Byte(148) >= 170) b.SetByte(243, 1);
  // Adding 128 flips the top bit at each call while the flag is up: 0, 128, 0.
  if ((b.Byte(249) & 0x10) != 0) b.SetByte(250, static_cast<UByte>(b.Byte(250) + 128));
  b.SetLong(252, 0xFFFFFFFFu);
  b.SetWord(239, b.Byte(114));
}

void Windsock(Block& b, ThreeDObject& object) {
  SLong x = 0, y = 0, z = 0;
  const Weather& weather = CurrentWeather();
  const float speed = weather.GetWindAtAlt(0, x, y, z);
  if (speed != 0.0f) {
    // 182.04 is about 65536 / 360, so 90 degrees give 16383. The step through SLong matters
    // because a float beyond the target's range has no defined conversion, while an integer wraps
    // to 16 bits.
    object.heading = static_cast<UWord>(static_cast<SLong>(weather.lowWindDirection * 182.04f));
    const double strength = static_cast<double>(speed) * 0.00255;
    b.SetLong(WS_STRENGTH, static_cast<ULong>(std::min(strength, 255.0)));
  } else {
    b.SetLong(WS_STRENGTH, 0);
  }
  // A campaign value of 0 or more replaces the weather's result, so this must come last. With bit
  // 7 set the heading is 0 and the low seven bits, doubled, are the strength; otherwise the value
  // is a heading in 128ths of a circle at full strength, as 32 << 9 = 16384, a quarter turn.
  const SLong c = GetCampaignHooks().windsockOverride();
  if (c >= 0) {
    if ((c & 0x80) != 0) {
      object.heading = 0;
      b.SetLong(WS_STRENGTH, static_cast<ULong>((c & 0x7F) * 2));
    } else {
      object.heading = static_cast<UWord>(c << 9);
      b.SetLong(WS_STRENGTH, 255);
    }
  }
  object.kind = ThreeDObject::KIND_ROTATED;
}

// The burning step works on a temporary record; word 1 of the block carries its countdown from one
// draw to the next and must be written back.
void FireCrackle(Block& b, item* it) {
  if (it == nullptr) return;
  BurningRecord record;
  record.it = it;
  record.countdown = static_cast<SWord>(b.Word(1));
  BurningObjectStep(record);
  b.SetWord(1, static_cast<UWord>(record.countdown));
}

void GunPose(Block& b, const ShapeHeader& header, item* it) {
  if (!frameContext.ticking || it == nullptr) return;
  if (((b.Byte(0) >> 4) & 3) != 0) return;    // not intact
  if (((header.kind >> 5) & 3) == 3) return;  // a group
  const SLong record = 1;
  // Pitch steps of 2730, about 15 degrees, pick pose 0 to 5: 8192 gives 3, and 32767 gives 12,
  // held to 5. A negative pitch gives a quotient from -12 to 0; those below zero have bit 4 set
  // and become 0.
  const SLong quotient = static_cast<SWord>(b.Word(record + launcher_record::PITCH)) / 2730;
  const SLong pose = (quotient & 0x10) != 0 ? 0 : std::min<SLong>(quotient, 5);
  const SLong at = record + launcher_record::STORE;
  b.SetWord(at, static_cast<UWord>((b.Word(at) & ~0x3FF) | (pose & 0x3FF)));
}

// Only asks for trail work: the handle changes when RunQueuedItemLaunches runs, so several draws
// before that may queue the same request. In state 3 a running trail is released, in the others a
// missing one is started.
void SmokeSource(Block& b, item* it) {
  if (it == nullptr) return;
  const SLong state = (b.Byte(0) >> 4) & 3;
  const SWord handle = static_cast<SWord>(b.Word(1 + launcher_record::HDG));
  QueuedLaunch launch;
  launch.it = it;
  launch.point = it->World;
  if (state != 3) {
    if (Rnd() > SS_SOUND_CHANCE) GetSoundHooks().playItemSample(SS_SAMPLE, it, SAMPLE_VOLUME);
    if (handle == 0) {
      launch.kind = QueuedLaunch::kStartSmoke;
      Queue(launch);
    }
  } else if (handle != 0) {
    launch.kind = QueuedLaunch::kReleaseSmoke;
    Queue(launch);
  }
}

void Person(Block& b, item* it) {
  if (b.Byte(BL_RUNNING) != 0) {
    // Bits 5 to 9 are copied into bits 10 to 14, and bit 15 is cleared: 0x0060 holds 3 there and
    // becomes 0x0C60.
    const UWord sequence = b.Word(BL_SEQUENCE);
    const UWord requested = (sequence >> 5) & 0x1F;
    b.SetWord(BL_SEQUENCE, static_cast<UWord>((sequence & 0x03FF) | (requested << 10)));
    if (b.Byte(BL_FRAME) != b.Byte(BL_SHOWN_FRAME)) {
      b.SetByte(BL_RUNNING, 0);
      b.SetWord(BL_WORD20, 0);
      b.SetByte(BL_STATE, 0);
      b.SetByte(BL_SHOWN_FRAME, b.Byte(BL_FRAME));
    }
  }
  (void)it;
  (void)BL_EFFECT_FLAGS;
}

void RandomLauncher(Block& b, const ShapeHeader& header, item* it, SLong distance) {
  if (!frameContext.ticking || it == nullptr || b.Byte(RL_ON) == 0) return;
  SLong countdown = static_cast<SWord>(b.Word(RL_COUNTDOWN)) - frameContext.frameTime;
  if (countdown > 0) {
    b.SetWord(RL_COUNTDOWN, static_cast<UWord>(countdown));
    return;
  }
  // After a failed roll 0 is stored, so the next ticking draw rolls again; only a launch starts
  // the long wait of RL_RESTART.
  countdown = 0;
  if (distance < RL_RANGE && Rnd() > RL_CHANCE && !header.launchers.empty()) {
    const ShapeLauncher& l =
        header.launchers[static_cast<size_t>(rnd(static_cast<SLong>(header.launchers.size())))];
    QueuedLaunch launch;
    launch.kind = QueuedLaunch::kTransient;
    launch.it = it;
    launch.point = Coords3D{it->World.X + l.x, it->World.Y + l.y, it->World.Z + l.z};
    launch.shape = b.Word(RL_SHAPE);
    launch.code = RL_MOVECODE;
    Queue(launch);
    GetSoundHooks().playItemSample(RL_SAMPLE, it, SAMPLE_VOLUME);
    countdown = RL_RESTART;
  }
  b.SetWord(RL_COUNTDOWN, static_cast<UWord>(countdown));
}

void SmokeColumn(Block& b, const ShapeHeader& header, item* it, SLong distance) {
  if (it == nullptr || header.launchers.empty()) return;
  const ShapeLauncher& l = header.launchers.front();
  if (l.damageByte != 0 && b.Byte(l.damageByte) >= l.damageThreshold) return;
  if (static_cast<SByte>(l.trailRule) < 0) return;
  SWord* countdown =
      trailCalls.smokeColumnCountdown(static_cast<SWord>(b.Word(SC_HANDLE)), it->World);
  if (countdown == nullptr) return;
  const SLong interval = SmokeColumnInterval(distance);
  // The rest is cut to the present interval, so a long wait set from afar does not outlast a close
  // approach: 140 left at an interval of 16 counts as 16.
  const SLong left = std::min<SLong>(*countdown, interval) - frameContext.frameTime;
  if (left > 0) {
    *countdown = static_cast<SWord>(left);
    return;
  }
  *countdown = static_cast<SWord>(interval);
  GetLandscapeHooks().addMarkPoint(it->World, SC_MARK_INTENSITY);
  // The column's count of marks: when it is used up the trail goes (on the move cycle).
  const UWord count = b.Word(SC_COUNT);
  if (count > 0) b.SetWord(SC_COUNT, static_cast<UWord>(count - 1));
  // Count 2 drops to 1 and goes on; at the next mark 1 drops to 0 and the release is queued. A
  // count of 0 stays 0 and asks again at each mark.
  if (count <= 1) {
    QueuedLaunch release;
    release.kind = QueuedLaunch::kReleaseSmoke;
    release.it = it;
    release.point = it->World;
    Queue(release);
  }
}

}  // namespace

FrameContext& Frame() {
  return frameContext;
}

TrailCalls& Trails() {
  return trailCalls;
}

// Beyond 40000 the interval grows by 1 for each 800 of distance: 80000 gives 50 + 16 = 66, and the
// cap of 150 is met at 147200.
SLong SmokeColumnInterval(SLong distance) {
  if (distance < SC_NEAR) return SC_NEAREST;
  const SLong interval = (distance - SC_NEAR) * 100 / 80000 + SC_NEAREST;
  return std::min(interval, SC_LONGEST);
}

// Fixed-point product, in 64 bits so that a long frame cannot overflow it: speed 0.4 is 4000,
// times a frame of 100 is 400000, and >> 13 gives 48. Negative results become 0.
SLong RotorStep(float engineSpeed, SLong frameTime) {
  const SLong speed = static_cast<SLong>(std::lround(engineSpeed * 10000.0f));
  const int64_t step = (static_cast<int64_t>(speed) * frameTime) >> 13;
  return static_cast<SLong>(std::clamp<int64_t>(step, 0, ROTOR_STEP_CAP));
}

// Each hand is a fraction of a turn in 256ths, and the byte cast removes whole turns: 90 seconds
// give 384, stored as 128. The hour hand adds about a twelfth of the minute hand, so 3:30 gives
// minutes 128 and hours 10 + 64 = 74.
void CockpitClock(SLong centiseconds, UByte& hours, UByte& minutes, UByte& seconds) {
  const SLong s = centiseconds / 100;
  seconds = static_cast<UByte>(s * 256 / 60);
  minutes = static_cast<UByte>((s / 60) * 256 / 60);
  hours = static_cast<UByte>(minutes * 213 / 2560 + (s / 3600) * 256 / 12);
}

SWord& CockpitCountdown() {
  return cockpitCountdown;
}

std::vector<QueuedLaunch> QueuedLaunches() {
  std::lock_guard<std::mutex> guard(queueLock);
  return queue;
}

void DropQueuedLaunches() {
  std::lock_guard<std::mutex> guard(queueLock);
  queue.clear();
}

// Queued requests hold bare item pointers that RunQueuedItemLaunches follows, so an item's
// requests must be dropped before the item is freed.
void DropQueuedLaunchesOf(const item* it) {
  std::lock_guard<std::mutex> guard(queueLock);
  std::erase_if(queue, [it](const QueuedLaunch& l) { return l.it == it; });
}

void DropQueuedLaunchesIf(bool (*drop)(const item*)) {
  std::lock_guard<std::mutex> guard(queueLock);
  if (drop == nullptr) {
    queue.clear();
    return;
  }
  // The test runs under the lock, so it must not queue, list or drop launches itself: the mutex is
  // not recursive and would block.
  std::erase_if(queue, [drop](const QueuedLaunch& l) { return drop(l.it); });
}

SLong RunQueuedItemLaunches(World& world) {
  std::vector<QueuedLaunch> launches;
  {
    std::lock_guard<std::mutex> guard(queueLock);
    // Taking the whole list first frees the lock before any launch runs; requests made meanwhile
    // wait for the next call.
    launches.swap(queue);
  }
  SLong ran = 0;
  for (const QueuedLaunch& l : launches) {
    if (l.it == nullptr) continue;
    if (l.it->Status.size == TRANSIENTSIZE && static_cast<TransientItem*>(l.it)->IsDead()) {
      continue;
    }
    switch (l.kind) {
      case QueuedLaunch::kTransient: {
        // The launch takes the item's position: it is moved there for the launch.
        const Coords3D kept = l.it->World;
        l.it->World = l.point;
        LaunchTransient(l.it, l.shape, l.life, l.code);
        l.it->World = kept;
        break;
      }
      case QueuedLaunch::kSmokePuff:
        LaunchSmokePuff(l.it, world, static_cast<ShapeNum>(l.shape), l.point.X, l.point.Y,
                        l.point.Z);
        break;
      case QueuedLaunch::kStartSmoke: {
        UByte* record = launcher_record::Record(*l.it, 0);
        if (record == nullptr) break;
        const SWord handle = static_cast<SWord>(record[0] | (record[1] << 8));
        // Checked again because several draws may have queued this start; a second one would take
        // another trail slot and lose the first handle.
        if (handle != 0) break;
        const Engine3dHooks& engine = GetEngine3dHooks();
        engine.initTrailLauncher(l.it, record, 0, 100, LT_FUEL);
        record[launcher_record::PITCH] = 0xFF;
        record[launcher_record::PITCH + 1] = 0xFF;
        // The record takes a slot of the trail table (none without a view or with it full):
        // without one the source would ask again every frame and never smoke.
        const SLong slot = engine.startTrail(l.it, record, 0, 0, 100);
        record[0] = static_cast<UByte>(slot);
        record[1] = static_cast<UByte>(slot >> 8);
        break;
      }
      case QueuedLaunch::kReleaseSmoke:
        GetEngine3dHooks().stopItemTrails(l.it, 6000, false);
        break;
    }
    ++ran;
  }
  return ran;
}

UWord Rnd() {
  animRandomState = animRandomState * 1664525u + 1013904223u;
  // The upper half is used because the low bits of such a generator repeat after short cycles.
  return static_cast<UWord>(animRandomState >> 16);
}

SLong rnd(SLong range) {
  if (range <= 0) return 0;
  // Scales to 0 up to range - 1: 40000 with range 4 gives 160000 / 65536 = 2. The product stays
  // within 32 bits for ranges up to 32768.
  return static_cast<SLong>(Rnd()) * range / 65536;
}

void SeedRandom(ULong seed) {
  animRandomState = seed;
}

void ResetForTests() {
  frameContext = FrameContext{};
  trailCalls = TrailCalls{};
  cockpitCountdown = -1;
  animRandomState = ANIM_RANDOM_SEED;
  DropQueuedLaunches();
}

}  // namespace animate_item

// Advances one object's block by its shape's animation type, then handles the trails by the trail
// class. Objects of other kinds, the player's ghost aircraft and shapes without a header are left
// untouched. Launches are queued here and made later by RunQueuedItemLaunches.
void Common3d::AnimateItem(ThreeDObject& object, const float point[3]) {
  using namespace animate_item;
  if (object.kind < 0 || object.kind > ThreeDObject::KIND_ROTATED) return;
  item* it = object.it;
  if (it != nullptr && it == Persons2::PlayerGhostAC) return;
  const ShapeHeader* header = shape_headers::GetShapeData(object.shape);
  if (header == nullptr) return;
  Block b{object.animData, object.animSize};
  trailCalls.setEmitterLive(true);
  const double dx = point != nullptr ? point[0] : object.position[0];
  const double dy = point != nullptr ? point[1] : object.position[1];
  const double dz = point != nullptr ? point[2] : object.position[2];
  // The length of the vector itself, so point or position must be given relative to the place
  // distances are measured from.
  const SLong distance = static_cast<SLong>(std::sqrt(dx * dx + dy * dy + dz * dz));
  const SWord animType = header->AnimType;
  const SLong trailClass = header->firstWord >> 12;

  switch (animType) {
    case AT_AIRCRAFT:
      RotorsAndFlashes(b, it);
      break;
    case AT_COCKPIT:
      RotorsAndFlashes(b, it);
      CockpitValues(b, it);
      break;
    case AT_WINDSOCK:
      Windsock(b, object);
      break;
    case AT_TURNING:
      if (trailClass == 0) {
        object.heading = static_cast<UWord>(object.heading + static_cast<SWord>(b.Word(1)));
        object.pitch = 0;
        object.roll = 0;
      }
      break;
    case AT_FIRE:
      FireCrackle(b, it);
      break;
    case AT_GUN_POSE:
      GunPose(b, *header, it);
      break;
    case AT_SMOKE_SOURCE:
      SmokeSource(b, it);
      break;
    case AT_PERSON:
      Person(b, it);
      break;
    case AT_TRAIL_ITEM:
      trailCalls.updateTrailItem(it);
      return;
    case AT_RANDOM_LAUNCHER:
      RandomLauncher(b, *header, it, distance);
      break;
    case AT_TARGET_MARK:
    default:
      break;
  }
  if (animType == AT_COCKPIT) return;
  if (trailClass == 1 || trailClass == 3) {
    trailCalls.updateItemEffectTrails(it);
  } else if (trailClass == 2) {
    SmokeColumn(b, *header, it, distance);
  }
}
