/*
 * Draws the sea as a small grid that stays centred on the camera, in a base pass and then a
 * textured pass. Init must succeed first: it compiles the effect, fills the index buffer once,
 * picks the Fresnel picture and turns a noise height map into the normal map. UpdateGrid then
 * writes the vertices for the current camera, and DrawBase and Draw both render that same buffer
 * through SetParameters and DrawPass. The free functions above the class methods hold the
 * arithmetic and file choice and touch no device. Release undoes Init, and Init calls it first, so
 * a second Init starts from nothing.
 */
#include "landscape/water.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_reporter.h"
#include "landscape/cloud_noise.h"
#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/effect.h"
#include "platform/os/file.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/texture_loading.h"

namespace weather {

namespace {

constexpr const char* kWaterSource = "WeatherClass.cpp";

// Callers pass __LINE__, so the report points at the failing device call and not at this helper.
void Check(gfx::HRESULT result, int line) {
  if (gfx::Failed(result)) {
    _Error.SetErrorLocation(kWaterSource, line)
        .FatalError("Water device call failed (%d)", static_cast<int>(result));
  }
}

struct V3 {
  float x, y, z;
};

// A vector of length zero has no direction, so it becomes straight up instead of dividing by zero.
V3 Normalise(V3 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (l <= 0.0f) return {0.0f, 1.0f, 0.0f};
  return {v.x / l, v.y / l, v.z / l};
}

// Maps -1..1 onto a byte: -1 gives 0, 0 gives 127 (127.99 cut off) and 1 gives 255. The clamp
// matters because the caller shifts the result into a packed word, where a larger value would
// spill into the next channel.
uint32_t PackComponent(float n) {
  return static_cast<uint32_t>(std::clamp(n * 127.99f + 127.99f, 0.0f, 255.0f));
}

// The length is checked before the buffer grows, so an oversized file costs no memory. An empty
// file or a short read counts as failure, and after a short read the buffer keeps its new size, so
// its contents mean something only when this returns true.
bool ReadWhole(const std::string& name, std::vector<uint8_t>& bytes) {
  platform::os::File file = platform::os::File::OpenForRead(name);
  if (!file.IsOpen()) return false;
  const int64_t length = file.Length();
  if (length <= 0 || length > kMaxFresnelBytes) return false;
  bytes.resize(static_cast<size_t>(length));
  return file.ReadAt(bytes.data(), bytes.size(), 0) == length;
}

}  // namespace

// The bounds are 08:00, 12:00 and 17:00 in seconds, each belonging to the later part: 28799 is
// still dawn, 28800 is morning. The hours after midnight count as dawn.
const char* FresnelTimePart(SLong secondsOfDay) {
  if (secondsOfDay < 28800) return "_Dawn_";
  if (secondsOfDay < 43200) return "_Morning_";
  if (secondsOfDay < 61200) return "_Afternoon_";
  return "_Dusk_";
}

// For 30000 seconds and the level "Fair" this gives "Weather/Fresnel_Morning_Fair.bmp". A null
// level name adds nothing, and at most 256 characters of it are taken.
std::string FresnelFileName(SLong secondsOfDay, const char* levelName) {
  std::string name = "Weather/Fresnel";
  name += FresnelTimePart(secondsOfDay);
  if (levelName != nullptr) name.append(levelName, strnlen(levelName, 256));
  name += ".bmp";
  return name;
}

// Decodes the whole picture just to learn whether it can be read; the pixels are dropped, and the
// texture is later created from the same file bytes.
bool FresnelPictureUsable(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size > static_cast<size_t>(kMaxFresnelBytes)) return false;
  const render::ImageResult image = render::DecodeBmp(bytes, size);
  return image.ok() && image.image.width > 0 && image.image.height > 0 &&
         image.image.width <= 4096 && image.image.height <= 4096;
}

// The returned name is the fallback's even when that cannot be read either, so a caller learns of
// failure from the empty bytes, not from the name.
std::string ChooseFresnelFile(SLong secondsOfDay, const char* levelName,
                              std::vector<uint8_t>* bytes) {
  // A file that does not read as a picture counts as missing.
  std::vector<uint8_t> read;
  std::string name = FresnelFileName(secondsOfDay, levelName);
  if (!ReadWhole(name, read) || !FresnelPictureUsable(read.data(), read.size())) {
    name = kFresnelFallback;
    // Clearing is needed because a failed read or an undecodable picture can leave data in the
    // buffer, which Init would take for a usable file.
    if (!ReadWhole(name, read) || !FresnelPictureUsable(read.data(), read.size())) read.clear();
  }
  if (bytes != nullptr) *bytes = std::move(read);
  return name;
}

// Positions are relative to the camera, with row 0 at the largest z and column 0 at the smallest
// x. For a horizon of 7000 the step is 7000 / 7 = 1000, so the corners run from (-3500, 3500) to
// (3500, -3500).
void WaterGridVertices(float horizon, float cameraX, float cameraZ,
                       WaterVertex out[kWaterVertices]) {
  const float half = horizon / 2.0f;
  const float square = horizon / static_cast<float>(kWaterGridSide - 1);
  for (int i = 0; i < kWaterGridSide; ++i) {
    for (int j = 0; j < kWaterGridSide; ++j) {
      WaterVertex& v = out[i * kWaterGridSide + j];
      v.x = -half + static_cast<float>(j) * square;
      v.y = 0.0f;
      v.z = half - static_cast<float>(i) * square;
      // Twice per landscape cell, fixed to the world while the grid follows the camera.
      v.u = (v.x + cameraX) / kWaterTexelRepeat * 2.0f;
      v.v = (v.z + cameraZ) / kWaterTexelRepeat * 2.0f;
    }
  }
}

// Splits each of the 7 x 7 squares into two triangles that share a diagonal and have the same
// winding. The first square gives 0, 1, 8 and 8, 1, 9. The numbering relies on the row-by-row
// order of WaterGridVertices.
void WaterGridIndices(uint32_t out[kWaterIndices]) {
  constexpr uint32_t n = kWaterGridSide;
  int k = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    for (uint32_t j = 0; j + 1 < n; ++j) {
      out[k++] = j + n * i;
      out[k++] = j + 1 + n * i;
      out[k++] = j + n * (i + 1);
      out[k++] = j + n * (i + 1);
      out[k++] = j + 1 + n * i;
      out[k++] = j + 1 + n * (i + 1);
    }
  }
}

WaterFog WaterFogValues(float farDistance, float fogStartMult, float fogEndMult) {
  WaterFog f;
  f.start = fogStartMult * farDistance;
  const float range = fogEndMult * farDistance - f.start;
  // The reciprocal saves the shader a division. With a far distance of 1000 and multipliers 0.5
  // and 1.0, the start is 500 and the reciprocal 0.002; equal multipliers give 0 rather than
  // infinity.
  f.reciprocalRange = range != 0.0f ? 1.0f / range : 0.0f;
  return f;
}

std::vector<float> WaterHeightMap(uint32_t waterSeed) {
  const NoiseLattice lattice(waterSeed);
  std::vector<float> h(static_cast<size_t>(kWaterMapSize) * kWaterMapSize);
  for (int r = 0; r < kWaterMapSize; ++r) {
    for (int c = 0; c < kWaterMapSize; ++c) {
      float sum = 1.0f;
      for (int k = 0; k < kWaterOctaves; ++k) {
        // The sample spacing halves with each octave, f = 16, 8, 4, 2, 1, while the weight falls
        // from 1 to 1/16, so broad waves dominate and fine ones add detail.
        const float f = static_cast<float>(1 << (kWaterOctaves - 1 - k));
        sum += lattice.Noise(static_cast<float>(c) / f, static_cast<float>(r) / f) /
               static_cast<float>(1 << k);
      }
      h[static_cast<size_t>(r) * kWaterMapSize + c] = sum;
    }
  }
  return h;
}

std::vector<uint32_t> WaterNormalMap(const std::vector<float>& heights) {
  constexpr int n = kWaterMapSize;
  // The fill is also the answer for a height map of the wrong size: every channel in the middle,
  // fully opaque.
  std::vector<uint32_t> out(static_cast<size_t>(n) * n, 0xFF7F7F7Fu);
  if (heights.size() != out.size()) return out;
  // Masking wraps the indexes round, so column -1 reads column 511 and the normals match where the
  // texture repeats. It works only while the map size is a power of two.
  auto H = [&](int r, int c) {
    return heights[static_cast<size_t>(r & (n - 1)) * n + (c & (n - 1))];
  };
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // Both tangents span two texels, from one neighbour to the other, hence the fixed 2. It also
      // keeps them from ever being zero.
      const V3 a = Normalise({-2.0f, H(r, c - 1) - H(r, c + 1), 0.0f});
      const V3 b = Normalise({0.0f, H(r - 1, c) - H(r + 1, c), -2.0f});
      // The order b x a makes y point up; swapping the two would turn every normal over. Level
      // water gives (0, 1, 0), packed as 0xFF7FFF7F.
      const V3 nn =
          Normalise({b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x});
      out[static_cast<size_t>(r) * n + c] = 0xFF000000u | (PackComponent(nn.x) << 16) |
                                            (PackComponent(nn.y) << 8) | PackComponent(nn.z);
    }
  }
  return out;
}

bool WaterSurface::Init(gfx::Device* device, uint32_t waterSeed, SLong secondsOfDay,
                        const char* levelName) {
  Release();
  device_ = device;
  gfx::Blob* errors = nullptr;
  gfx::Effect* fx = nullptr;
  const gfx::HRESULT made = gfx::D3DXCreateEffectFromFileA(device, kWaterEffectFile, nullptr,
                                                           nullptr, 0, nullptr, &fx, &errors);
  // A null effect counts as failure even when the call reports success, since Ready() and the draw
  // methods go by the pointer alone.
  if (gfx::Failed(made) || fx == nullptr) {
    std::string text = "unknown error";
    if (errors != nullptr && errors->GetBufferSize() > 0) {
      const char* bytes = static_cast<const char*>(errors->GetBufferPointer());
      // The length is bounded by the blob's size, so the copy ends there even if the text has no
      // terminator.
      text.assign(bytes, strnlen(bytes, errors->GetBufferSize()));
    }
    if (errors != nullptr) errors->Release();
    if (fx != nullptr) fx->Release();
    platform::ui::ShowMessageBox(text, "Fx Compile Error in WeatherClass::InitWater");
    return false;
  }
  if (errors != nullptr) errors->Release();
  effect_ = fx;
  // Without a device only the effect is kept: Ready() is true, but the update and draw methods
  // return early because there is no vertex buffer.
  if (device_ == nullptr) return true;

  // The offsets must follow WaterVertex: three floats of position take bytes 0 to 11, then u and v
  // start at 12.
  const gfx::D3DVERTEXELEMENT9 elements[] = {
      {0, 0, gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLMETHOD_DEFAULT, gfx::D3DDECLUSAGE_POSITION, 0},
      {0, 12, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLMETHOD_DEFAULT, gfx::D3DDECLUSAGE_TEXCOORD, 0},
      gfx::D3DDECL_END};
  Check(device_->CreateVertexDeclaration(elements, &declaration_), __LINE__);
  // Dynamic, because UpdateGrid locks it with the discard flag, which Direct3D 9 allows only on
  // dynamic buffers. Default-pool objects must also be released before a device reset.
  Check(device_->CreateVertexBuffer(sizeof(WaterVertex) * kWaterVertices,
                                    gfx::D3DUSAGE_DYNAMIC | gfx::D3DUSAGE_WRITEONLY, 0,
                                    gfx::D3DPOOL_DEFAULT, &vertices_),
        __LINE__);
  Check(device_->CreateIndexBuffer(sizeof(uint32_t) * kWaterIndices, gfx::D3DUSAGE_WRITEONLY,
                                   gfx::D3DFMT_INDEX32, gfx::D3DPOOL_DEFAULT, &indices_),
        __LINE__);
  if (indices_ != nullptr) {
    void* bits = nullptr;
    Check(indices_->Lock(0, 0, &bits, 0), __LINE__);
    if (bits != nullptr) WaterGridIndices(static_cast<uint32_t*>(bits));
    Check(indices_->Unlock(), __LINE__);
  }

  std::vector<uint8_t> bytes;
  fresnelFile_ = ChooseFresnelFile(secondsOfDay, levelName, &bytes);
  // With no readable picture the texture stays null and set-up goes on.
  if (!bytes.empty()) {
    render::CreateTextureFromFileInMemory(device_, bytes.data(), bytes.size(), &fresnel_,
                                          fresnelFile_.c_str());
  }

  const std::vector<uint32_t> normals = WaterNormalMap(WaterHeightMap(waterSeed));
  Check(device_->CreateTexture(kWaterMapSize, kWaterMapSize, 0, gfx::D3DUSAGE_AUTOGENMIPMAP,
                               gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_DEFAULT, &normalMap_),
        __LINE__);
  if (normalMap_ != nullptr) {
    gfx::D3DLOCKED_RECT locked{};
    Check(normalMap_->LockRect(0, &locked, nullptr, 0), __LINE__);
    if (locked.pBits != nullptr) {
      for (int r = 0; r < kWaterMapSize; ++r) {
        // Copied row by row because the pitch may be larger than the 2048 bytes of a row.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(r) * locked.Pitch,
                    normals.data() + static_cast<size_t>(r) * kWaterMapSize, kWaterMapSize * 4);
      }
    }
    Check(normalMap_->UnlockRect(0), __LINE__);
  }
  return true;
}

void WaterSurface::UpdateGrid(float horizon, float cameraX, float cameraZ) {
  if (vertices_ == nullptr) return;
  void* bits = nullptr;
  // Discard throws the old contents away, so all 64 vertices have to be written on each call.
  Check(vertices_->Lock(0, 0, &bits, gfx::D3DLOCK_DISCARD), __LINE__);
  if (bits != nullptr) {
    WaterVertex grid[kWaterVertices];
    WaterGridVertices(horizon, cameraX, cameraZ, grid);
    std::memcpy(bits, grid, sizeof grid);
  }
  Check(vertices_->Unlock(), __LINE__);
}

void WaterSurface::SetParameters(const WaterFrame& f, bool textured) {
  gfx::Effect* e = effect_;
  Check(e->SetMatrix(e->GetParameterByName(nullptr, "mView"), &f.view), __LINE__);
  Check(e->SetMatrix(e->GetParameterByName(nullptr, "mViewProj"), &f.viewProjection), __LINE__);
  // The eye has only a height, as the grid already has the camera at x = 0, z = 0.
  const gfx::D3DXVECTOR4 eye{0.0f, f.cameraHeight, 0.0f, 1.0f};
  Check(e->SetVector(e->GetParameterByName(nullptr, "ViewPos"), &eye), __LINE__);
  const gfx::D3DXVECTOR4 colour{f.colour[0], f.colour[1], f.colour[2], 0.0f};
  Check(e->SetVector(e->GetParameterByName(nullptr, "WaterCol"), &colour), __LINE__);
  Check(e->SetFloat(e->GetParameterByName(nullptr, "FogStart"), f.fog.start), __LINE__);
  Check(e->SetFloat(e->GetParameterByName(nullptr, "RFogRange"), f.fog.reciprocalRange), __LINE__);
  // The base pass stops here, so it runs without the maps. The environment texture belongs to the
  // caller and is not released by this class.
  if (!textured) return;
  Check(e->SetTexture(e->GetParameterByName(nullptr, "NormalMap"), normalMap_), __LINE__);
  Check(e->SetTexture(e->GetParameterByName(nullptr, "FresnelMap"), fresnel_), __LINE__);
  Check(e->SetTexture(e->GetParameterByName(nullptr, "EnvMap"), f.environment), __LINE__);
}

// Parameters must be set before this is called, since BeginPass is what hands them to the device.
void WaterSurface::DrawPass(const char* technique) {
  Check(effect_->SetTechnique(effect_->GetTechniqueByName(technique)), __LINE__);
  Check(device_->SetVertexDeclaration(declaration_), __LINE__);
  Check(device_->SetStreamSource(0, vertices_, 0, sizeof(WaterVertex)), __LINE__);
  Check(device_->SetIndices(indices_), __LINE__);
  gfx::UINT passes = 0;
  Check(effect_->Begin(&passes, 0), __LINE__);
  for (gfx::UINT p = 0; p < passes; ++p) {
    Check(effect_->BeginPass(p), __LINE__);
    Check(device_->DrawIndexedPrimitive(gfx::D3DPT_TRIANGLELIST, 0, 0, kWaterVertices, 0,
                                        kWaterIndices / 3),
          __LINE__);
    Check(effect_->EndPass(), __LINE__);
  }
  Check(effect_->End(), __LINE__);
}

void WaterSurface::DrawBase(const WaterFrame& f) {
  if (effect_ == nullptr || device_ == nullptr || vertices_ == nullptr) return;
  SetParameters(f, false);
  // Depth is neither tested nor written, so anything drawn later covers the base colour. On return
  // culling and depth are put back, but blending stays on.
  device_->SetRenderState(gfx::D3DRS_ZENABLE, 0);
  device_->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  device_->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  device_->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
  device_->SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  DrawPass("T0");
  device_->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
  device_->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  device_->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
}

void WaterSurface::Draw(const WaterFrame& f) {
  if (effect_ == nullptr || device_ == nullptr || vertices_ == nullptr) return;
  SetParameters(f, true);
  device_->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  device_->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  // The sea lies under everything the landscape draws after it: its depth is not kept, so a
  // tile at sea level, whose depth comes from another camera's sums, is never hidden by it.
  device_->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  device_->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  device_->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
  device_->SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  DrawPass("T1");
  device_->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
  // Unlike DrawBase, this pass switches blending off again for what is drawn next.
  device_->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  device_->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
}

void WaterSurface::Release() {
  // Takes the pointer by reference so that the member itself becomes null, which makes repeated
  // calls harmless. The device is not owned: its pointer is cleared without a Release.
  auto drop = [](auto*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
  };
  drop(effect_);
  drop(vertices_);
  drop(indices_);
  drop(declaration_);
  drop(normalMap_);
  drop(fresnel_);
  fresnelFile_.clear();
  device_ = nullptr;
}

}  // namespace weather
