#include "sim/transients/generated_objects.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/fixed_point.h"
#include "core/tlx_values.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/transient_item.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/sound_hooks.h"

namespace {

constexpr int kSurfaces = 32;
constexpr int kColumns = 4;

// The burning object: the chance of an effect, the spark's one value, the crackle's chance.
constexpr UWord kEffectChance = 0x4000;
constexpr UWord kSparkValue = 0x7fff;
constexpr UWord kCrackleChance = 63000;
constexpr SLong kCrackleSample = 29459;
constexpr SLong kCrackleVolume = 128;
constexpr SLong kSparkRise = 200;
constexpr SLong kNextCountdown = 20;
constexpr SLong kCountdownSpread = 50;

ULong g_counter = 0;
SLong g_generated = 0;
SLong g_last_vertex = -1;
// A 32-bit xorshift of the burning objects; never zero.
constexpr ULong kSeed = 0x2545f491u;
ULong g_random = kSeed;

// Guards g_queue; taken alone.
std::mutex g_queue_lock;
std::vector<BurningLaunch> g_queue;

// True when p and q lie on one side of the line a-b (or on it), in the x-z plane.
bool SameSide(double px, double pz, double qx, double qz, const Coords3D& a, const Coords3D& b) {
  const double ex = static_cast<double>(b.X) - a.X;
  const double ez = static_cast<double>(b.Z) - a.Z;
  const double cp = ex * (pz - a.Z) - ez * (px - a.X);
  const double cq = ex * (qz - a.Z) - ez * (qx - a.X);
  return cp * cq >= 0.0;
}

bool Inside(double x, double z, const Coords3D& a, const Coords3D& b, const Coords3D& c) {
  return SameSide(x, z, a.X, a.Z, b, c) && SameSide(x, z, b.X, b.Z, a, c) &&
         SameSide(x, z, c.X, c.Z, a, b);
}

// The column of the row that the counter picks: every 64th the first, every 16th the second,
// every 4th the third, else the fourth.
int Column(ULong n) {
  if ((n & 63) == 0) return 0;
  if ((n & 15) == 0) return 1;
  if ((n & 3) == 0) return 2;
  return 3;
}

SLong Round(double v) {
  return static_cast<SLong>(std::lround(v));
}

void Queue(const BurningLaunch& launch) {
  std::lock_guard<std::mutex> guard(g_queue_lock);
  // Without move cycles (paused) the queue does not grow: later launches are dropped.
  if (g_queue.size() >= generated_objects::MAX_QUEUED_LAUNCHES) return;
  g_queue.push_back(launch);
}

}  // namespace

void ScatterObjectsOnTriangle(SLong surface, SLong vertexIndex, const Coords3D* vertices,
                              size_t vertexCount, const Coords3D& origin) {
  g_last_vertex = vertexIndex;
  if (surface < 0 || surface >= kSurfaces || vertices == nullptr) return;
  if (vertexIndex < 2 || static_cast<size_t>(vertexIndex) >= vertexCount) return;
  const float* row = TLX_Values.TEMP_AG_SN[surface];
  SLong shapes[kColumns];
  bool any = false;
  for (int c = 0; c < kColumns; ++c) {
    shapes[c] = static_cast<SLong>(std::lround(row[c]));
    any = any || shapes[c] != 0;
  }
  if (!any) return;
  const double d = TLX_Values.TEMP_AG_DIST;
  if (!(d >= 1.0)) return;
  auto world = [&origin](const Coords3D& v) {
    return Coords3D{origin.X + v.X, origin.Y + v.Y, origin.Z + v.Z};
  };
  const Coords3D a = world(vertices[vertexIndex - 2]);
  const Coords3D b = world(vertices[vertexIndex - 1]);
  const Coords3D c = world(vertices[vertexIndex]);
  const double minX = std::min({a.X, b.X, c.X});
  const double maxX = std::max({a.X, b.X, c.X});
  const double minZ = std::min({a.Z, b.Z, c.Z});
  const double maxZ = std::max({a.Z, b.Z, c.Z});
  // The grid is fixed to the world, so that neighbouring triangles share it.
  for (double x = std::ceil(minX / d) * d; x <= maxX; x += d) {
    for (double z = std::ceil(minZ / d) * d; z <= maxZ; z += d) {
      if (!Inside(x, z, a, b, c)) continue;
      const ULong n = ++g_counter;
      const SLong shape = shapes[Column(n)];
      if (shape == 0) continue;
      const double m5 = n & 32;
      const double m4 = n & 16;
      const double m3 = n & 8;
      const double m2 = n & 4;
      const double m1 = n & 2;
      const double m0 = n & 1;
      const SLong px = Round(x + d * (m5 / 192 + m4 / 112 + m3 / 64 - m2 / 20 - m1 / 14 - m0 / 9));
      const SLong pz = Round(z + d * (-m5 / 224 + m4 / 80 - m3 / 32 + m2 / 12 - m1 / 16 + m0 / 10));
      GetEngine3dHooks().addObjectAdd(px, pz, 0.0f, shape, nullptr, generated_objects::ADD_ORIGIN);
      ++g_generated;
    }
  }
}

void BurningObjectStep(BurningRecord& record) {
  if (record.it == nullptr) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  if (engine.noTickThisFrame()) return;
  record.countdown -= FrameTime();
  if (record.countdown > 0) return;
  item& it = *record.it;
  const ShapeHeader* header = engine.getShapeData(it.shape);
  const SLong halfX = SLong{header->halfX} * 16;
  const SLong halfZ = SLong{header->halfZ} * 16;
  const UWord r = generated_objects::Rnd();
  // Read as a signed value: only 0x4001-0x7FFF throw something (a quarter of the draws).
  if (static_cast<SWord>(r) > static_cast<SWord>(kEffectChance)) {
    BurningLaunch launch;
    launch.it = &it;
    launch.spark = r == kSparkValue;
    // A spark over the footprint, rising; dirt over twice the footprint.
    const SLong spread = launch.spark ? 1 : 2;
    launch.point.X = it.World.X + (generated_objects::rnd(2 * halfX + 1) - halfX) * spread;
    launch.point.Z = it.World.Z + (generated_objects::rnd(2 * halfZ + 1) - halfZ) * spread;
    launch.point.Y = it.World.Y + (launch.spark ? generated_objects::rnd(kSparkRise + 1) : 0);
    Queue(launch);
  }
  record.countdown = kNextCountdown + generated_objects::rnd(kCountdownSpread);
  if (generated_objects::Rnd() > kCrackleChance) {
    GetSoundHooks().playItemSample(kCrackleSample, &it, kCrackleVolume);
  }
}

SLong RunQueuedBurningLaunches(World& world) {
  std::vector<BurningLaunch> launches;
  {
    std::lock_guard<std::mutex> guard(g_queue_lock);
    launches.swap(g_queue);
  }
  SLong ran = 0;
  for (const BurningLaunch& l : launches) {
    // A transient killed since the launch was queued throws nothing.
    if (l.it->Status.size == TRANSIENTSIZE && static_cast<TransientItem*>(l.it)->IsDead()) {
      continue;
    }
    const Coords3D kept = l.it->World;
    l.it->World = l.point;
    if (l.spark) {
      LaunchSparkOnly(l.it, world);
    } else {
      LaunchDirtSmall(l.it, world, false);
    }
    l.it->World = kept;
    ++ran;
  }
  return ran;
}

namespace generated_objects {

ULong Counter() {
  return g_counter;
}

SLong GeneratedCount() {
  return g_generated;
}

SLong LastVertex() {
  return g_last_vertex;
}

size_t QueuedLaunches() {
  std::lock_guard<std::mutex> guard(g_queue_lock);
  return g_queue.size();
}

void DropQueuedLaunches() {
  std::lock_guard<std::mutex> guard(g_queue_lock);
  g_queue.clear();
}

void DropQueuedLaunchesIf(bool (*drop)(const item*)) {
  std::lock_guard<std::mutex> guard(g_queue_lock);
  std::erase_if(g_queue, [drop](const BurningLaunch& l) { return drop(l.it); });
}

UWord Rnd() {
  ULong x = g_random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  g_random = x;
  return static_cast<UWord>(x >> 16);
}

SLong rnd(SLong range) {
  return MulShift(Rnd(), range, 16);
}

void SeedRandom(ULong seed) {
  g_random = seed != 0 ? seed : kSeed;
}

void ResetForTests() {
  g_counter = 0;
  g_generated = 0;
  g_last_vertex = -1;
  g_random = kSeed;
  DropQueuedLaunches();
}

}  // namespace generated_objects
