#pragma once
// The trail shapes of the trail kinds (shapes 1-12 and 14): each draws its trail with one
// dosmktrailno instruction whose operands choose the smoke atlas, the style and the far line;
// and the smoke atlas itself, image 0x50 (file 0x9750): 4 x 4 cells of 32 x 32 texels, soft
// grey puffs whose alpha falls off outwards.

#include <vector>

#include "core/types.h"
#include "sample_textures.h"

namespace mkdata {

constexpr UWord kSmokeAtlasImage = 0x50;
constexpr FileNum kSmokeAtlasFile = 0x9750;
constexpr int kSmokeAtlasSize = 128;
constexpr int kSmokeCell = 32;
// The atlas's smoke colour (its texels' RGB; the alpha makes the puff).
constexpr uint32_t kSmokeColour = 0xB8B8B0;

// The 27 operand bytes of a trail shape's dosmktrailno; empty for a number that is no trail
// shape.
std::vector<UByte> TrailOperands(int shape);
// The shape file of a trail shape; empty for any other number.
std::vector<UByte> TrailShapeFile(int shape);

const std::vector<SampleTexture>& TrailTextures();
// The picture of a trail texture; width 0 for a texture that is not one.
TexturePicture TrailPicture(const SampleTexture& texture);

}  // namespace mkdata
