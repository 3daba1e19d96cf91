// The control surfaces' increments.

#include "flight/control_input.h"

#include <algorithm>

#include "core/tlx_values.h"
#include "flight/parts_trace.h"
#include "flight/surface_aero.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace {

constexpr float FULL = 32768.0f;

// The deflection a spinning pilot holds: stick back, opposite rudder, aileron with the spin.
float SpinBias(float a, NewCtrl::Input input, SLong cockpit, float yawRate, bool mirrored) {
  const bool classic = cockpit >= 1 && cockpit <= 5;
  if (!classic && cockpit != 6) return a;
  switch (input) {
    case NewCtrl::ELEVATOR:
      // For a between -32767 and 32767 the result stays below zero, so forward stick cannot bring
      // the elevator past neutral: 32767 gives -0.5 in the classic case and -1 in the other.
      return classic ? a * 0.5f - 16384.0f : a - 32768.0f;
    case NewCtrl::AILERON:
      // The caller has already negated a for a mirrored control, so the bias changes sign with it.
      return (yawRate <= 0.0f) != mirrored ? a + 32768.0f : a - 32768.0f;
    case NewCtrl::RUDDER: {
      const float full = classic ? 16384.0f : 32768.0f;
      return yawRate <= 0.0f ? a + full : a - full;
    }
  }
  return a;
}

}  // namespace

// Appends at the tail, because a part uses the first control in its list. A null head leaves the
// control unlinked.
NewCtrl::NewCtrl(NewCtrl** head, ModelPart* mainPlane, ModelPart* surface, Model& owner,
                 Input which, float posScale, float negScale, float lagValue, UWord chordCm)
    : link(head),
      mainPlaneOwner(mainPlane),
      surfaceOwner(surface),
      model(&owner),
      input(which),
      scalepos(posScale),
      scaleneg(negScale),
      lag(lagValue),
      chord(chordCm) {
  if (head == nullptr) return;
  NewCtrl** tail = head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = this;
}

// Goes through the stored address of the head pointer, which must therefore outlive the control.
NewCtrl::~NewCtrl() {
  if (link == nullptr) return;
  for (NewCtrl** p = link; *p != nullptr; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      break;
    }
  }
}

void NewCtrl::DeleteList(NewCtrl*& head) {
  while (head != nullptr) delete head;  // each destructor unlinks itself from the head
}

void NewCtrl::Process(const AirStruc& aircraft, float& angle, float& coefficient, bool mirrored) {
  SLong deflection = model->Elevator;
  if (input == AILERON) deflection = model->Aileron;
  if (input == RUDDER) deflection = model->Rudder;
  float a = static_cast<float>(deflection);
  if (mirrored) a = -a;
  if (model->Spinning != 0) {
    a = SpinBias(a, input, surface_aero::CockpitKind(aircraft), model->RotVel.y, mirrored);
    if (parts_trace::Wanted(parts_trace::SPIN_CHANNEL)) {
      parts_trace::ControlSpin(*model, static_cast<int>(input), a, mirrored);
    }
  }
  // The spin bias can reach about twice full travel, so the limit has to come after it.
  a = std::clamp(a, -32767.0f, 32767.0f);
  // The scale takes the sign of a, so a * s is not negative for positive scales and the branches
  // below restore the direction. At full deflection with scale 0.27, chord 40 and ControlEffect 1,
  // c is 0.73, f about 0.467, the angle grows by 0.112 and the coefficient by 0.374.
  const float s = a > 0.0f ? scalepos : -scaleneg;
  const float c = 1.0f - a * s / FULL;
  const float f = (1.0f - c * c) * model->ControlEffect;
  const float k = static_cast<float>(chord) * 0.01f;
  if (a > 0.0f) {
    angle += f * 0.6f * k;
    coefficient += f * 5.0f * k * k;
  } else {
    angle -= f * 0.6f * k;
    coefficient -= f * 5.0f * k * k;
  }
}
