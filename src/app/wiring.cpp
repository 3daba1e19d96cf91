#include "app/wiring.h"

#include "core/error_reporter.h"
#include "flight/flight_model.h"
#include "flight/weather.h"
#include "sim/host_state.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"

namespace app {

void InstallHooks() {
  // Every aircraft record gets its flight model when it is built and frees it with itself;
  // the movement code steps, places and fuels the models through the flight model.
  FlightHooks flight = GetFlightHooks();
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  flight.getAtmosphere = GetAtmosphereAt;
  flight.selectFuelTanks = SelectFuelTanks;
  flight.frameStep = FrameStep;
  flight.acmBase = ACMBaseOf;
  flight.initModel = InitModelOf;
  flight.syncFromItem = SyncFromItem;
  flight.applyHitPush = ApplyHitPush;
  SetFlightHooks(flight);

  // The world's wind is the weather's.
  LandscapeHooks landscape = GetLandscapeHooks();
  landscape.getWindAtAlt = [](SLong height, SLong& x, SLong& y, SLong& z) {
    CurrentWeather().GetWindAtAlt(height, x, y, z);
  };
  landscape.getWindHdgSpeed = [](SLong height, Angles& heading, SLong& speed) {
    CurrentWeather().GetWindLayer(height, heading, speed);
  };
  SetLandscapeHooks(landscape);

  // A fatal error asks a running 3D view to end.
  _Error.SetExitRequestHook(&RequestExit3d);
}

}  // namespace app
