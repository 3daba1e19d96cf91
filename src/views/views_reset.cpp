#include "views/views_reset.h"

#include "views/gauge_texture_names.h"

namespace views {

void ResetForTests() {
  GaugeTextureNames::ResetForTests();
}

}  // namespace views
