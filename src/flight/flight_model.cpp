#include "flight/flight_model.h"

#include <new>

#include "world/item_air_struc.h"

namespace {
ULong model_serial = 0;
}  // namespace

ULong NextModelSerial() {
  return model_serial;
}

namespace flight_model {
void ResetForTests() {
  model_serial = 0;
}
}  // namespace flight_model

bool CreateModel(AirStruc& aircraft) {
  aircraft.fly.pModel = nullptr;
  aircraft.fly.pControlLaws = nullptr;
  aircraft.fly.pInst = nullptr;
  Model* model = new (std::nothrow) Model();
  if (model == nullptr) return false;
  model->ModelSerial = model_serial++;
  model->StepCount = aircraft.uniqueID.count;
  aircraft.fly.pModel = model;
  aircraft.fly.pControlLaws = &model->controlLaws;
  aircraft.fly.pInst = &model->Inst;
  aircraft.World = Coords3D{};
  return true;
}

void DeleteModel(AirStruc& aircraft) {
  delete aircraft.fly.pModel;
  aircraft.fly.pModel = nullptr;
  aircraft.fly.pControlLaws = nullptr;
  aircraft.fly.pInst = nullptr;
}
