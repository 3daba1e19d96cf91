// The writer of the settings file: the fixed layout of "tlx.txt", the backups that each
// rewrite shifts, and the summary of a reading in "tlx_out.txt".

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "core/helpers.h"
#include "core/settings_file_internal.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"

namespace settings_internal {
namespace {

// Must be a version that ReadEarlyKey accepts, now 0 to 3; with any other number the next start
// would stop reading at the first line.
constexpr int kWrittenVersion = 3;

// The key is an argument and the state is part of the format, so both formats must keep exactly
// one %s.
void WriteSwitch(std::FILE* f, const char* key, bool on) {
  std::fprintf(f, on ? "%s=ON\n" : "%s=OFF\n", key);
}

// Falls back to the other name for a number outside the table and for a null entry. The tables in
// WriteBody hold null at the place of their default: mode 2 of kSmoothen and an invalid 9 both
// give "SMOOTHEN".
const char* ModeName(int mode, const char* const* names, int count, const char* other) {
  return mode >= 0 && mode < count && names[mode] != nullptr ? names[mode] : other;
}

// A value or comment that starts after `used` characters of its line, cut to what the reader
// takes of the line and without the trailing blanks it drops: what is written must read back
// as the same text, or every start would change the file again.
std::string FitToLine(const std::string& text, size_t used) {
  // With 1020 characters used, 3 of the 1023 remain. The comparison comes first because the
  // unsigned subtraction would wrap around to a huge length when the line is already full.
  std::string kept = used < kLineMax ? text.substr(0, kLineMax - used) : std::string();
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t' || kept.back() == '\r')) {
    kept.pop_back();
  }
  return kept;
}

// A real truncated toward zero and held within the int range (NaN gives 0): a float beyond
// the range has no int, and a cast of it is undefined.
int TruncatedInt(float value) {
  if (std::isnan(value)) return 0;
  // The largest int, 2147483647, has no exact float, so the test uses the next power of two with
  // >=. Values in between are cut toward zero: 12.9 gives 12 and -0.5 gives 0.
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// An object-add line: its values, then its comment as far as the line takes it.
void WriteAddLine(std::FILE* f, const char* values, const std::string& comment) {
  std::string line = values;
  if (!comment.empty()) {
    // The 2 stands for the blank and the hash sign put before the comment. After values of 40
    // characters, 1023 - 42 = 981 characters of comment fit.
    const std::string kept = FitToLine(comment, line.size() + 2);
    // A comment of nothing but blanks, or one without room, is left out together with its hash
    // sign.
    if (!kept.empty()) line += " #" + kept;
  }
  line += '\n';
  std::fputs(line.c_str(), f);
}

}  // namespace

// Appends to the output file and does nothing when it cannot be opened. The two counts limit which
// added files are listed: the first so many of each list, and no more than it holds.
void WriteSummary(int binsBefore, int x8sBefore) {
  const TLXValues& v = TLX_Values;
  std::FILE* f = std::fopen(SettingsPath("tlx_out.txt").c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "TLX_Values.DebugOutput = %d\n", static_cast<int>(v.DebugOutput));
  if (v.PreLoadStandardFiles) std::fputs("TLX_Values.PreLoadStandardFiles\n", f);
  if (v.AutomaticPreload) std::fputs("TLX_Values.AutomaticPreload\n", f);
  std::fprintf(f, "TLX_Values.ZqLandScapeTextures = %d\n", static_cast<int>(v.ZqLandScapeTextures));
  for (int i = 0; i < binsBefore && i < v.ADD_BIN.count; ++i) {
    // Entries holding 0xFFFFFFFF are left out of the summary.
    if (v.ADD_BIN.numbers[i] != 0xFFFFFFFFu) std::fprintf(f, "ADD_BIN=%u\n", v.ADD_BIN.numbers[i]);
  }
  for (int i = 0; i < x8sBefore && i < v.ADD_X8.count; ++i) {
    if (v.ADD_X8.numbers[i] != 0xFFFFFFFFu) std::fprintf(f, "ADD_X8=%u\n", v.ADD_X8.numbers[i]);
  }
  std::fclose(f);
}

// Writes the layout from top to bottom out of TLX_Values, the registered settings and the adds
// kept in g_state. Each key must be spelled the way the reader compares it, or its setting is lost
// at the next start. Write errors are not checked line by line; WriteTLXValues asks the stream
// once at the end.
void WriteBody(std::FILE* f) {
  const TLXValues& v = TLX_Values;
  // Stands first so that the reader knows the version before it meets any setting.
  std::fprintf(f, "VERSION = %i\n", kWrittenVersion);
  std::fputs("# KAV version\n# TLX Release version\n\n# (floating point) numbers :\n", f);
  std::fprintf(f, "TRACKIR_Z_AXIS_MODE = %d\n", static_cast<int>(v.TRACKIR_Z_AXIS_MODE));
  std::fprintf(f, "TRACKIR_UDP_PORT = %d\n", static_cast<int>(v.TRACKIR_UDP_PORT));
  std::fprintf(f, "EYE_X_POS = %f\n", static_cast<double>(v.EYE_X_POS));
  std::fprintf(f, "EYE_Y_POS = %f\n", static_cast<double>(v.EYE_Y_POS));
  std::fprintf(f, "EYE_Z_POS = %f\n", static_cast<double>(v.EYE_Z_POS));
  std::fprintf(f, "NEAR_CLIP_NON_COCKPIT = %f\n", static_cast<double>(NearClipNonCockpit));
  std::fprintf(f, "ZQ_LANDSCAPE_TEXTURES= %d\n", static_cast<int>(v.ZqLandScapeTextures));
  std::fprintf(f, "KAV_SCREENSHOT_MODE= %d\n", static_cast<int>(v.KAV_SCREENSHOT_MODE));
  // The length passed to FitToLine must be that of the text before %s in the format. Only key and
  // value have to fit the reader's line; a hint pushed beyond the limit is comment and may be
  // dropped.
  std::fprintf(f, "SHADER2TWEAK= %s# give full path!\n",
               FitToLine(v.SHADER2TWEAK, std::strlen("SHADER2TWEAK= ")).c_str());
  std::fprintf(
      f,
      "Single_Character_Label_Enemy= %s       # Input a single character Label for "
      "the Enemy of your choice\n",
      FitToLine(v.Single_Character_Label_Enemy, std::strlen("Single_Character_Label_Enemy= "))
          .c_str());
  std::fprintf(
      f,
      "Single_Character_Label_Friendly= %s       # Input a single character Label for "
      "the Friendly of your choice\n",
      FitToLine(v.Single_Character_Label_Friendly, std::strlen("Single_Character_Label_Friendly= "))
          .c_str());
  // Stored in centiseconds and written in seconds, so 29 becomes 0.29; two decimals carry the
  // whole precision of the setting.
  std::fprintf(f, "BULLET_LIFESPAN = %.2f\n", v.BULLET_LIFESPAN * 0.01);
  std::fprintf(f, "CPTVIEWPOINTTRAVELRATE = %f\n", static_cast<double>(v.CPTVIEWPOINTTRAVELRATE));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_COUNT= %i\n",
               static_cast<int>(v.IN_CLOUD_EFFECT_POLY_COUNT));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_SIZE= %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_POLY_SIZE));
  std::fprintf(f, "IN_CLOUD_EFFECT_POLY_DOMAIN= %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_POLY_DOMAIN));
  // Separated by a blank and not a comma, as the reader scans for "%f %f".
  std::fprintf(f, "IN_CLOUD_EFFECT_DENSITY = %.4f %.4f\n",
               static_cast<double>(v.IN_CLOUD_EFFECT_DENSITY[0]),
               static_cast<double>(v.IN_CLOUD_EFFECT_DENSITY[1]));
  // The two dither levels are not written, because the reader derives them from the factor.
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

  // Position equals mode number, as in ReadLateKey. The null marks SMOOTHEN, which is supplied as
  // the fallback name; kGauges and kSkin do the same with their defaults.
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
  // Holds six names without NONE: 6 and any invalid number lie outside the table and are written
  // as NONE.
  static const char* const kSkill[] = {"HERO", "ACE", "REGULAR", "VETERAN", "POOR", "NOVICE"};
  // Ends with the line break, which is why the two formats below have none.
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

  // The registered settings write their own lines. This needs the registration that WriteTLXValues
  // makes sure of before it calls WriteBody.
  for (int i = 0; i < TLXVarCount(); ++i) TLXVar(i)->Write(f);

  // Fixed text on purpose, not the current values: a change made in the file holds for one run,
  // and this rewrite undoes it.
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
  // Written truncated, and only when that is not 0: a line "=0" would vanish at the next
  // start, changing the file without a change of setting.
  for (int area = 0; area < 32; ++area) {
    for (int freq = 0; freq < 4; ++freq) {
      // The test is made on the truncated number: 3.7 is written as 3, while 0.4 becomes 0 and
      // gets no line.
      const int value = TruncatedInt(v.TEMP_AG_SN[area][freq]);
      if (value != 0) std::fprintf(f, "TEMP_AG_SN[%d,%d]=%d\n", area, freq, value);
    }
  }
  std::fputs("\n# AutoGen TreeLine stuff (experimental):\n", f);
  for (int freq = 0; freq < 4; ++freq) {
    const int value = TruncatedInt(v.TEMP_AGTL_SN[freq]);
    if (value != 0) std::fprintf(f, "TEMP_AGTL_SN[%d]=%d\n", freq, value);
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

  // Decides on the heading alone, so that a file without added entries does not end with an empty
  // section.
  bool anyAdds = v.ADD_BIN.mainCount > 0 || v.ADD_X8.mainCount > 0 ||
                 !g_state.object_adds.empty() || !g_state.char_anim_adds.empty();
  if (anyAdds) std::fputs("\n# Added files and objects:\n", f);
  // Writes just the first mainCount numbers, not the whole list; the second condition keeps the
  // index within the filled part.
  for (int i = 0; i < v.ADD_BIN.mainCount && i < v.ADD_BIN.count; ++i) {
    std::fprintf(f, "ADD_BIN = %u\n", v.ADD_BIN.numbers[i]);
  }
  for (int i = 0; i < v.ADD_X8.mainCount && i < v.ADD_X8.count; ++i) {
    std::fprintf(f, "ADD_X8 = %u\n", v.ADD_X8.numbers[i]);
  }
  // In the form the reader has always taken: the values follow the key's name directly.
  // (The values take at most some 350 characters: a float in %f, a model word of 255.)
  char values[kLineMax + 1];
  for (const ObjectAddLine& add : g_state.object_adds) {
    // Without an equals sign, so the whole text arrives as the key and AddParams cuts the prefix
    // off. The order x, z, heading, shape is the one ParseObjectAdd scans.
    std::snprintf(values, sizeof values, "OBJECT_ADD %u,%u,%f,%u", add.x, add.z,
                  static_cast<double>(add.heading), add.shape);
    WriteAddLine(f, values, add.comment);
  }
  for (const CharAnimAddLine& add : g_state.char_anim_adds) {
    // The model stays last, because the reader takes it as one word up to the next blank.
    std::snprintf(values, sizeof values, "CHAR_ANIM_ADD %u,%u,%u,%f,%s", add.x, add.z, add.height,
                  static_cast<double>(add.heading), add.model.c_str());
    WriteAddLine(f, values, add.comment);
  }
}

}  // namespace settings_internal

using namespace settings_internal;

// Opens the path, writes the body and reports whether every byte got out. A null path takes the
// same way as a file that cannot be opened: warning and false. The target is emptied on opening,
// which is why SaveTLXValues passes a temporary name.
bool WriteTLXValues(const char* path) {
  RegisterTLXValues();
  std::FILE* f = path != nullptr ? std::fopen(path, "w") : nullptr;
  if (f == nullptr) {
    TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
    return false;
  }
  WriteBody(f);
  // The error flag has to be read before fclose, after which the stream may not be touched.
  bool ok = !std::ferror(f);
  // fclose flushes the last buffered text, so a full disk may show up only here. It stands left of
  // && so that the file is closed even when an error was already found.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
  return ok;
}

// Works in a fixed order: new text to "tlx.tmp", backups shifted, old file kept as "tlx.bu0", new
// file moved into place. The temporary file lies in the settings folder like the target, so the
// final rename does not have to cross file systems.
bool SaveTLXValues() {
  // Written aside first: the backups rotate only once a sound new file exists.
  std::string temp = SettingsPath("tlx.tmp");
  if (!WriteTLXValues(temp.c_str())) {
    // Removes what a failed write may have left; the main file and the backups have not been
    // touched yet.
    std::remove(temp.c_str());
    return false;
  }
  std::string main = SettingsPath("tlx.txt");
  std::string backup[4];
  for (int i = 0; i < 4; ++i) {
    std::string name = "tlx.bu" + std::to_string(i);
    backup[i] = SettingsPath(name.c_str());
  }
  // The oldest backup goes first to clear the name for the shift, since not every platform lets
  // rename replace an existing file.
  if (core::FileExists(backup[3].c_str())) std::remove(backup[3].c_str());
  // Runs from the oldest down: bu2 to bu3, bu1 to bu2, bu0 to bu1. In the other direction each
  // move would land on a backup not yet shifted. Afterwards "tlx.bu0" is free, which
  // create_hard_link needs, as it fails on an existing name.
  for (int i = 2; i >= 0; --i) {
    if (core::FileExists(backup[i].c_str())) std::rename(backup[i].c_str(), backup[i + 1].c_str());
  }
  // The old file becomes the first backup by a second name (or a copy), and the new one then
  // replaces it in one step: there is always a "tlx.txt", even when the last step fails.
  if (core::FileExists(main.c_str())) {
    std::error_code ec;
    // The forms with an error code do not throw on a file system error, so a file system without
    // hard links leads on to the copy.
    std::filesystem::create_hard_link(main, backup[0], ec);
    if (ec) std::filesystem::copy_file(main, backup[0], ec);
  }
  // Until this succeeds, "tlx.txt" still holds the old settings; on failure only the temporary
  // file is removed.
  if (std::rename(temp.c_str(), main.c_str()) != 0) {
    std::remove(temp.c_str());
    TLXWarning("Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
    return false;
  }
  return true;
}
