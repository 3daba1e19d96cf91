#include "views/particle_defs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <unistd.h>

#include "core/scrambled_text.h"
#include "views/particle_components.h"

namespace particles {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Entry 154 holds five names run together, so no definition name ever matches it.
const char* const kEffectNames[NAMED_EFFECTS] = {
    "$NONE",
    "$Explosion",
    "$DummyExplosion",
    "$DitchEffect",
    "$Crater",
    "$DeadACPart",
    "$BitsOffPart",
    "$SmokeTrail",
    "$GroundExplosion",
    "$MiniExplosion",
    "$Debris",
    "$Fire",
    "$DelayedExplosion",
    "$Flak",
    "$Ricochet",
    "$GuidedBurning",
    "$GuidedFire",
    "$Spark",
    "$BigExplosion",
    "$SparkDebris",
    "$RealShockwave",
    "$DustRing",
    "$Shockwave",
    "$IgniteAmmoBoxes",
    "$MushroomCloud",
    "$SmokePuff",
    "$Smoulder",
    "$FuelBarrels",
    "$ScatteredFire",
    "$GunPuff",
    "$NapalmStrike",
    "$SmokeCloud",
    "$DirtSmall",
    "$DirtMedium",
    "$DirtLarge",
    "$SplashSmall",
    "$SplashMedium",
    "$SplashLarge",
    "$DustRingBig",
    "$Bubbles",
    "$Fingers",
    "$DirtyBuildingFingers",
    "$SmallFlash",
    "$Junk",
    "$TimeBomb",
    "$NapalmImpacted",
    "$Collapse",
    "$AmmoBoxes",
    "$BoatSink",
    "$SnapFlash",
    "$DirtSpark",
    "$FireLick",
    "$ACRicochet",
    "$HitGrass",
    "$Barage",
    "$SkinDebris",
    "$GuidedExplosion",
    "$VaporStream",
    "$DustTrail",
    "$DustTrail2",
    "$TrailTail",
    "$WaterTrail",
    "$SmokePuff2",
    "$DirtyFingers",
    "$Flash",
    "$FingersFire",
    "$TossedShape",
    "$FakeDelayedExplosion",
    "$SuperBomb",
    "$AircraftFire",
    "$BallonFire",
    "$ExplodePuff",
    "$Turbulance",
    "$RicochetSmoke",
    "$AircraftCannon",
    "$AircraftCannonMuzzle",
    "$AircraftGun",
    "$AircraftGunMuzzle",
    "$GunBullet1",
    "$GunBullet1Muzzle",
    "$GunFlak",
    "$GunFlakMuzzle",
    "$GunPak",
    "$GunPakMuzzle",
    "$TrailContrail",
    "$TrailFunnel",
    "$TrailIntFuel",
    "$TrailVapour",
    "$TrailFuel",
    "$TrailDust",
    "$TrailMuddy",
    "$ANIM_DEFAULT",
    "$ANIM_BIGEXPLOSION",
    "$ANIM_SMALLEXPLOSION",
    "$ANIM_GROUNDDEBRIS",
    "$ANIM_SMALLDEBRIS",
    "$ANIM_SMALLSPARK",
    "$ANIM_GROUNDRICOCHET",
    "$ANIM_SMALLFIRE",
    "$ANIM_BIGFIRE",
    "$ANIM_BURSTBALLOON",
    "$ANIM_CHATEAUDEATH",
    "$ANIM_SMALLCOLLAPSE",
    "$ANIM_BIGCOLLAPSE",
    "$ANIM_AMMOBOXES",
    "$ANIM_FUELBARRELS",
    "$ANIM_ATEAM",
    "$ANIM_CHICKENS",
    "$ANIM_TANKDEATH",
    "$ANIM_BRIDGEDEATH",
    "$ANIM_TRAINDEATH",
    "$ANIM_FUELDAMAGE",
    "$ANIM_WEAPONDAMAGE",
    "$ANIM_TURBULANCE",
    "$ANIM_TOTALDESTRUCTION",
    "$ANIM_DROPGEAR",
    "$ANIM_BLOKESNAPALM",
    "$ANIM_BLOKESEXPLODE",
    "$ANIM_BLOKES",
    "$ANIM_NAPALM",
    "$ANIM_TOSS",
    "$ANIM_SMALLIMPACTEXPLODE",
    "$ANIM_BIGIMPACTEXPLODE",
    "$ANIM_SMALLCOLLAPSEEXPLODE",
    "$ANIM_BIGCOLLAPSEEXPLODE",
    "$ANIM_DEBRISDIRT",
    "$ANIM_DEBRISMECH",
    "$ANIM_DEBRISWOOD",
    "$ANIM_DEBRISBRICK",
    "$ANIM_TUMBLE",
    "$ANIM_SINK",
    "$ANIM_SMALLIMPACTNODIRT",
    "$ANIM_BIGIMPACTNODIRT",
    "$ANIM_TIMEBOMB",
    "$ANIM_DUSTCLOUD",
    "$ANIM_WOODRICOCHET",
    "$ANIM_THROWBOXES",
    "$ANIM_SMALLFLASH",
    "$ANIM_FUELEXPLOSION",
    "$ANIM_SAGTRANSIENT",
    "$ANIM_SPAZGEAR",
    "$ANIM_ACRICOCHET",
    "$ANIM_ENGINESMOKE",
    "$ANIM_SCAREDBIRDS",
    "$ANIM_BLOKESHOT",
    "$ANIM_BLOKEDEAD",
    "$ANIM_COMEDYBALLOON",
    "$WEATHER_INCLEMENT",
    "$WEATHER_CLOUD_0",
    "$WEATHER_CLOUD_1",
    "$WEATHER_CLOUD_2",
    "$WEATHER_CLOUD_3",
    "$WEATHER_CLOUD_4",
    "$LANDINGGEAR_TOUCHDOWN",
    "$LANDINGGEAR_ROLLING_10$LANDINGGEAR_ROLLING_20$LANDINGGEAR_ROLLING_30"
    "$LANDINGGEAR_ROLLING_40$LANDINGGEAR_ROLLING_50",
};

bool SameName(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
    --b;
  return s.substr(a, b - a);
}

// The value's tokens: blanks, commas, tabs and line ends separate them.
class Tokens {
 public:
  explicit Tokens(const std::string& value) {
    size_t i = 0;
    while (i < value.size()) {
      while (i < value.size() && std::strchr(" ,\t\r\n", value[i]) != nullptr) ++i;
      size_t j = i;
      while (j < value.size() && std::strchr(" ,\t\r\n", value[j]) == nullptr) ++j;
      if (j > i) items_.push_back(value.substr(i, j - i));
      i = j;
    }
  }
  // A missing, malformed or non-finite number takes the default.
  float Num(size_t i, float fallback = 0.0f) const {
    if (i >= items_.size()) return fallback;
    const char* s = items_[i].c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // Beyond 1e30 is damage, and would overflow once turned into centimetres.
    if (end == s || !std::isfinite(v) || std::fabs(v) > 1e30f) return fallback;
    return v;
  }
  int Int(size_t i, int fallback = 0) const {
    const float v = Num(i, static_cast<float>(fallback));
    if (v > 2e9f || v < -2e9f) return fallback;
    return static_cast<int>(v);
  }
  std::string Word(size_t i, const std::string& fallback = "") const {
    return i < items_.size() ? items_[i] : fallback;
  }
  // The position of the word in the list (without regard to case), or the default.
  int Choice(size_t i, const char* const* words, int count, int fallback) const {
    if (i >= items_.size()) return fallback;
    for (int k = 0; k < count; ++k)
      if (SameName(items_[i], words[k])) return k;
    return fallback;
  }
  size_t Size() const { return items_.size(); }

 private:
  std::vector<std::string> items_;
};

void ReadDomain(const Tokens& t, Domain& d) {
  static const char* const kinds[] = {"sphere",   "plane",     "box",  "blob", "cylinder", "cone",
                                      "triangle", "rectangle", "disc", "line", "point"};
  d.kind = t.Choice(0, kinds, 11, 0);
  for (size_t i = 0; i < 9; ++i) d.values[i] = t.Num(i + 1) * SCALE;
}

// Stores the plain file's scrambled form beside it. Runs that share a data tree load at the same
// time: the copy is rewritten only when it differs, and then whole, through a file of this
// process's own renamed over it, so that no reader meets half a file.
void StoreScrambledCopy(const std::string& plainPath, const std::filesystem::path& scrambled) {
  std::ifstream in(plainPath, std::ios::binary);
  if (!in) return;
  std::vector<UByte> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > SCRAMBLED_MAX_BYTES) return;
  ScrambleBytes(bytes);
  {
    std::ifstream old(scrambled, std::ios::binary);
    if (old) {
      const std::vector<UByte> there((std::istreambuf_iterator<char>(old)),
                                     std::istreambuf_iterator<char>());
      if (there == bytes) return;
    }
  }
  std::filesystem::path temp = scrambled;
  temp += "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, scrambled, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

std::string Cut(const std::string& s, size_t chars) {
  return s.size() > chars ? s.substr(0, chars) : s;
}

}  // namespace

const char* EffectTableName(int id) {
  return id >= 0 && id < NAMED_EFFECTS ? kEffectNames[id] : nullptr;
}

bool Track::Add(float t, float a, float b, float c) {
  if (count >= TRACK_KEYS) return false;
  time[count] = t;
  value[count] = {a, b, c};
  ++count;
  return true;
}

float Track::At(float t, float empty, int component) const {
  if (count == 0) return empty;
  if (count < 2 || t <= time[0]) return value[0][component];
  if (t >= time[count - 1]) return value[count - 1][component];
  for (int k = 0; k + 1 < count; ++k) {
    if (t >= time[k] && t <= time[k + 1]) {
      const float span = time[k + 1] - time[k];
      if (!(span > 0.0f)) return value[k + 1][component];
      const float f = (t - time[k]) / span;
      return value[k][component] + (value[k + 1][component] - value[k][component]) * f;
    }
  }
  // Keys out of order: the last one read.
  return value[count - 1][component];
}

std::array<float, 3> Track::At3(float t) const {
  return {At(t, 0.0f, 0), At(t, 0.0f, 1), At(t, 0.0f, 2)};
}

ParticleParamNode::ParticleParamNode() = default;
ParticleParamNode::~ParticleParamNode() = default;

void ParticleDefinitions::Clear() {
  idTable_.clear();
  defs_.clear();
  textures_.clear();
  current_ = nullptr;
  currentTexture_ = nullptr;
  currentEmitter_ = nullptr;
}

ParticleTextureNode* ParticleDefinitions::Texture(const std::string& name) {
  const std::string cut = Cut(name, TEXTURE_NAME_CHARS);
  for (auto& t : textures_)
    if (SameName(t->name, cut.c_str())) return t.get();
  textures_.push_back(std::make_unique<ParticleTextureNode>());
  textures_.back()->name = cut;
  return textures_.back().get();
}

bool ParticleDefinitions::LoadFile(const std::string& plainPath) {
  Clear();
  std::filesystem::path scrambled = std::filesystem::path(plainPath).parent_path() / "OMQTRQ.bin";
  StoreScrambledCopy(plainPath, scrambled);
  if (LoadScrambledTextFile(scrambled.string().c_str()) == 0) return false;
  std::string text;
  std::vector<char> line(LINE_CHARS + 1);
  while (ReadScrambledLine(line.data(), static_cast<int>(line.size())) != 0) {
    text += line.data();
    text += '\n';
  }
  FreeScrambledText();
  LoadFromText(text);
  return true;
}

void ParticleDefinitions::LoadFromText(const std::string& text) {
  Clear();
  warnings_.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n' && j - i < LINE_CHARS) ++j;
    ParseLine(text.substr(i, j - i).c_str());
    i = j;
    if (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
  }
  Finish();
}

void ParticleDefinitions::ParseLine(const char* raw) {
  if (raw[0] == '#' || raw[0] == ';' || raw[0] == 0) return;
  std::string line(raw);
  const size_t eq = line.find('=');
  std::string key = Trim(line.substr(0, eq));
  const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  if (key.empty() || key[0] == '#' || key[0] == ';') return;
  float t = 0.0f;
  const size_t open = key.find('[');
  if (open != std::string::npos) {
    const size_t close = key.find(']', open);
    const std::string timeText = Trim(
        key.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    char* end = nullptr;
    const float v = std::strtof(timeText.c_str(), &end);
    if (end != timeText.c_str() && std::isfinite(v)) t = v;
    key = Trim(key.substr(0, open));
  }
  const Tokens v(value);
  auto is = [&key](const char* k) { return strcasecmp(key.c_str(), k) == 0; };

  if (is("definetexture")) {
    currentTexture_ = v.Size() > 0 ? Texture(v.Word(0)) : nullptr;
    current_ = nullptr;
    currentEmitter_ = nullptr;
    return;
  }
  if (is("texture.blendmode")) {
    static const char* const modes[] = {"NORMAL", "ADD"};
    if (currentTexture_ != nullptr) currentTexture_->blend = v.Choice(0, modes, 2, 0);
    return;
  }
  if (is("id") || is("defineparticle")) {
    currentTexture_ = nullptr;
    if (v.Size() > 0) {
      defs_.push_back(std::make_unique<ParticleParamNode>());
      current_ = defs_.back().get();
      current_->name = Cut(v.Word(0), NAME_CHARS);
      currentEmitter_ = nullptr;
    }
    return;
  }
  ParticleParamNode* d = current_;
  if (d == nullptr) return;
  ParticleEmitterParamNode* e = currentEmitter_;

  if (is("delay")) {
    d->delay = v.Num(0);
    d->delayVariation = v.Num(1);
  } else if (is("handled")) {
    d->handled = v.Int(0) != 0;
    if (d->handled) {
      d->lifespan = 1.0f;
      d->lifespanVariation = 0.0f;
    }
  } else if (is("lifespan")) {
    d->lifespan = v.Num(0, 1.0f);
    d->lifespanVariation = v.Num(1);
    d->handled = false;
  } else if (is("color")) {
    d->color.Add(t, v.Num(0), v.Num(1), v.Num(2));
  } else if (is("light")) {
    d->light.Add(t, v.Num(0), v.Num(1), v.Num(2));
  } else if (is("size")) {
    d->size.Add(t, v.Num(0) * SCALE);
  } else if (is("texture")) {
    if (v.Size() > 0) d->texture = Texture(v.Word(0));
  } else if (is("gravity")) {
    d->gravity.Add(t, v.Num(0));
  } else if (is("alpha")) {
    d->alpha.Add(t, v.Num(0));
  } else if (is("size.variation")) {
    d->sizeVariation = v.Num(0) * SCALE;
  } else if (is("size.chaoticvariation")) {
    d->chaosSize.Add(t, v.Num(0) * SCALE);
  } else if (is("poly.rotationrate")) {
    const bool first = d->rotationRate.count == 0;
    d->rotationRate.Add(t, v.Num(0) * kDegToRad);
    if (first && !d->rotationRateVariationSet && v.Size() > 1) {
      d->rotationRateVariation = v.Num(1) * kDegToRad;
      d->rotationRateVariationSet = true;
    }
  } else if (is("poly.rotationrate.variation")) {
    d->rotationRateVariation = v.Num(0) * kDegToRad;
    d->rotationRateVariationSet = true;
  } else if (is("poly.rotationrate.drag")) {
    d->rotationRateDrag = v.Num(0);
  } else if (is("poly.rotation.initialvariation")) {
    d->rotationInitialVariation = v.Num(0);
  } else if (is("drag")) {
    d->drag = v.Num(0);
  } else if (is("bounce")) {
    d->bounce = v.Num(0);
  } else if (is("addemitter")) {
    // Every emitter adds to each particle's data and work: a damaged file must not make a
    // particle of megabytes. The keys of an emitter beyond the limit are ignored.
    if (d->emitters.size() >= EMITTERS) {
      currentEmitter_ = nullptr;
      return;
    }
    d->emitters.emplace_back();
    currentEmitter_ = &d->emitters.back();
  } else if (is("emitter.activealtitude")) {
    if (e != nullptr) {
      e->altitudeMin = v.Num(0, -1e8f) * SCALE;
      e->altitudeMax = v.Num(1, 1e8f) * SCALE;
    }
  } else if (is("emitter.activerange")) {
    if (e != nullptr) {
      e->rangeMin = v.Num(0) * SCALE;
      e->rangeMax = v.Num(1) * SCALE;
    }
  } else if (is("emissionid") || is("emitter.id")) {
    if (e != nullptr) e->effectName = Cut(v.Word(0, "none"), NAME_CHARS);
  } else if (is("emissionmode") || is("emitter.mode")) {
    static const char* const modes[] = {
        "EMITONCE",          "ONCE",        "EMITPERSEC",        "PERSEC",
        "EMITONIMPACT",      "ONIMPACT",    "EMITONEARTHIMPACT", "EARTHIMPACT",
        "EMITONWATERIMPACT", "WATERIMPACT", "EMITWHILEACTIVE",   "WHILEACTIVEON"};
    if (e != nullptr) e->mode = v.Choice(0, modes, 12, 0) / 2;
  } else if (is("emissiondomain") || is("emitter.domain")) {
    if (e != nullptr) ReadDomain(v, e->domain);
  } else if (is("emissiontarget") || is("emitter.target")) {
    if (e != nullptr) ReadDomain(v, e->target);
  } else if (is("emissionrate") || is("emitter.rate")) {
    if (e != nullptr) e->rate.Add(t, v.Num(0), v.Num(1));
  } else if (is("emissionvelocity") || is("emitter.velocity")) {
    if (e != nullptr) {
      e->speed = v.Num(0) * SCALE;
      e->speedVariation = v.Num(1) * SCALE;
    }
  } else if (is("acceleration")) {
    d->acceleration.Add(t, v.Num(0, 1.0f) * SCALE);
  } else if (is("inheritvelocity")) {
    d->inheritVelocity = v.Num(0, 1.0f);
  } else if (is("initialVelocity")) {
    d->initialVelocity = v.Num(0, 1.0f) * SCALE;
    d->initialVelocityVariation = v.Num(1) * SCALE;
  } else if (is("drawtype")) {
    static const char* const types[] = {"none", "poly", "streak", "tree", "flat"};
    d->drawType = v.Choice(0, types, 5, DRAW_POLY);
    if (d->drawType == DRAW_POLY && d->streakAmount != 0.0f) d->drawType = DRAW_STREAK;
  } else if (is("sound.id")) {
    d->soundId = v.Int(0);
  } else if (is("sound.looped")) {
    d->soundLooped = v.Int(0) != 0;
  } else if (is("sound.volume")) {
    d->soundVolume.Add(t, v.Num(0, 1.0f));
  } else if (is("sound.pitch")) {
    d->soundPitch.Add(t, v.Num(0, 1.0f));
  } else if (is("sound.maxrange")) {
    d->soundMaxRange = v.Num(0, 10000.0f) * SCALE;
  } else if (is("groundfriction")) {
    d->groundFriction = v.Num(0);
  } else if (is("visibledistance")) {
    d->visibleDistance = v.Num(0, 10000.0f) * SCALE;
  } else if (is("dieonground")) {
    d->dieOnGround = v.Int(0) != 0;
  } else if (is("model")) {
    d->model = v.Int(0);
    d->model2 = v.Int(1);
  } else if (is("orientation")) {
    static const char* const kinds[] = {"none", "movement"};
    d->orientation = v.Choice(0, kinds, 2, 0);
  } else if (is("emitonerandomly")) {
    d->emitOneRandomly = v.Int(0) != 0;
  } else if (is("streak.amount")) {
    d->streakAmount = v.Num(0);
    d->streakBack = v.Num(1);
    if (d->streakAmount != 0.0f && d->drawType == DRAW_POLY) d->drawType = DRAW_STREAK;
  } else if (is("placeaboveground")) {
    d->placeAboveGround = v.Num(0) * SCALE;
  } else if (is("trail.emissionrate")) {
    d->trailRate = v.Num(0);
  } else if (is("trail.emissionratevariation")) {
    d->trailRateVariation = v.Num(0);
  } else if (is("trail.inheritvelocity")) {
    d->trailInheritVelocity = v.Num(0);
  } else if (is("trail.randomvelocity")) {
    d->trailRandomVelocity = v.Num(0) * SCALE;
  } else if (is("trail.dragfactor")) {
    d->trailDrag = v.Num(0);
  } else if (is("trail.lifespan")) {
    d->trailLifespan = v.Num(0);
  } else if (is("trail.initialsize")) {
    d->trailSize = v.Num(0) * SCALE;
  } else if (is("trail.initialsizevariation")) {
    d->trailSizeVariation = v.Num(0) * SCALE;
  } else if (is("trail.initialgrowthrate")) {
    d->trailGrowth = v.Num(0) * SCALE;
  } else if (is("trail.RotationRateVariation")) {
    d->trailSpin = v.Num(0) * kDegToRad;
  } else if (is("trail.type")) {
    static const char* const types[] = {"poly", "tape"};
    d->trailType = v.Choice(0, types, 2, TRAIL_POLY);
  } else if (is("trail.alpha")) {
    d->trailAlpha.Add(t, v.Num(0, 1.0f));
  } else if (is("trail.color")) {
    d->trailColor.Add(t, v.Num(0, 1.0f), v.Num(1, 1.0f), v.Num(2, 1.0f));
  } else if (is("trail.lit")) {
    d->trailLit.Add(t, v.Num(0), v.Num(1), v.Num(2));
  } else if (is("trail.activealtitude")) {
    d->trailAltitudeMin = v.Num(0, -1e8f) * SCALE;
    d->trailAltitudeMax = v.Num(1, 1e8f) * SCALE;
  } else if (is("run")) {
    if (d->runNames.size() < RUN_ENTRIES && v.Size() > 0)
      d->runNames.push_back(Cut(v.Word(0), NAME_CHARS));
  } else if (is("lod")) {
    ParticleLODNode lod;
    lod.name = Cut(v.Word(0, "noname"), NAME_CHARS);
    lod.distance = v.Num(1, 100000.0f) * SCALE;
    d->lods.push_back(lod);
  }
}

// Strongly connected parts of the run and lod links, walked without recursion and in linear
// time: a damaged file may chain thousands of definitions.
std::vector<bool> ParticleDefinitions::OnLoops() const {
  const size_t n = idTable_.size();
  std::vector<std::vector<size_t>> links(n);
  std::vector<bool> loop(n, false);
  for (size_t v = 0; v < n; ++v) {
    if (idTable_[v] == nullptr) continue;
    auto link = [&](int id) {
      if (!IsValidEffectId(id)) return;
      const size_t w = static_cast<size_t>(id);
      if (w == v) loop[v] = true;
      links[v].push_back(w);
    };
    for (int id : idTable_[v]->runIds) link(id);
    for (const auto& lod : idTable_[v]->lods) link(lod.id);
  }
  constexpr size_t kUnseen = SIZE_MAX;
  std::vector<size_t> index(n, kUnseen), low(n, 0);
  std::vector<bool> stacked(n, false);
  std::vector<size_t> stack;
  std::vector<std::pair<size_t, size_t>> walk;  // vertex, next link to follow
  size_t counter = 0;
  auto enter = [&](size_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    stacked[v] = true;
    walk.emplace_back(v, 0);
  };
  for (size_t root = 0; root < n; ++root) {
    if (idTable_[root] == nullptr || index[root] != kUnseen) continue;
    enter(root);
    while (!walk.empty()) {
      const size_t v = walk.back().first;
      if (walk.back().second < links[v].size()) {
        const size_t w = links[v][walk.back().second++];
        if (index[w] == kUnseen)
          enter(w);
        else if (stacked[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      if (low[v] == index[v]) {
        // The part rooted at v: a loop when it has more than one member.
        size_t first = stack.size();
        do --first;
        while (stack[first] != v);
        const bool several = stack.size() - first > 1;
        for (size_t k = first; k < stack.size(); ++k) {
          stacked[stack[k]] = false;
          if (several) loop[stack[k]] = true;
        }
        stack.resize(first);
      }
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[v]);
    }
  }
  return loop;
}

void ParticleDefinitions::Finish() {
  // Named ids first, then the rest in file order.
  std::vector<bool> named(defs_.size(), false);
  idTable_.assign(NAMED_EFFECTS, nullptr);
  for (int i = 0; i < NAMED_EFFECTS; ++i) {
    for (size_t k = 0; k < defs_.size(); ++k) {
      if (defs_[k]->id == -1 && SameName(defs_[k]->name, kEffectNames[i])) {
        defs_[k]->id = i;
        idTable_[i] = defs_[k].get();
        break;
      }
    }
  }
  for (auto& d : defs_) {
    if (d->id != -1) continue;
    d->id = static_cast<int>(idTable_.size());
    idTable_.push_back(d.get());
  }
  ParticleTextureNode* firstTexture = textures_.empty() ? nullptr : textures_.front().get();
  for (auto& d : defs_) {
    if (d->trailAlpha.count == 0) {
      d->trailAlpha.Add(0.0f, d->alpha.First());
      d->trailAlpha.Add(1.0f, 0.0f);
    }
    if (d->trailColor.count == 0) {
      const auto c = d->color.count > 0 ? d->color.value[0] : std::array<float, 3>{};
      d->trailColor.Add(0.0f, c[0], c[1], c[2]);
    }
    if (d->trailLit.count == 0) {
      const auto c = d->light.count > 0 ? d->light.value[0] : std::array<float, 3>{};
      d->trailLit.Add(0.0f, c[0], c[1], c[2]);
    }
    if (d->trailLifespan == 0.0f) d->trailLifespan = 1e-9f;
    if (d->texture == nullptr) d->texture = firstTexture;
  }
  for (auto& d : defs_) {
    for (auto& e : d->emitters) {
      e.effectId = GetEffectId(e.effectName);
      if (e.effectId == 0) e.rate.count = 0;
    }
    for (auto& lod : d->lods) lod.id = GetEffectId(lod.name);
    d->runIds.clear();
    for (const auto& n : d->runNames) d->runIds.push_back(GetEffectId(n));
  }
  // A definition that reaches itself through run or lod would recurse while its chain is built
  // and spawn for ever: it is refused.
  const std::vector<bool> onLoop = OnLoops();
  for (auto& d : defs_) {
    if (onLoop[static_cast<size_t>(d->id)]) {
      d->refused = true;
      warnings_.push_back("particle effect " + d->name + " runs itself; refused");
    }
  }
  for (auto& d : defs_) {
    if (d->refused) {
      idTable_[static_cast<size_t>(d->id)] = nullptr;
    }
  }
  for (auto& d : defs_)
    if (!d->refused) BuildComponents(*d, *this);
}

int ParticleDefinitions::GetEffectId(const std::string& name) const {
  for (size_t i = 0; i < idTable_.size(); ++i) {
    if (idTable_[i] != nullptr && SameName(idTable_[i]->name, name.c_str()))
      return static_cast<int>(i);
  }
  return 0;
}

bool ParticleDefinitions::IsValidEffectId(int id) const {
  return id >= 0 && static_cast<size_t>(id) < idTable_.size() && idTable_[id] != nullptr;
}

ParticleParamNode* ParticleDefinitions::ById(int id) const {
  return IsValidEffectId(id) ? idTable_[static_cast<size_t>(id)] : nullptr;
}

const char* ParticleDefinitions::GetEffectName(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= idTable_.size()) return "ERROR!";
  return idTable_[id] != nullptr ? idTable_[id]->name.c_str() : "";
}

}  // namespace particles
