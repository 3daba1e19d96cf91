#pragma once
// The sample tree's effect files and their textures:
//
//   Effects/Gunsight.fx   the reflector sight: the model's matrix, the four gunsight values and
//                         its reticle texture, drawn in the gunsight pass
//   Effects/Gunsight.dds  the reticle: a ring and a cross on transparent black (A8R8G8B8)
//   Effects/Canopy.fx     glass: the world-view matrix, the eye and the sun, a tint to tweak and
//                         the engine's environment cube
//   Effects/Canopy.dds    the glass streaks (A8R8G8B8)

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct SampleEffectFile {
  std::string path;  // relative to the tree, '/' separators
  std::vector<uint8_t> bytes;
};

// Every effect file and texture, effects first; false (and the reason) when a writer refused.
bool SampleEffectFiles(std::vector<SampleEffectFile>& out, std::string& error);

// The game path of each effect ("Effects\Gunsight.fx").
inline constexpr const char* kSampleGunsightEffect = "Effects\\Gunsight.fx";
inline constexpr const char* kSampleCanopyEffect = "Effects\\Canopy.fx";

}  // namespace mkdata
