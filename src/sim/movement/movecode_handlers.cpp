#include "sim/movement/movecode_handlers.h"

// Each behaviour replaces its body here as it is built; route and leader following live in
// route_following.cpp, the small movecodes in small_movecodes.cpp, take-off and landing in
// auto_takeoff.cpp and auto_landing.cpp, the ground vehicles' driving in ground_taxi.cpp,
// the other ground vehicles, the people and the items waiting on a global in
// ground_vehicles.cpp, the bombing runs in bombing_runs.cpp.
