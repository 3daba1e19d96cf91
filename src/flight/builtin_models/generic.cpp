// The generic built-in model of the types without a model of their own: one engine without a
// thrust point or propeller, a plain main plane, the animation bindings and the inertias.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

constexpr EngineValues kGenericEngines[] = {{
    .kind = "piston",
    .horsepower = "990",
    .maxrpm = "2600",
    .minrpm = "450",
    .inertia = "30000000",
}};

}  // namespace

const AcmValues& Generic() {
  static constexpr AcmValues values{
      .name = "generic",
      .full = false,
      .model = {.pitch = "2152", .height = "180", .cog = "0", .eye = EyeSetting::NONE},
      .engines = kGenericEngines,
      .mainPlane = {.size = {"75250", "230", "345", "33000", "165", "215"},
                    .dragPolar = {"0.02715", "0.061718"}},
      .anims = kSingleEngineAnims,
      .inertias = {"10000", "10000", "10000"},
  };
  return values;
}

}  // namespace builtin_models
