// The automatic slats.

#include "flight/device_slats.h"

#include "core/tlx_values.h"
#include "flight/model_constants.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/sound_hooks.h"

namespace {
// Decides when the slats move by themselves and plays their sound. AutomaticNotch only returns the
// wanted notch; passing the current one in is what lets it hold a state, and NotchSound is handed
// a notch to sound.
constexpr float SLOW_MPH = 65.0f, FAST_MPH = 150.0f;
constexpr float SLOW_OUT = 0.2094f, SLOW_IN = 0.1222f;  // rad: 12 and 7 degrees
constexpr float FAST_OUT = 0.2618f, FAST_IN = 0.1745f;  // rad: 15 and 10 degrees
}  // namespace

SLong Slats::DamageSource(const AirStruc& aircraft) const {
  return (aircraft_anim::Byte(aircraft, aircraft_anim::LEFTWINGOUT) +
          aircraft_anim::Byte(aircraft, aircraft_anim::RIGHTWINGOUT)) /
         2;
}

namespace slats {

// At 100 mph the slats go out above 0.2094 rad, stay out at 0.15 and go in at 0.1222. The gap
// stops them chattering around one angle. Exactly 150 mph is neither slow nor fast, so the notch
// is kept.
SWord AutomaticNotch(Model& model, SWord notch) {
  model.OldAOA = model.NewAOA;
  const WingReadings wing = ReadWing(model);
  model.NewAOA = (wing.aoa[0] + wing.aoa[2]) * 0.5f;
  const float mph = model.Speed / MPH;
  const float aoa = model.NewAOA;
  const bool slow = mph > SLOW_MPH && mph < FAST_MPH;
  const bool fast = mph > FAST_MPH;
  if ((slow && aoa > SLOW_OUT) || (fast && aoa > FAST_OUT)) return 1;
  if ((slow && aoa <= SLOW_IN) || (fast && aoa <= FAST_IN)) return 0;
  return notch;
}

void NotchSound(const Model& model, AirStruc& aircraft, SWord notch) {
  const SLong cockpit = CockpitKindOf(aircraft);
  if (model.Controlled == 0 || (cockpit != 3 && cockpit != 4)) return;
  if (!TLX_Values.BF109_Bf110_Slats_Open_Close_Sounds) return;
  if (notch == 1) {
    GetSoundHooks().playSound(&aircraft, 0x73F5, 0x200);
  } else {
    GetSoundHooks().playSound(&aircraft, 0x73F4, 0x100);
  }
}

}  // namespace slats
