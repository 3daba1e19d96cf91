#pragma once
// A scene for the bail-out and people-mover tests: the launch scene (an aircraft high over the
// map, the fake engine's shapes and blocks) with the man of animation type 12, the crew and its
// exits, the men's animation sequences, the ground, the samples, the diary, the view and the
// world events recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/transients/bail_out.h"
#include "sim/support/launch_test_support.h"
#include "sim/transients/people_movers.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace peopletest {

struct Event {
  std::string kind;
  UWord uid;
  SLong a;
  SLong b;
};

// What the fake services saw, and what they answer.
struct Seen {
  SLong crew = 0;                                        // the shapes' crew
  std::vector<SLong> exits;                              // members asked for
  std::vector<std::pair<const item*, SLong>> sequences;  // animations started
  bool sequenceRunning = false;                          // the answer to BlokeAnimationRunning
  SLong ground = 0;
  SLong surface = 0;
  SLong groundQueries = 0;
  std::vector<SLong> effects;  // particle effects asked for
  std::vector<SLong> samples;  // played once, at an item
  std::vector<SLong> looped;
  std::vector<SLong> stopped;
  std::vector<std::pair<const item*, SLong>> bailOuts;  // diary: crew booked
  SLong killed = 0;                                     // diary: crew deaths
  SLong alive = 0;                                      // diary: crew alive
  SLong playerFate = 0;                                 // the highest fate raised
  SLong viewMode = 0;
  const item* followed = nullptr;
  SLong viewToldBailOut = 0;
  std::vector<ShapeNum> shapeChanges;
  std::vector<Event> events;
  const Coords3D* viewer = nullptr;  // the view's viewer position
};

inline Seen& S() {
  static Seen seen;
  return seen;
}

inline SLong Count(const std::vector<SLong>& v, SLong x) {
  return static_cast<SLong>(std::count(v.begin(), v.end(), x));
}

inline SLong LastSequence(const item* man) {
  SLong last = -1;
  for (const auto& [it, seq] : S().sequences) {
    if (it == man) last = seq;
  }
  return last;
}

class PeopleScene : public launchtest::Scene {
 public:
  PeopleScene() {
    S() = Seen{};
    ShapeHeader man;
    man.AnimType = 12;
    launchtest::Shapes()[bail_out::BLOKE] = man;

    Engine3dHooks engine = launchtest::FakeEngine();
    engine.crewCount = [](ShapeNum) { return S().crew; };
    engine.crewExitPoint = [](item* aircraft, SLong member, Coords3D& point, SLong& side) {
      S().exits.push_back(member);
      point = aircraft->World;
      point.X += 100 * member;
      side = member & 1;
      return true;
    };
    engine.setBlokeAnimation = [](item* man, SLong sequence) {
      S().sequences.push_back({man, sequence});
      return true;
    };
    engine.blokeAnimationRunning = [](item*, SLong) { return S().sequenceRunning; };
    engine.changeItemShape = [](item* it, ShapeNum shape) {
      S().shapeChanges.push_back(shape);
      it->shape = shape;
      return true;
    };
    SetEngine3dHooks(engine);

    LandscapeHooks land;
    land.groundLevelAt = [](const Coords3D&) {
      ++S().groundQueries;
      return S().ground;
    };
    land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
      ++S().groundQueries;
      surface = S().surface;
      return S().ground;
    };
    SetLandscapeHooks(land);

    SoundHooks sound;
    sound.playItemSample = [](SLong sample, item*, SLong) { S().samples.push_back(sample); };
    sound.playOnce3 = [](SLong sample, item*, SLong) { S().samples.push_back(sample); };
    sound.playLooped = [](SLong sample, item*, SLong) { S().looped.push_back(sample); };
    sound.stopItemSample = [](SLong sample, item*) { S().stopped.push_back(sample); };
    SetSoundHooks(sound);

    CampaignHooks campaign;
    campaign.countBailOut = [](item* aircraft, SLong crew) {
      S().bailOuts.push_back({aircraft, crew});
    };
    campaign.bookCrewFate = [](item*, bool killed) { ++(killed ? S().killed : S().alive); };
    campaign.raisePlayerFate = [](SLong fate) { S().playerFate = std::max(S().playerFate, fate); };
    SetCampaignHooks(campaign);

    ViewsHooks views = launchtest::FakeViews();
    views.startItemEffect = [](SLong effect, item*) {
      S().effects.push_back(effect);
      return SLong{0};
    };
    // The walk takes the viewer from the view each tick.
    views.viewerPosition = []() -> const Coords3D* { return S().viewer; };
    views.setPlayerViewMode = [](SLong mode) { S().viewMode = mode; };
    views.followItem = [](item* it) { S().followed = it; };
    views.playerBailOut = [](AirStruc*) { ++S().viewToldBailOut; };
    SetViewsHooks(views);
    S().viewer = &viewer;

    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong b) {
      S().events.push_back({kind, uid, a, b});
    });
    // High over the map, level, flying north at 90 m/s.
    plane.World.Y = 300000;
  }
  ~PeopleScene() { world_events::ResetForTests(); }

  void Tick() { Transient_Manager.MoveAllTransients(world); }

  // The live transients of a code.
  std::vector<TransientItem*> LiveOf(UByte code) const {
    std::vector<TransientItem*> out;
    for (TransientItem* t : Live()) {
      if (t->MoveCode() == code) out.push_back(t);
    }
    return out;
  }
  std::vector<TransientItem*> Men() const {
    std::vector<TransientItem*> out;
    for (TransientItem* t : LiveOf(MOBILE_PARACHUTE)) {
      if (t->shape == bail_out::BLOKE) out.push_back(t);
    }
    return out;
  }
  std::vector<TransientItem*> Chutes() const {
    std::vector<TransientItem*> out;
    for (TransientItem* t : LiveOf(MOBILE_PARACHUTE)) {
      if (t->shape != bail_out::BLOKE) out.push_back(t);
    }
    return out;
  }
  std::vector<const Event*> EventsOf(const std::string& kind) const {
    std::vector<const Event*> out;
    for (const Event& e : S().events) {
      if (e.kind == kind) out.push_back(&e);
    }
    return out;
  }
};

}  // namespace peopletest
