#pragma once
// The built-in aircraft models: the thirteen complex-plane types known without any data file
// are served by six models (Spitfire, Hurricane, Bf109, Bf110, Ju87 and a generic one), each
// one table of values (acm_values.h) read by its model-file writer and its built-in generator.
// The five full models also bring their named curve sets, and all but the Ju87 their
// control-law gains.

#include <cstdio>

#include "core/types.h"
#include "flight/builtin_models/acm_values.h"

class AirStruc;

namespace builtin_models {

// One row of the plane table, by plane number (the type index, 0 to 12).
struct PlaneRow {
  const char* acmName;
  ULong version;
  const AcmValues* model;
};
constexpr int PLANE_COUNT = 13;
// The row of a plane number; null outside 0..12.
const PlaneRow* Plane(SLong planeNumber);

// The six models' values.
const AcmValues& Spitfire();
const AcmValues& Hurricane();
const AcmValues& Bf109();
const AcmValues& Bf110();
const AcmValues& Ju87();
const AcmValues& Generic();

// Prints a model's file for a type version; nothing (false) without a file.
bool WriteAcmValues(const AcmValues& values, std::FILE* file, ULong version);
// Builds a model's parts into the aircraft's model for a type version, without reading any file.
void BuildAcmValues(const AcmValues& values, AirStruc& aircraft, ULong version);
// The control-law gains of a model (its built-in values) into the aircraft's model; nothing for
// a model without gains.
void SetDefaultGains(const AcmValues& values, AirStruc& aircraft);

// The writer of a plane number's model, as the class types keep it; null outside 0..12.
using AcmWriterFn = bool (*)(std::FILE* file, ULong version);
AcmWriterFn AcmWriter(SLong planeNumber);
// The built-in generator of a plane number; the generic model's for any other number.
void BuildDefaultModel(SLong planeNumber, AirStruc& aircraft, ULong version);

// Creates the curve sets of the five full models in the registry, in the order "SPITFIRE",
// "HURRICANE", "Bf109", "Bf110", "JU87B" (LoadCurves calls it before the common curves when
// "curves.dat" is missing).
void CreateTypeCurves();

}  // namespace builtin_models
