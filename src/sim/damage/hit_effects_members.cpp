// The launchers that break a member off a group shape and send it off as a transient (bridge
// sections, collapsing and sinking parts, tossed parts, ammunition boxes, burning parts, the
// parts of a dead group of aircraft, burst balloons), the toss that throws them, and the men
// that scatter from a hit.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/damage/hit_effects.h"
#include "sim/damage/hit_effect_steps.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "world/ai_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/views_hooks.h"

using namespace hit_effects;
using anim_block::kHiddenBit;
using anim_block::kStateBits;

namespace {

// Member head bits: 3 burning, 4-5 the state (both: destroyed), 6 hidden.
constexpr UByte kBurning = 0x08;
// Particle effects offered first.
constexpr SLong kSinkEffect = 48;
constexpr SLong kTossEffect = 66;
constexpr SLong kAmmoEffect = 47;
// Lives of the broken-off members.
constexpr SLong kPartLife = 1000;
constexpr SLong kDeadSAGLife = 3000;
constexpr SLong kBoxLife = 500;
constexpr ShapeNum kAmmoBox = 280;       // CLUSTA
constexpr ShapeNum kBurningBoxes = 279;  // CLSFIR
constexpr SLong kBurnLife = 3000;
// Reaches of the viewer.
constexpr SLong kDinghyReach = 1000000;
constexpr SLong kTossReach = 300000;
// A member larger than this (size word) is not tossed.
constexpr SLong kTossMaxSize = 62;
// The toss reaches no further than this beyond the member's radius.
constexpr SLong kTossRange = 5000;
// Men at most, and the targets they may run to.
constexpr SLong kMaxMen = 16;
constexpr size_t kMaxTargets = 16;
// A balloon member's animation type and a dead group's chance of a fuel leak.
constexpr SLong kBalloonAnimType = 22;
constexpr SLong kFuelLeakChance = 48000;

// Two random spin selectors (one of four bands of a quarter turn each) in bits 12-15.
UWord SpinSelectors() {
  const UWord a = static_cast<UWord>(Math_Lib.Rnd()) >> 14;
  const UWord b = static_cast<UWord>(Math_Lib.Rnd()) >> 14;
  return static_cast<UWord>((a << 12) | (b << 14));
}

void AddToWorld(TransientItem* t, World& world) {
  Transient_Manager.AddTransientToWorld(t, &world);
}

// The member's shape launched at its place; null when none could be made.
TransientItem* LaunchMember(item* it, const GroupMemberInfo& member, SLong life, UByte code) {
  TransientItem* t = LaunchTransient(it, member.shape, life, code);
  if (t == nullptr) return nullptr;
  t->World = member.position;
  return t;
}

void SetHead(TransientItem& t, UByte bits) {
  if (UByte* head = anim_block::ByteAt(t, 0)) *head = static_cast<UByte>(*head | bits);
}

// A speed rounded to the nearest whole unit, within the SLong range.
SLong RoundClamped(double v) {
  const double limit = static_cast<double>(std::numeric_limits<SLong>::max());
  return static_cast<SLong>(std::llround(std::clamp(v, -limit, limit)));
}

}  // namespace

SLong TossVerticalSpeed(SLong strength, SLong reach, SLong distance) {
  if (distance >= kTossRange) return 0;
  const int64_t a = int64_t{strength} * 500 / 31 * (1000 - int64_t{reach});
  const int64_t v = a * (kTossRange - int64_t{distance}) * 6 / 9 / 5;
  return static_cast<SLong>(
      std::clamp<int64_t>(v, std::numeric_limits<SLong>::min(), std::numeric_limits<SLong>::max()));
}

Toss ComputeToss(const Coords3D& member, Angles memberHeading, ShapeNum memberShape, SLong blastX,
                 SLong blastZ, SLong strength) {
  Toss toss;
  const SLong dx = member.X - blastX;
  const SLong dz = member.Z - blastZ;
  // Away from the blast on every side: the arc tangent covers the whole turn, so a quarter turn
  // less its angle is the heading from the blast to the member whatever the sign of dx (a half
  // turn more for dx <= 0 would throw the western members back through the blast).
  toss.heading = static_cast<Angles>(
      static_cast<UWord>(UWord{0x4000} - static_cast<UWord>(Math_Lib.ArcTan2Float(dz, dx))));
  toss.reach = 16 * ShapeSize(memberShape);
  toss.distance = std::max<SLong>(0, Math_Lib.Distance3D(dx, dz, 0) - toss.reach);
  const SLong turn =
      static_cast<SWord>(static_cast<UWord>(toss.heading) - static_cast<UWord>(memberHeading));
  const SLong f = turn * 256 / 16384;
  toss.spin = f > 256 ? 127 : (256 - f) * 127 / 256;
  toss.verticalSpeed = TossVerticalSpeed(strength, toss.reach, toss.distance);
  return toss;
}

SLong LaunchBridgeSection(const HitEffectEvent& event, Angles heading) {
  GroupMemberInfo member;
  if (event.world == nullptr || !FindMember(event.hit, event.partByte, member)) return 0;
  member.data[0] |= kHiddenBit;
  TransientItem* t = LaunchMember(event.hit, member, kPartLife, MOBILE_DEADBRIDGE);
  if (t == nullptr) return 0;
  t->hdg = heading;
  t->phase = static_cast<UWord>((member.offset & 0x0fff) | SpinSelectors());
  AddToWorld(t, *event.world);
  return 1;
}

SLong LaunchCollapsePart(const HitEffectEvent& event, Angles heading) {
  GroupMemberInfo member;
  if (event.world == nullptr || !FindMember(event.hit, event.partByte, member)) return 0;
  member.data[0] |= kHiddenBit;
  TransientItem* t = LaunchMember(event.hit, member, kPartLife, MOBILE_COLLAPSE);
  if (t == nullptr) return 0;
  t->vel_x = static_cast<SWord>(heading) >= 0 ? 10000 : -10000;
  t->vel_z = (Math_Lib.Rnd() & 1) != 0 ? 10000 : -10000;
  t->phase = SpinSelectors();
  SetHead(*t, kStateBits);
  member.data[0] |= kStateBits;
  AddToWorld(t, *event.world);
  return 1;
}

SLong LaunchSinkingPart(const HitEffectEvent& event) {
  GroupMemberInfo member;
  if (event.world == nullptr || !FindMember(event.hit, event.partByte, member)) return 0;
  World& world = *event.world;
  member.data[0] |= kHiddenBit;
  const SLong shown = GetViewsHooks().startItemEffect(kSinkEffect, event.hit);
  if (shown != 0) return shown;
  TransientItem* t = LaunchMember(event.hit, member, kPartLife, MOBILE_SINK);
  if (t == nullptr) return 0;
  t->phase = SpinSelectors();
  SetHead(*t, kStateBits);
  member.data[0] |= kStateBits;
  AddToWorld(t, world);
  if (NearViewer(member.position, kDinghyReach)) {
    item& it = *event.hit;
    const Coords3D saved = it.World;
    for (SLong n = Math_Lib.rnd(5); n > 0; --n) {
      it.World = {member.position.X + Math_Lib.rnd(5000) - 2500, member.position.Y,
                  member.position.Z + Math_Lib.rnd(5000) - 2500};
      LaunchDinghy(&it, world);
    }
    it.World = saved;
  }
  return 1;
}

SLong LaunchTossedPart(item* it, SLong partByte, SLong blastX, SLong blastZ, SLong strength,
                       World& world) {
  if (it == nullptr || it->Status.size == TRANSIENTSIZE) return 0;
  if (!NearViewer(it->World, kTossReach)) return 0;
  const SLong shown = GetViewsHooks().startItemEffect(kTossEffect, it);
  if (shown != 0) return shown;
  GroupMemberInfo member;
  if (!FindMember(it, partByte, member)) return 0;
  if (ShapeSize(member.shape) > kTossMaxSize || strength <= 0) return 0;
  if (it->Status.size == FORMATIONSIZE && it->Status.deadtime == 0) {
    GetAiHooks().removeFromFlight(it);
  }
  const UByte state = member.data[0] & kStateBits;
  member.data[0] |= kHiddenBit;
  TransientItem* t = LaunchMember(it, member, kPartLife, MOBILE_ATEAM);
  if (t == nullptr) return 0;
  const Toss toss =
      ComputeToss(member.position, member.heading, member.shape, blastX, blastZ, strength);
  t->vel_x = static_cast<SLong>(static_cast<SWord>(toss.heading)) * 1000;
  t->vel_z = toss.spin * 1000;
  t->vel_y = toss.verticalSpeed;
  t->phase = static_cast<UWord>(member.offset);
  t->hdg = member.heading;
  SetHead(*t, state);
  AddToWorld(t, world);
  if (it->Status.size >= MOBILESIZE) {
    auto& mobile = static_cast<MobileItem&>(*it);
    mobile.movecodebyte = static_cast<UByte>((mobile.movecodebyte & 0xc0) | 1);
    if (it == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
      AirStruc& ghost = *Persons2::PlayerGhostAC;
      ghost.movecodebyte = static_cast<UByte>((ghost.movecodebyte & 0xc0) | 1);
    }
  }
  return 1;
}

SLong LaunchAmmoBoxes(item* it, SLong partByte, const Coords3D& blast, SLong strength,
                      World& world) {
  GroupMemberInfo member;
  if (!FindMember(it, partByte, member)) return 0;
  member.data[0] |= kStateBits;
  const SLong shown = GetViewsHooks().startItemEffect(kAmmoEffect, it);
  if (shown != 0) return shown;
  if (strength <= 0) return 0;
  const Toss toss =
      ComputeToss(member.position, member.heading, member.shape, blast.X, blast.Z, strength);
  const SLong k = (16 * ShapeSize(member.shape) / 176) / 2;
  SLong n = k + (k > 0 ? Math_Lib.rnd(k) : 0);
  if (Transient_Manager.FrameRate() < 10) n = 2;
  const int64_t a = int64_t{strength} * 500 / 31 * (1000 - int64_t{toss.reach});
  const double u = static_cast<double>((a - toss.verticalSpeed) * 1000);
  SLong made = 0;
  for (SLong i = 0; i < n; ++i) {
    TransientItem* t = LaunchTransient(it, kAmmoBox, kBoxLife, MOBILE_DEBRIS);
    if (t == nullptr) break;
    t->World = member.position;
    t->phase = static_cast<UWord>(Math_Lib.Rnd());
    t->hdg = static_cast<Angles>(
        static_cast<UWord>(static_cast<UWord>(toss.heading) + Math_Lib.rnd(16384) - 8192));
    double sine = 0;
    double cosine = 0;
    Math_Lib.SinCos(static_cast<UWord>(t->hdg), sine, cosine);
    t->vel_y = toss.verticalSpeed;
    t->vel_x = RoundClamped(u * sine);
    t->vel_z = RoundClamped(u * cosine);
    AddToWorld(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

TransientItem* LaunchPartFire(item* hitter, item* it, ShapeNum shape, SLong partByte, SLong life,
                              World& world) {
  GroupMemberInfo member;
  if (!FindMember(it, partByte, member)) return nullptr;
  member.data[0] |= kBurning;
  TransientItem* t = LaunchTransient(it, shape, life, MOBILE_SMALLTHUG);
  if (t == nullptr) return nullptr;
  t->World = member.position;
  if (!t->Anim.IsNull() && AnimBytes(*t) >= 7) {
    *t->Anim.At(5) = static_cast<UByte>(member.index & 0xff);
    *t->Anim.At(6) = static_cast<UByte>((member.index >> 8) & 0xff);
  }
  item* owner = hitter;
  if (hitter != nullptr && hitter->Status.size == TRANSIENTSIZE) {
    owner = static_cast<TransientItem*>(hitter)->launcher;
  }
  t->launcher = owner;
  t->partner = it;
  AddToWorld(t, world);
  return t;
}

SLong LaunchDeadSAGPart(item* it, SLong partByte, World& world) {
  GroupMemberInfo member;
  if (!FindMember(it, partByte, member)) return 0;
  if ((member.data[0] & kHiddenBit) != 0) {
    member.data[0] |= kStateBits;
    return 0;
  }
  // The member's shape launched from the item, then given the member's own block.
  const ShapeNum saved = it->shape;
  TransientItem* t = LaunchTransientFrom(it, member.shape, kDeadSAGLife, MOBILE_DEADAC);
  it->shape = saved;
  if (t == nullptr) return 0;
  t->World = member.position;
  if (!t->Anim.IsNull()) {
    // Neither past the transient's block nor past the member's record in the item's block.
    const SLong shapeSize = GetEngine3dHooks().shapeAnimSize(member.shape);
    const SLong held = static_cast<SLong>(anim_block::BytesFrom(it->Anim, member.data, shapeSize));
    const SLong size = std::min({AnimBytes(*t), shapeSize, held});
    std::memcpy(t->Anim.Data(), member.data, static_cast<size_t>(std::max<SLong>(size, 0)));
    if (UByte* head = anim_block::ByteAt(*t, 0)) *head = static_cast<UByte>(*head | 0x20);
  }
  member.data[0] |= kStateBits | kHiddenBit;
  t->launcher = nullptr;
  AddToWorld(t, world);
  if (Math_Lib.Rnd() > kFuelLeakChance) {
    if (TransientItem* leak = LaunchFuelLeak(t, world, t->World)) {
      leak->partner = t;
      t->SetFlag(TRANS_HELD, true);
      leak->SetFlag(TRANS_HELD, true);
    }
  }
  return 1;
}

SLong LaunchBurstBalloonPart(item* it, SLong partByte, World& world) {
  GroupMemberInfo member;
  if (!FindMember(it, partByte, member)) return 0;
  if (ShapeAnimTypeOf(member.shape) != kBalloonAnimType) return 0;
  if ((member.data[0] & (kHiddenBit | kStateBits)) != 0 || member.data[1] == 0) return 0;
  member.data[1] = 0;
  return LaunchBirds(it, world, member.position, member.shape, 8);
}

SLong LaunchIgniteAmmoBoxes(item* hitter, item* it, SLong partByte, World& world) {
  return LaunchPartFire(hitter, it, kBurningBoxes, partByte, kBurnLife, world) != nullptr ? 1 : 0;
}

SLong ScatterTroops(const HitEffectEvent& event, ShapeNum shape) {
  item* it = event.hit;
  if (it == nullptr || event.world == nullptr) return 0;
  SLong c = std::min<SLong>(event.count, kMaxMen);
  if (Transient_Manager.FrameRate() < 10) c /= 2;
  const SLong half = c / 2;
  if (half <= 0) return 0;
  const SLong n = half + Math_Lib.rnd(half);
  const Engine3dHooks& engine = GetEngine3dHooks();
  std::vector<Coords3D> targets;
  if (engine.getShapeData(it->shape)->ShapeType() != 3) {
    Coords3D shelter;
    const Coords3D saved = it->World;
    it->World = event.point;
    if (engine.findShelter(it, shelter)) targets.push_back(shelter);
    it->World = saved;
  } else {
    // The members still standing, each taken when it lies nearer than the nearest so far.
    double nearest = -1;
    Coords3D offset;
    bool standing = false;
    for (SLong m = 0; targets.size() < kMaxTargets && engine.groupMember(it, m, offset, standing);
         ++m) {
      if (!standing) continue;
      const Coords3D p{it->World.X + offset.X, it->World.Y + offset.Y, it->World.Z + offset.Z};
      const double dx = static_cast<double>(p.X) - event.point.X;
      const double dz = static_cast<double>(p.Z) - event.point.Z;
      const double d = dx * dx + dz * dz;
      if (nearest < 0 || d < nearest) {
        nearest = d;
        targets.push_back(p);
      }
    }
  }
  return LaunchTroops(it, *event.world, shape, event.point, n,
                      targets.empty() ? nullptr : targets.data(),
                      static_cast<SLong>(targets.size()));
}
