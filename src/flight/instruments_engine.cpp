// The engine-only instrument update.

#include "flight/instruments_engine.h"

#include "flight/engine_part.h"
#include "flight/model_integration.h"

void EngineInstrumentsUpdate(Model& model) {
  const Engine* e = FirstEngine(model);
  for (int i = 0; i < 2; ++i) {
    const float rpm = e != nullptr ? e->omega * 954.93f : 0.0f;
    model.Inst.I_EngineRpm[i] = rpm;
    model.EngineSpeeds[i] = rpm;
    if (e != nullptr) e = NextEngine(*e);
  }
  // Acc holds gravity: in level flight Acc.y is 0 and the up axis points up.
  model.Inst.I_NormalAcc = model.Acc.y / GRAVITY + model.Orient.m[1][1];
}
