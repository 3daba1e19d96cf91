#include "engine3d/draw3d.h"

// not built yet: the frame variants, timing, mirror, cockpit, cube, session start and end.
void Draw3d::StartSession(CLib3D*, ViewPoint*) {}
void Draw3d::DrawFrame(CLib3D*, ViewPoint*, World*) {}
void Draw3d::DrawNormalView() {}
void Draw3d::DrawReplayView() {}
void Draw3d::DrawMapView() {}
void Draw3d::DrawMap3DView() {}
void Draw3d::EndFrameTiming() {}
bool Draw3d::NoTickThisFrame() const {
  return false;
}
void Draw3d::RequestMirror(UWord, const SLong*, UWord, UWord, UWord, SLong) {}
void Draw3d::DrawMirror() {}
void Draw3d::DrawCockpit(ViewPoint*, UWord, UWord, UWord) {}
void Draw3d::RenderEnvironmentCube(ViewPoint*, World*) {}
void Draw3d::ReleaseLandTextures() {}
void Draw3d::SetViewContext(World*, ViewPoint*) {}
void Draw3d::BuildNormalTable() {}
void Draw3d::UpdateTimeOfDay(SLong) {}
void Draw3d::UpdateFieldOfView() {}
void Draw3d::DeveloperKeys() {}
void Draw3d::MusicPlayerKeys() {}
void Draw3d::FindMusicPlayer() {}
void Draw3d::SaveFarTiles() {}
void DelayFrameTiming() {}
void Done3D() {}
