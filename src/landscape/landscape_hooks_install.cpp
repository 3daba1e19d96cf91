#include "landscape/landscape_hooks_install.h"

#include "landscape/landscape.h"
#include "world/landscape_hooks.h"

namespace landscape_startup {

void Install(LandscapeHooks& hooks) {
  hooks.init = [](CLib3D* lib) { Land_Scape.Init(lib); };
  hooks.setRunning3D = [](bool on) { Land_Scape.SetRunning3D(on); };
  hooks.newInitTileManager = [] { Land_Scape.NewInitTileManager(); };
  hooks.refreshLandscape = [] { Land_Scape.RefreshLandscape(); };
  hooks.recentreTiles = [](bool forced) { Land_Scape.RecentreTiles(forced); };
  hooks.addGroundShape = &LandScape::AddGroundShape;
  hooks.addGroundModel = &LandScape::AddGroundModel;
  // Ground marks: the landscape's table (the world's, which the transient walk ages).
  hooks.addMarkPoint = [](const Coords3D& point, SLong intensity) {
    LandScape::AddMarkPoint(point, intensity);
  };
  // Bomb imprints are not drawn: an impact leaves its mark through addMarkPoint only.
  hooks.addImpactMark = [](const Coords3D&, SLong) {};
}

}  // namespace landscape_startup
