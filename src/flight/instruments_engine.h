#pragma once
// The part of the instruments that every stepped model keeps, the player's or not: the rpm
// of the first two engines and the normal acceleration, which the engines' fuel feed reads
// (negative g starves a float carburettor).

#include "world/flight_model_record.h"

// Inst.I_EngineRpm and EngineSpeeds from the first two engines (0 for a missing one), and
// Inst.I_NormalAcc = Acc.y / g + the vertical component of the up axis.
void EngineInstrumentsUpdate(Model& model);
