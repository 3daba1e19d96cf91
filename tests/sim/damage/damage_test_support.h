#pragma once
// Shared by the damage-behaviour and landing-outcome tests: aircraft of an aircraft shape, a log
// of the loss calls (the death switch, explosions, parts knocked off, bail-outs) that also does
// what the death switch does to the movecode, and a way to steer the shared random generator to
// a chosen draw.

#include <gtest/gtest.h>

#include <vector>

#include "core/math_lib.h"
#include "sim/support/movement_test_support.h"
#include "sim/damage/loss_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/shape_header.h"

namespace damagetest {

struct LossLog {
  std::vector<SLong> movecodes;  // asked of the death switch, in order
  int explosions = 0;
  item* hitter = nullptr;
  bool allParts = false;
  int partsKnockedOff = 0;
  SLong partByte = 0;
  int bailOuts = 0;
  bool ejects = false;  // whether a bail-out gets the pilot out
};

inline LossLog& Losses() {
  static LossLog log;
  return log;
}

inline const ShapeHeader* AircraftShape(ShapeNum) {
  static const ShapeHeader header = [] {
    ShapeHeader h;
    h.AnimType = 1;
    return h;
  }();
  return &header;
}

inline const ShapeHeader* GroundShape(ShapeNum) {
  static const ShapeHeader header = [] {
    ShapeHeader h;
    h.AnimType = 5;
    return h;
  }();
  return &header;
}

// Every shape an aircraft shape of the full layout; the loss calls logged.
inline void InstallLossLog() {
  Losses() = LossLog{};
  Engine3dHooks engine = GetEngine3dHooks();
  engine.getShapeData = &AircraftShape;
  engine.shapeAnimSize = [](ShapeNum) { return SLong{aircraft_anim::AIRCRAFT_ANIM_SIZE}; };
  SetEngine3dHooks(engine);
  LossHooks loss;
  loss.setDeathMovecode = [](AirStruc& aircraft, SLong movecode) {
    Losses().movecodes.push_back(movecode);
    aircraft.SetMoveCode(static_cast<int>(movecode));
    return SLong{1};
  };
  loss.explodeAircraft = [](AirStruc*, item* hitter, World*, bool allParts) {
    ++Losses().explosions;
    Losses().hitter = hitter;
    Losses().allParts = allParts;
  };
  loss.destroyHitPart = [](AirStruc*, item*, World*, SLong partByte) {
    ++Losses().partsKnockedOff;
    Losses().partByte = partByte;
  };
  loss.bailOut = [](AirStruc& aircraft, World&) {
    ++Losses().bailOuts;
    if (Losses().ejects) aircraft.weap.SetEjected(true);
  };
  SetLossHooks(loss);
}

// The generator's table filled from a seed; the same seed gives the same draws.
inline void Seed(UWord seed) {
  Math_Lib.ResetForTests();
  for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) {
    Math_Lib.SetRndState(i, static_cast<UWord>(seed * 40503u + static_cast<unsigned>(i) * 7919u));
  }
}

// The first seed whose draws, made by draws() after seeding, answer true; the generator is
// seeded with it again. Fails the test when none of the first 4096 seeds does.
template <class Draws>
UWord SeedFor(Draws draws) {
  for (unsigned seed = 1; seed < 4096; ++seed) {
    Seed(static_cast<UWord>(seed));
    if (draws()) {
      Seed(static_cast<UWord>(seed));
      return static_cast<UWord>(seed);
    }
  }
  ADD_FAILURE() << "no seed gives the draws";
  return 0;
}

}  // namespace damagetest
