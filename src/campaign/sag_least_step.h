#pragma once
// Least form of a grouped-aircraft record's step in the 3D world, until grouped aircraft in 3D
// are built: a group following its route flies straight
// for its waypoint at its speed and takes the next waypoint on reaching it; at the last one it
// stays. Records of the campaign's own tables (never in a sector), expanded groups and records
// that stand for no aircraft are left alone.

class item;

void LeastSAGStep(item* it);
