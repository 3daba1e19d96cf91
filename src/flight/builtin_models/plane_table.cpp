// The plane table: the thirteen complex-plane types known without a data file, their model
// names, versions and built-in models.

#include <array>
#include <utility>

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

const PlaneRow* Rows() {
  static const PlaneRow rows[PLANE_COUNT] = {
      {"Spitfire1A", 1, &Spitfire()},   {"Spitfire1B", 2, &Spitfire()},
      {"Hurricane1A", 1, &Hurricane()}, {"Hurricane1B", 2, &Hurricane()},
      {"Defiant", 1, &Generic()},       {"Blenheim", 1, &Generic()},
      {"Bf109E4", 1, &Bf109()},         {"Bf110C4", 1, &Bf110()},
      {"Ju87B2", 1, &Ju87()},           {"Do17", 1, &Generic()},
      {"Ju88", 1, &Generic()},          {"He111", 1, &Generic()},
      {"He59", 1, &Generic()},
  };
  return rows;
}

// One writer per plane number, each printing its row's model.
template <int N>
bool WritePlane(std::FILE* file, ULong version) {
  return WriteAcmValues(*Rows()[N].model, file, version);
}

template <int... N>
constexpr std::array<AcmWriterFn, sizeof...(N)> Writers(std::integer_sequence<int, N...>) {
  return {&WritePlane<N>...};
}

constexpr auto kWriters = Writers(std::make_integer_sequence<int, PLANE_COUNT>{});

}  // namespace

const PlaneRow* Plane(SLong planeNumber) {
  if (planeNumber < 0 || planeNumber >= PLANE_COUNT) return nullptr;
  return &Rows()[planeNumber];
}

AcmWriterFn AcmWriter(SLong planeNumber) {
  if (planeNumber < 0 || planeNumber >= PLANE_COUNT) return nullptr;
  return kWriters[static_cast<size_t>(planeNumber)];
}

void BuildDefaultModel(SLong planeNumber, AirStruc& aircraft, ULong version) {
  const PlaneRow* row = Plane(planeNumber);
  BuildAcmValues(row != nullptr ? *row->model : Generic(), aircraft, version);
}

}  // namespace builtin_models
