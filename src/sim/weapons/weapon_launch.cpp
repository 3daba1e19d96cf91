// The weapon rounds: bullets and shells, bombs, rockets, drop tanks, the rounds of a burst
// rebuilt from the network or a replay and the clone that fires a burst's next round.

#include <algorithm>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "sim/common/anim_block.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_release.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

using anim_block::kHiddenBit;
using effect_launchers::R;

// Lives and states of the rounds.
constexpr SLong kBombLife = 10000;
constexpr SLong kRocketLife = 3000;
constexpr SLong kDropTankLife = 10000;
constexpr UWord kBombPhase = 9850;
constexpr UWord kRocketBurn = 300;
// In units of 0.1 mm/s this is 150 m/s on top of the aircraft's speed.
constexpr SLong kRocketBoost = 1500000;
constexpr SLong kRocketTrailTime = 5000;
constexpr UByte kRocketTrail = 128;
// The dive bomber's bombs wobble as they leave the crutch.
constexpr SLong kWobblePhrase = 9993;
constexpr SLong kWobblePitch = 10923;
constexpr SLong kWobbleRange = 5461;
// A tank leaving a standing aircraft falls at 20 m/s.
constexpr SLong kTankFall = -200000;
// Head bits: a rocket's link flags (beside the hidden bit).
constexpr UByte kRocketBits = 0x30;
// The clone's block: the round's shape (word at 2), the record, the class bits, the interval
// and the launcher type.
constexpr size_t kCloneShape = 2;
constexpr size_t kCloneSlot = 4;
constexpr size_t kCloneClass = 5;
constexpr size_t kCloneInterval = 6;
constexpr size_t kCloneType = 7;
// The block's length, one past the launcher type at 7. Code that writes or reads these fields
// first checks that the item's block is this long.
constexpr SLong kCloneBlock = 8;
constexpr ShapeNum kCloneShapeNum = 260;  // GCLONE
// The movecode of an aircraft whose guns are taken from it.
constexpr UByte kGunsGoneMovecode = 39;

// Velocity of speed along heading and pitch (0.1 mm/s).
void AlongLine(SLong speed, Angles hdg, Angles pitch, SLong& vx, SLong& vy, SLong& vz) {
  // Heading 0 points along +Z and a quarter turn along +X, with positive pitch towards +Y. The
  // products need 64 bits: 1500000 x 32767 is about 49 billion, far beyond 32.
  SWord sh, ch, sp, cp;
  Math_Lib.SinCosQ15(hdg, sh, ch);
  Math_Lib.SinCosQ15(pitch, sp, cp);
  const int64_t horizontal = (int64_t{speed} * cp) >> 15;
  vx = static_cast<SLong>((horizontal * sh) >> 15);
  vy = static_cast<SLong>((int64_t{speed} * sp) >> 15);
  vz = static_cast<SLong>((horizontal * ch) >> 15);
}

void SetSide(TransientItem& t, const AirStruc& aircraft) {
  t.SetNationality(aircraft.Nationality());
}

// The movecodes that IsValidWeaponRound accepts for a rebuilt round; everything else is refused.
bool IsWeaponCode(UByte code) {
  switch (code) {
    case MOBILE_BULLET:
    case MOBILE_BOMBDROP:
    case MOBILE_MUSHROOM:
    case MOBILE_ROCKET:
    case MOBILE_FUELDROP:
    case MOBILE_SUPERBOMB:
    case MOBILE_BOMB1STFRAME:
      return true;
    default:
      return false;
  }
}

// Accepts guns, cannon, bombs and rockets by family, and the range from LT_MOVEGUN to
// LT_RAF_TURRET by type.
bool IsWeaponType(UByte type) {
  const UByte family = LauncherFamily(type);
  return family == LT_BULLET || family == LT_CANNON || family == LT_BOMB || family == LT_ROCKET ||
         (type >= LT_MOVEGUN && type <= LT_RAF_TURRET);
}

}  // namespace

// Makes one item that stands for all the rounds of a shot. The rounds argument only decides
// whether the flashes light; the caller stores the number through LinkSalvo.
TransientItem* LaunchBullet(AirStruc& aircraft, SLong muzzleSpeed, ShapeNum shape,
                            const Coords3D& position, World& world, UByte type, SLong rounds) {
  const UByte family = LauncherFamily(type);
  if (family == LT_BULLET || family == LT_CANNON) {
    // Several guns at once light the muzzle flashes of a fully animated aircraft.
    if (rounds > 1 && GetEngine3dHooks().getShapeData(aircraft.shape)->AnimType == 1) {
      const UByte flash = family == LT_CANNON ? 2 : 1;
      using weapon_release::FIRING_ANIM_BITS;
      using weapon_release::FIRING_ANIM_BYTE;
      // The old flash bits are cleared first, so a cannon flash (2) replaces a gun flash (1) and
      // does not combine with it to 3.
      const UByte kept = aircraft_anim::Byte(aircraft, FIRING_ANIM_BYTE) & ~FIRING_ANIM_BITS;
      aircraft_anim::SetByte(aircraft, FIRING_ANIM_BYTE, static_cast<UByte>(kept | flash));
    }
    // Drawn and not used: the shared sequence moves on as every other machine's does.
    (void)Math_Lib.Rnd();
  }
  // Setting the low two bits makes each life one less than a multiple of 4: a lifespan of 300 and
  // a draw of 9 give 309, which becomes 311.
  const SLong life = (Math_Lib.rnd(30) + TLX_Values.BULLET_LIFESPAN) | 3;
  TransientItem* round = LaunchTransientFrom(&aircraft, shape, life, MOBILE_BULLET);
  if (round == nullptr) return nullptr;
  round->World = position;
  SetSide(*round, aircraft);
  if (weapon_release::IsPlayer(aircraft) && weapon_release::SinglePlay()) {
    // The player's rounds converge on his gun sight.
    Coords3D velocity;
    // The convergence velocity replaces the one the round was launched with, while the other
    // branch adds the muzzle velocity to it.
    aircraft.GunConvergenceVelocity(muzzleSpeed, position.X, position.Y, position.Z, velocity);
    round->vel_x = velocity.X;
    round->vel_y = velocity.Y;
    round->vel_z = velocity.Z;
  } else {
    SLong vx, vy, vz;
    AlongLine(muzzleSpeed, aircraft.hdg, aircraft.pitch, vx, vy, vz);
    round->vel_x += vx;
    round->vel_y += vy;
    round->vel_z += vz;
  }
  // The scalar speed is the plain sum of both speeds in either case; it is not worked out from the
  // velocity components.
  round->vel_ = aircraft.vel_ + muzzleSpeed;
  round->SetFlag(TRANS_KEPT, true);
  Transient_Manager.AddTransientToWorld(round, &world);
  return round;
}

// A special bomb gets another movecode and is not marked as kept; otherwise both kinds are set up
// alike. Null means that no item could be made.
TransientItem* LaunchBomb(AirStruc& aircraft, ShapeNum shape, const Coords3D& position,
                          World& world, bool special) {
  TransientItem* bomb = LaunchTransientFrom(&aircraft, shape, kBombLife,
                                            special ? MOBILE_MUSHROOM : MOBILE_BOMB1STFRAME);
  if (bomb == nullptr) return nullptr;
  bomb->World = position;
  // The bomb heads along its path over the ground, which may differ from the aircraft's nose. With
  // no horizontal speed there is no such direction, so the launch heading stays.
  if (aircraft.vel_x != 0 || aircraft.vel_z != 0) {
    bomb->hdg = Math_Lib.ArcTan2(aircraft.vel_x, aircraft.vel_z);
  }
  if (!special) bomb->SetFlag(TRANS_KEPT, true);
  bomb->phase = kBombPhase;
  if (aircraft.classtype != nullptr && aircraft.classtype->PhraseName() == kWobblePhrase) {
    // A wobbling bomb carries its whole life as delay and gets a random pitch; for the others the
    // delay is 0.
    bomb->delay = static_cast<UWord>(kBombLife);
    bomb->pitch = static_cast<Angles>(kWobblePitch + R(kWobbleRange));
  } else {
    bomb->delay = 0;
  }
  Transient_Manager.AddTransientToWorld(bomb, &world);
  // The player's stick kicks once as the store leaves.
  if (&aircraft == Persons2::PlayerSeenAC && pInput != nullptr && pInput->ForceFeedbackOn() &&
      pInput->Strength(0) != 0) {
    pInput->PlayEffectOnce(2);
  }
  return bomb;
}

// Unlike a bullet, a rocket does not add to the velocity it was launched with: its velocity is set
// afresh along the aircraft's nose.
TransientItem* LaunchRocket(AirStruc& aircraft, ShapeNum shape, const Coords3D& position,
                            World& world) {
  TransientItem* rocket = LaunchTransientFrom(&aircraft, shape, kRocketLife, MOBILE_ROCKET);
  if (rocket == nullptr) return nullptr;
  // An aircraft at 1000000 (100 m/s) gives a rocket speed of 2500000 (250 m/s).
  rocket->vel_ = aircraft.vel_ + kRocketBoost;
  AlongLine(rocket->vel_, aircraft.hdg, aircraft.pitch, rocket->vel_x, rocket->vel_y,
            rocket->vel_z);
  rocket->World = position;
  rocket->phase = kRocketBurn;
  // A shape without a first block byte has no place for the link flags, so the block is checked
  // before the write.
  if (rocket->Anim.Holds(0)) *rocket->Anim.At(0) |= kRocketBits;
  StartTransientTrail(*rocket, kRocketTrail, kRocketTrailTime, 0, 0, 100);
  rocket->SetFlag(TRANS_KEPT, true);
  Transient_Manager.AddTransientToWorld(rocket, &world);
  return rocket;
}

// Makes the tank and empties its record. FireLauncher relies on that: it then finds no rounds to
// subtract and reports one store used.
TransientItem* LaunchDropTank(AirStruc& aircraft, ShapeNum shape, UByte* record,
                              const Coords3D& position, World& world) {
  TransientItem* tank = LaunchTransientFrom(&aircraft, shape, kDropTankLife, MOBILE_FUELDROP);
  if (tank == nullptr) return nullptr;
  if (record != nullptr) {
    // For these shapes the record's first two words go with the tank, copied before its ROUNDS is
    // cleared.
    if (GetEngine3dHooks().getShapeData(shape)->firstWord >= 4096) {
      tank->linkwords[0] = static_cast<UWord>(launcher_record::GetWord(record, 0));
      tank->linkwords[1] = static_cast<UWord>(launcher_record::GetWord(record, 2));
    }
    launcher_record::SetWord(record, launcher_record::ROUNDS, 0);
  }
  tank->World = position;
  // The added 1 keeps the phase above zero even for a small draw: 0 gives 1 and 320 gives 11.
  tank->phase = static_cast<UWord>(1 + Math_Lib.Rnd() / 32);
  tank->pitch = ANGLES_0Deg;
  // From a moving aircraft the tank takes over speed, heading and roll, with its velocity along
  // the nose. From a standing one it simply drops.
  if (aircraft.vel_ != 0) {
    AlongLine(aircraft.vel_, aircraft.hdg, aircraft.pitch, tank->vel_x, tank->vel_y, tank->vel_z);
    tank->vel_ = aircraft.vel_;
    tank->hdg = aircraft.hdg;
    tank->roll = aircraft.roll;
  } else {
    tank->vel_x = 0;
    tank->vel_y = kTankFall;
    tank->vel_z = 0;
    // The velocity is negative because the tank goes down, but the scalar speed is a magnitude and
    // so is positive.
    tank->vel_ = -kTankFall;
  }
  Transient_Manager.AddTransientToWorld(tank, &world);
  return tank;
}

// Checks each field of a rebuilt round that is later used as an index, a shape or a movecode.
// LaunchWeapon calls this before it makes anything, so a refused record leaves the world
// unchanged.
bool IsValidWeaponRound(const WeaponRound& r) {
  return r.slot < launcher_record::MAX_RECORDS && IsWeaponType(r.launcherType) && r.count >= 0 &&
         r.count <= WEAPON_ROUND_MAX_COUNT && r.interval >= 0 &&
         r.interval <= WEAPON_ROUND_MAX_INTERVAL && r.shape >= 1 &&
         r.shape <= TRANSIENT_MAX_SHAPE && IsWeaponCode(static_cast<UByte>(r.code & 0x3f)) &&
         r.code < TRANSIENT_CODE_LIMIT && r.life > 0 && r.life <= WEAPON_ROUND_MAX_LIFE &&
         r.side < 4;
}

// Rebuilds one round of a burst from its record and, while rounds remain, leaves a clone gun
// behind to fire the next. The clone comes back through this function, so a burst is a chain of
// single launches.
TransientItem* LaunchWeapon(item* launcher, const WeaponRound& r, World& world, bool notSpent) {
  if (!IsValidWeaponRound(r)) return nullptr;
  TransientLaunchState state;
  state.position = r.position;
  state.hdg = r.hdg;
  state.pitch = r.pitch;
  state.vel_x = r.vel_x;
  state.vel_y = r.vel_y;
  state.vel_z = r.vel_z;
  state.speed = r.speed;
  state.side = r.side;
  TransientItem* round = LaunchTransientFull(launcher, r.shape, r.life, r.code, state, world);
  if (round == nullptr) return nullptr;
  round->SetFlag(TRANS_HELD, false);
  // Only a full aircraft has the salvo slots and the firing animation; any other launcher, or
  // none, gets just the round.
  if (launcher != nullptr && launcher->Status.size == AIRSTRUCSIZE) {
    auto& aircraft = static_cast<AirStruc&>(*launcher);
    const bool unlinked = r.launcherType == LT_BULLET_REAR || IsTurretType(r.launcherType);
    // Rear guns and turrets are still chained in their slot, but their link counts 0 rounds.
    const SLong perLink = unlinked ? 0 : weapon_release::RoundsPerShot(aircraft);
    weapon_release::LinkSalvo(aircraft, *round, r.slot, perLink, LINK_LAUNCHED,
                              LINK_LAUNCHED_PREV_DEAD);
    // The dead time is set before the clone is made, because LaunchCloneGun copies it from this
    // round.
    if (!notSpent) round->SetDeadTime(1);
    round->SetFlag(TRANS_KEPT, true);
    if (r.count != 0) {
      // Without its clone the burst ends here.
      if (LaunchCloneGun(*round, aircraft, r, world) == nullptr) {
        weapon_release::ClearFiringAnim(aircraft);
      }
    } else {
      // A count of 0 marks the burst's last round, so the muzzle flash goes out here.
      weapon_release::ClearFiringAnim(aircraft);
    }
  } else {
    if (!notSpent) round->SetDeadTime(1);
    round->SetFlag(TRANS_KEPT, true);
  }
  return round;
}

// Leaves an invisible item that waits for one interval and then fires the next round. It takes
// over the first round's speed and dead time and keeps the rest of the burst's data in its
// animation block.
TransientItem* LaunchCloneGun(TransientItem& first, AirStruc& aircraft, const WeaponRound& next,
                              World& world) {
  if (next.count <= 0) return nullptr;
  // One frame is taken off the wait, never going below zero: an interval of 10 with a frame of 4
  // leaves 6, and an interval of 2 leaves 0.
  TransientItem* clone = LaunchTransientFrom(
      &first, kCloneShapeNum, std::max<SLong>(next.interval - FrameTime(), 0), MOBILE_CLONEGUN);
  if (clone == nullptr) return nullptr;
  MuzzleParticles(first, first.World);
  clone->SetNationality(next.side);
  // The phase carries the number of rounds still to come; MobileCloneGun lowers it by one for the
  // next link.
  clone->phase = static_cast<UWord>(next.count);
  clone->vel_ = first.vel_;
  clone->SetDeadTime(first.Status.deadtime);
  clone->partner = &aircraft;
  // Both the item's block and the size given for the shape must cover all eight bytes. Otherwise
  // the clone stays without data, and MobileCloneGun's same test keeps it from firing.
  if (clone->Anim.Holds(0, static_cast<size_t>(kCloneBlock)) &&
      GetEngine3dHooks().shapeAnimSize(kCloneShapeNum) >= kCloneBlock) {
    UByte* b = clone->Anim.Data();
    b[0] = static_cast<UByte>(b[0] | kHiddenBit);
    // The shape is split into low and high byte: 383 is stored as 127 and 1, and MobileCloneGun
    // puts it together again.
    b[kCloneShape] = static_cast<UByte>(next.shape & 0xff);
    b[kCloneShape + 1] = static_cast<UByte>(next.shape >> 8);
    b[kCloneSlot] = next.slot;
    b[kCloneClass] = next.classBits;
    b[kCloneInterval] = static_cast<UByte>(next.interval);
    b[kCloneType] = next.launcherType;
  }
  clone->SetFlag(TRANS_HELD, true);
  Transient_Manager.AddTransientToWorld(clone, &world);
  return clone;
}

// Waits out the interval, fires one round through LaunchWeapon and then dies. The clone is killed
// even if its owner is gone, has lost its guns or the block is too short, and the burst then ends.
void MobileCloneGun(TransientItem& it, World& world) {
  it.timer -= FrameTime();
  if (it.timer > 0) return;
  item* owner = it.partner;
  if (owner != nullptr && owner->Status.size == AIRSTRUCSIZE && it.phase > 0 &&
      it.Anim.Holds(0, static_cast<size_t>(kCloneBlock)) &&
      GetEngine3dHooks().shapeAnimSize(it.shape) >= kCloneBlock) {
    auto& aircraft = static_cast<AirStruc&>(*owner);
    if (aircraft.MoveCode() != kGunsGoneMovecode) {
      const UByte* b = it.Anim.Data();
      WeaponRound next;
      next.shape = static_cast<ShapeNum>(b[kCloneShape] | (b[kCloneShape + 1] << 8));
      next.life = TLX_Values.BULLET_LIFESPAN;
      next.code = MOBILE_BULLET;
      // The next round starts from the clone's own position, angles and velocity, not from where
      // the aircraft is now.
      next.position = it.World;
      next.hdg = it.hdg;
      next.pitch = it.pitch;
      next.vel_x = it.vel_x;
      next.vel_y = it.vel_y;
      next.vel_z = it.vel_z;
      next.speed = it.vel_;
      next.side = it.Nationality();
      next.slot = b[kCloneSlot];
      next.classBits = b[kCloneClass];
      next.interval = b[kCloneInterval];
      // A record with count 3 gives a clone of phase 3, whose round has count 2, then 1, then 0:
      // three more rounds after the first, four in all.
      next.count = it.phase - 1;
      next.launcherType = b[kCloneType];
      LaunchWeapon(&aircraft, next, world, true);
    }
  }
  // The hold set when the clone was made is lifted before it is killed.
  it.SetFlag(TRANS_HELD, false);
  Transient_Manager.KillTransient(&it, false);
}

// Starts a pair of effects chosen by the round's shape: the first at the round's position and the
// next number at the given point. Shape 170 starts 80 and 81; a shape not listed starts none.
void MuzzleParticles(TransientItem& round, const Coords3D& point) {
  SLong first = -1;
  switch (round.shape) {
    case 170:
      first = 80;
      break;
    case 249:
    case 257:
    case 260:
      first = 76;
      break;
    case 323:
      first = 74;
      break;
    case 383:
      first = 82;
      break;
    case 394:
      first = 78;
      break;
    default:
      return;
  }
  const ViewsHooks& views = GetViewsHooks();
  views.startPointEffect(first, &round, round.World);
  views.startPointEffect(first + 1, &round, point);
}
