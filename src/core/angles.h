#pragma once
// Binary angles: 65536 units make a full turn, so 0x4000 is 90 degrees.
// Headings are read as unsigned (UWord), pitch, roll and differences as signed (SWord).
// Heading 0 points along +Z and heading 0x4000 along +X; pitch is positive upward.

#include "core/types.h"

// n degrees in angle units, rounded to the nearest unit.
constexpr UWord DegreesToAngleUnits(int degrees) {
  return static_cast<UWord>((degrees * 65536 + 180) / 360);
}

// The underlying type is UWord so that an angle stored in a record takes two bytes and reads
// as an integer in arithmetic; results of arithmetic go back through ANGLES(), which wraps.
enum Angles : UWord {
  ANGLES_0Deg = 0,
  ANGLES_1Deg = DegreesToAngleUnits(1),
  ANGLES_2Deg = DegreesToAngleUnits(2),
  ANGLES_3Deg = DegreesToAngleUnits(3),
  ANGLES_4Deg = DegreesToAngleUnits(4),
  ANGLES_5Deg = DegreesToAngleUnits(5),
  ANGLES_6Deg = DegreesToAngleUnits(6),
  ANGLES_7Deg = DegreesToAngleUnits(7),
  ANGLES_8Deg = DegreesToAngleUnits(8),
  ANGLES_9Deg = DegreesToAngleUnits(9),
  ANGLES_10Deg = DegreesToAngleUnits(10),
  ANGLES_12Deg = DegreesToAngleUnits(12),
  ANGLES_15Deg = DegreesToAngleUnits(15),
  ANGLES_20Deg = DegreesToAngleUnits(20),
  ANGLES_25Deg = DegreesToAngleUnits(25),
  ANGLES_30Deg = DegreesToAngleUnits(30),
  ANGLES_35Deg = DegreesToAngleUnits(35),
  ANGLES_40Deg = DegreesToAngleUnits(40),
  ANGLES_45Deg = DegreesToAngleUnits(45),
  ANGLES_50Deg = DegreesToAngleUnits(50),
  ANGLES_60Deg = DegreesToAngleUnits(60),
  ANGLES_70Deg = DegreesToAngleUnits(70),
  ANGLES_75Deg = DegreesToAngleUnits(75),
  ANGLES_80Deg = DegreesToAngleUnits(80),
  ANGLES_85Deg = DegreesToAngleUnits(85),
  ANGLES_90Deg = DegreesToAngleUnits(90),
  ANGLES_100Deg = DegreesToAngleUnits(100),
  ANGLES_120Deg = DegreesToAngleUnits(120),
  ANGLES_135Deg = DegreesToAngleUnits(135),
  ANGLES_150Deg = DegreesToAngleUnits(150),
  ANGLES_180Deg = DegreesToAngleUnits(180),
  ANGLES_225Deg = DegreesToAngleUnits(225),
  ANGLES_270Deg = DegreesToAngleUnits(270),
  ANGLES_315Deg = DegreesToAngleUnits(315),
  ANGLES_359Deg = DegreesToAngleUnits(359),
  // The largest angle, one unit short of a full turn.
  ANGLES_FIDDLEMAX = 0xFFFF,
};

static_assert(sizeof(Angles) == 2);
static_assert(ANGLES_90Deg == 0x4000 && ANGLES_180Deg == 0x8000 && ANGLES_270Deg == 0xC000);
static_assert(ANGLES_2Deg == 364 && ANGLES_3Deg == 546 && ANGLES_4Deg == 728);

// Turns any integer into an angle, keeping its low 16 bits (angles wrap modulo 65536).
constexpr Angles ANGLES(SLong value) {
  return static_cast<Angles>(static_cast<UWord>(value));
}

// The signed reading of an angle, for pitch, roll and differences.
constexpr SWord AngleSigned(Angles a) {
  return static_cast<SWord>(static_cast<UWord>(a));
}

// Turning an angle by a number of units wraps modulo a full turn.
constexpr Angles& operator+=(Angles& a, SLong delta) {
  return a = ANGLES(a + delta);
}
constexpr Angles& operator-=(Angles& a, SLong delta) {
  return a = ANGLES(a - delta);
}
