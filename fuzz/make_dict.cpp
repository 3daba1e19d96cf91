// Writes the fuzz targets' dictionaries (libFuzzer's -dict= format: one quoted token a line)
// into the folder given (fuzz/dict), or with --check compares the files there with what it
// would write and names each that differs. The tokens come from the program's own tables
// where it has them (the registered settings, the written settings and type files, the type
// names, the comment-reader target's record) and from short lists here where it has none (the
// keys the settings reader handles by hand, syntax); every key and option listed here is
// checked against the reader that takes it, so a list that falls behind the program fails.
//
//   zv_fuzz_make_dict [--check] <dictionary folder>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "core/error_reporter.h"
#include "core/keyword_table.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "keyword_record.h"
#include "platform/os/install_root.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

struct Dictionary {
  Dictionary(std::string fileName, std::string aboutText)
      : file(std::move(fileName)), about(std::move(aboutText)) {}

  std::string file;
  std::string about;
  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;

  void Add(const std::string& token) {
    if (!token.empty() && seen.insert(token).second) tokens.push_back(token);
  }
  void Add(std::initializer_list<const char*> list) {
    for (const char* token : list) Add(std::string(token));
  }
};

// A failed check of a hand-kept list against the program.
int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "zv_fuzz_make_dict: %s\n", what.c_str());
  ++g_failures;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- settings ----

// Keys the reader handles itself that the writer leaves out of a file of defaults (read-only
// keys, lists and adds that are written only when they hold something); a key ending in "["
// takes an index.
const char* const kReadOnlySettingsKeys[] = {
    "OBJECT_ADD", "CHAR_ANIM_ADD", "ADD_BIN", "ADD_X8", "KAV_DITHER_LOOK_UP[", "TEMP_AG_SN[",
    "TEMP_AGTL_SN[", "ALTITUDE_SHIFT", "ANIM_SINK_LIFETIME_FACTOR",
    "ANIM_SINK_PITCHRANGE_REDUCE_FACTOR", "KAV_WING_OV_A", "KAV_WING_OV_B", "KAV_ENG_OV_A",
    "KAV_ENG_OV_B", "KAV_CAN_A", "KAV_CAN_B", "KAV_CAN", "KAV_ENG", "REINIT_JOYSTICK_OFTEN",
    "DISABLE_CONTINUE_QUIT", "PRELOAD_STANDARD_FILES", "AUTOMATIC_PRELOAD", "VIEW_TIME_FUDGE",
    "DEBUG_RUDDER", "PC_USING_KEYBOARD", "MOUSE_ROVING_CAM", "ALTERNATE_TIR6DOF_ALGO", "SKIP_INTRO",
    // Names of earlier releases, still accepted.
    "SMOOTHEN_FRAMERATE", "VIEW_DIST_FACTOR", "FLAP_DCD_109", "ME109TURNINSTRUMENT_MIN"};

// Values the reader takes by name, and the forms of a line.
const char* const kSettingsValues[] = {
    "ON", "OFF", "NONE", "LIMITED", "SMOOTHEN", "LIMIT_AND_SMOOTHEN", "DISPLAY_SELF_ALWAYS",
    "DISPLAY_PADLOCKED_PLANE_DAMAGE_DATA", "DISPLAY_PADLOCKED_PLANE_ALL_DATA", "DISABLE", "ENABLE",
    "FX_FILES_ONLY", "MS_FILES_ONLY", "HERO", "ACE", "REGULAR", "VETERAN", "POOR", "NOVICE", " = ",
    "=", "#", "[", "]", ",", "\n", "\r\n", "0x", "-1", "1e30", "nan",
    // The fuzz target's mark of a per-mission list.
    "#additional\n"};

// The key of a written settings line: the text before "=" (or "[" for an indexed key, which
// is kept), trimmed; empty for a comment or a blank line.
std::string KeyOfLine(const std::string& line) {
  if (line.empty() || line[0] == '#') return "";
  size_t end = line.find_first_of("=[");
  if (end == std::string::npos) return "";
  if (line[end] == '[') return line.substr(0, end + 1);
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, end);
}

// True when a line with key reads without the reader calling the key unknown.
bool SettingsKeyKnown(const std::string& folder, const std::string& key) {
  std::string line = key;
  if (key.back() == '[') {
    line += "0,0] = 1";
  } else if (key == "OBJECT_ADD" || key == "CHAR_ANIM_ADD") {
    line += " 1,2,3,4.0,model";
  } else {
    line += " = 1";
  }
  std::ofstream(folder + "/tlx.txt", std::ios::binary) << line << "\n";
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  SetSettingsFolder(folder);
  _Error.ResetForTests();
  LoadTLXValues();
  return _Error.CollectedText().find("know this variable") == std::string::npos;
}

Dictionary SettingsDictionary(const std::string& folder) {
  Dictionary dict{"settings.dict", "The settings file tlx.txt: its keys and the values it names."};
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  SetSettingsFolder(folder);
  RegisterTLXValues();
  std::vector<std::string> keys;
  for (int i = 0; i < TLXVarCount(); ++i) keys.push_back(TLXVar(i)->Key());
  const std::string written = folder + "/written.txt";
  if (!WriteTLXValues(written.c_str())) Fail("cannot write the default settings");
  for (const std::string& line : Lines(ReadText(written))) keys.push_back(KeyOfLine(line));
  for (const char* key : kReadOnlySettingsKeys) {
    if (!SettingsKeyKnown(folder, key))
      Fail(std::string("the settings reader does not know ") + key);
    keys.push_back(key);
  }
  for (const std::string& key : keys) dict.Add(key);
  for (const char* value : kSettingsValues) dict.Add(value);
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  return dict;
}

// ---- keyword files ----

// The keywords of a type file as the program writes it: the first word of each line.
void AddWrittenKeywords(Dictionary& dict, const std::string& folder, VehicleInit& type) {
  const std::string path = folder + "/type.acd";
  if (!WriteVehicleTypeFile(path, type)) Fail("cannot write a built-in type file");
  for (const std::string& line : Lines(ReadText(path))) {
    if (line.empty() || line[0] == '#') continue;
    dict.Add(line.substr(0, line.find(' ')));
  }
}

Dictionary KeywordDictionary(const std::string& folder) {
  Dictionary dict{"keywords.dict",
                  "Keyword files (type files and the comment-reader target's record): kinds, "
                  "keywords, type names and the reader's syntax."};
  dict.Add({"plane", "tank", "ship"});
  Vehicle_Manager.Clear();
  Vehicle_Manager.BuildDefaultVehicleTypes(folder);
  for (SLong i : {SLong(0), SLong(PT_FIRST_GROUND)}) {
    if (VehicleInit* type = Vehicle_Manager.GetType(i)) AddWrittenKeywords(dict, folder, *type);
  }
  Vehicle_Manager.Clear();
  for (const KeywordEntry* e = fuzz::keyword_record::kTable; e->name != nullptr; ++e) {
    dict.Add(e->name);
  }
  for (const KeywordSymbol& symbol : fuzz::keyword_record::kSymbols) dict.Add(symbol.name);
  for (const char* name : KeywordTypeNames) dict.Add(std::string("\"") + name + "\"");
  dict.Add({"\"", "#", "{", "}", "{ 0 0 0 0 }", "\n", "\r\n", "0x", "-", ".", "e-", "e+",
            "2147483648", "4294967296", "1e39", "65536"});
  return dict;
}

// ---- INI files ----

Dictionary IniDictionary() {
  Dictionary dict{"ini.dict", "INI files and the particle definitions: sections, pairs, comments."};
  dict.Add({"[", "]", "=", ";", "\n", "\r\n", " = ", "[smoke]", "emitter[0]", "smoke", "fire",
            "spark", "ca", ",", "0.5", "-1"});
  return dict;
}

// ---- directory tables ----

Dictionary DirectoryDictionary() {
  Dictionary dict{"directories.dict",
                  "ROOTS.DIR, its companions and DIR.DIR lists: numbers, names of the fuzz "
                  "targets' tree, quoting and path pieces."};
  dict.Add({"DIR.DIR",
            "ROOTS.DIR",
            "ROOTS3.DIR",
            "ROOTS4.DIR",
            "maps",
            "tiles",
            "\"Data Files\"",
            "roots2",
            "\"second base\"",
            "15 roots2\n",
            "5 maps\n",
            "6 5 tiles\n",
            " .\n",
            "..",
            "\\",
            "/",
            "C:",
            "\"",
            "\n",
            "\r\n",
            "\t",
            " ",
            "0",
            "5",
            "15",
            "16",
            "255",
            "256",
            "99999",
            "%companion\n"});
  // Binary lists: the zero padding of a 16-byte slot.
  dict.Add(std::string(4, '\0'));
  return dict;
}

// ---- the type index ----

Dictionary TypeIndexDictionary() {
  Dictionary dict{"type_index.dict", "models/model.idx: its version, file names and comments."};
  dict.Add({"4\n", "3\n", ".acd", "Tank.acd\n", "Spit.acd\n", "Boat.acd\n",
            "#Do not change anything before this line\n", "#", "\n", "\r\n"});
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    dict.Add(std::string(ReferenceTypeName(i)) + ".acd\n");
  }
  return dict;
}

// ---- the command line ----

const char* const kCommandLineOptions[] = {"--version", "--help", "--root", "--data"};

Dictionary CommandLineDictionary() {
  Dictionary dict{"command_line.dict", "The program's command line, one word a line."};
  for (const char* option : kCommandLineOptions) {
    const char* argv[] = {"zarvenhold", option, "folder", nullptr};
    if (app::ParseCommandLine(3, argv).action == app::CommandLine::Action::kUsageError) {
      Fail(std::string("the command line does not know ") + option);
    }
    dict.Add(std::string(option) + "\n");
    dict.Add(option);
  }
  dict.Add({"--root=", "--data=", "\n", "zarvenhold\n"});
  dict.Add(std::string(1, '\0'));
  return dict;
}

// ---- output ----

std::string Quoted(const std::string& token) {
  std::string out = "\"";
  for (unsigned char c : token) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Render(const Dictionary& dict) {
  std::string text = "# " + dict.about + "\n# Written by zv_fuzz_make_dict; do not edit.\n";
  for (const std::string& token : dict.tokens) text += Quoted(token) + "\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: %s [--check] <dictionary folder>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[argc - 1];
  std::error_code ec;
  std::string pattern = std::filesystem::temp_directory_path(ec).string();
  if (ec || pattern.empty()) pattern = "/tmp";
  pattern += "/zv_dict_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string tmp = pattern;
  platform::os::SetInstallRoot(tmp + "/");

  const std::vector<Dictionary> dictionaries = {SettingsDictionary(tmp), KeywordDictionary(tmp),
                                                IniDictionary(),         DirectoryDictionary(),
                                                TypeIndexDictionary(),   CommandLineDictionary()};
  std::filesystem::remove_all(tmp, ec);

  for (const Dictionary& dict : dictionaries) {
    const std::string path = out + "/" + dict.file;
    const std::string text = Render(dict);
    if (check) {
      if (ReadText(path) != text) {
        Fail(path + " differs from the program's tables; run: zv_fuzz_make_dict " + out);
      }
    } else {
      std::filesystem::create_directories(out, ec);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
  }
  return g_failures == 0 ? 0 : 1;
}
