#pragma once
// The flight model's record as the rest of the world shares it: the aircraft record owns one
// through fly.pModel (with two more pointers, to its control-law record and its instrument
// record), the movement code and the aircraft helpers read and write the fields below, and
// the flight model (flight/) creates, steps and deletes it.
//
// Units: time in centiseconds, lengths in centimetres, velocities in cm/cs (numerically m/s),
// forces in newtons, mass in units of 10 g, angles in radians, densities in kg/m^3 x 0.0001.

#include <array>

#include "core/types.h"

// The flight model's vectors and attitude matrix (operations in flight/fm_maths.h).
struct FVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

struct DVec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

// Nine floats in row order; as an attitude each row is one body axis (x right, y up, z
// forward) in world coordinates, so the matrix maps world to body.
struct FMatrix3 {
  float m[3][3] = {};
};

// The state of the control laws; the aircraft record keeps a pointer to it. The AI steers a
// stepped model by writing targets and raising request flags here.
class ACMRecord {
 public:
  // The request flags: one bit per law or device request, raised for one step.
  enum Request : int {
    DONE = 0,  // set after every pass
    THRUST = 1,
    ROLL_RATE = 2,
    ROLL_BIAS = 3,
    PITCH = 4,
    VEL_PITCH = 5,
    ROLL = 6,
    FAST_ROLL = 7,
    PULL = 10,
    HOLD_ALT = 12,
    ROLL_LEVEL = 17,
    LIFT_LIMIT = 20,
    YAW = 21,
    LIFT_LIMIT2 = 22,
    RUDDER = 24,
    ELEVATOR = 25,
    AILERON = 26,
    AOA = 27,
    AOA_TRACK = 28,
    // 28 + 2t retracts and 29 + 2t extends every device of type t (1 to 6).
    DEVICE_RETRACT = 28,
    DEVICE_EXTEND = 29,
    REQUEST_BITS = 48
  };
  bool Requested(int flag) const {
    return flag >= 0 && flag < REQUEST_BITS && (requests >> flag) & 1u;
  }
  void Raise(int flag) {
    if (flag >= 0 && flag < REQUEST_BITS) requests |= UQuad{1} << flag;
  }
  void Lower(int flag) {
    if (flag >= 0 && flag < REQUEST_BITS) requests &= ~(UQuad{1} << flag);
  }

  float rebuildValues[2] = {};  // set by every rebuild; not read by the laws
  float aoaBand = 0.0f;         // the error band of the angle-of-attack tracking
  float lastdeltapitch = 0.0f;
  float deltapitchsum = 0.0f;
  float deltarollsum = 0.0f;  // model-file value, not read by the laws
  float deltayawsum = 0.0f;
  float maxdeltaforclosework = 0.0f;
  float pitchmodifier = 0.0f;
  float turnmodifier = 0.0f;
  float aoamodifier = 0.0f;
  float MaxElevatorForTightTurn = 0.0f;
  float rollmodifier = 0.0f;
  float MaxAileron = 0.0f;
  float yawmodifier = 0.0f;
  float yawIntegralGain = 0.0f;
  float aoaIntegralGain = 0.0f;
  float aoaIntegralLimit = 0.0f;
  UQuad requests = 0;
  SWord thrustRequest = 0;  // throttle percent
  float CtrlRollRate = 0.0f;
  float rollBiasInput = 0.0f;
  float CtrlPitch = 0.0f;
  float CtrlRoll = 0.0f;
  float pullInput = 0.0f;
  float yawInput = 0.0f;
  float lastYawInput = 0.0f;
  float holdHeight = 0.0f;  // cm
  SLong CtrlRudder = 0;
  SLong elevatorDemand = 0;
  SLong aileronDemand = 0;
  float CtrlAoA = 0.0f;
  float lastAoa = 0.0f;  // the inboard angle of attack of larger magnitude, last pass
};

// One record of the instruments' calibration tables, per value slot: the needle's range and
// turns, and the calibration's offset and scale.
struct InstrumentRange {
  float maximum = 0.0f;
  float minimum = 0.0f;
  float turns = 0.0f;
  float offset = 0.0f;
  float scale = 1.0f;
};

// A dial: one value of a source turned into one needle field of an animation block (flight/
// dials.h). Float dials scale a float; integer dials shift an integer into the field's width.
struct InstrumentDial {
  // The flag bits: integer source, its width code (bits 0-5) and the destination's (6-11).
  static constexpr UWord INTEGER_SOURCE = 0x1000;
  static constexpr UWord SOURCE_WIDTH_MASK = 0x003f;
  static constexpr int DEST_WIDTH_SHIFT = 6;
  // Where the source lies: an object of the dial sources, the aircraft record the dials are
  // updated for.
  enum SourceKind : SLong { SOURCE_OBJECT = 0, SOURCE_AIRCRAFT = 1 };

  SLong destOffset = 0;    // byte offset of the needle's field in the animation block
  SLong sourceOffset = 0;  // byte offset of the value in its source
  SLong sourceIndex = 0;   // into the dial sources (source kind 0)
  float scale = 0.0f;      // float dials: output units per unit of value
  float minimum = 0.0f, range = 0.0f;
  SLong intMinimum = 0, intRange = 0;
  SLong divisor = 1;  // integer dials
  UWord flags = 0;
  SWord spare = 0;
  SLong sourceKind = SOURCE_OBJECT;

  bool IntegerSource() const { return (flags & INTEGER_SOURCE) != 0; }
  int SourceWidth() const { return flags & SOURCE_WIDTH_MASK; }
  int DestWidth() const { return (flags >> DEST_WIDTH_SHIFT) & 0x3f; }
};

// A lag: the needle field follows what its dial wrote at a limited speed.
struct InstrumentLag {
  float value = 0.0f;     // what the needle shows
  float previous = 0.0f;  // before the last update
  float rate = 0.0f;      // full scale per rise (or fall) time
  SLong destOffset = 0;
  float rise = 0.0f, fall = 0.0f;  // updates for the full scale at rate 1; 0 follows at once
  UByte width = 8;                 // 8, 16 or 32 bits
  UByte isSigned = 0;
};

// An object whose fields dials read, and its size in bytes (every field read lies inside).
struct InstrumentSource {
  const void* object = nullptr;
  SLong size = 0;
};

// The cockpit instrument record; the aircraft record keeps a pointer to it.
class ModelInstruments {
 public:
  static constexpr int VALUE_SLOTS = 31;
  static constexpr int MAX_DIALS = 48;
  static constexpr int MAX_LAGS = 48;
  static constexpr int MAX_SOURCES = 8;
  static constexpr int FUEL_TANKS = 4;
  // The needle fields of the player's cockpit shape (flight/instrument_dial_table.h).
  static constexpr int COCKPIT_ANIM_SIZE = 48;
  // Undercarriage lamp values: up, down, moving (0).
  static constexpr SWord LAMP_GEAR_UP = 2;
  static constexpr SWord LAMP_GEAR_DOWN = 1;

  SLong state = 0;
  float Mach = 0.0f;  // air speed over the speed of sound, set by the air data

  // The readings, in the gauges' units (British on side 1, metric on side 2).
  float I_TrueGroundSpeed = 0.0f;  // m/s
  float I_TrueAirSpeed = 0.0f;
  float I_IndicatedAirSpeed = 0.0f;
  float I_MachNo = 0.0f;
  float I_PitchAngle = 0.0f, I_RollAngle = 0.0f;  // radians, -pi to pi
  float I_Heading = 0.0f;                         // degrees, 0 to 360
  float I_RateOfClimb = 0.0f;
  float I_Altimeter = 0.0f;
  float I_HeightAboveBase = 0.0f;  // m
  float I_TurnRate = 0.0f;
  float I_Slip = 0.0f;

  // Lamps and switch indicators: undercarriage (left, right), flaps, slats, tail wheel and
  // canopy (0 in to 255 out), the fuel-cock position and the low-fuel lamp of each tank.
  std::array<SWord, 2> I_GearLamp{};
  SWord I_FlapLamp = 0;
  SWord I_SlatLamp = 0;
  SWord I_TailWheelLamp = 0;
  SWord I_CanopyLamp = 0;
  SWord I_FuelCock = 0;
  std::array<SWord, FUEL_TANKS> I_LowFuelLamp{};

  // Engine block: throttle percent, rpm, boost, oil pressure, temperature of the first two
  // engines; voltage. Normal acceleration in g as the pilot feels it (1 in level flight): with
  // the rpm what the engine-only update keeps for every stepped model.
  std::array<float, 2> I_Throttle{};
  std::array<float, 2> I_EngineRpm{};
  std::array<float, 2> I_Boost{};
  std::array<float, 2> I_OilPressure{};
  std::array<float, 2> I_Temperature{};
  float I_Voltage = 0.0f;
  float I_NormalAcc = 0.0f;
  std::array<SWord, 2> I_FuelGauge{};  // 0..255

  // The value slots' ranges (needle range and turns) and calibration.
  std::array<InstrumentRange, VALUE_SLOTS> Range{};
  // The model file's overrides of the value slots' ranges and calibration (GaugeSetup and
  // Calibration lines).
  std::array<InstrumentRange, VALUE_SLOTS> CalibrationOverride{};

  std::array<InstrumentSource, MAX_SOURCES> DialSources{};
  SLong DialSourceCount = 0;
  std::array<InstrumentDial, MAX_DIALS> Dials{};
  SLong DialCount = 0;
  std::array<InstrumentLag, MAX_LAGS> Lags{};
  SLong LagCount = 0;

  // Per tank: the fuel gauge that shows it (0 or 1; -1 none) and its capacity x 1000, in the
  // units of the aircraft's fuel contents.
  std::array<SWord, FUEL_TANKS> FuelGaugeTank{-1, -1, -1, -1};
  std::array<SLong, FUEL_TANKS> FuelGaugeCapacity{};

  // The needles of the player's cockpit as the dials last wrote them; the 3D engine's cockpit
  // shape reads them as its animation block.
  std::array<UByte, COCKPIT_ANIM_SIZE> CockpitAnim{};
};

// Base of every physical part a model owns (engines, ground contacts, animation bindings,
// thrust points, lifting surfaces, main planes, drag bodies, aerodynamic devices): each list
// is a singly linked chain the model frees with it.
class AirStruc;

class ModelPart {
 public:
  virtual ~ModelPart() = default;
  ModelPart* next = nullptr;
};

// The cockpit's state of one engine, as the player's engine controls set it.
struct EngineControlState {
  SLong Throttle = 0;   // percent; a value below 0 (value - 101) is held apart from the levers
  SLong PropPitch = 0;  // percent of the pitch range
  SLong Direction = 1;  // running direction: the levers move the engines that turn alike
  UByte Magneto = 0;    // bits 0-1 the two magneto switches
  UByte Starter = 0;    // the starter is held this frame
  UByte StartFlag = 0;  // the engine start has begun (cleared when an aircraft is restored)
  UByte Running = 0;
  float Primer = 0.0f;  // 0 to 255
};

class Model {
 public:
  // The part lists, in this order.
  enum PartList {
    ENGINES,
    GROUND_CONTACTS,
    ANIMATIONS,
    THRUST_POINTS,
    SURFACES,
    MAIN_PLANES,
    DRAG_BODIES,
    DEVICES,
    PART_LISTS
  };
  static constexpr float ACC_UNSET = 32767.0f;

  // Constructed at the end of the global model list, left out of it when destroyed.
  Model();
  // Frees every part (the lists own them).
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  // Frees the parts of every list.
  void DeleteParts();

  // ---- Pilot's eye (view keys and head tracking) ----
  std::array<SLong, 3> EyeOffset{};
  std::array<SLong, 3> EyeTarget{};
  std::array<SLong, 2> EyeLimits{};
  UByte CustomHead = 1;
  std::array<float, 31> CalibratedInst{};
  SWord ControlFactor = 0;

  // ---- Life and identity ----
  Model* listPrev = nullptr;  // the global model list
  Model* listNext = nullptr;
  ULong ModelSerial = 0;
  UWord StepCount = 0;  // seeded with the owner's UID, one more per step
  SLong FirstCycle = 0;
  const void* Type = nullptr;  // the aircraft's class type once InitModel ran
  FVec3 HeadPos;
  SLong Controlled = 0;  // the player flies this model
  SLong bACM = 0;        // the control laws fly it: not Controlled, every step
  ACMRecord controlLaws;
  // The engagement a shot started (the AI's StartEngagement): the engaging aircraft and its
  // enemy, for the transition manoeuvre; null none.
  AirStruc* EngageAircraft = nullptr;
  AirStruc* EngageEnemy = nullptr;

  // ---- Motion ----
  DVec3 Pos;        // model reference point, world cm
  FMatrix3 Orient;  // world to body: rows are the body axes
  FVec3 Vel;        // over the ground, world axes
  float Speed = 0.0f;
  FVec3 AccOverride{ACC_UNSET, ACC_UNSET, ACC_UNSET};
  FVec3 RotVel;  // body axes, rad/cs
  FVec3 AirVel;  // the air relative to the aircraft, body axes
  float AirSpeed = 0.0f;
  float DynPress = 0.0f;
  FVec3 Acc;       // body axes, gravity included
  FVec3 WorldAcc;  // world axes, gravity included
  FVec3 RotAcc;
  FVec3 Force;  // body axes, sums of all parts
  FVec3 Moment;
  FVec3 ExtraForce;   // the stores' drag
  FVec3 ExtraMoment;  // the stores' yaw
  SLong GearTouched = 0;
  SLong WheelContact = 0;
  SLong GroundLevelCache = 0;  // ground height under the aircraft, cm
  float BuffetLevel = 0.0f;
  float BoostFactor = 1.0f;
  float ContrailDuration = 0.0f;  // the model file's contrail duration factor
  float Mass = 0.0f;
  FVec3 BaseInertia;
  FVec3 Inertia;
  std::array<float, 6> GLimits{};  // active +/-, normal +/-, cockpit kind 6 +/-
  FVec3 GyroMoment;
  FVec3 CGOffset;                                   // item origin to reference point, body frame
  float Heading = 0.0f, Pitch = 0.0f, Roll = 0.0f;  // as last written to the item
  float ControlEffect = 1.0f;
  float StoreArm = 0.0f;  // the first main plane's wing-store arm; 0 without a main plane

  ModelInstruments Inst;
  SLong Elevator = 0, Aileron = 0, Rudder = 0;  // +/-32767 full deflection
  SLong EngineSelected = 0;
  SWord ModelThrottle = 0, ModelPropSetting = 0;
  SWord LeftBrake = 0, RightBrake = 0;
  float ControlSpeedLow = 150.0f, ControlSpeedHigh = 180.0f;
  std::array<SLong, 6> ControlReduction{1100, 24800, 1100, 24800, 1100, 24800};
  SLong ControlForce = 100, BuffetForce = 100;
  float AmbDensity = 0.0f, AmbTemp = 0.0f, AmbPressure = 0.0f;
  float BlackoutLevel = 1.0f;
  UByte FuelCockTable[4][4] = {};  // per fuel-cock position, the tanks that feed
  SLong FuelCock = 0;              // the current fuel-cock position
  ModelPart* parts[PART_LISTS] = {};

  // ---- Gusts (wind, Part of the weather) ----
  SLong GustActive = 0;
  SLong GustForced = 0;
  FVec3 GustVec;  // m/s
  SWord GustTime = 0;
  float CloudBuffetFactor = 0.0f;  // set by the model generator
  SLong RestingHeight = 0;         // of the origin above the ground, parked (the generator's)
  UWord RestingPitch = 0;          // 16-bit angle, parked (the generator's)

  // ---- Fields of the movement, crash and AI code ----
  SLong typeofloss = 0;
  SLong AutoDeathSequenceOverride = 0;
  float TurnRate = 0.0f;      // radians per centisecond, smoothed over the turns the AI asks for
  UWord BuffetRate = 0;       // phase units per centisecond of the buffet noise
  UByte BoostFlag = 0;        // emergency power (the 100 % gate or the boost cut-out) is on
  float TimeFactor = 1.0f;    // model time per frame time; the 3D host sets it back to 1
  UWord deathtimer = 0;       // centiseconds of a death sequence; 0x8000 or more: finished
  UByte deathlevelled = 0;    // the death sequence's level-off phase is over
  UWord deathpitch = 0;       // the spiral's pitch (0xD555, 0xCE39, 0xC71C or 0xC000)
  SWord deathrollstep = 0;    // roll added every frame of the spiral
  SWord deathhdgstep = 0;     // heading added every frame of the spiral
  UByte donekillprocess = 0;  // the loss has been booked by the death switch
  // The squadron diary's bail-out and loss bookkeeping of this aircraft: the parachute state (0
  // and 2 fail), crew bailed out and failed chutes (both at most the crew), all crew out, the
  // pilots booked, the loss booked.
  UByte Chute = 1;
  UByte numbailouts = 0;
  UByte nunchutesfailed = 0;
  UByte baioutsdone = 0;
  UByte donepilots = 0;
  UByte onetimekill = 0;
  UByte lossLogged = 0;      // the loss log (debug channel 53) has its lines for this aircraft
  UByte crashed = 0;         // set every frame of a crash on the ground
  SLong CrashCode = 0;       // what destroyed the aircraft (6 blown apart)
  SLong CrashState = 0;      // 0 until a collision or crash puts the aircraft into one
  SLong BailOut = 0;         // 1 once the crew is to bail out
  SLong CrewState = 0;       // the crew: 1 bailed out, 2 dead, 4 trapped
  SLong FuelFlow = 0;        // fuel taken from the tanks by the last fuel step
  SLong StandStillTime = 0;  // cs stood still on the ground (multiplayer)
  // The fuel in the tanks when the route code first judged the way home against a mission
  // time limit; -1 until then.
  SLong FuelAtTimeLimitStart = -1;
  // The landing outcome: down to stay, ditched under control, slid in on the belly.
  UByte landed = 0;
  UByte ditched = 0;
  UByte belly = 0;

  // ---- The player's controls: trims, deflection loss, engine levers ----
  // ControlReduction holds the dynamic pressures (Pa) between which a surface loses its
  // deflection, a pair per surface in this order.
  enum ControlReductionBound {
    ELEVATOR_Q0,
    ELEVATOR_Q1,
    RUDDER_Q0,
    RUDDER_Q1,
    AILERONS_Q0,
    AILERONS_Q1
  };
  SLong ElevatorTrim = 0, AileronTrim = 0, RudderTrim = 0;  // added to the deflections
  SLong ElevatorTrimMode = 0;                               // 0 free; 1 held at 8192; 2 locked at 0
  // The trims stay within plus or minus these (elevator, aileron, rudder); 0 means no trim.
  std::array<SLong, 3> TrimLimit{};
  SWord SlipstreamRudder = 0;  // the rudder offset of the slipstream (torque option)
  // Smoothing of a surface driven by an axis (aileron, elevator, rudder); 1 none.
  std::array<SLong, 3> ControlLag{1, 1, 1};
  std::array<float, 2> EngineSpeeds{};  // rpm of the two engines, left by the engine step
  std::array<EngineControlState, 2> EngineControls{};
  SLong EngineControlMode = 0;     // 2 once the first step has set the engines' start state
  std::array<SLong, 2> Mixture{};  // the two mixture-like levers, 0 to 100
  SLong FuelCockMode = 0;          // 0 none; 1 on/off switches; 2 a tank selector
  SLong FuelGaugeTank = 0;         // the tank the fuel gauge shows, 0-3
  UByte EmergencyGear = 0;         // the emergency gear has been lowered

  // ---- The aerodynamic devices ----
  // What the devices out add to the wing's inboard sections, summed afresh every step: lift,
  // drag and pitching-moment coefficients and an angle of attack (radians).
  float DeviceCl = 0.0f, DeviceCd = 0.0f, DeviceCm = 0.0f, DeviceAoa = 0.0f;
  // The first main plane's section angles of attack of the last step (starboard inboard,
  // starboard outboard, port inboard, port outboard) and the control laws' largest angle of
  // attack, as the main plane publishes them for the devices and the control laws.
  std::array<float, 4> WingAoa{};
  float WingMaxAoa = 0.0f;
  SLong Spinning = 0;   // the wing has stalled into a spin
  SLong SpinEntry = 0;  // the wing's spin-entry test passed on the last step

  // The devices' own state and the traces' counters.
  float NewAOA = 0.0f, OldAOA = 0.0f;  // the automatic slats' inboard angle of attack
  SLong DiveBrake = 0;                 // the dive brake is commanded out
  UByte DeviceCount = 0;               // devices created; the next one's number
  UWord PrintCount1 = 0;               // the device trace's call counter
  UByte printheader = 0;               // the device trace has written its header
  SWord CtrlTraceCount = 0;            // the spin trace of the controls counts its calls

  // ---- Ground contact ----
  // The wheels' per-step state beside GearTouched and WheelContact (the contacts' ground
  // contact flag).
  SLong WheelSliding = 0;      // a wheel's friction reached its limit this step
  SLong GroundBrakesHeld = 0;  // a ground start holds both brakes until the player uses one
  SLong RollingSound = 0;      // the wheels' rolling sound plays
  SLong GroundCrashKind = 0;   // the last contact kind handed to the movement code as a crash
  // The ground queries' levels (cm): the ground under the aircraft now and at the previous
  // contact test, the level its contact points were judged against, and where it was last put
  // on the ground.
  SLong GroundLevel = 0;
  SLong PrevGroundLevel = 0;
  SLong ContactGroundLevel = 0;
  double GroundHeight = 0.0;
  // Nose or tail wheel steering, radians per unit of rudder deflection (about 19 degrees at
  // full rudder).
  float SteeringFactor = 0.00001f;

  // ---- Services ----
  // The launchers' aim cache, the previous attitude, the training flights' records.
  // An aim direction (body axes) a launcher set for the next launch; used once.
  UByte AimCacheValid = 0;
  DVec3 AimCache;
  // The attitude and smoothed rotation rate SaveAttitude kept.
  FMatrix3 PrevOrient;
  FVec3 PrevRotRate;
  // The training flight's debrief: 0 not begun, 1 under way, 2 done.
  UByte TrainingPhase = 0;
  UByte TakeOffUntidy = 0;    // rolled too far or buffeted after lift-off
  UByte TakeOffRolled = 0;    // the untidiness was a roll
  UByte TakeOffAirborne = 0;  // the wheels have left the ground
  SLong TrainingTime = 0;     // centiseconds since the take-off began
  UByte LandingDamage = 0;    // at the start: 1 damaged, 2 badly damaged
  UByte LandingHard = 0;      // a wheel was fully compressed
  UByte LandingTouched = 0;   // the wheels have touched down
  UByte LandingBounced = 0;   // climbed back after touch-down

  // ---- Pilot effects ----
  // The eye's limits beside EyeLimits, the shake flags.
  // The resting eye of the type (view units) and how far from it the eye may go on each axis:
  // x, y and z, each as a minimum and a maximum.
  std::array<SLong, 3> EyeRest{};
  std::array<SLong, 6> EyeRange{};
  // The sideways eye behind the gunsight, and whether the type's view belongs there.
  SLong EyeGunsightX = 0;
  UByte EyeAlwaysGunsight = 0;
  // View units per centisecond the eye target follows the eye offset; 0 until first used.
  float EyeFollowRate = 0.0f;
  // The shake flags: the buffet runs the rumble; the gear is out while it buffets.
  UByte BuffetShake = 0;
  UByte GearRumble = 0;

  // ---- Novice model ----
  // The novice dynamics' own state: the angle of attack it flies at (angle units, 2731 is 15
  // degrees; the first main plane keeps a copy in radians), the lift-coefficient band of the
  // last step, the forces it found, and the ground it stands on.
  float NoviceAoa = 0.0f;
  float NoviceClMax = 0.0f, NoviceClMin = 0.0f, NoviceCl = 0.0f;
  float NoviceThrust = 0.0f, NoviceLift = 0.0f, NoviceDrag = 0.0f;
  float NoviceGroundLevel = 0.0f;  // cm
  float NoviceWheelHeight = 0.0f;  // of the reference point above the lower main wheel, cm
  UByte NoviceLeftWheelDown = 0, NoviceRightWheelDown = 0;
};

// The first model of the global list of every model (follow listNext).
Model* FirstModel();

// Gives the aircraft a new model (next serial number, step counter from its UID), points
// fly.pModel and the two inner pointers at it and puts World at (0, 0, 0). False, with no
// model, when the allocation fails.
bool CreateModel(AirStruc& aircraft);
// Frees the aircraft's model and clears the three pointers; nothing without one.
void DeleteModel(AirStruc& aircraft);
// The serial number the next model gets.
ULong NextModelSerial();

namespace model_list {
// The serial counter back to the start (the list empties itself as models are freed).
void ResetForTests();
}  // namespace model_list
