// The model record's life: the global model list, the serial numbers and the aircraft's
// CreateModel and DeleteModel.

#include "world/flight_model_record.h"

#include <new>

#include "world/item_air_struc.h"

namespace {
ULong model_serial = 0;
Model* list_head = nullptr;
Model* list_tail = nullptr;
}  // namespace

// A new model links behind the current tail, so walking listNext from FirstModel meets models in
// order of construction.
Model::Model() {
  listPrev = list_tail;
  if (list_tail != nullptr) {
    list_tail->listNext = this;
  } else {
    list_head = this;
  }
  list_tail = this;
}

// Unlinking the only model sets both list ends to null, so the next one constructed starts a fresh
// list.
Model::~Model() {
  DeleteParts();
  if (listPrev != nullptr) {
    listPrev->listNext = listNext;
  } else if (list_head == this) {
    list_head = listNext;
  }
  if (listNext != nullptr) {
    listNext->listPrev = listPrev;
  } else if (list_tail == this) {
    list_tail = listPrev;
  }
}

void Model::DeleteParts() {
  // The head is taken by reference, so each list ends up null and the destructor can run this
  // again after an explicit call.
  for (ModelPart*& head : parts) {
    while (head != nullptr) {
      ModelPart* next = head->next;
      delete head;
      head = next;
    }
  }
}

Model* FirstModel() {
  return list_head;
}

bool CreateModel(AirStruc& aircraft) {
  aircraft.fly.pModel = nullptr;
  aircraft.fly.pControlLaws = nullptr;
  aircraft.fly.pInst = nullptr;
  Model* model = new (std::nothrow) Model();
  if (model == nullptr) return false;
  // Numbered only after the allocation succeeded: the first model gets 0, and NextModelSerial then
  // returns 1.
  model->ModelSerial = model_serial++;
  model->StepCount = aircraft.uniqueID.count;
  aircraft.fly.pModel = model;
  // Both pointers lead inside the model, so they die with it.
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

ULong NextModelSerial() {
  return model_serial;
}

namespace model_list {
// Models still alive keep their serials, so later ones may repeat them.
void ResetForTests() {
  model_serial = 0;
}
}  // namespace model_list
