// The library's drawing state: fog and flat colours, the lighting tables, the shade mode and its
// limit, the render switches, the SetGlobal values, the diagnostics settings, and the slots that
// hand on to the static, model and formula-skin renderers (lib3d_hooks.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/debug_phrases.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace {

constexpr int kCounterPhrase = 42;  // "LockAndDoRedCross(%p); hCurrentRenderTarget..."

ULong Channel(ULong colour, int shift) {
  return (colour >> shift) & 0xFF;
}

// A ramp from a to b: entry i = a + (b - a) i / 256 per channel in 16.16 fixed point,
// truncated (so entry 0 is a and the last entry falls one step short of b).
void BuildRamp(ULong a, ULong b, ULong* table) {
  int32_t from[3];
  int32_t step[3];
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    from[c] = static_cast<int32_t>(Channel(a, shift)) * 65536;
    step[c] = (static_cast<int32_t>(Channel(b, shift)) - static_cast<int32_t>(Channel(a, shift))) *
              65536 / 256;
  }
  for (int i = 0; i < 256; ++i) {
    ULong entry = 0;
    for (int c = 0; c < 3; ++c) {
      entry |= static_cast<ULong>((from[c] + step[c] * i) >> 16) << (16 - 8 * c);
    }
    table[i] = entry;
  }
}

// The specular highlight: each channel of c times (i/255)^64, rounded.
void BuildSpecular(ULong c, ULong* table) {
  for (int i = 1; i < 255; ++i) {
    const double f = std::pow(i / 255.0, 64.0);
    ULong entry = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      entry |= static_cast<ULong>(std::lround(Channel(c, shift) * f)) << shift;
    }
    table[i] = entry;
  }
  table[0] = 0;
  table[255] = c & 0x00FFFFFF;
}

}  // namespace

SLong Lib3D::SetFogColour(const ULong* colour) {
  fogColour_ = *colour;
  return kOk;
}

SLong Lib3D::SetColour(const ULong* colour) {
  flatColour_ = (*colour & 0x00FFFFFF) | (ULong{globalAlpha_} << 24);
  return kOk;
}

void Lib3D::SetFlag(SLong value) {
  if (Renderer* renderer = TheRenderer()) renderer->SetFogEnabled(value != 0);
}

SLong Lib3D::ApplyFogRange() {
  Renderer* renderer = TheRenderer();
  return renderer != nullptr ? renderer->SetFogRange(fogStart_, fogEnd_) : kOk;
}

SLong Lib3D::SetLighting(ULong rampStart, ULong rampEnd, ULong base, ULong specular, float start,
                         float end) {
  ++stateCounter_;
  if (rampStart != rampStartColour_ || rampEnd != rampEndColour_) {
    BuildRamp(rampStart, rampEnd, lib3d::g_rampTable);
  }
  if (start != rampStart_ || end != rampEnd_) {
    rampOffset_ = -start;
    rampScale_ = 255.0f / (end - start);
  }
  if (specular != specularColour_) BuildSpecular(specular, lib3d::g_specularTable);
  rampStartColour_ = rampStart;
  rampEndColour_ = rampEnd;
  baseColour_ = base;
  specularColour_ = specular;
  rampStart_ = start;
  rampEnd_ = end;
  return kOk;
}

SLong Lib3D::SetShadeMode(SLong* mode) {
  if (*mode > shadeLimit_) *mode = shadeLimit_;
  if (*mode == shadeMode_) return kOk;
  ++stateCounter_;
  std::swap(shadeMode_, *mode);
  if (shadeMode_ == 7) {
    material_.flags |= Material::kSpecularShade;
  } else {
    material_.flags &= static_cast<UByte>(~Material::kSpecularShade);
  }
  return kOk;
}

void Lib3D::SwapMaxShade(SLong* limit) {
  std::swap(shadeLimit_, *limit);
}

SLong Lib3D::Invalidate(SLong, SLong, SLong) {
  ++stateCounter_;
  lightStale_ = true;
  return kOk;
}

SLong Lib3D::GetLightHeight(float* value) {
  // The world light vector is never set: it stays (0, 0, 0).
  *value = 0.0f;
  return kOk;
}

SLong Lib3D::SetRenderMode(const SLong* mode) {
  const SLong m = *mode;
  switch (m) {
    case 0:
    case 1:
    case 2:
      mipMode_ = std::max(m, mipModeFloor_);
      return kOk;
    case 3:
    case 4:
    case 5:
    case 6:
      textureQuality_ = std::max(m, textureQualityFloor_);
      return kOk;
    case 7:
    case 8:
      // The maximum is 8: polygons stay solid.
      solidMode_ = solidModeMax_ == 7 ? m : 8;
      return kOk;
    case 9:
      flags_ |= kClippingOff;
      return kOk;
    case 10:
      flags_ &= ~kClippingOff;
      return kOk;
    case 11:
      shadeMode_ = 1;
      polygonSpace_ = kScreenSpace;
      return kOk;
    case 12:
      polygonSpace_ = kThreeDSpace;
      return kOk;
    default:
      return kInvalidArg;
  }
}

SLong Lib3D::SetAnisotropy(const SLong* level) {
  static constexpr SLong kLevels[4] = {2, 4, 8, 16};
  anisotropy_ = *level >= 0 && *level < 4 ? kLevels[*level] : 0;
  return kOk;
}

SLong Lib3D::SetGlobal(const SLong* id, SLong* value) {
  lib3d::g_lastError = kOk;
  switch (*id) {
    case kGlobalAlpha: {
      const UByte old = globalAlpha_;
      globalAlpha_ = static_cast<UByte>(*value);
      *value = old;
      flatColour_ = (flatColour_ & 0x00FFFFFF) | (ULong{globalAlpha_} << 24);
      break;
    }
    case kGlobalScreenDepth:
      std::swap(screenDepthLayer_, *value);
      screenDepth_ = depthEpsilon_ * static_cast<float>(static_cast<ULong>(screenDepthLayer_));
      screenSortKey_ = static_cast<ULong>(screenDepthLayer_);
      break;
    case kGlobalDepthMode:
      std::swap(depthMode_, *value);
      break;
    case kGlobalSortBias:
      std::swap(sortBias_, *value);
      sortBiasF_ = -static_cast<float>(static_cast<ULong>(sortBias_));
      break;
    case kGlobalTextureQuality:
      std::swap(textureQuality_, *value);
      break;
    default:
      lib3d::g_lastError = kInvalidArg;
      return kInvalidArg;
  }
  return kOk;
}

SLong Lib3D::SetGlobalValue(SLong id, SLong value) {
  return SetGlobal(&id, &value);
}

SLong Lib3D::IncGlobal(const SLong* id) {
  lib3d::g_lastError = kOk;
  if (*id != kGlobalDepthMode) return kInvalidArg;
  // No bounds: depth modes outside 0..4 pick the neighbouring emitters.
  ++depthMode_;
  return kOk;
}

SLong Lib3D::DecGlobal(const SLong* id) {
  lib3d::g_lastError = kOk;
  if (*id != kGlobalDepthMode) return kInvalidArg;
  --depthMode_;
  return kOk;
}

SLong Lib3D::GetStats(SLong* stats) {
  for (int i = 0; i < 8; ++i) stats[i] = stats_[i];
  return kOk;
}

SLong Lib3D::GetStatsExtra(SLong* stats) {
  for (int i = 0; i < 8; ++i) stats[i] = stats_[8 + i];
  return kOk;
}

void Lib3D::SetShortEntry(UWord value, SLong index) {
  // The index is the caller's: outside the table nothing is written.
  if (index < 0 || index >= kShortEntries) return;
  shortTable_[index] = value;
}

UWord Lib3D::GetShortEntry(SLong index) {
  if (index < 0 || index >= kShortEntries) return 0;
  return shortTable_[index];
}

void Lib3D::PrintCounter() {
  if ((lib3d::g_diagnostics & lib3d::kDiagnoseCounter) == 0) return;
  // The library keeps no render-target instances: the current target's handle is always 0.
  const SLong handle = 0;
  DebugOutputPhrase(kCounterPhrase,
                    reinterpret_cast<void*>(static_cast<intptr_t>(targetCounters_[handle])),
                    static_cast<long>(handle));
}

void Lib3D::SetGlobalInt(SLong value) {
  globalInt_ = value;
}

void Lib3D::SetDebugParams(const Lib3DDebugParams& params) {
  lib3d::g_debugParams = params;
  lib3d::g_diagnostics = params.debugOutput;
  // The tile counter starts at the square of the tiles per side: a count from the settings whose
  // square does not fit the counter takes no tiled screenshots.
  constexpr SLong kMostScreenshotTiles = 46340;
  if (params.screenshotTiles > 0 && params.screenshotTiles <= kMostScreenshotTiles) {
    lib3d::g_screenshotTiles = params.screenshotTiles;
    lib3d::g_tileCounter = params.screenshotTiles * params.screenshotTiles;
  } else {
    // No tiled screenshots (the projection takes its usual path).
    lib3d::g_screenshotTiles = -1;
  }
}

// ---- handed on to the static, model and formula-skin renderers ----

UByte Lib3D::DrawStaticShape(SLong shape, SLong subMesh, SLong firstIndex, void* modelRecord,
                             SLong gunsightMode) {
  return GetLib3DHooks().drawStaticShape(*this, shape, subMesh, firstIndex, modelRecord,
                                         gunsightMode);
}

SLong Lib3D::SubMeshCount(SLong shape, const void* modelRecord) {
  return GetLib3DHooks().subMeshCount(shape, modelRecord);
}

bool Lib3D::SubMeshGoOn(SLong shape, SLong subMesh, const void* modelRecord) {
  return GetLib3DHooks().subMeshGoOn(shape, subMesh, modelRecord);
}

SLong Lib3D::StaticTest(SLong value) {
  return GetLib3DHooks().staticTest(value);
}

void Lib3D::DrawStaticObject(const void* block, void* record, SLong shape) {
  lib3d::g_forward.staticShapeValue = static_cast<float>(shape);
  lib3d::g_subSkinIndex = 254;
  lib3d::g_forward.staticDrawCount = 0;
  GetLib3DHooks().drawStaticObject(block, record);
}

void Lib3D::EndStaticObject(SLong, SLong) {
  lib3d::g_forward.staticObjectOpen = false;
  lib3d::g_forward.staticShapeValue = -1.0f;
}

void Lib3D::SetStaticCullClockwise(SLong value) {
  lib3d::g_forward.staticCullClockwise = value;
}

void Lib3D::EnableModelEffects(SLong value) {
  lib3d::g_forward.modelEffects = value;
}

void Lib3D::SetClockAnimation(SLong value) {
  lib3d::g_forward.clockAnimation = value;
}

void Lib3D::SetMultiSkinContext(const void* animData, SLong animSize, SLong shape) {
  lib3d::g_forward.skinAnimData = animData;
  lib3d::g_forward.skinAnimSize = animSize;
  lib3d::g_forward.skinShape = shape;
}

void Lib3D::StaticKey(SLong key) {
  GetLib3DHooks().staticKey(key);
}
