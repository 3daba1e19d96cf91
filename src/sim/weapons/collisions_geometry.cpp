// The geometry of a hit: the segment clipping, the path of a step against a target's box, the
// hit point turned into the world and the strength of a hitter.

#include <algorithm>
#include <cstdlib>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/weapons/collision_search.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

namespace collisions {

bool ClipToSlab(Point3& a, Point3& b, int axis, SQuad s) {
  const SQuad ea = a.v[axis];
  const SQuad eb = b.v[axis];
  if ((ea < -s && eb < -s) || (ea > s && eb > s)) return false;
  // Each end outside goes onto the face it lies beyond; d is the fraction (in 1/8192) of the
  // way from that end to the other.
  auto clip = [axis, s](Point3& out, const Point3& other) {
    const SQuad e = out.v[axis];
    const SQuad face = e < -s ? -s : s;
    const SQuad span = e - other.v[axis];
    if (span == 0) return;
    const SQuad d = (e - face) * 8192 / span;
    for (int k = 0; k < 3; ++k) {
      if (k == axis) continue;
      out.v[k] = (((other.v[k] - out.v[k]) * d) >> 13) + out.v[k];
    }
    out.v[axis] = face;
  };
  // Both ends are clipped along the segment as given.
  const Point3 a0 = a;
  if (ea < -s || ea > s) clip(a, b);
  if (eb < -s || eb > s) clip(b, a0);
  return true;
}

bool SegmentHitsBox(Point3 a, Point3 b, const SQuad half[3], Point3& entry) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!ClipToSlab(a, b, axis, half[axis])) return false;
  }
  // The clips keep each end inside the slabs already passed, but for rounding: check the entry.
  for (int axis = 0; axis < 3; ++axis) {
    if (a.v[axis] < -half[axis] || a.v[axis] > half[axis]) return false;
  }
  entry = a;
  return true;
}

SLong BubbleSize() {
  // The setting is clamped on a copy: the user's value stays as set.
  return std::clamp<SLong>(TLX_Values.Air_To_Air_Collision_Bubble_Size, 9, 16);
}

Strength HitStrength(const item& hitter, SLong& p) {
  const ShapeHeader& header = detail::HeaderOf(hitter);
  Strength out;
  // A blast: its byte c at 2 and g at 1; a block too short for both gives no blast byte.
  const UByte c = !hitter.Anim.Holds(1, 2) || header.AnimType != detail::BLAST_ANIM
                      ? UByte{0}
                      : *hitter.Anim.At(2);
  if (c == 0) {
    out.size = SLong{header.size} * 16;
    out.strength = header.collisionType;
    return out;
  }
  const SQuad g = *hitter.Anim.At(1);
  const SQuad d = SQuad{c} * 2000 / 64;
  SQuad f = c < 4 ? 1 : (SQuad{c} * 19999 - 59997) / 61 + 1;
  f -= d;
  out.size = static_cast<SLong>(d / 16);
  if (f < 1) return out;
  p += static_cast<SLong>(g);
  // With nothing summed yet (p and g both 0) the blast keeps its own reach.
  const SQuad h = p == 0 ? d : d + f * g / p;
  // d squared times c passes 32 bits from c = 131 on.
  const SQuad strength = h == 0 ? 0 : d * d * c / (h * h);
  out.strength = static_cast<SLong>(std::min<SQuad>(strength, 0x7fffffff));
  out.heavy = c / 2 >= out.strength;
  out.destroying = c / 8 >= out.strength;
  out.size = static_cast<SLong>(h / 16);
  return out;
}

}  // namespace collisions

namespace collisions::detail {

namespace {

// The target frame of this search: world to target axes (the transposed rotation), built once.
const item* g_frame_target = nullptr;
SWord g_frame[9] = {};
bool g_frame_turned = false;

bool Turned(const item& target) {
  if (target.Status.size < ROTATEDSIZE) return false;
  const auto& o = static_cast<const OrientedItem&>(target);
  return o.hdg != ANGLES_0Deg || o.pitch != ANGLES_0Deg || o.roll != ANGLES_0Deg;
}

void PrepareFrame(const item& target) {
  if (g_frame_target == &target) return;
  g_frame_target = &target;
  g_frame_turned = Turned(target);
  if (!g_frame_turned) return;
  const auto& o = static_cast<const OrientedItem&>(target);
  Math_Lib.TransposedRotationMatrixQ15(o.hdg, o.pitch, o.roll, g_frame);
}

// v into the target's axes (M v) or back into the world's (M^T v), shifted down by the scale.
void IntoTarget(Point3& p) {
  SQuad r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] =
        (g_frame[i * 3] * p.v[0] + g_frame[i * 3 + 1] * p.v[1] + g_frame[i * 3 + 2] * p.v[2]) >> 15;
  }
  for (int i = 0; i < 3; ++i) p.v[i] = r[i];
}

void IntoWorld(Point3& p) {
  SQuad r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = (g_frame[i] * p.v[0] + g_frame[3 + i] * p.v[1] + g_frame[6 + i] * p.v[2]) >> 15;
  }
  for (int i = 0; i < 3; ++i) p.v[i] = r[i];
}

SQuad VelocityTerm(SLong v, bool transient) {
  // Integer shifts: 7/8 of the velocity / 2048, or a transient's 3/4 / 1024.
  return transient ? (SQuad{v} * 3) >> 12 : (SQuad{v} * 7) >> 14;
}

}  // namespace

void ResetFrame() {
  g_frame_target = nullptr;
  g_frame_turned = false;
}

void StepPath(const item& hitter, const item& target, const Coords3D& at, Point3& a, Point3& b) {
  const bool transient = hitter.Status.size == TRANSIENTSIZE;
  a.v[0] = SQuad{hitter.World.X} - at.X;
  a.v[1] = SQuad{hitter.World.Y} - at.Y;
  a.v[2] = SQuad{hitter.World.Z} - at.Z;
  b = a;
  if (hitter.Status.size >= MOVINGSIZE) {
    const auto& m = static_cast<const MovingItem&>(hitter);
    b.v[0] += VelocityTerm(m.vel_x, transient);
    b.v[1] += VelocityTerm(m.vel_y, transient);
    b.v[2] += VelocityTerm(m.vel_z, transient);
  }
  if (target.Status.size >= MOBILESIZE) {
    const auto& m = static_cast<const MovingItem&>(target);
    b.v[0] -= VelocityTerm(m.vel_x, transient);
    b.v[1] -= VelocityTerm(m.vel_y, transient);
    b.v[2] -= VelocityTerm(m.vel_z, transient);
  }
}

bool SegmentHitsItem(item& hitter, item& target, const CollisionBox& box) {
  HitterState& state = MutableState();
  PrepareFrame(target);
  Point3 a;
  Point3 b;
  StepPath(hitter, target, target.World, a, b);
  if (g_frame_turned) {
    IntoTarget(a);
    IntoTarget(b);
  }
  a.v[0] -= box.centre.X;
  a.v[1] -= box.centre.Y;
  a.v[2] -= box.centre.Z;
  b.v[0] -= box.centre.X;
  b.v[1] -= box.centre.Y;
  b.v[2] -= box.centre.Z;
  SQuad half[3] = {box.halfX, box.halfY, box.halfZ};
  // Aircraft meeting aircraft: the bubble widens or narrows their boxes (10 as drawn).
  if (IsAircraft(&hitter) && IsAircraft(&target)) {
    const SLong bubble = BubbleSize();
    for (SQuad& h : half) h = h * bubble / 10;
  }
  // A box too far for any step is left before the clipping (and its products) begin.
  constexpr SQuad kFar = SQuad{1} << 26;
  for (int k = 0; k < 3; ++k) {
    if (std::llabs(a.v[k]) > kFar || std::llabs(b.v[k]) > kFar) {
      state.box = -1;
      return false;
    }
  }
  state.hitCount += 1;
  const int ring = static_cast<int>(state.hitCount & (HIT_RING_SIZE - 1));
  Point3 entry;
  if (!SegmentHitsBox(a, b, half, entry)) {
    // A miss gives its ring slot back (outside playback), the index kept within the ring.
    if (!GetNetHooks().isPlayback()) state.hitCount -= 1;
    return false;
  }
  entry.v[0] += box.centre.X;
  entry.v[1] += box.centre.Y;
  entry.v[2] += box.centre.Z;
  if (g_frame_turned) IntoWorld(entry);
  Coords3D point{static_cast<SLong>(target.World.X + entry.v[0]),
                 static_cast<SLong>(target.World.Y + entry.v[1]),
                 static_cast<SLong>(target.World.Z + entry.v[2])};
  state.lastHit = point;
  SetRingPoint(ring, point);
  return true;
}

}  // namespace collisions::detail
