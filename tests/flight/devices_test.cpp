// The aerodynamic devices: keys, notches and targets, the ground lock of the gear, the
// automatic slats' hysteresis, buffet and jamming above the limit speed, damage, the device
// increments, and the faults of a bad device line.

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "flight/device_aero.h"
#include "flight/device_canopy.h"
#include "flight/device_flaps.h"
#include "flight/device_leg.h"

namespace {

using device_fixture::DeviceTest;
namespace keys = device_keys;

// Builds the parameters of one device. Fields not set here keep their defaults, and the limit
// speed of 50 is what the buffet test multiplies.
AeroDeviceParams Line(SLong type, SWord notches, SWord rate, SLong extend, SLong retract) {
  AeroDeviceParams p;
  p.type = type;
  p.notches = notches;
  p.rate = rate;
  p.extendKey = extend;
  p.retractKey = retract;
  p.limitSpeed = 50;
  return p;
}

// Steps of the player's pass until the device rests.
void Settle(AeroDevice& d, AirStruc& ac) {
  // The limit of 200 passes ends the loop for a device that cannot reach its target. At rate 50 a
  // pass moves 200, so the full travel of 0x4000 (16384) needs 82.
  for (int i = 0; i < 200 && d.position != d.target; ++i) d.Action(ac, false, false);
}

TEST_F(DeviceTest, ATogglePressedAgainWhileMovingReversesAtOnce) {
  AeroDevice* d = NewAeroDevice(ac, model(), Line(4, 2, 50, keys::SPEEDBRAKE, keys::SPEEDBRAKE));
  Press(keys::SPEEDBRAKE);
  d->Action(ac, false, false);
  EXPECT_EQ(d->notch, 1);
  EXPECT_EQ(d->target, 0x4000);
  EXPECT_EQ(d->position, 200);  // rate x 4 cs
  Press(keys::SPEEDBRAKE);
  d->Action(ac, false, false);
  EXPECT_EQ(d->notch, 0);
  EXPECT_EQ(d->target, 0);
  // The key is read before the device moves, so the pass that reverses the target also takes back
  // the 200 already travelled.
  EXPECT_EQ(d->position, 0);
  Press(keys::SPEEDBRAKE);
  d->Action(ac, false, false);
  Settle(*d, ac);
  EXPECT_EQ(d->position, 0x4000);
}

TEST_F(DeviceTest, AGearKeyOnTheGroundChangesNothingAndIsUsedUp) {
  // The cast relies on type 1 being built as a GearLeg.
  GearLeg* leg = static_cast<GearLeg*>(
      NewAeroDevice(ac, model(), Line(1, 2, 50, keys::GEARUPDOWN, keys::GEARUPDOWN)));
  leg->Extend();
  // With the gear touching the ground, the key must neither change the notch nor stay pending
  // until take-off.
  model().GearTouched = 1;
  Press(keys::GEARUPDOWN);
  leg->Action(ac, false, false);
  EXPECT_EQ(leg->notch, 1);
  EXPECT_EQ(leg->target, 0x4000);
  model().GearTouched = 0;  // airborne: the old press does not raise the gear now
  leg->Action(ac, false, false);
  EXPECT_EQ(leg->notch, 1);
  EXPECT_EQ(leg->target, 0x4000);
  EXPECT_FALSE(Key_Tests.KeyPressed(keys::GEARUPDOWN));
}

TEST_F(DeviceTest, FourFlapNotchesGiveFourTargets) {
  AeroDevice* flaps = NewAeroDevice(ac, model(), Line(2, 4, 100, keys::FLAPSDOWN, keys::FLAPSUP));
  // Four notches divide the travel into three steps: 16384 / 3 = 5461 (0x1555), 32768 / 3 = 10922
  // (0x2AAA), both truncated, then the full 0x4000. The fourth press finds the last notch already
  // reached.
  const SWord expected[] = {0x1555, 0x2AAA, 0x4000, 0x4000};
  for (SWord want : expected) {
    Press(keys::FLAPSDOWN);
    flaps->Action(ac, false, false);
    EXPECT_EQ(flaps->target, want);
  }
  Press(keys::FLAPSUP);
  flaps->Action(ac, false, false);
  // One step up from the last notch. Had the fourth press counted beyond it, the target would
  // still be 0x4000 here.
  EXPECT_EQ(flaps->target, 0x2AAA);
}

// The second leg has no keys of its own and gets its notch from the first. Legs take their
// animation index in the order they are created.
TEST_F(DeviceTest, AFollowingLegTakesTheFirstLegsNotch) {
  AeroDevice* left = NewAeroDevice(ac, model(), Line(1, 2, 50, keys::GEARUPDOWN, keys::GEARUPDOWN));
  AeroDevice* right = NewAeroDevice(ac, model(), Line(1, 2, 50, keys::NONE, keys::NONE));
  EXPECT_EQ(left->animIndex, 0);
  EXPECT_EQ(right->animIndex, 1);
  Press(keys::GEARUPDOWN);
  left->Action(ac, false, false);
  // Runs after the first leg has read the key, so both get the new target in the same round.
  right->Action(ac, false, false);
  EXPECT_EQ(right->target, 0x4000);
}

// One pass of the automatic slats: air speed, angle of attack, and the notch before and after.
struct SlatCase {
  float mph;
  float aoa;
  SWord before;
  SWord after;
};

class SlatTest : public DeviceTest, public ::testing::WithParamInterface<SlatCase> {};

TEST_P(SlatTest, SlatsFollowTheAngleOfAttackWithHysteresis) {
  const SlatCase& c = GetParam();
  AeroDeviceParams p = Line(3, 2, 100, keys::NONE, keys::NONE);
  p.automatic = 1;
  AeroDevice* slats = NewAeroDevice(ac, model(), p);
  slats->notch = c.before;
  // The cases are in miles per hour and the model's speed in metres per second.
  model().Speed = c.mph * 0.44704f;
  // Only the two inboard angles are set. The zeros outboard must not pull down the angle the slats
  // work with, which NewAOA shows.
  SetAoa({c.aoa, 0.0f, c.aoa, 0.0f});
  slats->Action(ac, true, false);
  EXPECT_EQ(slats->notch, c.after);
  EXPECT_EQ(slats->target, c.after * 0x4000);
  EXPECT_FLOAT_EQ(model().NewAOA, c.aoa);
}

// At 100 mph an angle of 0.15 leaves the slats as they were, in or out: they open by 0.22 and shut
// by 0.12. At 200 mph both thresholds lie higher, so 0.22 no longer opens them and 0.17 shuts
// them. At 50 mph the notch stays whatever the angle.
INSTANTIATE_TEST_SUITE_P(Cases, SlatTest,
                         ::testing::Values(SlatCase{100, 0.15f, 0, 0}, SlatCase{100, 0.22f, 0, 1},
                                           SlatCase{100, 0.15f, 1, 1}, SlatCase{100, 0.12f, 1, 0},
                                           SlatCase{200, 0.22f, 0, 0}, SlatCase{200, 0.27f, 0, 1},
                                           SlatCase{200, 0.17f, 1, 0}, SlatCase{50, 0.40f, 0, 0},
                                           SlatCase{50, 0.00f, 1, 1}));

TEST_F(DeviceTest, FlapsBuffetAtTheLimitAndJamAboveRootTwoTimesIt) {
  AeroDevice* flaps = NewAeroDevice(ac, model(), Line(2, 2, 100, keys::FLAPSDOWN, keys::FLAPSUP));
  // All three are set alike, so that no change of target is pending when the speed is tested.
  flaps->position = flaps->target = flaps->lastTarget = 0x2000;
  flaps->notch = 1;
  // 60 lies above the limit of 50 but below 50 x 1.414 = 70.7, so the flaps shake without jamming.
  // The 75 used further down is beyond both.
  model().AirVel.z = 1.2f * 50.0f;
  AddDeviceIncrements(model(), ac);
  EXPECT_EQ(model().BuffetLevel, 2.0f);
  EXPECT_EQ(flaps->jammed, 0);

  // Cleared by hand, so that the level read after the second call is not left over from the first.
  model().BuffetLevel = 0.0f;
  // Sounds are played only for the controlled model, and the jam is expected to be heard.
  model().Controlled = 1;
  model().AirVel.z = 1.5f * 50.0f;
  AddDeviceIncrements(model(), ac);
  EXPECT_EQ(model().BuffetLevel, 2.0f);
  EXPECT_EQ(flaps->jammed, 1);
  EXPECT_EQ(flaps->target, 0x2000);
  ASSERT_FALSE(device_fixture::sounds.empty());
  EXPECT_EQ(device_fixture::sounds.back()[0], 0x736D);

  Press(keys::FLAPSUP);
  flaps->Action(ac, false, false);
  // The key still moves the notch of a jammed device, but target and position stay where the jam
  // caught them.
  EXPECT_EQ(flaps->notch, 0);
  EXPECT_EQ(flaps->target, 0x2000);
  EXPECT_EQ(flaps->position, 0x2000);
}

TEST_F(DeviceTest, DamageOf200JamsAndMovesAt55Of255) {
  AeroDevice* flaps = NewAeroDevice(ac, model(), Line(2, 2, 100, keys::FLAPSDOWN, keys::FLAPSUP));
  // Damage leaves 255 - 200 = 55 parts of 255 of the drive. The jam is set in the same pass that
  // still moves the flaps by that reduced step.
  aircraft_anim::SetByte(ac, aircraft_anim::LEFTWINGIN, 200);
  aircraft_anim::SetByte(ac, aircraft_anim::RIGHTWINGIN, 200);
  Press(keys::FLAPSDOWN);
  flaps->Action(ac, false, false);
  EXPECT_EQ(flaps->jammed, 1);
  EXPECT_EQ(flaps->position, 86);  // 100 x 4 x 55 / 255, truncated
}

TEST_F(DeviceTest, EngineDrivenActuatorsSufferTheWeakerEngine) {
  AeroDeviceParams p = Line(4, 2, 100, keys::SPEEDBRAKE, keys::SPEEDBRAKE);
  p.actuator = 3;
  AeroDevice* d = NewAeroDevice(ac, model(), p);
  // Only the left engine is marked as destroyed, and that alone brings the drive to nothing.
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINELEFT, 255);
  d->target = 0x4000;
  d->Action(ac, true, false);
  EXPECT_EQ(d->position, 0);  // a dead engine drives nothing
  EXPECT_EQ(d->jammed, 1);
}

TEST_F(DeviceTest, IncrementsScaleWithThePosition) {
  AeroDeviceParams p = Line(2, 2, 100, keys::FLAPSDOWN, keys::FLAPSUP);
  p.dCl = 0.4f;
  p.dCd = 0.08f;
  p.dCm = -0.1f;
  p.dAoa = 0.05f;
  AeroDevice* flaps = NewAeroDevice(ac, model(), p);
  // Half of the full travel 0x4000, so each increment comes out at half its parameter, for example
  // 0.4 x 0.5 = 0.2.
  flaps->position = 0x2000;
  AddDeviceIncrements(model(), ac);
  EXPECT_NEAR(model().DeviceCl, 0.2f, 1e-5f);
  EXPECT_NEAR(model().DeviceCd, 0.04f, 1e-5f);
  EXPECT_NEAR(model().DeviceCm, -0.05f, 1e-5f);
  EXPECT_NEAR(model().DeviceAoa, 0.025f, 1e-5f);
  flaps->position = 0;
  AddDeviceIncrements(model(), ac);  // cleared, not summed on
  EXPECT_EQ(model().DeviceCl, 0.0f);
}

TEST_F(DeviceTest, ANewTargetSoundsAndIsAnnouncedOnlyForTheControlledModel) {
  AeroDeviceParams p = Line(2, 2, 100, keys::FLAPSDOWN, keys::FLAPSUP);
  p.actuator = 1;
  AeroDevice* flaps = NewAeroDevice(ac, model(), p);
  // The model is not yet controlled, so this change of target has to pass in silence.
  flaps->target = 0x4000;
  flaps->Action(ac, true, true);
  EXPECT_TRUE(device_fixture::sounds.empty());
  EXPECT_TRUE(device_fixture::messages.empty());
  model().Controlled = 1;
  flaps->target = 0;
  flaps->Action(ac, true, true);
  ASSERT_EQ(device_fixture::sounds.size(), 1u);
  EXPECT_EQ(device_fixture::sounds[0][0], 0x7381);
  ASSERT_EQ(device_fixture::messages.size(), 1u);
  // The second value of a message is the new target.
  EXPECT_EQ(device_fixture::messages[0][1], 0);
  flaps->Action(ac, true, true);  // no change, no news
  EXPECT_EQ(device_fixture::messages.size(), 1u);
}

// The flag follows the target, not the position: after one pass the brake has moved only 400 of
// 16384 and the model is already told.
TEST_F(DeviceTest, ADiveBrakeTellsTheModelWhenItsTargetChanges) {
  AeroDevice* brake =
      NewAeroDevice(ac, model(), Line(5, 2, 100, keys::SPEEDBRAKE, keys::SPEEDBRAKE));
  Press(keys::SPEEDBRAKE);
  brake->Action(ac, false, false);
  EXPECT_EQ(model().DiveBrake, 1);
  Press(keys::SPEEDBRAKE);
  brake->Action(ac, false, false);
  EXPECT_EQ(model().DiveBrake, 0);
}

// With no key to shut it, opening the canopy means losing it. The first pass, without a press,
// must launch nothing.
TEST_F(DeviceTest, ACanopyWithoutAShutCommandIsJettisonedWhenOpened) {
  AeroDevice* canopy = NewAeroDevice(ac, model(), Line(6, 2, 100, keys::CANOPYEJECT, keys::NONE));
  canopy->Action(ac, false, false);
  EXPECT_EQ(device_fixture::canopyLaunches, 0);
  Press(keys::CANOPYEJECT);
  canopy->Action(ac, false, false);
  // The test asks for at least one launch and leaves open whether a pass may ask more than once.
  EXPECT_GE(device_fixture::canopyLaunches, 1);
}

TEST_F(DeviceTest, AutoCanopyOpensAtAStopAndFollowsTheGear) {
  AeroDevice* canopy =
      NewAeroDevice(ac, model(), Line(6, 2, 400, keys::CANOPYEJECT, keys::CANOPYEJECT));
  device_fixture::autoCanopy = true;
  model().Speed = 0.5f;
  AddDeviceIncrements(model(), ac);
  canopy->Action(ac, false, false);
  EXPECT_EQ(canopy->target, 0x4000);
  Settle(*canopy, ac);
  EXPECT_TRUE(IsDevice6Out(model()));
  EXPECT_FALSE(CanopyHeldOpen(model()));

  // The gear going up shuts the hood again (not on a Bf109, whose hood is the pilot's).
  AeroDevice* leg = NewAeroDevice(ac, model(), Line(1, 2, 50, keys::GEARUPDOWN, keys::GEARUPDOWN));
  // Puts the leg in its extended notch, so that the press raises the gear instead of lowering it.
  leg->notch = 1;
  Press(keys::GEARUPDOWN);
  leg->Action(ac, false, false);
  // The leg has to act first, since the canopy reacts to the change the leg has just made.
  canopy->Action(ac, false, false);
  EXPECT_EQ(canopy->target, 0);
  // The hood has only been told to shut: a pass moves it 400 x 4 = 1600 of 16384.
  EXPECT_TRUE(CanopyHeldOpen(model()));
}

TEST_F(DeviceTest, GearAndFlapOperationsOfTheTakeOffAndLandingCode) {
  AeroDevice* leg = NewAeroDevice(ac, model(), Line(1, 3, 50, keys::GEARUPDOWN, keys::GEARUPDOWN));
  AeroDevice* flaps = NewAeroDevice(ac, model(), Line(2, 4, 3000, keys::FLAPSDOWN, keys::FLAPSUP));
  // Puts the leg at its end in one call, in the last of its three notches, and leaves the flaps
  // alone.
  ExtendGear(ac);
  EXPECT_EQ(leg->position, 0x4000);
  EXPECT_EQ(leg->notch, 2);
  EXPECT_EQ(flaps->position, 0);
  LowerFlapsStep(ac);
  // A step here is the rate itself, not the rate x 4 of a pass through Action.
  EXPECT_EQ(flaps->position, 3000);
  // More steps than the travel needs: the sixth in all would reach 18000 and is held at 16384.
  for (int i = 0; i < 10; ++i) LowerFlapsStep(ac);
  EXPECT_EQ(flaps->position, 0x4000);
  RaiseFlapsStep(ac);
  EXPECT_EQ(flaps->position, 0x4000 - 3000);
  RetractGear(ac);
  EXPECT_EQ(leg->position, 0);
  EXPECT_EQ(leg->notch, 0);
}

// A line with fewer than two notches or a negative rate: two notches and no movement.
TEST_F(DeviceTest, ABadLineNeitherDividesByZeroNorRunsAway) {
  // A single notch is treated as two, so one press gives the full travel.
  AeroDevice* one = NewAeroDevice(ac, model(), Line(4, 1, 100, keys::SPEEDBRAKE, keys::SPEEDBRAKE));
  Press(keys::SPEEDBRAKE);
  one->Action(ac, false, false);
  EXPECT_EQ(one->target, 0x4000);
  AeroDevice* backwards = NewAeroDevice(ac, model(), Line(4, 2, -50, keys::NONE, keys::NONE));
  // Asks for movement, so that staying at 0 is due to the negative rate and not to a device
  // already at rest.
  backwards->target = 0x4000;
  for (int i = 0; i < 10; ++i) backwards->Action(ac, true, false);
  EXPECT_EQ(backwards->position, 0);
}

// Devices form a list in the order they were created. Deleting the middle one must join its
// neighbours, and the search by type has to get past the gap.
TEST_F(DeviceTest, FreeingADeviceUnlinksIt) {
  AeroDevice* a = NewAeroDevice(ac, model(), Line(2, 2, 1, keys::NONE, keys::NONE));
  AeroDevice* b = NewAeroDevice(ac, model(), Line(3, 2, 1, keys::NONE, keys::NONE));
  AeroDevice* c = NewAeroDevice(ac, model(), Line(6, 2, 1, keys::NONE, keys::NONE));
  delete b;
  EXPECT_EQ(FirstDevice(model()), a);
  EXPECT_EQ(a->Next(), c);
  EXPECT_EQ(FirstDeviceOfType(model(), 6), c);
}

}  // namespace
