#include "landscape/landscape_hooks_install.h"

#include "landscape/landscape.h"
#include "landscape/weather_model.h"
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
  // The weather: its device objects go with a view or the device, and come back after a reset;
  // the sky hands the world its sun; nothing of the weather blocks a line of sight.
  hooks.releaseDeviceObjects = [] { WeatherClass::ReleaseDeviceObjects(); };
  hooks.reloadWeatherDeviceObjects = [] { WeatherClass::ReloadDeviceObjects(); };
  hooks.skySunDirection = [](float& x, float& y, float& z) {
    if (!WeatherClass::SunComputed) return false;
    x = WeatherClass::SunVector.x;
    y = WeatherClass::SunVector.y;
    z = WeatherClass::SunVector.z;
    return true;
  };
  hooks.lineOfSightClear = [](const Coords3D& from, const Coords3D& to) {
    return LineOfSightClear(from.X, from.Y, from.Z, to.X, to.Y, to.Z) != 0;
  };
}

}  // namespace landscape_startup
