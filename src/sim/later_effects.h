#pragma once
// Effects that the route, take-off and landing code starts but that other parts of the
// simulation carry out: a man leaving his vehicle, the engine-start smoke, a running man and
// re-arming (the bombing run is StartBombing of bombing_runs.h). The man and the engine smoke are
// launched as transients into the world of the transient walk; until the others land each does
// nothing.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class FormationItem;
class item;

// Launches a man from a vehicle (the crew leaving it) towards the point where he is set down.
void LaunchBloke(FormationItem& vehicle, const Coords3D& target);
// The engine-start effect of an aircraft on the ground.
void LaunchEngineStartEffect(AirStruc& aircraft);
// Moves a running man for one frame.
void RunBloke(FormationItem& man);
