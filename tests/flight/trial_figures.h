#pragma once
// Published 1940 performance trials of the types with a full flight model: the manufacturers'
// and test establishments' figures for the marks in service in the summer of 1940 (the sources
// the built-in type records were drawn from), rounded as published. Speeds are true air speeds
// in km/h; a climb is the time from sea level to the height the source names, at full throttle
// and the best climbing speed; the stall is clean (flaps and wheels up) with the engine at idle,
// indicated. A figure the sources do not give is 0.

#include "world/plane_type_flags.h"

namespace trials {

struct TrialFigures {
  ReferenceType type;
  double topKmh;      // top level speed
  double topHeightM;  // at its full-throttle height
  double climbToM;    // the height of the climb figure (20,000 ft where the source uses feet)
  double climbMin;    // minutes from sea level to climbToM
  double stallKmh;    // clean, engine idling
};

constexpr double FEET_20000 = 6096.0;

constexpr TrialFigures kTrialFigures[] = {
    // Spitfire Mk I, de Havilland two-pitch airscrew: 20,000 ft in 9.4 min.
    {PT_Spitfire1A, 571, 5800, FEET_20000, 9.4, 126},
    // Spitfire Mk IB, two Hispano cannon, constant-speed airscrew: 20,000 ft in 7.7 min with
    // the constant-speed conversion.
    {PT_Spitfire1B, 563, 5800, FEET_20000, 7.7, 128},
    // Hurricane Mk I, de Havilland two-pitch airscrew: 20,000 ft in 9.7 min.
    {PT_Hurricane1A, 521, 5800, FEET_20000, 9.7, 129},
    // Hurricane Mk I, Rotol constant-speed airscrew: 20,000 ft in 8.2 min.
    {PT_Hurricane1B, 528, 6100, FEET_20000, 8.2, 129},
    // Bf 109 E-4, DB 601A: 6,000 m in 7.75 min.
    {PT_Bf109E4, 560, 4440, 6000, 7.75, 140},
    // Bf 110 C-4, two DB 601A: 6,000 m in 10.2 min.
    {PT_Bf110C4, 560, 7000, 6000, 10.2, 150},
    // Ju 87 B-2, Jumo 211Da: its climb is published only with a bomb load.
    {PT_Ju87B2, 390, 4400, 0, 0, 120},
};

inline const TrialFigures* FiguresOf(ReferenceType type) {
  for (const TrialFigures& f : kTrialFigures) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

}  // namespace trials
