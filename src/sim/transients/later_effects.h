#pragma once
// Effects that the route, take-off and landing code starts but that the transient code carries
// out: a man leaving his vehicle and the engine-start smoke (the bombing run is StartBombing of
// bombing_runs.h, a running man RunBloke of people_movers.h). Both are launched as transients into
// the world of the transient walk.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class FormationItem;
class item;

// Launches a man from a vehicle (the crew leaving it) towards the point where he is set down.
void LaunchBloke(FormationItem& vehicle, const Coords3D& target);
// The engine-start effect of an aircraft on the ground.
void LaunchEngineStartEffect(AirStruc& aircraft);
