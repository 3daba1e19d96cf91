/*
 * Holds the arithmetic shared by aircraft movement, formation and weapon code: ranges and
 * bearings, climb and turn steps, wind and gun aim, station keeping, stick shaping and load
 * checks. Some results travel through shared records: CalcRangeHdgPitch fills Intercept(), which
 * AddHeadingForOffset and IsWithinArrivalRange then read, and FormationPos fills Destination_Cell,
 * whose radius the arrival test also uses. Such calls must run in that order, with no other range
 * calculation in between. Amounts per step scale with the frame time from SetFrameTime, in
 * hundredths of a second.
 */
#include "world/aircraft_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "core/debug_trace.h"
#include "core/fixed_point.h"
#include "core/math_lib.h"
#include "core/math_tables.h"
#include "core/tlx_values.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/vehicle_types.h"

// The next FormationPos call overwrites this, so copy what must last. A radius of 0 makes
// IsWithinArrivalRange derive one from the speed.
DestinationCell Destination_Cell;

namespace {

// Four hundredths of a second, which is 25 steps a second.
constexpr SLong kNormalFrameTime = 4;
// Longest chain of flights or followers walked; links that loop would otherwise never end.
constexpr int kMaxChain = 1024;
// The largest dead zone of the linear stick response whose eased start (d to 5d) ends within
// the stick's travel.
constexpr SLong kMaxLinearDeadZone = 32767 / 5;

SLong g_frame_time = kNormalFrameTime;

// The clamp keeps the height tables from being read below their first entry or past their top.
SLong HeightOf(const AirStruc& aircraft) {
  return std::clamp<SLong>(aircraft.World.Y, 0, kHeightTableTop);
}

// A per-kilometre table of the class type at a height, linear between the entries.
template <typename Entry>
double HeightTable(SLong height, Entry entry) {
  // A kilometre is 100000 height units, so 250000 lies halfway between entries 2 and 3. From the
  // last entry upwards that entry is returned, which keeps entry(km + 1) inside the table.
  const int km = height / 100000;
  if (km >= kHeightSteps - 1) return entry(kHeightSteps - 1);
  const double low = entry(km);
  return low + (entry(km + 1) - low) * (height - 100000.0 * km) / 100000.0;
}

SWord SignedAngle(Angles a) {
  return AngleSigned(a);
}

// Truncates towards zero, saturating: a correction near a vanishing divisor can exceed any int.
SLong ToLong(double v) {
  // Only NaN is unequal to itself; it must go first because the clamp would pass it on to the
  // cast.
  if (!(v == v)) return 0;
  return static_cast<SLong>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

SLong FrameTime() {
  return g_frame_time;
}
void SetFrameTime(SLong centiseconds) {
  g_frame_time = centiseconds;
}

void StandInFormationLayout(int, int, int place, Coords3D& offset) {
  // Places 1 and 2 form the first rank, 3 and 4 the second, with odd places on the +X side. Place
  // 3 gives rank 2 and the offset (10000, 0, -10000), still in the reference's own axes.
  const SLong rank = (place + 1) / 2;
  offset.X = (place % 2 == 1 ? 5000 : -5000) * rank;
  offset.Y = 0;
  offset.Z = -5000 * rank;
}

SLong StandInFormationTableFirst(int, int) {
  return 1;
}

void aircraft_helpers::ResetForTests() {
  Intercept().range = 0;
  Intercept().hdg = ANGLES_0Deg;
  Intercept().pitch = ANGLES_0Deg;
  Destination_Cell = DestinationCell{};
  g_frame_time = kNormalFrameTime;
}

// ---- Geometry and intercepts ----

SLong DistanceBetween(const Coords3D& a, const Coords3D& b) {
  return Math_Lib.Distance3D(b.X - a.X, b.Y - a.Y, b.Z - a.Z);
}

SLong item::Distance(const Coords3D& to) const {
  return DistanceBetween(World, to);
}

float item::DistanceSquared(const Coords3D& to) const {
  const float dx = static_cast<float>(to.X - World.X);
  const float dy = static_cast<float>(to.Y - World.Y);
  // Float keeps the squares from overflowing an integer. The result suits comparisons, as no root
  // is taken.
  const float dz = static_cast<float>(to.Z - World.Z);
  return dx * dx + dy * dy + dz * dz;
}

float ApproxDistance3D(const Coords3D& a, const Coords3D& b) {
  float d[3] = {std::fabs(static_cast<float>(b.X) - a.X), std::fabs(static_cast<float>(b.Y) - a.Y),
                std::fabs(static_cast<float>(b.Z) - a.Z)};
  // Sorting puts the largest difference last; the other two add a correction that replaces the
  // square root. Differences of 3, 4 and 0 give 4 + 9 * 0.385 / 4 = 4.87, against a true 5.
  std::sort(d, d + 3);
  const float m = d[2];
  if (m == 0) return 0;
  return m + (d[0] * d[0] + d[1] * d[1]) * 0.385f / m;
}

void CalcRangeHdgPitch(const Coords3D& a, const Coords3D& b) {
  Math_Lib.RangeHdgPitch(b.X - a.X, b.Y - a.Y, b.Z - a.Z, Intercept().range, Intercept().hdg,
                         Intercept().pitch);
}

void item::CalcRangeHdgPitch(const Coords3D& to) const {
  ::CalcRangeHdgPitch(World, to);
}

SLong AddHeadingForOffset(SLong offset) {
  if (offset != 0 && Intercept().range != 0) {
    // Offset over range is the sine of the correction, and the clamp covers an offset longer than
    // the range. Offset 1000 at range 10000 gives b = 0.1 and adds 1020 units, about 5.6 degrees.
    const double b = std::clamp(static_cast<double>(offset) / Intercept().range, -1.0, 1.0);
    // About the arc sine of b in angle units.
    Intercept().hdg =
        ANGLES(Intercept().hdg + static_cast<SLong>(2997.1 * b * b * b + 10172.9 * b));
  }
  return Intercept().range;
}

bool AirStruc::IsWithinArrivalRange() const {
  SLong radius = Destination_Cell.radius;
  if (radius == 0) {
    if (Intercept().range > 50000) return false;
    // Without a fixed radius the limit grows with speed and frame time: vel_ 150000 at frame time
    // 4 gives 200. The product is formed in 64 bits so that it cannot overflow.
    radius = static_cast<SLong>(static_cast<SQuad>(vel_) * g_frame_time / 3000);
  }
  return Intercept().range < radius;
}

void RotateXZ(SLong x, SLong y, SLong z, Angles heading, Coords3D& out) {
  // Heading turns clockwise seen from above (0 along +Z, 0x4000 along +X), so the offset's
  // forward axis z goes to (sin h, cos h) and its lateral axis x to (cos h, -sin h): a slot
  // behind the reference stays behind it whichever way the reference flies.
  double s, c;
  Math_Lib.SinCos(heading, s, c);
  // An offset of z = -5000 at heading 0x4000 comes out at about X = -5000, Z = 0, behind a
  // reference flying towards +X.
  out.X = static_cast<SLong>(x * c + z * s);
  out.Y = y;
  out.Z = static_cast<SLong>(z * c - x * s);
}

// ---- Speed, climb and turn ----

void AirStruc::CalcVelXYZ() {
  double sp, cp, sh, ch;
  Math_Lib.SinCos(pitch, sp, cp);
  Math_Lib.SinCos(hdg, sh, ch);
  // Pitch takes its share first, and heading then splits only the level part that is left.
  const double horizontal = vel_ * cp;
  vel_y = static_cast<SLong>(vel_ * sp);
  vel_x = static_cast<SLong>(horizontal * sh);
  vel_z = static_cast<SLong>(horizontal * ch);
}

SLong AirStruc::Accelerate(SLong a) {
  // Only vel_ changes; vel_x, vel_y and vel_z stay as they were until CalcVelXYZ runs. An
  // acceleration of 100 at frame time 4 adds 40.
  const SLong step = a * g_frame_time / 10;
  vel_ += step;
  return step;
}

SLong AirStruc::BestClimbSpeed() const {
  const VehicleInit* type = classtype;
  if (type == nullptr) return 0;
  const double v = HeightTable(
      HeightOf(*this), [type](int km) { return static_cast<double>(type->BestClimbSpeed(km)); });
  return static_cast<SLong>(v * 0.98);
}

Angles CalcBestClimbPitch(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return ANGLES_0Deg;
  const SLong height = HeightOf(aircraft);
  const double table =
      HeightTable(height, [type](int km) { return static_cast<double>(type->BestClimbAng(km)); });
  double drag = 0;
  for (const AirStrucStore& store : aircraft.stores.store) drag += store.drag;
  // Stores drag counts twice, as a share of 9000 and as a flat tenth. Table value 1000 with drag
  // 900 gives 900 - 90 = 810, then 729 after the 90 percent. The floor of 0 keeps heavy drag from
  // turning the climb into a dive.
  const double reduced = table * (9000.0 - drag) / 9000.0 - drag / 10.0;
  const double pitch = std::max(0.0, reduced * 90.0 / 100.0);
  if (debug_trace::ChannelOn(23)) {
    {
      debug_trace::Append(
          "test7.txt",
          "CalcBestClimbPitch()  Height= %.2f h= %.2f p1= %.2f p2= %.2f StoresDrag= "
          "%.6f ClimbPitch= %.6f\n",
          static_cast<double>(aircraft.World.Y), static_cast<double>(height), table, reduced, drag,
          pitch);
    }
  }
  return ANGLES(static_cast<SLong>(pitch));
}

SLong AirStruc::MaxDiveVel() const {
  return classtype != nullptr ? classtype->MaxDiveVelAt(HeightOf(*this)) : 0;
}

double AirStruc::MaxVelAtHeight() const {
  return classtype != nullptr ? classtype->MaxVelAt(HeightOf(*this)) : 0.0;
}

SLong AirStruc::CalcClimbRate(SLong target) const {
  const VehicleInit* type = classtype;
  if (target < 0 || type == nullptr) return 0;
  // Fuel and stores are counted in thousandths of the unit used for the empty weight.
  double weight = type->WeightEmpty();
  for (SLong fuel : fly.fuel_content) weight += 0.001 * fuel;
  for (const AirStrucStore& store : stores.store) weight += 0.001 * store.weight;
  const SLong ceiling = type->AbsCeiling();
  // A type without a ceiling or a speed table cannot climb; nothing is divided by zero.
  const double top = MaxVelAtHeight();
  if (ceiling <= 0 || top <= 0) return 0;
  // The height factor is 1 up to half the ceiling and falls evenly to 0 at the ceiling. With a
  // ceiling of 1000000 it is 0.5 at 750000.
  const double m = std::clamp(2.0 * (ceiling - static_cast<double>(World.Y)) / ceiling, 0.0, 1.0);
  const double o = weight > 0 ? type->WeightEmpty() / weight : 1.0;
  const double v = vel_;
  // The floor of 300000 keeps 1 / u finite when the aircraft is slow or standing.
  const double u = std::max(v, 300000.0);
  const double drag = v * v / (top * top * top);
  // At v = top the drag term equals 1 / top, so from 300000 upwards pull and drag cancel at top
  // speed. At or above the target the pull is left out and drag alone slows the aircraft.
  const double c = v < target ? 1.0 / u - drag : -1.25 * drag;
  double d = type->MaxAccel() * 300000.0 * o * m * c;
  // vel_y / v is the sine of the climb angle, so a climb costs speed and a dive adds it. The vel_
  // test prevents a division by zero.
  if (pitch != 0 && vel_ != 0) d -= vel_y * 9806.5 / v;
  const SLong result = ToLong(d);
  // Only a change towards the target is returned. When a steep climb would slow an aircraft that
  // should speed up, the answer is 0.
  if ((v < target && result > 0) || (v > target && result < 0)) return result;
  return 0;
}

SLong AirStruc::CalcRollTurnRate() {
  double a = SignedAngle(roll) / 16384.0;
  // Bank beyond 90 degrees is folded back: 120 degrees is 1.33, which becomes 0.67, the same as 60
  // degrees.
  if (a > 1) a = 2 - a;
  if (a < -1) a = -2 - a;
  const double a5 = a * a * a * a * a;
  const double a15 = a5 * a5 * a5;
  const SLong p =
      std::clamp<SLong>(static_cast<SLong>(1250 * a5 + 400 * a + 2500 * a15), -2304, 2304);
  // Prevents the division by zero below; the aircraft keeps this speed of 1 afterwards.
  if (vel_ == 0) vel_ = 1;
  // The same bank turns a faster aircraft less: p = 2304 at frame time 4 gives 350 at vel_ 1000000
  // and 175 at 2000000.
  SQuad rate = static_cast<SQuad>(p) * 38000 * g_frame_time / vel_;
  rate = std::clamp<SQuad>(rate, -32767, 32767);
  const SQuad limit = classtype != nullptr
                          ? static_cast<SQuad>(classtype->MaxPitchRate()) * g_frame_time / 100
                          : 32767;
  rate = std::clamp<SQuad>(rate, -limit, limit);
  if (fly.pModel != nullptr && g_frame_time > 0) {
    // Converts angle units per step to radians per hundredth of a second. Averaging with the
    // stored rate then smooths sudden changes.
    const double per_cs = static_cast<double>(rate) / g_frame_time * std::numbers::pi / 32768.0;
    Model& model = *fly.pModel;
    model.TurnRate = static_cast<float>((model.TurnRate + per_cs) / 2.0);
  }
  return static_cast<SLong>(rate);
}

bool AirStruc::TurnStep(SLong a) {
  hdg = ANGLES(hdg - a);
  const SLong step = classtype != nullptr ? classtype->MaxRollRate() * g_frame_time / 100 : 0;
  const SLong bank = SignedAngle(roll);
  // A bank within one step goes straight to level, so the roll cannot swing back and forth around
  // zero. True tells the caller that the wings are level.
  if (std::abs(bank) <= step) {
    roll = ANGLES_0Deg;
    return true;
  }
  roll = ANGLES(bank > 0 ? bank - step : bank + step);
  return false;
}

void AirStruc::EngineRpmStep() {
  const VehicleInit* type = classtype;
  if (type == nullptr) return;
  const SLong q = fly.thrustpercent;
  SLong target;
  if (q > 1) {
    const SQuad span = type->MaxRPM() - type->MinRPM();
    // Squaring the throttle share makes low settings add little: MinRPM 1000, MaxRPM 3000 and
    // thrust 50 give part = 1000 and a level target of 1500. The pitch term adds the full step
    // from MaxRPM to MaxDiveRPM at 60 degrees nose down.
    const SQuad part = span * q / 100;
    target = type->MinRPM() + (span != 0 ? static_cast<SLong>(part * part / span) : 0) +
             (type->MaxDiveRPM() - type->MaxRPM()) * SignedAngle(pitch) / -10923;
  } else {
    // With the throttle at 1 or below, only an aircraft faster than 90000 keeps the engine
    // turning.
    target = vel_ >= 90001 ? type->FreeRPM() : 0;
  }
  const SLong speed = fly.enginespeed;
  // The speed moves by at most one frame time per step, and max or min stops it exactly at the
  // target.
  const SLong next = speed > target ? std::max(target, speed - g_frame_time)
                                    : std::min(target, speed + g_frame_time);
  fly.enginespeed = static_cast<SWord>(next);
}

SLong StoreScaledRate(AirStruc& aircraft, SLong a, SLong b, SLong c) {
  SLong value = 0;
  if (a != 0 && c != 0) {
    value = static_cast<SLong>(-(static_cast<double>(a) * b / c * 1e-7));
  }
  aircraft.weap.scaledrate = static_cast<SWord>(value);
  return value;
}

void GroundAttitudeStep(AirStruc& aircraft, Angles roll_target, Angles pitch_target) {
  if (aircraft.fly.cpitch > 0x8000) aircraft.fly.cpitch = pitch_target;
  Angles deck = ANGLES_0Deg;
  if (aircraft.classtype != nullptr) aircraft.classtype->DeckAngle(deck);
  const Angles sum = ANGLES(pitch_target + deck);
  const bool nose_up = aircraft.pitch <= 0x8000;
  // Pitch values up to 0x8000 count as nose up. A nose above target plus deck angle comes down to
  // that sum first and reaches the bare target on a later step.
  aircraft.pitch = nose_up && aircraft.pitch > sum ? sum : pitch_target;
  aircraft.roll = ANGLES(aircraft.roll == roll_target ? aircraft.roll + g_frame_time
                                                      : aircraft.roll - g_frame_time);
}

// ---- Wind and aiming ----

WindCorrectionResult WindCorrectionFor(SLong wind_speed, Angles wind_heading, SLong speed,
                                       Angles heading, Angles pitch) {
  WindCorrectionResult out;
  if (wind_speed == 0) return out;
  // r is 0 when the aircraft heads exactly opposite to wind_heading; the wind then adds fully to
  // the forward speed and has no sideways part.
  const Angles r = ANGLES(heading - wind_heading - 0x8000);
  double sr, cr, sp, cp;
  Math_Lib.SinCos(r, sr, cr);
  Math_Lib.SinCos(pitch, sp, cp);
  const double w = wind_speed;
  // A wind that cancels the forward speed, or no speed at all, leaves nothing to correct.
  const double across = (speed * cp + w * cr) * 3.14159265359;
  if (across != 0) out.heading = ToLong(w * sr / across);
  if (speed != 0) out.pitch = ToLong(w * 10429 * sp * cr / speed);
  out.drift = ToLong(w * cr * cp);
  return out;
}

WindCorrectionResult AirStruc::WindCorrection(SLong speed, Angles heading, Angles pitch) const {
  Angles wind_heading = ANGLES_0Deg;
  SLong wind_speed = 0;
  GetWindHdgSpeed(World.Y, wind_heading, wind_speed);
  return WindCorrectionFor(wind_speed, wind_heading, speed, heading, pitch);
}

double GunConvergenceRange() {
  // The setting is in yards: 300 becomes 27432 world units. The lower bound also keeps the
  // divisions in GunConvergenceVelocity away from zero.
  return std::clamp(TLX_Values.CONVERGENCE * 0.9144 * 100, 3000.0, 100000.0);
}

void AirStruc::GunConvergenceVelocity(SLong muzzle_speed, SLong gx, SLong gy, SLong gz,
                                      Coords3D& velocity) const {
  const double range = GunConvergenceRange();
  double sh, ch, sp, cp;
  Math_Lib.SinCos(hdg, sh, ch);
  Math_Lib.SinCos(pitch, sp, cp);
  // The aim point lies on the nose line at the convergence range. Subtracting each gun's own
  // position makes rounds from separate guns meet there, and the aircraft's velocity is added last
  // because the rounds carry it along.
  const double px = World.X + range * cp * sh;
  const double py = World.Y + range * sp;
  const double pz = World.Z + range * cp * ch;
  velocity.X = static_cast<SLong>((px - gx) * muzzle_speed / range) + vel_x;
  velocity.Y = static_cast<SLong>((py - gy) * muzzle_speed / range) + vel_y;
  velocity.Z = static_cast<SLong>((pz - gz) * muzzle_speed / range) + vel_z;
}

// ---- Formation ----

const DestinationCell& AirStruc::FormationPos(const AirStruc* reference) const {
  const FormationItem* ref = reference;
  int kind;
  int layout;
  int place;
  // The byte holds two places: the upper half is the place in the group, the lower half the place
  // in the flight. 0x23 is group place 2, while 0x03 is flight place 3.
  if (formation >= 16) {
    kind = FORMATION_GROUP;
    layout = formpos & 7;
    place = formation >> 4;
    if (ref == nullptr) {
      ref = leader != nullptr ? static_cast<const FormationItem*>(leader) : fly.leadflight;
    }
  } else {
    kind = formation == 0 ? FORMATION_GROUP : FORMATION_FLIGHT;
    // The leader of a flight keeps station by the whole code (type, variant and slot bit).
    layout = formation == 0 ? formpos : (formpos & 63);
    place = formation & 15;
    if (ref == nullptr) ref = fly.leadflight;
  }
  Destination_Cell.radius = 0;
  if (ref == nullptr) {
    // Nothing to keep station on: the aircraft's own position.
    Destination_Cell.pos = World;
    return Destination_Cell;
  }
  Coords3D offset;
  GetCampaignHooks().formationLayout(kind, layout, place, offset);
  Coords3D turned;
  // Only the reference's heading turns the offset, so its pitch and roll do not tilt the
  // formation.
  RotateXZ(offset.X, offset.Y, offset.Z, ref->hdg, turned);
  Destination_Cell.pos.X = ref->World.X + turned.X;
  Destination_Cell.pos.Y = ref->World.Y + turned.Y;
  Destination_Cell.pos.Z = ref->World.Z + turned.Z;
  return Destination_Cell;
}

bool AirStruc::CopyLeaderAttitude(const AirStruc& lead) {
  // The signed 16-bit cast gives the short way round: lead 0x0010 and own 0xFFF0 differ by 32. The
  // limit of 909 units is about 5 degrees.
  const SLong dh = static_cast<SWord>(lead.hdg - hdg);
  const SLong dp = static_cast<SWord>(lead.pitch - pitch);
  if (dh < -909 || dh > 909 || dp < -909 || dp > 909) {
    // Too far off to copy: bits 2 to 7 are cleared and the attitude stays. True here does not mean
    // level wings, as it does at the end.
    formationword &= static_cast<UWord>(~0x00FC);
    return true;
  }
  pitch = lead.pitch;
  hdg = lead.hdg;
  roll = lead.roll;
  fly.cpitch = lead.fly.cpitch;
  vel_x = lead.vel_x;
  vel_y = lead.vel_y;
  vel_z = lead.vel_z;
  vel_ = lead.vel_;
  if (!GetSimHooks().isPlayerAircraft(*this)) {
    fly.aileron = lead.fly.aileron;
    fly.elevator = lead.fly.elevator;
    fly.rudder = lead.fly.rudder;
  }
  return roll == ANGLES_0Deg;
}

const AirStruc* FindGroupLeader(const AirStruc& aircraft) {
  const AirStruc* leader = &aircraft;
  // The size must be checked before the cast, since the leader link can hold a more general item
  // type.
  if (aircraft.leader != nullptr && aircraft.leader->Status.size == AIRSTRUCSIZE) {
    leader = static_cast<const AirStruc*>(aircraft.leader);
  }
  // The place in the group is the formation byte; formpos is the group's layout, the same for
  // every member. The climb stops at the group's first aircraft (place 0): its own lead flight,
  // when it has one, is the leader of another group (the one it escorts).
  for (int i = 0; i < kMaxChain && leader->formation != 0 && leader->fly.leadflight != nullptr &&
                  leader->fly.leadflight != leader;
       ++i) {
    leader = leader->fly.leadflight;
  }
  return leader;
}

SLong AirStruc::SquadronAircraftCount() const {
  SLong count = 0;
  const AirStruc* flight = FindGroupLeader(*this);
  // Walks the flights by nextflight and each flight by follower, counting its first aircraft too;
  // two flights of four give 8.
  for (int f = 0; flight != nullptr && f < kMaxChain; ++f, flight = flight->fly.nextflight) {
    const FormationItem* member = flight;
    for (int m = 0; member != nullptr && m < kMaxChain; ++m, member = member->follower) ++count;
  }
  return count;
}

// ---- Manoeuvre countdown ----

SLong ManoeuvreTimeLeft(AirStruc& aircraft) {
  const SLong left = static_cast<SLong>(aircraft.manoeuvretime) - g_frame_time;
  if (left < 0) {
    aircraft.manoeuvretime = 0;
    // The marker is -65536 as a signed value, so callers can tell time run out from a step that
    // ends exactly on 0.
    return static_cast<SLong>(0xFFFF0000u);
  }
  aircraft.manoeuvretime = static_cast<UWord>(left);
  return left;
}

void ClearManoeuvreState(AirStruc& aircraft) {
  if (aircraft.vel_ > 0) aircraft.fly.cpitch = aircraft.pitch;
  // What a manoeuvre routine keeps between steps: the formation attack it flies (a byte), the
  // height it holds (an int) and the control flags it has set (the flight record's byte).
  // ManStep and manoeuvre are left to the callers, which clear only their own bits of them.
  aircraft.ai.attackform = 0;
  aircraft.ai.desiredalt = 0;
  aircraft.fly.manoeuvrecontrol = 0;
}

// ---- Player control shaping ----

void StickResponseSquare(SLong input, SLong& value, SLong dead_zone) {
  if (input == 0) {
    value = 0;
    return;
  }
  // The dead zone is taken off both ends, so full output comes before full travel. With dead zone
  // 1384 the span is 30000, and input 16384 gives f = 0.5 and value 8191.
  const double span = 32768.0 - 2.0 * dead_zone;
  const double magnitude = std::abs(static_cast<double>(input)) - dead_zone;
  const double f = span > 0 ? std::clamp(magnitude / span, 0.0, 1.0) : (magnitude > 0 ? 1 : 0);
  const SLong v = static_cast<SLong>(f * f * 32767);
  value = input < 0 ? -v : v;
}

void StickResponseLinear(SLong input, SLong& value, SLong dead_zone) {
  // The eased start runs from d to 5d, which must end within the stick's travel: a larger
  // dead zone (or a negative one) gives the formula no meaning, so it is held at the bound.
  const double d = std::clamp<SLong>(dead_zone, 0, kMaxLinearDeadZone);
  const double x = std::abs(static_cast<double>(input));
  double v;
  if (x < d) {
    v = 0;
  } else if (x >= 32767 - d) {
    v = 32767;
  } else if (x < 5 * d) {
    // With d = 0 this branch is not reached, so 4 * d cannot be a zero divisor. At x = 5d the
    // curve meets the straight part in value and slope, so the response has no jump.
    const double t = (x - d) / (4 * d);
    v = (2 * d * 16383 / (32767 - 4 * d)) * t * t;
  } else {
    v = (x - 3 * d) * 16383 / (32767 - 4 * d);
    // The straight part alone would reach only 16383 at 32767 - d. Adding a growing share of the
    // gap brings it to 32767 there.
    if (x > 21845) {
      const double t = (x - 21845) / (32767 - d - 21845);
      v += (32767 - v) * t * t;
    }
  }
  // To the nearest step: 20000 with dead zone 6000 is 7630.57, so 7631.
  const SLong out = static_cast<SLong>(std::lround(v));
  value = input < 0 ? -out : out;
}

// ---- Noise, flags and small operations ----

SWord SineWord(SLong phase) {
  // The index repeats every 8192 phase units, and the mask keeps it within 0 to 1023 for negative
  // phases too.
  return math_tables::SINE_TABLE[(phase >> 3) & 1023];
}

SByte SineByte(SLong phase) {
  return static_cast<SByte>(SineWord(phase) >> 8);
}

namespace {
// The sine-table phase of an aircraft's buffet.
SLong BuffetPhase(const AirStruc& aircraft) {
  const SLong rate = aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->BuffetRate : 0;
  // The unique number shifts the phase, so aircraft with the same buffet rate need not shake in
  // step.
  return static_cast<UWord>((rate * g_frame_time + aircraft.uniqueID.count * 64) * 16);
}
}  // namespace

SByte AirStruc::BuffetNoise() const {
  // The ghost aircraft gets no byte noise; BuffetNoiseWord makes no such exception.
  if (this == Persons2::PlayerGhostAC) return 0;
  return SineByte(BuffetPhase(*this));
}

SWord AirStruc::BuffetNoiseWord() const {
  return static_cast<SWord>(SineWord(BuffetPhase(*this)) / 2);
}

bool IsBeyondDiagonal(const Coords3D& point) {
  // Widened before subtracting, so coordinates far apart cannot overflow.
  return static_cast<SQuad>(point.X) - point.Z > 10000000;
}

SLong MulDivShift(SLong a, int n, SLong b) {
  if (b == 0) return 0;
  // The product is formed in 64 bits, so it may pass 32 bits as long as the quotient fits: (3, 16,
  // 2) gives 98304.
  return static_cast<SLong>(static_cast<SQuad>(a) * (SQuad{1} << n) / b);
}

void AbsSignSplit(SWord a, SWord& magnitude, SWord& sign) {
  // The shift leaves -1 for a negative value and 0 otherwise.
  sign = static_cast<SWord>(a >> 15);
  magnitude = AbsSign(a);
}

SWord AbsAngle(SLong a) {
  const SWord s = static_cast<SWord>(a);
  // -32768 has no positive 16-bit counterpart, so it is held at 32767.
  if (s == -32768) return 32767;
  return static_cast<SWord>(s < 0 ? -s : s);
}

SLong InterpSignedTable(SLong x, std::span<const SignedTablePoint> table) {
  const SWord sx = static_cast<SWord>(x);
  if (sx == -32768) return 12743;
  if (table.empty()) return 0;
  const SLong ax = sx < 0 ? -sx : sx;
  SLong px = 0, py = 0;
  // The points must rise in x and start from an implied (0, 0); past the last one its y holds.
  // With a first point of (100, 50), x = -40 gives -20, as the sign is put back at the end.
  SLong result = table.back().y;
  for (const SignedTablePoint& point : table) {
    if (ax <= point.x) {
      const SLong dx = point.x - px;
      result = dx > 0 ? py + (point.y - py) * (ax - px) / dx : point.y;
      break;
    }
    px = point.x;
    py = point.y;
  }
  return sx < 0 ? -result : result;
}

SLong PickDivisorDigit(SLong packed, SLong a) {
  // Digits are tried from the last to the first, skipping zeros: packed 234 with a = 9 rejects 4
  // and returns 3.
  for (SLong rest = std::abs(packed); rest != 0; rest /= 10) {
    const SLong digit = rest % 10;
    if (digit != 0 && a % digit == 0) return digit;
  }
  return 1;
}

SLong RateScale(SLong value) {
  return MulShift(Rnd(), value, 16);
}

namespace world {

double SquareSum(double x, double y) {
  return x * x + y * y;
}
double SquareSum(double x, double y, double z) {
  return x * x + y * y + z * z;
}
double SquareSumRoot(double x, double y) {
  return std::sqrt(SquareSum(x, y));
}
double SquareSumRoot(double x, double y, double z) {
  return std::sqrt(SquareSum(x, y, z));
}

}  // namespace world

const Coords3D* AirStruc::UnfriendlyWorld() const {
  return ai.unfriendly != nullptr ? &ai.unfriendly->World : nullptr;
}

// ---- Weapons and stores ----

namespace {

// Whether a record of the aircraft's block passes the test and has rounds; a group record's
// block is no aircraft block and holds no records.
template <typename Test>
bool AnyLoadedRecord(const AirStruc& aircraft, int records, Test test) {
  if (aircraft.Anim.IsNull()) return false;
  for (int n = 0; n < records; ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    // The first missing record ends the walk, which lets HasLauncherKind24 pass the maximum
    // instead of the real count.
    if (record == nullptr) break;
    if (test(record[launcher_record::TYPE]) && launcher_record::Rounds(record) > 0) return true;
  }
  return false;
}

}  // namespace

bool AirStruc::HasLoadedLauncher(SLong kind) const {
  if (Anim.IsNull()) return false;
  // A group record holds no launcher records, so it counts as loaded for kind 0 without a search.
  if (fly.numinsag != 0 && kind == 0) return true;
  const UByte family = LauncherFamily(static_cast<UByte>(kind));
  return AnyLoadedRecord(*this, launcher_record::Count(*this),
                         [family](UByte type) { return LauncherFamily(type) == family; });
}

bool AirStruc::HasBombLoad() const {
  if (fly.numinsag != 0) return true;
  return AnyLoadedRecord(*this, launcher_record::Count(*this), [](UByte type) {
    return type < 16 || LauncherFamily(type) == LT_BOMB || LauncherFamily(type) == LT_ROCKET;
  });
}

bool AirStruc::SelectBombKind() {
  // The order is the preference: bombs, rockets, then bullets. When none is loaded, weap.selected
  // keeps its old value.
  for (UByte kind : {UByte{LT_BOMB}, UByte{LT_ROCKET}, UByte{LT_BULLET}}) {
    if (HasLoadedLauncher(kind)) {
      weap.selected = kind;
      return true;
    }
  }
  return false;
}

bool AirStruc::HasLauncherKind24() const {
  // Compares the exact type, not the family, so other launchers of the same family do not count.
  return AnyLoadedRecord(*this, launcher_record::MAX_RECORDS,
                         [](UByte type) { return type == LT_NAPALM; });
}
