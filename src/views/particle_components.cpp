/*
 * Turns a particle definition into a chain of small components and runs that chain for a particle.
 * BuildComponents makes the parts a definition needs, links them and gives each a slice of the
 * particle's data block; InitComponents fills the slices, ApplyComponents runs the parts in order,
 * and ReleaseComponents lets them free what they own. Parts do not call one another: size and
 * rotation parts leave their results in the shared UpdateState, where the quad-drawing part
 * further down the chain reads them. The order in which MakeParts adds parts therefore decides
 * what is drawn.
 */
#include "views/particle_components.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "views/particle_system.h"

namespace particles {
namespace {

UpdateState& Cur() {
  return ParticleManager::Current();
}
ParticleHost& Host() {
  return ParticleManager::Host();
}
float Rnd() {
  return ParticleManager::Random().Next();
}

// Drawn only while the system is in view and nearer than the definition's distance.
bool Drawn(const ParticleParamNode& def) {
  const UpdateState& c = Cur();
  return c.system != nullptr && c.system->visible && def.visibleDistance > c.viewerDistance;
}

std::array<float, 3> Add(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// Picks a point in a box: the first three values are its corner, the last three its extents. A
// corner of 2 with an extent of 4 and a draw of 0.25 gives 3, and a zero extent pins that axis.
Vec3 DomainPoint(const Domain& d) {
  const float x = Rnd(), y = Rnd(), z = Rnd();
  return {d.values[0] + x * d.values[3], d.values[1] + y * d.values[4],
          d.values[2] + z * d.values[5]};
}

// Owners are alive while their particle lives, or are handled particles whose handle holds them.
bool LifeOver(const ParticleNode& p) {
  // Age 1 is the end of life, and a handled particle does not end by age.
  return !p.definition->handled && p.age > 1.0f;
}

// Spawns at most one substitute effect per particle, on the first Apply. The first entry whose
// distance reaches the viewer wins, so the order of the list matters: with distances 100 and 500
// and the viewer at 300, the second is taken.
class SubPartLOD final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartLOD"; }
  size_t DataSize() const override { return 4; }
  void InitParticle(ParticleNode& p) override { *p.Data<int32_t>(offset_) = 0; }
  void Apply(ParticleNode& p) override {
    int32_t& done = *p.Data<int32_t>(offset_);
    if (done != 0) return;
    // Set before the search, so a particle that finds no matching entry, or meets a spent spawn
    // budget, does not try again later.
    done = 1;
    for (const auto& lod : owner_.lods) {
      if (lod.distance < Cur().viewerDistance) continue;
      ParticleParamNode* def = ParticleManager::Definitions().ById(lod.id);
      if (def != nullptr && Cur().system != nullptr && Cur().spawned < MAX_FRAME_SPAWNS) {
        ++Cur().spawned;
        Cur().system->Spawn(*def, p.position, p.velocity, Vec3{}, IDENTITY_FRAME, &p);
      }
      return;
    }
  }
};

class SubPartMovementOrientation final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartMovementOrientation"; }
  size_t DataSize() const override { return 1; }
  void Apply(ParticleNode& p) override {
    const Vec3& v = p.velocity;
    const float a = std::atan2(v.y, v.x);
    // The angle from the +z axis, while a is the heading in the x-y plane. Elements 2, 5 and 8 of
    // the frame come out as the unit velocity; a particle at rest has both angles zero and so gets
    // the identity.
    const float e = std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z);
    const float ca = std::cos(a), sa = std::sin(a), ce = std::cos(e), se = std::sin(e);
    p.frame = {ca * ce, -sa, ca * se, sa * ce, ca, sa * se, -se, 0.0f, ce};
  }
};

// Limits what one emitter makes in one call, apart from the budget all spawns share through
// UpdateState.
constexpr float kMaxBurst = 1000.0f;

// One emitter's per-particle state.
struct EmitterData {
  // The part of a particle still owed, carried into the next update.
  float accumulator;
  // Where the particle stood when this emitter last ran to its end; emission along the path starts
  // here.
  Vec3 last;
};
// DataSize and Emitter() below count in literal steps of 16, so a change of this struct must
// change them too.
static_assert(sizeof(EmitterData) == 16);

class SubPartEmitter final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartEmitter"; }
  // The first 16 bytes hold the chosen index, then comes one EmitterData per emitter: three
  // emitters take 64 bytes. The emitter list must keep its length once the offsets have been laid
  // out.
  size_t DataSize() const override { return 16 + 16 * owner_.emitters.size(); }
  void InitParticle(ParticleNode& p) override {
    const int n = static_cast<int>(owner_.emitters.size());
    // -1 lets all the emitters run; an index confines this particle to that one for its whole
    // life.
    int chosen = -1;
    if (owner_.emitOneRandomly && n > 0) chosen = std::abs(ParticleManager::Random().NextInt()) % n;
    *p.Data<int32_t>(offset_) = chosen;
    for (int i = 0; i < n; ++i) *Emitter(p, i) = EmitterData{0.0f, p.position};
  }
  void Apply(ParticleNode& p) override {
    // The impact modes do not scale with time, so without this test they would go on emitting
    // while time stands still.
    if (Cur().dt == 0.0f) return;
    const int chosen = *p.Data<int32_t>(offset_);
    for (size_t i = 0; i < owner_.emitters.size(); ++i) {
      if (chosen >= 0 && static_cast<size_t>(chosen) != i) continue;
      Emit(p, owner_.emitters[i], *Emitter(p, static_cast<int>(i)));
    }
  }
  // A particle past its life lingers for as long as it has an owner, because an owner that becomes
  // active again must still find its emitter.
  bool KeepsAlive(ParticleNode& p) override {
    for (const auto& e : owner_.emitters)
      if (e.mode == EMIT_WHILE_ACTIVE && p.owner != nullptr) return true;
    return false;
  }

 private:
  EmitterData* Emitter(ParticleNode& p, int i) {
    return p.Data<EmitterData>(offset_ + 16 + 16 * static_cast<size_t>(i));
  }

  // Works in two stages: the mode adds to the count owed, then the loop spends that count on
  // spawns and stores the remainder. The range limits are exclusive, the altitude limits
  // inclusive.
  void Emit(ParticleNode& p, const ParticleEmitterParamNode& e, EmitterData& s) {
    UpdateState& cur = Cur();
    if (!(cur.viewerDistance > e.rangeMin && cur.viewerDistance < e.rangeMax)) return;
    // The z axis points down, so height is its negative.
    const float height = -p.position.z;
    if (height < e.altitudeMin || height > e.altitudeMax) return;
    float count = s.accumulator;
    bool alongPath = false;
    switch (e.mode) {
      case EMIT_ONCE:
        for (int k = 0; k < e.rate.count; ++k) {
          // The window includes its start and excludes its end. A key at 0.2 is passed over in the
          // step from 0.1 to 0.2 and fires in the step that starts at 0.2, so it fires once.
          if (e.rate.time[k] >= p.previousAge && e.rate.time[k] < p.age)
            count += e.rate.value[k][0] + Rnd() * e.rate.value[k][1];
        }
        break;
      case EMIT_WHILE_ACTIVE:
        if (p.owner == nullptr || !p.owner->Active()) {
          s.accumulator = 0.0f;
          s.last = Vec3{};
          return;
        }
        [[fallthrough]];
      case EMIT_PER_SEC:
        // Both channels are summed as a rate per second. At 20 per second and a step of 0.02 each
        // update adds 0.4, so at density 1 the third update reaches 1.2, spawns one and keeps 0.2.
        count += (e.rate.At(p.age, 0.0f, 0) + e.rate.At(p.age, 0.0f, 1)) * cur.dt;
        alongPath = true;
        break;
      // The remaining modes fire on touching the ground, again in each update for as long as the
      // particle is at or below it. Earth and water impact also ask for their own terrain kind;
      // the others accept any.
      default: {
        const float ground = Host().GroundHeight(p.position);
        bool hit = height <= ground;
        if (hit && e.mode == EMIT_ON_EARTH_IMPACT) hit = Host().TerrainKind(p.position) == 2;
        if (hit && e.mode == EMIT_ON_WATER_IMPACT) hit = Host().TerrainKind(p.position) == 1;
        if (hit && e.rate.count > 0) count += e.rate.value[0][0] + Rnd() * e.rate.value[0][1];
        break;
      }
    }
    ParticleParamNode* def = ParticleManager::Definitions().ById(e.effectId);
    // Each spawn costs the inverse of the density, so a higher density makes more particles from
    // the same count.
    const float step = 1.0f / ParticleManager::Density();
    // How many spawns the count should pay for, used to space them along the path. At density 1 a
    // count of 3.4 plans 3, which sit at one third, two thirds and the full way, and 0.4 is left
    // over.
    const float planned = std::max(1.0f, std::floor(count / step));
    float made = 0.0f;
    while (count >= 1.0f && def != nullptr && cur.system != nullptr) {
      // A damaged rate must not stall the frame: what a burst cannot make is dropped.
      if (made >= kMaxBurst || cur.spawned >= MAX_FRAME_SPAWNS) {
        count = 0.0f;
        break;
      }
      made += 1.0f;
      Vec3 point = Turn(p.frame, DomainPoint(e.domain));
      Vec3 dir = DomainPoint(e.target);
      const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
      // A zero vector has no direction, so the x axis stands in and no division by zero takes
      // place.
      dir = len > 0.0f ? Vec3{dir.x / len, dir.y / len, dir.z / len} : Vec3{1.0f, 0.0f, 0.0f};
      dir = Turn(p.frame, dir);
      const float speed = e.speed + Rnd() * e.speedVariation;
      Vec3 base = p.position;
      if (alongPath) {
        const float f = made / planned;
        base = {s.last.x + (p.position.x - s.last.x) * f, s.last.y + (p.position.y - s.last.y) * f,
                s.last.z + (p.position.z - s.last.z) * f};
      }
      const Vec3 at{base.x + point.x, base.y + point.y, base.z + point.z};
      const Vec3 vel{p.velocity.x + dir.x * speed, p.velocity.y + dir.y * speed,
                     p.velocity.z + dir.z * speed};
      // Counted before the call, so a refused spawn uses up budget too.
      ++cur.spawned;
      if (cur.system->Spawn(*def, at, vel, dir, IDENTITY_FRAME, &p) == nullptr) {
        count = 0.0f;
        break;
      }
      count -= step;
    }
    // Without an emitted effect nothing is owed.
    s.accumulator = def != nullptr ? count : 0.0f;
    s.last = p.position;
    if (cur.system != nullptr) {
      const float r = std::max({std::abs(e.domain.values[3]), std::abs(e.domain.values[4]),
                                std::abs(e.domain.values[5])});
      // Reported even when nothing was spawned, with the widest side of the emission box as
      // radius.
      cur.system->Grow(p.position, r);
    }
  }
};

struct TrailPoint {
  Vec3 position, velocity;
  float size, rotation, spin, born;
};

// The state of one particle's trail. A new chunk is begun when the particle comes back into the
// altitude band or when all earlier points have expired.
struct TrailState {
  std::list<std::list<TrailPoint>> chunks;  // newest chunk last; newest point last
  // Place and time of the newest point laid; the next points are interpolated from here to the
  // particle.
  Vec3 lastPoint;
  float lastTime = 0.0f;
  bool outside = false;
};

class SubPartTrail final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartTrail"; }
  // Lists cannot live in the raw data block, so only a pointer is kept there. InitParticle
  // allocates the state and ReleaseParticle must run to free it.
  size_t DataSize() const override { return sizeof(TrailState*); }
  void InitParticle(ParticleNode& p) override { *p.Data<TrailState*>(offset_) = new TrailState; }
  void ReleaseParticle(ParticleNode& p) override {
    delete *p.Data<TrailState*>(offset_);
    *p.Data<TrailState*>(offset_) = nullptr;
  }
  // The trail outlives its particle until the last point has faded. This needs a live state, so
  // InitParticle must have run before.
  bool KeepsAlive(ParticleNode& p) override {
    return !(*p.Data<TrailState*>(offset_))->chunks.empty();
  }
  void Apply(ParticleNode& p) override {
    UpdateState& cur = Cur();
    if (cur.dt == 0.0f) return;
    TrailState& s = **p.Data<TrailState*>(offset_);
    const ParticleParamNode& d = owner_;
    // A particle past its life adds no more points unless it still has an owner; the points
    // already laid go on ageing below.
    if (!LifeOver(p) || p.owner != nullptr) Emit(p, s);
    const float dt = cur.dt;
    for (auto& chunk : s.chunks) {
      for (auto& t : chunk) {
        const float age = cur.now - t.born;
        // Growth slows as the point ages and reaches zero at the end of its life. With a lifespan
        // of 4 and a growth of 2, a point of age 1 grows by 1.5 per second.
        t.size += (1.0f - age / d.trailLifespan) * d.trailGrowth * dt;
        t.position = {t.position.x + t.velocity.x * dt, t.position.y + t.velocity.y * dt,
                      t.position.z + t.velocity.z * dt};
        const float k = 1.0f - d.trailDrag * dt;
        t.velocity = {t.velocity.x * k, t.velocity.y * k, t.velocity.z * k};
        t.rotation += t.spin * dt;
      }
    }
    // Decides only about drawing. Points move and expire out of view as well, otherwise a hidden
    // trail would never empty and would hold its particle for good.
    const bool drawn = Drawn(d);
    if (drawn) Host().BindTexture(d.texture);
    for (auto& chunk : s.chunks) {
      if (d.trailType == TRAIL_POLY) {
        for (auto it = chunk.begin(); it != chunk.end();) {
          const float t = (cur.now - it->born) / d.trailLifespan;
          if (t >= 1.0f) {
            it = chunk.erase(it);
            continue;
          }
          if (drawn)
            Host().DrawQuad(it->position, it->size, it->rotation,
                            Add(d.trailColor.At3(t), d.trailLit.At3(t)), d.trailAlpha.At(t));
          ++it;
        }
      } else {
        DrawTape(p, chunk, drawn);
        // Points are stored in order of birth, so the expired ones are at the front and the loop
        // can stop at the first that is young enough.
        while (!chunk.empty() && (cur.now - chunk.front().born) >= d.trailLifespan)
          chunk.pop_front();
      }
    }
    // KeepsAlive and Emit take an empty chunk list to mean that no points are left, so emptied
    // chunks must not stay behind.
    s.chunks.remove_if([](const std::list<TrailPoint>& c) { return c.empty(); });
  }

 private:
  TrailPoint NewPoint(const ParticleNode& p, const Vec3& at, float born) {
    const ParticleParamNode& d = owner_;
    Vec3 r{Rnd(), Rnd(), Rnd()};
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // Scaled to length one, so that trailRandomVelocity is the speed itself and the draw gives
    // only the direction. A zero draw stays zero.
    if (len > 0.0f) r = {r.x / len, r.y / len, r.z / len};
    TrailPoint t{};
    t.position = at;
    t.velocity = {r.x * d.trailRandomVelocity + p.velocity.x * d.trailInheritVelocity,
                  r.y * d.trailRandomVelocity + p.velocity.y * d.trailInheritVelocity,
                  r.z * d.trailRandomVelocity + p.velocity.z * d.trailInheritVelocity};
    t.size = d.trailSize + Rnd() * d.trailSizeVariation;
    t.rotation = Rnd() * 3.14159f;
    t.spin = Rnd() * d.trailSpin;
    t.born = born;
    return t;
  }

  void Emit(ParticleNode& p, TrailState& s) {
    const ParticleParamNode& d = owner_;
    const float now = Cur().now;
    const float height = -p.position.z;
    if (height < d.trailAltitudeMin || height > d.trailAltitudeMax) {
      // Makes the next point inside the band open a new chunk, instead of filling in the stretch
      // flown outside it.
      s.outside = true;
      return;
    }
    size_t held = 0;
    for (const auto& c : s.chunks) held += c.size();
    // Two limits apply: the points this trail holds, and the points all trails have added as
    // counted in UpdateState.
    if (held >= MAX_TRAIL_POINTS || Cur().trailPoints >= MAX_FRAME_TRAIL_POINTS) return;
    if (s.outside || s.chunks.empty()) {
      ++Cur().trailPoints;
      s.outside = false;
      s.chunks.emplace_back();
      s.chunks.back().push_back(NewPoint(p, p.position, now));
      s.lastPoint = p.position;
      s.lastTime = now;
      return;
    }
    const float rate = d.trailRate + Rnd() * d.trailRateVariation;
    float n = std::trunc(rate * ParticleManager::Density() * (now - s.lastTime));
    // After a long gap the number is held to about one second's worth: a rate of 10.6 with a
    // variation of 2.5 allows 12.
    if (n > d.trailRate + d.trailRateVariation)
      n = std::trunc(std::trunc(d.trailRate) + d.trailRateVariation);
    // Within what the trail and the frame may still take.
    n = std::min(n, static_cast<float>(std::min<size_t>(
                        MAX_TRAIL_POINTS - held,
                        static_cast<size_t>(MAX_FRAME_TRAIL_POINTS - Cur().trailPoints))));
    // A single point is not laid yet; the times stay as they are, so the interval keeps growing
    // until two or more are due.
    if (n > 1.0f) {
      const int count = static_cast<int>(n);
      const Vec3 from = s.lastPoint;
      const float t0 = s.lastTime;
      // Stops one short of the particle's own position. With n at 5 the points lie at 0.2, 0.4,
      // 0.6 and 0.8 of the way, and the last fifth of the time is left for the next call.
      for (int k = 1; k < count; ++k) {
        const float f = static_cast<float>(k) / n;
        const Vec3 at{from.x + (p.position.x - from.x) * f, from.y + (p.position.y - from.y) * f,
                      from.z + (p.position.z - from.z) * f};
        // Birth times are spread like the positions, so points laid in one update still fade one
        // after another.
        const float born = t0 + (now - t0) * f;
        s.chunks.back().push_back(NewPoint(p, at, born));
        ++Cur().trailPoints;
        s.lastPoint = at;
        s.lastTime = born;
      }
    }
  }

  // Walks from the newest point to the oldest, drawing a segment between neighbours. Each segment
  // takes its colour from the newer end, while width and alpha are given for both ends.
  void DrawTape(const ParticleNode& p, const std::list<TrailPoint>& chunk, bool drawn) {
    if (!drawn) return;
    const ParticleParamNode& d = owner_;
    const float now = Cur().now;
    Vec3 a = p.position;
    float wa = d.trailSize;
    float alphaA = d.trailAlpha.First();
    std::array<float, 3> colour = Add(d.trailColor.At3(0.0f), d.trailLit.At3(0.0f));
    // With the particle gone and no owner, there is no segment from its position; the tape then
    // begins at the newest point.
    bool haveHead = p.Alive() || p.owner != nullptr;
    for (auto it = chunk.rbegin(); it != chunk.rend(); ++it) {
      const float t = (now - it->born) / d.trailLifespan;
      const float alphaB = d.trailAlpha.At(t);
      if (haveHead && alphaA > 0.0f && alphaB > 0.0f)
        Host().DrawTrailSegment(a, it->position, wa, it->size, colour, alphaA, alphaB);
      a = it->position;
      wa = it->size;
      alphaA = alphaB;
      colour = Add(d.trailColor.At3(t), d.trailLit.At3(t));
      haveHead = true;
    }
  }
};

class SubPartStaticSize final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartStaticSize"; }
  // Overwrites the size rather than adding to it, so it has to run before the variation and chaos
  // parts.
  void Apply(ParticleNode&) override { Cur().currentSize = owner_.size.First(); }
};

class SubPartKeyedSize final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartKeyedSize"; }
  void Apply(ParticleNode& p) override { Cur().currentSize = owner_.size.At(p.age); }
};

// Draws its offset once at birth, so the particle differs from others by a steady amount. The
// result is held at zero or above.
class SubPartAddSizeVariation final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartAddSizeVariation"; }
  size_t DataSize() const override { return 4; }
  void InitParticle(ParticleNode& p) override {
    *p.Data<float>(offset_) = Rnd() * owner_.sizeVariation;
  }
  void Apply(ParticleNode& p) override {
    Cur().currentSize = std::max(0.0f, Cur().currentSize + *p.Data<float>(offset_));
  }
};

// Draws anew in each update, so the size flickers by an amount keyed to age.
class SubPartAddChaosSize final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartAddChaosSize"; }
  void Apply(ParticleNode& p) override {
    Cur().currentSize = std::max(0.0f, Cur().currentSize + Rnd() * owner_.chaosSize.At(p.age));
  }
};

struct SoundData {
  // 1 while the sound may still be started; a sound that is not looped sets it to 0.
  int32_t play;
  int32_t sample;
};

class SubPartSound final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartSound"; }
  size_t DataSize() const override { return sizeof(SoundData); }
  void InitParticle(ParticleNode& p) override {
    *p.Data<SoundData>(offset_) = SoundData{1, 0x7300 + owner_.soundId};
  }
  void Apply(ParticleNode& p) override {
    if (LifeOver(p)) return;
    SoundData& s = *p.Data<SoundData>(offset_);
    if (s.play == 0) return;
    if (Cur().viewerDistance <= owner_.soundMaxRange)
      Host().PlaySound(s.sample, p.position, p.velocity, owner_.soundVolume.At(p.age),
                       owner_.soundPitch.At(p.age, 1.0f));
    // Cleared even when the viewer was out of range, so a one-shot sound is not heard late by a
    // viewer who comes nearer.
    if (!owner_.soundLooped) s.play = 0;
  }
};

// The host's model draw is empty, so there is nothing to draw; the component keeps its place
// in the chain.
class SubPartModel final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartModel"; }
  void Apply(ParticleNode&) override {}
};

struct SpinData {
  float rate;
  float angle;
};

class SubPartDynamicRotation final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartDynamicRotation"; }
  size_t DataSize() const override { return sizeof(SpinData); }
  void InitParticle(ParticleNode& p) override {
    const float rate = Rnd() * owner_.rotationRateVariation + owner_.rotationRate.First();
    *p.Data<SpinData>(offset_) = SpinData{rate, Rnd() * owner_.rotationInitialVariation};
  }
  void Apply(ParticleNode& p) override {
    SpinData& s = *p.Data<SpinData>(offset_);
    const float dt = Cur().dt;
    // Drag takes a share of the current rate. A rate of 10 with a drag of 0.5 and a step of 0.1
    // falls to 9.5, and the angle then advances by 0.95.
    s.rate -= s.rate * owner_.rotationRateDrag * dt;
    s.angle += s.rate * dt;
    Cur().currentRotation = s.angle;
  }
};

class SubPartKeyedRotation final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartKeyedRotation"; }
  size_t DataSize() const override { return 4; }
  void InitParticle(ParticleNode& p) override {
    *p.Data<float>(offset_) = Rnd() * owner_.rotationInitialVariation;
  }
  void Apply(ParticleNode& p) override {
    float& angle = *p.Data<float>(offset_);
    // The rate is read from the keys at the present age and summed over time; only the angle needs
    // storing, starting from its random value.
    angle += owner_.rotationRate.At(p.age) * Cur().dt;
    Cur().currentRotation = angle;
  }
};

class SubPartPoly : public SubPart {
 public:
  SubPartPoly(ParticleParamNode& owner, bool flat) : SubPart(owner), flat_(flat) {}
  const char* Name() const override { return flat_ ? "SubPartFlatPoly" : "SubPartPoly"; }
  void Apply(ParticleNode& p) override {
    UpdateState& cur = Cur();
    // Drawn() is false without a system, so the code after this block may use cur.system
    // unchecked. An undrawn particle still reports a fixed radius of 10.
    if (!Drawn(owner_)) {
      if (cur.system != nullptr) cur.system->Grow(p.position, 10.0f);
      return;
    }
    const float s = owner_.size.At(p.age);
    const float size = cur.currentSize + s;
    const auto colour = Add(owner_.color.At3(p.age), owner_.light.At3(p.age));
    const float alpha = owner_.alpha.At(p.age);
    Host().BindTexture(owner_.texture);
    if (flat_)
      Host().DrawFlatQuad(p.position, size, cur.currentRotation, colour, alpha);
    else
      Host().DrawQuad(p.position, size, cur.currentRotation, colour, alpha);
    cur.system->Grow(p.position, size);
  }

 private:
  bool flat_;
};

class SubPartStreak final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartStreak"; }
  void Apply(ParticleNode& p) override {
    UpdateState& cur = Cur();
    if (!Drawn(owner_)) {
      if (cur.system != nullptr) cur.system->Grow(p.position, 10.0f);
      return;
    }
    const float s = owner_.size.At(p.age);
    const Vec3& v = p.velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const Vec3 u = speed > 0.0f ? Vec3{v.x / speed, v.y / speed, v.z / speed} : Vec3{};
    float len = speed * owner_.streakAmount;
    // The streak is at least as long as the size, in either direction: a speed of 40 with an
    // amount of 0.05 gives 2, which a size of 3 raises to 3. A length of zero stays zero.
    if (len > 0.0f) len = std::max(len, s);
    if (len < 0.0f) len = std::min(len, -s);
    // The share of the length that lies behind the particle. A length of 8 with 0.25 reaches 6
    // ahead and 2 behind.
    const float b = owner_.streakBack;
    const Vec3 front{p.position.x + u.x * len * (1.0f - b), p.position.y + u.y * len * (1.0f - b),
                     p.position.z + u.z * len * (1.0f - b)};
    const Vec3 back{p.position.x - u.x * len * b, p.position.y - u.y * len * b,
                    p.position.z - u.z * len * b};
    Host().BindTexture(owner_.texture);
    Host().DrawStreak(front, back, s, Add(owner_.color.At3(p.age), owner_.light.At3(p.age)),
                      owner_.alpha.At(p.age));
    cur.system->Grow(p.position, std::max(s, std::abs(len)));
  }
};

class SubPartTree final : public SubPart {
 public:
  using SubPart::SubPart;
  const char* Name() const override { return "SubPartTree"; }
  void Apply(ParticleNode& p) override {
    UpdateState& cur = Cur();
    if (!Drawn(owner_)) {
      if (cur.system != nullptr) cur.system->Grow(p.position, 10.0f);
      return;
    }
    const float s = owner_.size.First();
    // Subtracting raises the top, as z points down. Size, colour and alpha are read at the start
    // of their keys, so a tree does not change with age.
    const Vec3 top{p.position.x, p.position.y, p.position.z - s};
    const auto colour = Add(owner_.color.At3(0.0f), owner_.light.At3(0.0f));
    Host().BindTexture(owner_.texture);
    Host().DrawStreak(p.position, top, s * 0.5f, colour, owner_.alpha.First());
    cur.system->Grow(p.position, s);
  }
};

// The run loop below rejects only a definition that names itself. Two that name each other would
// recurse without end but for this limit.
constexpr int kMaxRunDepth = 16;
// Ten runs on each of a few levels would multiply into millions of components: the run effects'
// components stop at this many, the definition's own are always made.
constexpr size_t kMaxRunParts = 256;

// Appends the parts of def, after those of the definitions it runs, to chainOwner's list.
// BuildComponents reverses the list, so parts added early are applied late: drawing is added
// before rotation and size so that it finds their results ready, and orientation after the emitter
// so that emission uses the new frame. Each part reads its settings from the definition it was
// made for, which must outlive chainOwner's parts.
void MakeParts(ParticleParamNode& def, const ParticleDefinitions& all,
               ParticleParamNode& chainOwner, int depth) {
  auto add = [&chainOwner, depth](std::unique_ptr<SubPart> part) {
    if (depth > 0 && chainOwner.parts.size() >= kMaxRunParts) return;
    chainOwner.parts.push_back(std::move(part));
  };
  if (depth < kMaxRunDepth) {
    for (int id : def.runIds) {
      if (chainOwner.parts.size() >= kMaxRunParts) break;
      ParticleParamNode* run = all.ById(id);
      if (run != nullptr && run != &def) MakeParts(*run, all, chainOwner, depth + 1);
    }
  }
  // Two or more keys need the keyed form. One key, or a variation alone, gives a spin with drag,
  // and with none of these no part is made and the rotation is left as it stands.
  auto rotation = [&]() -> std::unique_ptr<SubPart> {
    if (def.rotationRate.count >= 2) return std::make_unique<SubPartKeyedRotation>(def);
    if (def.rotationRate.count == 1 || def.rotationRateVariation != 0.0f ||
        def.rotationInitialVariation != 0.0f)
      return std::make_unique<SubPartDynamicRotation>(def);
    return nullptr;
  };
  switch (def.drawType) {
    case DRAW_POLY:
    case DRAW_FLAT:
      add(std::make_unique<SubPartPoly>(def, def.drawType == DRAW_FLAT));
      if (auto r = rotation()) add(std::move(r));
      break;
    case DRAW_STREAK:
      add(std::make_unique<SubPartStreak>(def));
      break;
    case DRAW_TREE:
      add(std::make_unique<SubPartTree>(def));
      break;
    default:
      break;
  }
  if (def.model != 0) add(std::make_unique<SubPartModel>(def));
  if (def.soundId != 0) add(std::make_unique<SubPartSound>(def));
  if (def.chaosSize.count > 0) add(std::make_unique<SubPartAddChaosSize>(def));
  if (def.sizeVariation != 0.0f) add(std::make_unique<SubPartAddSizeVariation>(def));
  if (def.size.count < 2)
    add(std::make_unique<SubPartStaticSize>(def));
  else
    add(std::make_unique<SubPartKeyedSize>(def));
  if (def.trailRate > 0.0f) add(std::make_unique<SubPartTrail>(def));
  if (!def.emitters.empty()) add(std::make_unique<SubPartEmitter>(def));
  if (def.orientation == 1) add(std::make_unique<SubPartMovementOrientation>(def));
  if (!def.lods.empty()) add(std::make_unique<SubPartLOD>(def));
}

}  // namespace

// Must run before any particle uses the definition, since it fixes the layout and size of their
// data. Calling it again destroys the old parts and makes new ones.
void BuildComponents(ParticleParamNode& def, const ParticleDefinitions& all) {
  def.parts.clear();
  // The chain holds plain pointers into parts, which owns the components, so it must not survive
  // the clear.
  def.chain = nullptr;
  MakeParts(def, all, def, 0);
  // Each part goes to the front of the chain: the last made is applied first.
  for (auto& part : def.parts) {
    part->next = def.chain;
    def.chain = part.get();
  }
  size_t total = 0;
  for (SubPart* s = def.chain; s != nullptr; s = s->next) {
    // Offsets follow chain order. A level-of-detail part of 4 bytes and an orientation part of 1
    // each take 8, so an emitter part after them starts at 16.
    s->SetDataOffset(total);
    // Rounded to 8 so that the trail's pointer sits aligned.
    total += (s->DataSize() + 7) & ~size_t{7};
  }
  def.dataSize = total;
}

// Runs the chain for one particle. Size and rotation are reset first, or they would carry over
// from the particle before.
void ApplyComponents(ParticleParamNode& def, ParticleNode& p) {
  UpdateState& cur = Cur();
  cur.currentSize = 1.0f;
  cur.currentRotation = 0.0f;
  // A particle that is no longer alive runs only the parts that hold it, such as a fading trail,
  // so its own quad and sound stop.
  const bool keptOnly = !p.Alive();
  for (SubPart* s = def.chain; s != nullptr; s = s->next) {
    if (keptOnly && !s->KeepsAlive(p)) continue;
    s->Apply(p);
  }
}

// Tells whether a particle past its life must still be kept; one part asking for it is enough.
bool DefinitionKeepsAlive(ParticleParamNode& def, ParticleNode& p) {
  for (SubPart* s = def.chain; s != nullptr; s = s->next)
    if (s->KeepsAlive(p)) return true;
  return false;
}

// Has to run before the other calls on a particle, because the trail part follows a pointer that
// is set here.
void InitComponents(ParticleParamNode& def, ParticleNode& p) {
  for (SubPart* s = def.chain; s != nullptr; s = s->next) s->InitParticle(p);
}

// Run this once, when the particle is given up; the trail's state is gone afterwards, so neither
// Apply nor KeepsAlive may follow.
void ReleaseComponents(ParticleParamNode& def, ParticleNode& p) {
  for (SubPart* s = def.chain; s != nullptr; s = s->next) s->ReleaseParticle(p);
}

}  // namespace particles
