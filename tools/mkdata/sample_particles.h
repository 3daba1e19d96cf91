#pragma once
// The sample tree's particle effects:
//
//   particlesystem.ini        the definitions: explosions, smoke trail, fire, flak, debris, the
//                             aircraft and vehicle trails and the cloud wisps
//   OMQTRQ.bin                its scrambled copy, which the loader reads
//   TextureMap/Explosion.dds  a soft orange-white puff
//   TextureMap/Smoke.dds      a soft grey puff
//   TextureMap/Fire.dds       a hot yellow core
//   TextureMap/Spark.dds      a small hard white dot
//   TextureMap/SubCloud.dds   the in-cloud wisp: white, soft edged

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct SampleParticleFile {
  std::string path;  // relative to the tree, '/' separators
  std::vector<uint8_t> bytes;
  bool texture = false;
};

// The definitions file's text.
std::string SampleParticleText();
// The text and the textures; false (and the reason) when a writer refused.
bool SampleParticleFiles(std::vector<SampleParticleFile>& out, std::string& error);

}  // namespace mkdata
