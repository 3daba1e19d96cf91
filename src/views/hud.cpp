/*
 * Turns flight values and message numbers into the short texts of the head-up display, and keeps
 * no state of its own between calls. StatusText picks a message by kind, while SplitStatus and
 * Shorten fit texts to the screen by the width OverLay measures. The info line functions take a
 * Units, normally from UnitsFor, which holds both the divisors and the suffixes; passing the same
 * one throughout keeps the numbers and their units in step. LabelAlpha and SkillName map a number
 * to a fade level and a name.
 */
#include "views/hud.h"

#include <algorithm>
#include <cstddef>

#include "core/string_table.h"
#include "views/overlay.h"
#include "views/overlay_format.h"
#include "views/overlay_state.h"

namespace hud {
namespace {

using overlay_format::Format;
using string_table::TextOrEmpty;

// Kinds whose args 1.. pick a text from a row of string numbers.
struct ArgRow {
  SLong kind;
  SLong first;  // the lowest arg
  SLong ids[7];
  // The ids in use; the places after them are zero and must not be looked up.
  SLong count;
};
constexpr ArgRow kArgRows[] = {
    {7, 1, {4133, 4131, 4132, 4134, 4135, 4136, 4149}, 7},
    {9, 1, {4147, 4148}, 2},
    {10, 1, {4156, 4154}, 2},
    {11, 1, {4159, 4160}, 2},
    {12, 1, {4163, 4164}, 2},
    {13, 1, {4165, 4166, 4167}, 3},
    {14, 1, {4157, 4158}, 2},
    {15, 1, {4161, 4162}, 2},
    {16, 1, {4212, 4213, 4239, 4240, 4241}, 5},
    {18, 0, {4224, 4225}, 2},
};

// Indexed directly by the arg, 0 to 9, so the order of the texts matters.
constexpr const char* kAiMessages[10] = {"A: Bailing out",
                                         "A: Pilot died",
                                         "A: Carrying on",
                                         "A: Jettisoned bombs, going home",
                                         "A: Going home",
                                         "B: Bailing out",
                                         "B: Spiral/Glide to Ground",
                                         "B: Going home (either 'still' or 'now really !')",
                                         "Reargunner died",
                                         "Fighter bailout"};

constexpr SLong kStatusTime = 5000;

}  // namespace

// The time is written even when the result is false, but out is changed only on success. Kinds
// without a case of their own are looked up in kArgRows.
bool StatusText(SLong kind, SLong arg, std::string& out, SLong* time) {
  *time = kStatusTime;
  switch (kind) {
    case 1:
      out = Format("%s X4", {TextOrEmpty(25021)});
      *time = 32767;
      return true;
    case 3:
      out = Format("%s %d", {TextOrEmpty(1529), arg});
      return true;
    case 4:
      out = TextOrEmpty(1533);
      return true;
    case 5:
      out = TextOrEmpty(1534);
      return true;
    case 6:
      out = TextOrEmpty(1522);
      return true;
    case 8:
      if (arg < 0 || arg > 9) return false;
      out = kAiMessages[arg];
      *time = 1280;
      return true;
    default:
      break;
  }
  for (const ArgRow& row : kArgRows) {
    if (row.kind != kind) continue;
    // For kind 7, whose first arg is 1, arg 3 gives index 2 and text 4132. An arg outside the row
    // ends the search.
    const SLong i = arg - row.first;
    if (i < 0 || i >= row.count) return false;
    out = TextOrEmpty(row.ids[i]);
    return true;
  }
  return false;
}

void SplitStatus(std::string& first, std::string& second, SLong screenWidth) {
  using overlay_format::Trim;
  first = Trim(first);
  while (OverLay::TextWidth(first.c_str()) >= screenWidth) {
    const size_t blank = first.rfind(' ');
    if (blank == std::string::npos) break;
    // The cut keeps its leading blank, so words moved one at a time stay apart: " left" becomes "
    // break left". Text already in second follows directly behind them.
    second = first.substr(blank) + second;
    first = Trim(first.substr(0, blank));
  }
  const size_t lead = second.find_first_not_of(' ');
  second = lead == std::string::npos ? std::string() : second.substr(lead);
}

// Drops characters from the end, and blanks before the dots, until the text is narrower than the
// screen. If nothing is left, the result is "..." whatever its width.
std::string Shorten(const std::string& text, SLong screenWidth) {
  if (OverLay::TextWidth(text.c_str()) < screenWidth) return text;
  std::string body = text;
  std::string out = body;
  while (!body.empty() && OverLay::TextWidth(out.c_str()) >= screenWidth) {
    body.pop_back();
    while (!body.empty() && body.back() == ' ') body.pop_back();
    out = body + "...";
  }
  return out;
}

Units UnitsFor(SLong side, bool nationalUnits) {
  if (nationalUnits && side == 2) return Units{"m", "km", "m", "km/h", 100000, 1000, 1000, 0.36};
  // The RAF's, which the game settings' units default to as well.
  return Units{"ft", "Nm", "ft", "MPH", 185300, 305, 305, 0.223694};
}

std::string AltitudeText(SLong altitudeFeet, const Units& u) {
  // Feet pass unchanged with a divisor of 305; with 1000 they become metres, so 10000 ft shows as
  // 3050. The fraction is cut off.
  const auto shown = static_cast<SLong>(static_cast<double>(altitudeFeet) * 305.0 / u.altDivisor);
  return Format("%s %5d%s", {overlay_state::HudLabel(715), shown, u.altitude});
}

std::string SpeedText(SLong speed, const Units& u) {
  const auto shown = static_cast<SLong>(static_cast<double>(speed) * u.speedFactor);
  return Format("%s %3d%s", {overlay_state::HudLabel(714), shown, u.speed});
}

// In nautical miles, 370600 cm shows as 2.0. Exactly 185300 cm is not above one unit, so it falls
// through to feet: 1853000 / 305 = 6075.
std::string RangeText(SLong range, const Units& u) {
  const double q = static_cast<double>(range) / u.rangeDivisor;
  // 100 units and above in whole units (not the short unit).
  if (q >= 100.0)
    return Format("%s: %d%s", {overlay_state::HudLabel(720), static_cast<SLong>(q), u.range});
  if (q > 1.0) return Format("%s: %.1f%s", {overlay_state::HudLabel(720), q, u.range});
  const auto shortRange = static_cast<SLong>(static_cast<double>(range) * 10.0 / u.shortDivisor);
  return Format("%s: %d%s", {overlay_state::HudLabel(720), shortRange, u.shortRange});
}

std::string BearingText(SLong bearing) {
  // A full turn is 65536. The mask wraps negative bearings first: -16384 becomes 49152, which
  // shows as 270.
  return Format("%s: %03d", {overlay_state::HudLabel(721), ((bearing & 0xFFFF) * 360) >> 16});
}

std::string RelAltText(SLong relalt, const Units& u) {
  const auto shown = static_cast<SLong>(static_cast<double>(relalt) * 10.0 / u.altDivisor);
  return Format("%s: %d%s", {overlay_state::HudLabel(722), shown, u.altitude});
}

std::string FpsText(double fps, double minimum, double maximum, double average) {
  return Format("FPS: %3.0f MIN: %3.0f MAX: %3.0f AVG: %-5.2f", {fps, minimum, maximum, average});
}

// The settings are scaled by 100 to match d and must not decrease from full to zero. With 1000,
// 2000 and 4000, a d of 150000 gives 192, 300000 gives 63, and anything beyond 400000 gives 0.
SLong LabelAlpha(SLong d, SLong fullSetting, SLong halfSetting, SLong zeroSetting) {
  const long long f = static_cast<long long>(fullSetting) * 100;
  const long long h = static_cast<long long>(halfSetting) * 100;
  const long long z = static_cast<long long>(zeroSetting) * 100;
  if (d > z) return 0;
  if (d > h) return z == h ? 127 : static_cast<SLong>(127 * (z - d) / (z - h));
  if (d > f)
    return h == f ? 255
                  : static_cast<SLong>(std::min<long long>(255, 128 + 128 * (h - d) / (h - f)));
  return 255;
}

const char* SkillName(SLong skill) {
  static constexpr struct {
    SLong at;
    const char* name;
  } kNames[] = {{255, "HERO2"},   {240, "HERO1"},    {225, "HERO"},     {210, "ACE2"},
                {195, "ACE1"},    {180, "ACE"},      {165, "VETERAN2"}, {150, "VETERAN1"},
                {135, "VETERAN"}, {120, "REGULAR2"}, {105, "REGULAR1"}, {90, "REGULAR"},
                {75, "POOR2"},    {60, "POOR1"},     {45, "POOR"},      {30, "NOVICE2"},
                {15, "NOVICE1"}};
  // The first threshold reached wins, so the table must stay in descending order: 200 passes over
  // 210 and gives "ACE1".
  for (const auto& n : kNames) {
    if (skill >= n.at) return n.name;
  }
  return "NOVICE";
}

}  // namespace hud
