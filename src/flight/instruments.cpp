// The instrument updates and the cockpit's set-up.

#include "flight/instruments.h"

#include "flight/instruments_engine.h"
#include "flight/model_parts.h"

// The engine values every stepped model keeps; the full update is a superset of them.
void InstrumentsUpdate(Model& model, AirStruc&, bool) {
  EngineInstrumentsUpdate(model);
}
void SetupCockpit(Model&, AirStruc&) {}
