// The launchers without an effect number: sparks and small fires, smoke sources on damaged
// aircraft, fuel leaks, broken and dropped parts, running men, birds, dinghies, thugs, dead
// aircraft and the engine start-up smoke.

#include <algorithm>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/transients/people_movers.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/views_hooks.h"

using namespace effect_launchers;
using namespace launch_shapes;
using anim_block::kFirstRecord;
using anim_block::kRecordSize;
using anim_block::kRecordType;
using anim_block::PutLong;
using anim_block::PutWord;
using sim_shared::kRunSpeed;

namespace {

// A man runs at 6 to 9 m/s (kRunSpeed and up to this more).
constexpr SLong kRunSpeedRange = 30000;
// With this chance in 65536 a man runs anywhere rather than to his goal.
constexpr SLong kPanicChance = 5536;
// The animation sequences of a running man: to a goal, and anywhere.
constexpr SLong kRunToGoal = 3;
constexpr SLong kRunAnywhere = 12;
// Squared distance within which a fuel launcher counts as the one that leaks.
constexpr double kFuelLeakReach = 1e10;
// How long the exhausts of a started engine puff.
constexpr SLong kEngineStartLife = 300;

// A thug's block: the two count-downs (15 bits and a sign bit each), the two positions and the
// two states.
constexpr size_t kThugTimes = 1;
constexpr size_t kThugPositions = 5;
constexpr size_t kThugStates = 13;
constexpr size_t kThugBlock = 17;

// The launcher records of a block (anim_block.h) hold the trail handle at +0; the trail types
// are 0x80-0x8F.

void StoreThugStates(TransientItem& t, const ThugState& first, const ThugState& second) {
  if (t.Anim.IsNull() || AnimSizeOf(t) < static_cast<SLong>(kThugBlock)) return;
  PutWord(t.Anim.At(kThugTimes), static_cast<UWord>(first.time));
  PutWord(t.Anim.At(kThugTimes + 2), static_cast<UWord>(second.time));
  PutLong(t.Anim.At(kThugPositions), first.position);
  PutLong(t.Anim.At(kThugPositions + 4), second.position);
  PutWord(t.Anim.At(kThugStates), first.state);
  PutWord(t.Anim.At(kThugStates + 2), second.state);
}

// A part that leaves with a copy of its item's block must not share its trails: the copied
// trail launchers lose their handles and the item holds no trail.
void ResetTrailRecords(TransientItem& t) {
  for (SmokeTrail*& trail : t.trails) trail = nullptr;
  if (t.Anim.IsNull()) return;
  const SLong size = AnimSizeOf(t);
  for (size_t r = kFirstRecord; static_cast<SLong>(r + kRecordSize) <= size; r += kRecordSize) {
    if ((t.Anim.At(r)[kRecordType] & 0xf0) == 0x80) PutWord(t.Anim.At(r), 0);
  }
}

// A running man's velocity: the speed on the heading, level.
void SetRunningVelocity(TransientItem& t, Angles hdg, SLong speed) {
  double s, c;
  Math_Lib.SinCos(hdg, s, c);
  t.hdg = hdg;
  t.vel_ = speed;
  t.vel_x = static_cast<SLong>(speed * s);
  t.vel_z = static_cast<SLong>(speed * c);
  t.vel_y = 0;
}

// A man runs to the goal, or (when he has none, or panics) anywhere.
void SendRunning(TransientItem& man, const Coords3D* goal) {
  const SLong speed = kRunSpeed + R(kRunSpeedRange);
  Angles hdg = static_cast<Angles>(Random());
  if (goal != nullptr && R(65536) >= kPanicChance) {
    man.CalcRangeHdgPitch(*goal);
    hdg = Math_Lib.ArcTan2(goal->X - man.World.X, goal->Z - man.World.Z);
    StoreRunGoal(man, *goal);
    GetEngine3dHooks().setBlokeAnimation(&man, kRunToGoal);
  } else {
    GetEngine3dHooks().setBlokeAnimation(&man, kRunAnywhere);
  }
  SetRunningVelocity(man, hdg, speed);
}

}  // namespace

TransientItem* LaunchSparkOnly(item* it, World& world) {
  TransientItem* t = LaunchTransient(it, SPARK, 10, MOBILE_STATIONARY);
  Finish(t, world);
  return t;
}

TransientItem* LaunchSmallFire(item* it, World& world) {
  TransientItem* t = LaunchTransient(it, SMLFIR, 3000, MOBILE_FIRE);
  if (t == nullptr) return nullptr;
  if (IsFollowable(it)) {
    t->partner = it;
    t->pitch = static_cast<Angles>(50);
  }
  Finish(t, world);
  return t;
}

TransientItem* LaunchDamageSmoke(item* aircraft, World& world, ShapeNum shape, Angles pitch,
                                 Angles heading, SLong delay, bool forward) {
  if (aircraft == nullptr) return nullptr;
  TransientItem* t = LaunchTransientWith(aircraft, aircraft, SHCKWV, R(50), MOBILE_RICOCHET);
  if (t == nullptr) return nullptr;
  t->delay = delay > 0xffff || delay < 0 ? UWord{0xffff} : static_cast<UWord>(delay);
  t->hdg = heading;
  t->pitch = pitch;
  t->phase = static_cast<UWord>((shape & 0x7fff) | (forward ? 0x8000 : 0));
  Finish(t, world);
  return t;
}

TransientItem* LaunchScaleFist(item* it, World& world, SLong partByte) {
  if (it == nullptr || it->Anim.IsNull() || partByte < 0 || partByte >= AnimSizeOf(*it)) {
    return nullptr;
  }
  const SLong e = (255 - *it->Anim.At(static_cast<size_t>(partByte))) * 15000 / 85;
  const SLong life = e + R(e);
  TransientItem* t = LaunchTransient(it, EMPTY, life, MOBILE_SCALEFIST);
  if (t == nullptr) return nullptr;
  OrAnimByte(*t, 0, 0x40);
  t->phase = static_cast<UWord>(partByte);
  t->count = static_cast<SWord>(life / 2);
  Finish(t, world);
  return t;
}

TransientItem* LaunchFuelLeak(item* it, World& world, const Coords3D& point) {
  // A leak burns while its item is active: a dead aircraft still parked in the world (a crash-
  // landed wreck, or one just blown up) burns; a killed transient or a lost item does not.
  if (!IsActiveItem(it)) return nullptr;
  // The leak burns at the fuel launcher nearest the point.
  const SLong launchers = FuelLauncherCount(it->shape);
  SLong nearest = 0;
  double best = kFuelLeakReach;
  for (SLong i = 0; i < launchers; ++i) {
    Coords3D at;
    if (!GetEngine3dHooks().fuelLauncherPoint(it, i, at)) continue;
    const double dx = at.X - point.X, dy = at.Y - point.Y, dz = at.Z - point.Z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < best) {
      best = d2;
      nearest = i;
    }
  }
  TransientItem* t = LaunchTransientWith(it, nullptr, SHCKWV, R(30), MOBILE_FUELFIRE);
  if (t == nullptr) return nullptr;
  t->roll = static_cast<Angles>(nearest);
  t->hdg = ANGLES_0Deg;
  t->delay = 6000;
  t->phase = 10;
  t->pitch = static_cast<Angles>(300);
  Finish(t, world);
  PlayLoopedOn(it, launch_samples::FUELFIRE);
  return t;
}

TransientItem* LaunchDeadBalloon(World& world, ShapeNum shape, const Coords3D& point) {
  TransientItem* t = LaunchTransient(Persons2::PlayerSeenAC, shape, 3000, MOBILE_DEADBALLOON);
  if (t == nullptr) return nullptr;
  t->World = point;
  t->launcher = nullptr;
  t->SetFlag(TRANS_HELD, true);
  Finish(t, world);
  LaunchBallonFire(t, world);
  return t;
}

TransientItem* LaunchRunningMan(item* man, World& world, const Coords3D& point, bool flee) {
  if (man == nullptr) return nullptr;
  TransientItem* t = LaunchTransientFrom(man, man->shape, 6000, MOBILE_TROOP, true);
  if (t == nullptr) return nullptr;
  // A fleeing man runs for the nearest shelter, any other to the point he was given.
  Coords3D goal = point;
  bool hasGoal = true;
  if (flee) hasGoal = GetEngine3dHooks().findShelter(t, goal);
  SendRunning(*t, hasGoal ? &goal : nullptr);
  t->phase = 50;
  if (BelowFrameRate(10)) t->launchtime -= 3000;
  t->partner = man;
  Finish(t, world);
  return t;
}

TransientItem* LaunchDroppedPart(AirStruc* aircraft, World& world) {
  if (aircraft == nullptr || ShapeAnimType(aircraft->shape) != 1 ||
      aircraft_anim::Byte(*aircraft, aircraft_anim::CANOPY) == 255) {
    return nullptr;
  }
  TransientItem* t = LaunchTransientFrom(aircraft, aircraft->shape, 75, MOBILE_GANDF);
  if (t == nullptr) return nullptr;
  OrAnimByte(*t, 0, 0x30);
  MovePartState(aircraft->shape, aircraft->Anim, t->Anim, aircraft_anim::CANOPY);
  Finish(t, world);
  return t;
}

TransientItem* LaunchBrokenPart(item* it, World& world, ShapeNum shape, UByte* fromData,
                                SLong partByte, SLong state, SLong namedPart, SLong speed) {
  if (it == nullptr) return nullptr;
  TransientItem* t = LaunchTransientFrom(it, shape, 3000, MOBILE_DEADACPART, true);
  if (t == nullptr) return nullptr;
  if (IsTransient(it)) t->launcher = static_cast<TransientItem*>(it)->launcher;
  if (fromData != nullptr && !t->Anim.IsNull() && partByte >= 0 && partByte < AnimSizeOf(*t)) {
    const size_t fromSize =
        anim_block::BytesFrom(it->Anim, fromData, GetEngine3dHooks().shapeAnimSize(shape));
    MovePartState(shape, AnimDataPtr(fromData, fromSize), t->Anim, partByte);
    if (UByte* byte = anim_block::ByteAt(*t, partByte)) {
      *byte = partByte == namedPart ? static_cast<UByte>(state) : UByte{170};
    }
  }
  OrAnimByte(*t, 0, 0x30);
  if (speed != 0) {
    const auto h = static_cast<Angles>(R(65536));
    const auto p = static_cast<Angles>(R(65536) * 10923 / 65536);
    // 64-bit: the speed comes from the shape's instruction.
    const SLong magnitude = math_lib::SaturateToLong(
        static_cast<double>(((int64_t{R(65536)} * speed) >> 14) * 1000 + 100000));
    double sh, ch, sp, cp;
    Math_Lib.SinCos(h, sh, ch);
    Math_Lib.SinCos(p, sp, cp);
    t->vel_x = static_cast<SLong>(magnitude * cp * sh);
    t->vel_y = static_cast<SLong>(magnitude * sp);
    t->vel_z = static_cast<SLong>(magnitude * cp * ch);
    t->hdg = h;
  }
  t->phase = static_cast<UWord>(Random());
  GetEngine3dHooks().stopLostWingTrails(it, partByte);
  ResetTrailRecords(*t);
  Finish(t, world);
  return t;
}

SLong LaunchBirds(item* it, World& world, const Coords3D& point, ShapeNum shape, SLong n) {
  const SLong base = BelowFrameRate(10) ? 1 : n / 2;
  const SLong count = base + R(base);
  const ShapeNum bird = shape == 0 ? EMPTY : shape;
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(it, bird, 2000, MOBILE_BIRD);
    if (t == nullptr) continue;
    t->World = point;
    Fling(*t, static_cast<Angles>(Random()), static_cast<Angles>(R(5461)), 150000 + R(50) * 1000);
    Finish(t, world);
    ++made;
  }
  return made;
}

SLong LaunchTroops(item* it, World& world, ShapeNum shape, const Coords3D& point, SLong n,
                   const Coords3D* targets, SLong targetCount) {
  const SLong count = BelowFrameRate(10) ? n / 2 + 1 : n;
  const UByte beyond = it != nullptr && IsBeyondDiagonal(it->World) ? 1 : 0;
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(it, shape, 6000, MOBILE_TROOP);
    if (t == nullptr) continue;
    t->World.X = point.X + R(1000) - 500;
    t->World.Z = point.Z + R(1000) - 500;
    t->World.Y = GroundAt(t->World);
    const Coords3D* goal =
        targets != nullptr && targetCount > 0 ? &targets[R(targetCount)] : nullptr;
    SendRunning(*t, goal);
    t->phase = 50;
    if (BelowFrameRate(10)) t->launchtime -= 3000;
    SetAnimByte(*t, 24, beyond);
    Finish(t, world);
    ++made;
  }
  return made;
}

TransientItem* LaunchDinghy(item* it, World& world) {
  TransientItem* t = LaunchTransient(it, DINGY, 30000, MOBILE_STATIONARY);
  if (t == nullptr) return nullptr;
  t->World.Y = GroundAt(t->World);
  t->launchtime -= 6000;
  Finish(t, world);
  return t;
}

TransientItem* LaunchBloke(item* it, World& world, const Coords3D& target) {
  TransientItem* t = LaunchTransient(it, BLOKE, 6000, MOBILE_STATIONARY);
  if (t == nullptr) return nullptr;
  // He gets out on the side that faces the target.
  constexpr SLong kStepOut = 300;
  const Angles hdg = Math_Lib.ArcTan2(target.X - t->World.X, target.Z - t->World.Z);
  double s, c;
  Math_Lib.SinCos(hdg, s, c);
  t->World.X += static_cast<SLong>(kStepOut * s);
  t->World.Z += static_cast<SLong>(kStepOut * c);
  t->World.Y = GroundAt(t->World);
  t->hdg = hdg;
  Finish(t, world);
  return t;
}

TransientItem* LaunchThug(item* it, World& world, ShapeNum shape, const ThugState& first,
                          const ThugState& second, item* owner) {
  const SLong life = std::max<SLong>(first.time & 0x7fff, second.time & 0x7fff);
  TransientItem* t = LaunchTransient(it, shape, life, MOBILE_THUG);
  if (t == nullptr) return nullptr;
  StoreThugStates(*t, first, second);
  t->launcher = owner;
  t->partner = it;
  Finish(t, world);
  return t;
}

TransientItem* LaunchDeadAC(AirStruc* aircraft, World& world, ShapeNum shape) {
  if (aircraft == nullptr) return nullptr;
  TransientItem* t = LaunchTransientFrom(aircraft, shape, 3000, MOBILE_DEADAC);
  if (t == nullptr) return nullptr;
  GetEngine3dHooks().initDeadAircraftAnim(t, aircraft);
  if (!t->Anim.IsNull() && AnimSizeOf(*t) > aircraft_anim::Other &&
      *t->Anim.At(aircraft_anim::Other) == 0) {
    *t->Anim.At(aircraft_anim::Other) = 254;
  }
  aircraft_anim::SetByte(*aircraft, aircraft_anim::ANIM_HEAD,
                         aircraft_anim::Byte(*aircraft, aircraft_anim::ANIM_HEAD) | 0x30);
  if (GetViewsHooks().eventItem(Transient_Manager.GetViewPoint()) == aircraft) t->timer += 3000;
  Finish(t, world);
  return t;
}

TransientItem* LaunchEngineStart(AirStruc* aircraft, World& world) {
  if (aircraft == nullptr) return nullptr;
  TransientItem* t =
      LaunchTransientWith(aircraft, aircraft, EMPTY, kEngineStartLife, MOBILE_ENGINESTART);
  Finish(t, world);
  return t;
}
