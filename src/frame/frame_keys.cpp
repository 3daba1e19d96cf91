// The frame's steps whose behaviour belongs to later issues: the field-of-view, developer and
// music-player keys, the far-tile file and the sub-views. The frame calls them at their places;
// each does nothing yet.

#include <algorithm>

#include "engine3d/draw3d.h"
#include "frame/frame_internal.h"
#include "render/lib3d.h"

void Draw3d::UpdateFieldOfView() {}
void Draw3d::DeveloperKeys() {}
void Draw3d::MusicPlayerKeys() {}
void Draw3d::FindMusicPlayer() {}
void Draw3d::SaveFarTiles() {}

namespace frame {

void DrawModelSubViews() {}
void DrawSubViews() {}
void RenderSceneView(ViewPoint*, World*) {}

}  // namespace frame
