// The overlay's frame services: the per-frame set-up, the session's texts and the last pass.

#include "views/overlay_frame.h"

#include <algorithm>

#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "views/overlay_menus.h"
#include "views/overlay_state.h"

namespace overlay_frame {
namespace {

constexpr UWord kMarkerImage = 523;
constexpr SLong kMarkerSize = 20;

void DrawCentredText() {
  auto& c = overlay_state::S().centred;
  if (c.alpha == 0) return;
  const ULong colour = (c.colour & 0xFFFFFF) | (static_cast<ULong>(c.alpha & 0xFF) << 24);
  OverLay::DrawColouredString(c.x - OverLay::TextWidth(c.text) / 2, c.y, c.text, 1, colour);
  c.alpha = 0;
}

}  // namespace

void DrawOffscreenMarkers() {
  auto& s = overlay_state::S();
  for (int i = 0; i < s.markerCount; ++i) {
    const overlay_state::Marker& m = s.markers[i];
    SLong x = std::clamp<SLong>(m.x, 1, s.width - 1);
    SLong y = std::clamp<SLong>(m.y, 1, s.height - 1);
    if (x > s.width / 2) x -= kMarkerSize;
    if (y > s.height / 2) y -= kMarkerSize;
    const SLong v0 = m.otherSide != 0 ? 33 : 1;
    OverLay::DrawImage(kMarkerImage, x, y, kMarkerSize, kMarkerSize, 16, v0, 31, v0 + 14);
  }
  s.markerCount = 0;
}

}  // namespace overlay_frame

void OverLay::SetScreen(CLib3D* lib, ViewPoint* view) {
  auto& s = overlay_state::S();
  s.lib = lib;
  s.view = view;
  s.queueCount = 0;
  s.markerCount = 0;
  RefreshScreenSize();
}

void OverLay::MarkOverlayImages() {
  // The overlay reads its images from the normal folders, bit 15 or not.
  ForceNormalImageFolder.store(1);
  for (ImageNumber n = 0x8237; n <= 0x823C; ++n) Image_Map_Table.MarkUsed(n);
  ForceNormalImageFolder.store(0);
  const AddFileList& add = TLX_Values.ADD_X8;
  const int count = std::clamp(add.count, 0, kMaxAddFiles);
  for (int i = 0; i < count; ++i) {
    if (add.numbers[i] <= 0xFFFF)
      Image_Map_Table.MarkUsed(static_cast<ImageNumber>(add.numbers[i]));
  }
}

void OverLay::SessionStart() {
  overlay_state::S().sessionTexts = true;
}

void OverLay::SessionEnd() {
  overlay_state::S().sessionTexts = false;
}

void OverLay::InWorldElements() {
  DrawTextQueue();
  DrawTargetAids();
}

void OverLay::DrawOverlay() {
  auto& s = overlay_state::S();
  if (s.view != nullptr && s.view->turntable != 0) return;
  RefreshScreenSize();
  overlay_frame::DrawCentredText();
  overlay_frame::DrawOffscreenMarkers();
  // The menus draw over everything else.
  overlay_menus::Pass();
}

void OverLay::AddLabel(item*, float x, float y, bool side) {
  // The frame passes the side bit as "RAF"; the marker's flag is the other side.
  AddOffscreenLabel(static_cast<SLong>(x), static_cast<SLong>(y), !side);
}

void ParticleManager::UpdateAndDraw() {}
void ParticleManager::ClearAll() {}

// The in-flight map's picture: the landscape does not hand its map image to the overlay yet.
ImageMap* OverLay::MapImage() {
  return nullptr;
}
