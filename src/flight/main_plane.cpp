// The wing's four sections, the player's buffet and the spin test.

#include "flight/main_plane.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/tlx_values.h"
#include "flight/control_input.h"
#include "flight/curve.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/model_constants.h"
#include "flight/parts_trace.h"
#include "flight/surface_aero.h"
#include "flight/surface_control.h"
#include "flight/thrust_point.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/manoeuvre.h"

namespace {

constexpr float SQRT2 = 1.414213562f;
constexpr float DEGREE = 0.01745329252f;
// Beyond 15 degrees a control working against the angle of attack loses its effect, all of it
// by 22.5.
constexpr float CONTROL_FADE_START = 15.0f * DEGREE;
// The fade is quadratic in Process: at 18.75 degrees half of this width is used up, which leaves 1
// - 0.5 x 0.5 = 0.75 of the control's effect.
constexpr float CONTROL_FADE_WIDTH = 7.5f * DEGREE;
constexpr float SPIN_RATE_PER_DEGREE_PER_SECOND = 5730.0f;  // deg/s to rad/cs
// In the order of the section index i = s + 2 x w, so Process can index it directly. The order has
// to change together with that numbering.
constexpr int DAMAGE_BYTE[MainPlane::SECTIONS] = {
    aircraft_anim::RIGHTWINGIN, aircraft_anim::RIGHTWINGOUT, aircraft_anim::LEFTWINGIN,
    aircraft_anim::LEFTWINGOUT};

// The seen and the ghost aircraft are matched by address, so they count as the player's even while
// their model's Controlled is 0.
bool PlayerSide(const Model& model, const AirStruc& aircraft) {
  return model.Controlled != 0 || &aircraft == Persons2::PlayerSeenAC ||
         &aircraft == Persons2::PlayerGhostAC;
}

// The spin thresholds of the type's cockpit kind: angle of attack (degrees) and rotation
// (degrees per second), the player's or the AI's set.
void SpinThresholds(SLong kind, bool ai, float& aoa, float& rate) {
  const TLXValues& t = TLX_Values;
  switch (kind) {
    case 2:
      aoa = ai ? t.AI_Hurricane_Spin_AOA_Control : t.Player_Hurricane_Spin_AOA_Control;
      rate = ai ? t.AI_Hurricane_Spin_Rotational_Velocity_Control
                : t.Player_Hurricane_Spin_Rotational_Velocity_Control;
      return;
    case 3:
      aoa = ai ? t.AI_BF109_Spin_AOA_Control : t.Player_BF109_Spin_AOA_Control;
      rate = ai ? t.AI_BF109_Spin_Rotational_Velocity_Control
                : t.Player_BF109_Spin_Rotational_Velocity_Control;
      return;
    case 4:
      aoa = ai ? t.AI_BF110_Spin_AOA_Control : t.Player_BF110_Spin_AOA_Control;
      rate = ai ? t.AI_BF110_Spin_Rotational_Velocity_Control
                : t.Player_BF110_Spin_Rotational_Velocity_Control;
      return;
    case 5:
      aoa = ai ? t.AI_JU87_Spin_AOA_Control : t.Player_JU87_Spin_AOA_Control;
      rate = ai ? t.AI_JU87_Spin_Rotational_Velocity_Control
                : t.Player_JU87_Spin_Rotational_Velocity_Control;
      return;
    case 6:
      aoa = ai ? t.AI_Tiger_Moth_Spin_AOA_Control : t.Player_Tiger_Moth_Spin_AOA_Control;
      rate = ai ? t.AI_Tiger_Moth_Spin_Rotational_Velocity_Control
                : t.Player_Tiger_Moth_Spin_Rotational_Velocity_Control;
      return;
    // Kind 1 and any kind without a case of its own take the Spitfire's figures.
    default:
      aoa = ai ? t.AI_Spitfire_Spin_AOA_Control : t.Player_Spitfire_Spin_AOA_Control;
      rate = ai ? t.AI_Spitfire_Spin_Rotational_Velocity_Control
                : t.Player_Spitfire_Spin_Rotational_Velocity_Control;
      return;
  }
}

// Both values above the limit, or both below its negative.
bool BothBeyond(float a, float b, float limit) {
  return (a > limit && b > limit) || (a < -limit && b < -limit);
}

}  // namespace

// The arguments describe one side, so the area and span totals are doubled. The mean chord is an
// integer division and drops the fraction: chords 201 and 100 give 150.
MainPlane::MainPlane(Model& owner, SLong area0, SLong chord0, SLong span0, SLong area1,
                     SLong chord1, SLong span1)
    : model(&owner),
      totalArea(2 * (area0 + area1)),
      area{area0, area1},
      meanChord((chord0 + chord1) / 2),
      chord{chord0, chord1},
      totalSpan(2 * (span0 + span1)),
      span{span0, span1} {
  // A wing given no orientation flies in the body's own frame.
  for (FMatrix3& frame : sectionFrame) MatrixIdentity(frame);
  surface_aero::AppendPart(owner, Model::MAIN_PLANES, this);
}

MainPlane::~MainPlane() {
  NewCtrl::DeleteList(ownedControls);
}

void MainPlane::SetPositions(const FVec3& inboard, const FVec3& outboard) {
  sectionPos[0] = inboard;
  sectionPos[1] = outboard;
  sectionPos[2] = {-inboard.x, inboard.y, inboard.z};
  sectionPos[3] = {-outboard.x, outboard.y, outboard.z};
}

// Mirroring across the plane of symmetry keeps a turn about x and reverses the turns about y and
// z, hence the negated angles for the port sections.
void MainPlane::SetOrientations(const FVec3& inboardDegrees, const FVec3& outboardDegrees) {
  const FVec3* angles[2] = {&inboardDegrees, &outboardDegrees};
  for (int s = 0; s < 2; ++s) {
    const FVec3& a = *angles[s];
    surface_aero::FrameFromDegrees(sectionFrame[s], a.x, a.y, a.z);
    surface_aero::FrameFromDegrees(sectionFrame[s + 2], a.x, -a.y, -a.z);
  }
}

// Only the pointers are kept, so the curves have to outlive the wing. The range is worked out here
// once; a lift curve whose points change later needs another call.
void MainPlane::SetCurves(const Curve* lift, const Curve* drag, const Curve* machCd0Factor,
                          const Curve* machLFactor, const Curve* moment) {
  clCurve = lift;
  cdCurve = drag;
  machCd0Curve = machCd0Factor;
  machLCurve = machLFactor;
  cmCurve = moment;
  // Without a usable lift curve both ends stay 0. No angle lies strictly between them, so Process
  // then takes the drag from the drag curve at every angle.
  liftRange[0] = liftRange[1] = 0.0f;
  if (lift != nullptr && lift->count > 0 && lift->points != nullptr) {
    liftRange[0] = lift->points[0].x;
    float last = lift->points[lift->count - 1].x;
    // Brings an end point given just below a full turn round to a negative angle: 6.0 becomes 6.0
    // - 6.283 = -0.283. The polar's range then runs from this value up to the first abscissa.
    if (last > fm_units::PI) last -= static_cast<float>(fm_units::TWO_PI);
    liftRange[1] = last;
  }
}

void MainPlane::MachAndBuffetBand() {
  const float mach = model->Inst.Mach;
  // A missing Mach curve leaves its factor as it was, 1.0 from the start.
  if (machCd0Curve != nullptr) machCd0 = machCd0Curve->Evaluate(mach);
  if (machLCurve != nullptr) machL = machLCurve->Evaluate(mach);
  float m0 = buffetM0, m1 = buffetM1;
  if (flight_options::On(flight_options::POWER_BOOST)) {
    // The reduction goes with the fourth power of Mach, so a factor of root 2 quarters it: at 0.8
    // of the band's Mach number the angle loses 0.10 of its value instead of 0.41.
    m0 *= SQRT2;
    m1 *= SQRT2;
  }
  // A band without a Mach number (no key gave one) has no buffet: its angles lie beyond any
  // angle of attack (an angle of 0 would buffet at every angle instead).
  auto reduced = [mach](float angle, float m) {
    if (!(m > 0.0f)) return std::numeric_limits<float>::max();
    const float r = mach / m;
    // At half the band's Mach number the angle keeps 1 - 0.0625 = 0.9375 of its value. From the
    // band's Mach number upwards it is held at 0 rather than turning negative.
    return std::max(angle * (1.0f - r * r * r * r), 0.0f);
  };
  buffetStart = reduced(buffetAoa0, m0);
  buffetFull = reduced(buffetAoa1, m1);
}

// Each section goes from its local air to an angle of attack, then to coefficients, and last to a
// force and a moment in body axes. The order inside the loop matters: the slipstream changes the
// air before the angle is taken, and the control increments shift the angle before the curves are
// read. Spin comes last because it needs this step's angles.
void MainPlane::Process(AirStruc& aircraft) {
  Model& m = *model;
  // The Mach factors are refreshed on every second step. The first cycle is forced because the
  // buffet angles start at 0, and a band at 0 would give full buffet at any angle until the next
  // even step.
  if (m.FirstCycle != 0 || (m.StepCount & 1) == 0) MachAndBuffetBand();

  const bool controlled = m.Controlled != 0;
  const bool torque = flight_options::On(flight_options::TORQUE);
  // The player's lowered damping: the novice, and anyone holding the spin-recovery key.
  float pitchDamping = damping[0], rollDamping = damping[1], yawDamping = damping[2];
  if (controlled &&
      (!flight_options::On(flight_options::REALISTIC) || Key_Tests.KeyHeld(KeyBit(SPINRECOVERY)))) {
    // Subtracting moves the coefficients towards the negative side, where the moment has the
    // opposite sign to the rotation and so brakes it.
    pitchDamping -= 5.0f;
    yawDamping -= 0.5f;
    rollDamping -= 0.5f;
  }
  const float height = static_cast<float>(m.Pos.y - m.GroundLevelCache);
  const float groundEffect = main_plane::GroundEffect(height);
  // Speed is in cm per centisecond, which is the same number as m/s, so MPH applies without a
  // further factor.
  const float mph = m.Speed / MPH;
  // The test for the channel comes first, so traceCount advances only while the wing's channel is
  // wanted.
  const bool traceDue =
      parts_trace::Wanted(parts_trace::WING_CHANNEL) && parts_trace::SixthCall(traceCount);

  for (int w = 0; w < 2; ++w) {
    for (int s = 0; s < 2; ++s) {
      const int i = s + 2 * w;
      const FMatrix3& frame = sectionFrame[i];
      FVec3 v = surface_aero::LocalAirVelocity(m, sectionPos[i]);

      // The propeller's slipstream over the inboard section of the player's aircraft.
      float slipRoll = 0.0f;
      const ThrustPoint* slip = slipThrust[w];
      if (controlled && torque && s == 0 && slip != nullptr && slip->engine != nullptr &&
          slip->engine->IsPiston()) {
        const ThrustSource& e = *slip->engine;
        const float a = e.Inflow(), b = e.Slipstream();
        float r = b != 0.0f ? a / b : 1.0f;
        // A negative ratio would have no real square root below; it is treated like a slipstream
        // of 0, as 1.
        if (r < 0.0f) r = 1.0f;
        const float c = std::min(1.0f, slipShare * 0.01f * std::sqrt(r));
        // Blends the free air with the propeller's by the share c. Air from ahead has a negative
        // z, so b is subtracted. With a slipShare of 50 and a ratio of 0.64, c is 0.5 x 0.8 = 0.4,
        // and the section sees 0.6 of its own z flow less 0.4 b.
        v.z = (1.0f - c) * v.z - c * b;
        slipRoll = c * c * static_cast<float>(span[0]) * e.Swirl() *
                   static_cast<float>(static_cast<ULong>(area[0])) * m.AmbDensity * 111.7f * b *
                   e.Dir();
      }

      FVec3 u;
      ToBody(v, u, frame);
      const float speed = Length3(u);
      const float alpha = surface_aero::AngleOfAttack(u);

      // Increments: the devices on the inboard sections, the ailerons on the outboard ones.
      float dAlpha = 0.0f, dCl = 0.0f, dCd = 0.0f, dCm = 0.0f;
      if (s == 0) {
        dAlpha = m.DeviceAoa;
        dCl = m.DeviceCl;
        dCd = m.DeviceCd;
        dCm = m.DeviceCm;
      } else if (control != nullptr) {
        control->Process(aircraft, dAlpha, dCl, w == 0);
        if (alpha * dAlpha < 0.0f) {
          const float over = (FabsF(alpha) - CONTROL_FADE_START) / CONTROL_FADE_WIDTH;
          const float k = over <= 0.0f ? 1.0f : over < 1.0f ? 1.0f - over * over : 0.0f;
          dAlpha *= k;
          dCl *= k;
        }
      }
      // In reversed flow a deflection shifts the angle the other way and its lift and moment
      // increments are dropped. The drag increment stays.
      if (u.z > 0.0f) {  // the air comes from behind
        dAlpha = -dAlpha;
        dCl = 0.0f;
        dCm = 0.0f;
      }

      const float alphaNew = alpha + dAlpha;
      float cl = dCl + curves::ValueAt(clCurve, alphaNew);
      float cm = dCm + curves::ValueAt(cmCurve, alphaNew);
      float cd;
      if (alphaNew > liftRange[1] && alphaNew < liftRange[0]) {
        // Uses cl with the devices' or ailerons' share but before the ground effect, so flying low
        // raises the lift without raising the induced drag.
        cd = machCd0 * cd0 + l * cl * cl * machL;
      } else {
        // The drag curve includes the zero-lift part, so cd0 is taken out before the Mach factor
        // and added back with its own. With both factors at 1 the result is the curve's value.
        cd = machCd0 * cd0 + (curves::ValueAt(cdCurve, alphaNew) - cd0) * machL;
      }
      cd += dCd;

      if (m.bACM == 0) {
        if (controlled) {
          const float a = FabsF(alphaNew);
          float b = 0.0f;
          if (a >= buffetFull && a > buffetStart) {
            // Testing for the full angle first also covers a band of no width: the division below
            // is reached only when buffetFull is greater than buffetStart.
            b = 1.0f;
          } else if (a > buffetStart) {
            b = (a - buffetStart) / (buffetFull - buffetStart);
          }
          m.BuffetLevel += b;
          if (mph > 600.0f) {
            m.BuffetLevel = 3.0f;
          } else if (mph > 440.0f) {
            // From 440 to 600 mph the level follows the speed and replaces the sum of the
            // sections: 520 mph gives 3 x 80 / 160 = 1.5.
            m.BuffetLevel = 3.0f * (mph - 440.0f) / 160.0f;
          }
        } else {
          m.BuffetLevel = 0.0f;
        }
      }

      float yawCoefficient = 0.0f, rollCoefficient = 0.0f;
      // The damping terms divide by the speed, so a section in still air gets none.
      if (speed > 0.0f) {
        const float twoV = 2.0f * speed;
        const float spanTotal = static_cast<float>(totalSpan);
        cm += static_cast<float>(meanChord) * pitchDamping * m.RotVel.x / twoV;
        yawCoefficient = yawDamping * m.RotVel.y * spanTotal / twoV;
        rollCoefficient = rollDamping * m.RotVel.z * spanTotal / twoV;
      }

      cl *= groundEffect;

      // A wing of no span or no chord sends no downwash to the tail.
      if (s == 0) {
        // Twice the lift coefficient over pi times the aspect ratio: with a span of 1000, a mean
        // chord of 200 and a cl of 0.5 it is 1 / (3.1416 x 5) = 0.064. It is taken after the
        // ground effect and before damage, so a damaged wing still sends its full downwash.
        downwash[w] = totalSpan != 0 && meanChord != 0
                          ? 2.0f * cl /
                                (static_cast<float>(fm_units::PI) * static_cast<float>(totalSpan) /
                                 static_cast<float>(meanChord))
                          : 0.0f;
      }

      const float q =
          static_cast<float>(static_cast<ULong>(area[s])) * m.AmbDensity * 0.5f * speed * speed;
      const float sectionSpan = static_cast<float>(span[s]);
      float lift = q * cl;
      float drag = q * cd;
      float pitch = static_cast<float>(chord[s]) * q * cm;
      float yaw = q * yawCoefficient * sectionSpan;
      // slipRoll already holds area, density and slipstream speed, so it is added outside the
      // product with q.
      float roll = sectionSpan * rollCoefficient * q + slipRoll;

      const UByte damage = surface_aero::DamageByte(aircraft, DAMAGE_BYTE[i]);
      if (damage >= aircraft_anim::PART_GONE) {
        lift = drag = pitch = yaw = roll = 0.0f;
      } else if (damage != 0) {
        // A partial damage of 64 gives k = 0.25: lift and moments fall to 0.75 and drag rises to
        // 1.25 of their values.
        const float k = damage / 256.0f;
        lift *= 1.0f - k;
        pitch *= 1.0f - k;
        yaw *= 1.0f - k;
        roll *= 1.0f - k;
        drag *= 1.0f + k;
      }

      Vec3Add(
          surface_aero::Scaled(surface_aero::LiftDirection(v, surface_aero::Row(frame, 1)), lift),
          surface_aero::Scaled(surface_aero::DragDirection(v), drag), sectionForce[i]);
      // ToWorld with the section's frame undoes the earlier ToBody, so the moment ends in body
      // axes like the force.
      ToWorld(FVec3{pitch, yaw, roll}, sectionMoment[i], frame);
      // The stored angle includes the increment, so the devices count in the spin test and in
      // WingAoa.
      aoa[i] = alphaNew;
      if (traceDue) {
        parts_trace::WingSection(
            {i, alpha, dAlpha, alphaNew, drag, lift, m.AmbDensity, cl, cd, cm, damage});
      }
    }
  }
  // The devices and the control laws read the first wing's angles.
  if (main_plane::First(m) == this) {
    for (int i = 0; i < SECTIONS; ++i) m.WingAoa[i] = aoa[i];
    m.WingMaxAoa = ACMmaxaoa;
  }
  Spin(aircraft);
}

// The player's spin has hysteresis: it starts at the full angle and lasts until the inboard angles
// drop below a quarter of it or the yaw rate falls to the threshold. With 20 degrees and 60
// degrees per second, it starts beyond 20 degrees and ends at 5, or at 60 / 5730 = 0.0105 rad/cs.
void MainPlane::Spin(AirStruc& aircraft) {
  Model& m = *model;
  const bool playerSide = PlayerSide(m, aircraft);
  const bool aiSpins = TLX_Values.Do_You_Want_AI_AC_To_Spin;
  float a = 0.0f, r = 0.0f;
  SpinThresholds(surface_aero::CockpitKind(aircraft), !playerSide && aiSpins, a, r);
  TLX_Values.Player_Spin_AOA_Control = a;
  TLX_Values.Player_Spin_Rotational_Velocity_Control = r;

  m.SpinEntry = 0;
  // Other aircraft start each step out of the spin, so theirs lasts only while the entry
  // conditions still hold.
  if (!playerSide) m.Spinning = 0;
  const float yawRate = FabsF(m.RotVel.y);
  if (playerSide && m.Spinning != 0) {
    if (!BothBeyond(aoa[0], aoa[2], a / 4.0f * DEGREE) ||
        !(yawRate > r / SPIN_RATE_PER_DEGREE_PER_SECOND)) {
      m.Spinning = 0;
    }
  }
  // A threshold angle of 0 switches spins off for the type. This has to be tested before the floor
  // of 12 degrees is applied, after which the angle could no longer be 0.
  const bool mayEnter = flight_options::On(flight_options::REALISTIC) && a != 0.0f &&
                        m.GearTouched == 0 && m.Spinning == 0 &&
                        aircraft.ai.manoeuvre != MANOEUVRE_SPINOUT;
  if (mayEnter) {
    a = std::max(a, 12.0f);
    r = std::max(r, 1.0f);
    if (BothBeyond(aoa[0], aoa[2], a * DEGREE) && yawRate > r / SPIN_RATE_PER_DEGREE_PER_SECOND) {
      // SpinEntry marks the condition for any aircraft, while Spinning follows for the AI only
      // when its spins are switched on.
      m.SpinEntry = 1;
      if (playerSide || aiSpins) m.Spinning = 1;
    }
  }
  if ((m.Spinning != 0 || m.SpinEntry != 0) && parts_trace::Wanted(parts_trace::SPIN_CHANNEL)) {
    parts_trace::WingSpin(m, aoa, a, r, playerSide);
  }
}

namespace main_plane {

MainPlane* First(const Model& model) {
  // The cast relies on this list holding main planes only; the constructor puts each wing there.
  // An empty list gives null.
  return static_cast<MainPlane*>(model.parts[Model::MAIN_PLANES]);
}

float GroundEffect(float h) {
  if (!(h < 2000.0f)) return 1.0f;
  const float hm = std::max(h, 0.0f) * 0.01f;
  // On the ground the factor is 0.56142 / 2.5 + 1 = 1.22. At 2000 cm the numerator comes to 0, so
  // the factor meets the 1.0 above without a step.
  return (hm * hm * 0.00140355f + 0.56142f - hm * 0.056142f) / (hm + 2.5f) + 1.0f;
}

}  // namespace main_plane
