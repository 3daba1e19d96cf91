#include "app/wiring.h"

#include "campaign/campaign.h"
#include "core/error_reporter.h"
#include "engine3d/shape_table.h"
#include "flight/flight_model.h"
#include "flight/weather.h"
#include "landscape/image_map_table.h"
#include "sim/host_state.h"
#include "views/gauge_texture_names.h"
#include "world/campaign_hooks.h"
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

  // The file manager asks the owners of held blocks to let them go, and the 3D engine,
  // landscape and overlay for their flags and names.
  ShapeTable::InstallFileManHooks();
  ImageMapTable::InstallFileManHooks();
  GaugeTextureNames::InstallFileManHooks();

  // The simulated world reads the day being flown from the campaign.
  CampaignHooks campaign = GetCampaignHooks();
  campaign.sunrise = [] { return Campaign::Sunrise; };
  campaign.sunset = [] { return Campaign::Sunset; };
  SetCampaignHooks(campaign);
}

}  // namespace app
