/*
 * Reads files of KEY = value lines into TLX_Values and keeps the state of the reading in g_state.
 * LoadTLXValues drives it: the main reading resets the settings, offers each line to one reader
 * after another, and then brings the settings that depend on each other into line. An additional
 * reading does the same on top of the current values, without the reset. The main file is read
 * once, until ForgetReading clears the mark, and SetSettingsFolder has to come first for the
 * default path to lie in that folder.
 */
#include "core/settings_file.h"

#include <cstdio>

#include "core/debug_phrases.h"
#include "core/helpers.h"
#include "core/settings_file_internal.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "platform/ui/message_box.h"

namespace settings_internal {

ReaderState g_state;

}  // namespace settings_internal

using namespace settings_internal;

namespace {

// Reads one line of at most kLineMax characters; the rest of a longer line is dropped so that
// it never reads as a line of its own. A zero byte ends the line's text too (the rest up to the
// line end is dropped): the writer writes texts and comments as C strings, and what was kept
// must be what it writes. False at the end of the file. The file is the reading's own, never
// shared with another thread, so each character is taken without the stream's lock.
bool ReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  bool ended = false;
  while ((c = getc_unlocked(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\0') ended = true;
    if (!ended && line.size() < kLineMax) line.push_back(static_cast<char>(c));
  }
  // An empty line still gives true, because its line feed was taken, and so does a last line
  // without a line feed.
  return any;
}

// The first registered setting in registration order that takes the key parses the value.
bool ReadRegistered(const Line& line) {
  BaseTLXVar* var = TLXVar(FindTLXVar(line.key.c_str()));
  // False both for an unknown key and for a value that Parse refuses, so in either case the line
  // goes on to the later readers.
  return var != nullptr && var->Parse(line.key.c_str(), line.value.c_str());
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

// The comment is cut off before the equals sign is looked for, so "A = 5 # was = 6" gives the key
// A, the value 5 and the comment " was = 6". Just the first equals sign splits: "A = b = c" has
// the value "b = c".
Line SplitLine(const std::string& raw) {
  Line line;
  std::string text = core::Trim(raw);
  size_t hash = text.find('#');
  if (hash != std::string::npos) {
    line.comment = text.substr(hash + 1);
    line.has_comment = true;
    text = core::Trim(text.substr(0, hash));
  }
  size_t eq = text.find('=');
  if (eq == std::string::npos) {
    line.key = text;
  } else {
    line.key = core::Trim(text.substr(0, eq));
    line.value = core::Trim(text.substr(eq + 1));
    line.has_equals = true;
  }
  return line;
}

template <typename T, typename U>
void HoldAngle(T& value, U lo, U hi) {
  if (value < lo) value = static_cast<T>(lo);
  if (value > hi) value = static_cast<T>(hi);
}

// The order matters, as each step holds a value between bounds settled before it. In a main file
// with FOV_SMALL 80, FOV_LARGE 60 and FOV_MINIMAL 70, small drops to 60, and minimal, now above
// it, becomes 60 too. An additional file leaves the outer limits as they are.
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

}  // namespace

void SetSettingsFolder(const std::string& folder) {
  g_state.folder = folder;
}

std::string SettingsFolder() {
  return g_state.folder;
}

std::string SettingsPath(const char* name) {
  const std::string& folder = g_state.folder;
  // With no folder set, the bare name is relative to the working directory.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void AppendToTlxOut(const std::string& text) {
  if (std::FILE* f = std::fopen(SettingsPath("tlx_out.txt").c_str(), "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void ResetTLXValues() {
  RegisterTLXValues();
  // This also marks the main file as read: after a reset on its own, a main LoadTLXValues returns
  // without reading until ForgetReading.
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

// Each pair describes a line, base - slope * distance. With 2000, 6000 and 8000 the near line has
// slope 0.00032 and base 320, falling from 256 at 200000 to 128 at 600000; the far line falls from
// 127 there to 0 at 800000. Distances that are equal or out of order would divide by zero or turn
// the slope round, so they give a flat 255 or 127.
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
    // The failure is only noted here, for ReportSettingsOpenFailure to log later. A main reading
    // has already reset the settings, so the defaults stand.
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
    std::string trimmed = core::Trim(raw);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    Line line = SplitLine(trimmed);
    if (line.key == "FOV_MINIMAL") namedMin = true;
    if (line.key == "FOV_MAXIMAL") namedMax = true;
    // The first reader to take a line ends its turn, so this order decides who gets a key, and the
    // warning is left for keys that none of them knows. ReadEarlyKey can also end the whole
    // reading through stop.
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
  v.ListUsedSoundFiles = (v.DebugOutput & DebugBitMask(DebugBit::kUsedSoundFiles)) != 0;
  // Below version 2 the label distances are divided by 100, 300000 becoming 3000, except where
  // they equal 2000, 6000 or 8000. This must come before UpdateLabelAlphas, which works from the
  // converted values.
  if (TLXFileVersion() < 2) {
    if (v.LABEL_FULL_ALPHA != 2000) v.LABEL_FULL_ALPHA /= 100;
    if (v.LABEL_HALF_ALPHA != 6000) v.LABEL_HALF_ALPHA /= 100;
    if (v.LABEL_ZERO_ALPHA != 8000) v.LABEL_ZERO_ALPHA /= 100;
  }
  UpdateLabelAlphas();
  if (v.DebugOutput > 0) WriteSummary(binsBefore, x8sBefore);
  {
    const SLong colours[6] = {v.WATER_COLOUR_DARK_R,  v.WATER_COLOUR_DARK_G,
                              v.WATER_COLOUR_DARK_B,  v.WATER_COLOUR_LIGHT_R,
                              v.WATER_COLOUR_LIGHT_G, v.WATER_COLOUR_LIGHT_B};
    g_state.hooks.waterColour(colours);
  }
  if (!additional) {
    v.ADD_BIN.mainCount = v.ADD_BIN.count;
    v.ADD_X8.mainCount = v.ADD_X8.count;
  }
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
  if (g_state.failed_path == "tlx.txt") {
    AppendToTlxOut("\nI could not open the file 'tlx.txt'\n");
  } else {
    AppendToTlxOut("\nError: I could not open the file '" + g_state.failed_path + "'\n");
  }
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

void SetSettingsFileHooks(const SettingsFileHooks& hooks) {
  g_state.hooks = hooks;
}

const SettingsFileHooks& GetSettingsFileHooks() {
  return g_state.hooks;
}

// The folder goes back to its initial value as well, so it has to be set again before the next
// reading by default path; the hooks alone survive.
void settings_file::ForgetReading() {
  const SettingsFileHooks hooks = g_state.hooks;
  g_state = ReaderState{};
  g_state.hooks = hooks;
}

void settings_file::ResetForTests() {
  g_state = ReaderState{};
}
