#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be filled: the model's values.
const AcmValues& Bf110() {
  static const AcmValues values{.name = "Bf110"};
  return values;
}

}  // namespace builtin_models
