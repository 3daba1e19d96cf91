#pragma once
// Particle effect definitions: the records read from "particlesystem.ini", their tracks, emitters
// and level-of-detail choices, the effect-name table that fixes the ids other code starts effects
// by, and the reader. Distances in the file are feet; they are kept in centimetres.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

namespace particles {

class SubPart;

// Every distance of the file is in feet.
constexpr float SCALE = 30.48f;
constexpr int TRACK_KEYS = 10;
constexpr int RUN_ENTRIES = 10;
constexpr size_t EMITTERS = 64;
constexpr int NAME_CHARS = 32;
constexpr int TEXTURE_NAME_CHARS = 63;
constexpr int LINE_CHARS = 1024;
// Ids of the named effects; unnamed definitions get ids from here on.
constexpr int NAMED_EFFECTS = 155;
const char* EffectTableName(int id);

// Up to ten {time, value} keys (value three wide for colours), in the order read.
struct Track {
  int count = 0;
  std::array<float, TRACK_KEYS> time{};
  std::array<std::array<float, 3>, TRACK_KEYS> value{};

  bool Add(float t, float a, float b = 0.0f, float c = 0.0f);
  // The value at t (linear between the keys that enclose it); `empty` for a track without keys.
  float At(float t, float empty = 0.0f, int component = 0) const;
  std::array<float, 3> At3(float t) const;
  float First(float empty = 0.0f) const { return count > 0 ? value[0][0] : empty; }
};

enum DomainKind { DOMAIN_SPHERE = 0, DOMAIN_BOX = 2, DOMAIN_POINT = 10 };

// Every kind is read; a point is drawn as from a box (centre plus random x extent per axis).
struct Domain {
  int kind = DOMAIN_SPHERE;
  std::array<float, 9> values{};  // centre x, y, z, extent x, y, z, three unused
};

enum EmitMode {
  EMIT_ONCE = 0,
  EMIT_PER_SEC = 1,
  EMIT_ON_IMPACT = 2,
  EMIT_ON_EARTH_IMPACT = 3,
  EMIT_ON_WATER_IMPACT = 4,
  EMIT_WHILE_ACTIVE = 5,
};

struct ParticleEmitterParamNode {
  int mode = EMIT_ONCE;
  Domain domain;
  Domain target;
  float rangeMin = 0.0f;
  float rangeMax = 100000.0f * SCALE;
  float altitudeMin = -1e8f * SCALE;
  float altitudeMax = 1e8f * SCALE;
  int effectId = 0;
  std::string effectName = "none";
  Track rate;  // rate keys; value[1] holds the rate variation of the key
  float speed = 0.0f;
  float speedVariation = 0.0f;
};

struct ParticleLODNode {
  std::string name;
  int id = 0;
  float distance = 100000.0f * SCALE;
};

enum BlendMode { BLEND_NORMAL = 0, BLEND_ADD = 1 };

// A texture the definitions name, shared by name among them; the host loads it on first bind.
struct ParticleTextureNode {
  std::string name;
  int blend = BLEND_NORMAL;
  int hostHandle = 0;  // the host's texture; 0 until loaded
  bool loadTried = false;
};

enum DrawType { DRAW_NONE = 0, DRAW_POLY = 1, DRAW_STREAK = 2, DRAW_TREE = 3, DRAW_FLAT = 4 };
enum TrailType { TRAIL_POLY = 0, TRAIL_TAPE = 1 };

struct ParticleParamNode {
  ParticleParamNode();
  ~ParticleParamNode();
  ParticleParamNode(const ParticleParamNode&) = delete;
  ParticleParamNode& operator=(const ParticleParamNode&) = delete;

  std::string name;
  int id = -1;
  float delay = 0.0f, delayVariation = 0.0f;
  bool handled = false;
  float lifespan = 0.0f, lifespanVariation = 0.0f;
  Track color, light, size, gravity, alpha, chaosSize, rotationRate, acceleration;
  Track soundVolume, soundPitch;
  ParticleTextureNode* texture = nullptr;
  float sizeVariation = 0.0f;
  float rotationRateVariation = 0.0f;
  bool rotationRateVariationSet = false;
  float rotationRateDrag = 0.0f;
  float rotationInitialVariation = 0.0f;
  float drag = 0.0f;
  float bounce = 0.0f;
  std::vector<ParticleEmitterParamNode> emitters;
  float inheritVelocity = 0.0f;
  float initialVelocity = 0.0f, initialVelocityVariation = 0.0f;
  int drawType = DRAW_POLY;
  int soundId = 0;
  bool soundLooped = false;
  float soundMaxRange = 10000.0f * SCALE;
  float groundFriction = 0.0f;
  float visibleDistance = 10000.0f * SCALE;
  bool dieOnGround = false;
  int model = 0, model2 = 0;
  int orientation = 0;  // 1: follows the velocity
  bool emitOneRandomly = false;
  float streakAmount = 0.0f, streakBack = 0.0f;
  float placeAboveGround = -1e9f;
  // Trails.
  float trailRate = 0.0f, trailRateVariation = 0.0f;
  float trailInheritVelocity = 0.0f, trailRandomVelocity = 0.0f, trailDrag = 0.0f;
  float trailLifespan = 0.0f;
  float trailSize = 0.0f, trailSizeVariation = 0.0f, trailGrowth = 0.0f, trailSpin = 0.0f;
  int trailType = TRAIL_POLY;
  Track trailAlpha, trailColor, trailLit;
  float trailAltitudeMin = -1e8f * SCALE, trailAltitudeMax = 1e8f * SCALE;
  std::vector<std::string> runNames;
  std::vector<int> runIds;
  std::vector<ParticleLODNode> lods;
  // Set when the definition reaches itself through run or lod; it is never started.
  bool refused = false;

  // The component chain, built after loading, and the per-particle data it needs.
  std::vector<std::unique_ptr<SubPart>> parts;  // owned, in build order
  SubPart* chain = nullptr;                     // first applied
  size_t dataSize = 0;
};

// The definitions read from one file, the shared textures and the id table.
class ParticleDefinitions {
 public:
  // Reads text already in memory; replaces whatever was held. Lines are cut at 1024 characters.
  void LoadFromText(const std::string& text);
  // Reads the file through the scrambled text store (plain file first stored as "OMQTRQ.bin"
  // beside it). False when nothing could be read (then no definitions).
  bool LoadFile(const std::string& plainPath);
  void Clear();

  int GetEffectId(const std::string& name) const;
  bool IsValidEffectId(int id) const;
  const char* GetEffectName(int id) const;
  ParticleParamNode* ById(int id) const;
  const std::vector<std::unique_ptr<ParticleParamNode>>& All() const { return defs_; }
  const std::vector<std::unique_ptr<ParticleTextureNode>>& Textures() const { return textures_; }
  // Warnings of the last load (self-reaching definitions).
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  void ParseLine(const char* line);
  void Finish();
  ParticleTextureNode* Texture(const std::string& name);
  // Whether each id lies on a loop of run or lod links.
  std::vector<bool> OnLoops() const;

  std::vector<std::unique_ptr<ParticleParamNode>> defs_;
  std::vector<std::unique_ptr<ParticleTextureNode>> textures_;
  std::vector<ParticleParamNode*> idTable_;
  std::vector<std::string> warnings_;
  ParticleParamNode* current_ = nullptr;
  ParticleTextureNode* currentTexture_ = nullptr;
  ParticleEmitterParamNode* currentEmitter_ = nullptr;
};

}  // namespace particles
