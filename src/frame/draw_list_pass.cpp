// Drawing the list: far to near in two passes split by the cloud layer, with the clouds and the
// particles between them. Runs on the draw thread without the instance lock: the pooled objects
// hold copies of what they draw.

#include <algorithm>

#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "frame/item_pass.h"
#include "landscape/landscape_frame.h"
#include "render/animated_model.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "render/static_geometry.h"
#include "views/overlay_frame.h"

namespace item_pass {

bool CameraAboveClouds(SLong cloudAltitude, ULong cameraY) {
  return static_cast<int64_t>(cloudAltitude) < static_cast<int64_t>(cameraY);
}

bool OnFarSide(bool cameraAbove, SLong cloudAltitude, ULong cameraY, float nodeY) {
  const double y = static_cast<double>(cameraY) + static_cast<double>(nodeY);
  const double cloud = static_cast<double>(cloudAltitude);
  return cameraAbove ? cloud > y : cloud <= y;
}

bool PassesShowMask(const DrawableObject& node, UByte mask, const ViewPoint* view, bool cockpit) {
  if ((mask & SHOW_ALL_BITS) == SHOW_ALL_BITS) return true;
  if ((mask & 0x80) != 0 && node.IsViewedBy(view)) return true;
  if (!node.IsEnabled()) return (mask & 0x20) != 0;
  if (node.IsPlayer()) return (mask & 0x04) != 0 || ((mask & 0x08) != 0 && !cockpit);
  return (mask & 0x01) != 0;
}

}  // namespace item_pass

namespace {

void DrawListFlush() {
  if (Renderer* r = TheRenderer()) r->FlushRenderLists(1);
}

// A kind-9 node: an animated model of the renderer, placed 150 units above its position. Its
// shape field holds the model's entry; the device's view and projection come from the static
// geometry's set-up.
void DrawModelNode(Draw3d& d, const DrawableObject& node) {
  const auto* o = dynamic_cast<const ThreeDObject*>(&node);
  if (o == nullptr || d.renderer == nullptr) return;
  const SLong stack2 = 2;
  const float at[3] = {o->position[0], o->position[1] + 150.0f, o->position[2]};
  d.renderer->LoadIdentity(&stack2);
  d.renderer->Translate(&stack2, at);
  Renderer* r = TheRenderer();
  if (r == nullptr || r->Device() == nullptr) return;
  gfx::D3DMATRIX world{};
  d.renderer->GetMatrix(&stack2, &world.m[0][0]);
  PrepareForRenderingSD();
  ::DrawAnimatedModel(static_cast<int>(o->shape), r->Device(), &world);
}

}  // namespace

void Draw3d::DrawDrawList(bool cockpit) {
  const bool ticked = !NoTickThisFrame();
  if (ticked) tickFrame = true;
  if (drawList.Empty()) return;
  const SLong stack2 = 2;
  if (renderer != nullptr) {
    renderer->PushMatrix(&stack2);
    renderer->LoadIdentity(&stack2);
  }
  drawList.Sort(false);

  const SLong cloud = WeatherClass::CloudAltitude();
  const ULong cameraY = cameraPosition[1];
  const bool above = item_pass::CameraAboveClouds(cloud, cameraY);
  const bool map = view != nullptr && (view->mapFlags & 1) != 0;

  if (!map) {
    if (above) {
      if ((ShowMask & 0x40) != 0) WeatherClass::DrawNimbusPass();
      ParticleManager::UpdateAndDraw();
    } else {
      WeatherClass::DrawCirrusPass();
    }
  }
  if (objectsVisible) {
    for (LinkedList* n = drawList.Head(); n != nullptr; n = n->next) {
      auto* node = static_cast<DrawableObject*>(n);
      if (!item_pass::OnFarSide(above, cloud, cameraY, node->centre[1])) continue;
      if (item_pass::PassesShowMask(*node, ShowMask, view, cockpit)) node->Draw();
    }
  }
  DrawListFlush();
  if (!map) {
    WeatherClass::DrawCloudPass();
    if (above) {
      WeatherClass::DrawCirrusPass();
    } else {
      WeatherClass::DrawNimbusPass();
      ParticleManager::UpdateAndDraw();
    }
  }
  if (objectsVisible) {
    for (LinkedList* n = drawList.Head(); n != nullptr; n = n->next) {
      auto* node = static_cast<DrawableObject*>(n);
      if (item_pass::OnFarSide(above, cloud, cameraY, node->centre[1])) continue;
      if (node->IsKind9())
        DrawModelNode(*this, *node);
      else
        node->Draw();
    }
  }
  DrawListFlush();
  if (renderer != nullptr) renderer->PopMatrix(&stack2);
  if (ticked) tickFrame = true;
}

// The mirror draws the objects of this frame's pool seen from behind: the in-front test was
// bypassed while the mirror is on, so the pool holds them; each is tested again against the
// mirror's camera and the list rebuilt from the pool.
void Draw3d::PrepareMirrorObjects() {
  drawList.Clear();
  objectsVisible = false;
  if (renderer == nullptr || pool == nullptr) return;
  const SLong stack2 = 2;
  renderer->PushMatrix(&stack2);
  renderer->LoadIdentity(&stack2);
  const SLong count = std::min<SLong>(objectCount, DrawList::MAX_NODES);
  for (SLong i = 0; i < count; ++i) {
    ThreeDObject& o = pool[i];
    SLong code = 0;
    renderer->SphereVisible(o.centre, o.radius, &code);
    o.clipped = code;
    if (code == 0) objectsVisible = true;
    drawList.Push(&o);
  }
  renderer->PopMatrix(&stack2);
}
