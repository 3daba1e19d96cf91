#pragma once
// The main plane: the wing, an inboard and an outboard section on each side. Each step every
// section takes the air over it (with the propeller's slipstream over the inboard sections of
// the player's aircraft), the aerodynamic devices' increments (inboard) or the ailerons'
// (outboard), and gives lift, drag and moments from the wing's curves and drag polar, weakened
// by damage and raised near the ground. The main plane also leaves the sections' angles of
// attack (read by the slats, the control laws and the AI), the downwash that reaches the tail,
// the player's buffet, and decides whether the aircraft spins.
//
// Sections are numbered i = section + 2 x wing: wing 0 starboard, 1 port; section 0 inboard,
// 1 outboard. Lengths cm, areas cm^2, angles radians, body axes (x right, y up, z forward).

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;
class Curve;
class LiftControl;
class NewCtrl;
class ThrustPoint;

class MainPlane : public ModelPart {
 public:
  static constexpr int SECTIONS = 4;

  // A wing of two sections a side (areas cm^2, chords and spans cm), at the tail of the model's
  // main planes. Until the generator says otherwise the sections sit at the origin with the
  // body's own frame, and no curve, control or slipstream acts.
  MainPlane(Model& owner, SLong area0, SLong chord0, SLong span0, SLong area1, SLong chord1,
            SLong span1);
  // Frees the controls made for it.
  ~MainPlane() override;

  // The starboard inboard and outboard section positions; the port sections mirror them in x.
  void SetPositions(const FVec3& inboard, const FVec3& outboard);
  // The inboard and outboard section frames from their angles in degrees (turned about z, y,
  // then x); the port sections take the y and z angles negated.
  void SetOrientations(const FVec3& inboardDegrees, const FVec3& outboardDegrees);
  // The five curves (any may be null; the lift curve also gives the range outside which the
  // drag curve applies).
  void SetCurves(const Curve* lift, const Curve* drag, const Curve* machCd0, const Curve* machL,
                 const Curve* moment);

  // One step of the four sections, then the spin test.
  void Process(AirStruc& aircraft);

  Model* model = nullptr;
  ThrustPoint* slipThrust[2] = {};  // whose slipstream reaches the starboard and the port wing
  SByte slipShare = 0;              // percent
  LiftControl* control = nullptr;   // the ailerons (only the first control acts)
  NewCtrl* controls = nullptr;      // the controls it owns (a model file's Control lines)
  FVec3 sectionPos[SECTIONS];
  FMatrix3 sectionFrame[SECTIONS];  // body to section axes; row 1 the lift axis
  SLong work[SECTIONS] = {};
  SLong totalArea = 0;
  SLong area[2] = {};
  SLong meanChord = 0;
  SLong chord[2] = {};
  SLong totalSpan = 0;
  SLong span[2] = {};
  float cd0 = 0.0f;       // drag polar: zero-lift drag coefficient
  float l = 0.0f;         // and induced-drag factor
  float damping[3] = {};  // pitch, roll, yaw rotational damping coefficients
  const Curve* clCurve = nullptr;
  const Curve* cdCurve = nullptr;
  const Curve* machCd0Curve = nullptr;
  const Curve* machLCurve = nullptr;
  const Curve* cmCurve = nullptr;
  // The lift curve's first abscissa, and its last less 2 pi when above pi: between the second
  // and the first the drag polar gives the drag.
  float liftRange[2] = {};
  float aoa[SECTIONS] = {};  // the sections' angles of attack of the last step
  float machCd0 = 1.0f;      // the Mach factors of cd0 and l
  float machL = 1.0f;
  float downwash[2] = {};  // per wing, from its inboard section
  float buffetAoa0 = 0.0f, buffetAoa1 = 0.0f;
  float buffetM0 = 0.0f, buffetM1 = 0.0f;
  float buffetStart = 0.0f, buffetFull = 0.0f;  // after the Mach reduction
  float ACMmaxaoa = 0.0f;                       // the control laws' largest angle of attack
  FVec3 sectionForce[SECTIONS];
  FVec3 sectionMoment[SECTIONS];
  SWord traceCount = 0;  // the wing's debug channel counts the steps

 private:
  void MachAndBuffetBand();
  void Spin(AirStruc& aircraft);
};

namespace main_plane {
// The first main plane of the model, or null.
MainPlane* First(const Model& model);
// The ground-effect factor on lift at a height of h cm above the ground (1.0 from 2000 up; a
// height below the ground counts as on it).
float GroundEffect(float h);
}  // namespace main_plane
