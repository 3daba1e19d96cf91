// The hit effects: the dispatcher over the animation codes (the particle offer, the viewer's
// ranges and the marks left instead), the ground impacts by impact kind and surface, the
// destruction of aircraft and their parts, the heavy bomb's member blast and the toss.

#include "sim/damage/hit_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/math_lib.h"
#include "sim/support/launch_test_support.h"
#include "sim/support/transient_test_support.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/net_hooks.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {

using namespace launchtest;
using namespace launch_shapes;

// What the fake hooks saw.
struct Record {
  // Each entry pairs the position with the intensity passed to the hook; the marks stay in call
  // order, so a test can tell two effects apart by index.
  std::vector<std::pair<Coords3D, SLong>> marks;
  // Here the second value is the surface code and not an intensity.
  std::vector<std::pair<Coords3D, SLong>> impactMarks;
  std::vector<SLong> samples;
  std::vector<SLong> cues;       // intensity cues
  std::vector<SLong> sequences;  // music sequences
  std::vector<Coords3D> impactViews;
  SLong loopedStops = 0;
  SLong booked = 0;
  SLong countDowns = 0;
  // The default -1 equals none of the effects the tests offer, so the particle system declines and
  // the launched items can be checked.
  SLong pointEffect = -1;  // the particle effect the particle system shows at a point
  // Not owned: it points into the fixture's scene, and null means there is no viewer. SetUp
  // replaces the whole record, so a pointer from the previous test's scene is gone before any hook
  // can return it.
  const Coords3D* viewer = nullptr;
};

// The fake hooks are lambdas without captures, so they can reach only static state, and this
// function holds it. It outlives each test, which is why SetUp must reset it.
Record& Seen() {
  static Record record;
  return record;
}

// The impact kinds and strengths of the weapons the ground-impact tests drop.
constexpr ShapeNum kRoundShape = 900;
// Each number only indexes the shape table. What a shape does on impact comes from the kind,
// strength and size that SetUp stores with AddShape, so a new constant needs an AddShape call too.
constexpr ShapeNum kNapalmShape = 901;
constexpr ShapeNum kBomb30Shape = 903;
constexpr ShapeNum kBomb20Shape = 904;
constexpr ShapeNum kFragmentShape = 905;
constexpr ShapeNum kLargeFragmentShape = 906;
constexpr ShapeNum kBuildingShape = 907;
// SetUp adds no header for this one; the tank test only gives the number to the truck.
constexpr ShapeNum kTankShape = 271;

// Shared base of all the tests here: a scene with a truck and an aircraft, small test shapes, and
// hooks that write what they are told into Seen(). Tests then compare live transients and recorded
// calls. GoogleTest builds a new fixture object for each test, but hooks, shapes and the transient
// manager are global, so SetUp has to put them into a known state.
class HitEffectsTest : public ::testing::Test {
 protected:
  // The record is cleared first and the viewer placed last, because Viewer writes its position
  // into the record and an earlier call would be wiped.
  void SetUp() override {
    Seen() = Record{};
    SetFrameTime(4);
    AddShape(kRoundShape, 0, 10, 1);
    AddShape(kNapalmShape, 1, 40, 10);
    AddShape(kBomb30Shape, 3, 30, 10);
    AddShape(kBomb20Shape, 3, 20, 10);
    AddShape(kFragmentShape, 2, 5, 2);
    AddShape(kLargeFragmentShape, 2, 5, 20);
    AddShape(kBuildingShape, 2, 30, 300);

    // This starts from the hooks already installed and replaces three of them, so the others keep
    // working. The landscape, sound and campaign hooks below start from default objects instead,
    // which drops whatever an earlier test had put there.
    ViewsHooks views = GetViewsHooks();
    views.viewerPosition = []() { return Seen().viewer; };
    // A result of 1 tells the dispatcher that a particle effect was shown, 0 that it must launch
    // its own items.
    views.startPointEffect = [](SLong effect, item*, const Coords3D&) {
      return effect == Seen().pointEffect ? SLong{1} : SLong{0};
    };
    views.startImpactView = [](const Coords3D& p) { Seen().impactViews.push_back(p); };
    SetViewsHooks(views);

    LandscapeHooks land;
    land.addMarkPoint = [](const Coords3D& p, SLong kind) { Seen().marks.emplace_back(p, kind); };
    land.addImpactMark = [](const Coords3D& p, SLong surface) {
      Seen().impactMarks.emplace_back(p, surface);
    };
    SetLandscapeHooks(land);

    SoundHooks sound;
    // This hook and playOnce3 feed the same list, so the tests check which sample was heard and
    // not by which call.
    sound.playItemSample = [](SLong s, item*, SLong) { Seen().samples.push_back(s); };
    sound.playOnce3 = [](SLong s, item*, SLong) { Seen().samples.push_back(s); };
    sound.stopLoopedEffect = [] { ++Seen().loopedStops; };
    sound.musicIntensityCue = [](SLong cue, SLong, SLong) { Seen().cues.push_back(cue); };
    sound.musicSequence = [](SLong seq, SLong, SLong) { Seen().sequences.push_back(seq); };
    SetSoundHooks(sound);

    CampaignHooks campaign;
    campaign.bookDestroyed = [](item*, item*) { ++Seen().booked; };
    campaign.destroyedCountDown = [] { ++Seen().countDowns; };
    SetCampaignHooks(campaign);

    Engine3dHooks engine = GetEngine3dHooks();
    // Stands in for the 3D engine's damage state: the level goes straight into the part's
    // animation byte. That is how the destruction tests can read 255 from a broken part and 0 from
    // one left alone.
    engine.updateDamageState = [](item*, item*, UByte* byte, SLong level, SLong, SLong) {
      *byte = static_cast<UByte>(level);
      return true;
    };
    SetEngine3dHooks(engine);
    Transient_Manager.SetWalkWorld(&scene.world);
    Viewer(true);
  }

  // The two globals may point at aircraft that belong to the fixture or its scene, so they are
  // cleared before those objects are destroyed. The frame time is put back because a test may have
  // changed it.
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    SetFrameTime(4);
  }

  // Replaces the whole header in the global shape table, so fields not set here take their default
  // values.
  static void AddShape(ShapeNum shape, UByte kind, UByte strength, UWord size) {
    ShapeHeader h;
    h.collisionSubType = kind;
    h.collisionType = strength;
    h.size = size;
    Shapes()[shape] = h;
  }

  // The viewer beside the truck, or none at all.
  void Viewer(bool near) {
    // The viewer's position is known in two places, the transient manager and the answer of the
    // viewerPosition hook. Both must change together, or range checks through one would contradict
    // the other.
    if (near) {
      scene.NearViewer();
      Seen().viewer = &scene.viewer;
    } else {
      Transient_Manager.SetViewerPosition(nullptr);
      Seen().viewer = nullptr;
    }
  }

  // A weapon of the aircraft at the truck, of a shape, falling at a speed.
  TransientItem* Weapon(ShapeNum shape, SLong fall = 0) {
    // Launched by the scene's aircraft, which makes that aircraft the owner that the player checks
    // look at. Shape, place and speed are overwritten afterwards. A positive fall becomes a
    // negative vel_y, so 10000 means falling at 10000. The item is remembered so that Made can
    // leave it out.
    TransientItem* t = transient_test::Launch(0, MOBILE_BOMBDROP, scene.Aircraft());
    t->shape = shape;
    t->World = scene.truck.World;
    t->vel_y = -fall;
    weapons.push_back(t);
    return t;
  }

  // A standard hit on the truck: the hit point lies 200 above the impact point, so a test can tell
  // which of the two an effect used. There is no hitter and no launcher record unless the test
  // sets one.
  HitEffectEvent Event(SLong code) {
    HitEffectEvent e;
    e.hit = scene.Truck();
    e.point = scene.truck.World;
    e.point.Y += 200;
    e.impact = scene.truck.World;
    e.world = &scene.world;
    e.code = code;
    e.strength = 10;
    e.count = 8;
    return e;
  }

  // The live transients other than the weapons the test made.
  std::vector<TransientItem*> Made() const {
    // Filters by address, so the list in weapons must hold only items that are still live. After a
    // reset of the manager it has to be cleared, or a new item at an old address would be hidden.
    std::vector<TransientItem*> out;
    for (TransientItem* t : scene.Live()) {
      if (std::find(weapons.begin(), weapons.end(), t) == weapons.end()) out.push_back(t);
    }
    return out;
  }

  std::vector<ShapeNum> LiveShapes() const {
    std::vector<ShapeNum> shapes;
    for (TransientItem* t : Made()) shapes.push_back(t->shape);
    return shapes;
  }

  bool Launched(ShapeNum shape) const {
    const auto shapes = LiveShapes();
    return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
  }

  // The range is half open: Played(29505, 5) accepts 29505 to 29509. It suits rows that may choose
  // one sample out of several.
  bool Played(SLong first, SLong range = 1) const {
    for (SLong s : Seen().samples) {
      if (s >= first && s < first + range) return true;
    }
    return false;
  }

  Scene scene;
  // Not owned; kept only so that Made can leave these items out.
  std::vector<TransientItem*> weapons;
};

// ---- HitEffect ----

struct CodeCase {
  // One row drives three tests: with a viewer near, with no viewer, and with the particle system
  // accepting the effect.
  SLong code;
  // Shapes that must be among the launched items with the viewer near.
  std::vector<ShapeNum> near;
  // Without a viewer: the mark's intensity per centisecond x dt (0: no mark) and the shapes
  // still launched (effects that need no viewer).
  SLong farMark;
  // The near list is a minimum, and further shapes do not fail the test. This list is exact as a
  // set: a shape launched without a viewer must be in it, and each one in it must be launched.
  std::vector<ShapeNum> far;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the code in a failure
// message instead of the raw bytes of the row.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << "code " << c.code;
}

// A row with an empty near list expects that nothing at all is launched, so adding an effect to
// one of those codes must come with a change here.
const CodeCase kCodeCases[] = {
    {ANIM_DEFAULT, {DRTSHK, PLUME1}, 128, {}},
    {ANIM_SMALLCOLLAPSE, {DRTSHK, PLUME1}, 128, {}},
    {ANIM_SMALLEXPLOSION, {SPARKY, SMOKE, CLSFIR}, 128, {}},
    {ANIM_BIGCOLLAPSE, {DRTSHK, VAPSHP}, 250, {}},
    {ANIM_BIGEXPLOSION, {BEXP}, 0, {}},
    {ANIM_SMALLDEBRIS, {SPARKY}, 0, {}},
    {ANIM_SMALLSPARK, {SPARKY}, 0, {}},
    {ANIM_SMALLFIRE, {SMLFIR}, 0, {SMLFIR}},
    {ANIM_BIGFIRE, {FIRE}, 0, {}},
    {ANIM_FUELBARRELS, {FIRE, CLUSTF}, 0, {FIRE, CLUSTF}},
    {ANIM_ATEAM, {EMPTY}, 0, {EMPTY}},
    {ANIM_TRAINDEATH, {VAPSHP}, 0, {VAPSHP}},
    {ANIM_BLOKESEXPLODE, {BLOKE}, 0, {}},
    {ANIM_SMALLFLASH, {SMFLSH}, 0, {}},
    {ANIM_CHATEAUDEATH, {}, 0, {}},
    {ANIM_WEAPONDAMAGE, {}, 0, {}},
    {ANIM_SMALLCOLLAPSEEXPLODE, {}, 0, {}},
    {ANIM_BIGCOLLAPSEEXPLODE, {}, 0, {}},
    {ANIM_COMEDYBALLOON, {}, 0, {}},
};

class HitEffectCodeTest : public HitEffectsTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(HitEffectCodeTest, ViewerNearLaunchesTheRowsEffectsAndLeavesNoMark) {
  const CodeCase& c = GetParam();
  // Taken before the call, since the checks at the end compare the truck's position with it.
  const Coords3D before = scene.truck.World;
  HitEffect(Event(c.code));
  for (ShapeNum shape : c.near) EXPECT_TRUE(Launched(shape)) << "shape " << shape;
  // With no shapes listed the loop above checks nothing, so this makes the row assert that no
  // transient is live.
  if (c.near.empty()) {
    EXPECT_TRUE(scene.Live().empty());
  }
  EXPECT_TRUE(Seen().marks.empty());
  // The item went back to where it stood.
  EXPECT_EQ(scene.truck.World.X, before.X);
  EXPECT_EQ(scene.truck.World.Y, before.Y);
  EXPECT_EQ(scene.truck.World.Z, before.Z);
}

// Checks both directions, launched against listed and listed against launched, so an effect that
// starts to ignore the viewer's range fails here as well as one that stops doing so.
TEST_P(HitEffectCodeTest, WithoutAViewerOnlyMarksOrRangelessEffects) {
  const CodeCase& c = GetParam();
  Viewer(false);
  HitEffect(Event(c.code));
  const auto shapes = LiveShapes();
  for (ShapeNum shape : shapes) {
    EXPECT_NE(std::find(c.far.begin(), c.far.end(), shape), c.far.end()) << "shape " << shape;
  }
  for (ShapeNum shape : c.far) EXPECT_TRUE(Launched(shape)) << "shape " << shape;
  if (c.farMark == 0) {
    EXPECT_TRUE(Seen().marks.empty());
    return;
  }
  ASSERT_EQ(Seen().marks.size(), 1u);
  const auto& [point, intensity] = Seen().marks[0];
  // The division by 4 is the frame time set in SetUp: 128 gives 32, and 250 gives 62 because
  // integer division drops the rest.
  EXPECT_EQ(intensity, c.farMark / 4);
  const Coords3D impact = Event(c.code).impact;
  EXPECT_EQ(point.X, impact.X);
  // The mark floats above the impact point, not the hit point 200 higher. Its height is accepted
  // anywhere from 8000 up to, but not including, 9000 above the impact.
  EXPECT_GE(point.Y, impact.Y + 8000);
  EXPECT_LT(point.Y, impact.Y + 9000);
}

TEST_P(HitEffectCodeTest, AParticleAnswerLaunchesAndMarksNothing) {
  const CodeCase& c = GetParam();
  // The dispatcher offers an effect numbered from the base plus the animation code, and the hook
  // accepts only this one. An offer with any other number would be declined, and items would then
  // appear.
  Seen().pointEffect = ANIM_PARTICLE_BASE + c.code;
  HitEffect(Event(c.code));
  EXPECT_TRUE(scene.Live().empty());
  EXPECT_TRUE(Seen().marks.empty());
  EXPECT_TRUE(Seen().samples.empty());
  // The second half removes the viewer: an accepted particle effect must also prevent the mark
  // that some rows would leave at long range.
  Viewer(false);
  HitEffect(Event(c.code));
  EXPECT_TRUE(Seen().marks.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, HitEffectCodeTest, ::testing::ValuesIn(kCodeCases));

// The rows whose effects wait on the viewer's range: a viewer just inside the radius sees them
// (something launched or heard, no mark); one just outside sees nothing, and the rows that end
// in a mark leave one.
struct RangeCase {
  // Each row is tested at 1000 inside and 1000 outside its radius, so a radius of 20000 is probed
  // at 19000 and 21000. The distance exactly at the limit is not pinned down.
  SLong code;
  SLong radius;
  bool elseMark;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "code " << c.code << " radius " << c.radius;
}

// The radius belongs to the code, not to its family: the small impact explosion reaches 400000 and
// the big one 320000. Only the rows marked true fall back to a mark when the viewer is too far
// away.
const RangeCase kRangeCases[] = {
    {ANIM_DEFAULT, 160000, true},           {ANIM_SMALLCOLLAPSE, 160000, true},
    {ANIM_BIGEXPLOSION, 400000, false},     {ANIM_SMALLEXPLOSION, 400000, true},
    {ANIM_GROUNDDEBRIS, 200000, false},     {ANIM_SMALLDEBRIS, 50000, false},
    {ANIM_SMALLSPARK, 50000, false},        {ANIM_GROUNDRICOCHET, 20000, false},
    {ANIM_BIGFIRE, 400000, false},          {ANIM_BIGCOLLAPSE, 400000, true},
    {ANIM_CHICKENS, 100000, false},         {ANIM_BLOKESNAPALM, 200000, false},
    {ANIM_BLOKES, 200000, false},           {ANIM_BLOKESEXPLODE, 100000, false},
    {ANIM_NAPALM, 400000, false},           {ANIM_SMALLIMPACTEXPLODE, 400000, false},
    {ANIM_BIGIMPACTEXPLODE, 320000, false}, {ANIM_DEBRISDIRT, 100000, false},
    {ANIM_DEBRISMECH, 100000, false},       {ANIM_DEBRISWOOD, 100000, false},
    {ANIM_DEBRISBRICK, 100000, false},      {ANIM_SMALLIMPACTNODIRT, 400000, false},
    {ANIM_BIGIMPACTNODIRT, 400000, false},  {ANIM_DUSTCLOUD, 100000, false},
    {ANIM_WOODRICOCHET, 20000, false},      {ANIM_SMALLFLASH, 400000, false},
    {ANIM_FUELEXPLOSION, 200000, false},
};

class HitEffectRangeTest : public HitEffectsTest, public ::testing::WithParamInterface<RangeCase> {
 protected:
  // The viewer level with the hit point, a distance east of it.
  void ViewerAt(SLong distance) {
    // Measured from the hit point and not from the truck, so the height difference is zero and the
    // distance is exactly the offset in X. Both copies of the viewer's position are updated, as in
    // Viewer.
    scene.viewer = Event(GetParam().code).point;
    scene.viewer.X += distance;
    Transient_Manager.SetViewerPosition(&scene.viewer);
    Seen().viewer = &scene.viewer;
  }
  HitEffectEvent RangeEvent() {
    HitEffectEvent e = Event(GetParam().code);
    e.memberShape = kBuildingShape;  // debris, flashes and clouds have a size to go by
    e.strength = 30;
    return e;
  }
};

TEST_P(HitEffectRangeTest, JustInsideTheRadiusTheRowRuns) {
  ViewerAt(GetParam().radius - 1000);
  HitEffect(RangeEvent());
  // Either sign is enough, since a row may show its effect through a sample alone.
  EXPECT_TRUE(!Made().empty() || !Seen().samples.empty());
  EXPECT_TRUE(Seen().marks.empty());
}

TEST_P(HitEffectRangeTest, JustOutsideTheRadiusOnlyTheMarkIsLeft) {
  ViewerAt(GetParam().radius + 1000);
  HitEffect(RangeEvent());
  EXPECT_TRUE(Made().empty());
  EXPECT_TRUE(Seen().samples.empty());
  // Nothing launched and nothing heard is required of every row; the mark count is exact, so a
  // second mark fails too.
  EXPECT_EQ(Seen().marks.size(), GetParam().elseMark ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, HitEffectRangeTest, ::testing::ValuesIn(kRangeCases));

// The intensity is divided by the frame time, so a longer frame leaves a weaker mark. With 8
// instead of 4, 250 becomes 31 and 128 becomes 16.
TEST_F(HitEffectsTest, MarkIntensityIsSpreadOverTheFrameTime) {
  Viewer(false);
  SetFrameTime(8);
  HitEffect(Event(ANIM_BIGCOLLAPSE));
  HitEffect(Event(ANIM_DEFAULT));
  ASSERT_EQ(Seen().marks.size(), 2u);
  EXPECT_EQ(Seen().marks[0].second, 250 / 8);
  EXPECT_EQ(Seen().marks[1].second, 128 / 8);
}

// The samples pile up over the three calls. The ranges 29505 to 29509, 29550, and 29532 to 29535
// do not overlap, so a sample accepted by one check cannot satisfy another.
TEST_F(HitEffectsTest, SamplesOfTheRows) {
  HitEffect(Event(ANIM_BIGEXPLOSION));
  EXPECT_TRUE(Played(29505, 5));
  HitEffect(Event(ANIM_SMALLFIRE));
  EXPECT_TRUE(Played(29550));
  HitEffect(Event(ANIM_BIGCOLLAPSE));
  EXPECT_TRUE(Played(29532, 4));
}

// The first call shows that the code alone is not enough: the same event does nothing until the
// truck has the tank's shape.
TEST_F(HitEffectsTest, TankDeathOnlyForTheTankShape) {
  HitEffect(Event(ANIM_TANKDEATH));
  EXPECT_TRUE(scene.Live().empty());
  scene.truck.shape = kTankShape;
  HitEffect(Event(ANIM_TANKDEATH));
  EXPECT_TRUE(Launched(VAPSHP));
  EXPECT_TRUE(Played(29512, 2));
}

TEST_F(HitEffectsTest, RicochetSmokeNearOrForThePlayersHits) {
  // The viewer 1000 above the truck: within 20000.
  HitEffect(Event(ANIM_GROUNDRICOCHET));
  EXPECT_TRUE(Launched(RSMOKE));
  // Removes the smoke of the first hit, otherwise the check for an empty list below would see it.
  transient_manager::ResetForTests();
  Viewer(false);
  HitEffect(Event(ANIM_GROUNDRICOCHET));
  EXPECT_TRUE(scene.Live().empty());
  // With no viewer, the smoke must come from the other condition: the hitter is the aircraft the
  // player controls. Both the global and the event's hitter have to name it.
  Manual_Pilot.ControlledAC2 = scene.Aircraft();
  HitEffectEvent e = Event(ANIM_GROUNDRICOCHET);
  e.hitter = scene.Aircraft();
  HitEffect(e);
  EXPECT_FALSE(scene.Live().empty());
}

TEST_F(HitEffectsTest, NoHitItemDoesNothing) {
  HitEffectEvent e = Event(ANIM_BIGEXPLOSION);
  e.hit = nullptr;
  HitEffect(e);
  EXPECT_TRUE(scene.Live().empty());
}

TEST_F(HitEffectsTest, DeadManFallsAndTheManIsMarkedDead) {
  // The truck needs an animation block of its own here, because the man's death is written into
  // it. The test allocates it and releases it at the end.
  scene.truck.Anim = AnimDataPtr::Allocate(kBlockSize);
  HitEffectEvent e = Event(ANIM_BLOKEDEAD);
  // The member's shape is what the falling item takes on.
  e.memberShape = BLOKE;
  // Purely along X, so the expected heading is a quarter turn. Headings use 16 bits for a full
  // circle, which makes 0x4000 equal to 90 degrees.
  e.hitterVelocity = {100000, 0, 0};
  HitEffect(e);
  ASSERT_EQ(scene.Live().size(), 1u);
  TransientItem* man = scene.Live()[0];
  EXPECT_EQ(man->shape, BLOKE);
  EXPECT_EQ(man->MoveCode(), MOBILE_DEBRIS);
  EXPECT_EQ(static_cast<UWord>(man->hdg), 0x4000);  // along +X, as the hitter flew
  EXPECT_GE(man->vel_, 100000);
  EXPECT_EQ(scene.truck.Status.deadtime, 1);
  // All three bits of the mask must be set; comparing with nonzero would accept a partly written
  // state.
  EXPECT_EQ(*scene.truck.Anim.At(0) & 0x70, 0x70);
  EXPECT_TRUE(Played(29606, 5));
  scene.truck.ReleaseAnim();
}

struct Push {
  SLong calls = 0;
  Coords3D hit;
  Coords3D at;
  SWord strength = 0;
};

// Static for the same reason as Seen: the hook cannot capture. SetUp does not reset it, so the
// test does so itself.
Push& Pushed() {
  static Push push;
  return push;
}

TEST_F(HitEffectsTest, TurbulencePushesTheAircraftFromWhereItFlies) {
  Pushed() = Push{};
  FlightHooks flight;
  flight.applyHitPush = [](AirStruc&, SLong hx, SLong hy, SLong hz, SLong ax, SLong ay, SLong az,
                           SWord strength) {
    ++Pushed().calls;
    Pushed().hit = {hx, hy, hz};
    Pushed().at = {ax, ay, az};
    Pushed().strength = strength;
  };
  SetFlightHooks(flight);
  // The event's point still comes from the truck, while the hit item is the aircraft. The two
  // heights therefore differ, and the checks can tell the point of the hit from the place of the
  // aircraft.
  HitEffectEvent e = Event(ANIM_TURBULANCE);
  e.hit = scene.Aircraft();
  e.strength = 12;
  HitEffect(e);
  ASSERT_EQ(Pushed().calls, 1);
  EXPECT_EQ(Pushed().hit.Y, e.point.Y);
  EXPECT_EQ(Pushed().at.Y, scene.plane.World.Y);
  EXPECT_NE(Pushed().at.Y, e.point.Y);
  // The event's strength reaches the flight model ten times larger: 12 arrives as 120.
  EXPECT_EQ(Pushed().strength, 120);
  // Not for a truck, nor in a replay.
  HitEffect(Event(ANIM_TURBULANCE));
  NetHooks net;
  net.isPlayback = [] { return true; };
  SetNetHooks(net);
  HitEffect(e);
  // Still one, from the first call: neither the truck nor the replay added a push.
  EXPECT_EQ(Pushed().calls, 1);
}

// Code 20: a fuel tank or launcher hit. With the launcher record, its value word is spent (-1
// for types 128 and 131, else 0x7FFF) and the 3D engine's answer chooses: above 15 the trail
// restarts, a smaller nonzero one destroys the part; without a record the event's count does:
// above 15 a fuel leak, else the part is destroyed.
struct FuelCase {
  const char* name;
  bool record;
  UByte type;
  SLong answer;  // the 3D engine's answer to the record's fire
  SLong count;
  SWord value;  // the record's value word after the hit
  SLong trails;
  bool destroyed;
  bool leak;
};

void PrintTo(const FuelCase& c, std::ostream* os) {
  *os << c.name;
}

// Rows sit on the limit of 15: an answer of 15 destroys and 20 restarts the trail, a count of 15
// destroys and 16 leaks. In the rows without a record the value column is not checked.
const FuelCase kFuelCases[] = {
    {"TrailRestarts", true, 128, 20, 0, -1, 1, false, false},
    {"SmallAnswerDestroysThePart", true, 131, 15, 0, -1, 0, true, false},
    {"OtherTypeNoAnswer", true, 7, 0, 0, 0x7fff, 0, false, false},
    {"NoRecordLargeCountLeaks", false, 0, 0, 16, 0, 0, false, true},
    {"NoRecordSmallCountDestroysThePart", false, 0, 0, 15, 0, 0, true, false},
};

struct FuelSeen {
  SLong answer = 0;
  SLong trails = 0;
};

FuelSeen& Fuel() {
  static FuelSeen seen;
  return seen;
}

class FuelDamageTest : public HitEffectsTest, public ::testing::WithParamInterface<FuelCase> {};

TEST_P(FuelDamageTest, TheRecordOrTheCountChooses) {
  const FuelCase& c = GetParam();
  // Reset by hand, since this state is static and the fixture's SetUp does not know it.
  Fuel() = FuelSeen{};
  Fuel().answer = c.answer;
  // Extends the installed hooks, so the updateDamageState fake from SetUp remains; without it the
  // byte of the destroyed part would not become 255.
  Engine3dHooks engine = GetEngine3dHooks();
  engine.startLauncherFire = [](item*, UByte*) { return Fuel().answer; };
  engine.startTrail = [](item*, UByte*, SLong, SLong, SLong) {
    ++Fuel().trails;
    return SLong{1};
  };
  SetEngine3dHooks(engine);
  UByte record[20] = {};
  record[launcher_record::TYPE] = c.type;
  // The rounds are filled with a recognisable 40 so that a write to the wrong word of the record
  // shows up.
  launcher_record::SetWord(record, launcher_record::ROUNDS, 40);
  HitEffectEvent e = Event(ANIM_FUELDAMAGE);
  e.hit = scene.Aircraft();
  e.point = scene.plane.World;
  e.impact = scene.plane.World;
  e.partByte = aircraft_anim::RIGHTWINGOUT;
  e.count = c.count;
  // Left unset otherwise, and the absence of a record is what sends the hit down the path that
  // looks at the count.
  if (c.record) e.launcher = record;
  HitEffect(e);
  if (c.record) {
    // The value word at +2, where the trail launch keeps it; the rounds are left alone.
    EXPECT_EQ(launcher_record::GetWord(record, 2), c.value);
    EXPECT_EQ(launcher_record::GetWord(record, launcher_record::ROUNDS), 40);
  }
  EXPECT_EQ(Fuel().trails, c.trails);
  EXPECT_EQ(Seen().booked, c.destroyed ? 1 : 0);
  // The part byte and the booking must agree: a destroyed part reads 255 and is booked once, while
  // a trail or a leak leaves both at 0.
  EXPECT_EQ(*scene.plane.Anim.At(aircraft_anim::RIGHTWINGOUT), c.destroyed ? 255 : 0);
  SLong leaks = 0;
  for (const TransientItem* t : Made()) leaks += t->MoveCode() == MOBILE_FUELFIRE ? 1 : 0;
  EXPECT_EQ(leaks, c.leak ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FuelDamageTest, ::testing::ValuesIn(kFuelCases));

// ---- GroundImpact ----

struct ImpactCase {
  const char* name;
  ShapeNum weapon;
  SLong surface;
  std::vector<ShapeNum> launched;  // must be among the items
  std::vector<ShapeNum> absent;    // must not be
  SLong sample;                    // 0: none required
  bool impactMark;
};

void PrintTo(const ImpactCase& c, std::ostream* os) {
  *os << c.name;
}

// Read by surface, the rows for rounds give three groups: 20 and 21 splash, 22, 27, 29 and 31 give
// smoke and a ground puff, 5 and 28 the puff alone. For bombs on water the strength decides: 30
// makes an explosion with a shock wave, 20 only a splash. Just the bomb on land leaves an impact
// mark.
const ImpactCase kImpactCases[] = {
    {"RoundOnWater", kRoundShape, 20, {BULWAT}, {RSMOKE, BULGND}, 0, false},
    {"RoundOnWater21", kRoundShape, 21, {BULWAT}, {RSMOKE, BULGND}, 0, false},
    {"RoundOnHard22", kRoundShape, 22, {RSMOKE, BULGND}, {BULWAT}, 0, false},
    {"RoundOnHard27", kRoundShape, 27, {RSMOKE, BULGND}, {BULWAT}, 0, false},
    {"RoundOnHard29", kRoundShape, 29, {RSMOKE, BULGND}, {BULWAT}, 0, false},
    {"RoundOnHard31", kRoundShape, 31, {RSMOKE, BULGND}, {BULWAT}, 0, false},
    {"RoundOnSoil28", kRoundShape, 28, {BULGND}, {RSMOKE, BULWAT}, 0, false},
    {"RoundOnSoil5", kRoundShape, 5, {BULGND}, {RSMOKE, BULWAT}, 0, false},
    {"NapalmOnWater", kNapalmShape, 20, {SPLASH}, {EXPLO}, 29628, false},
    {"NapalmOnLand", kNapalmShape, 5, {EXPLO}, {SPLASH}, 0, false},
    {"Bomb30OnWater", kBomb30Shape, 20, {GNDEXP, SWAVE, SHCKWV}, {SPLASH, CRATER}, 29474, false},
    {"Bomb20OnWater", kBomb20Shape, 21, {SPLASH, SWAVE}, {GNDEXP, CRATER}, 29628, false},
    {"Bomb30OnLand", kBomb30Shape, 5, {CRATER, FLASH, DRTYX, SWAVE}, {SPLASH, GNDEXP}, 29508, true},
    {"FragmentOnWater", kFragmentShape, 20, {SPLASH}, {DRTSHK}, 0, false},
    {"SmallFragmentOnLand", kFragmentShape, 5, {DRTSHK}, {SPLASH}, 0, false},
};

class GroundImpactTest : public HitEffectsTest, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(GroundImpactTest, KindAndSurfaceChooseTheEffect) {
  const ImpactCase& c = GetParam();
  TransientItem* weapon = Weapon(c.weapon);
  const Coords3D before = weapon->World;
  // Off the weapon's own position by 100 in X and set to its own height, so a weapon that was
  // moved to the impact and not put back would be noticed below.
  const Coords3D at{scene.truck.World.X + 100, 50, scene.truck.World.Z};
  GroundImpact(weapon, at.X, at.Y, at.Z, c.surface);
  for (ShapeNum shape : c.launched) EXPECT_TRUE(Launched(shape)) << "shape " << shape;
  for (ShapeNum shape : c.absent) EXPECT_FALSE(Launched(shape)) << "shape " << shape;
  if (c.sample != 0) {
    // 29508 stands for any of 29508 to 29510; the other samples must match exactly.
    EXPECT_TRUE(Played(c.sample, c.sample == 29508 ? 3 : 1));
  }
  EXPECT_EQ(Seen().impactMarks.size(), c.impactMark ? 1u : 0u);
  if (c.impactMark) {
    EXPECT_EQ(Seen().impactMarks[0].second, c.surface);
  }
  EXPECT_EQ(weapon->World.X, before.X);
  EXPECT_EQ(weapon->World.Y, before.Y);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GroundImpactTest, ::testing::ValuesIn(kImpactCases));

// Surface 22 is one on which a round near the viewer leaves both smoke and a puff, so an empty
// result comes from the distance.
TEST_F(HitEffectsTest, RoundsFarFromTheViewerLeaveNoEffect) {
  Viewer(false);
  GroundImpact(Weapon(kRoundShape), scene.truck.World.X, 0, scene.truck.World.Z, 22);
  EXPECT_TRUE(Made().empty());
}

TEST_F(HitEffectsTest, FragmentDustRingGrowsWithSizeAndFallingSpeed) {
  // s = 16 x size x |vel_y| / 10000: 20 x 16 at 10000 is 320 (the big ring, life 400); 2 x 16
  // is 32 (the small one, life 300); a fragment that does not fall makes the small one.
  struct Case {
    ShapeNum shape;
    SLong fall;
    SLong life;
  };
  // The second and third cases each change one factor of the first, size or speed. Either change
  // is enough to fall back to the small ring.
  for (const Case& c : {Case{kLargeFragmentShape, 10000, 400}, Case{kFragmentShape, 10000, 300},
                        Case{kLargeFragmentShape, 0, 300}}) {
    // Each case starts from an empty manager so that exactly one item can be required. The reset
    // is followed by setting the world and the viewer again, and the old weapon pointers are
    // dropped because their items are gone.
    transient_manager::ResetForTests();
    Transient_Manager.SetWalkWorld(&scene.world);
    Viewer(true);
    weapons.clear();
    GroundImpact(Weapon(c.shape, c.fall), scene.truck.World.X, 0, scene.truck.World.Z, 5);
    const auto made = Made();
    ASSERT_EQ(made.size(), 1u) << c.shape << " " << c.fall;
    EXPECT_EQ(made[0]->shape, DRTSHK);
    // No frame has passed since the launch, so the timer still holds the full life.
    EXPECT_EQ(made[0]->timer, c.life) << c.shape << " " << c.fall;
  }
}

// Both bombs come from the scene's aircraft. Only after that aircraft becomes the one the player
// controls does the impact open a view, and it opens at the point of impact.
TEST_F(HitEffectsTest, ImpactViewOnlyForThePlayersOwnWeapons) {
  const Coords3D at{scene.truck.World.X, 0, scene.truck.World.Z};
  GroundImpact(Weapon(kBomb30Shape), at.X, at.Y, at.Z, 5);
  EXPECT_TRUE(Seen().impactViews.empty());
  Manual_Pilot.ControlledAC2 = scene.Aircraft();
  GroundImpact(Weapon(kBomb30Shape), at.X, at.Y, at.Z, 5);
  ASSERT_EQ(Seen().impactViews.size(), 1u);
  EXPECT_EQ(Seen().impactViews[0].X, at.X);
  EXPECT_EQ(Seen().impactViews[0].Y, at.Y);
}

// ---- ExplodeAircraft, DestroyHitPart, DeathCue ----

struct Comments {
  SLong losses = 0;
  SLong kills = 0;
  // The kind of the last camera cut, not a count; -1 means that no cut was made.
  SLong cameras = -1;
  SLong fate = 0;
};

Comments& Said() {
  static Comments comments;
  return comments;
}

// Adds a player's aircraft on side 0 facing the scene's aircraft on side 1, and records comments,
// camera cuts and the player's fate. Which of the two is the victim selects the cue, the comment
// and the camera.
class DestructionTest : public HitEffectsTest {
 protected:
  void SetUp() override {
    // Must run first: it installs a fresh set of campaign hooks and the damage state fake, and the
    // code below fetches those sets and adds to them. Run afterwards, it would discard the fate
    // hook.
    HitEffectsTest::SetUp();
    Said() = Comments{};
    Engine3dHooks engine = GetEngine3dHooks();
    engine.hitReactionComment = [](AirStruc*, bool) { ++Said().losses; };
    engine.hitReactionKillComment = [](item*, AirStruc*) { ++Said().kills; };
    SetEngine3dHooks(engine);
    ViewsHooks views = GetViewsHooks();
    views.eventCameraCut = [](SLong kind) { Said().cameras = kind; };
    SetViewsHooks(views);
    CampaignHooks campaign = GetCampaignHooks();
    // Keeps the highest fate raised, so the result does not depend on the order of the calls.
    campaign.raisePlayerFate = [](SLong fate) { Said().fate = std::max(Said().fate, fate); };
    SetCampaignHooks(campaign);
    // The player flies for side 0; the scene's aircraft is an enemy, shot down by another.
    player.World = scene.plane.World;
    // The position was copied before the scene's aircraft is lowered to 2000 above the truck, so
    // the player stays at the original height. The test of the high loss relies on that.
    player.SetNationality(0);
    // Without an animation block there would be no bytes to read or set in the tests.
    GetEngine3dHooks().allocAnimData(&player);
    scene.plane.SetNationality(1);
    scene.plane.World.Y = scene.truck.World.Y + 2000;
    Shapes()[kAircraftShape].size = 40;
    Manual_Pilot.ControlledAC2 = &player;
    Persons2::PlayerSeenAC = &player;
  }
  void TearDown() override {
    // The player's block is released here, and the base then clears the globals that still point
    // at the player.
    player.ReleaseAnim();
    HitEffectsTest::TearDown();
  }

  UByte Byte(AirStruc& a, int n) { return *a.Anim.At(static_cast<size_t>(n)); }

  AirStruc player;
};

TEST_F(DestructionTest, AnAlreadyDestroyedAircraftOnlyStopsTheLoopedSound) {
  *player.Anim.At(0) |= 0x40;
  // The bit set above already marks the player as destroyed, so the call must stop the looped
  // sound and leave everything else alone: no items, cue, fate, camera or broken parts.
  ExplodeAircraft(&player, &scene.plane, &scene.world, true);
  EXPECT_EQ(Seen().loopedStops, 1);
  EXPECT_TRUE(Made().empty());
  EXPECT_TRUE(Seen().cues.empty());
  EXPECT_EQ(Said().fate, 0);
  EXPECT_EQ(Said().cameras, -1);
  EXPECT_EQ(Byte(player, aircraft_anim::LEFTWINGOUT), 0);
  // Nor an aircraft of the shape that never explodes.
  scene.plane.shape = 143;
  // The roles are swapped: now the scene's aircraft is the victim, and its shape alone keeps it
  // whole. Even the destroyed bits stay clear.
  ExplodeAircraft(scene.Aircraft(), &player, &scene.world, true);
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ANIM_HEAD) & 0x70, 0);
}

TEST_F(DestructionTest, AnEnemyBlownApartByThePlayer) {
  ExplodeAircraft(scene.Aircraft(), &player, &scene.world, true);
  EXPECT_TRUE(Launched(BEXP));
  EXPECT_TRUE(Launched(FIREB));
  EXPECT_EQ(Seen().cues, std::vector<SLong>{42});
  // The bytes that blowing off all parts must break. The left engine is checked separately as one
  // that stays intact.
  for (int part : {144, 145, 146, 147, 150, 151, 152, 157}) {
    EXPECT_EQ(Byte(scene.plane, part), 255) << "byte " << part;
  }
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ENGINELEFT), 0);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ANIM_HEAD) & 0x70, 0x70);
  EXPECT_EQ(Said().kills, 1);
  EXPECT_EQ(Said().losses, 0);
  EXPECT_EQ(Seen().loopedStops, 0);
  // Blown up once: a second call finds it destroyed.
  const size_t made = Made().size();
  ExplodeAircraft(scene.Aircraft(), &player, &scene.world, true);
  EXPECT_EQ(Made().size(), made);
}

// The last argument decides about the parts only: the aircraft is still marked as destroyed when
// it is false.
TEST_F(DestructionTest, WithoutAllPartsTheWingsStay) {
  ExplodeAircraft(scene.Aircraft(), &player, &scene.world, false);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::LEFTWINGOUT), 0);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ANIM_HEAD) & 0x70, 0x70);
}

TEST_F(DestructionTest, ThePlayersOwnLoss) {
  // High above the ground: camera 4, fate 8 with all parts, the loss comment of his side.
  ExplodeAircraft(&player, &scene.plane, &scene.world, true);
  EXPECT_EQ(Seen().cues, std::vector<SLong>{128});
  EXPECT_EQ(Said().cameras, 4);
  EXPECT_EQ(Said().fate, 8);
  EXPECT_EQ(Said().losses, 1);
  EXPECT_EQ(Said().kills, 0);
  EXPECT_EQ(Seen().loopedStops, 1);
}

TEST_F(DestructionTest, ThePlayersLossLowDownCutsToTheLowCamera) {
  // Below the height at which the camera choice changes, which gives 5 instead of 4. The parts
  // flag is false as well, and so no fate is raised.
  player.World.Y = 50000;
  ExplodeAircraft(&player, &scene.plane, &scene.world, false);
  EXPECT_EQ(Said().cameras, 5);
  EXPECT_EQ(Said().fate, 0);
}

TEST_F(DestructionTest, DeathCueBySide) {
  AirStruc friendly;
  friendly.SetNationality(0);
  DeathCue(&friendly);
  DeathCue(scene.Aircraft());
  // In call order: 204 for the aircraft of the player's side, 42 for the enemy.
  EXPECT_EQ(Seen().cues, (std::vector<SLong>{204, 42}));
  // One of his squadron: the squadron's sequence.
  auto* diary = reinterpret_cast<SquadDiaryEntry*>(&friendly);
  // No diary entry is built; the address only serves as a nonnull value that both aircraft share,
  // which makes them members of one squadron. It must be compared and not read through.
  player.ai.diaryptr = diary;
  friendly.ai.diaryptr = diary;
  DeathCue(&friendly);
  EXPECT_EQ(Seen().sequences, std::vector<SLong>{30222});
  // Cleared because it points at a local aircraft that ends with this test, while the player lives
  // on until the fixture is torn down.
  player.ai.diaryptr = nullptr;
}

TEST_F(DestructionTest, DestroyingAPartBreaksOnlyThatPart) {
  DestroyHitPart(scene.Aircraft(), &player, &scene.world, aircraft_anim::RIGHTWINGOUT);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::RIGHTWINGOUT), 255);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::LEFTWINGOUT), 0);
  // Losing a part does not mark the aircraft as destroyed, although the loss is booked and counted
  // down once.
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ANIM_HEAD) & 0x70, 0);
  EXPECT_TRUE(Launched(BEXP));
  EXPECT_EQ(Seen().booked, 1);
  EXPECT_EQ(Seen().countDowns, 1);
}

TEST_F(DestructionTest, DestroyingTheWholeAircraftBooksItAndSetsTheCrashCode) {
  // The crash code is written into the flight model, so one must exist. The test owns it, and
  // deletes it and clears the pointer at the end so that nothing later finds a freed model.
  scene.plane.fly.pModel = new Model;
  // A part of -1 means the whole aircraft, which also breaks the wings, as with all parts in
  // ExplodeAircraft.
  DestroyHitPart(scene.Aircraft(), &player, &scene.world, -1);
  EXPECT_EQ(scene.plane.fly.pModel->CrashCode, 6);
  // The death switch marks it dead first (itemstate 3); that is no reason not to blow it up.
  EXPECT_EQ(scene.plane.MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_TRUE(Launched(BEXP));
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::ANIM_HEAD) & 0x70, 0x70);
  EXPECT_EQ(Byte(scene.plane, aircraft_anim::LEFTWINGOUT), 255);
  EXPECT_EQ(Seen().booked, 1);
  EXPECT_EQ(Seen().countDowns, 1);
  delete scene.plane.fly.pModel;
  scene.plane.fly.pModel = nullptr;
}

// ---- The heavy bomb's member blast ----

TEST_F(HitEffectsTest, MemberBlastLeavesItsEffectsWithTheBombsLauncher) {
  // The bomb itself has the empty shape and the member brings the shape of the strong bomb, so the
  // crater shows that the member's shape was used.
  TransientItem* bomb = Weapon(launch_shapes::EMPTY);
  // On the stack on purpose: it can be neither freed nor kept by the blast, and its distinct
  // values reveal a write.
  UByte memberData[4] = {0x11, 0x22, 0x33, 0x44};
  // Taken after the bomb was launched, so the bomb is already in this number and only the items
  // made by the blast may be added to it.
  const SLong before = transient_item::GlobalCount();
  const Coords3D at{scene.truck.World.X + 500, 0, scene.truck.World.Z};
  SuperBombMemberBlast(bomb, at, 5, kBomb30Shape, memberData);
  const auto made = Made();
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(Launched(CRATER));
  // Each item launched from the member has the bomb's own launcher; none points at the
  // stand-in that is gone.
  std::vector<const item*> known{scene.Aircraft(), bomb, nullptr};
  for (TransientItem* t : made) known.push_back(t);
  SLong fromMember = 0;
  for (TransientItem* t : made) {
    EXPECT_NE(std::find(known.begin(), known.end(), t->launcher), known.end());
    EXPECT_NE(std::find(known.begin(), known.end(), t->partner), known.end());
    if (t->launcher == scene.Aircraft()) ++fromMember;
  }
  // Guards the loop above, which would also pass if every launcher were null.
  EXPECT_GT(fromMember, 0);
  // The member's block is the member's: untouched and not freed (the sanitizer would say).
  EXPECT_EQ(memberData[0], 0x11);
  EXPECT_EQ(memberData[3], 0x44);
  // The stand-in is not counted among the transients.
  EXPECT_EQ(transient_item::GlobalCount(), before + static_cast<SLong>(made.size()));
  // The member's shape must not stay behind on the bomb.
  EXPECT_EQ(bomb->shape, launch_shapes::EMPTY);
}

}  // namespace
