#pragma once
// The aerodynamic devices (AeroDevice): the movable parts of an aircraft that change its
// aerodynamics or its looks, an undercarriage leg, the flaps, the automatic slats, a dive
// brake, the canopy. Each tick a device moves its position towards its target at a rate that
// battle damage slows; the target comes from the player's keys, the AI's requests, a
// multiplayer message or, for the slats, the angle of attack. While out a device adds lift,
// drag, pitching-moment and angle-of-attack increments to the wing's inboard sections; flown
// too fast it buffets and may jam.
//
// The kinds differ in a few points (their damage source, the ground lock of the gear, the
// gear's canopy link, the dive-brake flag, the canopy's jettison and auto-opening); each kind
// overrides those in its own file (device_leg, device_flaps, device_slats, device_dive_brake,
// device_canopy). Type 4 is a plain device.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// The key-command bits the model files give the devices, and the no-command value.
namespace device_keys {
constexpr SLong FLAPSUP = 304;
constexpr SLong FLAPSDOWN = 306;
constexpr SLong GEARUPDOWN = 308;
constexpr SLong CANOPYEJECT = 310;
constexpr SLong SPEEDBRAKE = 312;
constexpr SLong NONE = 1022;
}  // namespace device_keys

// Everything a model file's device line gives.
struct AeroDeviceParams {
  SLong type = 4;
  SLong automatic = 0;
  SLong actuator = 0;
  float dCl = 0.0f, dCd = 0.0f, dCm = 0.0f, dAoa = 0.0f;
  SWord notches = 2;
  SWord rate = 0;
  SLong extendKey = device_keys::NONE;
  SLong retractKey = device_keys::NONE;
  SWord limitSpeed = 0;  // m/s equivalent air speed
  SLong animByte = -1;   // the animation byte the device drives; -1 none
  // The positions the byte's scale runs over, by default in to fully out (AeroDevice::OUT);
  // a falling range counts down.
  SLong rangeStart = 0, rangeEnd = 0x4000;
};

class AeroDevice : public ModelPart {
 public:
  enum Type { LEG = 1, FLAPS = 2, SLATS = 3, SPARE = 4, DIVE_BRAKE = 5, CANOPY = 6 };
  static constexpr SWord OUT = 0x4000;

  // Stores the fields and links the device at the tail of the model's device list; it takes
  // the model's device count as its number. With an animation byte it binds the byte to its
  // position over (rangeStart, rangeEnd): a 16-bit binding (kind 4) for a leg, a byte
  // (kind 5) for any other device.
  AeroDevice(AirStruc& owner, Model& model, const AeroDeviceParams& params);
  ~AeroDevice() override;

  // One tick: automatic or key-commanded notch, sound and announcement of a new target,
  // damage, movement. inputOff: the keys are not read (any aircraft but the player's own);
  // announce: a new target is told to the other players.
  void Action(AirStruc& aircraft, bool inputOff, bool announce);
  // Adds the device's increments to the model's sums; buffet and jamming above the limit
  // speed.
  void AddIncrements(AirStruc& aircraft);

  // The undercarriage operations (legs only): up (all 0) or down (fully out, last notch).
  virtual void Retract() {}
  virtual void Extend() {}

  AeroDevice* Next() const { return static_cast<AeroDevice*>(next); }

  AirStruc* owner = nullptr;
  Model* model = nullptr;
  SLong type = SPARE;
  SLong automatic = 0;
  SLong actuator = 0;
  float dCl = 0.0f, dCd = 0.0f, dCm = 0.0f, dAoa = 0.0f;
  SWord notches = 2;
  SWord rate = 0;
  SLong extendKey = device_keys::NONE;
  SLong retractKey = device_keys::NONE;
  SWord limitSpeed = 0;
  UByte animIndex = 0;
  SWord position = 0;
  SWord target = 0;
  SWord lastTarget = 0;
  SWord notch = 0;
  SLong jammed = 0;
  SLong animByte = -1;
  SLong rangeStart = 0, rangeEnd = 0;

 protected:
  // The damage the device suffers (0-255) before the actuator's engine share.
  virtual SLong DamageSource(const AirStruc& aircraft) const;
  // The keys may not move the notch this tick (a leg on the ground).
  virtual bool KeysLocked() const { return false; }
  // The key moved the notch.
  virtual void NotchChanged(AirStruc&) {}
  // The target has just been set from the notch (not jammed).
  virtual void TargetSet() {}
  // The engines' damage does not slow this device (a leg once the emergency gear is down).
  virtual bool IgnoresEngineDamage() const { return false; }
  // After the movement of a tick.
  virtual void Moved(AirStruc&) {}
  // After the increments of a tick.
  virtual void IncrementsAdded(AirStruc&) {}

  // The notches, at least 2, so that every notch maps into 0..OUT.
  SWord Notches() const { return notches < 2 ? SWord{2} : notches; }

 private:
  void AutomaticNotch(AirStruc& aircraft);
  void KeyNotch(AirStruc& aircraft);
  void MoveTowardsTarget(AirStruc& aircraft);
};

// A device of the line's type (its kind's class).
AeroDevice* NewAeroDevice(AirStruc& owner, Model& model, const AeroDeviceParams& params);

// The model's first device; null without one.
AeroDevice* FirstDevice(const Model& model);
// The first device of a type; null without one.
AeroDevice* FirstDeviceOfType(const Model& model, SLong type);

// The four sums cleared and every device's increments added (the model step).
void AddDeviceIncrements(Model& model, AirStruc& aircraft);
// Every device acts (AeroDevice::Action) with the arguments.
void ActAllDevices(Model& model, AirStruc& aircraft, bool inputOff, bool announce);

// What the devices and the control laws read of the wing: the first main plane's section
// angles of attack of the last step (starboard inboard, starboard outboard, port inboard, port
// outboard; radians) and its largest angle of attack for the control laws. Zeros without one.
struct WingReadings {
  float aoa[4] = {};
  float maxAoa = 0.0f;
};
WingReadings ReadWing(const Model& model);

// The game's Auto Canopy option.
bool AutoCanopyOn();
// The type's cockpit kind (1 Spitfire ... 6 Tiger Moth); 0 for none.
SLong CockpitKindOf(const AirStruc& aircraft);
// The type has a second engine.
bool HasSecondEngine(const Model& model);

// The movement code's and the multiplayer layer's pass: every device of the aircraft's model
// acts with the keys off and nothing announced; nothing without a model.
void RunAeroDevices(AirStruc& aircraft);
// The player's pass: the keys move the devices; nothing announced.
void RunPlayerAeroDevices(AirStruc& aircraft);
