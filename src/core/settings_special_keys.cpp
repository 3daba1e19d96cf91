// The keys of the settings file that the reader handles itself, before and after the
// registered settings: indexed tables, clamped values, object adds, lists of added files,
// modes given by name and the switches without a settings object.

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/helpers.h"
#include "core/settings_file_internal.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"

namespace settings_internal {
namespace {

// Compares with case. A text shorter than the prefix simply comes out unequal, so a true result
// also guarantees that cutting the prefix off with substr stays within the text, which AddParams
// relies on.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Holds a value within bounds; a NaN goes to the lower bound.
float HoldWithin(float v, float lo, float hi) {
  // Every comparison with a NaN is false, so the negated test catches it here. Written as v < lo,
  // a NaN would pass both tests and be stored.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Used where a mode name is not recognised. The text is only reported; the caller picks the
// fallback mode itself.
void Phrase175(const char* text) {
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

// The result matters to callers that clamp: they hold the field within bounds only after a
// successful parse. Callers without bounds discard it.
bool ReadReal(float* field, const std::string& value) {
  return ParseTLXFloat(field, value.c_str());
}

bool ReadInt(SLong* field, const std::string& value) {
  return ParseTLXInt(field, value.c_str());
}

// Adds one file number to a fixed-size list. The text must first pass ReadReal, then -1 is skipped
// silently as "no file", while other negative numbers get a warning. A fraction is cut off, so
// "12.7" adds 12. Single precision alone would not do: 16777217 would turn into 16777216.
void AddToList(AddFileList& list, const std::string& value, const char* name) {
  float real = 0.0f;
  if (!ReadReal(&real, value)) return;
  if (real == -1.0f) return;
  // Read again in double precision so that every 32-bit number is kept exactly; a number that
  // is no file number (negative, too large) is refused like a bad text.
  double exact = std::strtod(value.c_str(), nullptr);
  // Has to come before the cast, because converting a double outside the unsigned range is
  // undefined. Written as a negated range, it refuses a NaN as well.
  if (!(exact >= 0.0 && exact < 4294967296.0)) {
    TLXWarning("Float value '%s' ignored.\n", value.c_str());
    return;
  }
  ULong number = static_cast<ULong>(exact);
  // Duplicates are looked for before the limit is checked, so repeating a number that is already
  // in a full list gives no warning.
  for (int i = 0; i < list.count; ++i) {
    if (list.numbers[i] == number) return;
  }
  if (list.count >= kMaxAddFiles) {
    TLXWarning("Too many %s's, maxmal %ld allowed\n", name, static_cast<long>(kMaxAddFiles));
    return;
  }
  list.numbers[list.count++] = number;
}

// Fills the add only after all four numbers were read, so a bad line leaves it untouched.
// "100,200,90.5,7" gives x 100, z 200, heading 90.5 and shape 7. A blank after a comma is
// accepted, one before a comma is not, and text after the fourth number is ignored. The locals are
// unsigned long because %lu demands exactly that type.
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
  // The width 255 leaves room for the terminating zero in the 256 characters of the buffer. The
  // model comes last because %s runs to the next blank and would swallow any comma and field
  // behind it.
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
// when the key is the prefix alone ("OBJECT_ADD = 1,2,3,4"). An equals sign within the
// parameters stays in them, also at their end, so that a model name such as "pilot=" reads
// back as written.
std::string AddParams(const Line& line, size_t prefixLength) {
  std::string params = core::Trim(line.key.substr(prefixLength));
  if (params.empty()) return line.value;
  // Tests the flag and not whether the value is empty: with "pilot=" the value is empty, and the
  // equals sign would be lost.
  if (line.has_equals) params += "=" + line.value;
  return params;
}

// Ignores case and returns the position in the table, which the callers store as the mode number.
// The order of each name table is therefore part of the setting's meaning and has to agree with
// the matching table in WriteBody.
int IndexOfName(const std::string& value, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(value.c_str(), names[i]) == 0) return i;
  }
  return -1;
}

// Reads the bracketed indices of a key such as "TEMP_AG_SN[3,1]" after its prefix (which ends
// in the opening bracket), the way "PREFIX[%d,%d]" scans: blanks before a number are allowed,
// the closing bracket is not checked. Each index must lie within 0 and its upper bound. False,
// after the invalid-syntax warning or the given range warning, when the key is not usable.
bool ReadKeyIndices(const std::string& key, size_t prefixLength, const int* upper, int count,
                    const char* rangeWarning, int* indices) {
  const char* p = key.c_str() + prefixLength;
  bool inRange = true;
  for (int i = 0; i < count; ++i) {
    // From the second index on, a comma must stand where the previous number ended. Anything else,
    // the end of the key included, clears p and ends in the syntax warning below.
    if (i > 0 && *p++ != ',') p = nullptr;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // make a good index look out of range.
    errno = 0;
    long n = p != nullptr ? std::strtol(p, &end, 10) : 0;
    if (p == nullptr || end == p) {
      TLXWarning("Invalid syntax: '%s', maybe you used spaces?, ignored! ", key.c_str());
      return false;
    }
    // A number beyond the int range is refused like any index out of range.
    inRange = inRange && errno != ERANGE && n >= 0 && n <= upper[i];
    // An index out of range does not end the loop: the remaining ones are still scanned, so a
    // later syntax error is reported in place of the range. For "TEMP_AG_SN[40,1]" the 40 exceeds
    // 31, the 1 is still read, and then the range warning follows. The stored 0 is a placeholder
    // that callers must not use after a false result.
    indices[i] = inRange ? static_cast<int>(n) : 0;
    p = end;
  }
  // Passed as an argument of "%s", so that a percent sign in the warning would not be taken as a
  // format.
  if (!inRange) TLXWarning("%s", rangeWarning);
  return inRange;
}

// Switches that have no settings object, matched with case.
struct SwitchKey {
  const char* key;
  // A pointer to member names the switch without binding it to an object; ReadSwitch applies it to
  // TLX_Values.
  bool TLXValues::*field;
};

// Takes the table by reference to an array, so its length is deduced and a new row needs no count
// changed. A key found in the table counts as handled whatever its value says.
template <size_t N>
bool ReadSwitch(const SwitchKey (&table)[N], const std::string& key, const std::string& value) {
  for (const SwitchKey& entry : table) {
    if (key == entry.key) {
      TLX_Values.*entry.field = ParseTLXBool(value.c_str());
      return true;
    }
  }
  return false;
}

}  // namespace

// Tries the keys one after another and stores straight into TLX_Values; the first match returns.
// Keys that are ignored or hold a bad value also return true, which keeps them from being tried as
// a registered setting or a late key. Names are compared with case, BULLET_LIFESPAN excepted. The
// additional flag matters here for the object adds alone. stop is set but not cleared, so the
// caller has to start with false.
bool ReadEarlyKey(const Line& line, bool additional, bool& stop) {
  TLXValues& v = TLX_Values;
  const std::string& key = line.key;
  const std::string& value = line.value;
  if (key == "VERSION") {
    // The whole text must be one of the four digits: "3" gives '3' - '0' = 3, while "03" or "3.0"
    // is refused and stops the reading.
    if (value == "3" || value == "2" || value == "1" || value == "0") {
      SetTLXFileVersion(value[0] - '0');
    } else {
      TLXWarning("Invalid version number (%s) in tlx.txt -> using defaults for all values!\n",
                 value.c_str());
      stop = true;
    }
    return true;
  }
  // Matched by prefix because the parameters may be part of the key, as in "OBJECT_ADD 1,2,3,4".
  // The 10 passed to AddParams is the length of this prefix and must change with it.
  if (StartsWith(key, "OBJECT_ADD")) {
    std::string params = AddParams(line, 10);
    ObjectAddLine add;
    if (!ParseObjectAdd(params, add)) {
      TLXWarning("Error in the parameters of the following 'OBJECT_ADD': '%s'.\n", params.c_str());
      return true;
    }
    add.comment = line.comment;
    // Adds from an additional file go to the hook but are not kept, otherwise the next save would
    // write them into the main file.
    if (!additional) g_state.object_adds.push_back(add);
    g_state.hooks.objectAdd(add, -2, 0);
    return true;
  }
  // Same course as OBJECT_ADD, with 13 as the length of the prefix.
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
    g_state.hooks.charAnimAdd(add, -2, 0);
    return true;
  }
  // The comma operator drops the parse result: the key counts as handled even when its number was
  // bad. The other one-line returns below work the same way.
  if (key == "CPTVIEWPOINTTRAVELRATE") return ReadReal(&v.CPTVIEWPOINTTRAVELRATE, value), true;
  if (StartsWith(key, "KAV_DITHER_LOOK_UP[")) {
    static const int kUpper[] = {31};
    int index = 0;
    // The index is used only after a true result, which keeps it within the 32 entries of the
    // table. Upper bounds are inclusive, hence 31 and not 32.
    if (ReadKeyIndices(key, std::strlen("KAV_DITHER_LOOK_UP["), kUpper, 1,
                       "In a KAV_DITHER_LOOK_UP, the index has to be in the range 0..31.\n"
                       "KAV_DITHER_LOOK_UP ignored.\n",
                       &index)) {
      ReadInt(&v.KAV_DITHER_LOOK_UP[index], value);
    }
    return true;
  }
  if (key == "DITHER_FACTOR") {
    // Starts from the current factor so that the switch below has a defined value even if the
    // parse stores nothing.
    SLong factor = v.DITHER_FACTOR;
    ReadInt(&factor, value);
    // The factor and its two levels are set together, since only the factor is written to the file
    // and the levels must follow from it. A 4 gives levels 7 and 7; an unsupported 3 falls back to
    // factor 1 with levels 5 and 6.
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
  // Accepted without effect; returning true keeps the key from being looked up further.
  if (key == "ALTITUDE_SHIFT") return true;
  if (key == "NEAR_CLIP_COCKPIT") {
    // Clamped after the parse, so 0.2 becomes 1 and 250 becomes 100.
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
    // A value out of range falls back to 0 instead of the nearest bound: 3 gives 0, not 2.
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
    static const int kUpper[] = {3};
    int frequency = 0;
    if (ReadKeyIndices(key, std::strlen("TEMP_AGTL_SN["), kUpper, 1,
                       "In a TEMP_AGTL_SN, the frequency has to be in the range 0..3.\n"
                       "TEMP_AGTL_SN ignored.\n",
                       &frequency)) {
      ReadReal(&v.TEMP_AGTL_SN[frequency], value);
    }
    return true;
  }
  if (StartsWith(key, "TEMP_AG_SN[")) {
    // Upper bounds in the order of the key, area type first and frequency second. They match the
    // 32 by 4 loops in WriteBody, so "TEMP_AG_SN[3,1]" sets row 3, column 1.
    static const int kUpper[] = {31, 3};
    int indices[2] = {0, 0};
    if (ReadKeyIndices(key, std::strlen("TEMP_AG_SN["), kUpper, 2,
                       "In a TEMP_AG_SN, the areaType has to be in the range 0..31 and the "
                       "frequency has to be in the range 0..3.\nTEMP_AG_SN ignored.\n",
                       indices)) {
      ReadReal(&v.TEMP_AG_SN[indices[0]][indices[1]], value);
    }
    return true;
  }
  if (key == "TRACKIR_Z_AXIS_MODE") return ReadInt(&v.TRACKIR_Z_AXIS_MODE, value), true;
  if (key == "TRACKIR_UDP_PORT") return ReadInt(&v.TRACKIR_UDP_PORT, value), true;
  if (key == "ANIM_SINK_LIFETIME_FACTOR" || key == "ANIM_SINK_PITCHRANGE_REDUCE_FACTOR") {
    return true;
  }
  if (key == "EYE_X_POS") return ReadReal(&v.EYE_X_POS, value), true;
  if (key == "EYE_Y_POS") return ReadReal(&v.EYE_Y_POS, value), true;
  if (key == "EYE_Z_POS") return ReadReal(&v.EYE_Z_POS, value), true;
  // Each eye position has its own bounds, so one loop can read and clamp them all. For instance,
  // -50 for EYE_Z_POS_SPITFIRE is raised to 0.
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
  // Keys accepted without effect. They are compared whole, so "KAV_CAN" does not cover "KAV_CAN_A"
  // and each name needs its own entry.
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
      double centiseconds = static_cast<double>(seconds) * 100.0 + std::copysign(1e-3, seconds);
      // Checked before the cast, which is undefined outside the integer range. A NaN fails both
      // comparisons and ends in the warning; the previous lifespan then stays.
      if (centiseconds > -2147483648.0 && centiseconds < 2147483647.0) {
        // Seconds become whole centiseconds. The text "0.29" is about 0.28999999 as a float, or
        // 28.999999 after scaling, and would truncate to 28; with the bias it is 29.000999 and
        // gives 29, which the writer prints as 0.29 again.
        v.BULLET_LIFESPAN = static_cast<SLong>(std::trunc(centiseconds));
      } else {
        TLXWarning("Float value '%s' ignored.\n", value.c_str());
      }
    }
    return true;
  }
  // Names must match in full, so TRACKIR does not catch TRACKIR_UDP_PORT and the order of the rows
  // has no influence.
  static const SwitchKey kEarlySwitches[] = {
      {"TLX_OUT_CACHING", &TLXValues::TLX_OUT_CACHING},
      {"TRACKIR", &TLXValues::TRACKIR},
      {"NO_OUTSIDE_TRACKIR", &TLXValues::NO_OUTSIDE_TRACKIR},
      {"PADLOCK_OVERRIDES_TRACKIR", &TLXValues::PADLOCK_OVERRIDES_TRACKIR},
      {"PRELOAD_STANDARD_FILES", &TLXValues::PreLoadStandardFiles},
      {"AUTOMATIC_PRELOAD", &TLXValues::AutomaticPreload},
      {"VIEW_TIME_FUDGE", &TLXValues::VIEW_TIME_FUDGE},
      {"DEBUG_RUDDER", &TLXValues::DEBUG_RUDDER},
  };
  if (ReadSwitch(kEarlySwitches, key, value)) return true;
  if (key == "KAV_SCREENSHOT_MODE") {
    ReadInt(&v.KAV_SCREENSHOT_MODE, value);
    if (v.KAV_SCREENSHOT_MODE < 0 || v.KAV_SCREENSHOT_MODE > 4) v.KAV_SCREENSHOT_MODE = 0;
    return true;
  }
  // Not an early key: the registered settings and the retired names get their turn, then
  // ReadLateKey.
  return false;
}

// The keys read after the registered settings and the retired names.
bool ReadLateKey(const Line& line) {
  TLXValues& v = TLX_Values;
  const std::string& key = line.key;
  const std::string& value = line.value;
  // ENABLE_AUTO_TEXTURE_RES, ENABLE_TOWN_AND_FOREST_RAISES and USE_PCX_OR_DDS take effect for the
  // current run only, since WriteBody writes fixed values for them.
  static const SwitchKey kLateSwitches[] = {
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
  if (ReadSwitch(kLateSwitches, key, value)) return true;
  // The components are stored without a range check in this table; limiting them is left to
  // whoever receives the colours.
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
    // The position is the stored mode, so LIMITED is 1. An unknown name selects 2, SMOOTHEN, the
    // same name the writer uses for modes it cannot find.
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
    // REGULAR is 2 and VETERAN 3 in this numbering; kSkill in WriteBody repeats the order. NONE,
    // at 6, is also the fallback for a misspelt name.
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
      // Rounded to the nearest integer, halves upward: floor, not truncation, so that a
      // negative count written back reads as itself (truncation would add one every start).
      char text[64];
      // The rounded number goes through text and ParseTLXInt instead of a cast, which would be
      // undefined for a huge float. 12.5 gives floor(13.0) = 13, and -3 gives floor(-2.5) = -3.
      // The largest float needs fewer than 50 characters in this format, so the buffer holds it.
      std::snprintf(text, sizeof text, "%f", std::floor(static_cast<double>(count) + 0.5));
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
    // Both numbers are read into locals first, so a line with just one of them changes neither
    // entry.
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

}  // namespace settings_internal
