#include "app/wiring.h"

#include "core/error_reporter.h"
#include "flight/flight_model.h"
#include "sim/host_state.h"
#include "world/flight_hooks.h"

namespace app {

void InstallHooks() {
  // Every aircraft record gets its flight model when it is built and frees it with itself.
  FlightHooks flight = GetFlightHooks();
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  SetFlightHooks(flight);

  // A fatal error asks a running 3D view to end.
  _Error.SetExitRequestHook(&RequestExit3d);
}

}  // namespace app
