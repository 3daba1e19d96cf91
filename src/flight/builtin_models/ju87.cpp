#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be filled: the model's values.
const AcmValues& Ju87() {
  static const AcmValues values{.name = "Ju87"};
  return values;
}

}  // namespace builtin_models
