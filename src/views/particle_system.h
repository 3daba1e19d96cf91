#pragma once
// Running particle effects: the manager that owns the definitions and the running systems, the
// systems and their particles, handles that owners keep alive and move, and the host the particle
// code draws, sounds and queries the ground through.
//
// Particle coordinates are float centimetres: x = world z, y = world x, z = minus world y (down is
// +z). Locks: the particle lock first, then the definition lock; both are recursive so that a
// system started from inside an update (a level-of-detail spawn) does not lock itself out.

#include <array>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/types.h"
#include "views/particle_defs.h"

struct Coords3D;
class item;

namespace particles {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
using Frame = std::array<float, 9>;
constexpr Frame IDENTITY_FRAME = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr float GRAVITY = 980.665f;
// A system's particles at most: definitions that emit each other could otherwise grow without
// end.
constexpr size_t MAX_SYSTEM_PARTICLES = 20000;
// Running systems at most. Systems die in the frame's update, so a run that never draws (the
// headless battle runner) would gather them without end; past this the oldest go first.
constexpr size_t MAX_RUNNING_SYSTEMS = 4096;
// What emitters and trails may make in one frame (or one start), and the points one trail
// keeps: damaged rates must not stall the draw thread.
constexpr int MAX_FRAME_SPAWNS = 5000;
constexpr int MAX_FRAME_TRAIL_POINTS = 5000;
constexpr size_t MAX_TRAIL_POINTS = 1024;

Vec3 FromWorld(const Coords3D& world);
Coords3D ToWorld(const Vec3& p);
// Heading, pitch and roll (65536 a turn) as a frame.
Frame FrameFromAngles(UWord heading, UWord pitch, UWord roll);
Vec3 Turn(const Frame& m, const Vec3& v);

// What the particle code asks of the program around it. The default answers nothing and draws
// nothing (headless runs); the frame installs one over the renderer, tests install recorders.
class ParticleHost {
 public:
  virtual ~ParticleHost() = default;
  virtual float Now() { return 0.0f; }
  virtual Vec3 Viewer() { return {}; }
  // Height of the ground above sea level (cm) under the point.
  virtual float GroundHeight(const Vec3&) { return 0.0f; }
  // 1 water, 2 land.
  virtual int TerrainKind(const Vec3&) { return 2; }
  // The weather's cloud value at the viewer (0 outside cloud).
  virtual float CloudValue(const Vec3&) { return 0.0f; }
  virtual bool BoxVisible(const Vec3&, const Vec3&) { return false; }
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual void BindTexture(ParticleTextureNode*) {}
  virtual void DrawQuad(const Vec3&, float /*size*/, float /*rotation*/,
                        const std::array<float, 3>& /*colour*/, float /*alpha*/) {}
  virtual void DrawFlatQuad(const Vec3&, float, float, const std::array<float, 3>&, float) {}
  virtual void DrawStreak(const Vec3&, const Vec3&, float /*width*/, const std::array<float, 3>&,
                          float) {}
  virtual void DrawTrailSegment(const Vec3&, const Vec3&, float /*widthA*/, float /*widthB*/,
                                const std::array<float, 3>&, float /*alphaA*/, float /*alphaB*/) {}
  virtual void PlaySound(int /*sample*/, const Vec3&, const Vec3&, float /*volume*/,
                         float /*pitch*/) {}
};

// The particle code's own generator: a result in (-1, 1], or times 32767 truncated.
class ParticleRandom {
 public:
  void Seed(uint32_t seed);
  float Next();
  int NextInt();

 private:
  struct Stream {
    uint32_t seed = 12345, b = 0, c = 0;
  };
  float Step(Stream& s);
  uint32_t reseed_ = 1;
  Stream a_, i_;
};

class ParticleSystem;
class ParticleHandle;

struct ParticleNode {
  ParticleParamNode* definition = nullptr;
  float startTime = 0.0f;
  float lastUpdate = 0.0f;
  float lifespan = 0.0f;
  float age = 0.0f;
  Frame frame = IDENTITY_FRAME;
  float previousAge = 0.0f;
  Vec3 position, velocity;
  ParticleHandle* owner = nullptr;
  std::unique_ptr<std::max_align_t[]> data;  // the components' per-particle block

  template <typename T>
  T* Data(size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(data.get()) + offset);
  }
  bool Alive() const;
};

using ParticleList = std::list<std::unique_ptr<ParticleNode>>;

class ParticleSystem {
 public:
  ParticleSystem();
  ~ParticleSystem();
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  void Update();
  // Makes a particle of the definition and links it after `after` (at the end when null); null
  // when the system is full.
  ParticleNode* Spawn(ParticleParamNode& def, const Vec3& position, const Vec3& velocity,
                      const Vec3& direction, const Frame& frame, ParticleNode* after);
  void Grow(const Vec3& p, float radius);

  Vec3 boundsMin, boundsMax;
  bool visible = false;
  std::vector<ParticleHandle*> handles;
  ParticleList particles;
  Vec3 reference;
};

class ParticleHandle {
 public:
  // A handle made without a system makes its own.
  explicit ParticleHandle(int id, ParticleSystem* system = nullptr);
  explicit ParticleHandle(const std::string& name, ParticleSystem* system = nullptr);
  ~ParticleHandle();
  ParticleHandle(const ParticleHandle&) = delete;
  ParticleHandle& operator=(const ParticleHandle&) = delete;

  bool SetEffect(int id);
  bool SetEffect(const std::string& name);
  int EffectId() const;
  void Move(const Vec3& position, const Vec3* velocity);
  ParticleNode* Particle() const { return particle_; }
  ParticleSystem* System() const { return system_; }
  bool Active() const { return (flags_ & 1) != 0; }

 private:
  friend class ParticleSystem;
  void DropParticle();
  int flags_ = 1;
  ParticleSystem* system_ = nullptr;
  ParticleNode* particle_ = nullptr;
  int id_ = 0;
  std::string name_;
};

// Values shared while one system is updated.
struct UpdateState {
  ParticleSystem* system = nullptr;
  float now = 0.0f;
  float dt = 0.0f;
  float groundHeight = 0.0f;
  float viewerDistance = 0.0f;
  // The scratch size and rotation the size and rotation components leave for the drawing.
  float currentSize = 1.0f;
  float currentRotation = 0.0f;
  // Made so far in this frame by emitters and level-of-detail choices, and by trails.
  int spawned = 0;
  int trailPoints = 0;
  // The particle being updated and where it stands in its system's list: a spawn after it links
  // there directly instead of searching the list (thousands of spawns a frame).
  ParticleSystem* updatingSystem = nullptr;
  ParticleNode* updating = nullptr;
  ParticleList::iterator updatingAt{};
};

}  // namespace particles

class ParticleManager {
 public:
  // Reads the definitions; false when the file could not be read.
  static bool InitParticleSystem(const std::string& path);
  static void LoadDefinitionsText(const std::string& text);
  // PARTICLE_DENSITY (clamped to 1..4) x 0.25.
  static void SetDensityFromSetting(SLong value);
  static float Density();

  static bool StartEffect(int id, const particles::Vec3& position, const particles::Vec3* velocity);
  static bool StartEffectWithFrame(int id, const particles::Vec3& position,
                                   const particles::Vec3* velocity, const particles::Frame& frame);
  static bool StartItemEffect(int id, item* it);
  static bool StartItemEffectByName(const std::string& name, item* it);
  static bool StartEffectAt(int id, const Coords3D& point, const Coords3D* velocity);
  static bool StartEffectOriented(int id, item* it, const Coords3D* velocity, UWord heading,
                                  UWord pitch, UWord roll);
  static void UpdateAndDraw();
  static void ClearAll();
  static void Shutdown();

  static size_t SystemCount();
  static size_t ParticleCount();
  static const particles::ParticleDefinitions& Definitions();

  // The host (null puts the do-nothing one back) and the generator's seed, for tests and the
  // frame.
  static void SetHost(particles::ParticleHost* host);
  static particles::ParticleHost& Host();
  static void SeedRandom(uint32_t seed);
  static particles::ParticleRandom& Random();
  static particles::UpdateState& Current();
  static bool Starting();
  static std::recursive_mutex& Lock();
  static std::recursive_mutex& DefinitionLock();
  static std::list<std::unique_ptr<particles::ParticleSystem>>& Systems();
  static void ResetForTests();
};
