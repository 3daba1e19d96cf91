#include "core/settings_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "platform/ui/message_box.h"

namespace {

constexpr size_t kLineMax = 1023;
constexpr int kWrittenVersion = 3;

struct ReaderState {
  std::string folder;
  bool loaded = false;
  std::string failed_path;
  std::vector<ObjectAddLine> object_adds;
  std::vector<CharAnimAddLine> char_anim_adds;
  ObjectAddHook object_hook = nullptr;
  CharAnimAddHook char_anim_hook = nullptr;
  WaterColourHook water_hook = nullptr;
};

ReaderState g_state;

// One line's parts after trimming and cutting off the comment.
struct Line {
  std::string key;
  std::string value;
  std::string comment;
  bool has_comment = false;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsTrailing(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsTrailing(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsTrailing(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads one line of at most kLineMax characters; the rest of a longer line is dropped so that
// it never reads as a line of its own. False at the end of the file.
bool ReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kLineMax) line.push_back(static_cast<char>(c));
  }
  return any;
}

// Holds a value within bounds; a NaN goes to the lower bound.
float HoldWithin(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

void Phrase175(const char* text) {
  DebugOutputPhrase(kFreeTextPhrase, text);
}

bool ReadReal(float* field, const std::string& value) {
  return ParseTLXFloat(field, value.c_str());
}

bool ReadInt(SLong* field, const std::string& value) {
  return ParseTLXInt(field, value.c_str());
}

void ReadBool(bool* field, const std::string& value) {
  *field = ParseTLXBool(value.c_str());
}

void AddToList(AddFileList& list, const std::string& value, const char* name) {
  float real = 0.0f;
  if (!ReadReal(&real, value)) return;
  if (real == -1.0f) return;
  // Read again in double precision so that every 32-bit number is kept exactly; a number that
  // is no file number (negative, too large) is refused like a bad text.
  double exact = std::strtod(value.c_str(), nullptr);
  if (!(exact >= 0.0 && exact < 4294967296.0)) {
    TLXWarning("Float value '%s' ignored.\n", value.c_str());
    return;
  }
  ULong number = static_cast<ULong>(exact);
  for (int i = 0; i < list.count; ++i) {
    if (list.numbers[i] == number) return;
  }
  if (list.count >= kMaxAddFiles) {
    TLXWarning("Too many %s's, maxmal %ld allowed\n", name, static_cast<long>(kMaxAddFiles));
    return;
  }
  list.numbers[list.count++] = number;
}

bool ParseObjectAdd(const std::string& params, ObjectAddLine& add) {
  unsigned long x, z, shape;
  float heading;
  if (std::sscanf(params.c_str(), "%lu,%lu,%f,%lu", &x, &z, &heading, &shape) != 4) return false;
  add.x = static_cast<ULong>(x);
  add.z = static_cast<ULong>(z);
  add.heading = heading;
  add.shape = static_cast<ULong>(shape);
  return true;
}

bool ParseCharAnimAdd(const std::string& params, CharAnimAddLine& add) {
  unsigned long x, z, height;
  float heading;
  char model[256];
  if (std::sscanf(params.c_str(), "%lu,%lu,%lu,%f,%255s", &x, &z, &height, &heading, model) != 5) {
    return false;
  }
  add.x = static_cast<ULong>(x);
  add.z = static_cast<ULong>(z);
  add.height = static_cast<ULong>(height);
  add.heading = heading;
  add.model = model;
  return true;
}

// The parameters of an object-add line: what follows the prefix in the key, or the value
// when the key is the prefix alone ("OBJECT_ADD = 1,2,3,4").
std::string AddParams(const Line& line, size_t prefixLength) {
  std::string params = Trim(line.key.substr(prefixLength));
  if (params.empty()) return line.value;
  if (!line.value.empty()) params += "=" + line.value;
  return params;
}

int IndexOfName(const std::string& value, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(value.c_str(), names[i]) == 0) return i;
  }
  return -1;
}

// The keys read before the registered settings. Returns true when the key was one of them
// (handled or rejected); sets stop when the rest of the file must be ignored.
bool ReadEarlyKey(const Line& line, bool additional, bool& stop) {
  TLXValues& v = TLX_Values;
  const std::string& key = line.key;
  const std::string& value = line.value;
  if (key == "VERSION") {
    if (value == "3" || value == "2" || value == "1" || value == "0") {
      SetTLXFileVersion(value[0] - '0');
    } else {
      TLXWarning("Invalid version number (%s) in tlx.txt -> using defaults for all values!\n",
                 value.c_str());
      stop = true;
    }
    return true;
  }
  if (StartsWith(key, "OBJECT_ADD")) {
    std::string params = AddParams(line, 10);
    ObjectAddLine add;
    if (!ParseObjectAdd(params, add)) {
      TLXWarning("Error in the parameters of the following 'OBJECT_ADD': '%s'.\n", params.c_str());
      return true;
    }
    add.comment = line.comment;
    if (!additional) g_state.object_adds.push_back(add);
    if (g_state.object_hook != nullptr) g_state.object_hook(add, -2, 0);
    return true;
  }
  if (StartsWith(key, "CHAR_ANIM_ADD")) {
    std::string params = AddParams(line, 13);
    CharAnimAddLine add;
    if (!ParseCharAnimAdd(params, add)) {
      TLXWarning("Error in the parameters of the following 'CHAR_ANIM_ADD': '%s'.\n",
                 params.c_str());
      return true;
    }
    add.comment = line.comment;
    if (!additional) g_state.char_anim_adds.push_back(add);
    if (g_state.char_anim_hook != nullptr) g_state.char_anim_hook(add, -2, 0);
    return true;
  }
  if (key == "CPTVIEWPOINTTRAVELRATE") return ReadReal(&v.CPTVIEWPOINTTRAVELRATE, value), true;
  if (StartsWith(key, "KAV_DITHER_LOOK_UP[")) {
    int index = 0;
    if (std::sscanf(key.c_str(), "KAV_DITHER_LOOK_UP[%d]", &index) != 1) {
      TLXWarning("Invalid syntax: '%s', maybe you used spaces?, ignored! ", key.c_str());
    } else if (index < 0 || index > 31) {
      TLXWarning(
          "In a KAV_DITHER_LOOK_UP, the index has to be in the range 0..31.\n"
          "KAV_DITHER_LOOK_UP ignored.\n");
    } else {
      ReadInt(&v.KAV_DITHER_LOOK_UP[index], value);
    }
    return true;
  }
  if (key == "DITHER_FACTOR") {
    SLong factor = v.DITHER_FACTOR;
    ReadInt(&factor, value);
    switch (factor) {
      case 2:
        v.DITHER_FACTOR = 2, v.DitherLevelLow = 6, v.DitherLevelHigh = 7;
        break;
      case 4:
        v.DITHER_FACTOR = 4, v.DitherLevelLow = 7, v.DitherLevelHigh = 7;
        break;
      default:
        v.DITHER_FACTOR = 1, v.DitherLevelLow = 5, v.DitherLevelHigh = 6;
        break;
    }
    return true;
  }
  if (key == "ALTITUDE_SHIFT") return true;
  if (key == "NEAR_CLIP_COCKPIT") {
    if (ReadReal(&v.NEAR_CLIP_COCKPIT, value)) {
      v.NEAR_CLIP_COCKPIT = HoldWithin(v.NEAR_CLIP_COCKPIT, 1.0f, 100.0f);
    }
    return true;
  }
  if (key == "NEAR_CLIP_NON_COCKPIT") {
    if (ReadReal(&NearClipNonCockpit, value)) {
      NearClipNonCockpit = HoldWithin(NearClipNonCockpit, 1.0f, 1000.0f);
    }
    return true;
  }
  if (key == "ADD_BIN") return AddToList(v.ADD_BIN, value, "ADD_BIN"), true;
  if (key == "ADD_X8") return AddToList(v.ADD_X8, value, "ADD_X8"), true;
  if (key == "ZQ_LANDSCAPE_TEXTURES") {
    ReadInt(&v.ZqLandScapeTextures, value);
    if (v.ZqLandScapeTextures < 0 || v.ZqLandScapeTextures > 2) v.ZqLandScapeTextures = 0;
    return true;
  }
  if (key == "SHADER2TWEAK") return v.SHADER2TWEAK = value, true;
  if (key == "Single_Character_Label_Enemy") return v.Single_Character_Label_Enemy = value, true;
  if (key == "Single_Character_Label_Friendly") {
    v.Single_Character_Label_Friendly = value;
    return true;
  }
  if (StartsWith(key, "TEMP_AGTL_SN[")) {
    int frequency = 0;
    if (std::sscanf(key.c_str(), "TEMP_AGTL_SN[%d]", &frequency) != 1) {
      TLXWarning("Invalid syntax: '%s', maybe you used spaces?, ignored! ", key.c_str());
    } else if (frequency < 0 || frequency > 3) {
      TLXWarning(
          "In a TEMP_AGTL_SN, the frequency has to be in the range 0..3.\n"
          "TEMP_AGTL_SN ignored.\n");
    } else {
      ReadReal(&v.TEMP_AGTL_SN[frequency], value);
    }
    return true;
  }
  if (StartsWith(key, "TEMP_AG_SN[")) {
    int area = 0;
    int frequency = 0;
    if (std::sscanf(key.c_str(), "TEMP_AG_SN[%d,%d]", &area, &frequency) != 2) {
      TLXWarning("Invalid syntax: '%s', maybe you used spaces?, ignored! ", key.c_str());
    } else if (area < 0 || area > 31 || frequency < 0 || frequency > 3) {
      TLXWarning(
          "In a TEMP_AG_SN, the areaType has to be in the range 0..31 and the frequency has to "
          "be in the range 0..3.\nTEMP_AG_SN ignored.\n");
    } else {
      ReadReal(&v.TEMP_AG_SN[area][frequency], value);
    }
    return true;
  }
  if (key == "TRACKIR_Z_AXIS_MODE") return ReadInt(&v.TRACKIR_Z_AXIS_MODE, value), true;
  if (key == "ANIM_SINK_LIFETIME_FACTOR" || key == "ANIM_SINK_PITCHRANGE_REDUCE_FACTOR") {
    return true;
  }
  if (key == "EYE_X_POS") return ReadReal(&v.EYE_X_POS, value), true;
  if (key == "EYE_Y_POS") return ReadReal(&v.EYE_Y_POS, value), true;
  if (key == "EYE_Z_POS") return ReadReal(&v.EYE_Z_POS, value), true;
  static const struct {
    const char* key;
    float TLXValues::*field;
    float lo, hi;
  } kEyeLimits[] = {
      {"EYE_Z_POS_109", &TLXValues::EYE_Z_POS_109, -16000.0f, 1000.0f},
      {"EYE_Z_POS_110", &TLXValues::EYE_Z_POS_110, -28000.0f, 1000.0f},
      {"EYE_Z_POS_87", &TLXValues::EYE_Z_POS_87, -30000.0f, 3000.0f},
      {"EYE_Z_POS_HURRICANE", &TLXValues::EYE_Z_POS_HURRICANE, -22000.0f, 700.0f},
      {"EYE_Z_POS_SPITFIRE", &TLXValues::EYE_Z_POS_SPITFIRE, 0.0f, 13000.0f},
  };
  for (const auto& eye : kEyeLimits) {
    if (key == eye.key) {
      if (ReadReal(&(v.*eye.field), value)) {
        v.*eye.field = HoldWithin(v.*eye.field, eye.lo, eye.hi);
      }
      return true;
    }
  }
  if (key == "JQ_DIAMOND_MULT") return ReadReal(&v.JQ_DIAMOND_MULT, value), true;
  if (key == "KAV_DITHER_ALPHA") return ReadReal(&v.KAV_DITHER_ALPHA, value), true;
  static const char* const kIgnored[] = {"KAV_WING_OV_A",
                                         "KAV_WING_OV_B",
                                         "KAV_ENG_OV_A",
                                         "KAV_ENG_OV_B",
                                         "KAV_CAN_A",
                                         "KAV_CAN_B",
                                         "KAV_CAN",
                                         "KAV_ENG",
                                         "REINIT_JOYSTICK_OFTEN",
                                         "DISABLE_CONTINUE_QUIT"};
  for (const char* ignored : kIgnored) {
    if (key == ignored) return true;
  }
  if (strcasecmp(key.c_str(), "BULLET_LIFESPAN") == 0) {
    float seconds = 0.0f;
    if (ReadReal(&seconds, value)) {
      // The tiny bias keeps a value written with two decimals from losing a centisecond to
      // the float's rounding on every start.
      double centiseconds = static_cast<double>(seconds) * 100.0 + 1e-3;
      if (centiseconds > -2147483648.0 && centiseconds < 2147483647.0) {
        v.BULLET_LIFESPAN = static_cast<SLong>(std::trunc(centiseconds));
      } else {
        TLXWarning("Float value '%s' ignored.\n", value.c_str());
      }
    }
    return true;
  }
  static const struct {
    const char* key;
    bool TLXValues::*field;
  } kEarlyBools[] = {
      {"TLX_OUT_CACHING", &TLXValues::TLX_OUT_CACHING},
      {"TRACKIR", &TLXValues::TRACKIR},
      {"NO_OUTSIDE_TRACKIR", &TLXValues::NO_OUTSIDE_TRACKIR},
      {"PADLOCK_OVERRIDES_TRACKIR", &TLXValues::PADLOCK_OVERRIDES_TRACKIR},
      {"PRELOAD_STANDARD_FILES", &TLXValues::PreLoadStandardFiles},
      {"AUTOMATIC_PRELOAD", &TLXValues::AutomaticPreload},
      {"VIEW_TIME_FUDGE", &TLXValues::VIEW_TIME_FUDGE},
      {"DEBUG_RUDDER", &TLXValues::DEBUG_RUDDER},
  };
  for (const auto& b : kEarlyBools) {
    if (key == b.key) return ReadBool(&(v.*b.field), value), true;
  }
  if (key == "KAV_SCREENSHOT_MODE") {
    ReadInt(&v.KAV_SCREENSHOT_MODE, value);
    if (v.KAV_SCREENSHOT_MODE < 0 || v.KAV_SCREENSHOT_MODE > 4) v.KAV_SCREENSHOT_MODE = 0;
    return true;
  }
  return false;
}

// The keys read after the registered settings and the retired names.
bool ReadLateKey(const Line& line) {
  TLXValues& v = TLX_Values;
  const std::string& key = line.key;
  const std::string& value = line.value;
  static const struct {
    const char* key;
    bool TLXValues::*field;
  } kLateBools[] = {
      {"ENABLE_AUTO_GEN", &TLXValues::ENABLE_AUTO_GEN},
      {"ENEMY_POSITION_INDICATOR", &TLXValues::ENEMY_POSITION_INDICATOR},
      {"EXPERIMENTAL_DISALLOW_DYNAMIC_RENDERER",
       &TLXValues::EXPERIMENTAL_DISALLOW_DYNAMIC_RENDERER},
      {"ENABLE_AUTO_TEXTURE_RES", &TLXValues::ENABLE_AUTO_TEXTURE_RES},
      {"ENABLE_TOWN_AND_FOREST_RAISES", &TLXValues::ENABLE_TOWN_AND_FOREST_RAISES},
      {"USE_PCX_OR_DDS", &TLXValues::USE_PCX_OR_DDS},
      {"FORCE_WINDOWED_MODE", &TLXValues::FORCE_WINDOWED_MODE},
      {"USE_DUMMY_IF_TEXTURE_MISSES", &TLXValues::USE_DUMMY_IF_TEXTURE_MISSES},
      {"NO_FRIENDLY_COLLISIONS", &TLXValues::NO_FRIENDLY_COLLISIONS},
      {"JQ_INVERT_VIEW_PITCH", &TLXValues::JQ_INVERT_VIEW_PITCH},
      {"JQ_DEBUG_MAP", &TLXValues::JQ_DEBUG_MAP},
      {"JQ_NO_KEL_SIGHT", &TLXValues::JQ_NO_KEL_SIGHT},
      {"WINAMP_FADES_OUT", &TLXValues::WINAMP_FADES_OUT},
      {"JQ_COLORED_DIAMOND", &TLXValues::JQ_COLORED_DIAMOND},
      {"DRAW_PADLOCK_CENTER_BOX", &TLXValues::DRAW_PADLOCK_CENTER_BOX},
      {"NEW_RADIO_VOICES", &TLXValues::NEW_RADIO_VOICES},
      {"SELECT_QS_SQUADRONS", &TLXValues::SELECT_QS_SQUADRONS},
      {"GAME_PAUSE", &TLXValues::GAME_PAUSE},
  };
  for (const auto& b : kLateBools) {
    if (key == b.key) return ReadBool(&(v.*b.field), value), true;
  }
  static const struct {
    const char* key;
    SLong TLXValues::*field;
  } kWater[] = {
      {"WATER_COLOUR_DARK_R", &TLXValues::WATER_COLOUR_DARK_R},
      {"WATER_COLOUR_DARK_G", &TLXValues::WATER_COLOUR_DARK_G},
      {"WATER_COLOUR_DARK_B", &TLXValues::WATER_COLOUR_DARK_B},
      {"WATER_COLOUR_LIGHT_R", &TLXValues::WATER_COLOUR_LIGHT_R},
      {"WATER_COLOUR_LIGHT_G", &TLXValues::WATER_COLOUR_LIGHT_G},
      {"WATER_COLOUR_LIGHT_B", &TLXValues::WATER_COLOUR_LIGHT_B},
  };
  for (const auto& w : kWater) {
    if (key == w.key) return ReadInt(&(v.*w.field), value), true;
  }
  if (key == "SMOOTHEN_FRAMERATE_MODE") {
    static const char* const kNames[] = {"NONE", "LIMITED", "SMOOTHEN", "LIMIT_AND_SMOOTHEN"};
    int mode = IndexOfName(value, kNames, 4);
    if (mode < 0) {
      mode = 2;
      Phrase175(
          "invalid SMOOTHEN_FRAMERATE_MODE - valid choices are: NONE, LIMITED, "
          "LIMIT_AND_SMOOTHEN, SMOOTHEN\n");
    }
    v.SMOOTHEN_FRAMERATE_MODE = mode;
    return true;
  }
  if (key == "2DGAUGES_IN_PADLOCK_MODE") {
    static const char* const kNames[] = {"DISPLAY_SELF_ALWAYS",
                                         "DISPLAY_PADLOCKED_PLANE_DAMAGE_DATA",
                                         "DISPLAY_PADLOCKED_PLANE_ALL_DATA"};
    int mode = IndexOfName(value, kNames, 3);
    if (mode < 0) {
      mode = 0;
      Phrase175(
          "    # valid modes: DISPLAY_SELF_ALWAYS, DISPLAY_PADLOCKED_PLANE_DAMAGE_DATA, "
          "DISPLAY_PADLOCKED_PLANE_ALL_DATA\n");
    }
    v.GAUGES_2D_IN_PADLOCK_MODE = mode;
    return true;
  }
  if (key == "MULTI_SKIN_MODE") {
    static const char* const kNames[] = {"DISABLE", "ENABLE", "FX_FILES_ONLY", "MS_FILES_ONLY"};
    int mode = IndexOfName(value, kNames, 4);
    if (mode < 0) {
      mode = 1;
      Phrase175(
          "invalid MULTI_SKIN_MODE - valid choises are: ENABLE, DISABLE, FX_FILES_ONLY, and "
          "MS_FILES_ONLY\n");
    }
    v.MULTI_SKIN_MODE = mode;
    return true;
  }
  if (key == "SPC_Skill_RAF" || key == "SPC_Skill_LUF") {
    static const char* const kNames[] = {"HERO", "ACE",    "REGULAR", "VETERAN",
                                         "POOR", "NOVICE", "NONE"};
    bool raf = key == "SPC_Skill_RAF";
    int skill = IndexOfName(value, kNames, 7);
    if (skill < 0) {
      skill = 6;
      Phrase175(raf ? "invalid SPCRAF_Skill_RAF - valid choises are: HERO, ACE, REGULAR, "
                      "VETERAN, POOR, NOVICE, NONE\n"
                    : "invalid SPCLUF_Skill_LUF - valid choises are: HERO, ACE, REGULAR, "
                      "VETERAN, POOR, NOVICE, NONE\n");
    }
    (raf ? v.SPC_Skill_RAF : v.SPC_Skill_LUF) = skill;
    return true;
  }
  if (key == "PC_USING_KEYBOARD" || key == "MOUSE_ROVING_CAM" || key == "ALTERNATE_TIR6DOF_ALGO") {
    return true;
  }
  if (key == "SKIP_INTRO") {
    // Skipping the intro means not playing it (in files of every version).
    v.INTRO_VIDEO = !ParseTLXBool(value.c_str());
    return true;
  }
  if (key == "IN_CLOUD_EFFECT_POLY_COUNT") {
    float count = 0.0f;
    if (ReadReal(&count, value)) {
      SLong rounded = v.IN_CLOUD_EFFECT_POLY_COUNT;
      char text[64];
      std::snprintf(text, sizeof text, "%f", static_cast<double>(count) + 0.5);
      ParseTLXInt(&rounded, text);
      v.IN_CLOUD_EFFECT_POLY_COUNT = rounded;
    }
    return true;
  }
  if (key == "IN_CLOUD_EFFECT_POLY_SIZE")
    return ReadReal(&v.IN_CLOUD_EFFECT_POLY_SIZE, value), true;
  if (key == "IN_CLOUD_EFFECT_POLY_DOMAIN") {
    return ReadReal(&v.IN_CLOUD_EFFECT_POLY_DOMAIN, value), true;
  }
  if (key == "IN_CLOUD_EFFECT_DENSITY") {
    float a, b;
    if (std::sscanf(value.c_str(), "%f %f", &a, &b) == 2) {
      v.IN_CLOUD_EFFECT_DENSITY[0] = a;
      v.IN_CLOUD_EFFECT_DENSITY[1] = b;
    } else {
      TLXWarning("Float value for CLOUD_EFFECT_DENSITY\n");
    }
    return true;
  }
  return false;
}

bool ReadRegistered(const Line& line) {
  for (int i = 0; i < TLXVarCount(); ++i) {
    if (TLXVar(i)->Parse(line.key.c_str(), line.value.c_str())) return true;
  }
  return false;
}

void CheckExclusiveModes() {
  const TLXValues& v = TLX_Values;
  int on = (v.VIDEO_MAKING_MODE ? 1 : 0) + (v.OBJECT_PLACEMENT_MODE ? 1 : 0) +
           (v.MODELLER_MODE_3D ? 1 : 0);
  if (on > 1) {
    platform::ui::ShowMessageBox(
        "Only enable one of these: Object Placement mode, 3D modeller's mode, Video making "
        "mode.\nAll use the same keys",
        "");
  }
}

Line SplitLine(const std::string& raw) {
  Line line;
  std::string text = Trim(raw);
  size_t hash = text.find('#');
  if (hash != std::string::npos) {
    line.comment = text.substr(hash + 1);
    line.has_comment = true;
    text = Trim(text.substr(0, hash));
  }
  size_t eq = text.find('=');
  if (eq == std::string::npos) {
    line.key = text;
  } else {
    line.key = Trim(text.substr(0, eq));
    line.value = Trim(text.substr(eq + 1));
  }
  return line;
}

template <typename T, typename U>
void HoldAngle(T& value, U lo, U hi) {
  if (value < lo) value = static_cast<T>(lo);
  if (value > hi) value = static_cast<T>(hi);
}

void OrderFieldsOfView(bool additional, bool named_min, bool named_max) {
  TLXValues& v = TLX_Values;
  if (v.FOV_SMALL > v.FOV_LARGE) v.FOV_SMALL = v.FOV_LARGE;
  if (!additional) {
    if (!(named_min && v.FOV_MINIMAL <= v.FOV_SMALL)) v.FOV_MINIMAL = v.FOV_SMALL;
    if (!(named_max && v.FOV_MAXIMAL >= v.FOV_LARGE)) v.FOV_MAXIMAL = v.FOV_LARGE;
  }
  HoldAngle(v.FOV_INITIAL, v.FOV_MINIMAL, v.FOV_MAXIMAL);
  HoldAngle(v.FOV_TOGGLE_LARGE, v.FOV_MINIMAL, v.FOV_MAXIMAL);
  HoldAngle(v.FOV_TOGGLE_SMALL, v.FOV_MINIMAL, v.FOV_TOGGLE_LARGE);
  HoldAngle(v.FOV_MEDIUM, v.FOV_SMALL, v.FOV_LARGE);
}

void WriteSummary(int binsBefore, int x8sBefore) {
  const TLXValues& v = TLX_Values;
  std::FILE* f = std::fopen(SettingsPath("tlx_out.txt").c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "TLX_Values.DebugOutput = %d\n", static_cast<int>(v.DebugOutput));
  if (v.PreLoadStandardFiles) std::fputs("TLX_Values.PreLoadStandardFiles\n", f);
  if (v.AutomaticPreload) std::fputs("TLX_Values.AutomaticPreload\n", f);
  std::fprintf(f, "TLX_Values.ZqLandScapeTextures = %d\n", static_cast<int>(v.ZqLandScapeTextures));
  for (int i = 0; i < binsBefore && i < v.ADD_BIN.count; ++i) {
    if (v.ADD_BIN.numbers[i] != 0xFFFFFFFFu) std::fprintf(f, "ADD_BIN=%u\n", v.ADD_BIN.numbers[i]);
  }
  for (int i = 0; i < x8sBefore && i < v.ADD_X8.count; ++i) {
    if (v.ADD_X8.numbers[i] != 0xFFFFFFFFu) std::fprintf(f, "ADD_X8=%u\n", v.ADD_X8.numbers[i]);
  }
  std::fclose(f);
}

void WriteSwitch(std::FILE* f, const char* key, bool on) {
  std::fprintf(f, on ? "%s=ON\n" : "%s=OFF\n", key);
}

const char* ModeName(int mode, const char* const* names, int count, const char* other) {
  return mode >= 0 && mode < count && names[mode] != nullptr ? names[mode] : other;
}

void WriteBody(std::FILE* f) {
  const TLXValues& v = TLX_Values;
  std::fprintf(f, "VERSION = %i\n", kWrittenVersion);
  std::fputs("# KAV version\n# TLX Release version\n\n# (floating point) numbers :\n", f);
  std::fprintf(f, "TRACKIR_Z_AXIS_MODE = %d\n", static_cast<int>(v.TRACKIR_Z_AXIS_MODE));
  std::fprintf(f, "EYE_X_POS = %f\n", static_cast<double>(v.EYE_X_POS));
  std::fprintf(f, "EYE_Y_POS = %f\n", static_cast<double>(v.EYE_Y_POS));
  std::fprintf(f, "EYE_Z_POS = %f\n", static_cast<double>(v.EYE_Z_POS));
  std::fprintf(f, "NEAR_CLIP_NON_COCKPIT = %f\n", static_cast<double>(NearClipNonCockpit));
  std::fprintf(f, "ZQ_LANDSCAPE_TEXTURES= %d\n", static_cast<int>(v.ZqLandScapeTextures));
  std::fprintf(f, "KAV_SCREENSHOT_MODE= %d\n", static_cast<int>(v.KAV_SCREENSHOT_MODE));
  std::fprintf(f, "SHADER2TWEAK= %s# give full path!\n", v.SHADER2TWEAK.c_str());
  std::fprintf(f,
               "Single_Character_Label_Enemy= %s       # Input a single character Label for "
               "the Enemy of your choice\n",
               v.Single_Character_Label_Enemy.c_str());
  std::fprintf(f,
               "Single_Character_Label_Friendly= %s       # Input a single character Label for "
               "the Friendly of your choice\n",
               v.Single_Character_Label_Friendly.c_str());
  std::fprintf(f, "BULLET_LIFESPAN = %.2f\n", v.BULLET_LIFESPAN * 0.01);
  std::fprintf(f, "CPTVIEWPOINTTRAVELRATE = %f\n", static_cast<double>(v.CPTVIEWPOINTTRAVELRATE));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_COUNT= %i\n",
               static_cast<int>(v.IN_CLOUD_EFFECT_POLY_COUNT));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_SIZE= %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_POLY_SIZE));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_DOMAIN= %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_POLY_DOMAIN));
  std::fprintf(f, "IN_CLOUD_EFFECT_DENSITY = %.4f %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_DENSITY[0]),
               static_cast<double>(v.IN_CLOUD_EFFECT_DENSITY[1]));
  std::fprintf(f, "DITHER_FACTOR= %d\n", static_cast<int>(v.DITHER_FACTOR));
  std::fprintf(f, "KAV_DITHER_ALPHA = %f\n", static_cast<double>(v.KAV_DITHER_ALPHA));
  for (int i = 0; i < 32; ++i) {
    std::fprintf(f, "KAV_DITHER_LOOK_UP[%d]=%d\n", i, static_cast<int>(v.KAV_DITHER_LOOK_UP[i]));
  }

  std::fputs("# On/Off switches:\n", f);
  WriteSwitch(f, "TLX_OUT_CACHING", v.TLX_OUT_CACHING);
  WriteSwitch(f, "TRACKIR", v.TRACKIR);
  WriteSwitch(f, "NO_OUTSIDE_TRACKIR", v.NO_OUTSIDE_TRACKIR);
  WriteSwitch(f, "PADLOCK_OVERRIDES_TRACKIR", v.PADLOCK_OVERRIDES_TRACKIR);
  WriteSwitch(f, "EXPERIMENTAL_DISALLOW_DYNAMIC_RENDERER",
              v.EXPERIMENTAL_DISALLOW_DYNAMIC_RENDERER);
  WriteSwitch(f, "ENEMY_POSITION_INDICATOR", v.ENEMY_POSITION_INDICATOR);

  static const char* const kSmoothen[] = {"NONE", "LIMITED", nullptr, "LIMIT_AND_SMOOTHEN"};
  std::fprintf(
      f,
      "SMOOTHEN_FRAMERATE_MODE=%s    # valid modes: NONE, LIMITED, SMOOTHEN, LIMIT_AND_SMOOTHEN\n",
      ModeName(v.SMOOTHEN_FRAMERATE_MODE, kSmoothen, 4, "SMOOTHEN"));
  static const char* const kGauges[] = {nullptr, "DISPLAY_PADLOCKED_PLANE_DAMAGE_DATA",
                                        "DISPLAY_PADLOCKED_PLANE_ALL_DATA"};
  std::fprintf(f,
               "2DGAUGES_IN_PADLOCK_MODE=%s    # valid modes: DISPLAY_SELF_ALWAYS, "
               "DISPLAY_PADLOCKED_PLANE_DAMAGE_DATA, DISPLAY_PADLOCKED_PLANE_ALL_DATA\n",
               ModeName(v.GAUGES_2D_IN_PADLOCK_MODE, kGauges, 3, "DISPLAY_SELF_ALWAYS"));
  static const char* const kSkin[] = {"DISABLE", nullptr, "FX_FILES_ONLY", "MS_FILES_ONLY"};
  std::fprintf(f,
               "MULTI_SKIN_MODE=%s    # valid modes: DISABLE, ENABLE, FX_FILES_ONLY, "
               "MS_FILES_ONLY. Only active when MultiSkin is installed\n",
               ModeName(v.MULTI_SKIN_MODE, kSkin, 4, "ENABLE"));
  static const char* const kSkill[] = {"HERO", "ACE", "REGULAR", "VETERAN", "POOR", "NOVICE"};
  const char* skillNote =
      "    # valid selections (must spell correctly or defaults to NONE): HERO, ACE, VETERAN, "
      "REGULAR, POOR, NOVICE, NONE (NONE is default means no forced SPC skill level)\n";
  std::fprintf(f, "SPC_Skill_RAF=%s%s", ModeName(v.SPC_Skill_RAF, kSkill, 6, "NONE"), skillNote);
  std::fprintf(f, "SPC_Skill_LUF=%s%s", ModeName(v.SPC_Skill_LUF, kSkill, 6, "NONE"), skillNote);

  WriteSwitch(f, "USE_DUMMY_IF_TEXTURE_MISSES", v.USE_DUMMY_IF_TEXTURE_MISSES);
  WriteSwitch(f, "NO_FRIENDLY_COLLISIONS", v.NO_FRIENDLY_COLLISIONS);
  WriteSwitch(f, "DRAW_PADLOCK_CENTER_BOX", v.DRAW_PADLOCK_CENTER_BOX);
  WriteSwitch(f, "WINAMP_FADES_OUT", v.WINAMP_FADES_OUT);
  WriteSwitch(f, "FORCE_WINDOWED_MODE", v.FORCE_WINDOWED_MODE);

  std::fprintf(f, "WATER_COLOUR_DARK_R = %d\n", static_cast<int>(v.WATER_COLOUR_DARK_R));
  std::fprintf(f, "WATER_COLOUR_DARK_G = %d\n", static_cast<int>(v.WATER_COLOUR_DARK_G));
  std::fprintf(f, "WATER_COLOUR_DARK_B = %d\n", static_cast<int>(v.WATER_COLOUR_DARK_B));
  std::fprintf(f, "WATER_COLOUR_LIGHT_R = %d\n", static_cast<int>(v.WATER_COLOUR_LIGHT_R));
  std::fprintf(f, "WATER_COLOUR_LIGHT_G = %d\n", static_cast<int>(v.WATER_COLOUR_LIGHT_G));
  std::fprintf(f, "WATER_COLOUR_LIGHT_B = %d\n", static_cast<int>(v.WATER_COLOUR_LIGHT_B));

  for (int i = 0; i < TLXVarCount(); ++i) TLXVar(i)->Write(f);

  std::fputs(
      "ENABLE_AUTO_TEXTURE_RES=ON # Change to 'OFF' will affect one session only, IOW Kav will "
      "write 'ON' back over it.\n"
      "ENABLE_TOWN_AND_FOREST_RAISES=OFF # Change to 'ON' will affect one session only, IOW Kav "
      "will write 'OFF' back over it.\n"
      "USE_PCX_OR_DDS=ON # Change to 'OFF' will affect one session only, IOW Kav will write 'ON' "
      "back over it.\n",
      f);
  WriteSwitch(f, "SELECT_QS_SQUADRONS", v.SELECT_QS_SQUADRONS);
  std::fprintf(f, "GAME_PAUSE=%s            #Note: This enables\\disables pause on mission start\n",
               v.GAME_PAUSE ? "ON" : "OFF");

  std::fputs("\n# AutoGen stuff (experimental):\n", f);
  WriteSwitch(f, "ENABLE_AUTO_GEN", v.ENABLE_AUTO_GEN);
  for (int area = 0; area < 32; ++area) {
    for (int freq = 0; freq < 4; ++freq) {
      if (v.TEMP_AG_SN[area][freq] != 0.0f) {
        std::fprintf(f, "TEMP_AG_SN[%d,%d]=%d\n", area, freq,
                     static_cast<int>(v.TEMP_AG_SN[area][freq]));
      }
    }
  }
  std::fputs("\n# AutoGen TreeLine stuff (experimental):\n", f);
  for (int freq = 0; freq < 4; ++freq) {
    if (v.TEMP_AGTL_SN[freq] != 0.0f) {
      std::fprintf(f, "TEMP_AGTL_SN[%d]=%d\n", freq, static_cast<int>(v.TEMP_AGTL_SN[freq]));
    }
  }

  // Settings that are only read would otherwise vanish from the file after one start.
  std::fputs("\n# Cockpit, view and radio settings:\n", f);
  std::fprintf(f, "NEAR_CLIP_COCKPIT = %f\n", static_cast<double>(v.NEAR_CLIP_COCKPIT));
  std::fprintf(f, "EYE_Z_POS_109 = %f\n", static_cast<double>(v.EYE_Z_POS_109));
  std::fprintf(f, "EYE_Z_POS_110 = %f\n", static_cast<double>(v.EYE_Z_POS_110));
  std::fprintf(f, "EYE_Z_POS_87 = %f\n", static_cast<double>(v.EYE_Z_POS_87));
  std::fprintf(f, "EYE_Z_POS_HURRICANE = %f\n", static_cast<double>(v.EYE_Z_POS_HURRICANE));
  std::fprintf(f, "EYE_Z_POS_SPITFIRE = %f\n", static_cast<double>(v.EYE_Z_POS_SPITFIRE));
  std::fprintf(f, "JQ_DIAMOND_MULT = %f\n", static_cast<double>(v.JQ_DIAMOND_MULT));
  WriteSwitch(f, "JQ_INVERT_VIEW_PITCH", v.JQ_INVERT_VIEW_PITCH);
  WriteSwitch(f, "JQ_DEBUG_MAP", v.JQ_DEBUG_MAP);
  WriteSwitch(f, "JQ_NO_KEL_SIGHT", v.JQ_NO_KEL_SIGHT);
  WriteSwitch(f, "JQ_COLORED_DIAMOND", v.JQ_COLORED_DIAMOND);
  WriteSwitch(f, "NEW_RADIO_VOICES", v.NEW_RADIO_VOICES);

  bool anyAdds = v.ADD_BIN.mainCount > 0 || v.ADD_X8.mainCount > 0 ||
                 !g_state.object_adds.empty() || !g_state.char_anim_adds.empty();
  if (anyAdds) std::fputs("\n# Added files and objects:\n", f);
  for (int i = 0; i < v.ADD_BIN.mainCount && i < v.ADD_BIN.count; ++i) {
    std::fprintf(f, "ADD_BIN = %u\n", v.ADD_BIN.numbers[i]);
  }
  for (int i = 0; i < v.ADD_X8.mainCount && i < v.ADD_X8.count; ++i) {
    std::fprintf(f, "ADD_X8 = %u\n", v.ADD_X8.numbers[i]);
  }
  for (const ObjectAddLine& add : g_state.object_adds) {
    std::fprintf(f, "OBJECT_ADD = %u,%u,%f,%u", add.x, add.z, static_cast<double>(add.heading),
                 add.shape);
    if (!add.comment.empty()) std::fprintf(f, " #%s", add.comment.c_str());
    std::fputc('\n', f);
  }
  for (const CharAnimAddLine& add : g_state.char_anim_adds) {
    std::fprintf(f, "CHAR_ANIM_ADD = %u,%u,%u,%f,%s", add.x, add.z, add.height,
                 static_cast<double>(add.heading), add.model.c_str());
    if (!add.comment.empty()) std::fprintf(f, " #%s", add.comment.c_str());
    std::fputc('\n', f);
  }
}

}  // namespace

void SetSettingsFolder(const std::string& folder) {
  g_state.folder = folder;
}

std::string SettingsFolder() {
  return g_state.folder;
}

std::string SettingsPath(const char* name) {
  const std::string& folder = g_state.folder;
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

char* TrimWhitespace(char* line) {
  while (IsBlank(*line)) ++line;
  size_t len = std::strlen(line);
  while (len > 0 && IsTrailing(line[len - 1])) line[--len] = '\0';
  return line;
}

bool FileExists(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void ResetTLXValues() {
  RegisterTLXValues();
  g_state.loaded = true;
  // Every field, registered or not, back to its default, except the lists' main-file counts
  // and the non-cockpit near clip, which a reset keeps.
  int binMain = TLX_Values.ADD_BIN.mainCount;
  int x8Main = TLX_Values.ADD_X8.mainCount;
  TLX_Values = TLXValues{};
  TLX_Values.ADD_BIN.mainCount = binMain;
  TLX_Values.ADD_X8.mainCount = x8Main;
  for (int i = 0; i < TLXVarCount(); ++i) TLXVar(i)->SetDefault();
  g_state.object_adds.clear();
  g_state.char_anim_adds.clear();
}

void UpdateLabelAlphas() {
  TLXValues& v = TLX_Values;
  double full = v.LABEL_FULL_ALPHA * 100.0;
  double half = v.LABEL_HALF_ALPHA * 100.0;
  double zero = v.LABEL_ZERO_ALPHA * 100.0;
  if (half > full) {
    v.LabelAlphaNearSlope = static_cast<float>(128.0 / (half - full));
    v.LabelAlphaNearBase = static_cast<float>(128.0 + half * v.LabelAlphaNearSlope);
  } else {
    v.LabelAlphaNearSlope = 0.0f;
    v.LabelAlphaNearBase = 255.0f;
  }
  if (zero > half) {
    v.LabelAlphaFarSlope = static_cast<float>(127.0 / (zero - half));
    v.LabelAlphaFarBase = static_cast<float>(zero * v.LabelAlphaFarSlope);
  } else {
    v.LabelAlphaFarSlope = 0.0f;
    v.LabelAlphaFarBase = 127.0f;
  }
}

void LoadTLXValues(const char* path, bool additional) {
  RegisterTLXValues();
  if (!additional) {
    if (g_state.loaded) return;
    ResetTLXValues();
  }
  std::string filePath = path != nullptr ? std::string(path) : SettingsPath("tlx.txt");
  std::FILE* f = std::fopen(filePath.c_str(), "r");
  if (f == nullptr) {
    g_state.failed_path = path != nullptr ? filePath : "tlx.txt";
    return;
  }
  TLXValues& v = TLX_Values;
  const int binsBefore = v.ADD_BIN.mainCount;
  const int x8sBefore = v.ADD_X8.mainCount;
  SetTLXFileVersion(3);
  bool namedMin = false;
  bool namedMax = false;
  bool reachedRegistered = false;
  std::string raw;
  bool stop = false;
  while (!stop && ReadLine(f, raw)) {
    std::string trimmed = Trim(raw);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    Line line = SplitLine(trimmed);
    if (line.key == "FOV_MINIMAL") namedMin = true;
    if (line.key == "FOV_MAXIMAL") namedMax = true;
    if (ReadEarlyKey(line, additional, stop)) continue;
    reachedRegistered = true;
    if (ReadRegistered(line)) continue;
    if (IsRetiredTLXName(line.key.c_str())) continue;
    if (ReadLateKey(line)) continue;
    TLXWarning("Don´t know this variable in tlx.txt: '%s'.\n", line.key.c_str());
  }
  std::fclose(f);

  // Checked once per reading: a warning per line would repeat the same box for every line.
  if (reachedRegistered) CheckExclusiveModes();
  OrderFieldsOfView(additional, namedMin, namedMax);
  if (v.SKIP_VIDEOS) v.INTRO_VIDEO = false;
  v.ListUsedSoundFiles = (v.DebugOutput & 0x10) != 0;
  if (TLXFileVersion() < 2) {
    if (v.LABEL_FULL_ALPHA != 2000) v.LABEL_FULL_ALPHA /= 100;
    if (v.LABEL_HALF_ALPHA != 6000) v.LABEL_HALF_ALPHA /= 100;
    if (v.LABEL_ZERO_ALPHA != 8000) v.LABEL_ZERO_ALPHA /= 100;
  }
  UpdateLabelAlphas();
  if (v.DebugOutput > 0) WriteSummary(binsBefore, x8sBefore);
  if (g_state.water_hook != nullptr) {
    const SLong colours[6] = {v.WATER_COLOUR_DARK_R,  v.WATER_COLOUR_DARK_G,
                              v.WATER_COLOUR_DARK_B,  v.WATER_COLOUR_LIGHT_R,
                              v.WATER_COLOUR_LIGHT_G, v.WATER_COLOUR_LIGHT_B};
    g_state.water_hook(colours);
  }
  if (!additional) {
    v.ADD_BIN.mainCount = v.ADD_BIN.count;
    v.ADD_X8.mainCount = v.ADD_X8.count;
  }
}

bool WriteTLXValues(const char* path) {
  RegisterTLXValues();
  std::FILE* f = path != nullptr ? std::fopen(path, "w") : nullptr;
  if (f == nullptr) {
    TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
    return false;
  }
  WriteBody(f);
  bool ok = !std::ferror(f);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
  return ok;
}

bool SaveTLXValues() {
  // Written aside first: the backups rotate only once a sound new file exists.
  std::string temp = SettingsPath("tlx.tmp");
  if (!WriteTLXValues(temp.c_str())) {
    std::remove(temp.c_str());
    return false;
  }
  std::string main = SettingsPath("tlx.txt");
  std::string backup[4];
  for (int i = 0; i < 4; ++i) {
    std::string name = "tlx.bu" + std::to_string(i);
    backup[i] = SettingsPath(name.c_str());
  }
  if (FileExists(backup[3].c_str())) std::remove(backup[3].c_str());
  for (int i = 2; i >= 0; --i) {
    if (FileExists(backup[i].c_str())) std::rename(backup[i].c_str(), backup[i + 1].c_str());
  }
  if (FileExists(main.c_str())) std::rename(main.c_str(), backup[0].c_str());
  if (std::rename(temp.c_str(), main.c_str()) != 0) {
    TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
    return false;
  }
  return true;
}

void ShowSettingsStartupNotices() {
  if (!TLX_Values.TLX_OUT_CACHING) {
    platform::ui::ShowMessageBox(
        "In your tlx.txt, TLX_OUT_CACHING is set to OFF. This is useful only for debugging and "
        "reduces framerate and leads to stutter",
        "Performance warning:");
  }
  if (TLX_Values.PERFORMANCE_TEST_MODE == 1) {
    platform::ui::ShowMessageBox("Choose T/O mission and press Alt V",
                                 "PERFORMANCE_TEST_MODE = 1:");
  } else if (TLX_Values.PERFORMANCE_TEST_MODE == 2) {
    platform::ui::ShowMessageBox("Choose London mission and press Alt V",
                                 "PERFORMANCE_TEST_MODE = 2:");
  }
}

void ReportSettingsOpenFailure() {
  if (g_state.failed_path.empty()) return;
  std::FILE* f = std::fopen(SettingsPath("tlx_out.txt").c_str(), "a");
  if (f == nullptr) return;
  if (g_state.failed_path == "tlx.txt") {
    std::fputs("\nI could not open the file 'tlx.txt'\n", f);
  } else {
    std::fprintf(f, "\nError: I could not open the file '%s'\n", g_state.failed_path.c_str());
  }
  std::fclose(f);
}

std::string FailedSettingsPath() {
  return g_state.failed_path;
}

const std::vector<ObjectAddLine>& KeptObjectAdds() {
  return g_state.object_adds;
}
const std::vector<CharAnimAddLine>& KeptCharAnimAdds() {
  return g_state.char_anim_adds;
}

void SetObjectAddHooks(ObjectAddHook objectAdd, CharAnimAddHook charAnimAdd) {
  g_state.object_hook = objectAdd;
  g_state.char_anim_hook = charAnimAdd;
}

void SetWaterColourHook(WaterColourHook hook) {
  g_state.water_hook = hook;
}

void ResetSettingsFileState() {
  g_state = ReaderState{};
  TLX_Values = TLXValues{};
  NearClipNonCockpit = 200.0f;
  SetTLXFileVersion(3);
}
