// Benchmarks of the 3D library (to be written).
#include <benchmark/benchmark.h>
