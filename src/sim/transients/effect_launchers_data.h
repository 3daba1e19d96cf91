#pragma once
// The numbers the effect launchers use: the particle system's effect numbers (one per named
// effect of its effect-name table), the shape numbers of the transients they launch, the samples
// they play, and the table of the plain effects that launch one item of a fixed kind.

#include <array>

#include "core/types.h"
#include "world/item.h"

// The particle system's effect numbers ("$Explosion" is 1, ...).
enum EffectNumber : SLong {
  EFFECT_EXPLOSION = 1,
  EFFECT_CRATER = 4,
  EFFECT_DEADACPART = 5,
  EFFECT_GROUNDEXPLOSION = 8,
  EFFECT_MINIEXPLOSION = 9,
  EFFECT_DEBRIS = 10,
  EFFECT_FIRE = 11,
  EFFECT_DELAYEDEXPLOSION = 12,
  EFFECT_FLAK = 13,
  EFFECT_RICOCHET = 14,
  EFFECT_GUIDEDFIRE = 16,
  EFFECT_SPARK = 17,
  EFFECT_BIGEXPLOSION = 18,
  EFFECT_SPARKDEBRIS = 19,
  EFFECT_REALSHOCKWAVE = 20,
  EFFECT_DUSTRING = 21,
  EFFECT_SHOCKWAVE = 22,
  EFFECT_MUSHROOMCLOUD = 24,
  EFFECT_SMOKEPUFF = 25,
  EFFECT_SMOULDER = 26,
  EFFECT_FUELBARRELS = 27,
  EFFECT_SCATTEREDFIRE = 28,
  EFFECT_GUNPUFF = 29,
  EFFECT_NAPALMSTRIKE = 30,
  EFFECT_SMOKECLOUD = 31,
  EFFECT_DIRTSMALL = 32,
  EFFECT_DIRTMEDIUM = 33,
  EFFECT_DIRTLARGE = 34,
  EFFECT_SPLASHSMALL = 35,
  EFFECT_SPLASHMEDIUM = 36,
  EFFECT_SPLASHLARGE = 37,
  EFFECT_DUSTRINGBIG = 38,
  EFFECT_BUBBLES = 39,
  EFFECT_FINGERS = 40,
  EFFECT_DIRTYBUILDINGFINGERS = 41,
  EFFECT_SMALLFLASH = 42,
  EFFECT_JUNK = 43,
  EFFECT_NAPALMIMPACTED = 45,
  EFFECT_SNAPFLASH = 49,
  EFFECT_DIRTSPARK = 50,
  EFFECT_FIRELICK = 51,
  EFFECT_ACRICOCHET = 52,
  EFFECT_HITGRASS = 53,
  EFFECT_BARAGE = 54,
  EFFECT_SKINDEBRIS = 55,
  EFFECT_GUIDEDEXPLOSION = 56,
  EFFECT_DUSTTRAIL = 58,
  EFFECT_DUSTTRAIL2 = 59,
  EFFECT_TRAILTAIL = 60,
  EFFECT_WATERTRAIL = 61,
  EFFECT_SMOKEPUFF2 = 62,
  EFFECT_DIRTYFINGERS = 63,
  EFFECT_FLASH = 64,
  EFFECT_FINGERSFIRE = 65,
  EFFECT_FAKEDELAYEDEXPLOSION = 67,
  EFFECT_SUPERBOMB = 68,
  EFFECT_BALLONFIRE = 70,
  EFFECT_EXPLODEPUFF = 71,
  EFFECT_TURBULANCE = 72,
  EFFECT_RICOCHETSMOKE = 73,
};

// The shape numbers of the transients (the program's shape names).
namespace launch_shapes {
constexpr ShapeNum SMKSHP = 15;
constexpr ShapeNum BFLAK = 170;
constexpr ShapeNum BFLAK2 = 194;
constexpr ShapeNum BFLAK3 = 195;
constexpr ShapeNum SHCKWV = 258;
constexpr ShapeNum BLOKE = 259;
constexpr ShapeNum DEB0 = 261;  // the first debris shape with variants (261-267)
constexpr ShapeNum DEB5 = 265;
constexpr ShapeNum DEB7 = 267;  // the last one
constexpr ShapeNum BDUST = 274;
constexpr ShapeNum BEXP = 275;
constexpr ShapeNum BULGND = 277;
constexpr ShapeNum CLLFIR = 278;
constexpr ShapeNum CLSFIR = 279;
constexpr ShapeNum CLUSTF = 281;
constexpr ShapeNum CRATER = 282;
constexpr ShapeNum SWAVE = 283;
constexpr ShapeNum DRTYX = 284;
constexpr ShapeNum NAPBLB = 287;
constexpr ShapeNum DUSSHP = 290;
constexpr ShapeNum EXPLO = 292;
constexpr ShapeNum FIRE = 293;
constexpr ShapeNum FIREB = 294;
constexpr ShapeNum FLASH = 295;
constexpr ShapeNum GNDEXP = 296;
constexpr ShapeNum DRTSHK = 297;
constexpr ShapeNum PLUME1 = 300;
constexpr ShapeNum PLUME2 = 301;
constexpr ShapeNum ROKSHP = 302;
constexpr ShapeNum RSMOKE = 303;
constexpr ShapeNum SDUST = 305;
constexpr ShapeNum SMLFIR = 307;
constexpr ShapeNum SMOKE = 308;
constexpr ShapeNum SPARK = 309;
constexpr ShapeNum SPARKY = 310;
constexpr ShapeNum VAPSHP = 311;
constexpr ShapeNum WATSHP = 312;
constexpr ShapeNum SMFLSH = 313;
constexpr ShapeNum SPLASH = 315;
constexpr ShapeNum BULWAT = 316;
constexpr ShapeNum DINGY = 335;
constexpr ShapeNum SMKBG4 = 346;
constexpr ShapeNum ACBTS0 = 364;
constexpr ShapeNum SMKPFF = 379;
constexpr ShapeNum RICSPK = 380;
constexpr ShapeNum SMKENG = 381;
constexpr ShapeNum TURB = 392;
constexpr ShapeNum EMPTY = 513;
}  // namespace launch_shapes

// Samples the launchers play.
namespace launch_samples {
constexpr SLong EXPLOSION = 29509;     // + r(5)
constexpr SLong BIGEXPLOSION = 29505;  // + r(5)
constexpr SLong DIRT = 29484;          // + r(2) small dirt, + r(5) ricochet
constexpr SLong DIRTSPARK = 29478;     // + r(4)
constexpr SLong SPLASHSMALL = 29496;
constexpr SLong SPLASH = 29474;    // once per item
constexpr SLong DUSTRING = 29619;  // + r(4)
constexpr SLong BUBBLES = 29632;   // once per item
constexpr SLong FUELFIRE = 29574;  // looped
constexpr SLong ALARM = 29592;
constexpr SLong VOLUME = 128;
}  // namespace launch_samples

// How a plain effect makes its item.
enum class PlainLaunch : UByte {
  PLAIN,   // LaunchTransient
  LINKED,  // LaunchTransientLinked
  WITH,    // LaunchTransientWith (item, item)
};

// How a plain effect plays its sample.
enum class PlainSound : UByte {
  NONE,
  SAMPLE,  // PlaySample
  ONCE,    // PlayOnce3
};

// An effect that launches one item of a fixed kind at the item that sets it off.
struct PlainEffect {
  SLong effect;
  PlainLaunch how;
  ShapeNum shape;
  SLong life;          // centiseconds
  SLong lifeRandom;    // the life grows by r(lifeRandom) when nonzero
  UByte code;          // MOBILE_ code
  SLong radius;        // launched only within this distance of the viewer; 0 always
  SWord minFrameRate;  // launched only at this frame rate or more; 0 always
  bool onGround;       // set on the ground height under the item first
  SLong yOffset;       // added to the height
  UWord phase;
  SLong launchtimeShift;  // taken from launchtime, so that trimming removes the item early
  PlainSound sound;
  SLong sample;
  SLong sampleRange;  // the sample grows by r(sampleRange) when nonzero
};

// The plain effects, by effect number (effect_launchers_data.cpp).
enum PlainEffectIndex : int {
  PLAIN_CRATER,
  PLAIN_GROUNDEXPLOSION,
  PLAIN_MINIEXPLOSION,
  PLAIN_DELAYEDEXPLOSION,
  PLAIN_GUIDEDFIRE,
  PLAIN_DUSTRING,
  PLAIN_SMOULDER,
  PLAIN_DIRTMEDIUM,
  PLAIN_SPLASHSMALL,
  PLAIN_SPLASHMEDIUM,
  PLAIN_SPLASHLARGE,
  PLAIN_DUSTRINGBIG,
  PLAIN_FLASH,
  PLAIN_FAKEDELAYEDEXPLOSION,
  PLAIN_EFFECT_COUNT
};
extern const std::array<PlainEffect, PLAIN_EFFECT_COUNT> PlainEffects;
