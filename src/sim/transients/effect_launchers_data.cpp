#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/transient_item.h"

using namespace launch_shapes;

// clang-format off
const std::array<PlainEffect, PLAIN_EFFECT_COUNT> PlainEffects = {{
  // effect                     how                  shape   life lifeR code        radius  fps  ground  y    phase   shift  sound              sample                          range
  {EFFECT_CRATER,               PlainLaunch::PLAIN,  CRATER, 3000,   0, MOBILE_STATIONARY,      0,  0, false,   0,      0, 3000, PlainSound::NONE,   0,                              0},
  {EFFECT_GROUNDEXPLOSION,      PlainLaunch::PLAIN,  FIRE,   4500,   0, MOBILE_GROUNDEXP,       0,  0, true,    0,     10,    0, PlainSound::SAMPLE, launch_samples::EXPLOSION,      5},
  {EFFECT_MINIEXPLOSION,        PlainLaunch::LINKED, SMOKE,   100,   0, MOBILE_STATIONARY,      0,  0, false, 400,      0,    0, PlainSound::SAMPLE, launch_samples::EXPLOSION,      5},
  {EFFECT_DELAYEDEXPLOSION,     PlainLaunch::WITH,   EMPTY,   150, 150, MOBILE_DELEXP,          0,  0, false,   0,      2,    0, PlainSound::NONE,   0,                              0},
  {EFFECT_GUIDEDFIRE,           PlainLaunch::PLAIN,  PLUME1, 6000,   0, MOBILE_STATIONARY,      0,  0, false,   0, 0xffff, 3000, PlainSound::NONE,   0,                              0},
  {EFFECT_DUSTRING,             PlainLaunch::PLAIN,  DRTSHK,  300,   0, MOBILE_STATIONARY,      0,  0, false,   0,      0,    0, PlainSound::NONE,   0,                              0},
  {EFFECT_SMOULDER,             PlainLaunch::PLAIN,  VAPSHP, 4500,   0, MOBILE_STATIONARY,      0,  0, false,   0, 0xffff,    0, PlainSound::NONE,   0,                              0},
  {EFFECT_DIRTMEDIUM,           PlainLaunch::PLAIN,  DRTYX,   400,   0, MOBILE_STATIONARY, 400000, 10, false,   0,      0,    0, PlainSound::NONE,   0,                              0},
  {EFFECT_SPLASHSMALL,          PlainLaunch::PLAIN,  BULWAT,  200,   0, MOBILE_STATIONARY,      0,  0, false,   0,      0,    0, PlainSound::SAMPLE, launch_samples::SPLASHSMALL,    0},
  {EFFECT_SPLASHMEDIUM,         PlainLaunch::PLAIN,  SPLASH,  700,   0, MOBILE_STATIONARY, 300000,  0, false,   0,      0,    0, PlainSound::ONCE,   launch_samples::SPLASH,         0},
  {EFFECT_SPLASHLARGE,          PlainLaunch::PLAIN,  GNDEXP,  400,   0, MOBILE_STATIONARY, 300000,  0, false,   0,      0,    0, PlainSound::ONCE,   launch_samples::SPLASH,         0},
  {EFFECT_DUSTRINGBIG,          PlainLaunch::PLAIN,  DRTSHK,  400,   0, MOBILE_STATIONARY, 200000,  0, false,   0,      0,    0, PlainSound::SAMPLE, launch_samples::DUSTRING,       4},
  {EFFECT_FLASH,                PlainLaunch::PLAIN,  FLASH,    30,   0, MOBILE_STATIONARY,      0,  0, false,   0,      0,    0, PlainSound::NONE,   0,                              0},
  {EFFECT_FAKEDELAYEDEXPLOSION, PlainLaunch::WITH,   EMPTY,   150, 150, MOBILE_DELEXP,          0,  0, false,   0,      4,    0, PlainSound::NONE,   0,                              0},
}};
// clang-format on
