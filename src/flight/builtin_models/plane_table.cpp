#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

// To be built: the plane table and the writers and generators by plane number.
const PlaneRow* Plane(SLong) {
  return nullptr;
}
AcmWriterFn AcmWriter(SLong) {
  return nullptr;
}
void BuildDefaultModel(SLong, AirStruc&, ULong) {}

}  // namespace builtin_models
