// The steps the effect launchers share.

#include "sim/transients/effect_launcher_steps.h"

#include <algorithm>

#include "sim/common/anim_block.h"
#include "sim/transients/people_movers.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace effect_launchers {

namespace {

using anim_block::PutLong;

// The fuel-trail launcher type.
constexpr UByte kFuelLauncher = 131;

}  // namespace

// A nonzero answer from the hook means the effect is taken care of; LaunchPlain returns it as its
// own result. The offer therefore has to come before any item is made.
SLong OfferEffect(SLong effect, item* it) {
  return GetViewsHooks().startItemEffect(effect, it);
}

// A minimum of 0 or less switches the test off. A rate equal to the minimum still passes.
bool BelowFrameRate(SWord minimum) {
  return minimum > 0 && LaunchFrameRate() < minimum;
}

// The null test comes first because the range test reads the item's position. A radius of 0 skips
// the distance test, and a minFrameRate of 0 skips the rate test.
bool Culled(const item* it, SLong radius, SWord minFrameRate) {
  if (it == nullptr) return true;
  if (radius > 0 && !WithinViewRange(it->World, radius)) return true;
  return BelowFrameRate(minFrameRate);
}

bool IsFollowable(const item* it) {
  return it != nullptr && it->Status.size >= MOVINGSIZE && !IsTransient(it);
}

// The angles and the speed must be stored before the last call, which turns them into velocity.
// The roll is reset here, so a caller that wants one sets it afterwards.
void Fling(TransientItem& t, Angles hdg, Angles pitch, SLong speed) {
  t.hdg = hdg;
  t.pitch = pitch;
  t.roll = ANGLES_0Deg;
  t.vel_ = speed;
  SetVelocityFromAngles(t);
}

// Takes null so that callers can pass on the result of a failed launch without testing it.
void Finish(TransientItem* t, World& world) {
  if (t != nullptr) Transient_Manager.AddTransientToWorld(t, &world);
}

void PlayOn(item* it, SLong sample, SLong range) {
  if (it == nullptr) return;
  const SLong chosen = range > 0 ? sample + R(range) : sample;
  GetSoundHooks().playItemSample(chosen, it, launch_samples::VOLUME);
}

void PlayOnceOn(item* it, SLong sample) {
  if (it != nullptr) GetSoundHooks().playOnce3(sample, it, launch_samples::VOLUME);
}

void PlayLoopedOn(item* it, SLong sample) {
  if (it != nullptr) GetSoundHooks().playLooped(sample, it, launch_samples::VOLUME);
}

void StartTrail(TransientItem& t, UByte type, SLong duration, SLong a, SLong b, SLong c) {
  StartTransientTrail(t, type, duration, a, b, c);
}

item* OwnerOf(item* it) {
  return IsTransient(it) ? static_cast<TransientItem*>(it)->launcher : it;
}

SLong AnimSizeOf(const item& it) {
  SLong size = GetEngine3dHooks().shapeAnimSize(it.shape);
  // The raise for aircraft comes before the cap below, so a short block still wins over the
  // aircraft minimum.
  if (it.Status.size == AIRSTRUCSIZE && size < aircraft_anim::AIRCRAFT_ANIM_SIZE) {
    size = aircraft_anim::AIRCRAFT_ANIM_SIZE;
  }
  // Never past the block the item holds (a block made for another shape may be shorter).
  if (!it.Anim.IsNull() && static_cast<size_t>(std::max<SLong>(size, 0)) > it.Anim.Size()) {
    // The comparison clamps a negative size to 0, as the cast to unsigned would otherwise make it
    // huge. A negative size is returned unchanged, and SetAnimByte and OrAnimByte then write
    // nothing.
    size = static_cast<SLong>(it.Anim.Size());
  }
  return size;
}

// An index outside the item's block is dropped silently, so callers need not know how large the
// shape's block is.
void SetAnimByte(TransientItem& t, size_t n, UByte value) {
  if (!t.Anim.IsNull() && static_cast<SLong>(n) < AnimSizeOf(t)) *t.Anim.At(n) = value;
}

void OrAnimByte(TransientItem& t, size_t n, UByte bits) {
  if (!t.Anim.IsNull() && static_cast<SLong>(n) < AnimSizeOf(t)) *t.Anim.At(n) |= bits;
}

SLong ShapeSizeWord(ShapeNum shape) {
  return GetEngine3dHooks().getShapeData(shape)->size;
}

void ShapeExtents(ShapeNum shape, SLong& halfX, SLong& halfZ) {
  const ShapeHeader* header = GetEngine3dHooks().getShapeData(shape);
  halfX = header->halfX;
  halfZ = header->halfZ;
}

SLong ShapeAnimType(ShapeNum shape) {
  return GetEngine3dHooks().getShapeData(shape)->AnimType;
}

SLong ShapeLauncherCount(ShapeNum shape) {
  return static_cast<SLong>(GetEngine3dHooks().getShapeData(shape)->launchers.size());
}

SLong FuelLauncherCount(ShapeNum shape) {
  SLong n = 0;
  for (const ShapeLauncher& l : GetEngine3dHooks().getShapeData(shape)->launchers) {
    if (l.LauncherType == kFuelLauncher) ++n;
  }
  return n;
}

void StoreRunGoal(TransientItem& man, const Coords3D& goal) {
  // A block too short to reach the flag byte gets no goal at all.
  if (man.Anim.IsNull() || AnimSizeOf(man) <= static_cast<SLong>(people_movers::MAN_GOAL_FLAGS))
    return;
  PutLong(man.Anim.At(people_movers::MAN_GOAL_X), goal.X);
  PutLong(man.Anim.At(people_movers::MAN_GOAL_X + 4), goal.Y);
  PutLong(man.Anim.At(people_movers::MAN_GOAL_X + 8), goal.Z);
  *man.Anim.At(people_movers::MAN_GOAL_FLAGS) |= people_movers::MAN_HAS_GOAL;
}

// The index picks a row by position, so PlainEffectIndex and the rows of PlainEffects must stay in
// the same order.
SLong LaunchPlain(PlainEffectIndex index, item* it, World& world) {
  const PlainEffect& e = PlainEffects[static_cast<size_t>(index)];
  if (SLong answer = OfferEffect(e.effect, it)) return answer;
  if (Culled(it, e.radius, e.minFrameRate)) return 0;
  // The delayed explosion row has 150 and 150, so a roll of 40 gives a life of 190.
  const SLong life = e.lifeRandom > 0 ? e.life + R(e.lifeRandom) : e.life;
  TransientItem* t = nullptr;
  switch (e.how) {
    case PlainLaunch::PLAIN:
      t = LaunchTransient(it, e.shape, life, e.code);
      break;
    case PlainLaunch::LINKED:
      t = LaunchTransientLinked(it, e.shape, life, e.code);
      break;
    case PlainLaunch::WITH:
      t = LaunchTransientWith(it, it, e.shape, life, e.code);
      break;
  }
  if (t == nullptr) return 0;
  // The ground height replaces the item's height, so the offset has to be added after it.
  if (e.onGround) t->World.Y = GroundAt(t->World);
  t->World.Y += e.yOffset;
  t->phase = e.phase;
  t->launchtime -= e.launchtimeShift;
  // The position, phase and launch time are complete before the item enters the world; the sample
  // is then played on that same item.
  Finish(t, world);
  switch (e.sound) {
    case PlainSound::NONE:
      break;
    case PlainSound::SAMPLE:
      PlayOn(t, e.sample, e.sampleRange);
      break;
    case PlainSound::ONCE:
      PlayOnceOn(t, e.sample);
      break;
  }
  return 1;
}

}  // namespace effect_launchers
