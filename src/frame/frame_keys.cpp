// The frame's steps whose behaviour belongs to later issues: the field-of-view, developer and
// music-player keys, the far-tile file and the sub-views. The frame calls them at their places;
// each does nothing yet. The lighting blend of the time of day is a fixed daylight for now.

#include <algorithm>

#include "engine3d/draw3d.h"
#include "frame/frame_internal.h"
#include "render/lib3d.h"

namespace frame_keys {
namespace {

// Full daylight: the lit ramp from white to light grey, a mid grey base.
constexpr ULong kDaylight[3] = {0xFFFFFF, 0xB4B4B4, 0x606060};

}  // namespace
}  // namespace frame_keys

void Draw3d::UpdateFieldOfView() {}
void Draw3d::DeveloperKeys() {}
void Draw3d::MusicPlayerKeys() {}
void Draw3d::FindMusicPlayer() {}
// Until the time of day blends the light, every frame is lit by the same daylight. The library's
// lighting is set here as well as by the shapes' own lighting instruction: a shape without one
// draws with the base colour of the last lighting set, which in a new library is black.
void Draw3d::UpdateTimeOfDay(SLong) {
  std::copy(frame_keys::kDaylight, frame_keys::kDaylight + 3, lightColours);
  if (renderer != nullptr) {
    renderer->SetLighting(lightColours[0], lightColours[1], lightColours[2], skyColour, 0.0f, 1.0f);
  }
}

namespace frame {

void DrawModelSubViews() {}
void DrawSubViews() {}
void RenderSceneView(ViewPoint*, World*) {}

}  // namespace frame
