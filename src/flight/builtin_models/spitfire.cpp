#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be filled: the model's values.
const AcmValues& Spitfire() {
  static const AcmValues values{.name = "Spitfire"};
  return values;
}

}  // namespace builtin_models
