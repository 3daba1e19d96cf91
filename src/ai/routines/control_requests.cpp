/*
 * Funnels steering demands through one template that finds the aircraft's record, lets a small
 * writer store the value and then raises the flag. Demands without a value pass an empty writer,
 * so the flag alone carries them. Some requests share a field, where the last write wins.
 * ClearRequests and ZeroRudder go round the template and raise nothing.
 */
#include "ai/routines/control_requests.h"

#include "core/angles.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

namespace ai {

namespace {

// 32768 / pi, as half a turn is 32768 units: 8192 becomes about 0.785.
constexpr double kAnglePerRadian = 10430.378350470453;

// Wrapped to signed 16 bits first, so 49152 reads as -16384 and gives about -1.571, not 4.712.
float SignedRadians(SLong angle) {
  return static_cast<float>(AngleSigned(ANGLES(angle)) / kAnglePerRadian);
}

template <typename Write>
void Request(AirStruc& aircraft, int flag, Write write) {
  ACMRecord* record = ControlRecord(aircraft);
  if (record == nullptr) return;
  write(*record);
  record->Raise(flag);
}

}  // namespace

ACMRecord* ControlRecord(AirStruc& aircraft) {
  // The aircraft's own pointer wins; the record inside the model serves only while that pointer is
  // null.
  if (aircraft.fly.pControlLaws != nullptr) return aircraft.fly.pControlLaws;
  return aircraft.fly.pModel != nullptr ? &aircraft.fly.pModel->controlLaws : nullptr;
}

void RequestThrust(AirStruc& aircraft, SLong percent) {
  Request(aircraft, ACMRecord::THRUST,
          [&](ACMRecord& r) { r.thrustRequest = static_cast<SWord>(percent); });
}

void RequestModRoll(AirStruc& aircraft, SLong bank) {
  Request(aircraft, ACMRecord::ROLL, [&](ACMRecord& r) { r.CtrlRoll = SignedRadians(bank); });
}

// Shares CtrlRoll with RequestModRoll: after both calls only the later bank remains.
void RequestModFastRoll(AirStruc& aircraft, SLong bank) {
  Request(aircraft, ACMRecord::FAST_ROLL, [&](ACMRecord& r) { r.CtrlRoll = SignedRadians(bank); });
}

void RequestModPitch(AirStruc& aircraft, SLong pitch) {
  Request(aircraft, ACMRecord::PITCH, [&](ACMRecord& r) { r.CtrlPitch = SignedRadians(pitch); });
}

void RequestModVelPitch(AirStruc& aircraft, SLong pitch) {
  Request(aircraft, ACMRecord::VEL_PITCH,
          [&](ACMRecord& r) { r.CtrlPitch = SignedRadians(pitch); });
}

void RequestPull(AirStruc& aircraft, float pull) {
  Request(aircraft, ACMRecord::PULL, [&](ACMRecord& r) { r.pullInput = pull; });
}

void RequestTurnPull(AirStruc& aircraft) {
  Request(aircraft, ACMRecord::LIFT_LIMIT, [](ACMRecord&) {});
}

void RequestMaxPull(AirStruc& aircraft) {
  Request(aircraft, ACMRecord::LIFT_LIMIT2, [](ACMRecord&) {});
}

void RequestMinHeight(AirStruc& aircraft, float height) {
  Request(aircraft, ACMRecord::HOLD_ALT, [&](ACMRecord& r) { r.holdHeight = height; });
}

void RequestRudder(AirStruc& aircraft, SLong rudder) {
  Request(aircraft, ACMRecord::RUDDER, [&](ACMRecord& r) { r.CtrlRudder = rudder; });
}

void RequestElevator(AirStruc& aircraft, SLong elevator) {
  Request(aircraft, ACMRecord::ELEVATOR, [&](ACMRecord& r) { r.elevatorDemand = elevator; });
}

void RequestAileron(AirStruc& aircraft, SLong aileron) {
  Request(aircraft, ACMRecord::AILERON, [&](ACMRecord& r) { r.aileronDemand = aileron; });
}

void RequestAoA(AirStruc& aircraft, SLong angle) {
  Request(aircraft, ACMRecord::AOA_TRACK, [&](ACMRecord& r) { r.CtrlAoA = SignedRadians(angle); });
}

void RequestLevelWings(AirStruc& aircraft) {
  Request(aircraft, ACMRecord::ROLL_LEVEL, [](ACMRecord&) {});
}

void RequestFlag(AirStruc& aircraft, int flag) {
  Request(aircraft, flag, [](ACMRecord&) {});
}

// Only the flags are reset; stored values such as CtrlRoll are left as they were.
void ClearRequests(AirStruc& aircraft) {
  if (ACMRecord* record = ControlRecord(aircraft)) record->requests = 0;
}

// Writes the model itself, not the record, so the RUDDER request and CtrlRudder are untouched.
void ZeroRudder(AirStruc& aircraft) {
  if (aircraft.fly.pModel != nullptr) aircraft.fly.pModel->Rudder = 0;
}

}  // namespace ai
