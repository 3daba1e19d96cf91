#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be built: the writer.
bool WriteAcmValues(const AcmValues&, std::FILE*, ULong) {
  return false;
}

}  // namespace builtin_models
