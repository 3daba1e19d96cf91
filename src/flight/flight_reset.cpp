/*
 * Calls the resets of six flight units in turn, so that shared state left by one test does not
 * reach the next.
 */
#include "flight/flight_reset.h"

#include "flight/curve.h"
#include "flight/flight_model.h"
#include "flight/instruments.h"
#include "flight/model_generator.h"
#include "flight/model_services.h"
#include "flight/weather.h"

namespace flight {

void ResetForTests() {
  flight_model::ResetForTests();
  weather::ResetForTests();
  curves::ResetForTests();
  model_generator::ResetForTests();
  model_services::ResetForTests();
  instruments::ResetForTests();
}

}  // namespace flight
