// The built-in models' model-file writer: every model prints the same kinds of line, in one
// order, from its table of values.

#include <string>

#include "core/tlx_values.h"
#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// A number as printed; an absent one prints as 0.
const char* T(const Num& n) {
  // Prints the stored text and not the value, so "0.20" keeps its last zero and "1e5" its
  // exponent.
  return n.Given() ? n.text : "0";
}

// Passing a null pointer to %s is undefined, so a missing word becomes an empty string.
const char* W(const char* word) {
  return word != nullptr ? word : "";
}

// The eye height comes from the settings at the moment of writing and not from the table, so the
// same model can print a different fourth number after a settings change.
double EyeValue(EyeSetting eye) {
  switch (eye) {
    case EyeSetting::NONE:
      return 0.0;
    case EyeSetting::SPITFIRE:
      return TLX_Values.EYE_Z_POS_SPITFIRE;
    case EyeSetting::HURRICANE:
      return TLX_Values.EYE_Z_POS_HURRICANE;
    case EyeSetting::BF109:
      return TLX_Values.EYE_Z_POS_109;
    case EyeSetting::BF110:
      return TLX_Values.EYE_Z_POS_110;
    case EyeSetting::JU87:
      return TLX_Values.EYE_Z_POS_87;
  }
  // Reached only by a value outside the enumerators; it gives every path a result.
  return 0.0;
}

void WriteControl(std::FILE* f, const ControlLine& c) {
  if (c.input == nullptr) return;
  std::fprintf(f, " Control { %s %s %s %s } # Chord scalepos scaleneg\n", c.input, T(c.chord),
               T(c.scalePos), T(c.scaleNeg));
}

// Prints an engine's thrust point directly before the engine itself, which keeps the pairs in
// table order. Propeller data follows the same variant rule as the generator in AddEngines.
void WriteEngine(std::FILE* f, const EngineValues& e, const AcmValues& values,
                 const VariantValues* variant) {
  if (e.thrustKind != nullptr) {
    std::fprintf(f, "Thrustpoint { %s %s %s %s %s %s } # x y z pitch yaw\n", e.thrustKind,
                 T(e.thrust[0]), T(e.thrust[1]), T(e.thrust[2]), T(e.thrust[3]), T(e.thrust[4]));
  }
  // The brace stays open at the end of this text: a short engine closes it on the same line, and
  // one with sub-keys closes it after the last of them.
  std::fprintf(f, "ENGINE { %s %s %s %s %s ", W(e.kind), T(e.horsepower), T(e.maxrpm), T(e.minrpm),
               T(e.inertia));
  if (!e.block) {
    std::fputs("} # horsepower maxrpm minrpm inertia\n", f);
    return;
  }
  std::fputs("# horsepower maxrpm minrpm inertia\n", f);
  std::fprintf(f, " Curves { %s %s %s %s %s %s }\n", W(e.curves[0]), W(e.curves[1]), W(e.curves[2]),
               W(e.curves[3]), W(e.curves[4]), W(e.curves[5]));
  const PropTypeLine* propType = values.variants != nullptr
                                     ? (variant != nullptr ? &variant->propType : nullptr)
                                     : &e.propType;
  const PropellerLine* propeller = values.variants != nullptr
                                       ? (variant != nullptr ? &variant->propeller : nullptr)
                                       : &e.propeller;
  // A line without its leading value counts as absent. Turning it into a null pointer here leaves
  // the printing below with a single test.
  if (propeller != nullptr && !propeller->radius.Given()) propeller = nullptr;
  if (propType != nullptr && propType->kind == nullptr) propType = nullptr;
  // The propeller line has two possible places, chosen by propellerFirst; the two opposite tests
  // below make exactly one call for each engine block.
  const auto printPropeller = [&] {
    if (propeller == nullptr) return;
    std::fprintf(f, " Propeller { %s %s %s %s } # radius area ratio dir\n", T(propeller->radius),
                 T(propeller->area), T(propeller->ratio), T(propeller->dir));
  };
  if (e.propellerFirst) printPropeller();
  if (e.propInertia[0].Given()) {
    std::fprintf(f, " PropInertia { %s %s %s } # ixx iyy izz\n", T(e.propInertia[0]),
                 T(e.propInertia[1]), T(e.propInertia[2]));
  }
  if (propType != nullptr) {
    std::fprintf(f, " PropType { %s %s %s } # minpitch maxpitch\n", propType->kind,
                 T(propType->minPitch), T(propType->maxPitch));
  }
  if (!e.propellerFirst) printPropeller();
  // The text can be used directly because Given means that it is not null.
  if (e.starter.Given()) std::fprintf(f, " Starter %s\n", e.starter.text);
  if (e.magType.Given()) std::fprintf(f, " MagType %s\n", e.magType.text);
  std::fputs("}\n", f);
}

// Mirrors AddMainPlane: a wing that is not full prints its sizes and drag polar and nothing else,
// which are the values the generator uses for it.
void WriteMainPlane(std::FILE* f, const AcmValues& values, const VariantValues* variant) {
  const MainPlaneValues& m = values.mainPlane;
  std::fprintf(f, "MainPlane { %s %s %s %s %s %s # area0 chord0 span0 area1 chord1 span1\n",
               T(m.size[0]), T(m.size[1]), T(m.size[2]), T(m.size[3]), T(m.size[4]), T(m.size[5]));
  if (m.full) {
    std::fprintf(f, " Position { %s %s %s %s %s %s } # x0 y0 z0 x1 y1 z1\n", T(m.position[0]),
                 T(m.position[1]), T(m.position[2]), T(m.position[3]), T(m.position[4]),
                 T(m.position[5]));
    std::fprintf(f, " Orientation { %s %s %s %s %s %s } # x0 y0 z0 x1 y1 z1\n", T(m.orientation[0]),
                 T(m.orientation[1]), T(m.orientation[2]), T(m.orientation[3]), T(m.orientation[4]),
                 T(m.orientation[5]));
  }
  // Stands between the two full sections because the generic wing prints it too, and the order of
  // lines has to stay as it is.
  std::fprintf(f, " DragPolar { %s %s } # cdo l\n", T(m.dragPolar[0]), T(m.dragPolar[1]));
  if (m.full) {
    std::fprintf(f, " Curves { %s %s %s %s %s %s }\n", W(m.curves[0]), W(m.curves[1]),
                 W(m.curves[2]), W(m.curves[3]), W(m.curves[4]), W(m.curves[5]));
    std::fprintf(f, " buffetAoa0 %s\n buffetAoa1 %s\n buffetM0 %s\n buffetM1 %s\n", T(m.buffetAoa0),
                 T(m.buffetAoa1), T(m.buffetM0), T(m.buffetM1));
    std::fprintf(f, " ACMmaxaoa %s\n", T(m.acmMaxAoa));
    WriteControl(f, m.control);
    const Num* slip =
        values.variants != nullptr ? (variant != nullptr ? variant->mainSlip : nullptr) : m.slip;
    // The first number decides for the whole line. The thrust point numbers are printed as
    // written, counted from 1, with no check against the points that exist.
    if (slip != nullptr && slip[0].Given()) {
      std::fprintf(f, " Slipstream { %s %s %s } # Thrust1 Thrust2 Percentage\n", T(slip[0]),
                   T(slip[1]), T(slip[2]));
    }
  }
  std::fputs("}\n", f);
}

void WriteSurface(std::FILE* f, const SurfaceValues& s, const VariantValues* variant) {
  std::fprintf(f, "Surface { %s %s %s %s # type description area span\n", T(s.type),
               T(s.description), T(s.area), T(s.span));
  std::fprintf(f, " Position { %s %s %s } # x y z\n", T(s.position[0]), T(s.position[1]),
               T(s.position[2]));
  std::fprintf(f, " Orientation { %s %s %s } # x y z\n", T(s.orientation[0]), T(s.orientation[1]),
               T(s.orientation[2]));
  std::fprintf(f, " Curves { %s %s %s %s }\n", W(s.curves[0]), W(s.curves[1]), W(s.curves[2]),
               W(s.curves[3]));
  WriteControl(f, s.control);
  // The choice is made for each surface: a tailplane half marked slipFromVariant prints nothing
  // when no variant matches, while a fin prints its own share for any version.
  const Num* slip = s.slipFromVariant ? (variant != nullptr ? variant->tailSlip : nullptr) : s.slip;
  if (slip != nullptr && slip[0].Given()) {
    std::fprintf(f, " Slipstream { %s %s } # Thrust Percentage\n", T(slip[0]), T(slip[1]));
  }
  std::fputs("}\n", f);
}

void WriteCylinder(std::FILE* f, const CylinderValues& c) {
  // The size and the position are each padded as one field.
  const std::string size = std::string(T(c.v[0])) + ' ' + T(c.v[1]) + ' ' + T(c.v[2]);
  const std::string at = std::string(T(c.v[3])) + ' ' + T(c.v[4]) + ' ' + T(c.v[5]);
  // Joining three numbers into one string makes the width apply to the group: "90 10 10" has 8
  // characters and gets two spaces. A longer group is printed in full and pushes the rest along.
  std::fprintf(f, "Cylinder { %-10s %-9s %s %s %s } # length diax diay x y z ox oy oz\n",
               size.c_str(), at.c_str(), T(c.v[6]), T(c.v[7]), T(c.v[8]));
}

// Prints the numbers in array order, the order DeviceParams reads them in. The dCd is the file's
// own, v[4], even where the generator uses another.
void WriteDevice(std::FILE* f, const DeviceValues& d) {
  std::fputs("Aerodevice {", f);
  for (const Num& n : d.v) std::fprintf(f, " %s", T(n));
  std::fprintf(f, " %s", W(d.animation));
  // The start decides for the pair: an end given alone is not printed, and a start without an end
  // is followed by 0.
  if (d.rangeStart.Given()) std::fprintf(f, " %s %s", d.rangeStart.text, T(d.rangeEnd));
  std::fputs(" }\n", f);
}

void WriteGear(std::FILE* f, const GearValues& g) {
  std::fprintf(f, "Gear { %s %s %s %s %s %s %s %s %s %s }\n", W(g.ident), T(g.stiffness),
               T(g.damping), T(g.rollres), T(g.friction), T(g.brakePower), W(g.key), W(g.gear),
               T(g.min), T(g.max));
}

void WriteAnim(std::FILE* f, const AnimValues& a) {
  // Without a start the name stands alone, as in "ModelAnim { rudder }"; with one, both limits
  // follow, as in "ModelAnim { rpm 0 425 }".
  if (a.start.Given()) {
    std::fprintf(f, "ModelAnim { %s %s %s }\n", W(a.name), a.start.text, T(a.end));
  } else {
    std::fprintf(f, "ModelAnim { %s }\n", W(a.name));
  }
}

}  // namespace

// Writes the lines in a fixed order, with the variant picked once and handed to the writers that
// need it. The file belongs to the caller and is not closed here; a null file writes nothing and
// returns false.
bool WriteAcmValues(const AcmValues& values, std::FILE* f, ULong version) {
  if (f == nullptr) return false;
  const VariantValues* variant = VariantFor(values, version);
  const ModelLine& m = values.model;
  std::fputs("#Aircraft setup file {\n", f);
  // The eye value is a number and not stored text, so %g drops its trailing zeros; a model with no
  // eye setting prints 0.
  std::fprintf(f, "Model { %s %s %s %g } %s\n", T(m.pitch), T(m.height), T(m.cog), EyeValue(m.eye),
               W(m.comment));
  for (const EngineValues& e : values.engines) WriteEngine(f, e, values, variant);
  WriteMainPlane(f, values, variant);
  for (const SurfaceValues& s : values.surfaces) WriteSurface(f, s, variant);
  for (const CylinderValues& c : values.cylinders) WriteCylinder(f, c);
  for (const DeviceValues& d : values.devices) WriteDevice(f, d);
  if (values.full) {
    std::fputs(
        "#Gear {ident stiffness damping rollres friction brakepower key gear/void min max }\n", f);
  }
  for (const GearValues& g : values.gear) WriteGear(f, g);
  for (const AnimValues& a : values.anims) WriteAnim(f, a);
  if (values.trim[0].Given()) {
    std::fprintf(f, "Trim { %s %s %s }\n", T(values.trim[0]), T(values.trim[1]), T(values.trim[2]));
  }
  std::fprintf(f, "MassInertias { %s %s %s }\n", T(values.inertias[0]), T(values.inertias[1]),
               T(values.inertias[2]));
  if (values.full) {
    for (int row = 0; row < 4; ++row) {
      std::fprintf(f, "FuelCockTanks { %d", row);
      // Padding to five characters lines up "true" with "false" in the four tank columns; the row
      // number from 0 to 3 comes before them.
      for (bool feeds : values.fuelCocks[row]) std::fprintf(f, " %-5s", feeds ? "true" : "false");
      std::fputs(" }\n", f);
    }
  }
  if (!values.data.empty()) {
    std::fputs("Data {\n", f);
    for (const DataValue& d : values.data) {
      // As in ApplyData, a variant row prints the variant's rudder value, and its key is left out
      // when no variant matches.
      if (!d.fromVariant) {
        std::fprintf(f, " %s %s\n", W(d.key), T(d.value));
      } else if (variant != nullptr) {
        std::fprintf(f, " %s %s\n", W(d.key), T(variant->slipstreamRudder));
      }
    }
    std::fputs("}\n\n", f);
  }
  if (!values.gains.empty()) {
    std::fputs("ACM {\n", f);
    // Prints the file's gain even where the row holds a different one for the generator, which
    // SetDefaultGains would use.
    for (const GainValue& g : values.gains) std::fprintf(f, " %s %s\n", W(g.key), T(g.file));
    std::fputs("}\n\n", f);
  }
  std::fputs("}\n", f);
  return true;
}

}  // namespace builtin_models
