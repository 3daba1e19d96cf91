/*
 * Builds the files of the particle effects in memory: the definition text, a scrambled copy of it
 * and the small round textures it names. SampleParticleFiles is the way in: it gets the text from
 * SampleParticleText, scrambles a second copy and has Puff draw and encode each picture. Text and
 * pictures are tied together only by the texture names, so a renamed texture has to change in both
 * places. Nothing is written to disk here; the caller receives paths and bytes.
 */
#include "sample_particles.h"

#include <algorithm>
#include <cmath>

#include "core/scrambled_text.h"
#include "render/image_files.h"

namespace mkdata {

namespace {

// A round puff of `side` texels in one colour whose alpha falls off from the centre.
std::vector<uint8_t> Puff(uint32_t side, uint32_t rgb, float hardness, std::string& error) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, side, side);
  std::vector<uint32_t> argb(static_cast<size_t>(side) * side);
  // The centre in texel steps, 15.5 for a side of 32. Distances are divided by it, so side must be
  // at least 2.
  const float c = static_cast<float>(side - 1) * 0.5f;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const float dx = (static_cast<float>(x) - c) / c, dy = (static_cast<float>(y) - c) / c;
      // The corners lie further out than 1, and capping them there gives them alpha 0 like the
      // rim.
      const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      // A hardness above 1 gives a solid core before the fall-off: 2 stays opaque out to half the
      // radius, 6 out to about 0.83. Below 1 the puff is nowhere opaque: 0.8 keeps the alpha under
      // 204 of 255.
      const float a = std::clamp((1.0f - d) * hardness, 0.0f, 1.0f);
      // Alpha goes in the top byte, rounded to the nearest step. Clear texels carry the colour
      // too, so the shape comes from alpha alone.
      argb[static_cast<size_t>(y) * side + x] =
          static_cast<uint32_t>(a * 255.0f + 0.5f) << 24 | (rgb & 0x00FFFFFFu);
    }
  // An empty result is how the caller learns of a failure; the reason goes into error.
  if (!render::ArgbToLevel(image, 0, 0, argb)) {
    error = "the particle textures: cannot store a picture";
    return {};
  }
  return render::WriteDds(image, &error);
}

// A trail definition: a stream of puffs behind the emitter that its owner keeps and moves.
std::string Trail(const char* name, const char* texture, float size, float alpha, float life,
                  const char* colour) {
  // One size serves as both the first size and the growth rate, so a larger trail also spreads
  // faster. std::to_string writes floats with six decimals, 0.6 as 0.600000. The closing blank
  // line sets the block apart from the next.
  return std::string("defineparticle = ") + name +
         "\nhandled = 1\ndrawtype = none\ntexture = " + texture + "\ncolor = " + colour +
         "\nalpha = " + std::to_string(alpha) +
         "\ntrail.emissionrate = 20\ntrail.lifespan = " + std::to_string(life) +
         "\ntrail.initialsize = " + std::to_string(size) +
         "\ntrail.initialgrowthrate = " + std::to_string(size) +
         "\ntrail.dragfactor = 0.5\ntrail.randomvelocity = 2\n\n";
}

}  // namespace

// The blocks refer to each other by name: the emitter in $Explosion names $Debris and $SmokeTrail,
// and the one in $Fire names $SmokePuff. A name must be spelled the same where it is defined and
// where it is used. The textures are listed first, each followed by its blend mode where one is
// given.
std::string SampleParticleText() {
  std::string t =
      "# Particle effects of the sample tree. Distances in feet, times in seconds.\n"
      "\n"
      "definetexture = Explosion.dds\n"
      "texture.blendmode = ADD\n"
      "definetexture = Smoke.dds\n"
      "texture.blendmode = NORMAL\n"
      "definetexture = Fire.dds\n"
      "texture.blendmode = ADD\n"
      "definetexture = Spark.dds\n"
      "texture.blendmode = ADD\n"
      "definetexture = SubCloud.dds\n"
      "\n"
      "defineparticle = $Explosion\n"
      "texture = Explosion.dds\n"
      "lifespan = 1.2, 0.2\n"
      "size[0] = 4\n"
      "size[1] = 20\n"
      "color = 1, 0.8, 0.5\n"
      "alpha[0] = 1\n"
      "alpha[1] = 0\n"
      "poly.rotationrate = 30, 20\n"
      "sound.id = 1\n"
      "sound.volume = 1\n"
      "addemitter\n"
      "emitter.id = $Debris\n"
      "emitter.mode = ONCE\n"
      "emitter.rate[0] = 8, 2\n"
      "emitter.domain = box, 0, 0, 0, 2, 2, 2\n"
      "emitter.target = box, 0, 0, -1, 1, 1, 1\n"
      "emitter.velocity = 60, 20\n"
      "run = $SmokeTrail\n"
      "\n"
      "defineparticle = $Debris\n"
      "texture = Spark.dds\n"
      "lifespan = 3, 1\n"
      "size = 0.5\n"
      "color = 1, 0.9, 0.6\n"
      "alpha = 1\n"
      "gravity = 1\n"
      "drag = 0.3\n"
      "inheritvelocity = 1\n"
      "bounce = 0.3\n"
      "groundfriction = 0.5\n"
      "dieonground = 1\n"
      "streak.amount = 0.02, 0.5\n"
      "\n"
      "defineparticle = $Fire\n"
      "texture = Fire.dds\n"
      "lifespan = 4\n"
      "size = 3\n"
      "color = 1, 0.6, 0.2\n"
      "alpha[0] = 0.9\n"
      "alpha[1] = 0\n"
      "addemitter\n"
      "emitter.id = $SmokePuff\n"
      "emitter.mode = PERSEC\n"
      "emitter.rate = 6, 2\n"
      "emitter.target = box, 0, 0, -1, 0.2, 0.2, 0\n"
      "emitter.velocity = 10, 3\n"
      "\n"
      "defineparticle = $SmokePuff\n"
      "texture = Smoke.dds\n"
      "lifespan = 5, 1\n"
      "size[0] = 3\n"
      "size[1] = 15\n"
      "color = 0.4, 0.4, 0.4\n"
      "alpha[0] = 0.6\n"
      "alpha[1] = 0\n"
      "inheritvelocity = 1\n"
      "drag = 0.5\n"
      "gravity = -0.05\n"
      "poly.rotationrate = 10, 20\n"
      "\n"
      "defineparticle = $Flak\n"
      "texture = Smoke.dds\n"
      "lifespan = 6, 1\n"
      "size[0] = 6\n"
      "size[0.1] = 14\n"
      "size[1] = 20\n"
      "color = 0.1, 0.1, 0.1\n"
      "alpha[0] = 0.9\n"
      "alpha[1] = 0\n"
      "poly.rotation.initialvariation = 3.14\n"
      "sound.id = 2\n"
      "sound.volume = 1\n"
      "\n"
      "defineparticle = $SmokeTrail\n"
      "texture = Smoke.dds\n"
      "lifespan = 2\n"
      "drawtype = none\n"
      "color = 0.3, 0.3, 0.3\n"
      "alpha = 0.5\n"
      "initialVelocity = 40\n"
      "gravity = 1\n"
      "trail.emissionrate = 15\n"
      "trail.lifespan = 3\n"
      "trail.initialsize = 2\n"
      "trail.initialgrowthrate = 3\n"
      "trail.type = poly\n"
      "\n";
  // After the texture come size, alpha, life in seconds and colour. The lives run from half a
  // second for $TrailVapour to 8 seconds for $TrailContrail. All of these share Smoke.dds, so
  // their looks differ only by these numbers.
  t += Trail("$TrailContrail", "Smoke.dds", 3, 0.6f, 8, "1, 1, 1");
  t += Trail("$TrailFunnel", "Smoke.dds", 4, 0.5f, 6, "0.2, 0.2, 0.2");
  t += Trail("$TrailIntFuel", "Smoke.dds", 1, 0.4f, 1, "0.8, 0.8, 0.9");
  t += Trail("$TrailVapour", "Smoke.dds", 0.5f, 0.5f, 0.5f, "1, 1, 1");
  t += Trail("$TrailFuel", "Smoke.dds", 1, 0.5f, 2, "0.9, 0.9, 1");
  t += Trail("$TrailDust", "Smoke.dds", 4, 0.4f, 3, "0.6, 0.5, 0.4");
  t += Trail("$TrailMuddy", "Smoke.dds", 3, 0.4f, 2, "0.4, 0.3, 0.2");
  t += Trail("$TrailTail", "Smoke.dds", 2, 0.5f, 3, "0.3, 0.3, 0.3");
  // Five clouds, each larger and denser than the one before: number 0 has size 20 and a middle
  // alpha of 0.1, number 4 has size 60 and 0.3. Alpha is 0 at both ends of the life, so a cloud
  // fades in and out instead of popping.
  for (int i = 0; i < 5; ++i) {
    t += "defineparticle = $WEATHER_CLOUD_" + std::to_string(i) +
         "\ntexture = SubCloud.dds\nlifespan = 2\nsize = " + std::to_string(20 + 10 * i) +
         "\ncolor = 1, 1, 1\nalpha[0] = 0\nalpha[0.5] = " + std::to_string(0.1 + 0.05 * i) +
         "\nalpha[1] = 0\n\n";
  }
  return t;
}

// Replaces whatever out held. On a false return out still holds the two text files and the
// pictures finished before the failure, so the list is complete only when the result is true.
bool SampleParticleFiles(std::vector<SampleParticleFile>& out, std::string& error) {
  out.clear();
  const std::string text = SampleParticleText();
  out.push_back({"particlesystem.ini", std::vector<uint8_t>(text.begin(), text.end()), false});
  // The scrambled copy the loader reads, as the loader would store it.
  std::vector<UByte> scrambled(text.begin(), text.end());
  // Works in place, which is why it gets a copy of its own; the plain text stored above stays
  // readable.
  ScrambleBytes(scrambled);
  out.push_back({"OMQTRQ.bin", std::move(scrambled), false});
  // Apart from the folder, each path has to match a definetexture name in the text. The hardness
  // sets the look: a spark at 6 is nearly a solid dot, smoke at 1 fades evenly from the middle.
  const struct {
    const char* path;
    uint32_t rgb;
    float hardness;
  } pictures[] = {
      {"TextureMap/Explosion.dds", 0xFFD090, 1.5f}, {"TextureMap/Smoke.dds", 0xA0A0A0, 1.0f},
      {"TextureMap/Fire.dds", 0xFFE040, 2.0f},      {"TextureMap/Spark.dds", 0xFFFFFF, 6.0f},
      {"TextureMap/SubCloud.dds", 0xFFFFFF, 0.8f},
  };
  for (const auto& p : pictures) {
    std::vector<uint8_t> bytes = Puff(32, p.rgb, p.hardness, error);
    // Puff reports failure by returning no bytes. Stopping at the first one keeps its message in
    // error from being overwritten by a later picture.
    if (bytes.empty()) return false;
    out.push_back({p.path, std::move(bytes), true});
  }
  return true;
}

}  // namespace mkdata
