/*
 * Runs the particle effects: it holds the running systems, moves their particles and starts
 * effects at points, items and handles. The shared state sits in ManagerState under ParticleLock;
 * where DefLock is taken as well, it comes second. A start looks up the definition, spawns one
 * particle in a new system and updates that system at once. UpdateAndDraw then keeps updating it,
 * and removes it when it has neither particles nor handles left. There is no separate draw pass,
 * because a particle's components are applied inside its update. Particle z points down, so ground
 * heights are negated.
 */
#include "views/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "views/particle_cloud.h"
#include "views/particle_components.h"
#include "world/item.h"

namespace particles {
namespace {

// Members are destroyed in reverse order, so the systems go before the definitions, through which
// their particles still release components.
struct ManagerState {
  ParticleDefinitions definitions;
  std::list<std::unique_ptr<ParticleSystem>> systems;
  float density = 1.0f;
  bool starting = false;
  float lastCloud = -1e30f;
  UpdateState current;
  ParticleRandom random;
  InCloudEffect inCloud;
  ParticleHost nullHost;
  ParticleHost* host = &nullHost;
};

ManagerState& S() {
  static ManagerState state;
  return state;
}

// Recursive because the public calls nest: UpdateAndDraw holds it while it starts the cloud
// effect, and the loaders hold it while they call ClearAll.
std::recursive_mutex& ParticleLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::recursive_mutex& DefLock() {
  static std::recursive_mutex lock;
  return lock;
}

float Length(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

std::string PsLogPath() {
  return platform::os::InstallRoot() + "pseffect.log";
}

// "pseffect.log" in the install root, when the setting asks for it.
void PsLog(const char* format, int id, const char* name) {
  if (!TLX_Values.Varno_PS_Log) return;
  if (std::FILE* f = std::fopen(PsLogPath().c_str(), "a")) {
    std::fprintf(f, format, id, name);
    std::fclose(f);
  }
}

// Brings one particle up to the current time: age first, then velocity, position and ground
// contact, then its components. It relies on now and viewerDistance having been set for the
// system.
void UpdateParticle(ParticleNode& p) {
  ParticleParamNode& def = *p.definition;
  UpdateState& cur = S().current;
  // A particle without a life would never be updated nor die, keeping its system for ever.
  if (p.lifespan <= 0.0f) {
    p.age = 2.0f;
    p.previousAge = 2.0f;
    return;
  }
  if (p.startTime > cur.now) return;
  const float seconds = cur.now - p.startTime;
  const float dt = cur.now - p.lastUpdate;
  // Far systems step at 4 Hz.
  if (!(def.visibleDistance > cur.viewerDistance) && dt < 0.25f) return;
  if (!def.handled) {
    p.age = seconds / p.lifespan;
    // The first step past the end is held at exactly 1, so the components get to see the final age
    // once. With a lifespan of 2 s, an update at 2.1 s gives 1.05 and is set to 1; the next, at
    // 2.2 s, stays at 1.1 and the particle is no longer alive.
    if (p.age > 1.0f && p.previousAge < 1.0f) p.age = 1.0f;
  } else {
    // A handled particle has no end, so its age, and with it the time its tracks are read at, is
    // in seconds and not a share of the life.
    p.age = seconds;
  }
  p.lastUpdate = cur.now;
  cur.dt = dt;
  if (dt != 0.0f && (def.handled || p.age <= 1.0f)) {
    const float g = def.gravity.At(p.age);
    const float a = def.acceleration.At(p.age);
    if (def.drag != 0.0f) {
      const float k = 1.0f - def.drag * dt;
      p.velocity = {p.velocity.x * k, p.velocity.y * k, p.velocity.z * k};
    }
    p.velocity.z += GRAVITY * dt * g;
    if (a != 0.0f) {
      const float speed = Length(p.velocity);
      // A resting particle has no direction to accelerate along, and the division below needs a
      // speed above zero.
      if (speed > 0.0f) {
        // Braking stops at zero and does not reverse the motion: speed 100 with acceleration -300
        // over 0.5 s gives -50, which becomes 0.
        const float wanted = std::max(0.0f, speed + a * dt);
        const float f = wanted / speed;
        p.velocity = {p.velocity.x * f, p.velocity.y * f, p.velocity.z * f};
      }
    }
    p.position.x += p.velocity.x * dt;
    p.position.y += p.velocity.y * dt;
    p.position.z += p.velocity.z * dt;
    // Positive z is downward, so the ground is looked up only for falling particles.
    if (p.velocity.z > 0.0f) {
      const float groundZ = -S().host->GroundHeight(p.position);
      if (p.position.z > groundZ) {
        // Reflect about the ground normal (0, 0, -1) with the bounce as restitution and keep
        // the friction's share of the part along the ground.
        p.velocity = {p.velocity.x * def.groundFriction, p.velocity.y * def.groundFriction,
                      -p.velocity.z * def.bounce};
        p.position.z = groundZ;
        // Shortening the life to the time already lived takes the age of an unhandled particle
        // past 1 at its next update, so this pass still applies the components at the point of
        // impact.
        if (def.dieOnGround && seconds < p.lifespan) p.lifespan = seconds;
      }
    }
  }
  ApplyComponents(def, p);
  p.previousAge = p.age;
}

}  // namespace

// World Z, X and minus Y become x, y and z: {100, 200, 300} turns into {300, 100, -200}. Floats
// hold whole centimetres exactly only up to 16777216, so farther points are rounded.
Vec3 FromWorld(const Coords3D& w) {
  return {static_cast<float>(w.Z), static_cast<float>(w.X), -static_cast<float>(w.Y)};
}

// The inverse of FromWorld, rounded to the nearest centimetre.
Coords3D ToWorld(const Vec3& p) {
  return {static_cast<SLong>(std::lround(p.y)), static_cast<SLong>(std::lround(-p.z)),
          static_cast<SLong>(std::lround(p.x))};
}

// A full turn is 65536 units, so 16384 is 90 degrees. Heading 16384 alone gives a frame that Turn
// uses to take {1, 0, 0} to {0, 1, 0}, that is, from world Z to world X.
Frame FrameFromAngles(UWord heading, UWord pitch, UWord roll) {
  constexpr double turn = 6.283185307179586 / 65536.0;
  const double h = heading * turn, pi = pitch * turn, r = roll * turn;
  const float ca = static_cast<float>(std::cos(-h)), sa = static_cast<float>(std::sin(-h));
  const float cb = static_cast<float>(std::cos(-pi)), sb = static_cast<float>(std::sin(-pi));
  const float cc = static_cast<float>(std::cos(-r)), sc = static_cast<float>(std::sin(-r));
  return {ca * cb,  sc * sb - cc * sa * cb, sb * cc + sc * sa * cb, sa, ca * cc, -ca * sc,
          -ca * sb, cb * sc + cc * sa * sb, cb * cc - sc * sa * sb};
}

// Each group of three values in the frame is the image of one axis, so the sums run over m[0],
// m[3], m[6] and not over neighbours.
Vec3 Turn(const Frame& m, const Vec3& v) {
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// Floats and integers draw from streams of their own, but both streams take their later seeds from
// the one reseed_ value.
void ParticleRandom::Seed(uint32_t seed) {
  reseed_ = seed;
  a_ = Stream{seed, 0, 0};
  i_ = Stream{seed * 2654435761u + 1, 0, 0};
}

// Hashes the seed and two counters into 31 bits and scales them to -1 to 1: n = 0 gives 1, and the
// largest n gives -1. The unsigned arithmetic is meant to wrap.
float ParticleRandom::Step(Stream& s) {
  int32_t x = static_cast<int32_t>(s.seed * 131u + s.b + s.c * 57u);
  s.b += 7;
  s.c += 31;
  x = static_cast<int32_t>(static_cast<uint32_t>(x) ^ (static_cast<uint32_t>(x) << 13));
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t n = (ux * (ux * ux * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  // The first counter grows by 7 a draw, so it passes 700 on the 101st draw, and the stream goes
  // on from a new seed.
  if (s.b > 700) {
    s.b = 0;
    s.c = 0;
    // A new seed from the stream's own last value keeps runs repeatable from one seed.
    reseed_ = reseed_ * 1103515245u + 12345u;
    s.seed = (reseed_ >> 16) & 0x7FFF;
  }
  return 1.0f - static_cast<float>(n) / 1073741824.0f;
}

float ParticleRandom::Next() {
  return Step(a_);
}

// The result lies between -32767 and 32767, so callers must expect negative numbers.
int ParticleRandom::NextInt() {
  return static_cast<int>(Step(i_) * 32767.0f);
}

// A handled particle lives as long as a handle owns it, whatever its age; others live through age
// 1 inclusive, which lets the clamped last step count.
bool ParticleNode::Alive() const {
  if (definition != nullptr && definition->handled) return owner != nullptr;
  return age >= 0.0f && age <= 1.0f;
}

ParticleSystem::ParticleSystem() = default;

// Handles may outlive their system, so their pointers are cleared here; the next Move then makes a
// new system. The definitions must still exist at this point, because the components are released
// through them.
ParticleSystem::~ParticleSystem() {
  for (ParticleHandle* h : handles) {
    h->system_ = nullptr;
    h->particle_ = nullptr;
  }
  handles.clear();
  for (auto& p : particles) {
    if (p->definition != nullptr) ReleaseComponents(*p->definition, *p);
  }
}

void ParticleSystem::Grow(const Vec3& p, float radius) {
  boundsMin = {std::min(boundsMin.x, p.x - radius), std::min(boundsMin.y, p.y - radius),
               std::min(boundsMin.z, p.z - radius)};
  boundsMax = {std::max(boundsMax.x, p.x + radius), std::max(boundsMax.y, p.y + radius),
               std::max(boundsMax.z, p.z + radius)};
}

// Adds a particle and returns it, or null when the system is full. Velocity is what the source
// hands down, scaled by inheritVelocity; direction carries the definition's own initial speed, so
// a zero direction leaves that speed out.
ParticleNode* ParticleSystem::Spawn(ParticleParamNode& def, const Vec3& position,
                                    const Vec3& velocity, const Vec3& direction, const Frame& frame,
                                    ParticleNode* after) {
  if (particles.size() >= MAX_SYSTEM_PARTICLES) return nullptr;
  ParticleRandom& r = S().random;
  const float now = S().current.now;
  auto node = std::make_unique<ParticleNode>();
  ParticleNode& p = *node;
  p.definition = &def;
  // Next gives -1 to 1, so a variation works both ways: delay 2 with variation 0.5 starts 1.5 to
  // 2.5 seconds from now.
  p.startTime = now + def.delay + r.Next() * def.delayVariation;
  p.lastUpdate = p.startTime;
  p.lifespan = def.handled ? 1e10f : def.lifespan + r.Next() * def.lifespanVariation;
  p.frame = frame;
  const float speed = def.initialVelocity + r.Next() * def.initialVelocityVariation;
  p.velocity = {velocity.x * def.inheritVelocity + direction.x * speed,
                velocity.y * def.inheritVelocity + direction.y * speed,
                velocity.z * def.inheritVelocity + direction.z * speed};
  p.position = position;
  // The default of -1e9 means not set. Ground at height 500 with 100 above it gives z = -600.
  if (def.placeAboveGround > -1e9f)
    p.position.z = -(S().host->GroundHeight(position) + def.placeAboveGround);
  // Rounds the byte size up to whole max_align_t units, so that component data of ordinary
  // alignment fits: 20 bytes take two units of 16. The array starts zeroed and has at least one
  // unit, and it must exist before InitComponents runs.
  const size_t blocks = (def.dataSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  p.data = std::make_unique<std::max_align_t[]>(std::max<size_t>(blocks, 1));
  InitComponents(def, p);
  auto at = particles.end();
  const UpdateState& cur = S().current;
  // For the particle being updated the place is already known, which saves the search. A particle
  // put right behind it is still reached by the same pass of Update; without a match the new one
  // goes to the end.
  if (after != nullptr && after == cur.updating && cur.updatingSystem == this) {
    at = std::next(cur.updatingAt);
  } else if (after != nullptr) {
    for (auto it = particles.begin(); it != particles.end(); ++it) {
      if (it->get() == after) {
        at = std::next(it);
        break;
      }
    }
  }
  return particles.insert(at, std::move(node))->get();
}

// Steps all particles of the system and removes the dead. The caller sets the current time
// beforehand. Ground height and viewer distance are taken once, at the first particle, and serve
// the whole system.
void ParticleSystem::Update() {
  std::lock_guard<std::recursive_mutex> defs(DefLock());
  UpdateState& cur = S().current;
  cur.system = this;
  if (particles.empty()) return;
  const ParticleNode& first = *particles.front();
  cur.groundHeight = S().host->GroundHeight(first.position);
  const Vec3 viewer = S().host->Viewer();
  const Vec3 d{first.position.x - viewer.x, first.position.y - viewer.y,
               first.position.z - viewer.z};
  cur.viewerDistance = Length(d);
  // Tests the box gathered since the last update, so it must come before the reset below. During a
  // start the system counts as not visible and the host is not asked.
  visible = !S().starting && S().host->BoxVisible(boundsMin, boundsMax);
  boundsMin = boundsMax = first.position;
  reference = first.position;
  for (auto it = particles.begin(); it != particles.end();) {
    ParticleNode& p = **it;
    // Spawn uses these three to place new particles behind this one, and they are cleared after
    // the step so that a stale place is not used.
    cur.updatingSystem = this;
    cur.updating = &p;
    cur.updatingAt = it;
    UpdateParticle(p);
    cur.system = this;
    cur.updatingSystem = nullptr;
    cur.updating = nullptr;
    if (!p.Alive() && !DefinitionKeepsAlive(*p.definition, p)) {
      // The owning handle forgets the particle before it is freed; its next Move then spawns a
      // fresh one.
      if (p.owner != nullptr) p.owner->particle_ = nullptr;
      ReleaseComponents(*p.definition, p);
      it = particles.erase(it);
    } else {
      ++it;
    }
  }
}

// Without a given system the handle gets one of its own; with one, it joins the handles already
// there.
ParticleHandle::ParticleHandle(int id, ParticleSystem* system) : system_(system) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  if (system_ == nullptr) {
    S().systems.push_back(std::make_unique<ParticleSystem>());
    system_ = S().systems.back().get();
  }
  system_->handles.push_back(this);
  SetEffect(id);
}

ParticleHandle::ParticleHandle(const std::string& name, ParticleSystem* system)
    : ParticleHandle(0, system) {
  SetEffect(name);
}

// Only the tie to the particle is cut here. An ordinary particle lives out its span, a handled one
// is no longer alive at its next update, and an emptied system is removed by UpdateAndDraw.
ParticleHandle::~ParticleHandle() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  DropParticle();
  if (system_ != nullptr) {
    auto& hs = system_->handles;
    hs.erase(std::remove(hs.begin(), hs.end(), this), hs.end());
  }
}

void ParticleHandle::DropParticle() {
  if (particle_ != nullptr) particle_->owner = nullptr;
  particle_ = nullptr;
}

bool ParticleHandle::SetEffect(int id) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  // Setting the same id again keeps the running particle, so this can be called repeatedly without
  // restarting the effect.
  if (id == id_ && name_.empty()) return id == 0 || S().definitions.IsValidEffectId(id);
  DropParticle();
  name_.clear();
  if (!S().definitions.IsValidEffectId(id)) {
    id_ = 0;
    return false;
  }
  id_ = id;
  return true;
}

// The name is kept even when it is unknown now, because Move looks it up again whenever it needs a
// new particle. Unlike with ids, setting the same name again drops the current particle.
bool ParticleHandle::SetEffect(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  DropParticle();
  name_ = name.substr(0, NAME_CHARS);
  id_ = 0;
  return S().definitions.GetEffectId(name_) != 0;
}

int ParticleHandle::EffectId() const {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  return id_;
}

// Moves the running particle, or spawns one if there is none. If the system is full, the handle
// stays empty and the next Move tries again.
void ParticleHandle::Move(const Vec3& position, const Vec3* velocity) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  const Vec3 v = velocity != nullptr ? *velocity : Vec3{};
  if (particle_ != nullptr) {
    particle_->position = position;
    particle_->velocity = v;
    return;
  }
  const int id = !name_.empty() ? S().definitions.GetEffectId(name_) : id_;
  ParticleParamNode* def = S().definitions.ById(id);
  if (def == nullptr) return;
  // The system went (the session's systems were cleared): the handle makes a new one.
  if (system_ == nullptr) {
    S().systems.push_back(std::make_unique<ParticleSystem>());
    system_ = S().systems.back().get();
    system_->handles.push_back(this);
  }
  std::lock_guard<std::recursive_mutex> defs(DefLock());
  // Spawn takes the start time from here, and a Move may come outside any update.
  S().current.now = S().host->Now();
  particle_ = system_->Spawn(*def, position, v, Vec3{}, IDENTITY_FRAME, nullptr);
  if (particle_ != nullptr) particle_->owner = this;
}

}  // namespace particles

using namespace particles;

bool ParticleManager::InitParticleSystem(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  S().inCloud.Init();
  // Running particles point into the definitions, so they have to go before a load replaces these.
  ClearAll();
  return S().definitions.LoadFile(path);
}

void ParticleManager::LoadDefinitionsText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  ClearAll();
  S().definitions.LoadFromText(text);
}

void ParticleManager::SetDensityFromSetting(SLong value) {
  // Settings 1 to 4 give densities 0.25 to 1; values outside are pulled to the nearer end, so 0
  // also gives 0.25.
  const SLong v = std::clamp<SLong>(value, 1, 4);
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  S().density = static_cast<float>(v) * 0.25f;
}

float ParticleManager::Density() {
  return S().density;
}

// Starts an effect in a system of its own and gives it a first update at once. False means that
// the id has no definition.
bool ParticleManager::StartEffectWithFrame(int id, const Vec3& position, const Vec3* velocity,
                                           const Frame& frame) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  ParticleParamNode* def = S().definitions.ById(id);
  if (def == nullptr) {
    const char* name = EffectTableName(id);
    if (name != nullptr)
      PsLog("Failed  Id %d  Name %s\n", id, name);
    else
      PsLog("Failed  Id %d  noname%s\n", id, "");
    return false;
  }
  PsLog("Started Id %d  Name %s\n", id, def->name.c_str());
  std::lock_guard<std::recursive_mutex> defs(DefLock());
  auto& systems = S().systems;
  // New systems join at the back, so the oldest go first, and only until the count is below the
  // cap. If the rest are held by handles, the list may grow past it.
  for (auto it = systems.begin(); systems.size() >= MAX_RUNNING_SYSTEMS && it != systems.end();) {
    // Systems that owners hold stay; the cap counts on starts, which hold none.
    if ((*it)->handles.empty() && it->get() != S().current.system)
      it = systems.erase(it);
    else
      ++it;
  }
  UpdateState saved = S().current;
  S().current.now = S().host->Now();
  S().current.spawned = 0;
  S().current.trailPoints = 0;
  S().systems.push_back(std::make_unique<ParticleSystem>());
  ParticleSystem& system = *S().systems.back();
  system.Spawn(*def, position, velocity != nullptr ? *velocity : Vec3{}, Vec3{}, frame, nullptr);
  system.reference = position;
  system.boundsMin = system.boundsMax = position;
  const bool wasStarting = S().starting;
  S().starting = true;
  system.Update();
  S().starting = wasStarting;
  // A start from inside an update (a level-of-detail spawn) leaves the update's values as they
  // were.
  S().current = saved;
  return true;
}

bool ParticleManager::StartEffect(int id, const Vec3& position, const Vec3* velocity) {
  return StartEffectWithFrame(id, position, velocity, IDENTITY_FRAME);
}

namespace {
Vec3 ItemVelocity(const item& it) {
  // The size tells whether the item has velocity fields at all; the cast below is valid only after
  // this test.
  if (it.Status.size < MOVINGSIZE) return {};
  const auto& m = static_cast<const MovingItem&>(it);
  return FromWorld(Coords3D{m.vel_x, m.vel_y, m.vel_z});
}
}  // namespace

bool ParticleManager::StartItemEffect(int id, item* it) {
  if (it == nullptr) return false;
  Vec3 v = ItemVelocity(*it);
  // Item velocities are in 0.1 mm/s and particles use cm/s, so 10000 becomes 100.
  v = {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f};
  return StartEffect(id, FromWorld(it->World), &v);
}

bool ParticleManager::StartItemEffectByName(const std::string& name, item* it) {
  int id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(ParticleLock());
    id = S().definitions.GetEffectId(name);
  }
  return StartItemEffect(id, it);
}

bool ParticleManager::StartEffectAt(int id, const Coords3D& point, const Coords3D* velocity) {
  Vec3 v{};
  if (velocity != nullptr) {
    v = FromWorld(*velocity);
    v = {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f};
  }
  return StartEffect(id, FromWorld(point), &v);
}

// The position comes from the item, but velocity and angles come from the caller; without a
// velocity the effect starts at rest, even on a moving item.
bool ParticleManager::StartEffectOriented(int id, item* it, const Coords3D* velocity, UWord heading,
                                          UWord pitch, UWord roll) {
  if (it == nullptr) return false;
  Vec3 v{};
  if (velocity != nullptr) {
    v = FromWorld(*velocity);
    v = {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f};
  }
  return StartEffectWithFrame(id, FromWorld(it->World), &v, FrameFromAngles(heading, pitch, roll));
}

void ParticleManager::UpdateAndDraw() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  ParticleHost& host = *S().host;
  host.BeginFrame();
  const Vec3 viewer = host.Viewer();
  const float now = host.Now();
  // Wisps of cloud around the viewer while he flies through it, some twenty a second.
  if (now - S().lastCloud > 0.05f || now < S().lastCloud) {
    const float c = host.CloudValue(viewer);
    if (c > 0.0f) {
      // The cloud value picks one of five effects, 148 to 152: 0.5 gives step 2 and effect 150,
      // and 1 gives step 4 and effect 152.
      const int step = std::clamp(static_cast<int>(std::floor(4.0f * c)), 0, 4);
      StartEffect(148 + step, viewer, nullptr);
      // The time is noted only when a wisp was due in cloud, so in clear air the check runs every
      // frame and the first wisp comes without delay. A clock that went backwards also passes the
      // test above.
      S().lastCloud = now;
    }
  }
  // The wisps about the camera, drawn here with the particles, between the cloud layer's sides.
  S().inCloud.Draw(host);
  S().current.now = now;
  S().current.spawned = 0;
  S().current.trailPoints = 0;
  auto& systems = S().systems;
  for (auto it = systems.begin(); it != systems.end();) {
    auto next = std::next(it);
    ParticleSystem& s = **it;
    // A system without particles stays while a handle refers to it, since the handle will spawn
    // into it on a later Move.
    if (!s.particles.empty() || !s.handles.empty()) {
      S().current.now = now;
      s.Update();
    } else {
      std::lock_guard<std::recursive_mutex> defs(DefLock());
      systems.erase(it);
    }
    it = next;
  }
  host.EndFrame();
}

void ParticleManager::ClearAll() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  std::lock_guard<std::recursive_mutex> defs(DefLock());
  S().systems.clear();
}

void ParticleManager::Shutdown() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  // The systems are cleared before the definitions for the same reason as on a load: releasing
  // components needs the definitions.
  S().inCloud.Free();
  ClearAll();
  std::lock_guard<std::recursive_mutex> defs(DefLock());
  S().definitions.Clear();
  // The log starts empty with the next definitions.
  if (TLX_Values.Varno_PS_Log) {
    if (std::FILE* f = std::fopen(PsLogPath().c_str(), "w")) std::fclose(f);
  }
}

size_t ParticleManager::SystemCount() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  return S().systems.size();
}

size_t ParticleManager::ParticleCount() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  size_t n = 0;
  for (auto& s : S().systems) n += s->particles.size();
  return n;
}

const ParticleDefinitions& ParticleManager::Definitions() {
  return S().definitions;
}

void ParticleManager::SetHost(ParticleHost* host) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  // Null goes back to the built-in host, so the pointer can be used without a test. The host is
  // not owned and must last as long as it is set.
  S().host = host != nullptr ? host : &S().nullHost;
}

ParticleHost& ParticleManager::Host() {
  return *S().host;
}

void ParticleManager::SeedRandom(uint32_t seed) {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  S().random.Seed(seed);
}

ParticleRandom& ParticleManager::Random() {
  return S().random;
}

UpdateState& ParticleManager::Current() {
  return S().current;
}

bool ParticleManager::Starting() {
  return S().starting;
}

// Lets a caller hold the lock over several calls; being recursive, it does not block the methods
// that take it themselves.
std::recursive_mutex& ParticleManager::Lock() {
  return ParticleLock();
}

std::recursive_mutex& ParticleManager::DefinitionLock() {
  return DefLock();
}

std::list<std::unique_ptr<ParticleSystem>>& ParticleManager::Systems() {
  return S().systems;
}

// Puts the shared state back to its starting values with a fixed seed, so that test runs draw the
// same random numbers. Handles that still exist are detached from their systems but keep their
// effect.
void ParticleManager::ResetForTests() {
  std::lock_guard<std::recursive_mutex> lock(ParticleLock());
  ClearAll();
  S().definitions.Clear();
  S().inCloud.Free();
  S().density = 1.0f;
  S().starting = false;
  S().lastCloud = -1e30f;
  S().current = UpdateState{};
  S().host = &S().nullHost;
  S().random.Seed(12345);
}
