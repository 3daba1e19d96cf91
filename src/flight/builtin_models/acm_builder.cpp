#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be built: the built-in generator and the gains.
void BuildAcmValues(const AcmValues&, AirStruc&, ULong) {}
void SetDefaultGains(const AcmValues&, AirStruc&) {}

}  // namespace builtin_models
