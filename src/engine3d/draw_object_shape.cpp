// Drawing a pooled object's shape: the renderer context and the per-object registers of the
// shape code, then the shape's instruction streams.

#include <algorithm>
#include <memory>

#include "engine3d/draw3d.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "engine3d/view_point.h"
#include "render/lib3d.h"
#include "render/lib3d_hooks.h"
#include "render/static_shape_records.h"

namespace draw_object_shape {
namespace {

// One slot per shape number the table can hold.
std::unique_ptr<Common3d::ModelSlot[]>& Slots() {
  static std::unique_ptr<Common3d::ModelSlot[]> slots;
  return slots;
}

}  // namespace
}  // namespace draw_object_shape

Common3d::ModelSlot* Common3d::ModelSlotOf(ShapeNum shape) {
  if (shape >= ShapeTable::kSlots) return nullptr;
  auto& slots = draw_object_shape::Slots();
  if (!slots) slots = std::make_unique<ModelSlot[]>(ShapeTable::kSlots);
  return &slots[shape];
}

void Common3d::ClearModelSlots() {
  auto& slots = draw_object_shape::Slots();
  if (slots) std::fill(slots.get(), slots.get() + ShapeTable::kSlots, ModelSlot{});
}

void Common3d::LoadStaticModel(CLib3D* lib, ShapeNum shape) {
  if (lib == nullptr || !Shape_Table.IsDeferred(shape)) return;
  const ShapeData data = Shape_Table.Get(shape);
  ModelSlot* slot = ModelSlotOf(shape);
  const size_t modelAt = data.codeSize + 2;  // past lengthWord and the byte code
  // Built once per flight view (the slots are cleared with the renderer's shape records), again
  // when the slot or the renderer's record asks for a reload.
  StaticShapeRecord* record = StaticShapeRecordOf(shape);
  const bool wanted = slot == nullptr || slot->bytes[ModelSlot::kBuilt] == 0 ||
                      slot->bytes[ModelSlot::kRebuild] != 0 ||
                      (record != nullptr && record->reload != 0);
  if (slot != nullptr && data.Valid() && modelAt < data.fileSize && wanted) {
    if (record != nullptr) record->reload = 0;
    // The renderer reads nothing past the shape's file.
    lib3d::g_forward.staticBlockSize = static_cast<SLong>(data.fileSize - modelAt);
    lib->DrawStaticObject(data.file + modelAt, slot->bytes, shape);
    slot->bytes[ModelSlot::kRebuild] = 0;
    slot->bytes[ModelSlot::kBuilt] = 1;
  }
}

void Common3d::DrawObjectShape(CLib3D* lib, ViewPoint* view, const ThreeDObject& object,
                               const double* instrumentMatrix, bool nested) {
  if (lib == nullptr) return;
  ShapeRegisters& r = draw_;
  r.lib = lib;
  r.animData = object.animData;
  r.animSize = object.animSize;
  lib->SetMultiSkinContext(object.animData, object.animSize, object.shape);

  // The shape's static model, built by the renderer from the model part behind the byte code.
  ModelSlot* slot = nullptr;
  if (Shape_Table.IsDeferred(object.shape)) {
    slot = ModelSlotOf(object.shape);
    LoadStaticModel(lib, object.shape);
  }

  // The per-object registers, in the shape code's order.
  r.lighting = false;
  if (!nested) r.lodCounter = 0;
  r.instrumentMatrix = instrumentMatrix;
  r.drawable = &object;
  r.nested = nested;
  r.viewLighting = Draw_3d.renderDetailStep > 0;
  SLong previousShade = 5;
  lib->SetShadeMode(&previousShade);
  r.savedAlpha = -1;
  r.mipMap = true;
  r.alphaDepth = 0;
  std::copy(Draw_3d.lightColours, Draw_3d.lightColours + 3, r.lightColours);
  r.skyColour = Draw_3d.skyColour;
  // Light timers run in the dark.
  r.timerSwitch = Draw_3d.darkness != 0;
  r.modelRecord = slot != nullptr ? static_cast<void*>(slot->bytes) : nullptr;
  r.engineClock = AnimClock;
  if (view != nullptr) {
    r.timeStep = static_cast<SLong>(view->centiseconds);
    r.viewClock = view->centisecondSum;
    r.cameraRoll = static_cast<UWord>(view->viewer.roll);
  } else {
    r.cameraRoll = 0;
    r.timeStep = Draw_3d.frameTime / 10;
    r.viewClock = AnimClock;
  }

  DrawShape(r, object);

  lib->SetShadeMode(&previousShade);
  if (slot != nullptr) lib->EndStaticObject(0, 0);
}
