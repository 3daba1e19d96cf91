#pragma once
// WeatherClass: the one weather object of the program. It holds the current weather blended from
// four named levels, the campaign's weather table ("Weather/Campaign.ini"), the detail settings
// ("Weather/Weather.cfg"), the sun's position from the date and the time of day, the sky light
// handed to the renderer and the sky's device objects. The clouds, the rain and the water read its
// fields and are drawn through its passes.
//
// The state is static: one object, made at start-up (Construct) and put back by ResetForTests.
// The draw thread runs FrameUpdate and the passes; the user-interface thread and the multiplayer
// session set the level (plain floats read by the next frame, as the blend is not locked).

#include "core/types.h"
#include "render/renderer.h"
#include "world/flight_model_record.h"

class CLib3D;

// One weather level (the record's fields in the file's order; all floats but the name).
struct WeatherLevel {
  static constexpr int kNameSize = 256;
  char Name[kNameSize] = {};
  float Temperature = 0.0f;  // kept; nothing reads it
  float WindSpeed = 0.0f;    // mph, drives the cloud drift
  float CloudAltitude = 0.0f;
  float CloudCover = 0.0f;  // 0..255, 0: no cumulus layer
  float CloudDensity = 0.0f;
  float CloudSliceHeight = 0.0f;
  float CirrusAltitude = 0.0f;
  float CirrusCover = 0.0f;
  float RainStrength = 0.0f;  // 1.0 draws 512 streaks
  float FogStartMult = 0.0f;  // fractions of the far distance
  float FogEndMult = 0.0f;
  float FogDensity = 0.0f;  // kept; nothing reads it
  float NimbusAltitude = 0.0f;
  float NimbusCover = 0.0f;
  float RainBoxHalfSize = 0.0f;  // only the "Inclement" record's is read
};

// A colour of three channels, 0..1.
struct WeatherColour {
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// The level indices.
enum WeatherLevelIndex : SLong {
  WEATHER_SUNNY = 0,
  WEATHER_FAIR = 1,
  WEATHER_POOR = 2,
  WEATHER_INCLEMENT = 3,
  // An unknown name in the campaign's file: blends as "Inclement".
  WEATHER_UNKNOWN = 4,
};

namespace weather_constants {
constexpr int kLevels = 4;
constexpr int kDays = 68;  // 10 July to 15 September 1940
constexpr int kPeriods = 3;
constexpr int kZones = 5;
constexpr int kTableSize = kDays * kPeriods * kZones;

// The sky.
constexpr float kSkyRadius = 31499860.0f;
constexpr float kSkyLowering = kSkyRadius / 35.0f;  // 899,996
constexpr float kEarthRadiusFeet = 20850720.0f;
constexpr float kAtmosphereTopFeet = kEarthRadiusFeet + 153120.0f;
constexpr int kSkyTextureSize = 512;
constexpr float kSkyTexelStep = 1.0f / 512.0f;
constexpr int kSkyRows = 181;     // zenith angle 0..180 degrees
constexpr int kSkyColumns = 361;  // azimuth 0..360 degrees

// The cumulus layer.
constexpr int kCumulusGridWidth = 17;
constexpr int kCumulusPatches = kCumulusGridWidth - 1;         // 16
constexpr float kCumulusExtent = 17.0f * 196608.0f;            // E 3,342,336
constexpr float kCumulusHalfExtent = kCumulusExtent * 0.5f;    // H 1,671,168
constexpr float kCumulusPatchSize = kCumulusExtent / 16.0f;    // P 208,896
constexpr float kCumulusHalfPatch = kCumulusPatchSize * 0.5f;  // 104,448
// The cirrus layer: tile T.
constexpr float kCirrusTile = 1179648.0f;
constexpr float kCirrusHalfTile = kCirrusTile * 0.5f;                    // 589,824
constexpr float kCirrusQuad = kCirrusTile * 2.0f;                        // 2,359,296
constexpr float kCirrusReach = kCirrusTile * 9.0f + kCirrusTile * 0.5f;  // 11,206,656
// The nimbus layer.
constexpr float kNimbusHalfSpan = 524288.0f * 3.5f;          // 1,835,008
constexpr float kNimbusCell = 524288.0f * 7.0f * 0.015625f;  // c 57,344
constexpr int kNimbusNoiseFrequency = 1170;                  // 67,108,864 / c
constexpr float kNimbusPuffSize = kNimbusCell * 1.1f;        // 63,078.4
constexpr float kPuffPositionStep = 0.25f;
}  // namespace weather_constants

class WeatherClass {
 public:
  // ---- The level table and the blended weather ----
  // The four levels ("Sunny", "Fair", "Poor", "Inclement"); the settings overwrite single fields
  // every frame (UpdateSkyLight).
  static WeatherLevel Levels[weather_constants::kLevels];
  // The built-in English names, kept after the table's names are translated.
  static char BuiltinNames[weather_constants::kLevels][WeatherLevel::kNameSize];
  // The current weather: WindSpeed to NimbusCover (and Temperature) blended; RainBoxHalfSize and
  // the name are not blended.
  static WeatherLevel Current;
  // (max(CloudDensity, 130) - 130) / 126 of the blend.
  static float CloudDarkness;
  // The lower of the two blended records (0..3).
  static SLong CurrentLevel;

  // ---- The campaign's zones ----
  // Level indices (0..4) by day x 15 + period x 5 + zone; 0 where the file set nothing.
  static SLong CampaignTable[weather_constants::kTableSize];
  // The selected day and period (index of its first zone in the table), -1 before any.
  static SLong ZoneSelection;
  // Zone weather on: each frame blends the level of the camera's zone.
  static bool ZoneWeather;
  static SLong CurrentZone;

  // ---- Detail settings (Weather.cfg), 0..2 ----
  static SLong SkyDetail;
  static SLong WaterDetail;
  static SLong HorizonDistance;

  // ---- Per-frame state ----
  static float CameraX, CameraY, CameraZ;  // the view point's position (world units)
  static SLong Clock;                      // instance clock of this frame (cs of the day)
  static SLong PreviousClock;
  static SLong EnvironmentMapClock;  // of the last reflection refresh
  // The sun: azimuth 0..2 pi, elevation and zenith angle (radians); the unit sun vector
  // (sin z sin a, cos z, -sin z cos a).
  static float SunAzimuth, SunElevation, SunZenith;
  static FVec3 SunVector;
  // Set once the sun has been computed from a clock (the world takes its sun from the sky).
  static bool SunComputed;
  // Sun model's place and date (radians, day of the year).
  static float Latitude, StandardMeridian, Longitude;
  static SLong DayOfYear;
  // The air mass's move during the last frame (world units, always along +z).
  static FVec3 WindDrift;
  // 0 until the first complete FrameUpdate after construction or release.
  static bool Initialised;
  // 0..4999, drawn at construction: the cloud noise's and the water noise's.
  static SLong CloudSeed, WaterSeed;

  // ---- Sky light (UpdateSkyLight) ----
  static LightDescription SunLight;
  static float Ambient, Diffuse, Specular;   // A, D, S
  static float GlowStrength, FlareStrength;  // G, F
  static WeatherColour DiscColour;
  static WeatherColour CloudAlbedo;
  static WeatherColour WaterColour;  // the ramp's colour of this frame
  static WeatherColour DayWaterColour, NightWaterColour;
  // The horizon colour of the last UpdateSkyLight (the frame's clear colour).
  static WeatherColour HorizonColour;

  // ---- Start-up, files and levels ----
  // Static construction: defaults, Weather.cfg, Campaign.ini, the two seeds.
  static void Construct();
  // 1 when the file was opened (values clamped to 0..2), 0 when not (values unchanged).
  static int ReadWeatherCfg();
  // 1 when written, 0 when the file could not be made.
  static int WriteWeatherCfg();
  // 1 when the file was opened, else 0.
  static int ReadCampaignIni();
  // The table's names replaced by the string table's translations (strings 61232..61235).
  static void InitWeatherLevelNames();
  // The current weather from a level number (fractions blend neighbouring levels); called from
  // outside it switches zone weather off.
  static void BlendWeatherLevel(float level);
  // Selects the zone levels of (day 0..67, period 0..2) and switches zone weather on; outside
  // the table the old selection stays.
  static void SetCampaignDay(int day, int period);
  // The level record of a zone (0..4) of the selected day and period ("Sunny" before any).
  static const WeatherLevel& GetZoneLevel(int zone);
  // The zone of a camera position (world units).
  static SLong ZoneAt(float x, float z);
  // The built-in English name of a level index (0..3; others "Inclement").
  static const char* BuiltinLevelName(SLong level);
  // The water colours from the settings file (0..255 each): day (dark) and night (light).
  static void WeatherSettingsHook(SLong darkR, SLong darkG, SLong darkB, SLong lightR, SLong lightG,
                                  SLong lightB);

  // ---- Per frame ----
  static void FrameUpdate();
  // The sun's azimuth, elevation and zenith from the clock (cs of the day).
  static void ComputeSunPosition(SLong clock);
  static void UpdateSkyLight();
  // The frame's clear colour, 0xRRGGBB (the horizon colour).
  static ULong SkyColour();
  // The tone-mapped colour of the clear sky in a unit direction.
  static WeatherColour SkyColour(const FVec3& direction);
  // The per-direction colour array (row: zenith angle 0..180, column: azimuth 0..360 degrees);
  // (0, 0) is straight up. Black until the sky texture is first computed.
  static WeatherColour SkyDirectionColour(int row, int column);
  // The two depth fractions of the camera's depth range (FogStartMult, FogEndMult).
  static float DepthStart();
  static float DepthEnd();
  // The cumulus layer's altitude (world units).
  static SLong CloudAltitude();
  // The current level's wind speed (mph).
  static float WindSpeedMph() { return Current.WindSpeed; }

  // ---- Device objects ----
  // Builds the water's, the rain's and the reflection's objects on the first frame.
  static void InitDeviceObjects();
  // Every device object and buffer released; the next FrameUpdate builds them again.
  static void ReleaseDeviceObjects();
  // After a device reset.
  static void ReloadDeviceObjects();

  // ---- Sky passes ----
  static void DrawSkyPass();
  static void DrawGlowPass();
  static void DrawSkyDome(float lowering);
  static void DrawSun(float lowering);
  static void DrawGlow(float lowering);

  // ---- Clouds, rain and water ----
  static void UpdateCirrus();
  static void UpdateClouds();
  static void UpdateNimbus();
  static void DrawCloudPass();
  static void DrawCirrusPass();
  static void DrawNimbusPass();
  static float CloudOpacityAt(float y, float x, float z);
  static float CloudBelowFactor(float y, float x, float z);
  static float CloudAboveFactor(float y, float x, float z);
  static void RainFrame();
  static void InitWater();
  static void UpdateWaterGrid();
  static void UpdateEnvironmentMap();
  static void DrawWaterBase();
  static void DrawWater();
  // The clouds', rain's and water's objects and state (called by ReleaseDeviceObjects), and
  // their state back to the start (called by ResetForTests).
  static void ReleaseCloudRainWaterObjects();
  static void ResetCloudRainWaterForTests();

  // ---- For the landscape and the frame drawer ----
  static SLong& HorizonDistanceSetting() { return HorizonDistance; }
  static SLong& WaterDetailSetting() { return WaterDetail; }

  // The state at program start before Construct (tests): built-in table, defaults, no files.
  static void ResetForTests();

 private:
  // The sky's tables, texture and materials back to the start (ResetForTests).
  static void ResetSkyForTests();
  // The blend itself (the zones' per-frame choice leaves zone weather on).
  static void ApplyLevel(float level);
};

// The line of sight between two world points: always clear (1).
int LineOfSightClear(SLong x1, SLong y1, SLong z1, SLong x2, SLong y2, SLong z2);
// The water colours from the settings reader: dark R, G, B (day), light R, G, B (night).
void SetWaterColours(SLong darkR, SLong darkG, SLong darkB, SLong lightR, SLong lightG,
                     SLong lightB);
