#include "flight/flight_reset.h"

#include "flight/curve.h"
#include "flight/flight_model.h"
#include "flight/weather.h"

namespace flight {

void ResetForTests() {
  flight_model::ResetForTests();
  weather::ResetForTests();
  curves::ResetForTests();
}

}  // namespace flight
