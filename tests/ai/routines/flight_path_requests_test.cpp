// The manual executor's control requests: each writes its value into the model's control-law
// record and raises its flag, and nothing happens without a model.

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "ai/routines/control_requests.h"
#include "flight_path_test_support.h"

namespace flightpathtest {
namespace {

// Checks the control requests through one table of cases plus four edge tests. Each case pairs a
// call with the bit it should raise and a predicate on the value stored. Angles go in as integers
// with 65536 to the turn and are read back in radians, so 16384 must arrive as a quarter turn. The
// edge tests cover a record swapped in by pointer, clearing, a null model and flag numbers outside
// the word.
constexpr float kQuarterTurn = static_cast<float>(std::numbers::pi / 2);

struct RequestCase {
  const char* name;
  std::function<void(AirStruc&)> request;
  // A bit number, not a mask: the test shifts 1 by it, so thrust's 1 means a request word of 2.
  int flag;
  std::function<bool(const ACMRecord&)> written;  // the value arrived
};

// The pitch row passes 65536 - 16384 = 49152 and expects minus a quarter turn, so angles past half
// a turn must wrap to negative. The rows without a value to store have a predicate that returns
// true, leaving the flag as their check.
TEST_F(FlightPathTest, EachRequestWritesItsValueAndRaisesItsFlag) {
  const RequestCase cases[] = {
      {"thrust", [](AirStruc& a) { ai::RequestThrust(a, 73); }, 1,
       [](const ACMRecord& r) { return r.thrustRequest == 73; }},
      {"roll", [](AirStruc& a) { ai::RequestModRoll(a, 16384); }, 6,
       [](const ACMRecord& r) { return std::abs(r.CtrlRoll - kQuarterTurn) < 1e-4f; }},
      {"fast_roll", [](AirStruc& a) { ai::RequestModFastRoll(a, -16384); }, 7,
       [](const ACMRecord& r) { return std::abs(r.CtrlRoll + kQuarterTurn) < 1e-4f; }},
      {"pitch", [](AirStruc& a) { ai::RequestModPitch(a, 65536 - 16384); }, 4,
       [](const ACMRecord& r) { return std::abs(r.CtrlPitch + kQuarterTurn) < 1e-4f; }},
      {"vel_pitch", [](AirStruc& a) { ai::RequestModVelPitch(a, 8192); }, 5,
       [](const ACMRecord& r) { return std::abs(r.CtrlPitch - kQuarterTurn / 2) < 1e-4f; }},
      {"pull", [](AirStruc& a) { ai::RequestPull(a, 0.25f); }, 10,
       [](const ACMRecord& r) { return r.pullInput == 0.25f; }},
      {"turn_pull", [](AirStruc& a) { ai::RequestTurnPull(a); }, 20,
       [](const ACMRecord&) { return true; }},
      {"max_pull", [](AirStruc& a) { ai::RequestMaxPull(a); }, 22,
       [](const ACMRecord&) { return true; }},
      {"min_height", [](AirStruc& a) { ai::RequestMinHeight(a, 60960.0f); }, 12,
       [](const ACMRecord& r) { return r.holdHeight == 60960.0f; }},
      {"rudder", [](AirStruc& a) { ai::RequestRudder(a, -32767); }, 24,
       [](const ACMRecord& r) { return r.CtrlRudder == -32767; }},
      {"elevator", [](AirStruc& a) { ai::RequestElevator(a, 12345); }, 25,
       [](const ACMRecord& r) { return r.elevatorDemand == 12345; }},
      {"aileron", [](AirStruc& a) { ai::RequestAileron(a, -2222); }, 26,
       [](const ACMRecord& r) { return r.aileronDemand == -2222; }},
      {"aoa", [](AirStruc& a) { ai::RequestAoA(a, 1820); }, 28,
       [](const ACMRecord& r) { return std::abs(r.CtrlAoA - 0.17453f) < 1e-4f; }},
      {"level_wings", [](AirStruc& a) { ai::RequestLevelWings(a); }, 17,
       [](const ACMRecord&) { return true; }},
      {"gear_up", [](AirStruc& a) { ai::RequestFlag(a, ai::kFlagGearUp); }, 30,
       [](const ACMRecord&) { return true; }},
      {"device4_in", [](AirStruc& a) { ai::RequestFlag(a, ai::kFlagDevice4Retract); }, 36,
       [](const ACMRecord&) { return true; }},
      {"device4_out", [](AirStruc& a) { ai::RequestFlag(a, ai::kFlagDevice4Extend); }, 37,
       [](const ACMRecord&) { return true; }},
      {"canopy", [](AirStruc& a) { ai::RequestFlag(a, ai::kFlagCanopyOpen); }, 41,
       [](const ACMRecord&) { return true; }},
  };
  TestAircraft* ac = Fighter();
  ACMRecord& laws = ac->fly.pModel->controlLaws;
  for (const RequestCase& c : cases) {
    // A fresh record for each case, since the next check compares the whole request word and a bit
    // left from the previous case would fail it.
    laws = ACMRecord{};
    c.request(*ac);
    // Equality rather than a bit test, so a request that raises a second flag as well also fails.
    EXPECT_EQ(laws.requests, UQuad{1} << c.flag) << c.name;
    EXPECT_TRUE(c.written(laws)) << c.name;
  }
}

TEST_F(FlightPathTest, RequestsGoToTheRecordTheAircraftNames) {
  TestAircraft* ac = Fighter();
  ACMRecord other;
  // When this pointer is set the requests go to its record, and the model's own record stays
  // untouched.
  ac->fly.pControlLaws = &other;
  ai::RequestThrust(*ac, 40);
  EXPECT_TRUE(other.Requested(ACMRecord::THRUST));
  EXPECT_FALSE(ac->fly.pModel->controlLaws.Requested(ACMRecord::THRUST));
  // The record is a local of this test, so the aircraft must not keep pointing at it after the
  // test returns.
  ac->fly.pControlLaws = nullptr;
}

TEST_F(FlightPathTest, ClearingTheRequestsLowersEveryFlag) {
  TestAircraft* ac = Fighter();
  ai::RequestThrust(*ac, 100);
  ai::RequestFlag(*ac, 41);
  ai::RequestPull(*ac, 1.0f);
  ai::ClearRequests(*ac);
  EXPECT_EQ(ac->fly.pModel->controlLaws.requests, 0u);
  // This rudder is a field of the model, not of the control-law record, and has its own call to
  // zero it.
  ac->fly.pModel->Rudder = 9000;
  ai::ZeroRudder(*ac);
  EXPECT_EQ(ac->fly.pModel->Rudder, 0);
}

TEST_F(FlightPathTest, WithoutAModelNothingIsRequested) {
  TestAircraft* ac = Fighter();
  // Kept so that the model can be put back, both for the final check that its record stayed
  // untouched and for the fixture.
  Model* model = ac->fly.pModel;
  ac->fly.pModel = nullptr;
  ai::RequestThrust(*ac, 100);
  ai::RequestModFastRoll(*ac, 100);
  ai::ClearRequests(*ac);
  ai::ZeroRudder(*ac);
  EXPECT_EQ(ai::ControlRecord(*ac), nullptr);
  ac->fly.pModel = model;
  EXPECT_EQ(model->controlLaws.requests, 0u);
}

TEST_F(FlightPathTest, AnOutOfRangeFlagRaisesNothing) {
  TestAircraft* ac = Fighter();
  // Both numbers fall outside the request word. In C++ a shift by a negative count or by the full
  // width is undefined, so they have to be turned away before the bit is formed.
  ai::RequestFlag(*ac, 64);
  ai::RequestFlag(*ac, -1);
  EXPECT_EQ(ac->fly.pModel->controlLaws.requests, 0u);
}

}  // namespace
}  // namespace flightpathtest
