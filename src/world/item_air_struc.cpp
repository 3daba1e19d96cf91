#include "world/item_air_struc.h"

#include "flight/flight_model.h"

AirStruc::AirStruc() {
  fly.lastheight = kUnsetHeight;
  Status.size = AIRSTRUCSIZE;
  // Without memory for a model the aircraft simply has none.
  CreateModel(*this);
}

AirStruc::~AirStruc() {
  DeleteModel(*this);
}
