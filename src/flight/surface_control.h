#pragma once
// The control a wing or lifting surface carries (the ailerons on the main plane, an elevator on
// each tailplane half, a rudder on each fin), as the lifting parts call it: each step it adds
// its angle-of-attack and lift-coefficient increments for the model's present deflection. The
// control laws' control record (NewCtrl) implements it; the lifting parts keep the head of
// their control list and use only the first.

class AirStruc;

class LiftControl {
 public:
  virtual ~LiftControl() = default;
  // Adds the control's increments to angle (radians) and coefficient; mirrored for the
  // starboard wing of a main plane.
  virtual void Process(const AirStruc& aircraft, float& angle, float& coefficient,
                       bool mirrored) = 0;
};
