#pragma once
// The sample tree's lights and glows: the aircraft shapes with three navigation lights (a light
// table of lightdatano rows and a dolightno for each), the lens-flare sprites (shapes 317-321),
// a windsock standing at Northfold ("ObjectAdds/windsock.txt") and their textures: the lights'
// cells, the flare glow and the flame cells that the smoke trails' flame painter draws (image
// 33348).

#include <string>
#include <vector>

#include "core/types.h"
#include "sample_textures.h"
#include "world/item.h"

namespace mkdata {

// The navigation lights' image: 16 x 16 cells, unlit and lit side by side, in rows of red
// (port), green (starboard) and white (tail), and a fourth row left dark.
constexpr FileNum FIL_NAV_LIGHTS = 0x9840;
constexpr UWord kNavLightImage = 0x0240;
constexpr int kNavLightCell = 16;
constexpr int kNavLightSize = 24;
// The flares' glow.
constexpr FileNum FIL_FLARE = 0x9841;
constexpr UWord kFlareImage = 0x0241;
constexpr ShapeNum kFirstFlareShape = 317;
constexpr ShapeNum kLastFlareShape = 321;
// The flame cells: 16 cells of 64 x 64 texels, four to a row, in the 16-bit folder (its normal
// twin holds the same picture).
constexpr FileNum FIL_FLAME = 0x9B44;
constexpr FileNum FIL_FLAME_NORMAL = 0x9844;
constexpr UWord kFlameImage = 33348;
// The windsock's shape and where it stands: beside Northfold's runway start.
constexpr ShapeNum kWindsockShape = 330;
constexpr SLong kWindsockEast = 6000;

// The file of an aircraft shape with its navigation lights, of a flare shape or of the
// windsock; empty for any other number.
std::vector<UByte> LightShapeFile(ShapeNum shape);
// The windsock's object-add file.
std::string WindsockObjectAddsPath();
std::string WindsockObjectAddsText();
// The textures of the lights, the flares and the flame, and their pictures (width 0 for a
// texture that is not one of them).
const std::vector<SampleTexture>& LightTextures();
TexturePicture LightPicture(const SampleTexture& texture);

}  // namespace mkdata
