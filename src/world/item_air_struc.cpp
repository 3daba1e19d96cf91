#include "world/item_air_struc.h"

#include "world/flight_hooks.h"

AirStruc::AirStruc() {
  fly.lastheight = kUnsetHeight;
  Status.size = AIRSTRUCSIZE;
  World = Coords3D{};
  // Without a flight model to give (or memory for one) the aircraft simply has none.
  GetFlightHooks().createModel(*this);
}

AirStruc::~AirStruc() {
  GetFlightHooks().deleteModel(*this);
}
