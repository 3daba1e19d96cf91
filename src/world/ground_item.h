#pragma once
// Ground items that move on their own: the vehicles and the people of the airfields, formation
// items led by their group. This level adds no field; it holds the stops of the ground movers,
// which start the person's animation sequences through the 3D engine (Engine3dHooks).

#include "world/item.h"

class GroundItem : public FormationItem {
 public:
  // The animation sequences of a person item.
  static constexpr SLong SEQUENCE_STAND = 1;
  static constexpr SLong SEQUENCE_TALK = 13;

  // Stands still: the velocity cleared, then the standing sequence, unless it is already the
  // current one and has finished.
  void Stop();
  // Stands still and turns half-way to face its leader (or, without one, its follower), with
  // the turn-and-talk sequence. When that sequence is already the current one and has
  // finished, the heading keeps turning to the last Intercept().hdg.
  void StopAndFace();
};
