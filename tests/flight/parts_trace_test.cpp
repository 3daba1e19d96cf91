// The airframe parts' debug channels: the slats' and the wing's lines to "test33.txt" (the
// slats' header once per model), the tail surfaces' to "test7.txt", the spin lines of the wing
// and of the controls to "test40.txt", each at its counter's cadence; a channel that is off
// writes nothing and leaves the counters alone.

#include "flight/parts_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/tlx_values.h"
#include "device_fixture.h"
#include "flight/control_input.h"
#include "flight/device_aero.h"
#include "support/temp_folder.h"
#include "wing_test_support.h"
#include "world/aircraft_anim.h"

namespace {

using namespace wingtest;

// Counts overlapping matches too, because each search resumes one character after the last hit.
// Called with "\n" it gives the number of lines written, which is how the tests prove that nothing
// else went into a file.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The device fixture's aircraft, run in a folder of its own with the debug settings cleared.
class PartsTraceTest : public device_fixture::DeviceTest {
 protected:
  // The channels write under bare file names, so moving the working directory into dir_ is what
  // makes their files land where Read and Exists look. The old directory has to be saved before
  // the move. The air comes in at 5 degrees, which the wing and tail lines show as 0.0873 rad.
  void SetUp() override {
    DeviceTest::SetUp();
    tlx_values::ResetForTests();
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    model().AirVel = AirFromAhead(100.0f, 5.0f * DEG);
    model().Pos.y = 500000.0;
    curves_ = MakeBf109Curves();
  }
  // The working directory belongs to the whole process, so it is put back here; otherwise later
  // tests would run in this test's folder.
  void TearDown() override {
    std::filesystem::current_path(before_);
    tlx_values::ResetForTests();
    DeviceTest::TearDown();
  }

  AeroDevice* Slats() {
    AeroDeviceParams p;
    p.type = AeroDevice::SLATS;
    p.automatic = 1;
    p.rate = 100;
    return NewAeroDevice(ac, model(), p);
  }
  // The curves come from curves_, which SetUp fills, so this may only be called from a test body.
  MainPlane* Wing() {
    MainPlane* wing = new MainPlane(model(), 58125, 197, 310, 22663, 127, 185);
    wing->cd0 = 0.02933f;
    wing->l = 0.070578f;
    wing->SetCurves(curves_.cl, curves_.cd, nullptr, nullptr, curves_.cm);
    return wing;
  }
  Surface* Tail() {
    Surface* s = new Surface(model(), 1, Surface::TAILPLANE, 13050, 145);
    s->clCurve = curves_.tailCl;
    s->cdCurve = curves_.tailCd;
    return s;
  }
  std::string Read(const char* file) const { return dir_.Read(file); }
  bool Exists(const char* file) const { return dir_.Exists(file); }

  testsupport::TempFolder dir_{"zv_parts_trace"};
  std::filesystem::path before_;
  Bf109Curves curves_;
};

// One line in the file: the adjacent literals join into a single string with one newline at its
// end.
const char* const SLAT_HEADER =
    "AeroDevice::Action , PrintCount1 , GroundSpeed(MPH) , aoa[0][0] , aoa[1][0] , aoa[0][1] , "
    "aoa[1][1] , NewAOA , SlatPos(0x4000=OUT)\n";

// Thirteen calls in all: the first five must leave no file, and the next eight take the counter
// past 6 and 12, giving two blocks under a single header.
TEST_F(PartsTraceTest, SlatsWriteTheHeaderOnceThenEverySixthCall) {
  TLX_Values.Maneuvre_Testing2 = parts_trace::WING_CHANNEL;
  AeroDevice* slats = Slats();
  // 0.44704 m/s is one mile per hour, so the speed column must read 100.00.
  model().Speed = 100.0f * 0.44704f;
  // The values are in the order [0][0], [0][1], [1][0], [1][1], while the columns run [0][0],
  // [1][0], [0][1], [1][1]. That is why the line expected below has 0.2500 twice before 0.1000 and
  // 0.2000.
  SetAoa({0.25f, 0.1f, 0.25f, 0.2f});
  for (int i = 0; i < 5; ++i) slats->Action(ac, true, false);
  EXPECT_FALSE(Exists("test33.txt"));
  for (int i = 0; i < 8; ++i) slats->Action(ac, true, false);
  const std::string text = Read("test33.txt");
  // rfind with position 0 can match only at the very start of the text, so this checks that the
  // header comes first.
  EXPECT_EQ(text.rfind(SLAT_HEADER, 0), 0u);
  EXPECT_EQ(Count(text, SLAT_HEADER), 1);
  // Calls 6 and 12: speed, the four sections (port inboard second), NewAOA and the slats out.
  EXPECT_EQ(Count(text,
                  "AeroDevice::Action , 6 , 100.00 , 0.2500 , 0.2500 , 0.1000 , 0.2000 , "
                  "0.2500 , 16384\n"),
            1);
  EXPECT_EQ(Count(text, "AeroDevice::Action , 12 ,"), 1);
  EXPECT_EQ(Count(text, "AeroDevice::Action GroundSpeed(MPH)= 100.00\n"), 2);
  EXPECT_EQ(Count(text, "AeroDevice::Action\n"), 2);
  // One header line and two blocks of four lines, with no room for a stray line.
  EXPECT_EQ(Count(text, "\n"), 1 + 2 * 4);
}

// Both models write to the same file in turn. The flag that holds the header back is each model's
// own printheader, so two headers are due; one flag shared by all models would give only one.
TEST_F(PartsTraceTest, EachModelWritesItsOwnSlatHeader) {
  TLX_Values.Maneuvre_Testing = parts_trace::WING_CHANNEL;
  Model other;
  const float aoa[4] = {};
  for (int i = 0; i < 12; ++i) {
    parts_trace::Slats(model(), aoa, 0);
    parts_trace::Slats(other, aoa, 0);
  }
  EXPECT_EQ(Count(Read("test33.txt"), SLAT_HEADER), 2);
  EXPECT_EQ(model().printheader, 1);
  EXPECT_EQ(other.printheader, 1);
}

TEST_F(PartsTraceTest, TheWingWritesItsFourSectionsEverySixthStep) {
  TLX_Values.Maneuvre_Testing1 = parts_trace::WING_CHANNEL;
  aircraft_anim::SetByte(ac, aircraft_anim::LEFTWINGOUT, 100);
  MainPlane* wing = Wing();
  // Eleven steps stop one short of the second write, so exactly one block is there: four sections
  // of three lines each. The twelfth step, further down, doubles the count.
  for (int i = 0; i < 11; ++i) wing->Process(ac);
  std::string text = Read("test33.txt");
  EXPECT_EQ(Count(text, "MainPlane::Process"), 4 * 3);
  EXPECT_EQ(
      text.rfind("MainPlane::Process section= 0 alpha= 0.0873 dAlpha= 0.0000 aoa= 0.0873\n", 0),
      0u);
  EXPECT_EQ(Count(text, "AmbDensity= 1.225000e-04\n"), 4);
  EXPECT_EQ(Count(text, "damage= 0\n"), 3);
  // Only the left outer wing was given damage 100, so one section shows it and the other three
  // show 0.
  EXPECT_EQ(Count(text, "damage= 100\n"), 1);
  EXPECT_EQ(Count(text, "MainPlane::Process section= 3"), 1);
  wing->Process(ac);
  EXPECT_EQ(Count(Read("test33.txt"), "MainPlane::Process"), 2 * 4 * 3);
}

// These lines follow no cadence: the level step writes nothing, then the entering step and the one
// after it write three lines each, six in all. SpinEntry is 1 only on the step that enters.
TEST_F(PartsTraceTest, TheWingWritesTheSpinLinesOnEveryStepThatSpinsOrEnters) {
  TLX_Values.Maneuvre_Testing = parts_trace::SPIN_CHANNEL;
  device_fixture::realistic = true;
  model().Controlled = 1;
  MainPlane* wing = Wing();
  wing->Process(ac);  // level flight, no spin
  EXPECT_FALSE(Exists("test40.txt"));

  model().RotVel = {0.0f, 0.01f, 0.0f};
  // 25 degrees is 0.4363 rad, the angle both spinning steps must print.
  model().AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  wing->Process(ac);  // enters
  // An assertion that ends the test, since the line counts below mean nothing unless the spin has
  // begun.
  ASSERT_EQ(model().Spinning, 1);
  wing->Process(ac);  // keeps spinning
  const std::string text = Read("test40.txt");
  EXPECT_EQ(Count(text, "MainPlane::Process Spinning= 1 SpinEntry= 1 playerSide= 1\n"), 1);
  EXPECT_EQ(Count(text, "MainPlane::Process Spinning= 1 SpinEntry= 0 playerSide= 1\n"), 1);
  EXPECT_EQ(Count(text, "MainPlane::Process aoa[0]= 0.4363 aoa[2]= 0.4363 RotVel.y= 0.01000\n"), 2);
  EXPECT_EQ(Count(text, "MainPlane::Process SpinAOA="), 2);
  EXPECT_EQ(Count(text, "\n"), 6);
}

TEST_F(PartsTraceTest, TheControlsWriteEveryFourthCallWhileSpinning) {
  TLX_Values.Maneuvre_Testing = parts_trace::SPIN_CHANNEL;
  NewCtrl elevator(nullptr, nullptr, nullptr, model(), NewCtrl::ELEVATOR, 1.0f, 1.0f, 0.0f, 100);
  float angle = 0.0f, coefficient = 0.0f;
  for (int i = 0; i < 8; ++i) elevator.Process(ac, angle, coefficient, false);
  EXPECT_FALSE(Exists("test40.txt"));  // not spinning
  // The eight calls without a spin must not advance the counter, or the cadence checked below
  // would start out of step.
  EXPECT_EQ(model().CtrlTraceCount, 0);

  model().Spinning = 1;
  model().RotVel = {0.0f, 0.5f, 0.0f};
  // Nine calls write at the fourth and the eighth. The counter starts again after each write, so
  // the ninth call leaves it at 1.
  for (int i = 0; i < 9; ++i) elevator.Process(ac, angle, coefficient, false);
  const std::string text = Read("test40.txt");
  EXPECT_EQ(Count(text, "NewCtrl::Process input= 0 a= 0 Spinning= 1\n"), 2);
  EXPECT_EQ(Count(text, "NewCtrl::Process RotVel.y= 0.50000 mirrored= 0\n"), 2);
  EXPECT_EQ(Count(text, "NewCtrl::Process\n"), 2);
  EXPECT_EQ(model().CtrlTraceCount, 1);
}

TEST_F(PartsTraceTest, ASurfaceWritesEverySixthCallToTest7) {
  TLX_Values.Maneuvre_Testing2 = parts_trace::SURFACE_CHANNEL;
  aircraft_anim::SetByte(ac, aircraft_anim::TAIL, 64);
  Surface* tail = Tail();
  // Seventeen calls write at the sixth and the twelfth, two lines each time; the counter restarts
  // after a write, which leaves 17 - 12 = 5.
  for (int i = 0; i < 17; ++i) tail->Process(ac);
  const std::string text = Read("test7.txt");
  EXPECT_EQ(Count(text, "Surface::Process description= 8 x= 0 alpha= 0.0873 dAlpha= 0.0000\n"), 2);
  EXPECT_EQ(Count(text, "damage= 64\n"), 2);
  EXPECT_EQ(Count(text, "\n"), 4);
  EXPECT_EQ(tail->traceCount, 5);
}

TEST_F(PartsTraceTest, ChannelsThatAreOffWriteNothingAndCountNothing) {
  // The setting is not zero, so this also shows that a channel answers to its own number and not
  // to just any value.
  TLX_Values.Maneuvre_Testing = 34;  // another channel
  device_fixture::realistic = true;
  model().Controlled = 1;
  model().Speed = 100.0f * 0.44704f;
  AeroDevice* slats = Slats();
  MainPlane* wing = Wing();
  Surface* tail = Tail();
  NewCtrl rudder(nullptr, nullptr, nullptr, model(), NewCtrl::RUDDER, 1.0f, 1.0f, 0.0f, 100);
  model().RotVel = {0.0f, 0.01f, 0.0f};
  model().AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  float angle = 0.0f, coefficient = 0.0f;
  // 24 is a multiple of both cadences, six and four, so every counter would have come round
  // several times had its channel been on.
  for (int i = 0; i < 24; ++i) {
    wing->Process(ac);
    // Set again on each pass so that the slats see 0.3 whatever the wing's step left there.
    SetAoa({0.3f, 0.3f, 0.3f, 0.3f});
    slats->Action(ac, true, false);
    tail->Process(ac);
    rudder.Process(ac, angle, coefficient, false);
  }
  // Without a spin the wing's spin lines and the controls' lines would be missing anyway, and the
  // empty folder would prove nothing about them.
  ASSERT_EQ(model().Spinning, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_EQ(model().PrintCount1, 0);
  EXPECT_EQ(model().printheader, 0);
  EXPECT_EQ(model().CtrlTraceCount, 0);
  EXPECT_EQ(wing->traceCount, 0);
  EXPECT_EQ(tail->traceCount, 0);
}

}  // namespace
