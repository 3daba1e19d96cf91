#pragma once
// A scene for the launch tests: a world with a truck, an aircraft and a large building, the 3D
// engine's shapes and animation blocks faked by a small table, the particle system answering
// for one chosen effect, and the viewer, frame rate and view point of the transient manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/shape_header.h"
#include "world/views_hooks.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace launchtest {

// Shapes of the scene's own items.
constexpr ShapeNum kTruckShape = 600;
constexpr ShapeNum kAircraftShape = 100;   // its heavy bomb is shape 36
constexpr ShapeNum kCloudShape = 601;      // four times the size of BDUST
constexpr ShapeNum kFootprintShape = 602;  // four times the extents of CLSFIR each way
constexpr ShapeNum kBigShape = 603;        // size word 832
constexpr ShapeNum kJunkShape = 604;

// Every block of the fake engine has this many bytes (an aircraft's 159).
constexpr SLong kBlockSize = 32;

// The shapes' headers, by number; a shape missing from the table answers an empty header.
inline std::map<ShapeNum, ShapeHeader>& Shapes() {
  static std::map<ShapeNum, ShapeHeader> shapes;
  return shapes;
}

// The effect the particle system shows (its answer 7); -1 for none.
inline SLong& ParticleEffect() {
  static SLong effect = -1;
  return effect;
}

inline SLong& InstanceClock() {
  static SLong clock = 0;
  return clock;
}

inline SLong FakeAnimSize(ShapeNum shape) {
  auto it = Shapes().find(shape);
  return it != Shapes().end() && it->second.AnimType == 1 ? aircraft_anim::AIRCRAFT_ANIM_SIZE
                                                          : kBlockSize;
}

inline Engine3dHooks FakeEngine() {
  Engine3dHooks engine;
  engine.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
    static const ShapeHeader empty;
    auto it = Shapes().find(shape);
    return it != Shapes().end() ? &it->second : &empty;
  };
  engine.shapeAnimSize = [](ShapeNum shape) { return FakeAnimSize(shape); };
  engine.allocAnimData = [](item* it) {
    SLong size = FakeAnimSize(it->shape);
    if (it->Status.size == AIRSTRUCSIZE) size = std::max<SLong>(size, 159);
    it->ReleaseAnim();
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
    return size;
  };
  engine.copyAnimData = [](const UByte* source, SLong sourceSize, ShapeNum shape) {
    const SLong size = FakeAnimSize(shape);
    AnimDataPtr block = AnimDataPtr::Allocate(static_cast<size_t>(size));
    std::memcpy(block.Data(), source, static_cast<size_t>(std::min(size, sourceSize)));
    return block;
  };
  engine.inView = [](const Coords3D&) { return true; };
  // The launcher record's type byte, as the engine marks it.
  engine.initTrailLauncher = [](item*, UByte* record, SLong, SLong, UByte type) {
    record[5] = type;
  };
  return engine;
}

inline ViewsHooks FakeViews() {
  ViewsHooks views;
  views.startItemEffect = [](SLong effect, item*) {
    return effect == ParticleEffect() ? SLong{7} : SLong{0};
  };
  views.instanceClock = [](const ViewPoint*) { return InstanceClock(); };
  return views;
}

// A launched transient as the tests see it.
struct Launched {
  ShapeNum shape;
  UByte code;
  SLong life;
};

class Scene {
 public:
  Scene() {
    transient_manager::ResetForTests();
    Shapes().clear();
    ShapeHeader aircraft;
    aircraft.AnimType = 1;
    Shapes()[kAircraftShape] = aircraft;
    ShapeHeader dust;
    dust.size = 100;
    Shapes()[launch_shapes::BDUST] = dust;
    ShapeHeader cloudShape;
    cloudShape.size = 400;
    cloudShape.halfX = 50;
    cloudShape.halfZ = 30;
    Shapes()[kCloudShape] = cloudShape;
    ShapeHeader fire;
    fire.halfX = 10;
    fire.halfZ = 10;
    Shapes()[launch_shapes::CLSFIR] = fire;
    ShapeHeader footprint;
    footprint.halfX = 40;
    footprint.halfZ = 40;
    Shapes()[kFootprintShape] = footprint;
    ShapeHeader big;
    big.size = 832;
    Shapes()[kBigShape] = big;
    ParticleEffect() = -1;
    InstanceClock() = 0;
    SetEngine3dHooks(FakeEngine());
    SetViewsHooks(FakeViews());

    truck.World = Coords3D{0x120000, 500, 0x130000};
    truck.shape = kTruckShape;
    truck.hdg = static_cast<Angles>(0x1000);
    truck.vel_x = 1000;
    truck.vel_ = 1000;
    plane.World = Coords3D{0x120000, 300000, 0x130000};
    plane.shape = kAircraftShape;
    plane.hdg = static_cast<Angles>(0x2000);
    plane.vel_z = 900000;
    plane.vel_ = 900000;
    GetEngine3dHooks().allocAnimData(&plane);
    cloud.World = truck.World;
    cloud.shape = kCloudShape;
    NearViewer();
    Transient_Manager.SetFrameRate(25);
  }
  ~Scene() {
    transient_manager::ResetForTests();
    plane.ReleaseAnim();
    world_hooks::ResetForTests();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  item* Truck() { return &truck; }
  AirStruc* Aircraft() { return &plane; }
  item* Cloud() { return &cloud; }

  void NearViewer() {
    viewer = truck.World;
    viewer.Y += 1000;
    Transient_Manager.SetViewerPosition(&viewer);
  }
  void FarViewer() {
    viewer = truck.World;
    viewer.X += 450000;
    Transient_Manager.SetViewerPosition(&viewer);
  }

  // The live transients, oldest first.
  std::vector<TransientItem*> Live() const {
    std::vector<TransientItem*> out;
    for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) {
      if (!t->IsDead()) out.push_back(t);
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  World world;
  MobileItem truck;
  AirStruc plane;
  MobileItem cloud;
  Coords3D viewer;
};

}  // namespace launchtest
