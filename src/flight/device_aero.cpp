// The common step of every aerodynamic device.

#include "flight/device_aero.h"

#include <algorithm>

#include "core/tlx_values.h"
#include "flight/anim_binding.h"
#include "flight/device_canopy.h"
#include "flight/device_dive_brake.h"
#include "flight/device_flaps.h"
#include "flight/device_leg.h"
#include "flight/device_slats.h"
#include "flight/model_constants.h"
#include "flight/parts_trace.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace {

// Runs the movable aerodynamic parts of a model, which hang in its DEVICES list in the order they
// were made. For each device Action settles a notch, from the slats' rule or from the keys, turns
// it into a target and moves position towards that target. AddIncrements scales the device's
// coefficients by position and adds them to the model's Device sums, which AddDeviceIncrements
// clears first. The kinds of device change single steps of this through virtual methods, and
// NewAeroDevice picks the class.
constexpr SLong JAM_DAMAGE = 170;
constexpr SWord BUFFET_POSITION = 0x1000;
constexpr SLong ACTUATOR_VOLUME = 0x80;
constexpr SLong JAM_SOUND = 0x736D;
constexpr SLong ACTUATOR_SOUNDS[] = {0, 0x7381, 0x7367, 0x7372, 0x7368};

}  // namespace

AeroDevice::AeroDevice(AirStruc& ownerAircraft, Model& ownerModel, const AeroDeviceParams& p)
    : owner(&ownerAircraft),
      model(&ownerModel),
      type(p.type),
      automatic(p.automatic),
      actuator(p.actuator),
      dCl(p.dCl),
      dCd(p.dCd),
      dCm(p.dCm),
      dAoa(p.dAoa),
      notches(p.notches),
      // A device that would move backwards would run away from every target.
      rate(std::max<SWord>(p.rate, 0)),
      extendKey(p.extendKey),
      retractKey(p.retractKey),
      limitSpeed(p.limitSpeed),
      animByte(p.animByte),
      rangeStart(p.rangeStart),
      rangeEnd(p.rangeEnd) {
  // The number is the count before this device, so the first gets 0; Action sends it to tell the
  // other players which device has a new target.
  animIndex = ownerModel.DeviceCount++;
  ModelPart** tail = &ownerModel.parts[Model::DEVICES];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = this;
  // The shape shows the device: a leg's word counts down when its range falls.
  if (animByte >= 0) {
    // The pointer is not kept: the binding hangs on the model, and the destructor finds it again
    // by the address of position. The device must therefore stay at its address while the binding
    // lives.
    new AnimBinding(ownerModel, type == LEG ? AnimBinding::VALUE_WORD : AnimBinding::DEVICE_BYTE,
                    animByte, nullptr, -1, &position, rangeStart, rangeEnd);
  }
}

AeroDevice::~AeroDevice() {
  // Its bindings go with it (the model frees its bindings before its devices).
  for (AnimBinding* b = FirstAnimBinding(*model); b != nullptr;) {
    // Fetched before the delete, after which b can no longer be asked for it.
    AnimBinding* following = b->Next();
    if (b->source == &position) delete b;
    b = following;
  }
  // The model frees its lists head first, so a device being freed is usually the head.
  for (ModelPart** p = &model->parts[Model::DEVICES]; *p != nullptr; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      break;
    }
  }
}

SLong AeroDevice::DamageSource(const AirStruc& aircraft) const {
  return type == SPARE ? aircraft_anim::Byte(aircraft, aircraft_anim::Other) : 0;
}

void AeroDevice::Action(AirStruc& aircraft, bool inputOff, bool announce) {
  if (automatic == 1) {
    AutomaticNotch(aircraft);
  } else if (!inputOff) {
    KeyNotch(aircraft);
  }

  // A new target is noticed once, on the tick it changes; lastTarget then matches it until the
  // next change. Code that sets both together, as GearLeg::Extend does, passes without sound or
  // message.
  if (target != lastTarget) {
    const bool controlled = model->Controlled != 0;
    // The range test also keeps the index inside ACTUATOR_SOUNDS.
    if (controlled && actuator >= 1 && actuator <= 4) {
      GetSoundHooks().playSound(&aircraft, ACTUATOR_SOUNDS[actuator], ACTUATOR_VOLUME);
    }
    lastTarget = target;
    if (announce && controlled) GetNetHooks().sendDeviceTarget(animIndex, target);
  }

  MoveTowardsTarget(aircraft);
  Moved(aircraft);
}

void AeroDevice::AutomaticNotch(AirStruc& aircraft) {
  if (model->FirstCycle != 0) return;
  const SWord before = notch;
  notch = slats::AutomaticNotch(*model, notch);
  if (notch != before) slats::NotchSound(*model, aircraft, notch);
  // A slat notch counts whole travels, unlike the notch of a key-driven device: notch 1 is already
  // fully out.
  target = static_cast<SWord>(notch * OUT);
  if (parts_trace::Wanted(parts_trace::WING_CHANNEL)) {
    parts_trace::Slats(*model, ReadWing(*model).aoa, target);
  }
}

void AeroDevice::KeyNotch(AirStruc& aircraft) {
  if (!KeysLocked()) {
    const SWord before = notch;
    // At most one notch a tick, and extending is tried first. When both commands are the same key,
    // a device with two notches toggles: at notch 0 this branch takes the press, at notch 1 the
    // other one does.
    if (notch < Notches() - 1 && Key_Tests.KeyPressed(extendKey)) {
      ++notch;
    } else if (notch >= 1 && Key_Tests.KeyPressed(retractKey)) {
      --notch;
    }
    if (notch != before) NotchChanged(aircraft);
  }
  // A press is used up whatever it did: it must not act later (after take-off, say).
  Key_Tests.KeyPressed(extendKey);
  Key_Tests.KeyPressed(retractKey);
  // The keys still move the notch of a jammed device, but its target stays where it was.
  if (jammed == 0) {
    // The notches divide the travel evenly: with 4 of them, notch 2 gives 2 * 16384 / 3 = 10922.
    // Multiplying first, in the wider type, keeps the integer division from losing the fraction.
    target = static_cast<SWord>(static_cast<SLong>(notch) * OUT / (Notches() - 1));
    TargetSet();
  }
}

void AeroDevice::MoveTowardsTarget(AirStruc& aircraft) {
  SLong damage = DamageSource(aircraft);
  if ((actuator == 3 || actuator == 4) && !IgnoresEngineDamage()) {
    const SLong left = aircraft_anim::Byte(aircraft, aircraft_anim::ENGINELEFT);
    const SLong right = aircraft_anim::Byte(aircraft, aircraft_anim::ENGINERIGHT);
    // With two engines the less damaged one counts, so both must be hit before they slow the
    // device; with one, only the left byte is read.
    damage += HasSecondEngine(*model) ? std::min(left, right) : left;
  }
  damage = std::min<SLong>(damage, 255);
  // The jam freezes the target, not the movement: the device still travels to the target it had,
  // as far as the damage lets it.
  if (damage > JAM_DAMAGE) jammed = 1;
  // Damage 51 leaves 204/255, or 80 percent, of the rate; damage 255 leaves none.
  const float step = static_cast<float>(rate) * TICK * static_cast<float>(255 - damage) / 255.0f;
  // The new position is truncated, not the step: a device going in gains the fraction of a
  // step that one going out loses.
  const float from = static_cast<float>(position);
  if (position < target) {
    // Held at the target, so that the device lands on it exactly and does not swing about it.
    position = static_cast<SWord>(std::min<SLong>(static_cast<SLong>(from + step), target));
  } else if (position > target) {
    position = static_cast<SWord>(std::max<SLong>(static_cast<SLong>(from - step), target));
  }
}

void AeroDevice::AddIncrements(AirStruc& aircraft) {
  if (position != 0) {
    // The factor is about 1/16384, so f runs from 0 to nearly 1 at OUT; at 0x2000 the device adds
    // half its increments.
    const float f = static_cast<float>(position) * 6.1035e-05f;
    model->DeviceCl += f * dCl;
    model->DeviceCd += f * dCd;
    model->DeviceCm += f * dCm;
    model->DeviceAoa += f * dAoa;
  }
  const float forward = model->AirVel.z;
  // Both sides of the comparison leave out the usual half of dynamic pressure. Setting sea-level
  // density against the density around the aircraft makes limitSpeed an equivalent air speed.
  const float q = model->AmbDensity * forward * forward;
  const float limit =
      static_cast<float>(limitSpeed) * static_cast<float>(limitSpeed) * SEA_LEVEL_DENSITY;
  if (position > BUFFET_POSITION && q > limit) {
    model->BuffetLevel = 2.0f;
    // Twice the pressure is about 1.41 times the speed: a limit of 100 m/s jams at about 141. The
    // device stays where it is, because its position becomes its target.
    if (jammed == 0 && automatic == 0 && q > 2.0f * limit) {
      target = lastTarget = position;
      jammed = 1;
      if (model->Controlled != 0) GetSoundHooks().playSound(&aircraft, JAM_SOUND, ACTUATOR_VOLUME);
    }
  }
  IncrementsAdded(aircraft);
}

AeroDevice* NewAeroDevice(AirStruc& owner, Model& model, const AeroDeviceParams& params) {
  switch (params.type) {
    case AeroDevice::LEG:
      return new GearLeg(owner, model, params);
    case AeroDevice::FLAPS:
      return new Flaps(owner, model, params);
    case AeroDevice::SLATS:
      return new Slats(owner, model, params);
    case AeroDevice::DIVE_BRAKE:
      return new DiveBrake(owner, model, params);
    case AeroDevice::CANOPY:
      return new Canopy(owner, model, params);
    default:
      return new AeroDevice(owner, model, params);
  }
}

AeroDevice* FirstDevice(const Model& model) {
  return static_cast<AeroDevice*>(model.parts[Model::DEVICES]);
}

AeroDevice* FirstDeviceOfType(const Model& model, SLong type) {
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    if (d->type == type) return d;
  }
  return nullptr;
}

void AddDeviceIncrements(Model& model, AirStruc& aircraft) {
  model.DeviceCl = model.DeviceCd = model.DeviceCm = model.DeviceAoa = 0.0f;
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) d->AddIncrements(aircraft);
}

void ActAllDevices(Model& model, AirStruc& aircraft, bool inputOff, bool announce) {
  // The order of the list counts: a leg hands its notch to a leg that directly follows it, which
  // then acts on it in the same pass.
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    d->Action(aircraft, inputOff, announce);
  }
}

WingReadings ReadWing(const Model& model) {
  WingReadings wing;
  for (int i = 0; i < 4; ++i) wing.aoa[i] = model.WingAoa[i];
  wing.maxAoa = model.WingMaxAoa;
  return wing;
}

bool AutoCanopyOn() {
  return GetCampaignHooks().autoCanopy();
}

SLong CockpitKindOf(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  // IsPlane has to be asked before the cast below, which holds only for a plane's type.
  if (type == nullptr || !type->IsPlane()) return 0;
  return static_cast<const SimplePlaneInit*>(type)->Cockpit();
}

bool HasSecondEngine(const Model& model) {
  const ModelPart* first = model.parts[Model::ENGINES];
  return first != nullptr && first->next != nullptr;
}

void RunPlayerAeroDevices(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) ActAllDevices(*model, aircraft, false, false);
}

void RunAeroDevices(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) ActAllDevices(*model, aircraft, true, false);
}
