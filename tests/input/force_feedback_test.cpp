/*
 * Drives the force feedback of the Analogue input object against a fake haptic device that writes
 * down what it is told, then checks the text format of effect files. The fixture puts seven effect
 * files under a temporary data root and installs the fake. A test then starts the input with a
 * virtual stick, enables force feedback and enters 3D, which is the point where the stick is
 * opened and the effects are created. Most assertions read the shared record, since what reached
 * the device matters more than what the input object believes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/analogue.h"
#include "input/force_feedback.h"
#include "input/force_feedback_file.h"
#include "platform/input/haptic.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_devices.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace pin = platform::input;
using Call = pin::HapticRecord::Call;

namespace {

// The haptic factory is handed a device and nothing else, so the record reaches it through this
// global. It has to point at the running test's record before a stick is opened.
pin::HapticRecord* g_record = nullptr;

std::unique_ptr<pin::HapticBackend> OpenFake(const pin::Device&) {
  return std::make_unique<pin::FakeHaptic>(g_record);
}

// The seven effect files, each a different type and magnitude so that the order shows.
pin::EffectParams FileEffect(int i) {
  // The index must stay within 0 to 6, the extent of kTypes. Types repeat, files 2 and 5 both
  // being constant, so tests compare magnitudes too: file 2 has 3000 and file 5 has 6000.
  pin::EffectParams p;
  constexpr pin::EffectType kTypes[] = {pin::EffectType::kSquare,   pin::EffectType::kSquare,
                                        pin::EffectType::kConstant, pin::EffectType::kSpring,
                                        pin::EffectType::kDamper,   pin::EffectType::kConstant,
                                        pin::EffectType::kSine};
  p.type = kTypes[i];
  p.magnitude = 1000 * (i + 1);
  p.coefficient = 500 * (i + 1);
  p.period = 50;
  return p;
}

class StickForceFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_record = &record_;
    pin::SetHapticFactory(OpenFake);
    // Effect files are looked up under the data root, so it has to be the folder that WriteEffect
    // fills, and both must be ready before a flight loads them.
    platform::os::SetDataRoot(folder_.path());
    for (int i = 0; i < force_feedback::kEffectFileCount; ++i) WriteEffect(i);
  }
  void TearDown() override {
    // The global lets go of the input object before that is destroyed, and the input goes before
    // the stick it was using. g_record is cleared after both.
    pInput = nullptr;
    input_.reset();
    stick_.reset();
    g_record = nullptr;
  }
  void WriteEffect(int i) {
    std::string rel = force_feedback::kEffectFiles[static_cast<size_t>(i)];
    // Backslashes in a listed name become slashes, so that the file lands in a real subfolder on
    // hosts where a backslash is an ordinary character.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    folder_.Write(rel, force_feedback::WriteEffectFile(FileEffect(i)));
  }
  // A stick whose X axis is AU_PITCH's, or the mouse's Y when onMouse.
  Analogue& Start(bool onMouse = false) {
    // The stick is attached before Initialise so that it is found as device 2, behind the keyboard
    // at 0 and the mouse at 1. Both lookups below ask for axis 1, so the device is the one
    // difference between the two set-ups.
    stick_ = std::make_unique<pin::VirtualController>(pin::VirtualController::Shape{});
    EXPECT_TRUE(stick_->Attached());
    input_ = std::make_unique<Analogue>(nullptr);
    EXPECT_TRUE(input_->Initialise());
    const int slot = onMouse ? input_->FindAxisSlot(1, 1) : input_->FindAxisSlot(2, 1);
    input_->Mappings()[AU_PITCH] = input_->AxisSlot(slot);
    // The rumble functions are called without an input object, so the global has to name this one
    // for as long as it lives.
    pInput = input_.get();
    return *input_;
  }
  Analogue& Flying() {
    Analogue& input = Start();
    // Enabling comes before Enter3d, because entering opens the stick and loads the effects. It
    // does not need the stick to open: it returns true even in the test whose factory hands back
    // null.
    EXPECT_TRUE(input.SetFFEnabled(true));
    input.Enter3d(true);
    return input;
  }
  // The device id of effect number n as created.
  int Id(int n) const { return n; }
  // Runs come back in call order. A run's value is 1 when the effect loops and 0 when it plays
  // once, which is how tests tell the two apart.
  std::vector<Call> RunsOf(int id) const {
    std::vector<Call> runs;
    for (const Call& c : record_.calls) {
      if (c.kind == Call::kRun && c.id == id) runs.push_back(c);
    }
    return runs;
  }

  testsupport::TempFolder folder_{"zv_ffb"};
  pin::HapticRecord record_;
  std::unique_ptr<pin::VirtualController> stick_;
  std::unique_ptr<Analogue> input_;
};

TEST_F(StickForceFeedbackTest, EnablingNeedsAForceFeedbackStickOnPitch) {
  pin::SetHapticFactory(nullptr);  // a virtual stick has no haptic of its own
  Analogue& input = Start();
  EXPECT_FALSE(input.DeviceHasFF());
  EXPECT_FALSE(input.SetFFEnabled(true));
  EXPECT_FALSE(input.ForceFeedbackOn());
  // Switching off succeeds without a capable device; switching on is what needs one.
  EXPECT_TRUE(input.SetFFEnabled(false));
}

TEST_F(StickForceFeedbackTest, PitchOnTheMouseMakesNoEffectAndLeavesTheStickAlone) {
  Analogue& input = Start(true);
  EXPECT_FALSE(input.SetFFEnabled(true));
  // This sets the flag without the device check that made SetFFEnabled fail, so Enter3d runs with
  // force feedback on and pitch on the mouse, and must still send nothing.
  input.SetForceFeedback(true);  // as a stored configuration may say
  input.Enter3d(true);
  input.PlayEffectLooped(0);
  input.SetEffectDirection(5, 9000);
  input.SetFFGain(5000);
  EXPECT_FALSE(input.SetAutocentre(true));
  input.StopAllEffects(1);
  input.Exit3d();
  EXPECT_EQ(input.EffectCount(), 0);
  EXPECT_TRUE(record_.calls.empty());
  // With no call recorded, -1 is the record's starting value; 0 or 1 would mean that the stick's
  // centring spring had been switched.
  EXPECT_EQ(record_.autocentre, -1);
}

TEST_F(StickForceFeedbackTest, AFlightLoadsTheSevenEffectsInFileOrderAndEndsReleasingThem) {
  Analogue& input = Flying();
  ASSERT_EQ(input.EffectCount(), 7);
  ASSERT_EQ(record_.effects.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(record_.effects[static_cast<size_t>(i)].type, FileEffect(i).type) << i;
    EXPECT_EQ(record_.effects[static_cast<size_t>(i)].magnitude, FileEffect(i).magnitude) << i;
  }
  // Entering switches the stick's own centring spring off before anything else and finishes by
  // setting the overall gain to its full 10000.
  EXPECT_EQ(record_.calls.front().kind, Call::kAutocentre);
  EXPECT_EQ(record_.calls.front().value, 0);
  EXPECT_EQ(record_.calls.back().kind, Call::kGain);
  EXPECT_EQ(record_.gain, 10000);

  input.Exit3d();
  EXPECT_EQ(input.EffectCount(), 0);
  EXPECT_EQ(record_.Count(Call::kDestroy), 7);
  // Leaving gives the spring back as well as destroying the effects. No effect number is in range
  // afterwards, so the play request below ends without a run.
  EXPECT_EQ(record_.autocentre, 1);
  input.PlayEffectLooped(0);
  EXPECT_EQ(record_.Count(Call::kRun), 0);
}

TEST_F(StickForceFeedbackTest, AMissingFileMovesTheLaterEffectsDown) {
  // Effect numbers count the files that loaded, not their places in the list. Without file 1,
  // effect 1 is file 2, a constant force of 3000, and the last number is 5, so the calls with 6
  // below reach nothing.
  std::remove(folder_.File("feedback/effect_cannon.ffe").c_str());
  Analogue& input = Flying();
  ASSERT_EQ(input.EffectCount(), 6);
  EXPECT_EQ(record_.effects[1].type, FileEffect(2).type);
  EXPECT_EQ(record_.effects[1].magnitude, FileEffect(2).magnitude);  // bomb drop is 1
  input.PlayEffectLooped(6);
  input.SetEffectGain(6, 100);
  EXPECT_EQ(record_.Count(Call::kRun), 0);
  EXPECT_EQ(record_.Count(Call::kUpdate), 0);
}

TEST_F(StickForceFeedbackTest, AStickThatWillNotOpenIsTriedOncePerFlight) {
  static int opens = 0;
  // The static keeps its value when the test is repeated in one process, so it is set back here.
  opens = 0;
  pin::SetHapticFactory([](const pin::Device&) -> std::unique_ptr<pin::HapticBackend> {
    ++opens;
    return nullptr;
  });
  Analogue& input = Flying();
  EXPECT_EQ(input.EffectCount(), 0);
  EXPECT_EQ(opens, 1);
  // A failed open is remembered for the whole flight: 150 calls over fifty ticks must not try the
  // stick again. Exit3d followed by Enter3d allows one more attempt.
  for (int tick = 0; tick < 50; ++tick) {
    input.SetEffectGain(6, 5000);
    input.PlayEffectLooped(6);
    input.StopEffect(0);
  }
  EXPECT_EQ(opens, 1);
  input.Exit3d();
  input.Enter3d(true);
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(record_.calls.empty());
}

TEST_F(StickForceFeedbackTest, AnEffectTheDeviceRefusesIsNotCounted) {
  record_.refuseEffects = true;
  Analogue& input = Flying();
  EXPECT_EQ(input.EffectCount(), 0);
  EXPECT_EQ(record_.autocentre, 0);  // the spring is still switched
}

// The second value is the remainder kept in the effect's parameters, the third the same angle
// brought into one positive turn. For -45000 the remainder by 36000 is -9000, and adding a turn
// gives 27000.
struct DirectionCase {
  SLong direction, stored, sdl;
};

TEST_F(StickForceFeedbackTest, DirectionsKeepTheirSignModuloAFullTurn) {
  Analogue& input = Flying();
  for (DirectionCase c : {DirectionCase{45000, 9000, 9000}, DirectionCase{-9000, -9000, 27000},
                          DirectionCase{18000, 18000, 18000}, DirectionCase{-45000, -9000, 27000},
                          DirectionCase{36000, 0, 0}}) {
    input.SetEffectDirection(5, c.direction);
    EXPECT_EQ(record_.effects[5].direction, c.stored) << c.direction;
    EXPECT_EQ(record_.sdlDirection[5], c.sdl) << c.direction;
  }
  EXPECT_EQ(record_.effects[5].magnitude, FileEffect(5).magnitude);
}

TEST_F(StickForceFeedbackTest, GainsAreTakenOnlyWhereAndAsFarAsAllowed) {
  Analogue& input = Flying();
  // Taken after loading, so updates sent on entry do not count. Effect 2 accepts no gain, 7 is one
  // past the end and -1 lies below the range; none of them may send an update.
  const size_t updates = static_cast<size_t>(record_.Count(Call::kUpdate));
  input.SetEffectGain(2, 5000);
  input.SetEffectGain(7, 5000);
  input.SetEffectGain(-1, 5000);
  EXPECT_EQ(static_cast<size_t>(record_.Count(Call::kUpdate)), updates);
  EXPECT_EQ(record_.effects[2].gain, 10000);
  // An effect's gain is clamped to 0 to 10000, so 12000 becomes 10000 and -3 becomes 0.
  input.SetEffectGain(4, 12000);
  EXPECT_EQ(record_.effects[4].gain, 10000);
  input.SetEffectGain(3, 2500);
  EXPECT_EQ(record_.effects[3].gain, 2500);
  input.SetEffectGain(6, -3);
  EXPECT_EQ(record_.effects[6].gain, 0);

  input.SetFFGain(10001);
  EXPECT_EQ(record_.gain, 10000);
  input.SetFFGain(4000);
  EXPECT_EQ(record_.gain, 4000);
  // The overall gain is ignored when out of range, not clamped: 4000 stays, where clamping would
  // give 0.
  input.SetFFGain(-1);
  EXPECT_EQ(record_.gain, 4000);
}

TEST_F(StickForceFeedbackTest, PlayingEffectsAreNotRestartedAndNegativeNumbersDoNothing) {
  Analogue& input = Flying();
  input.PlayEffectLooped(3);
  input.PlayEffectLooped(3);
  ASSERT_EQ(RunsOf(Id(3)).size(), 1u);
  EXPECT_EQ(RunsOf(Id(3))[0].value, 1);
  input.StopEffect(3);
  input.PlayEffectOnce(3);
  ASSERT_EQ(RunsOf(Id(3)).size(), 2u);
  EXPECT_EQ(RunsOf(Id(3))[1].value, 0);

  // Counts calls of every kind, so a stray stop or update would show as well as a run.
  const size_t calls = record_.calls.size();
  input.PlayEffectLooped(-1);
  input.PlayEffectOnce(-7);
  input.StopEffect(-1);
  input.SetEffectDirection(-1, 9000);
  input.PlayEffectLooped(7);
  EXPECT_EQ(record_.calls.size(), calls);
}

TEST_F(StickForceFeedbackTest, StopAllNeedsFlagOneAndThePauseSendsIt) {
  Analogue& input = Flying();
  input.PlayEffectLooped(0);
  input.StopAllEffects(0);
  EXPECT_EQ(record_.Count(Call::kStopAll), 0);
  // Pausing stops the effects by itself; ending the pause must not send a second stop.
  input.PauseForceFeedback(true);
  EXPECT_EQ(record_.Count(Call::kStopAll), 1);
  EXPECT_FALSE(record_.playing[0]);
  input.PauseForceFeedback(false);
  EXPECT_EQ(record_.Count(Call::kStopAll), 1);
}

TEST_F(StickForceFeedbackTest, WeaponEffectsNeedStrengthZeroAndJoltsStrengthOne) {
  Analogue& input = Flying();
  // Strength 0 governs effects 0 and 2, strength 1 governs effect 5. At zero StartEffect sends no
  // run, though the request is still counted.
  input.SetStrength(0, 0);
  input.StartEffect(0);
  input.StartEffect(2);
  EXPECT_EQ(record_.Count(Call::kRun), 0);
  EXPECT_EQ(input.EffectStarts(0), 1);  // asked for all the same
  input.SetEffectDirection(5, 18000);
  input.StartEffect(5);
  ASSERT_EQ(RunsOf(Id(5)).size(), 1u);
  EXPECT_EQ(RunsOf(Id(5))[0].value, 1);
  EXPECT_EQ(record_.sdlDirection[5], 18000);
  input.SetStrength(1, 0);
  // Stopped first because a playing effect is not restarted anyway; without this the unchanged
  // count would say nothing about strength 1.
  input.StopEffect(5);
  input.StartEffect(5);
  EXPECT_EQ(RunsOf(Id(5)).size(), 1u);
  input.SetStrength(0, 10000);
  input.StartEffect(0);
  ASSERT_EQ(RunsOf(Id(0)).size(), 1u);
  EXPECT_EQ(RunsOf(Id(0))[0].value, 1);
  input.StopEffect(0);
  EXPECT_FALSE(record_.playing[0]);
}

TEST_F(StickForceFeedbackTest, TheBuffetRumblePlaysTheSineWithItsLevelAsGain) {
  Analogue& input = Flying();
  // The gain is the level times strength 2 over 255. At full strength 255 gives 10000 and 51 gives
  // 2000; with the strength at 5000, 255 gives 5000.
  force_feedback::SetRumble(255);
  EXPECT_EQ(record_.effects[6].gain, 10000);
  ASSERT_EQ(RunsOf(Id(6)).size(), 1u);
  force_feedback::SetRumble(51);
  EXPECT_EQ(record_.effects[6].gain, 2000);
  EXPECT_EQ(RunsOf(Id(6)).size(), 1u);
  force_feedback::StopRumble();
  EXPECT_FALSE(record_.playing[6]);
  input.SetStrength(2, 5000);
  force_feedback::SetRumble(255);
  EXPECT_EQ(record_.effects[6].gain, 5000);
  // Stopped so that a third run would be possible if the zero strength did not prevent it.
  force_feedback::StopRumble();
  input.SetStrength(2, 0);
  force_feedback::SetRumble(255);
  EXPECT_EQ(RunsOf(Id(6)).size(), 2u);
}

// Effect files -----------------------------------------------------------------------------------

TEST(EffectFileTest, WrittenEffectsReadBackTheSame) {
  for (int i = 0; i < force_feedback::kEffectFileCount; ++i) {
    pin::EffectParams p = FileEffect(i);
    // FileEffect leaves these three fields at their defaults, so they get values of their own;
    // otherwise a field lost in writing could pass unnoticed.
    p.duration = 1200;
    p.attack = 30;
    p.fade = 40;
    const auto back = force_feedback::ParseEffectFile(force_feedback::WriteEffectFile(p));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(back->type, p.type);
    EXPECT_EQ(back->magnitude, p.magnitude);
    EXPECT_EQ(back->period, p.period);
    EXPECT_EQ(back->duration, 1200);
    EXPECT_EQ(back->attack, 30);
    EXPECT_EQ(back->fade, 40);
    EXPECT_EQ(back->coefficient, p.coefficient);
  }
}

TEST(EffectFileTest, ValuesAreBroughtIntoRangeAndUnknownKeysSkipped) {
  // Keys and type names match in either case, and text after a number is tolerated. A value that
  // is no number leaves the earlier one standing, so "lots" does not undo the 20000, which is
  // clamped to 10000.
  const auto e = force_feedback::ParseEffectFile(
      "# a comment\r\n"
      "TYPE = Sine\r\n"
      "magnitude 20000\n"
      "period = 0\n"
      "duration = -55\n"
      "attack = 99999999999999999999\n"
      "fade = -4\n"
      "coefficient = -12000 ; spring only\n"
      "colour = red\n"
      "magnitude = lots\n"
      "=\n");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, pin::EffectType::kSine);
  EXPECT_EQ(e->magnitude, 10000);
  EXPECT_EQ(e->period, 1);
  EXPECT_EQ(e->duration, -1);
  EXPECT_EQ(e->attack, 60000);  // past any integer: clamped all the same
  EXPECT_EQ(e->fade, 0);
  EXPECT_EQ(e->coefficient, -10000);
  EXPECT_EQ(force_feedback::ParseEffectFile("type=square\nperiod=20000\nduration=70000\n")->period,
            10000);
  EXPECT_EQ(force_feedback::ParseEffectFile("type=square\nduration=70000\n")->duration, 60000);
  EXPECT_EQ(
      force_feedback::ParseEffectFile("type=sine\nmagnitude=-99999999999999999999\n")->magnitude,
      -10000);
}

TEST(EffectFileTest, NoKnownTypeNoEffect) {
  EXPECT_FALSE(force_feedback::ParseEffectFile("").has_value());
  EXPECT_FALSE(force_feedback::ParseEffectFile("magnitude = 100\n").has_value());
  EXPECT_FALSE(force_feedback::ParseEffectFile("type = ramp\nmagnitude = 100\n").has_value());
  // The last type line decides, so an unknown type after a known one leaves no effect.
  EXPECT_FALSE(force_feedback::ParseEffectFile("type = sine\ntype = wobble\n").has_value());
}

TEST(EffectFileTest, OverlongLinesAreSkipped) {
  // The line is 266 characters long, 16 of text and 250 of padding. It is dropped whole: a line
  // merely cut short would still give 5000, not the default 0.
  const std::string longLine = "magnitude = 5000" + std::string(250, ' ') + "\n";
  const auto e = force_feedback::ParseEffectFile("type = constant\n" + longLine);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->magnitude, 0);
  const std::string longType = "type = sine" + std::string(256, ' ');
  EXPECT_FALSE(force_feedback::ParseEffectFile(longType).has_value());
}

}  // namespace
