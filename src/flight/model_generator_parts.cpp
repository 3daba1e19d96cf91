// The model file's top-level keys that are not blocks of parts with sub-keys: the Model line,
// cylinders, devices, gear, animation bindings and the model-wide values.

#include <cmath>
#include <cstdint>
#include <string>

#include "flight/builtin_models/part_builders.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/model_generator.h"
#include "flight/model_keywords.h"
#include "world/flight_model_record.h"

namespace model_keywords {

namespace {

constexpr SLong WORD_MIN = INT16_MIN;
constexpr SLong WORD_MAX = INT16_MAX;
// The key bits the devices and gear name (1022 none).
constexpr SLong MAX_KEY_BIT = 1023;
// The devices a model may have: their numbers are a byte.
constexpr int MAX_DEVICES = 255;
// Resting heights stay small enough that adding a pen's height cannot overflow.
constexpr SLong MAX_RESTING_HEIGHT = 1 << 30;
constexpr SLong DEFAULT_CONTROL_FACTOR = 6554;

}  // namespace

namespace handlers {

using namespace part_builders;

Outcome Model(ModelGenerator& g, int) {
  SLong pitch = 0, height = 0;
  float cog = 0, eye = 0;
  if (!g.Open() || !g.Int(pitch, WORD_MIN, UINT16_MAX) ||
      !g.Int(height, -MAX_RESTING_HEIGHT, MAX_RESTING_HEIGHT) || !g.Real(cog) || !g.Real(eye) ||
      !g.Close()) {
    return Outcome::FAILED;
  }
  // The resting attitude is where the player's aircraft stands at its pen.
  if (g.model->Controlled != 0) {
    g.model->RestingPitch = static_cast<UWord>(pitch);
    g.model->RestingHeight = height;
  }
  g.CoG = cog;
  return Outcome::DONE;
}

Outcome Cylinder(ModelGenerator& g, int) {
  float v[9];
  if (!g.Open() || !g.Reals(v, 9) || !g.ShiftZ(v[5]) || !g.HasRoom(::Model::DRAG_BODIES) ||
      !g.Close()) {
    return Outcome::FAILED;
  }
  g.currentCylinder =
      new ::Cylinder(*g.model, v[0], v[1], v[2], FVec3{v[3], v[4], v[5]}, FVec3{v[6], v[7], v[8]});
  return Outcome::DONE;
}

Outcome Aerodevice(ModelGenerator& g, int) {
  AeroDeviceParams p;
  SLong notches = 0, rate = 0, limitSpeed = 0;
  std::string animation;
  if (!g.Open() || !g.Int(p.type, INT32_MIN, INT32_MAX) ||
      !g.Int(p.automatic, INT32_MIN, INT32_MAX) || !g.Int(p.actuator, INT32_MIN, INT32_MAX) ||
      !g.Real(p.dCl) || !g.Real(p.dCd) || !g.Real(p.dCm) || !g.Real(p.dAoa) ||
      !g.Int(notches, 2, WORD_MAX) || !g.Int(rate, 0, WORD_MAX) ||
      !g.Int(p.extendKey, 0, MAX_KEY_BIT) || !g.Int(p.retractKey, 0, MAX_KEY_BIT) ||
      !g.Int(limitSpeed, WORD_MIN, WORD_MAX) || !g.Word(animation)) {
    return Outcome::FAILED;
  }
  p.animByte = DeviceAnimByteOf(animation);
  if (p.animByte < 0) return Outcome::FAILED;
  SLong optional[3] = {p.rangeStart, p.rangeEnd, 0};
  for (SLong& value : optional) {
    if (g.reader->NextIs('}')) break;
    if (!g.Int(value, WORD_MIN, WORD_MAX)) return Outcome::FAILED;
  }
  // A range of 0 would scale the animation by nothing.
  if (optional[0] == optional[1] || g.model->DeviceCount >= MAX_DEVICES ||
      !g.HasRoom(::Model::ANIMATIONS) || !g.Close()) {
    return Outcome::FAILED;
  }
  p.notches = static_cast<SWord>(notches);
  p.rate = static_cast<SWord>(rate);
  p.limitSpeed = static_cast<SWord>(limitSpeed);
  p.rangeStart = optional[0];
  p.rangeEnd = optional[1];
  AddDevice(*g.aircraft, *g.model, p);
  return Outcome::DONE;
}

Outcome Gear(ModelGenerator& g, int) {
  std::string ident, key, gear;
  GearLine line;
  SLong minimum = 0, maximum = 0;
  if (!g.Open() || !g.Word(ident) || !g.Real(line.stiffness) || !g.Real(line.damping) ||
      !g.Real(line.rollres) || !g.Real(line.friction) || !g.Real(line.brakePower) || !g.Word(key) ||
      !g.Word(gear) || !g.Int(minimum, 0, UINT8_MAX) || !g.Int(maximum, 0, UINT8_MAX)) {
    return Outcome::FAILED;
  }
  line.retractable = WordIs(gear, "gear");
  if (!GearIdentOf(ident, line.ident) || !GearKeyOf(key, line.key) ||
      (!line.retractable && !WordIs(gear, "void"))) {
    return Outcome::FAILED;
  }
  // The contact's ends come from the shape: a shape without the launcher has no such wheel.
  FVec3 ground, attachment;
  if (!LauncherPoints(*g.aircraft, *g.model, line.ident.launcher, ground, attachment) ||
      !g.HasRoom(::Model::GROUND_CONTACTS) || !g.HasRoom(::Model::ANIMATIONS) || !g.Close()) {
    return Outcome::FAILED;
  }
  AddGearContact(*g.aircraft, *g.model, line);
  AddGearAnim(*g.model, line.ident.animByte, minimum, maximum);
  return Outcome::DONE;
}

Outcome ModelAnim(ModelGenerator& g, int) {
  std::string word;
  ModelAnimName name;
  if (!g.Open() || !g.Word(word) || !ModelAnimOf(word, name)) return Outcome::FAILED;
  // start, end, spare and relative, each optional.
  SLong v[4] = {WORD_MIN, WORD_MAX, 0, 1};
  constexpr SLong lo[4] = {WORD_MIN, WORD_MIN, INT32_MIN, INT32_MIN};
  constexpr SLong hi[4] = {WORD_MAX, WORD_MAX, INT32_MAX, INT32_MAX};
  for (int i = 0; i < 4; ++i) {
    if (g.reader->NextIs('}')) break;
    if (!g.Int(v[i], lo[i], hi[i])) return Outcome::FAILED;
  }
  // A range of 0 would scale the value by nothing.
  if (v[0] == v[1] || !g.HasRoom(::Model::ANIMATIONS) || !g.Close()) return Outcome::FAILED;
  AddModelAnim(*g.aircraft, *g.model, name, v[0], v[1], v[3]);
  return Outcome::DONE;
}

Outcome Trim(ModelGenerator& g, int) {
  SLong v[3];
  if (!g.Open()) return Outcome::FAILED;
  for (SLong& limit : v) {
    // A negative limit would leave the trims no range at all.
    if (!g.Int(limit, 0, WORD_MAX)) return Outcome::FAILED;
  }
  if (!g.Close()) return Outcome::FAILED;
  for (int i = 0; i < 3; ++i) g.model->TrimLimit[static_cast<size_t>(i)] = v[i];
  return Outcome::DONE;
}

Outcome MassInertias(ModelGenerator& g, int) {
  float v[3];
  if (!g.Open() || !g.Reals(v, 3)) return Outcome::FAILED;
  for (float i : v) {
    if (!(i > 0.0f)) return Outcome::FAILED;
  }
  if (!g.Close()) return Outcome::FAILED;
  part_builders::SetMassInertias(*g.model, v[0], v[1], v[2]);
  return Outcome::DONE;
}

Outcome FuelCockTanks(ModelGenerator& g, int) {
  SLong position = 0;
  std::string tanks[4];
  if (!g.Open() || !g.Int(position, 0, 3)) return Outcome::FAILED;
  for (std::string& word : tanks) {
    if (!g.Word(word)) return Outcome::FAILED;
  }
  if (!g.Close()) return Outcome::FAILED;
  for (int t = 0; t < 4; ++t)
    g.model->FuelCockTable[position][t] = WordIs(tanks[t], "true") ? 1 : 0;
  return Outcome::DONE;
}

Outcome Data(ModelGenerator& g, int) {
  if (!g.Open()) return Outcome::FAILED;
  ReadSubKeys(g, kData, g.model);
  return Outcome::DONE;
}

Outcome ACM(ModelGenerator& g, int) {
  if (!g.Open()) return Outcome::FAILED;
  ReadSubKeys(g, kACM, g.controlLaws);
  return Outcome::DONE;
}

Outcome GaugeSetup(ModelGenerator& g, int) {
  SLong n = 0;
  float a = 0, b = 0, c = 0;
  if (!g.Open() || !g.Int(n, 0, ModelInstruments::VALUE_SLOTS - 1) || !g.Real(a) || !g.Real(b) ||
      !g.Real(c)) {
    return Outcome::FAILED;
  }
  // A range from 0 to 0 shows nothing.
  if ((a == 0.0f && b == 0.0f) || !g.Close()) return Outcome::FAILED;
  InstrumentRange& r = g.model->Inst.CalibrationOverride[static_cast<size_t>(n)];
  r.minimum = a;
  r.maximum = b;
  r.turns = c;
  return Outcome::DONE;
}

Outcome Calibration(ModelGenerator& g, int) {
  SLong n = 0;
  float offset = 0, scale = 0;
  if (!g.Open() || !g.Int(n, 0, ModelInstruments::VALUE_SLOTS - 1) || !g.Real(offset) ||
      !g.Real(scale) || !g.Close()) {
    return Outcome::FAILED;
  }
  InstrumentRange& r = g.model->Inst.CalibrationOverride[static_cast<size_t>(n)];
  r.offset = offset;
  r.scale = scale == 0.0f ? 1.0f : scale;
  return Outcome::DONE;
}

Outcome MaxDelta(ModelGenerator& g, int) {
  SLong factor = DEFAULT_CONTROL_FACTOR;
  if (!g.Open()) return Outcome::FAILED;
  // A negative step would leave the control laws no room to move a control.
  if (!g.reader->NextIs('}') && !g.Int(factor, 0, WORD_MAX)) return Outcome::FAILED;
  if (!g.Close()) return Outcome::FAILED;
  g.model->ControlFactor = static_cast<SWord>(factor);
  return Outcome::DONE;
}

}  // namespace handlers
}  // namespace model_keywords
