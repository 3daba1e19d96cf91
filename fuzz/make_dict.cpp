// Writes the fuzz targets' dictionaries (libFuzzer's -dict= format: one quoted token a line)
// into the folder given (fuzz/dict), or with --check compares the files there with what it
// would write and names each that differs. The tokens come from the program's own tables
// where it has them (the registered settings, the written settings and type files, the type
// names, the comment-reader target's record, the built-in curves, the quick-mission writer's
// headers, the battlefield codes, the model file's keyword tables) and from short lists here where
// it has none (the keys the settings reader handles by hand, syntax); every key and option listed
// here is checked against the reader that takes it, so a list that falls behind the program fails.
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
#include "flight/builtin_curves.h"
#include "flight/builtin_models/part_builders.h"
#include "flight/control_input.h"
#include "flight/curve.h"
#include "flight/curves_file.h"
#include "flight/engine_part.h"
#include "flight/model_generator.h"
#include "flight/model_keywords.h"
#include "flight/thrust_point.h"
#include "keyword_record.h"
#include "platform/os/install_root.h"
#include "world/bf_codes.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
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
  void Add(std::initializer_list<std::string> list) {
    for (const std::string& token : list) Add(token);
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

// ---- the curves file ----

// The kind words the curve reader takes, in both cases.
const char* const kCurveKinds[] = {"wrap", "limit", "WRAP", "LIMIT"};

// The groups and names of the built-in curves: the built-in models' sets, then the common ones.
void AddCurveNames(Dictionary& dict) {
  for (const auto& table : {builtin_models::TypeCurveTable(), BuiltInCurveTable()}) {
    for (const BuiltInCurve& c : table) {
      dict.Add(c.group);
      dict.Add(c.name);
    }
  }
}

Dictionary CurvesDictionary() {
  Dictionary dict{"curves.dict",
                  "models/curves.dat: kinds, the built-in curves' groups and names, syntax."};
  for (const char* kind : kCurveKinds) {
    const std::string entry = std::string("G C ") + kind + " 0 1 2\n0 0\n1 1\n;\n";
    curves::ResetForTests();
    if (ReadCurvesText(entry.data(), entry.size(), "check") != 1) {
      Fail(std::string("the curve reader does not take the kind ") + kind);
    }
    dict.Add(kind);
  }
  curves::ResetForTests();
  AddCurveNames(dict);
  dict.Add({";",    ";\n\n", "#",   "\n",         "\r\n",       " ",    "\t",   "-",
            ".",    "e-",    "e+",  "0",          "1",          "-1",   "1e30", "-1e30",
            "1e39", "nan",   "inf", "2147483648", "4294967296", "65536"});
  // A name of exactly the longest length, and one character over.
  dict.Add(std::string(Curve::NAME_LENGTH, 'N'));
  dict.Add(std::string(Curve::NAME_LENGTH + 1, 'N'));
  return dict;
}

// ---- the model file ----

bool ControlWord(const char* word) {
  NewCtrl::Input input;
  return part_builders::ControlInputOf(word, input);
}
bool DeviceWord(const char* word) {
  return part_builders::DeviceAnimByteOf(word) >= 0;
}
bool GearWord(const char* word) {
  part_builders::GearIdent ident;
  return part_builders::GearIdentOf(word, ident);
}
bool GearKeyWord(const char* word) {
  SLong key = 0;
  return part_builders::GearKeyOf(word, key);
}
bool AnimWord(const char* word) {
  part_builders::ModelAnimName name;
  return part_builders::ModelAnimOf(word, name);
}

// The words the model file's keys take, each checked against the look-up that reads it.
struct ModelWord {
  const char* word;
  bool (*taken)(const char* word);
};

const ModelWord kModelWords[] = {
    {"prop",
     [](const char* w) { return part_builders::ThrustKindOf(w) == ThrustPoint::PROPELLER; }},
    {"jet", [](const char* w) { return part_builders::ThrustKindOf(w) == ThrustPoint::JET; }},
    {"piston", [](const char* w) { return part_builders::EngineKindOf(w) == Engine::PISTON; }},
    {"fixed", [](const char* w) { return part_builders::PropTypeOf(w) != 0; }},
    {"2pitch", [](const char* w) { return part_builders::PropTypeOf(w) != 0; }},
    {"variable", [](const char* w) { return part_builders::PropTypeOf(w) != 0; }},
    {"constspeed", [](const char* w) { return part_builders::PropTypeOf(w) != 0; }},
    {"aileron", ControlWord},
    {"elevator", ControlWord},
    {"rudder", ControlWord},
    {"flaps", DeviceWord},
    {"break", DeviceWord},
    {"slats", DeviceWord},
    {"canopy", DeviceWord},
    {"leglowerl", DeviceWord},
    {"leglowerr", DeviceWord},
    {"nose", GearWord},
    {"tail", GearWord},
    {"port", GearWord},
    {"stbd", GearWord},
    {"updown", GearKeyWord},
    {"nullkey", GearKeyWord},
    {"aileronr", AnimWord},
    {"aileronl", AnimWord},
    {"rpm", AnimWord},
    {"rpm1", AnimWord},
    {"none", [](const char* w) { return part_builders::NoCurve(w); }},
    // Gear and fuel-cock words that the handlers compare themselves.
    {"gear", nullptr},
    {"void", nullptr},
    {"true", nullptr},
    {"false", nullptr},
};

Dictionary ModelFileDictionary() {
  Dictionary dict{"model_file.dict",
                  "models/<AcmName>.acm: the keys of every block, the words they take, the "
                  "built-in curves' groups and names, syntax."};
  for (const model_keywords::ModelKeyword* table :
       {model_keywords::kTopLevel, model_keywords::kEngine, model_keywords::kMainPlane,
        model_keywords::kSurface, model_keywords::kData, model_keywords::kACM}) {
    for (const model_keywords::ModelKeyword* e = table; e->name != nullptr; ++e) dict.Add(e->name);
  }
  dict.Add("ENGINE");
  for (const ModelWord& w : kModelWords) {
    if (w.taken != nullptr && !w.taken(w.word)) {
      Fail(std::string("the model file's reader does not take the word ") + w.word);
    }
    dict.Add(w.word);
  }
  AddCurveNames(dict);
  dict.Add({"{",    "}",    " { ",  " }\n",  "#",          "\n",        "\r\n",   " ",
            "-",    ".",    "e-",   "e+",    "0",          "1",         "-1",     "4",
            "255",  "256",  "-365", "16384", "32767",      "32768",     "-32768", "65535",
            "1e30", "1e39", "nan",  "inf",   "2147483648", "4294967296"});
  // A word of exactly the longest length, and one character over.
  dict.Add(std::string(ModelGenerator::MAX_WORD, 'W'));
  dict.Add(std::string(ModelGenerator::MAX_WORD + 1, 'W'));
  return dict;
}

// ---- the quick-mission file ----

std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

Dictionary QuickMissionsDictionary() {
  Dictionary dict{"quick_missions.dict",
                  "quick.dat: the writer's headers and version words, the battlefield file "
                  "numbers a record holds, the end of a text."};
  // The header of each version the writer writes, with no record, as the reader must take it.
  for (UWord version = 1; version <= QUICK_NEWEST_VERSION; ++version) {
    std::vector<UByte> file;
    if (!WriteQuickFile(version, {}, {}, file) || file.size() < QUICK_HEADER_SIZE) {
      Fail("the quick-mission writer writes no header for version " + std::to_string(version));
      continue;
    }
    const QuickFileLayout layout = InterpretQuickFile(file);
    if (layout.version != version || !layout.problem.empty()) {
      Fail("the quick-mission reader refuses the header of version " + std::to_string(version));
    }
    const std::string header(file.begin(), file.begin() + QUICK_HEADER_SIZE);
    dict.Add(header);
    dict.Add(header.substr(0, 4));
    dict.Add(Le16(version));
  }
  // A version past the newest, and the largest record and text counts.
  dict.Add({Le16(QUICK_NEWEST_VERSION + 1), Le16(0xFFFF), Le16(QUICK_V0_RECORDS)});
  for (UWord file : {FIL_QUICK_MISSIONS, FIL_COMMON_BATTLEFIELD}) dict.Add(Le16(file));
  for (int choice = 0; choice < QUICK_SETUP_CHOICES; ++choice) {
    dict.Add(Le16(FIL_SETUP_BATTLEFIELD1 + choice));
    dict.Add(Le16(FIL_SETUP_BATTLEFIELD2 + choice));
  }
  dict.Add(std::string(1, '\0'));
  dict.Add(std::string(4, '\0'));
  dict.Add(std::string(4, '\xFF'));
  return dict;
}

// ---- battlefields ----

// Every code of the battlefield token stream.
const BfCode kBfCodes[] = {BF_INT,         BF_UBYTE,
                           BF_UWORD,       BF_INT_ALT,
                           BF_PASS,        BF_NEG_INT,
                           BF_NEG_UBYTE,   BF_NEG_SWORD,
                           BF_NEG_INT_ALT, BF_GLOBREF,
                           BFSAVE,         BF_BLOCK,
                           BF_GRNDGRP,     BF_AIRGRP,
                           BF_ROUTE,       BF_ITEM,
                           BF_GRNDDATA,    BF_AIRDATA,
                           BF_WAYPOINT,    BF_UID,
                           BF_POSITION,    BF_POSITION_ALT,
                           BF_RELATIVE,    BF_ANGLES,
                           BF_LEADER,      BF_ELEMENTSIZE,
                           BF_COUNT,       BF_SETTINGS,
                           BF_SKILL,       BF_AIVALUE,
                           BF_VALUE41,     BF_X,
                           BF_Y,           BF_Z,
                           BF_BAND,        BF_NATIONALITY,
                           BF_SHAPE,       BF_TYPE,
                           BF_SKILLWORD,   BF_FORMATION,
                           BF_MOVECODE,    BF_ACTION,
                           BF_BEARING,     BF_PITCH,
                           BF_RANGE,       BF_HEADING,
                           BF_PITCH_ALT,   BF_ROLL,
                           BF_OWNUID,      BF_SETVAL,
                           BF_RND,         BF_SELECT,
                           BF_LIST,        BF_EVENTS,
                           BF_START_TIME,  BF_SECOND_TIME,
                           BF_HOURS,       BF_MINS,
                           BF_SECS,        BF_SPEED,
                           BF_SLOT,        BF_VALUE76,
                           BF_VALUE77,     BF_AIFLAG,
                           BF_LIST_PREFIX, BF_INTERCEPT,
                           BF_PROPORTION,  BF_AIRGRPGROUP,
                           BF_HOMEBASE,    BF_FOLLOWER,
                           BF_ATTACKER,    BF_WEAPONS,
                           BF_TEXT_A,      BF_TEXT_B,
                           BF_TEXT_C,      BF_WPELEMENT,
                           BF_WPSQUAD,     BF_WPGROUP,
                           BF_ROLE,        BF_UNDEFINED};

Dictionary BattlefieldDictionary() {
  Dictionary dict{"battlefield.dict",
                  "Battlefield token streams: every code, lists of a few lengths, operands at "
                  "their limits."};
  for (BfCode code : kBfCodes) dict.Add(std::string(1, static_cast<char>(code)));
  for (int count : {0, 1, 2, 255}) {
    dict.Add(std::string{static_cast<char>(BF_LIST_PREFIX), static_cast<char>(count)});
  }
  // A constant of each operand width at its limits.
  for (const char* word : {"\x00\x00\x00\x80", "\xFF\xFF\xFF\x7F", "\xFF\xFF\xFF\xFF"}) {
    dict.Add(std::string(1, static_cast<char>(BF_INT)) + std::string(word, 4));
  }
  dict.Add({std::string{static_cast<char>(BF_UWORD), '\xFF', '\xFF'},
            std::string{static_cast<char>(BF_UBYTE), '\xFF'}});
  dict.Add(std::string(1, '\0'));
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
                                                TypeIndexDictionary(),   CommandLineDictionary(),
                                                CurvesDictionary(),      QuickMissionsDictionary(),
                                                BattlefieldDictionary(), ModelFileDictionary()};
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
