/*
 * Puts the rendering library's global state back to its start-up values, so that one test does not
 * see what an earlier one left. The model and geometry modules are reset while the renderer still
 * stands, then the renderer goes and takes its device along, and after that the hooks, cached
 * states, flags and counters are set afresh.
 */
#include "render/render_reset.h"

#include "render/animated_model.h"
#include "render/effect_skin_calls.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/lib3d_object.h"
#include "render/model_drawing.h"
#include "render/model_geometry.h"
#include "render/multi_skin.h"
#include "render/render_camera.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "render/render_list.h"
#include "render/render_vertex.h"
#include "render/state_cache.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"
#include "render/texture_reload.h"
#include "render/tweak_windows.h"

namespace render {

void ResetForTests() {
  // The models' buffers go before the device that made them.
  animated_models::ResetForTests();
  tweak_windows::ResetForTests();
  static_geometry::ResetForTests();
  model_drawing::ResetForTests();
  static_shape_records::ResetForTests();
  model_geometry::ResetForTests();
  DestroyTheRenderer();
  SetRenderHooks(RenderHooks{});
  SetDirect3DFactoryForTests(nullptr);
  InitStateCache();
  // Plain nulls are enough here: a renderer with a device has already released these declarations
  // in its destructor.
  for (gfx::VertexDeclaration*& declaration : g_vertexDeclarations) declaration = nullptr;
  g_vertexProcessing = 0;
  g_viewportChanged = false;
  g_viewportLocked = false;
  g_subView = SubViewState{};
  DeviceLostFlag = false;
  g_maxVertexIndex = 0;
  // SetMaxVertexIndex can lower this limit but does not raise it, so a small card in one test
  // would otherwise bind the next.
  g_staticVertexLimit = kStaticVertexLimitAtStart;
  g_projectionNoAdjust = 1;
  g_projectionAdjust = gfx::D3DMATRIX{};
  g_renderListStats = RenderListStats{};
  g_textureMemoryTotal = 0;
  g_liveTextureCount = 0;
  g_textureInfo.re_init(false, true);
  multi_skin::ResetForTests();
  SetMultiSkinHooks(MultiSkinHooks{});
  ResetTrailSegment();
  lib3d::ResetSharedForTests();
  Image_Map_Table.ResetForTests();
  ForceNormalImageFolder = 0;
  ResetImageNameTablesForTests();
  ResetTextureReloadForTests();
  shader_effect::ResetForTests();
  ResetEffectSkinCalls();
}

}  // namespace render
