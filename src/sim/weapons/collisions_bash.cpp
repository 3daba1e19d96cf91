// Aircraft that run into things, and the world's clean-up.

#include <algorithm>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/weapons/collision_search.h"
#include "sim/damage/death_sequences.h"
#include "sim/transients/effect_launchers.h"
#include "sim/damage/hit_effects.h"
#include "sim/transients/later_effects.h"
#include "sim/damage/loss_hooks.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using collisions::detail::IsAircraft;

// Relative-speed limits (0.1 mm/s) at and above which a collision is a crash.
constexpr SQuad kAircraftLimit = 700000;
constexpr SQuad kMobileLimit = 200000;
constexpr SQuad kOtherLimit = 150000;
// The swerve of the hitter of a glancing aircraft collision: 15 degrees right, 5 down.
constexpr Angles kSwerve = static_cast<Angles>(2731);
constexpr Angles kPitchDown = static_cast<Angles>(909);
constexpr SLong kScrapeSound = 29623;
constexpr SLong kImpactSound = 29549;
constexpr SLong kBreakSound = 29518;
constexpr SLong kSoundVolume = 128;
// Flight-model crash states.
constexpr SLong kCrashDamaged = 6;
constexpr SLong kCrashExploded = 9;
constexpr SLong kCrashGround = 10;
constexpr SLong kCrashStopped = 11;
// The flight model's loss codes of the two aircraft of a crash.
constexpr SLong kLossHitter = 44;
constexpr SLong kLossOther = 45;
// The crash's explosion puff.
constexpr SLong kCrashPuffHeight = 500;
constexpr ShapeNum kCrashPuffShape = 387;
constexpr SLong kCrashPuffAge = 450;
// Contact points of the aircraft shapes.
constexpr SLong kFirstContact = 208;
constexpr SLong kLastContact = 215;
// A part at or above this damage is gone when struck again, below it broken.
constexpr UByte kBrokenLine = 96;

SLong CrashState(const AirStruc& a) {
  return a.fly.pModel != nullptr ? a.fly.pModel->CrashState : 0;
}

void SetCrashState(AirStruc& a, SLong state) {
  if (a.fly.pModel != nullptr) a.fly.pModel->CrashState = state;
}

void SetDamage(AirStruc& a, item* by, int part, SLong level) {
  if (UByte* byte = anim_block::ByteAt(a, part)) {
    GetEngine3dHooks().updateDamageState(&a, by, byte, level, 4, 0);
  }
}

void PlayAt(SLong sound, item* at) {
  GetSoundHooks().playItemSample(sound, at, kSoundVolume);
}

// An aircraft of a crash: blown up, its death begun, the loss code and the crash state. The death
// switch leaves the diary of the player's own aircraft alone: its crash is booked here.
void CrashAircraft(AirStruc& it, item* other, SLong loss) {
  const LossHooks& losses = GetLossHooks();
  losses.explodeAircraft(&it, other, CurrentWorld(), false);
  losses.setDeathMovecode(it, AUTO_NOPPILOT);
  if (it.fly.pModel != nullptr) it.fly.pModel->typeofloss = loss;
  SetCrashState(it, kCrashExploded);
  if (IsPlayerAC(&it) != nullptr) {
    if (it.Anim.Holds(ANIM_HEAD)) {
      UByte& head = *it.Anim.At(ANIM_HEAD);
      head = static_cast<UByte>((head | 0x20) & ~0x10);
    }
    losses.bookDiaryLoss(it);
  }
}

// A partner that is no aircraft loses the part whose box was hit: its damage byte at 255
// (the part destroyed through the shape's damage stream). The aircraft-only destruction of a
// part does not apply to it.
void BreakHitPart(item& b, AirStruc& a) {
  UByte* byte = collisions::State().damageByte;
  if (byte == nullptr || b.Anim.IsNull()) return;
  GetEngine3dHooks().updateDamageState(&b, &a, byte, 255, 4, 0);
}

void CrashBoth(AirStruc& a, item& b, SLong) {
  CrashAircraft(a, &b, kLossHitter);
  if (IsAircraft(&b)) {
    CrashAircraft(static_cast<AirStruc&>(b), &a, kLossOther);
  } else {
    BreakHitPart(b, a);
  }
  if (World* world = CurrentWorld()) {
    LaunchExplodePuff(&a, *world, kCrashPuffHeight, kCrashPuffShape, kCrashPuffAge, kCrashPuffAge);
  }
}

// The world position of a point of the aircraft's frame, turned as the 3D engine turns its
// launcher and contact points (FindLauncher), so that the nearest point is the one it shows there.
Coords3D ToWorld(const AirStruc& a, const Coords3D& local) {
  SWord m[9];
  Math_Lib.ReverseRotationMatrixQ15(a.hdg, a.pitch, a.roll, m);
  SLong x = local.X, y = local.Y, z = local.Z;
  Math_Lib.MulMatrixVectorQ15(m, x, y, z);
  return {a.World.X + x, a.World.Y + y, a.World.Z + z};
}

// The part a contact point stands for when a crash on the ground breaks it.
int ContactPart(SLong point) {
  switch (point) {
    case 208:
    case 209:
      return LEFTWHEEL;
    case 210:
    case 213:
      return TAIL;
    case 211:
    case 212:
      return FINLEFT;
    default:
      return LEFTWINGIN;
  }
}

// The parts a contact point's scrape reaches, 0 ending the list.
void ContactParts(const AirStruc& a, SLong point, int parts[3]) {
  parts[0] = parts[1] = parts[2] = 0;
  switch (point) {
    case 208:
    case 214:
      parts[0] = LEFTWHEEL;
      parts[1] = LEFTWINGIN;
      break;
    case 210:
    case 212:
      parts[0] = TAIL;
      parts[1] = Byte(a, FINLEFT) >= kBrokenLine ? FINRIGHT : FINLEFT;
      break;
    case 211:
    case 213:
      parts[0] = FINLEFT;
      parts[1] = TAIL;
      break;
    default:
      parts[0] = RIGHTWHEEL;
      parts[1] = RIGHTWINGIN;
      break;
  }
}

void ContactDamage(AirStruc& a, item& b, const Coords3D& point) {
  PlayAt(kBreakSound, &a);
  PlayAt(kImpactSound, &a);
  PlayAt(kScrapeSound, &a);
  int parts[3];
  ContactParts(a, NearestContactPoint(&a, point), parts);
  for (int part : parts) {
    if (part == 0) break;
    SetDamage(a, &b, part, Byte(a, part) < kBrokenLine ? 254 : 255);
  }
  SetCrashState(a, kCrashDamaged);
}

}  // namespace

SLong NearestContactPoint(AirStruc* aircraft, const Coords3D& point) {
  if (aircraft == nullptr) return kFirstContact;
  SLong best = kFirstContact;
  SQuad bestDistance = -1;
  for (SLong p = kFirstContact; p <= kLastContact; ++p) {
    Coords3D local;
    GetEngine3dHooks().contactPoint(aircraft, p, local);
    const Coords3D at = ToWorld(*aircraft, local);
    const SQuad dx = SQuad{at.X} - point.X;
    const SQuad dy = SQuad{at.Y} - point.Y;
    const SQuad dz = SQuad{at.Z} - point.Z;
    const SQuad d = dx * dx + dy * dy + dz * dz;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

void BashHitter(AirStruc* a, item* b, const Coords3D& point, SLong box, bool secondChance) {
  if (a == nullptr || b == nullptr) return;
  if (collisions::detail::HeaderOf(*b).collisionType == 0) return;
  const NetHooks& net = GetNetHooks();
  const bool seen = a == Persons2::PlayerSeenAC;
  if (seen) net.sendStateBegin(a);
  if (secondChance) {
    const SLong contact = NearestContactPoint(a, point);
    int part = ContactPart(contact);
    if (contact == 209 || contact == 212 || contact == 215 || contact == 216) ++part;
    SetDamage(*a, b, part, 255);
    SetCrashState(*a, kCrashGround);
    if (seen) net.sendStateEnd(a);
    return;
  }
  // 1. The relative speed, squared in 64 bits (a squared 700000 passes 32 bits).
  SQuad dv[3] = {a->vel_x, a->vel_y, a->vel_z};
  if (b->Status.size >= MOBILESIZE) {
    const auto* m = static_cast<const MovingItem*>(b);
    dv[0] -= m->vel_x;
    dv[1] -= m->vel_y;
    dv[2] -= m->vel_z;
  }
  const SQuad m = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
  // 2. The limit.
  const bool bothAircraft = IsAircraft(b);
  SQuad limit = kOtherLimit;
  if (bothAircraft) {
    limit = kAircraftLimit;
  } else if (b->Status.size >= MOBILESIZE && b->Status.size <= AIRITEMSIZE) {
    limit = kMobileLimit;
  }
  const SQuad limit2 = limit * limit;
  if (m >= limit2 && CrashState(*a) == 0) {
    // 3. A crash.
    CrashBoth(*a, *b, box);
  } else {
    // 4. A glancing blow of share s. The crash state a struck with decides every test of this
    // step: the contact damage sets 6 at once, and read afterwards it would keep a from ever
    // crashing or dying against an item that is no aircraft.
    const bool intact = CrashState(*a) == 0;
    if (intact) ContactDamage(*a, *b, point);
    if (bothAircraft) {
      auto& other = static_cast<AirStruc&>(*b);
      a->hdg = static_cast<Angles>(a->hdg + kSwerve);
      a->pitch = static_cast<Angles>(a->pitch - kPitchDown);
      PlayAt(kScrapeSound, a);
      const bool left = Math_Lib.rnd(2) == 0;
      SetDamage(other, a, left ? LEFTWINGOUT : RIGHTWINGOUT, 255);
      SetDamage(other, a, left ? LEFTWINGIN : RIGHTWINGIN, 255);
      SetCrashState(other, kCrashDamaged);
    } else {
      if (m > kOtherLimit * kOtherLimit && intact) {
        CrashBoth(*a, *b, box);
      } else if (intact) {
        PlayAt(kScrapeSound, a);
        PlayAt(kImpactSound, a);
        GetLossHooks().setDeathMovecode(*a, AUTO_NOPPILOT);
      }
      a->vel_x = a->vel_y = a->vel_z = a->vel_ = 0;
      SetCrashState(*a, kCrashStopped);
    }
  }
  // 5. The other players hear of the player's aircraft before and after.
  if (seen) net.sendStateEnd(a);
}

void ClearWorld(World& world) {
  Transient_Manager.KillAllTransients(true);
  Transient_Manager.Reset();
  for (int sector = SECTOR_COUNT - 1; sector >= 0; --sector) {
    item* it = world.DetachSector(sector);
    while (it != nullptr) {
      item* next = it->sectorlink;
      it->sectorlink = nullptr;
      it->ReleaseAnim();
      DeleteWorldItem(it);
      it = next;
    }
  }
  // The mobile lists named items that are gone now.
  MobileItem::ACList = nullptr;
  MobileItem::SAGList = nullptr;
  MobileItem::MobileList = nullptr;
  // Every entry of the table by its count (UIDs 0 to 16382), the items being freed above.
  for (int uid = 0; uid < UID_TABLE_SIZE; ++uid) ClearUIDEntry(static_cast<UniqueID>(uid));
}
