#pragma once
// The HUD's texts: the status line, the info lines' values and units, the FPS counter, the
// label alphas and skill names. The drawing of them is the overlay's (overlay_hud.cpp).

#include <string>

#include "core/types.h"

namespace hud {

// The status line's text of a kind and arg, formatted from the string table; false when the
// kind (or its arg) changes nothing. *time receives the display time in ms.
bool StatusText(SLong kind, SLong arg, std::string& out, SLong* time);

// Splits a radio line: the first line trimmed, words moved to the front of the second while the
// first is at least the screen's width wide and still holds a blank.
void SplitStatus(std::string& first, std::string& second, SLong screenWidth);
// Shortens a text to fit the screen, ending it with "...".
std::string Shorten(const std::string& text, SLong screenWidth);

// The units of the info lines.
struct Units {
  const char* shortRange;
  const char* range;
  const char* altitude;
  const char* speed;
  double rangeDivisor;  // R: cm to the range unit
  double shortDivisor;  // S: 10 x cm to the short unit
  double altDivisor;    // A
  double speedFactor;   // F: 10 cm/s to the speed unit
};
// Side 1 (RAF) or 2 (Luftwaffe) with national units; any other gives the settings' units.
Units UnitsFor(SLong side, bool nationalUnits);

// The info line texts. Mode 1: altitude, heading, speed, thrust, ammunition.
std::string AltitudeText(SLong altitudeFeet, const Units& u);
std::string SpeedText(SLong speed, const Units& u);
// Mode 2's range part; range in cm.
std::string RangeText(SLong range, const Units& u);
std::string BearingText(SLong bearing);
std::string RelAltText(SLong relalt, const Units& u);

// The FPS counter's line.
std::string FpsText(double fps, double minimum, double maximum, double average);

// A label's alpha at a distance d from the viewer (FADING_LABELS).
SLong LabelAlpha(SLong d, SLong fullSetting, SLong halfSetting, SLong zeroSetting);
// The name of a skill byte.
const char* SkillName(SLong skill);

}  // namespace hud
