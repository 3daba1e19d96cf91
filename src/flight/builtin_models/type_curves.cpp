#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be built: the five curve sets.
void CreateTypeCurves() {}

}  // namespace builtin_models
