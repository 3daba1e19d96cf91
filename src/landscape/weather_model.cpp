/*
 * Keeps the state of the one weather and advances it once a frame. Four level records are the raw
 * material: ApplyLevel mixes two neighbours into Current, which the sky, cloud, rain and water
 * code reads. Construct must come first, as it resets everything before it reads the settings and
 * the campaign table. After that FrameUpdate picks the zone's level, takes position and clock from
 * the view, places the sun, works out the wind's drift and then updates the layers, so each step
 * can rely on the values set before it. All of it is static and shared, so a new field also needs
 * its line in ResetForTests.
 */
#include "landscape/weather_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "core/crt_random.h"
#include "core/string_table.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/weather_files.h"
#include "world/views_hooks.h"

using namespace weather_constants;

namespace weather_model {

constexpr float kPi = 3.14159265358979f;
constexpr double kPiD = 3.14159265358979323846;

// The built-in levels in index order.
WeatherLevel BuiltinLevel(int i) {
  // Name, Temperature, WindSpeed, CloudAltitude, CloudCover, CloudDensity, CloudSliceHeight,
  // CirrusAltitude, CirrusCover, RainStrength, FogStartMult, FogEndMult, FogDensity,
  // NimbusAltitude, NimbusCover.
  static constexpr float kTable[kLevels][14] = {
      {25, 1, 609600, 0, 0, 3048, 1097280, 0, 0, 0.00002f, 0.9f, 0, 0, 0},
      {33, 5, 609600, 140, 160, 3048, 1097280, 1, 0, 0.00002f, 0.9f, 0, 0, 0},
      {20, 10, 609600, 160, 160, 3048, 1097280, 1, 0, 0.00002f, 0.9f, 0, 152400, 170},
      {16, 10, 487680, 220, 254, 3048, 1097280, 1, 1, 0.00002f, 0.4f, 1, 152400, 200},
  };
  static constexpr const char* kNames[kLevels] = {"Sunny", "Fair", "Poor", "Inclement"};
  WeatherLevel l;
  std::snprintf(l.Name, sizeof l.Name, "%s", kNames[i]);
  // The columns follow the order listed above, starting at Temperature since the name is kept
  // apart. A column added in the middle shifts every index below.
  const float* t = kTable[i];
  l.Temperature = t[0];
  l.WindSpeed = t[1];
  l.CloudAltitude = t[2];
  l.CloudCover = t[3];
  l.CloudDensity = t[4];
  l.CloudSliceHeight = t[5];
  l.CirrusAltitude = t[6];
  l.CirrusCover = t[7];
  l.RainStrength = t[8];
  l.FogStartMult = t[9];
  l.FogEndMult = t[10];
  l.FogDensity = t[11];
  l.NimbusAltitude = t[12];
  l.NimbusCover = t[13];
  // The first three records hold small integers' bit patterns there; only the last is read.
  if (i == WEATHER_INCLEMENT) {
    l.RainBoxHalfSize = 2000.0f;
  } else {
    // Gives the bit patterns 1, 2 and 3, which read as floats are denormals next to zero (1 is
    // about 1.4e-45). memcpy stores the bits without converting the number.
    const uint32_t bits = static_cast<uint32_t>(i + 1);
    std::memcpy(&l.RainBoxHalfSize, &bits, sizeof bits);
  }
  return l;
}

// Copies a level name (at most 255 characters and the terminator).
void CopyName(char (&to)[WeatherLevel::kNameSize], const char* from) {
  // Looks no further than the last usable place, so a longer name is cut and the terminator still
  // fits.
  const size_t n = strnlen(from, WeatherLevel::kNameSize - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Maps density to darkness, with 0 for anything up to 130. A density of 160 gives 30 / 126, about
// 0.24, and the Inclement level's 254 gives 124 / 126, about 0.98.
float CloudDarknessOf(float density) {
  return (std::max(density, 130.0f) - 130.0f) / 126.0f;
}

}  // namespace weather_model

// ---- The one object's state ----
WeatherLevel WeatherClass::Levels[kLevels] = {
    weather_model::BuiltinLevel(0), weather_model::BuiltinLevel(1), weather_model::BuiltinLevel(2),
    weather_model::BuiltinLevel(3)};
// The English names, kept apart from Levels[].Name because that one may be translated. The
// campaign file and the water use these.
char WeatherClass::BuiltinNames[kLevels][WeatherLevel::kNameSize] = {"Sunny", "Fair", "Poor",
                                                                     "Inclement"};
WeatherLevel WeatherClass::Current = weather_model::BuiltinLevel(0);
float WeatherClass::CloudDarkness = 0.0f;
SLong WeatherClass::CurrentLevel = 0;
SLong WeatherClass::CampaignTable[kTableSize] = {};
// The index in CampaignTable of the chosen day and period's first zone, or -1 before a day has
// been set.
SLong WeatherClass::ZoneSelection = -1;
bool WeatherClass::ZoneWeather = false;
SLong WeatherClass::CurrentZone = 0;
SLong WeatherClass::SkyDetail = 2;
SLong WeatherClass::WaterDetail = 2;
SLong WeatherClass::HorizonDistance = 1;
float WeatherClass::CameraX = 0.0f;
float WeatherClass::CameraY = 0.0f;
float WeatherClass::CameraZ = 0.0f;
// Time of day in centiseconds, so an hour is 360000.
SLong WeatherClass::Clock = 0;
SLong WeatherClass::PreviousClock = 0;
SLong WeatherClass::EnvironmentMapClock = 0;
float WeatherClass::SunAzimuth = 0.0f;
float WeatherClass::SunElevation = 0.0f;
float WeatherClass::SunZenith = 0.0f;
FVec3 WeatherClass::SunVector{0.0f, 1.0f, 0.0f};
bool WeatherClass::SunComputed = false;
// In radians, like the longitudes below: 51 degrees north.
float WeatherClass::Latitude = 51.0f * 3.14159265358979f / 180.0f;
float WeatherClass::StandardMeridian = 0.0f;
float WeatherClass::Longitude = 0.0f;
// Counted from 1 for 1 January, so 192 is 11 July in a common year.
SLong WeatherClass::DayOfYear = 192;
FVec3 WeatherClass::WindDrift;
// Becomes true at the end of the first FrameUpdate; until then the device objects are set up, the
// drift is zero and the reflection is refreshed.
bool WeatherClass::Initialised = false;
SLong WeatherClass::CloudSeed = 0;
SLong WeatherClass::WaterSeed = 0;
LightDescription WeatherClass::SunLight;
float WeatherClass::Ambient = 0.4f;
float WeatherClass::Diffuse = 0.6f;
float WeatherClass::Specular = 0.4f;
float WeatherClass::GlowStrength = 0.0f;
float WeatherClass::FlareStrength = 0.0f;
WeatherColour WeatherClass::DiscColour{1.0f, 1.0f, 1.0f};
WeatherColour WeatherClass::CloudAlbedo{1.0f, 1.0f, 1.0f};
WeatherColour WeatherClass::WaterColour{55.0f / 255.0f, 55.0f / 255.0f, 55.0f / 255.0f};
WeatherColour WeatherClass::DayWaterColour{55.0f / 255.0f, 55.0f / 255.0f, 55.0f / 255.0f};
WeatherColour WeatherClass::NightWaterColour;
WeatherColour WeatherClass::HorizonColour;

// Returns every static to its starting value. Construct uses it as well, so it is part of normal
// start-up.
void WeatherClass::ResetForTests() {
  for (int i = 0; i < kLevels; ++i) {
    Levels[i] = weather_model::BuiltinLevel(i);
    // Taken from the record just rebuilt, so both copies of the name are English again after a
    // translation.
    weather_model::CopyName(BuiltinNames[i], Levels[i].Name);
  }
  Current = Levels[WEATHER_SUNNY];
  CloudDarkness = weather_model::CloudDarknessOf(Current.CloudDensity);
  CurrentLevel = 0;
  std::fill(std::begin(CampaignTable), std::end(CampaignTable), SLong{0});
  ZoneSelection = -1;
  ZoneWeather = false;
  CurrentZone = 0;
  SkyDetail = 2;
  WaterDetail = 2;
  HorizonDistance = 1;
  CameraX = CameraY = CameraZ = 0.0f;
  Clock = PreviousClock = EnvironmentMapClock = 0;
  SunAzimuth = SunElevation = SunZenith = 0.0f;
  SunVector = FVec3{0.0f, 1.0f, 0.0f};
  SunComputed = false;
  Latitude = 51.0f * weather_model::kPi / 180.0f;
  StandardMeridian = 0.0f;
  Longitude = 0.0f;
  DayOfYear = 192;
  WindDrift = FVec3{};
  Initialised = false;
  CloudSeed = WaterSeed = 0;
  SunLight = LightDescription{};
  Ambient = 0.4f;
  Diffuse = 0.6f;
  Specular = 0.4f;
  GlowStrength = FlareStrength = 0.0f;
  DiscColour = WeatherColour{1.0f, 1.0f, 1.0f};
  CloudAlbedo = WeatherColour{1.0f, 1.0f, 1.0f};
  DayWaterColour = WeatherColour{55.0f / 255.0f, 55.0f / 255.0f, 55.0f / 255.0f};
  NightWaterColour = WeatherColour{};
  WaterColour = DayWaterColour;
  HorizonColour = WeatherColour{};
  ResetSkyForTests();
  ResetCloudRainWaterForTests();
}

// The reset comes first, or it would wipe what the two files set. It also fills BuiltinNames,
// which ReadCampaignIni matches against. A file that does not open leaves the defaults standing.
void WeatherClass::Construct() {
  ResetForTests();
  ReadWeatherCfg();
  ReadCampaignIni();
  core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
  // Taking the remainder keeps both seeds below 5000. The generator is seeded from the time, so
  // they vary from run to run.
  CloudSeed = core::CrtRand() % 5000;
  WaterSeed = core::CrtRand() % 5000;
}

void WeatherClass::InitWeatherLevelNames() {
  for (int i = 0; i < kLevels; ++i) {
    // The English name goes in first and stays if the string table has no entry. The levels use
    // the consecutive ids 61232 to 61235.
    weather_model::CopyName(BuiltinNames[i], Levels[i].Name);
    std::string text;
    if (string_table::Lookup(61232 + i, text))
      weather_model::CopyName(Levels[i].Name, text.c_str());
  }
}

// An index outside 0..3 gives "Inclement", in keeping with 4 standing for an unknown name.
const char* WeatherClass::BuiltinLevelName(SLong level) {
  if (level < 0 || level >= kLevels) level = WEATHER_INCLEMENT;
  return BuiltinNames[level];
}

void WeatherClass::BlendWeatherLevel(float level) {
  // A level chosen by the front end or the multiplayer host holds: the zones no longer replace
  // it every frame (a quick mission after a campaign day keeps its own weather).
  ZoneWeather = false;
  ApplyLevel(level);
}

// Mixes the level below and the level above by the fraction. Level 1.5 takes Fair and Poor half
// and half, so the temperature is 33 + (20 - 33) * 0.5 = 26.5. ZoneWeather is left alone, which is
// why FrameUpdate calls this and not BlendWeatherLevel.
void WeatherClass::ApplyLevel(float level) {
  if (!(level >= 0.0f)) level = 0.0f;  // NaN and negatives: the first level
  // Limiting to 4 before the conversion keeps a large value from overflowing the integer. Level 4
  // gives b = 3.
  const SLong b = std::min(static_cast<SLong>(std::floor(std::min(level, 4.0f))), SLong{3});
  CurrentLevel = b;
  // At the top both records are the same one, so the fraction has no effect: level 4 gives f = 1
  // and still plain Inclement.
  const SLong e = std::min(b + 1, SLong{3});
  const float f = level - static_cast<float>(b);
  const WeatherLevel& lo = Levels[b];
  const WeatherLevel& hi = Levels[e];
  auto mix = [f](float a, float c) { return a + (c - a) * f; };
  Current.Temperature = mix(lo.Temperature, hi.Temperature);
  Current.WindSpeed = mix(lo.WindSpeed, hi.WindSpeed);
  Current.CloudAltitude = mix(lo.CloudAltitude, hi.CloudAltitude);
  Current.CloudCover = mix(lo.CloudCover, hi.CloudCover);
  Current.CloudDensity = mix(lo.CloudDensity, hi.CloudDensity);
  Current.CloudSliceHeight = mix(lo.CloudSliceHeight, hi.CloudSliceHeight);
  Current.CirrusAltitude = mix(lo.CirrusAltitude, hi.CirrusAltitude);
  Current.CirrusCover = mix(lo.CirrusCover, hi.CirrusCover);
  Current.RainStrength = mix(lo.RainStrength, hi.RainStrength);
  Current.FogStartMult = mix(lo.FogStartMult, hi.FogStartMult);
  Current.FogEndMult = mix(lo.FogEndMult, hi.FogEndMult);
  Current.FogDensity = mix(lo.FogDensity, hi.FogDensity);
  Current.NimbusAltitude = mix(lo.NimbusAltitude, hi.NimbusAltitude);
  Current.NimbusCover = mix(lo.NimbusCover, hi.NimbusCover);
  // Copied and not mixed, because the last record is the only one with a real size.
  Current.RainBoxHalfSize = Levels[WEATHER_INCLEMENT].RainBoxHalfSize;
  CloudDarkness = weather_model::CloudDarknessOf(Current.CloudDensity);
}

// Sorts a position into five zones on a grid of 131072 units. The order of the tests matters: the
// first takes everything below 161 in z or from 314 in x, and the later ones divide what is left.
// Grid position (200, 200) passes the first test and falls in zone 1.
SLong WeatherClass::ZoneAt(float x, float z) {
  const float cx = x / 131072.0f;
  const float cz = z / 131072.0f;
  if (cz < 161.0f || cx >= 314.0f) return 4;
  if (cz < 318.0f) return cx < 158.0f ? 0 : 1;
  if (cz < 438.0f) return 2;
  return 3;
}

void WeatherClass::SetCampaignDay(int day, int period) {
  // Outside the table the old selection stays (and zone weather is not switched on by it).
  if (day < 0 || day >= kDays || period < 0 || period >= kPeriods) return;
  // Five zones to a period and three periods to a day: day 2, period 1 gives 2 * 15 + 5 = 35, and
  // its zones are entries 35 to 39.
  ZoneSelection = static_cast<SLong>(day) * kPeriods * kZones + static_cast<SLong>(period) * kZones;
  // Takes effect at the next FrameUpdate and holds until BlendWeatherLevel switches it off.
  ZoneWeather = true;
}

// Answers Sunny before a campaign day has been chosen or for a zone outside 0..4. It only looks up
// the record; Current does not change.
const WeatherLevel& WeatherClass::GetZoneLevel(int zone) {
  if (ZoneSelection < 0 || zone < 0 || zone >= kZones) return Levels[WEATHER_SUNNY];
  const SLong level = CampaignTable[ZoneSelection + zone];
  // Index 4 (an unknown name) stands for "Inclement".
  return Levels[std::clamp(level, SLong{0}, SLong{WEATHER_INCLEMENT})];
}

// Turns 0..255 components into 0..1 without clamping. The first three become the day colour and
// the last three the night colour; WaterColour itself is not changed here.
void WeatherClass::WeatherSettingsHook(SLong darkR, SLong darkG, SLong darkB, SLong lightR,
                                       SLong lightG, SLong lightB) {
  auto unit = [](SLong v) { return static_cast<float>(v) / 255.0f; };
  DayWaterColour = WeatherColour{unit(darkR), unit(darkG), unit(darkB)};
  NightWaterColour = WeatherColour{unit(lightR), unit(lightG), unit(lightB)};
}

void SetWaterColours(SLong darkR, SLong darkG, SLong darkB, SLong lightR, SLong lightG,
                     SLong lightB) {
  WeatherClass::WeatherSettingsHook(darkR, darkG, darkB, lightR, lightG, lightB);
}

int LineOfSightClear(SLong, SLong, SLong, SLong, SLong, SLong) {
  return 1;
}

void WeatherClass::ComputeSunPosition(SLong clock) {
  const double J = static_cast<double>(DayOfYear);
  const double l = static_cast<double>(Latitude);
  // The clock is held between 4:00 and 20:00 (1440000 and 7200000 centiseconds) and turned into
  // hours, so the sun stands still outside those times.
  const double ts =
      static_cast<double>(std::clamp(clock, SLong{1440000}, SLong{7200000})) / 100.0 / 3600.0;
  // Solar time in hours: two sine terms for the season's drift of the sun against the clock, then
  // the longitude's offset from the meridian, where pi radians count as 12 hours.
  const double t = ts + 0.17 * std::sin(4.0 * weather_model::kPiD * (J - 80.0) / 373.0) -
                   0.129 * std::sin(2.0 * weather_model::kPiD * (J - 8.0) / 355.0) +
                   12.0 * static_cast<double>(Longitude - StandardMeridian) / weather_model::kPiD;
  // The sun's declination in radians, at most 0.4093 (about 23.45 degrees) either way.
  const double d = 0.4093 * std::sin(2.0 * weather_model::kPiD * (J - 81.0) / 368.0);
  // The hour angle counts from midnight, so it is pi at solar noon. The cosine is then -1 and the
  // elevation at its highest, about 61 degrees for the default latitude and day.
  const double w = t * weather_model::kPiD / 12.0;
  const double elevation =
      std::asin(std::sin(l) * std::sin(d) - std::cos(l) * std::cos(d) * std::cos(w));
  double azimuth =
      -std::atan2(-std::cos(d) * std::sin(w),
                  -(std::cos(l) * std::sin(d) + std::sin(l) * std::cos(d) * std::cos(w)));
  // atan2 gives -pi..pi, and these two lines bring the azimuth into 0..2 pi. It is 0 at solar noon
  // for the default latitude, rises going back into the morning, and afternoon values come out
  // negative and wrap.
  if (azimuth < 0.0) azimuth += 2.0 * weather_model::kPiD;
  if (azimuth >= 2.0 * weather_model::kPiD) azimuth -= 2.0 * weather_model::kPiD;
  SunElevation = static_cast<float>(elevation);
  SunZenith = static_cast<float>(weather_model::kPiD / 2.0 - elevation);
  SunAzimuth = static_cast<float>(azimuth);
  const float z = SunZenith;
  const float a = SunAzimuth;
  // A unit vector towards the sun with y up. At noon it leans to -z, and in the morning to +x.
  SunVector = FVec3{std::sin(z) * std::sin(a), std::cos(z), -std::sin(z) * std::cos(a)};
  SunComputed = true;
}

float WeatherClass::DepthStart() {
  return Current.FogStartMult;
}
float WeatherClass::DepthEnd() {
  return Current.FogEndMult;
}
SLong WeatherClass::CloudAltitude() {
  return static_cast<SLong>(Current.CloudAltitude);
}

int WeatherClass::ReadWeatherCfg() {
  std::string text;
  if (!weather_files::ReadTextFile(weather_files::kWeatherCfgPath, text)) return 0;
  // Starts from the present settings, so a key that the file lacks keeps its value.
  weather_files::DetailSettings s{WaterDetail, SkyDetail, HorizonDistance};
  weather_files::ParseWeatherCfg(text, s);
  WaterDetail = s.waterDetail;
  SkyDetail = s.skyDetail;
  HorizonDistance = s.horizonDistance;
  return 1;
}

int WeatherClass::WriteWeatherCfg() {
  const weather_files::DetailSettings s{WaterDetail, SkyDetail, HorizonDistance};
  return weather_files::WriteTextFile(weather_files::kWeatherCfgPath,
                                      weather_files::FormatWeatherCfg(s))
             ? 1
             : 0;
}

int WeatherClass::ReadCampaignIni() {
  std::string text;
  if (!weather_files::ReadTextFile(weather_files::kCampaignIniPath, text)) return 0;
  // Matched against the built-in English names, whatever the translations say later.
  const char* const names[kLevels] = {BuiltinNames[0], BuiltinNames[1], BuiltinNames[2],
                                      BuiltinNames[3]};
  // Entries that the file does not name keep what the table held, which after the reset is 0,
  // Sunny.
  weather_files::ParseCampaignIni(text, names, CampaignTable);
  return 1;
}

void WeatherClass::FrameUpdate() {
  ViewPoint* view = Draw_3d.view;
  // Without a view nothing advances, and Initialised stays as it was.
  if (view == nullptr) return;
  // The zone of where the camera was last frame.
  if (ZoneWeather) {
    CurrentZone = ZoneAt(CameraX, CameraZ);
    // ZoneSelection is a valid index here because SetCampaignDay sets it together with
    // ZoneWeather. An unknown name's 4 comes out of ApplyLevel as Inclement.
    ApplyLevel(static_cast<float>(CampaignTable[ZoneSelection + CurrentZone]));
  }
  CameraX = static_cast<float>(view->viewer.World.X);
  CameraY = static_cast<float>(view->viewer.World.Y);
  CameraZ = static_cast<float>(view->viewer.World.Z);
  Clock = GetViewsHooks().instanceClock(view);
  // Must come before the layers are updated, since they read SunVector.
  ComputeSunPosition(Clock);
  if (!Initialised) {
    // Placed after the level and the clock are known, as InitWater passes both on.
    InitDeviceObjects();
    // A session's first frame has no frame before it for the air to have moved in.
    WindDrift = FVec3{};
  } else {
    // The air mass moves along +z at the wind speed (mph to world units a centisecond). A clock
    // that went back (midnight, a replay moved back) moves it not at all rather than a day back.
    const SLong elapsed = std::max(Clock - PreviousClock, SLong{0});
    // An hour has 360000 centiseconds. With 100 elapsed and a wind speed of 10 the drift is 100 /
    // 360000 * 10 * 5280, about 14.7 along z.
    WindDrift =
        FVec3{0.0f, 0.0f, static_cast<float>(elapsed) / 360000.0f * Current.WindSpeed * 5280.0f};
  }
  // Stored after the drift has used the old value; any earlier and the elapsed time would be 0.
  PreviousClock = Clock;
  UpdateSkyLight();
  UpdateCirrus();
  UpdateClouds();
  UpdateNimbus();
  UpdateWaterGrid();
  // A clock behind the last refresh refreshes too, or the reflection would wait until the
  // clock caught up with it again.
  if (!Initialised || Clock - EnvironmentMapClock > 1000 || Clock < EnvironmentMapClock) {
    // Past the first frame this is reached once the clock is more than 1000 centiseconds (ten
    // seconds) beyond the last refresh. The map is drawn after the cloud updates because it shows
    // those layers.
    EnvironmentMapClock = Clock;
    UpdateEnvironmentMap();
  }
  // Set last, because UpdateClouds and the reflection test above still need to see that this is
  // the first frame.
  Initialised = true;
}

void WeatherClass::InitDeviceObjects() {
  InitWater();
}
