#pragma once
// TLX_Values: the one record holding the value of every setting of "tlx.txt", read directly
// by code in every subsystem. The registered settings are listed in tlx_keys.def; the fields
// below them are handled by the settings file reader itself.

#include <string>

#include "core/angles.h"
#include "core/types.h"

constexpr int kMaxAddFiles = 512;

// A list of add-on file numbers (ADD_BIN, ADD_X8): those beyond mainCount came from an
// additional file read when a 3D view started.
struct AddFileList {
  ULong numbers[kMaxAddFiles] = {};
  int count = 0;
  int mainCount = 0;
};

struct TLXValues {
#define TLX_BOOL(field, key, def, comment) bool field = def;
#define TLX_ANGLE(field, key, def, comment) Angles field = static_cast<Angles>(def);
#define TLX_HEX(field, key, def, comment) ULong field = def;
#define TLX_INT(field, key, def, comment) SLong field = def;
#define TLX_FLOAT(field, key, def, comment) float field = def;
#include "core/tlx_keys.def"
#undef TLX_BOOL
#undef TLX_ANGLE
#undef TLX_HEX
#undef TLX_INT
#undef TLX_FLOAT

  // Settings that the reader handles itself.
  float CPTVIEWPOINTTRAVELRATE = 20.0f;
  SLong KAV_DITHER_LOOK_UP[32] = {0, 0, 0, 0, 0,  1,  1, 1, 1, 1, 2, 2, 2, 2, 0, 5,
                                  2, 0, 2, 0, -1, -1, 1, 3, 3, 3, 3, 3, 4, 5, 3, 2};
  SLong DITHER_FACTOR = 1;
  SLong DitherLevelLow = 5;  // the two levels that DITHER_FACTOR gives
  SLong DitherLevelHigh = 6;
  float NEAR_CLIP_COCKPIT = 8.0f;
  AddFileList ADD_BIN;
  AddFileList ADD_X8;
  SLong ZqLandScapeTextures = 1;
  SLong KAV_SCREENSHOT_MODE = 0;
  std::string SHADER2TWEAK;
  std::string Single_Character_Label_Enemy;
  std::string Single_Character_Label_Friendly;
  float TEMP_AGTL_SN[4] = {};
  float TEMP_AG_SN[32][4] = {};
  SLong TRACKIR_Z_AXIS_MODE = 1;
  // The loopback port the head tracker's program sends its poses to (opentrack's default).
  SLong TRACKIR_UDP_PORT = 4242;
  float EYE_X_POS = 0.0f;
  float EYE_Y_POS = 0.0f;
  float EYE_Z_POS = 0.0f;
  float EYE_Z_POS_109 = -6000.0f;
  float EYE_Z_POS_110 = -11000.0f;
  float EYE_Z_POS_87 = -6000.0f;
  float EYE_Z_POS_HURRICANE = -7000.0f;
  float EYE_Z_POS_SPITFIRE = 8000.0f;
  float JQ_DIAMOND_MULT = 1.0f;
  float KAV_DITHER_ALPHA = -1.0f;
  SLong BULLET_LIFESPAN = 500;  // centiseconds
  bool TLX_OUT_CACHING = true;
  bool TRACKIR = false;
  bool NO_OUTSIDE_TRACKIR = false;
  bool PADLOCK_OVERRIDES_TRACKIR = false;
  bool ENABLE_AUTO_GEN = false;
  bool ENEMY_POSITION_INDICATOR = false;
  bool EXPERIMENTAL_DISALLOW_DYNAMIC_RENDERER = false;
  SLong WATER_COLOUR_DARK_R = 55;
  SLong WATER_COLOUR_DARK_G = 55;
  SLong WATER_COLOUR_DARK_B = 55;
  SLong WATER_COLOUR_LIGHT_R = 0;
  SLong WATER_COLOUR_LIGHT_G = 0;
  SLong WATER_COLOUR_LIGHT_B = 0;
  bool ENABLE_AUTO_TEXTURE_RES = true;
  bool USE_PCX_OR_DDS = true;
  bool ENABLE_TOWN_AND_FOREST_RAISES = false;
  bool FORCE_WINDOWED_MODE = false;
  SLong SMOOTHEN_FRAMERATE_MODE = 0;    // 0 NONE, 1 LIMITED, 2 SMOOTHEN, 3 LIMIT_AND_SMOOTHEN
  SLong GAUGES_2D_IN_PADLOCK_MODE = 0;  // key "2DGAUGES_IN_PADLOCK_MODE"
  SLong MULTI_SKIN_MODE = 1;            // 0 DISABLE, 1 ENABLE, 2 FX_FILES_ONLY, 3 MS_FILES_ONLY
  SLong SPC_Skill_RAF = 6;  // 0 HERO, 1 ACE, 2 REGULAR, 3 VETERAN, 4 POOR, 5 NOVICE, 6 NONE
  SLong SPC_Skill_LUF = 6;
  bool USE_DUMMY_IF_TEXTURE_MISSES = true;
  bool NO_FRIENDLY_COLLISIONS = true;
  bool DRAW_PADLOCK_CENTER_BOX = true;
  bool WINAMP_FADES_OUT = true;
  bool SELECT_QS_SQUADRONS = true;
  bool JQ_INVERT_VIEW_PITCH = false;
  bool JQ_DEBUG_MAP = false;
  bool JQ_NO_KEL_SIGHT = false;
  bool JQ_COLORED_DIAMOND = false;
  bool NEW_RADIO_VOICES = false;
  bool GAME_PAUSE = false;
  SLong IN_CLOUD_EFFECT_POLY_COUNT = 50;
  float IN_CLOUD_EFFECT_POLY_SIZE = 100.0f;
  float IN_CLOUD_EFFECT_POLY_DOMAIN = 200.0f;
  float IN_CLOUD_EFFECT_DENSITY[2] = {0.0f, 1.0f};

  // Computed after every reading.
  float LabelAlphaNearSlope = 0.0f;
  float LabelAlphaNearBase = 255.0f;
  float LabelAlphaFarSlope = 0.0f;
  float LabelAlphaFarBase = 127.0f;
  bool ListUsedSoundFiles = false;  // bit 4 of DebugOutput

  // Fixed values that no key sets: the draw loop's pacing.
  SLong FrameCeilingMs = 70;
  SLong SleepMarginMs = 2;
  SLong FramesBeforeAveraging = 20;
  SLong StaticTestValue = -1;
  float FallFactor = 0.4f;
  bool EnvironmentCube = false;
  // The damage behaviour's thresholds.
  float LimpWingDamage = 100.0f;
  float TroubleWingDamage = 160.0f;
  float LimpEngineDamage = 120.0f;
  float LimpCanopyDamage = 50.0f;
  float TroubleCanopyDamage = 100.0f;
  float GunnerCanopyDamage = 2.0f;
  float EngineFailureLevel = 190.0f;
  // Read by the flight model and the 3D engine; always zero or off.
  SLong FlightModelReserved[2] = {0, 0};
  bool EngineReservedFlag[2] = {false, false};
};

extern TLXValues TLX_Values;

// The non-cockpit near clip of the 3D view (NEAR_CLIP_NON_COCKPIT); 200 at program start and
// not touched by a settings reset.
extern float NearClipNonCockpit;

// Creates the settings objects of every registered key, in order; runs once (a guard flag).
void RegisterTLXValues();
// True for the names of retired settings, which the reader accepts and ignores (exact case).
bool IsRetiredTLXName(const char* key);

namespace tlx_values {
// Every value back to its default, and the registration undone with the objects it made
// (tlx_var's table), so that the next RegisterTLXValues builds them again (tests).
void ResetForTests();
}  // namespace tlx_values
