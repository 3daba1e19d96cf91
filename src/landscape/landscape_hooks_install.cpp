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
}

}  // namespace landscape_startup
