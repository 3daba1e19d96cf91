#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be filled: the model's values.
const AcmValues& Bf109() {
  static const AcmValues values{.name = "Bf109"};
  return values;
}

}  // namespace builtin_models
