#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be filled: the model's values.
const AcmValues& Generic() {
  static const AcmValues values{.name = "Generic"};
  return values;
}

}  // namespace builtin_models
