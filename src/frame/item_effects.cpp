// What the item pass adds around an aircraft or object it meets: the aircraft's shadow on the
// ground, the fly-by and ambient sounds and the off-screen label of an aircraft out of view.

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_headers.h"
#include "engine3d/view_point.h"
#include "frame/item_pass.h"
#include "render/lib3d.h"
#include "sim/common/sim_shared.h"
#include "views/overlay_frame.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace {

// The draw thread's generator: a 32-bit linear congruential one of its own, so that drawing
// never moves the shared generator that the ticks of every machine keep in step.
constexpr ULong EFFECTS_RANDOM_SEED = 0x2545F491u;
ULong effectsRandomState = EFFECTS_RANDOM_SEED;

// Horizontal limit for a shadow: one thrown this far or further from its aircraft is not drawn.
constexpr SLong EFFECTS_SHADOW_MAX = 150000;
constexpr SLong EFFECTS_VOLUME = 128;

}  // namespace

namespace item_pass {

// Steps the generator and returns the upper 16 bits, 0 to 65535, since the low bits of such a
// generator repeat after short periods.
UWord DrawRandom() {
  effectsRandomState = effectsRandomState * 1664525u + 1013904223u;
  return static_cast<UWord>(effectsRandomState >> 16);
}

void ResetDrawRandom() {
  effectsRandomState = EFFECTS_RANDOM_SEED;
}

// Follows the sun's direction from the aircraft down to the ground. A result of false means no
// shadow, with both offsets left at 0; this includes a sun less than about 5000 above the
// aircraft.
bool ShadowOffset(SLong height, SLong groundHeight, const SLong sun[3], SLong& dx, SLong& dz) {
  dx = dz = 0;
  if (!(static_cast<int64_t>(height) + 5000 < sun[1])) return false;
  const double h = static_cast<double>(height) - groundHeight;
  double f = h / static_cast<double>(sun[1]);
  // Near the ground the offset shrinks: none below 200, then a linear rise to the full value at
  // 1000. With h = 600 and sun (1000000, 2000000, 0), f is 0.0003 x 0.5 and dx becomes -150.
  if (h < 1000.0) f *= h < 200.0 ? 0.0 : (h - 200.0) / 800.0;
  const double ox = -static_cast<double>(sun[0]) * f;
  const double oz = -static_cast<double>(sun[2]) * f;
  if (ox * ox + oz * oz >= static_cast<double>(EFFECTS_SHADOW_MAX) * EFFECTS_SHADOW_MAX)
    return false;
  dx = static_cast<SLong>(ox);
  dz = static_cast<SLong>(oz);
  return true;
}

// Picks the sound of an aircraft passing the player, or 0 for silence. It needs a relative speed
// above 1500, a meeting within 64 time units at that speed, and opposed courses when the player
// moves.
SLong FlyBySample(const FlyByCase& c) {
  // Integer arithmetic throughout; the products are taken in 64 bits, where c x D passes 2^31
  // for ordinary speeds.
  const int64_t s = c.speed / 1000;
  const int64_t p = c.playerSpeed / 1000;
  if (s == 0) return 0;
  const SLong rx = c.velocity[0] / 1000 - c.playerVelocity[0] / 1000;
  const SLong ry = c.velocity[1] / 1000 - c.playerVelocity[1] / 1000;
  const SLong rz = c.velocity[2] / 1000 - c.playerVelocity[2] / 1000;
  const int64_t r = Math_Lib.Distance3D(rx, ry, rz);
  if (r <= 1500) return 0;
  // Distance over relative speed: 200000 at 4000 gives 50. The test above keeps the divisor from
  // being zero.
  const int64_t t = c.distance / r;
  if (t > 64) return 0;
  if (p + s == 0) return 0;
  // Relative speed as a share of the summed speeds in 16-bit fixed point, 65536 standing for 1.
  // This value stands alone when the player is not moving, as there is no direction to compare.
  int64_t closing = r * 65536 / (p + s);
  if (p != 0) {
    int64_t d = 0;
    for (int a = 0; a < 3; ++a)
      d += (static_cast<int64_t>(c.velocity[a]) * 256 / s) *
           (static_cast<int64_t>(c.playerVelocity[a] / 1000) * 256 / p);
    // The sum d is positive when both fly the same way, so the minus sign makes closing negative
    // and the threshold below rejects it.
    closing = -(closing * d) >> 16;
  }
  if (closing <= 24000) return 0;
  SLong sample = !c.plane ? 29599 : (c.side == 0 ? 29598 : 29597);
  // The farther variants lie three numbers lower: a plane with side 0 gets 29598 at t = 10 but
  // 29595 at t = 25.
  if (t >= 20) sample -= 3;
  return sample;
}

// Maps an object's animation type and state to a sample number, 0 meaning silence. Of these types,
// 11 alone still sounds when damaged.
SLong AmbientSample(SWord animType, UWord subtype, bool damaged, SLong hour) {
  switch (animType) {
    case 9:
      return damaged ? 0 : 29579;
    case 10:
      return damaged ? 0 : 29581;
    case 11:
      return damaged ? 29573 : 29580;
    case 22:
      if (damaged) return 0;
      switch (subtype) {
        case 388: {
          if (hour >= 5 && hour < 23) return 29587;
          // From 23 to 5 o'clock about one call in twelve sounds. A draw of 60001 gives 29639,
          // 62768 gives 29640 and 65535 gives 29641.
          const SLong r = DrawRandom();
          if (r < 60001) return 0;
          return 29639 + (2 * r - 120000) / 5535;
        }
        case 389:
        case 391:
          return 29643;
        case 390:
          return 29588;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace item_pass

namespace {

// First byte of the animation block, whose bits the callers test; an item without a block reads as
// 0, so none of its flags are set.
UByte EffectsAnimHead(const item* it) {
  return it->Anim.IsNull() ? 0 : *it->Anim.Data();
}

}  // namespace

void Draw3d::AddAircraftShadow(AirStruc* aircraft) {
  if (aircraft == nullptr || world == nullptr) return;
  if ((GetCampaignHooks().gameSettings().detail & 0x80) == 0) return;
  const VehicleInit* type = aircraft->classtype;
  // The shadow belongs to the type's normal shape; an aircraft currently showing another shape
  // casts none.
  if (type == nullptr || aircraft->shape != static_cast<ShapeNum>(type->Visible())) return;
  if (aircraft == Persons2::PlayerSeenAC && !showOwnAircraft) return;
  if (aircraft->World.Y < -49) return;
  if ((EffectsAnimHead(aircraft) & 0x30) == 0x30) return;
  const SLong shadowShape = type->ShadowShpNo();
  if (shadowShape <= 0) return;

  const SLong sun[3] = {world->sunX, world->sunY, world->sunZ};
  // The interpolation offset is added here and to X and Z below, so that the shadow keeps up with
  // the aircraft between ticks.
  const SLong y = aircraft->World.Y + static_cast<SLong>(interpolationOffset[1]);
  const SLong ground = sim_shared::GroundUnder(*aircraft);
  SLong dx = 0, dz = 0;
  if (!item_pass::ShadowOffset(y, ground, sun, dx, dz)) return;

  AttachedRecord record;
  record.shape = static_cast<ShapeNum>(shadowShape);
  record.position.X = aircraft->World.X + static_cast<SLong>(interpolationOffset[0]) + dx;
  record.position.Y = ground + 16;
  record.position.Z = aircraft->World.Z + static_cast<SLong>(interpolationOffset[2]) + dz;
  record.heading = static_cast<UWord>(aircraft->hdg);
  Angles pitch = ANGLES_0Deg, roll = ANGLES_0Deg;
  // The position must be filled in before this call, which takes it with the heading to lay the
  // shadow along the slope.
  GetLandscapeHooks().groundAttitude(record.position, aircraft->hdg, pitch, roll);
  record.pitch = static_cast<UWord>(pitch);
  record.roll = static_cast<UWord>(roll);
  AddAttachedObject(record, aircraft);
}

void Draw3d::FlyBySound(AirStruc* aircraft, SLong distance) {
  if (aircraft == nullptr || NoTickThisFrame()) return;
  // Integer division makes any speed under 1000 count as standing still, the same scale
  // FlyBySample works in.
  if (aircraft->vel_ / 1000 == 0 || aircraft->Status.deadtime != 0) return;
  if ((EffectsAnimHead(aircraft) & 0x40) != 0) return;
  item_pass::FlyByCase c;
  c.velocity[0] = aircraft->vel_x;
  c.velocity[1] = aircraft->vel_y;
  c.velocity[2] = aircraft->vel_z;
  c.speed = aircraft->vel_;
  if (const AirStruc* player = Persons2::PlayerSeenAC) {
    c.playerVelocity[0] = player->vel_x;
    c.playerVelocity[1] = player->vel_y;
    c.playerVelocity[2] = player->vel_z;
    c.playerSpeed = player->vel_;
  }
  c.distance = distance;
  c.plane = aircraft->classtype != nullptr && aircraft->classtype->IsPlane();
  c.side = item_pass::SideBit(*aircraft);
  const SLong sample = item_pass::FlyBySample(c);
  if (sample != 0) GetSoundHooks().requestSound(sample, aircraft, EFFECTS_VOLUME, 0, 0, 0);
}

void Draw3d::AmbientSound(item* it, SLong distance) {
  if (it == nullptr || distance >= item_pass::AMBIENT_RANGE) return;
  const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
  const SWord type = header->AnimType;
  // These are the types AmbientSample knows; a new case there stays silent unless it is let
  // through here too.
  if (type != 9 && type != 10 && type != 11 && type != 22) return;
  if (it->Status.size == FORMATIONSIZE) {
    const auto* f = static_cast<const FormationItem*>(it);
    // An item linked on both sides is silent, so a chain of them sounds only from its two ends.
    if (f->leader != nullptr && f->follower != nullptr) return;
  }
  const UByte head = EffectsAnimHead(it);
  // Bits 4 and 5 hold the state: a head byte of 0x20 gives 2, which counts as damaged, while 0 and
  // 3 do not.
  const SLong state = (head >> 4) & 3;
  const bool damaged = state == 1 || state == 2;
  UWord subtype = 0;
  // The subtype is stored low byte first: 0x84, 0x01 reads as 388. A block too short for it leaves
  // 0, which makes type 22 silent.
  if (it->Anim.Holds(4, 2))
    subtype = static_cast<UWord>(it->Anim.At(4)[0] | it->Anim.At(4)[1] << 8);
  // The clock runs in hundredths of a second, 360000 to the hour, so 8280000 is 23 o'clock.
  // Without a view the hour is 0, which falls in the night case.
  const SLong hour = view != nullptr ? view->GetInstanceClock() / 360000 : 0;
  const SLong sample = item_pass::AmbientSample(type, subtype, damaged, hour);
  if (sample != 0) GetSoundHooks().requestSound(sample, it, EFFECTS_VOLUME, 1, 0, 0);
}

void Draw3d::AddAircraftLabel(item* aircraft, const float centre[3]) {
  if (aircraft == nullptr || renderer == nullptr) return;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  renderer->ProjectPoint(centre, &x, &y, &z, nullptr);
  // A point this close to the eye or behind it has no usable screen position.
  if (z <= 1.0f) return;
  const auto width = static_cast<float>(Frame_Screen.width);
  const auto height = static_cast<float>(Frame_Screen.height);
  // Only points outside the picture get a label; x and y are passed on as projected, not clamped
  // to the screen edge.
  if (x > 1.0f && x < width && y > 1.0f && y < height) return;
  bool side = true;
  // The size check guards the cast: smaller items are not MobileItem and keep the default side.
  if (aircraft->Status.size >= MOBILESIZE)
    side = item_pass::SideBit(*static_cast<const MobileItem*>(aircraft)) == 0;
  OverLay::AddLabel(aircraft, x, y, side);
}
