// The weapon movers: bullets and shells, falling bombs, heavy bombs with their member blasts,
// rockets, drop tanks, parts shot off an aircraft, objects thrown by a blast and flak puffs.
// Each counts its timer down by the frame time first and ends when it reaches 0; the ground
// and hit tests run on alternate ticks (bit 2 of the timer clear).

#include "sim/damage/death_sequences.h"
#include "sim/weapons/weapon_movers.h"

#include <cstdio>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/common/anim_block.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/effect_launchers.h"
#include "sim/damage/hit_effects.h"
#include "sim/common/item_kinds.h"
#include "sim/transients/later_effects.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_shared.h"
#include "sim/common/sim_sounds.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace weapon_movers;
// The block's head byte: bit 6 hidden (a spent round is not drawn).
using anim_block::kAircraftAnimType;
using anim_block::kHiddenBit;
using item_kinds::IsAircraft;
// Strikes are shown 1 m above the ground.
using sim_shared::kAboveGround;
using sim_shared::Kill;
using sim_sounds::kSampleVolume;

// The drags of the movers.
constexpr SLong kBulletTableDrag = 999;
constexpr SLong kBombDrag = 50;
constexpr SLong kFallingPartDrag = 100;
// A rocket's exhaust trail fades over 4 seconds when its motor burns out.
constexpr SLong kRocketTrailFade = 400;
// A drop tank's falling sample starts beyond 5 m/s downwards.
constexpr SLong kDropTankWhistleSpeed = -50000;
// Heavy bombs: a member due within 2 s is watched every tick; otherwise the test waits 1 s.
constexpr SLong kSuperBombSoon = 200;
constexpr UWord kSuperBombWait = 100;
// A thrown object: phase bit 15 once it has landed, bits 0-14 the launcher's hidden part byte.
constexpr UWord kLandedBit = 0x8000;
constexpr UWord kPartByteMask = 0x7fff;
// Flak.
constexpr int kOptionFlakDamage = 5;
constexpr SLong kFlakChannel = 52;
constexpr SLong kFlakHitSample1 = 29518;
constexpr SLong kFlakHitSample2 = 29549;
constexpr SLong kFlakHitSampleOnAircraft = 29623;
constexpr UByte kFlakDamageKind = 4;
// The damage bytes a flak hit destroys: one wing's pair (aircraft layout), or one of the two
// outer wing bytes of the second layout.
constexpr int kFlakPairs[2][2] = {{aircraft_anim::LEFTWINGOUT, aircraft_anim::LEFTWINGIN},
                                  {aircraft_anim::RIGHTWINGOUT, aircraft_anim::RIGHTWINGIN}};
constexpr int kFlakSecondLayoutBytes[2] = {24, 26};
// The animation type of the second aircraft layout (beside kAircraftAnimType).
constexpr SWord kSecondAircraftAnimType = 2;

// Counts the life down; true when it has run out.
bool CountLifeDown(TransientItem& it) {
  it.timer -= FrameTime();
  if (it.timer > 0) return false;
  it.timer = 0;
  return true;
}

void SetHidden(TransientItem& it) {
  if (it.Anim.Holds(0)) *it.Anim.At(0) |= kHiddenBit;
}

// A spent round flies on hidden until its life ends.
void MarkSpent(TransientItem& it) {
  SetHidden(it);
  it.SetDeadTime(1);
}

// A round ends: its salvo link ends (keeping a ground strike's state), its launcher record lets
// go of it, and it is killed.
void EndRound(TransientItem& it, UByte state) {
  EndSalvoLink(it, it.linkstate == LINK_ENDED_GROUND ? it.linkstate : state);
  ClearWeaponSlotMark(it.launcher, &it, it.linkslot);
  Transient_Manager.KillTransient(&it, false);
}

// Member n of the item's group (its block, shape and place), found by walking the members'
// records: each takes its shape's block and one state byte.
bool MemberByIndex(item& it, SLong n, GroupMemberInfo& member) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  SLong offset = 0;
  for (SLong walked = 0; walked <= n; ++walked) {
    if (!engine.findGroupMember(&it, offset, member)) return false;
    if (member.index == n) return true;
    offset = member.offset + engine.shapeAnimSize(member.shape) + 1;
  }
  return false;
}

// The ground under a point (no query above 99999, as GroundBelow).
SLong GroundBelowCeiling(const Coords3D& point) {
  constexpr SLong kCeiling = 99999;
  return point.Y > kCeiling ? 0 : GetLandscapeHooks().groundLevelAt(point);
}

// Moves a world item to a point, into the sector list of its new position when it was in one.
void MoveWorldItemTo(item& it, const Coords3D& point, World& world) {
  if (it.Status.size == TRANSIENTSIZE) {
    auto& t = static_cast<TransientItem&>(it);
    ::World* w = t.sectorworld;
    if (w != nullptr) w->RemoveFromSector(&t, t.sectornumber);
    t.World = point;
    if (w != nullptr) {
      w->AddToSector(&t);
      t.sectornumber = SectorOfItem(&t);
    }
    return;
  }
  const UWord old = SectorOfItem(&it);
  bool listed = false;
  for (item* s = world.SectorHead(old); s != nullptr && !listed; s = s->sectorlink) {
    listed = s == &it;
  }
  if (listed) world.RemoveFromSector(&it, old);
  it.World = point;
  if (listed) world.AddToSector(&it);
}

}  // namespace

void MobileBullet(TransientItem& it, World&) {
  // A life that runs out past 0 ends at once; one that reaches exactly 0 still has this tick's
  // ground and hit tests, then ends without moving.
  it.timer -= FrameTime();
  if (it.timer < 0) {
    it.timer = 0;
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  const bool fromAircraft = IsAircraft(it.launcher);
  if (GroundTestTick(it)) {
    SLong surface = 0;
    const SLong ground = GroundBelowWithSurface(it, surface);
    if (it.Status.deadtime == 0) {
      if (it.World.Y <= ground) {
        GroundImpact(&it, it.World.X, ground, it.World.Z, surface);
        MarkSpent(it);
        EndSalvoLink(it, LINK_ENDED_GROUND);
      } else {
        if (TLX_Values.Bullet_Dispersion && fromAircraft) {
          DisperseBullet(it, *static_cast<AirStruc*>(it.launcher));
        }
        if (FindHitItem(&it) != nullptr) MarkSpent(it);
      }
    }
  }
  if (it.timer == 0) {
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  MoveBallistic(it, TLX_Values.Bullet_DragGravity && fromAircraft ? kBulletTableDrag : 0);
}

void MobileBombDrop(TransientItem& it, World& world) {
  const SLong before = it.timer;
  if (CountLifeDown(it)) {
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  const SoundHooks& sound = GetSoundHooks();
  if (before >= it.phase && it.timer < it.phase) {
    sound.playItemSample(FALLING_SAMPLE, &it, kSampleVolume);
  }
  if (GroundTestTick(it)) {
    SLong surface = 0;
    const SLong ground = GroundBelowWithSurface(it, surface);
    if (it.World.Y <= ground) {
      // A bomb released too low has not armed: it only throws up dust.
      if (it.timer < BOMB_ARMED_TIMER) {
        GroundImpact(&it, it.World.X, ground + kAboveGround, it.World.Z, surface);
      } else {
        LaunchDustRing(&it, world);
      }
      sound.stopItemSample(FALLING_SAMPLE, &it);
      it.World.Y = ground + kAboveGround;
      it.uniqueID.loadflag = 1;
      EndSalvoLink(it, LINK_ENDED_GROUND);
      // Killed in the next tick.
      it.timer = 0;
      return;
    }
  }
  MoveBallistic(it, kBombDrag);
  DriftWithWind(it);
  FollowFlightPath(it);
}

void MobileBomb1stFrame(TransientItem& it, World& world) {
  it.SetMoveCode(MOBILE_BOMBDROP);
  // Released during this tick's aircraft moves: it falls from the next tick on, so that it
  // leaves the rack where the aircraft was drawn; a replay shows it falling at once.
  if (!GetNetHooks().isPlayback() && Transient_Manager.InstanceClock() == it.launchtime) return;
  MobileBombDrop(it, world);
}

void MobileSuperBomb(TransientItem& it, World&) {
  if (CountLifeDown(it)) {
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  MoveBallistic(it, kBombDrag);
  DriftWithWind(it);
  FollowFlightPath(it);
  if (it.World.Y >= SUPERBOMB_TEST_HEIGHT) return;

  UWord wait = it.phase & 0xff;
  if (wait > 0) {
    const SLong left = static_cast<SLong>(wait) - FrameTime();
    wait = static_cast<UWord>(left > 0 ? left : 0);
    it.phase = static_cast<UWord>((it.phase & 0xff00) | wait);
    return;
  }

  const Engine3dHooks& engine = GetEngine3dHooks();
  SLong nearest = -1;
  SLong nearestHeight = 0;
  Coords3D offset;
  bool shown = false;
  for (SLong n = 0; engine.groupMember(&it, n, offset, shown); ++n) {
    if (!shown) continue;
    Coords3D point{it.World.X + offset.X, it.World.Y + offset.Y, it.World.Z + offset.Z};
    const SLong ground = GroundBelowCeiling(point);
    if (point.Y <= ground) {
      SLong surface = 0;
      GetLandscapeHooks().groundLevelWithSurface(point, surface);
      engine.hideGroupMember(&it, n);
      point.Y = ground + kAboveGround;
      GroupMemberInfo member;
      if (MemberByIndex(it, n, member)) {
        SuperBombMemberBlast(&it, point, surface, member.shape, member.data);
      }
      continue;
    }
    const SLong height = point.Y - ground;
    if (nearest < 0 || height < nearestHeight) {
      nearest = n;
      nearestHeight = height;
    }
  }
  if (nearest < 0) {
    // Every member has gone off: the bomb ends in the next tick.
    it.timer = 0;
    return;
  }
  // Time to the ground of the nearest member at the present falling speed (per 1000 units a
  // centisecond); a bomb that hardly falls is asked again later rather than divided by 0.
  const SLong falling = -(it.vel_y / 1000);
  if (falling > 0 && nearestHeight / falling < kSuperBombSoon) {
    it.phase = static_cast<UWord>((nearest & 0xff) << 8);
  } else {
    it.phase = static_cast<UWord>((it.phase & 0xff00) | kSuperBombWait);
  }
}

void MobileRocket(TransientItem& it, World&) {
  if (CountLifeDown(it)) {
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  if (GroundTestTick(it) && it.Status.deadtime == 0) {
    SLong surface = 0;
    const SLong ground = GroundBelowWithSurface(it, surface);
    if (it.World.Y <= ground) {
      GroundImpact(&it, it.World.X, ground + kAboveGround, it.World.Z, surface);
      EndRound(it, LINK_ENDED_GROUND);
      return;
    }
    if (FindHitItem(&it) != nullptr) {
      EndRound(it, LINK_ENDED_LIFE);
      return;
    }
  }
  if (it.phase > 0) {
    // The motor burns: straight on, without gravity.
    const SLong left = static_cast<SLong>(it.phase) - FrameTime();
    it.phase = static_cast<UWord>(left > 0 ? left : 0);
    MoveByVelocity(it);
    if (it.phase == 0) GetEngine3dHooks().stopItemTrails(&it, kRocketTrailFade, false);
    return;
  }
  MoveBallistic(it, 0);
}

void MobileFuelDrop(TransientItem& it, World&) {
  if (CountLifeDown(it)) {
    EndRound(it, LINK_ENDED_LIFE);
    return;
  }
  it.pitch = static_cast<Angles>(static_cast<UWord>(it.pitch + it.phase / 2));
  MoveBallisticFloat(it, 0);
  const SoundHooks& sound = GetSoundHooks();
  if ((it.phase & 1) != 0 && it.vel_y < kDropTankWhistleSpeed) {
    sound.playItemSample(FALLING_SAMPLE, &it, kSampleVolume);
    it.phase = static_cast<UWord>(it.phase * 2);
  }
  if (!GroundTestTick(it)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(it, surface);
  if (it.World.Y > ground) return;
  GroundImpact(&it, it.World.X, ground + kAboveGround, it.World.Z, surface);
  sound.stopItemSample(FALLING_SAMPLE, &it);
  EndRound(it, LINK_ENDED_GROUND);
}

namespace {
// A signed 2-bit spin rate (-2 to 1).
SLong SpinRate(UWord bits) {
  const SLong v = bits & 3;
  return v >= 2 ? v - 4 : v;
}
Angles Turned(Angles a, SLong by) {
  return static_cast<Angles>(static_cast<UWord>(a + by));
}
}  // namespace

void MobileDeadACPart(TransientItem& it, World&) {
  if (CountLifeDown(it)) {
    Kill(it);
    return;
  }
  const SLong dt = FrameTime();
  it.roll = Turned(it.roll, 64 * SpinRate(it.phase) * dt);
  it.hdg = Turned(it.hdg, 64 * SpinRate(it.phase >> 2) * dt);
  it.pitch = Turned(it.pitch, 64 * SpinRate(it.phase >> 4) * dt);
  MoveBallistic(it, kFallingPartDrag);
  if (!GroundTestTick(it)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(it, surface);
  if (it.World.Y <= ground) {
    GroundImpact(&it, it.World.X, ground, it.World.Z, surface);
    it.timer = 0;
  } else if (FindPlayerHit(&it) != nullptr) {
    it.timer = 0;
  }
}

void MobileATeam(TransientItem& it, World& world) {
  if (CountLifeDown(it)) {
    item* launcher = it.launcher;
    if (launcher != nullptr) {
      const Engine3dHooks& engine = GetEngine3dHooks();
      // The thrown part shows on its launcher again.
      const UWord part = it.phase & kPartByteMask;
      if (launcher->Anim.Holds(part) &&
          static_cast<SLong>(part) < engine.shapeAnimSize(launcher->shape)) {
        *launcher->Anim.At(part) &= static_cast<UByte>(~kHiddenBit);
      }
      if (launcher->Status.size >= MOVINGSIZE && launcher->Status.deaded == 0) {
        const ShapeHeader* header = engine.getShapeData(launcher->shape);
        launcher->SetDeadTime(header->DeadTime());
        launcher->SetStatusField13(header->DeadStatusField());
        launcher->Status.deaded = 1;
        LaunchDelayedExplosion(launcher, world);
      }
    }
    Kill(it);
    return;
  }
  if ((it.phase & kLandedBit) != 0) return;

  // The heading stands in for the step as the launch gave it.
  const Angles heading = it.hdg;
  it.hdg = static_cast<Angles>(static_cast<UWord>(it.vel_x / 1000));
  MoveBallisticFloat(it, kFallingPartDrag);
  it.hdg = heading;
  it.pitch = Turned(it.pitch, it.vel_z & 0xff);
  SLong spin = ((it.vel_z / 1000) >> 8) & 0x7fff;
  if ((spin & 0x4000) != 0) spin -= 0x8000;
  it.roll = Turned(it.roll, spin);

  if (!GroundTestTick(it)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(it, surface);
  if (it.World.Y > ground) return;
  it.phase |= kLandedBit;
  GroundImpact(&it, it.World.X, ground, it.World.Z, surface);
  item* launcher = it.launcher;
  if (launcher == nullptr) return;
  if (GetEngine3dHooks().getShapeData(launcher->shape)->IsGroup()) return;
  // The object lands where the transient came down, in its attitude.
  MoveWorldItemTo(*launcher, Coords3D{it.World.X, ground, it.World.Z}, world);
  if (launcher->Status.size >= ROTATEDSIZE) {
    auto& oriented = static_cast<OrientedItem&>(*launcher);
    oriented.hdg = it.hdg;
    oriented.pitch = it.pitch;
    oriented.roll = it.roll;
  }
}

namespace {

// The first aircraft of the puff's sector within the flak size.
AirStruc* FlakVictim(const TransientItem& puff, World& world, double& range) {
  const double reach = static_cast<double>(TLX_Values.Flak_Size_In_Meters) * 100.0;
  for (item* s = world.SectorHead(SectorOfItem(&puff)); s != nullptr; s = s->sectorlink) {
    if (!IsAircraft(s)) continue;
    const double d = static_cast<double>(puff.Distance(s->World));
    if (d < reach) {
      range = d;
      return static_cast<AirStruc*>(s);
    }
  }
  return nullptr;
}

void FlakHit(AirStruc& ac, double range) {
  if (debug_trace::ChannelOn(kFlakChannel)) {
    {
      debug_trace::Append(
          "test52.txt",
          "MobileFlak   range(meters)= %.0f flakSize(diameter meters)= %.0f trg= %x\n",
          range / 100.0, static_cast<double>(TLX_Values.Flak_Size_In_Meters),
          static_cast<unsigned>(ac.UID()));
    }
  }
  const Engine3dHooks& engine = GetEngine3dHooks();
  const SWord animType = engine.getShapeData(ac.shape)->AnimType;
  if (!ac.Anim.IsNull()) {
    if (animType == kAircraftAnimType) {
      const int pair = Math_Lib.rnd(2) != 0 ? 1 : 0;
      for (int part : kFlakPairs[pair]) {
        if (UByte* byte = anim_block::ByteAt(ac, part)) {
          engine.updateDamageState(&ac, nullptr, byte, 255, kFlakDamageKind, 0);
        }
      }
    } else if (animType == kSecondAircraftAnimType) {
      const int part = kFlakSecondLayoutBytes[Math_Lib.rnd(2) != 0 ? 1 : 0];
      if (UByte* byte = anim_block::ByteAt(ac, part)) {
        engine.updateDamageState(&ac, nullptr, byte, 255, kFlakDamageKind, 0);
      }
    }
  }
  if (&ac == Persons2::PlayerSeenAC) {
    const SoundHooks& sound = GetSoundHooks();
    sound.playSample(kFlakHitSample1, kSampleVolume - 1, 0);
    sound.playSample(kFlakHitSample2, kSampleVolume - 1, 0);
    sound.playItemSample(kFlakHitSampleOnAircraft, &ac, kSampleVolume);
  }
  SetDeathMovecode(ac, AUTO_DEATHSEQUENCE);
}

}  // namespace

void MobileFlak(TransientItem& it, World& world) {
  if (!CountLifeDown(it)) {
    DriftWithWind(it);
    return;
  }
  if (it.phase != 0 && GetCampaignHooks().optionBit(kOptionFlakDamage)) {
    double range = 0;
    if (AirStruc* victim = FlakVictim(it, world, range)) FlakHit(*victim, range);
  }
  Kill(it);
}
