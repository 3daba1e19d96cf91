#include "app/wiring.h"

#include "flight/flight_model.h"
#include "world/flight_hooks.h"

namespace app {

void InstallHooks() {
  // Every aircraft record gets its flight model when it is built and frees it with itself.
  FlightHooks flight = GetFlightHooks();
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  SetFlightHooks(flight);
}

}  // namespace app
