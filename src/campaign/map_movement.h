#pragma once
// The campaign map's movement of a grouped-aircraft record in the 3D world, in its least form
// until the campaign's own map movement is built: a group following its route flies straight
// for its waypoint at its speed and takes the next waypoint on reaching it; at the last one it
// stays. Records of the campaign's own tables (never in a sector), expanded groups and records
// that stand for no aircraft are left alone.

class item;

void MapMoveStep(item* it);
