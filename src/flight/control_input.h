#pragma once
// A control surface's effect on the section or surface that carries it (NewCtrl): the model's
// elevator, aileron or rudder deflection becomes an angle-of-attack increment and a
// lift-coefficient increment, which the main plane and the lifting surfaces add every step,
// whoever moves the controls. While the wing is spinning the deflection is biased the way a
// pilot would hold the controls.

#include "core/types.h"
#include "flight/surface_control.h"
#include "world/flight_model_record.h"

class AirStruc;

class NewCtrl : public LiftControl {
 public:
  // Which deflection of the model the control reads.
  enum Input { ELEVATOR, AILERON, RUDDER };

  // Links the control at the tail of the owner's control list (head); owner is the main
  // plane or the surface that carries it (exactly one of them, the other null).
  NewCtrl(NewCtrl** head, ModelPart* mainPlaneOwner, ModelPart* surfaceOwner, Model& model,
          Input input, float scalepos, float scaleneg, float lag, UWord chord);
  ~NewCtrl() override;
  NewCtrl(const NewCtrl&) = delete;
  NewCtrl& operator=(const NewCtrl&) = delete;

  // Adds the control's effect to the caller's angle-of-attack and lift-coefficient
  // increments; mirrored for the starboard wing of a main plane.
  void Process(const AirStruc& aircraft, float& angle, float& coefficient, bool mirrored) override;

  // Frees the whole list from head on and clears it.
  static void DeleteList(NewCtrl*& head);

  NewCtrl** link = nullptr;  // the owner's list head
  NewCtrl* next = nullptr;
  ModelPart* mainPlaneOwner = nullptr;
  ModelPart* surfaceOwner = nullptr;
  Model* model = nullptr;
  Input input = ELEVATOR;
  float scalepos = 1.0f;
  float scaleneg = 1.0f;
  float lag = 1.0f;  // smoothing divisor of the high-speed control reduction
  UWord chord = 0;   // cm
};
