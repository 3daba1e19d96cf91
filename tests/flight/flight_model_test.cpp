#include "flight/flight_model.h"

#include <gtest/gtest.h>

#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/world_hooks.h"

namespace {

// The flight model installed as start-up installs it, the serials from the start.
class FlightModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flight_model::ResetForTests();
    FlightHooks hooks;
    hooks.createModel = CreateModel;
    hooks.deleteModel = DeleteModel;
    SetFlightHooks(hooks);
  }
  void TearDown() override {
    world_hooks::ResetForTests();
    flight_model::ResetForTests();
  }
};

TEST_F(FlightModelTest, ANewAircraftGetsItsModelAndThePointersIntoIt) {
  AirStruc ac;
  ASSERT_NE(ac.fly.pModel, nullptr);
  EXPECT_EQ(ac.fly.pControlLaws, &ac.fly.pModel->controlLaws);
  EXPECT_EQ(ac.fly.pInst, &ac.fly.pModel->Inst);
  EXPECT_EQ(ac.fly.pModel->ModelSerial, 0u);
  EXPECT_EQ(NextModelSerial(), 1u);
  EXPECT_EQ(ac.World.X, 0);
  EXPECT_EQ(ac.World.Y, 0);
  EXPECT_EQ(ac.World.Z, 0);
}

TEST_F(FlightModelTest, ModelsGetRisingSerialNumbersAndTheOwnersUID) {
  AirStruc first;
  AirStruc second;
  EXPECT_EQ(second.fly.pModel->ModelSerial, first.fly.pModel->ModelSerial + 1);

  second.uniqueID.count = 0x1305;
  second.World = {5, 6, 7};
  DeleteModel(second);
  EXPECT_EQ(second.fly.pModel, nullptr);
  EXPECT_EQ(second.fly.pControlLaws, nullptr);
  EXPECT_EQ(second.fly.pInst, nullptr);
  ASSERT_TRUE(CreateModel(second));
  EXPECT_EQ(second.fly.pModel->StepCount, 0x1305);
  EXPECT_EQ(second.fly.pModel->ModelSerial, 2u);
  EXPECT_EQ(second.World.X, 0);
  EXPECT_EQ(second.World.Y, 0);
  EXPECT_EQ(second.World.Z, 0);
  // Deleting twice is harmless: the aircraft destructor runs after an explicit delete.
  DeleteModel(second);
  DeleteModel(second);
}

TEST_F(FlightModelTest, TheSerialCounterStartsAgainAfterAReset) {
  { AirStruc ac; }
  EXPECT_EQ(NextModelSerial(), 1u);
  flight_model::ResetForTests();
  AirStruc ac;
  EXPECT_EQ(ac.fly.pModel->ModelSerial, 0u);
}

}  // namespace
