#pragma once
// The sample static shape (204): a byte code whose marker triangle draws the model's sub-meshes,
// and a model part of five meshes: an opaque panel, an alpha-tested one, a translucent one, a
// second opaque panel and a fin that turns with the rudder byte (110). Its chain file joins the
// two still opaque panels at level 0.

#include <string>
#include <vector>

#include "core/types.h"

namespace mkdata {

constexpr int kSampleStaticShape = 204;

// The shape file of the sample static shape, or empty for any other number.
std::vector<UByte> StaticSampleShapeFile(int shape);
// The chain file of the sample static shape ("Preload/VBIBModelChains/204.txt").
std::string StaticSampleChainPath();
std::string StaticSampleChainText();

}  // namespace mkdata
