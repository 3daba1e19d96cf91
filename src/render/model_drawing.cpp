/*
 * Loads the textures and shader effects of model texture numbers, and draws the mesh blocks of
 * static shapes with them. LoadModelTexture fills a g_textureInfo entry and its flags;
 * DrawStaticShape later sets up the transforms and calls DrawMeshBlock, which picks its path from
 * that entry. Translucent blocks go triangle by triangle through the renderer, others as one
 * indexed draw from shared or per-node buffers. Effects are owned here while the table holds plain
 * pointers to them. Device state is changed around each draw, so the order of setup, draw and
 * restore matters.
 */
#include "render/model_drawing.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/file_num.h"
#include "platform/os/file.h"
#include "platform/ui/message_box.h"
#include "render/image_name_tables.h"
#include "render/lib3d.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/model_geometry.h"
#include "render/multi_skin.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "render/state_cache.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"
#include "render/texture_reload.h"

namespace model_drawing {
namespace {

constexpr const char* kSource = "Kav_Render";

struct State {
  // The effects of effect texture numbers (the texture-info entries point at them).
  std::map<int, std::unique_ptr<ShaderEffect>> effects;
  int64_t draws = 0;
  bool noObjectReported = false;
};

State& S() {
  static State state;
  return state;
}

// Records successes as well as failures as the last result. The drawing code ignores the returned
// bool, so a failed state change is reported and the draw still goes ahead.
bool Check(gfx::HRESULT result, int line) {
  DebugLog::SetLastResult(result);
  if (!gfx::Failed(result)) return true;
  ReportDeviceFailure(kSource, line);
  return false;
}

// Only s is lowered, so end must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != end[i]) return false;
  }
  return true;
}

// The file number of a texture number: the image-name table whose numbers it lies in, else the
// number itself.
int TextureFileNumber(int number) {
  // The high byte selects the table and the low byte the entry: if directory 0x99 has number base
  // 0x0300, number 0x0312 becomes Make(0x99, 0x12). The lowest matching directory wins.
  for (int directory = 0x97; directory <= 0x9E; ++directory) {
    const ImageNameTable* table = GetImageNameTable(directory);
    if (table != nullptr && table->NumberBase() == (number & 0xFF00)) {
      return filenum::Make(static_cast<UByte>(directory), static_cast<UByte>(number & 0xFF));
    }
  }
  return number;
}

uint8_t ClassOf(gfx::Texture* texture) {
  gfx::D3DSURFACE_DESC desc{};
  if (texture == nullptr || gfx::Failed(texture->GetLevelDesc(0, &desc))) return 0;
  return TextureFormatClass(desc.Format);
}

ShaderEffect* MakeEffect(int number, const std::string& path, gfx::D3DFORMAT* format) {
  auto effect = std::make_unique<ShaderEffect>();
  Renderer* renderer = TheRenderer();
  LoadEffect(*effect, path.c_str(), renderer != nullptr ? renderer->Device() : nullptr, format);
  ShaderEffect* raw = effect.get();
  // The table gets the new pointer before the map assignment below destroys an earlier effect of
  // the same number; the other way round, the entry would point at a destroyed effect in between.
  g_textureInfo.SetTexture(number, raw);
  S().effects[number] = std::move(effect);
  return raw;
}

bool ReloadModelEffect(int number, const std::string& path) {
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  MakeEffect(number, path, &format);
  return true;
}

void DrawTranslucentBlock(int shape, const MeshBlock& block, const TextureInfo& entry) {
  Renderer* renderer = TheRenderer();
  const std::vector<SourceVertex>* source = ShapeVertices(shape);
  if (renderer == nullptr || source == nullptr) return;
  // Type 4 is a Direct3D triangle list, the one layout in which three corners per triangle stand
  // alone, as the loop below needs.
  if (block.primitiveType != 4) {
    DebugOutputText("**** Wrong primitive type!\n");
    return;
  }
  const bool textured = lib3d::g_forward.modelEffects != 0 && entry.texture != nullptr;
  renderer->SetVertexFlags(textured ? 0x1008 : 0x100C);
  if (textured) renderer->SetStageTexture(entry.index, 0);
  // Triangles are submitted from the last to the first, so reversing the loop would change the
  // order in which they reach the renderer.
  for (int t = block.triangleCount - 1; t >= 0; --t) {
    const uint16_t corners[3] = {block.corner0[size_t(t)], block.corner1[size_t(t)],
                                 block.corner2[size_t(t)]};
    RenderVertex v[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      // A corner index past the source vertices drops that triangle alone; the rest of the block
      // is still drawn.
      if (corners[k] >= source->size()) {
        ok = false;
        break;
      }
      const SourceVertex& s = (*source)[corners[k]];
      v[k] = RenderVertex{};
      v[k].x = s.x;
      v[k].y = s.y;
      v[k].z = s.z;
      v[k].nx = s.nx;
      v[k].ny = s.ny;
      v[k].nz = s.nz;
      v[k].r = v[k].g = v[k].b = v[k].a = 1.0f;
      // The source coordinates: the block scales live in the buffers' copies only.
      v[k].u0 = s.u;
      v[k].v0 = s.v;
    }
    if (ok) renderer->DrawPolygon(v, 3, 0.0f);
  }
}

void SetState(gfx::Device* device, gfx::D3DRENDERSTATETYPE state, gfx::DWORD value, int line) {
  Check(device->SetRenderState(state, value), line);
}

// SetRenderState takes an integer, so float states such as the fog distances travel as their bit
// pattern: 1.0f is passed as 0x3F800000, not as 1.
gfx::DWORD FloatBits(float f) {
  gfx::DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

}  // namespace

void ResetForTests() {
  S().effects.clear();
  S().draws = 0;
  S().noObjectReported = false;
  SetEffectReloader(nullptr);
}

void InstallEffectReloader() {
  SetEffectReloader(&ReloadModelEffect);
}

}  // namespace model_drawing

void LoadModelTexture(int number) {
  using namespace model_drawing;
  if (number == 0xFFFF || number == 0xFFFE) return;
  TextureInfo* entry = g_textureInfo.Get(number);
  if (entry == nullptr) return;
  // An entry that already has its texture is left alone, except that a multi-skin entry without
  // the effect flag goes on, so its textures are prepared on each call.
  if ((entry->flags & TextureInfoFlags::kEffect) != 0 && entry->texture != nullptr) return;
  if (entry->texture != nullptr && entry->multiSkin == nullptr) return;
  if (entry->multiSkin != nullptr) entry->multiSkin->PrepareTextures();
  Renderer* renderer = TheRenderer();
  uint8_t flags = 0;
  // Textures created below carry their number as user value, so one the renderer still holds is
  // found again and reused instead of being read from file twice. Multi-skin entries skip this
  // lookup.
  const int loaded = renderer != nullptr && entry->multiSkin == nullptr
                         ? renderer->FindTextureByUserValue(number)
                         : 0;
  if (loaded > 0 && renderer->GetTexture(loaded) != nullptr) {
    gfx::Texture* texture = renderer->GetTexture(loaded);
    g_textureInfo.SetTextureAndIndex(number, texture, loaded);
    flags = ClassOf(texture);
  } else {
    const std::string name = ResolveTextureFileName(TextureFileNumber(number));
    if (EndsWithNoCase(name, ".fx")) {
      if (!platform::os::FileReadable(name)) {
        // The message does not stop the load: an effect object is still made and entered, and
        // DrawMeshBlock copes with one whose inner effect is null by drawing without it.
        platform::ui::ShowMessageBox(name, "Could not open the effect file mentioned below:");
      }
      gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
      MakeEffect(number, name, &format);
      flags = static_cast<uint8_t>(TextureFormatClass(format) | TextureInfoFlags::kEffect);
    } else if (EndsWithNoCase(name, "dds") || EndsWithNoCase(name, "bmp")) {
      const int handle = renderer != nullptr ? renderer->CreateTextureFromFile(name.c_str()) : 0;
      if (handle > 0) {
        renderer->SetTextureUserValue(handle, number);
        gfx::Texture* texture = renderer->GetTexture(handle);
        g_textureInfo.SetTextureAndIndex(number, texture, handle);
        flags = ClassOf(texture);
      }
    } else {
      DebugOutputText(
          "Could not find/open/'create' texture '%s' with D3DXCreateTextureFromFile, possibly "
          "wrong format, extension is not dds nor bmp.",
          name.c_str());
      // Returns before SetFlags, so the entry keeps its old flags, whereas a dds or bmp that fails
      // to load has them set to 0.
      return;
    }
  }
  g_textureInfo.SetFlags(number, flags);
}

// Returns true in one case only: the block's effect has a gun sight and this is not the gunsight
// pass, so nothing was drawn and the caller has to draw it again with gunsightPass set. False
// covers both a finished draw and a block that could not be drawn.
bool DrawMeshBlock(int shape, MeshBlock* block, gfx::Device* device, bool gunsightPass) {
  using namespace model_drawing;
  if (block == nullptr || device == nullptr) return false;
  const TextureInfo* entry = g_textureInfo.Find(static_cast<int>(block->textureNumber));
  const uint8_t flags = entry != nullptr ? entry->flags : 0;
  const bool isEffect = entry != nullptr && (flags & TextureInfoFlags::kEffect) != 0;
  if (entry != nullptr && entry->texture != nullptr && !isEffect &&
      (flags & 0xB) == TextureInfoFlags::kTranslucent) {
    DrawTranslucentBlock(shape, *block, *entry);
    return false;
  }
  // From here on, each way out must call ReleaseTextureBusy; the translucent path above returns
  // before the acquire and needs none.
  AcquireTextureBusy();
  gfx::VertexBuffer* vb = nullptr;
  gfx::IndexBuffer* ib = nullptr;
  int32_t usedVertices = 0;
  // Chained blocks share one pair of buffers, others use their node's. Either cursor counts the
  // vertices filled so far, and the draw passes it as the vertex range, so the range covers the
  // filled buffer and not just this block.
  if (block->chainFlag != 0) {
    const ChainBuffers& chain = TheChainBuffers();
    vb = chain.vertexBuffer;
    ib = chain.indexBuffer;
    usedVertices = chain.chainVertexCursor;
  } else if (block->node != nullptr) {
    vb = block->node->vertexBuffer;
    ib = block->node->indexBuffer;
    usedVertices = block->node->m_iVBCursor;
  }
  if (vb == nullptr || ib == nullptr || usedVertices == 0) {
    // Once, not for every block of every frame.
    if (!S().noObjectReported) {
      S().noObjectReported = true;
      DebugOutputText("No object loaded!\n");
    }
    ReleaseTextureBusy();
    return false;
  }
  // The stride of 36 bytes has to agree with the static vertex declaration set below.
  SetStreamSourceCached(device, vb, 36);
  Check(device->SetIndices(ib), __LINE__);
  Check(device->SetVertexDeclaration(g_vertexDeclarations[kDeclarationStatic]), __LINE__);
  Renderer* renderer = TheRenderer();
  // An effect entry must not reach the plain texture branch, since its texture pointer is really a
  // ShaderEffect; it takes the last branch, as untextured blocks do.
  if (entry != nullptr && entry->multiSkin != nullptr) {
    const int handle = CurrentMultiSkinTexture(entry->multiSkin);
    if (renderer != nullptr) SetTextureCached(device, 0, renderer->TextureRefOf(handle));
    ApplyStateBlockCached(3);
  } else if (lib3d::g_forward.modelEffects != 0 && entry != nullptr && entry->texture != nullptr &&
             !isEffect) {
    if (renderer != nullptr) SetTextureCached(device, 0, renderer->TextureRefOf(entry->index));
    ApplyStateBlockCached(3);
  } else {
    ApplyStateBlockCached(6);
  }
  Check(device->SetMaterial(&kDefaultMaterial), __LINE__);
  // With vertex colours off and both sources set to the material, lighting uses kDefaultMaterial
  // set above.
  SetColorVertexCached(device, 0);
  SetLightingCached(device, 1);
  SetSpecularEnableCached(device, 1);
  SetDiffuseMaterialSourceCached(device, gfx::D3DMCS_MATERIAL);
  SetSpecularMaterialSourceCached(device, gfx::D3DMCS_MATERIAL);
  const bool fog = renderer != nullptr && renderer->FogEnabled();
  if (fog) {
    SetState(device, gfx::D3DRS_FOGENABLE, 1, __LINE__);
    SetState(device, gfx::D3DRS_FOGVERTEXMODE, gfx::D3DFOG_LINEAR, __LINE__);
    SetState(device, gfx::D3DRS_FOGSTART, FloatBits(renderer->Camera().depthRangeStart), __LINE__);
    SetState(device, gfx::D3DRS_FOGEND, FloatBits(renderer->Camera().depthRangeEnd), __LINE__);
  } else {
    SetState(device, gfx::D3DRS_FOGVERTEXMODE, gfx::D3DFOG_NONE, __LINE__);
  }
  const bool alphaTested = (flags & 0xB) == TextureInfoFlags::kAlphaTested;
  if (alphaTested) {
    SetState(device, gfx::D3DRS_ALPHATESTENABLE, 1, __LINE__);
    // With GREATEREQUAL, a texel of alpha 248 is drawn and one of 247 is dropped. The stage
    // settings below take alpha from the texture alone, so material alpha cannot shift that limit.
    SetState(device, gfx::D3DRS_ALPHAREF, 248, __LINE__);
    SetState(device, gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATEREQUAL, __LINE__);
    Check(device->SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1), __LINE__);
    Check(device->SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE), __LINE__);
  }
  auto draw = [&] {
    device->DrawIndexedPrimitive(static_cast<gfx::D3DPRIMITIVETYPE>(block->primitiveType),
                                 block->vertexBase, 0, static_cast<gfx::UINT>(usedVertices),
                                 static_cast<gfx::UINT>(block->indexStart),
                                 static_cast<gfx::UINT>(block->triangleCount));
    ++S().draws;
  };
  if (isEffect && entry->texture != nullptr) {
    ShaderEffect* effect = static_cast<ShaderEffect*>(entry->texture);
    if (effect->hasGunSight != 0 && !gunsightPass) {
      ReleaseTextureBusy();
      return true;
    }
    if (effect->effect != nullptr) {
      BeginEffect(*effect);
      draw();
      EndEffect(*effect);
    } else {
      draw();
    }
  } else {
    draw();
  }
  if (alphaTested) SetState(device, gfx::D3DRS_ALPHATESTENABLE, 0, __LINE__);
  if (fog) {
    SetState(device, gfx::D3DRS_FOGENABLE, 0, __LINE__);
    SetState(device, gfx::D3DRS_FOGVERTEXMODE, gfx::D3DFOG_NONE, __LINE__);
  }
  ReleaseTextureBusy();
  return false;
}

bool DrawStaticShape(Lib3D& lib, int shape, int subMesh, int meshKey, bool gunsightPass) {
  StaticShapeRecord* record = StaticShapeRecordOf(shape);
  gfx::Device* device = StaticGeometryDevice();
  if (record == nullptr || device == nullptr || subMesh < 0 ||
      subMesh >= static_cast<int>(record->meshArray.size())) {
    return false;
  }
  MeshBlock* block = record->meshArray[static_cast<size_t>(subMesh)];
  const TextureInfo* entry = g_textureInfo.Find(static_cast<int>(block->textureNumber));
  // SetupModelTransforms needs to know about an effect before the block is drawn, so the entry is
  // looked up here as well as in DrawMeshBlock.
  const bool effect = entry != nullptr && (entry->flags & TextureInfoFlags::kEffect) != 0;
  SetupModelTransforms(meshKey, record, effect);
  const bool held = DrawMeshBlock(shape, block, device, gunsightPass);
  if (lib3d::g_forward.staticCullClockwise != 0) {
    device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
  }
  Renderer* renderer = TheRenderer();
  // DrawMeshBlock switches fog off after an indexed draw, so the library applies its fog range
  // again for whatever is drawn next.
  if (renderer != nullptr && renderer->FogEnabled()) lib.ApplyFogRange();
  // Undoes the lighting that DrawMeshBlock turns on.
  SetLightingCached(device, 0);
  return held;
}

// Counts indexed draws since the last clear. Triangles of translucent blocks go through
// DrawPolygon and are not included.
int64_t StaticDrawCalls() {
  return model_drawing::S().draws;
}

void ClearStaticDrawCalls() {
  model_drawing::S().draws = 0;
}
