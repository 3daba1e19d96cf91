#pragma once
// The 3D battlefield loader: made on the world and the instance while the instance is built,
// it loads the mission's battlefields into the world; made again when the instance goes, it
// writes the battlefield state back. Until the loader is built it loads nothing, so a session
// starts with an empty world.

#include "core/types.h"

class Inst3d;
class World;

class Persons3 {
 public:
  Persons3(World* world, Inst3d* instance) : world_(world), instance_(instance) {}

  // Loads the battlefields of the mission into the world.
  void LoadBattlefields();
  // Aircraft created by the load.
  SLong AircraftCount() const { return aircraftCount_; }
  // Writes the state of the world's battlefield items back and finishes the mission's load.
  void WriteBackAndFinish();

 private:
  World* world_;
  Inst3d* instance_;
  SLong aircraftCount_ = 0;
};
