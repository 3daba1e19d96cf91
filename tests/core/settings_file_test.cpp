/*
 * Exercises the reader and writer of "tlx.txt" against a real folder on disk: defaults, line
 * syntax, limits, backups, damaged input and hooks. The tests share one fixture, which puts a text
 * into a temporary folder, starts the reader afresh and lets LoadTLXValues fill the global
 * TLX_Values. Results are then read from that global, from the warnings collected in _Error, from
 * "tlx_out.txt" and from the headless message box. Since the main file is read once per run, a
 * test that wants it read again must first reset the reader or make it forget the reading. Many
 * tests go full circle, saving and loading again, because what the writer produces has to read
 * back without a warning.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "count_of.h"
#include "support/temp_folder.h"

namespace {

// The text the writer makes of the settings as they stand (in the settings folder).
std::string WrittenSettings() {
  // Goes to a file of its own, so a test can look at the output without a save of "tlx.txt". A
  // failed write gives an empty text, so a check that something is absent proves nothing unless a
  // check for something present stands beside it.
  const std::string path = SettingsPath("written.txt");
  if (!WriteTLXValues(path.c_str())) return "";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Googletest builds a new fixture object for each test, so each one works in its own folder. The
// settings themselves are global and outlive that object, which is why the helpers below reset
// them explicitly.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Settings folder and install root are the same place here, so "tlx.txt", its backups and
  // "tlx_out.txt" can all be reached through dir_.
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    SetSettingsFolder(dir_.path());
    platform::os::SetInstallRoot(dir_.path());
  }
  // The reader and the values as a new run of the program finds them.
  void NewRun() {
    // The folder is set after the two resets, so that it holds for the next reading whatever they
    // clear.
    settings_file::ResetForTests();
    tlx_values::ResetForTests();
    SetSettingsFolder(dir_.path());
  }
  // One start of the program: a fresh reader reads "tlx.txt" and writes it back.
  void Start() {
    // Does not clear _Error itself, unlike LoadText, so that a single check after several starts
    // can cover the warnings of them all.
    NewRun();
    LoadTLXValues();
    SaveTLXValues();
  }
  // Reads a settings text as the main file of a fresh run.
  void LoadText(const std::string& text) {
    // _Error is cleared last before the reading, so the collected text holds what this one reading
    // reported and can be compared as a whole.
    dir_.Write("tlx.txt", text);
    NewRun();
    _Error.ResetForTests();
    LoadTLXValues();
  }

  testsupport::TempFolder dir_;
};

TEST_F(SettingsFileTest, EveryRegisteredSettingHasItsDefault) {
  LoadTLXValues();  // no file: all defaults, the failure noted
  EXPECT_EQ(FailedSettingsPath(), "tlx.txt");
  EXPECT_EQ(TLXVarCount(), 261);
  const TLXValues& v = TLX_Values;
  EXPECT_EQ(v.LABELCOLOUR_FRIENDLY, 0x77aa77u);
  EXPECT_EQ(v.INFOLINE_COLOUR, 0xddcc0000u);
  EXPECT_TRUE(v.INTRO_VIDEO);
  // Angles are kept as whole units, 65536 to the full turn: 25 degrees are 25 * 65536 / 360 =
  // 4551.1, kept as 4551, and 18 degrees are 3276.8, kept as 3277.
  EXPECT_EQ(v.FOV_SMALL, 4551);
  EXPECT_EQ(v.FOV_MINIMAL, 3277);
  EXPECT_EQ(v.PC_HDG, 1820);
  EXPECT_EQ(v.CONVERGENCE, 250);
  EXPECT_EQ(v.DEBUG_NORMALS_OF_SHAPE_NUMBER, -1);
  EXPECT_EQ(v.Tiger_Moth_Aileron_Trim_Delta, -4150);
  EXPECT_EQ(v.SHAPE_NUM_OF_FOREST_RIM_TREES, 62);
  EXPECT_FLOAT_EQ(v.Weather_MMult, 0.0000013f);
  EXPECT_FLOAT_EQ(v.Tiger_Moth_Elevator_Boost_Delta, 0.25f);
  EXPECT_EQ(v.DebugOutput, 0);
  EXPECT_EQ(v.LANDSCAPE_TEXTURE_SIZE, 2048);
  EXPECT_TRUE(v.OPTIMISE_OBJECTS_DURING_RUNTIME);
  EXPECT_TRUE(v.PreLoadStandardFiles);
  EXPECT_FALSE(v.MODELLER_MODE_3D);
  EXPECT_FALSE(v.NO_FOV_RESET);
  EXPECT_FLOAT_EQ(v.CPTVIEWPOINTTRAVELRATE, 20.0f);
  // Held in hundredths of the number in the file: 500 here is written as "5.00", as the next test
  // shows.
  EXPECT_EQ(v.BULLET_LIFESPAN, 500);
  EXPECT_EQ(v.MULTI_SKIN_MODE, 1);
  EXPECT_EQ(v.SPC_Skill_LUF, 6);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_SPITFIRE, 8000.0f);
  // This value lives outside TLX_Values, so it needs a check of its own.
  EXPECT_FLOAT_EQ(NearClipNonCockpit, 200.0f);

  // A reset brings changed values back, registered and special alike.
  TLX_Values.CONVERGENCE = 1;
  TLX_Values.FOV_LARGE = static_cast<Angles>(0);
  TLX_Values.BULLET_LIFESPAN = 1;
  ResetTLXValues();
  EXPECT_EQ(TLX_Values.CONVERGENCE, 250);
  EXPECT_EQ(TLX_Values.FOV_LARGE, 14564);
  EXPECT_EQ(TLX_Values.BULLET_LIFESPAN, 500);
}

TEST_F(SettingsFileTest, FreshStartWritesDefaultsInOrderAndReadsThemBackUnchanged) {
  // No "tlx.txt" exists yet. A missing main file has to pass without a warning, and the save then
  // creates it from the defaults.
  Start();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  const std::string first = dir_.Read("tlx.txt");
  // rfind with position 0 can match only at the very start of the text, so this is a test for a
  // prefix.
  ASSERT_EQ(first.rfind("VERSION = 3\n# KAV version\n# TLX Release version\n\n", 0), 0u);

  // The registered lines stand in registration order between the water colours and the
  // fixed lines.
  size_t water = first.find("WATER_COLOUR_LIGHT_B = 0\n");
  size_t fixed = first.find("ENABLE_AUTO_TEXTURE_RES=ON # Change");
  ASSERT_NE(water, std::string::npos);
  ASSERT_NE(fixed, std::string::npos);
  // One line per setting, and the empty lines after the three comments that end in a newline.
  const std::string block = first.substr(water, fixed - water);
  // The block starts with the water colour line, which gives the 1; then come 261 registered lines
  // and 3 empty ones, 265 line ends together.
  EXPECT_EQ(CountOf(block, "\n"), 1 + 261 + 3);
  EXPECT_EQ(CountOf(block, "\n\n"), 3);
  size_t at = water;
  for (int i = 0; i < TLXVarCount(); ++i) {
    // The leading newline ties the key to the start of a line, so a name inside a comment does not
    // match. The search goes on from one past the last hit, so a key that stands too early in the
    // file is not found or turns up beyond the fixed lines.
    std::string key = std::string("\n") + TLXVar(i)->Key();
    // A key without "=" also matches a longer key that begins with the same letters. The one at
    // index 3 is therefore sought with its "=", which admits the exact name only.
    size_t next = first.find(key + (i == 3 ? "=" : ""), at);
    ASSERT_NE(next, std::string::npos) << key;
    EXPECT_LT(next, fixed) << key;
    at = next + 1;
  }
  // Samples of the different written forms: floats with six decimals or a form of their own,
  // colours as hexadecimal digits without a prefix, switches as ON or OFF, modes by name, and
  // trailing comments with their exact spacing.
  for (const char* line :
       {"FOV_TOGGLE_SMALL = 35.000000\n", "LABELCOLOUR_FRIENDLY = 77aa77\n",
        "INFOLINE_COLOUR = ddcc0000\n", "Weather_MMult = 0.0000013\n", "HEAD_BOBBING=ON\n",
        "PERFORMANCE_TEST_MODE = 0 # 0 = no testing 1 = polyrate testing 2 = fps testing\n\n",
        "BULLET_LIFESPAN = 5.00\n", "KAV_DITHER_LOOK_UP[20]=-1\n",
        "SMOOTHEN_FRAMERATE_MODE=NONE    # valid modes: NONE, LIMITED, SMOOTHEN, "
        "LIMIT_AND_SMOOTHEN\n",
        "MULTI_SKIN_MODE=ENABLE    # valid modes", "SPC_Skill_RAF=NONE    # valid selections",
        "GAME_PAUSE=OFF            #Note: This enables\\disables pause on mission start\n",
        "NEAR_CLIP_COCKPIT = 8.000000\n", "EYE_Z_POS_110 = -11000.000000\n"}) {
    EXPECT_NE(first.find(line), std::string::npos) << line;
  }

  // Read back and write again: the same file, with no warning.
  Start();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(dir_.Read("tlx.txt"), first);
}

TEST_F(SettingsFileTest, StartsRotateTheFourBackups) {
  dir_.Write("tlx.txt", "VERSION = 3\nCONVERGENCE = 100\n");
  // Each save moves the previous "tlx.txt" to bu0 and the older copies one place on. The original
  // with 100 thus passes through bu0, bu1 and bu2 and reaches bu3 with the fourth save, while 101,
  // 102 and 103 follow behind it.
  for (int start = 1; start <= 4; ++start) {
    NewRun();
    LoadTLXValues();
    TLX_Values.CONVERGENCE = 100 + start;
    ASSERT_TRUE(SaveTLXValues());
  }
  // Compared as a whole, since a backup is the old file as it stood and not a newly written one:
  // the two lines of the original are all it may hold.
  EXPECT_EQ(dir_.Read("tlx.bu3"), "VERSION = 3\nCONVERGENCE = 100\n");
  EXPECT_NE(dir_.Read("tlx.bu2").find("CONVERGENCE = 101\n"), std::string::npos);
  EXPECT_NE(dir_.Read("tlx.bu1").find("CONVERGENCE = 102\n"), std::string::npos);
  EXPECT_NE(dir_.Read("tlx.bu0").find("CONVERGENCE = 103\n"), std::string::npos);
  EXPECT_NE(dir_.Read("tlx.txt").find("CONVERGENCE = 104\n"), std::string::npos);

  Start();  // the fifth drops the oldest
  EXPECT_NE(dir_.Read("tlx.bu3").find("CONVERGENCE = 101\n"), std::string::npos);
  EXPECT_NE(dir_.Read("tlx.bu0").find("CONVERGENCE = 104\n"), std::string::npos);
  // This start changed no value, so the new file and bu0 both carry 104.
  EXPECT_NE(dir_.Read("tlx.txt").find("CONVERGENCE = 104\n"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("tlx.tmp"));
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheFileAndBackups) {
  // The first start creates the file and the second leaves the first backup. With bu0 present and
  // bu1 absent, a rotation done before the failed write would show up as a bu1 or a changed bu0.
  Start();
  Start();
  const std::string main = dir_.Read("tlx.txt");
  const std::string bu0 = dir_.Read("tlx.bu0");
  // A folder in the way of the temporary file makes the write fail.
  std::filesystem::create_directory(dir_.File("tlx.tmp"));
  _Error.ResetForTests();
  EXPECT_FALSE(SaveTLXValues());
  EXPECT_EQ(_Error.CollectedText(),
            "Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
  EXPECT_EQ(dir_.Read("tlx.txt"), main);
  EXPECT_EQ(dir_.Read("tlx.bu0"), bu0);
  EXPECT_FALSE(dir_.Exists("tlx.bu1"));
}

TEST_F(SettingsFileTest, FileThatCannotBeReplacedLeavesNoTemporaryBehind) {
  std::filesystem::create_directory(dir_.File("tlx.txt"));
  // With something inside it, the folder "tlx.txt" cannot be replaced by renaming a file over it.
  // Here the temporary file can be written and only the last step fails, so the save has to clean
  // up after itself.
  std::filesystem::create_directory(dir_.File("tlx.txt/inside"));
  EXPECT_FALSE(SaveTLXValues());
  EXPECT_EQ(_Error.CollectedText(),
            "Can't open tlx.txt for writing -> your tlx settings will be lost!\n");
  EXPECT_FALSE(dir_.Exists("tlx.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("tlx.txt/inside")));
}

// Table of single lines and short texts, each read as the main file of a fresh run. Together they
// fix the rules of the reader: which keys ignore case, how numbers are cut or rounded, what is
// clamped, and the wording of the warnings.
TEST_F(SettingsFileTest, LinesOfTheFile) {
  // Some inputs are picked for their arithmetic. Index 4294967299 is 2^32 + 3 and would wrap to 3
  // in 32 bits, so element 3 must stay 0. In double precision 0.29 * 100 falls just short of 29,
  // so cutting instead of rounding would give 28. Under VERSION 1 a label distance of 150000
  // becomes 1500 while 6000 stays; under VERSION 2 the 150000 stays as well.
  struct Case {
    const char* text;
    // Called after the reading. It looks at the globals directly, so an entry with nothing to
    // check beyond its warning simply returns true.
    std::function<bool()> holds;
    const char* warning;  // the collected warnings, "" for none
  } cases[] = {
      {"SKIP_VIDEOS = ON # no films\n",
       [] { return TLX_Values.SKIP_VIDEOS && !TLX_Values.INTRO_VIDEO; }, ""},
      {"KAV_DITHER_LOOK_UP[ 3]=2\n", [] { return TLX_Values.KAV_DITHER_LOOK_UP[3] == 2; }, ""},
      {"KAV_DITHER_LOOK_UP [3]=2\n", [] { return TLX_Values.KAV_DITHER_LOOK_UP[3] == 0; },
       "Don´t know this variable in tlx.txt: 'KAV_DITHER_LOOK_UP [3]'.\n"},
      {"KAV_DITHER_LOOK_UP[32]=1\nKAV_DITHER_LOOK_UP[-1]=1\n", [] { return true; },
       "In a KAV_DITHER_LOOK_UP, the index has to be in the range 0..31.\nKAV_DITHER_LOOK_UP "
       "ignored.\nIn a KAV_DITHER_LOOK_UP, the index has to be in the range 0..31.\n"
       "KAV_DITHER_LOOK_UP ignored.\n"},
      {"KAV_DITHER_LOOK_UP[4294967299]=1\n", [] { return TLX_Values.KAV_DITHER_LOOK_UP[3] == 0; },
       "In a KAV_DITHER_LOOK_UP, the index has to be in the range 0..31.\nKAV_DITHER_LOOK_UP "
       "ignored.\n"},
      {"KAV_DITHER_LOOK_UP[x]=1\n", [] { return true; },
       "Invalid syntax: 'KAV_DITHER_LOOK_UP[x]', maybe you used spaces?, ignored! "},
      {"FOV_SMALL = 80\nFOV_LARGE = 50\n",
       [] {
         // 50 degrees are 9102 units, and the smaller FOV_LARGE wins over FOV_SMALL = 80. The
         // others are drawn to the same value, FOV_MINIMAL up from its default 3277 and
         // FOV_INITIAL down from 10923.
         const TLXValues& v = TLX_Values;
         return v.FOV_SMALL == 9102 && v.FOV_MINIMAL == 9102 && v.FOV_MAXIMAL == 9102 &&
                v.FOV_INITIAL == 9102 && v.FOV_MEDIUM == 9102;
       },
       ""},
      {"FOV_MINIMAL = 10\nFOV_MAXIMAL = 90\n",
       [] { return TLX_Values.FOV_MINIMAL == 1820 && TLX_Values.FOV_MAXIMAL == 16384; }, ""},
      {"VERSION = 1\nLABEL_FULL_ALPHA = 150000\nLABEL_HALF_ALPHA = 6000\n",
       [] { return TLX_Values.LABEL_FULL_ALPHA == 1500 && TLX_Values.LABEL_HALF_ALPHA == 6000; },
       ""},
      {"VERSION = 2\nLABEL_FULL_ALPHA = 150000\n",
       [] { return TLX_Values.LABEL_FULL_ALPHA == 150000; }, ""},
      {"head_bobbing = OFF\n", [] { return !TLX_Values.HEAD_BOBBING; }, ""},
      {"trackir = ON\n", [] { return !TLX_Values.TRACKIR; },
       "Don´t know this variable in tlx.txt: 'trackir'.\n"},
      {"DISABLE_OPTIMISE_OBJECTS_AT_RUNTIME = 1\nSTART_MISSION_AT_X = 5\n", [] { return true; },
       ""},
      {"disable_optimise_objects_at_runtime = 1\n", [] { return true; },
       "Don´t know this variable in tlx.txt: 'disable_optimise_objects_at_runtime'.\n"},
      {"CONVERGENCE = 300\nVERSION = 7\nCONVERGENCE = 400\n",
       [] { return TLX_Values.CONVERGENCE == 300; },
       "Invalid version number (7) in tlx.txt -> using defaults for all values!\n"},
      {"VERSION = 0\nINTRO_VIDEO = OFF\nHEAD_BOBBING = nonsense\n",
       [] { return TLX_Values.INTRO_VIDEO && TLX_Values.HEAD_BOBBING; }, ""},
      {"DITHER_FACTOR = 2\n",
       [] { return TLX_Values.DitherLevelLow == 6 && TLX_Values.DitherLevelHigh == 7; }, ""},
      {"DITHER_FACTOR = 3\n",
       [] { return TLX_Values.DITHER_FACTOR == 1 && TLX_Values.DitherLevelLow == 5; }, ""},
      {"NEAR_CLIP_COCKPIT = 0.5\nNEAR_CLIP_NON_COCKPIT = 5000\nEYE_Z_POS_SPITFIRE = -5\n",
       [] {
         // Values out of range move to the nearer limit here: 0.5 up to 1, 5000 down to 1000 and
         // -5 up to 0.
         return TLX_Values.NEAR_CLIP_COCKPIT == 1.0f && NearClipNonCockpit == 1000.0f &&
                TLX_Values.EYE_Z_POS_SPITFIRE == 0.0f;
       },
       ""},
      {"ZQ_LANDSCAPE_TEXTURES = 5\nKAV_SCREENSHOT_MODE = 9\nTRACKIR_Z_AXIS_MODE = 0.9\n",
       [] {
         // Mode numbers are not clamped: 5 and 9 fall back to 0 and not to the highest mode. For
         // ZqLandScapeTextures that also differs from its default, which is 1. The 0.9 loses its
         // fraction.
         return TLX_Values.ZqLandScapeTextures == 0 && TLX_Values.KAV_SCREENSHOT_MODE == 0 &&
                TLX_Values.TRACKIR_Z_AXIS_MODE == 0;
       },
       ""},
      {"BULLET_LIFESPAN = 0.29\n", [] { return TLX_Values.BULLET_LIFESPAN == 29; }, ""},
      {"bullet_lifespan = 2\n", [] { return TLX_Values.BULLET_LIFESPAN == 200; }, ""},
      {"BULLET_LIFESPAN = -0.29\n", [] { return TLX_Values.BULLET_LIFESPAN == -29; }, ""},
      {"SMOOTHEN_FRAMERATE_MODE = limited\nMULTI_SKIN_MODE = fx_files_only\n"
       "SPC_Skill_RAF = Veteran\n2DGAUGES_IN_PADLOCK_MODE = DISPLAY_PADLOCKED_PLANE_ALL_DATA\n",
       [] {
         // Mode names are matched without regard to case, as "limited" and "Veteran" show. A C++
         // name cannot begin with a digit, so the key 2DGAUGES_IN_PADLOCK_MODE is held in
         // GAUGES_2D_IN_PADLOCK_MODE.
         const TLXValues& v = TLX_Values;
         return v.SMOOTHEN_FRAMERATE_MODE == 1 && v.MULTI_SKIN_MODE == 2 && v.SPC_Skill_RAF == 3 &&
                v.GAUGES_2D_IN_PADLOCK_MODE == 2;
       },
       ""},
      {"SMOOTHEN_FRAMERATE_MODE =\nSPC_Skill_LUF = Ace\nSPC_Skill_LUF = best\n",
       [] { return TLX_Values.SMOOTHEN_FRAMERATE_MODE == 2 && TLX_Values.SPC_Skill_LUF == 6; }, ""},
      {"TEMP_AG_SN[31,3] = 4.5\nTEMP_AGTL_SN[0] = 2\n",
       [] { return TLX_Values.TEMP_AG_SN[31][3] == 4.5f && TLX_Values.TEMP_AGTL_SN[0] == 2.0f; },
       ""},
      {"TEMP_AG_SN[ 2,1]=3\n", [] { return TLX_Values.TEMP_AG_SN[2][1] == 3.0f; }, ""},
      {"TEMP_AG_SN[3,99999999999] = 1\nTEMP_AG_SN[1 = 2\n", [] { return true; },
       "In a TEMP_AG_SN, the areaType has to be in the range 0..31 and the frequency has to be "
       "in the range 0..3.\nTEMP_AG_SN ignored.\n"
       "Invalid syntax: 'TEMP_AG_SN[1', maybe you used spaces?, ignored! "},
      {"TEMP_AG_SN[32,0] = 1\n", [] { return true; },
       "In a TEMP_AG_SN, the areaType has to be in the range 0..31 and the frequency has to be "
       "in the range 0..3.\nTEMP_AG_SN ignored.\n"},
      // Written truncated, so a value below 1 writes no line and a huge one writes the
      // largest int.
      {"TEMP_AG_SN[3,1] = 0.5\nTEMP_AGTL_SN[2] = 1e30\n",
       [] {
         // The second search also proves that the file was written at all; with an empty text the
         // first one alone would hold.
         const std::string written = WrittenSettings();
         return written.find("TEMP_AG_SN[3,1]") == std::string::npos &&
                written.find("TEMP_AGTL_SN[2]=2147483647\n") != std::string::npos;
       },
       ""},
      {"TEMP_AGTL_SN[-1] = 1\n", [] { return true; },
       "In a TEMP_AGTL_SN, the frequency has to be in the range 0..3.\nTEMP_AGTL_SN ignored.\n"},
      {"IN_CLOUD_EFFECT_POLY_COUNT = 49.6\nIN_CLOUD_EFFECT_DENSITY = 0.5 0.7\n",
       [] {
         // This count is rounded, 49.6 to 50, whereas CONVERGENCE = 12.9 further down is cut to
         // 12. The density line carries two numbers, and a line with only one of them gives a
         // warning.
         return TLX_Values.IN_CLOUD_EFFECT_POLY_COUNT == 50 &&
                TLX_Values.IN_CLOUD_EFFECT_DENSITY[1] == 0.7f;
       },
       ""},
      // Negative counts round to the nearest integer too, so that a written count reads back.
      {"IN_CLOUD_EFFECT_POLY_COUNT = -49\n",
       [] { return TLX_Values.IN_CLOUD_EFFECT_POLY_COUNT == -49; }, ""},
      {"IN_CLOUD_EFFECT_POLY_COUNT = -2.6\n",
       [] { return TLX_Values.IN_CLOUD_EFFECT_POLY_COUNT == -3; }, ""},
      {"IN_CLOUD_EFFECT_DENSITY = 0.5\n", [] { return true; },
       "Float value for CLOUD_EFFECT_DENSITY\n"},
      {"SKIP_INTRO = ON\n", [] { return !TLX_Values.INTRO_VIDEO; }, ""},
      {"CONVERGENCE = 12.9\nALTITUDE_SHIFT = anything\nKAV_CAN = x\n",
       [] { return TLX_Values.CONVERGENCE == 12; }, ""},
      {"TRACKIR\n", [] { return !TLX_Values.TRACKIR; },
       "Invalid boolean () in tlx.txt -> set to OFF!\n"},
      {"# comment line\n\n   \t\n  # indented comment\r\nCONVERGENCE = 7\r\n",
       [] { return TLX_Values.CONVERGENCE == 7; }, ""},
      {"SHADER2TWEAK= C:\\fx\\a.fx# give full path!\n",
       [] { return TLX_Values.SHADER2TWEAK == "C:\\fx\\a.fx"; }, ""},
      {"LABELCOLOUR_ENEMY = 0xff0000\n", [] { return TLX_Values.LABELCOLOUR_ENEMY == 0xaa7777; },
       "Value '0xff0000' is not hexadecimal and has been ignored.\n"},
      {"FOV_INITIAL = 61\n", [] { return TLX_Values.FOV_INITIAL == 10923; },
       "Angle '61' ignored. Only certain angles are allowed.\n"},
  };
  // LoadText makes every entry a run of its own, so nothing carries over from the one before, and
  // the trace names the text that failed. The warnings are compared in full and after holds, so an
  // extra one, even from a write made inside holds, fails the entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadText(c.text);
    EXPECT_TRUE(c.holds());
    EXPECT_EQ(_Error.CollectedText(), c.warning);
  }
}

TEST_F(SettingsFileTest, MainFileIsReadOncePerRun) {
  LoadText("CONVERGENCE = 300\n");
  dir_.Write("tlx.txt", "CONVERGENCE = 400\n");
  // Without NewRun this second call leaves the changed file unread, and 300 stays.
  LoadTLXValues();
  EXPECT_EQ(TLX_Values.CONVERGENCE, 300);
}

TEST_F(SettingsFileTest, InvalidModeIsLoggedAsAFreeTextPhrase) {
  LoadText("MULTI_SKIN_MODE = sometimes\n");
  // An unknown name leaves the default 1, which the writer calls ENABLE.
  EXPECT_EQ(TLX_Values.MULTI_SKIN_MODE, 1);
  EXPECT_EQ(dir_.Read("tlx_out.txt"),
            "written directly into tlx_out.txt:\ninvalid MULTI_SKIN_MODE - valid choises are: "
            "ENABLE, DISABLE, FX_FILES_ONLY, and MS_FILES_ONLY\n");
}

TEST_F(SettingsFileTest, DamagedFileGivesWarningsAndIsRewrittenSound) {
  std::string junk = "VERSION = 3\nCONVERGENCE = 300\n";
  // The length is given because the text holds zero bytes; built from a plain C string it would
  // end at the first of them.
  junk += std::string("\x01\x02\xff\xfe=\x00\x00garbage\n", 16);
  junk += "UNKNOWN_KEY = 5\n=\n==\n= value without key\nFOV_SMALL = \nHEAD_BOBBING = maybe\n";
  junk +=
      "OBJECT_ADD = 1,2\nCHAR_ANIM_ADD = x\nTEMP_AG_SN[1 = 2\nKAV_DITHER_LOOK_UP[99999999999]=1\n";
  // Key and number here are both far longer than the 1023 characters the reader takes of a line,
  // so neither may overrun its buffer or leave a tail that is read as a line.
  junk += std::string(5000, 'A') + "=1\n";
  junk += "CONVERGENCE = " + std::string(3000, '9') + "\n";
  junk += "ADD_BIN = -5\nADD_X8 = 1e20\nDITHER_FACTOR = nan\nNEAR_CLIP_COCKPIT = nan\n";
  junk += "PC_HDG = 99999999999999999999\nLABEL_FULL_ALPHA = inf\nBULLET_LIFESPAN = 1e30\n";
  // Good lines after the damage must still count, and so must a last line without a line end.
  junk += "HEAD_BOBBING = OFF\nCONVERGENCE = 31";  // the last line has no end
  LoadText(junk);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(TLX_Values.CONVERGENCE, 31);
  EXPECT_FALSE(TLX_Values.HEAD_BOBBING);
  // Empty, overflowing and infinite values are dropped, and the defaults stay: FOV_SMALL 4551,
  // PC_HDG 1820, LABEL_FULL_ALPHA 2000 and BULLET_LIFESPAN 500.
  EXPECT_EQ(TLX_Values.FOV_SMALL, 4551);
  EXPECT_EQ(TLX_Values.PC_HDG, 1820);
  EXPECT_EQ(TLX_Values.LABEL_FULL_ALPHA, 2000);
  EXPECT_EQ(TLX_Values.BULLET_LIFESPAN, 500);
  // NaN compares false with every number, so it could slip through a simple range check. It ends
  // at the lower limit 1 here, not at the default 8.
  EXPECT_FLOAT_EQ(TLX_Values.NEAR_CLIP_COCKPIT, 1.0f);
  EXPECT_EQ(TLX_Values.DITHER_FACTOR, 1);
  // "OBJECT_ADD = 1,2" lacks heading and shape, so nothing of it is kept for the rewrite.
  EXPECT_TRUE(KeptObjectAdds().empty());
  // The flood of warnings must stay within the reporter's limit.
  EXPECT_LE(_Error.CollectedText().size(), ErrorReporter::kCollectedMax);

  // The save has to leave the damage behind: the new file reads without a warning and still
  // carries the 31.
  ASSERT_TRUE(SaveTLXValues());
  const std::string written = dir_.Read("tlx.txt");
  LoadText(written);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(TLX_Values.CONVERGENCE, 31);
}

TEST_F(SettingsFileTest, OverlongLineDoesNotSpillIntoANewLine) {
  // The tail past the line limit would read as "CONVERGENCE = 5" if it were cut off as a line.
  LoadText("SHADER2TWEAK = " + std::string(1100, 'x') + "CONVERGENCE = 5\n");
  EXPECT_EQ(TLX_Values.CONVERGENCE, 250);
  // The line is cut at 1023 characters. "SHADER2TWEAK = " takes 15 of them, which leaves 1008 for
  // the value, so the 1100 letters alone pass the limit.
  EXPECT_EQ(TLX_Values.SHADER2TWEAK.size(), 1023u - std::string("SHADER2TWEAK = ").size());
}

TEST_F(SettingsFileTest, ZeroByteEndsTheLineAndWhatIsKeptIsWrittenAsRead) {
  // Texts and comments are written as C strings: nothing after a zero byte may be kept.
  const char text[] =
      "OBJECT_ADD = 1,2,3.0,4 # a \0hidden\nSHADER2TWEAK = ab\0cd\n"
      "CONVERGENCE = 7\0 8\n";
  // The size minus 1 drops only the closing zero of the literal; the zero bytes inside stay in the
  // file.
  LoadText(std::string(text, sizeof text - 1));
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  ASSERT_EQ(KeptObjectAdds().size(), 1u);
  // The blank after "#" belongs to the comment, while the one before the zero byte is trimmed.
  EXPECT_EQ(KeptObjectAdds()[0].comment, " a");
  EXPECT_EQ(TLX_Values.SHADER2TWEAK, "ab");
  EXPECT_EQ(TLX_Values.CONVERGENCE, 7);

  ASSERT_TRUE(SaveTLXValues());
  const std::string written = dir_.Read("tlx.txt");
  LoadText(written);
  ASSERT_TRUE(SaveTLXValues());
  EXPECT_EQ(dir_.Read("tlx.txt"), written);
}

TEST_F(SettingsFileTest, ModelNamesWithEqualsSignsReadBackAsWritten) {
  dir_.Write("tlx.txt",
             "CHAR_ANIM_ADD = 1,2,3,90.0,pilot= 30\nCHAR_ANIM_ADD 4,5,6,7.0,a=b\n"
             "CHAR_ANIM_ADD 8,9,10,11.0,c==\n");
  LoadTLXValues();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  ASSERT_EQ(KeptCharAnimAdds().size(), 3u);
  // The name ends at the blank, so "30" is dropped, but the "=" in front of it belongs to the
  // name.
  EXPECT_EQ(KeptCharAnimAdds()[0].model, "pilot=");
  // With no "=" after the key, the first one on the line stands inside the name and must not be
  // taken for the separator.
  EXPECT_EQ(KeptCharAnimAdds()[1].model, "a=b");
  EXPECT_EQ(KeptCharAnimAdds()[2].model, "c==");

  // The first start reads the text above, the second reads what the first one wrote.
  for (int start = 0; start < 2; ++start) Start();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  ASSERT_EQ(KeptCharAnimAdds().size(), 3u);
  EXPECT_EQ(KeptCharAnimAdds()[0].model, "pilot=");
  EXPECT_EQ(KeptCharAnimAdds()[1].model, "a=b");
  EXPECT_EQ(KeptCharAnimAdds()[2].model, "c==");
}

TEST_F(SettingsFileTest, LongValuesAndCommentsAreWrittenSoThatTheyReadBackTheSame) {
  // Each line fills the reader's line in its own form; written back, the values widen
  // ("90.0" becomes "90.000000", a blank follows "="), so what no longer fits must be cut as
  // the reader would cut it, and the written file must then read back to itself.
  const std::string longComment = std::string(990, 'c') + "   " + std::string(40, 'd');
  // Most of these lines come to exactly 1023 characters, for instance 13 for "SHADER2TWEAK=" and
  // 1010 letters. The 1e30 widens most, to 31 digits and six decimals, at the cost of the comment
  // behind it.
  const std::string text = "CHAR_ANIM_ADD = 1,2,3,90.0,pilot #" + longComment.substr(0, 980) +
                           "\nOBJECT_ADD 1,2,1e30,4 #" + longComment.substr(0, 1000) +
                           "\nSHADER2TWEAK=" + std::string(1010, 's') +
                           "\nSingle_Character_Label_Enemy=" + std::string(994, 'e') + "\n";
  LoadText(text);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  ASSERT_TRUE(SaveTLXValues());
  const std::string written = dir_.Read("tlx.txt");
  // The add lines carry their comments as far as the line takes them.
  for (const char* key : {"\nOBJECT_ADD ", "\nCHAR_ANIM_ADD "}) {
    // If the key is missing, npos + 1 wraps to 0, which the next line catches. Otherwise the 1
    // steps over the newline, so start is the first character of the line.
    const size_t start = written.find(key) + 1;
    ASSERT_NE(start, 0u);
    EXPECT_LE(written.find('\n', start) - start, 1023u) << key;
  }
  LoadText(written);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  ASSERT_TRUE(SaveTLXValues());
  EXPECT_EQ(dir_.Read("tlx.txt"), written);
  ASSERT_EQ(KeptCharAnimAdds().size(), 1u);
  EXPECT_EQ(KeptCharAnimAdds()[0].model, "pilot");
  // The written "SHADER2TWEAK= " is one blank longer than the line read, so 1023 - 14 = 1009
  // letters fit and the last one is lost.
  EXPECT_EQ(TLX_Values.SHADER2TWEAK, std::string(1009, 's'));
}

TEST_F(SettingsFileTest, AddFileListsAndTheirLimits) {
  std::string text = "ADD_BIN = 7\nADD_BIN = 7\nADD_BIN = -1\n";
  // The repeated 7 and the -1 take no place, so 7 and the numbers 1000 to 1510 fill the 512
  // places, and 1511 alone brings the warning.
  for (int i = 0; i < 512; ++i) text += "ADD_BIN = " + std::to_string(1000 + i) + "\n";
  text += "ADD_X8 = 9\n";
  LoadText(text);
  EXPECT_EQ(TLX_Values.ADD_BIN.count, 512);
  EXPECT_EQ(_Error.CollectedText(), "Too many ADD_BIN's, maxmal 512 allowed\n");
  EXPECT_EQ(TLX_Values.ADD_BIN.numbers[0], 7u);
  EXPECT_EQ(TLX_Values.ADD_BIN.numbers[1], 1000u);
  EXPECT_EQ(TLX_Values.ADD_BIN.mainCount, 512);

  // An additional file only adds; its numbers are not written back to "tlx.txt".
  dir_.Write("preload.txt", "ADD_X8 = 9\nADD_X8 = 12\n");
  LoadTLXValues(dir_.File("preload.txt").c_str(), true);
  EXPECT_EQ(TLX_Values.ADD_X8.count, 2);
  // The 9 is already known and 12 is new, which makes two numbers, but mainCount still marks only
  // the first as coming from "tlx.txt". The save goes by that mark.
  EXPECT_EQ(TLX_Values.ADD_X8.mainCount, 1);
  ASSERT_TRUE(SaveTLXValues());
  const std::string written = dir_.Read("tlx.txt");
  EXPECT_NE(written.find("ADD_X8 = 9\n"), std::string::npos);
  EXPECT_EQ(written.find("ADD_X8 = 12\n"), std::string::npos);
  EXPECT_EQ(CountOf(written, "ADD_BIN = "), 512);
}

TEST_F(SettingsFileTest, SummaryListsTheMainFileNumbersOfEarlierReadings) {
  LoadText("DEBUG_STUTTER = 16\nADD_BIN = 5\nPRELOAD_STANDARD_FILES = ON\n");
  EXPECT_TRUE(TLX_Values.ListUsedSoundFiles);
  // The summary of the first reading does not yet name its own ADD_BIN = 5; the number appears
  // only when a further file is read.
  EXPECT_EQ(dir_.Read("tlx_out.txt"),
            "TLX_Values.DebugOutput = 16\nTLX_Values.PreLoadStandardFiles\n"
            "TLX_Values.AutomaticPreload\nTLX_Values.ZqLandScapeTextures = 1\n");
  dir_.Write("preload.txt", "ADD_BIN = 6\n");
  LoadTLXValues(dir_.File("preload.txt").c_str(), true);
  EXPECT_NE(dir_.Read("tlx_out.txt").find("ZqLandScapeTextures = 1\nADD_BIN=5\n"),
            std::string::npos);
}

// The hook below captures nothing, so it leaves what it was given in these globals.
ObjectAddLine g_last_add;
SLong g_last_kind = 0;
TEST_F(SettingsFileTest, ReadOnlyKeysSurviveTheRewrite) {
  dir_.Write("tlx.txt",
             "OBJECT_ADD 1000,2000,45.5,77 # barn near the field\n"
             "CHAR_ANIM_ADD = 1,2,3,90.0,pilot\n"
             "NEAR_CLIP_COCKPIT = 12\nEYE_Z_POS_109 = -500\nJQ_DIAMOND_MULT = 2.5\n"
             "EYE_Z_POS_110 = -20000\nEYE_Z_POS_87 = -100\nEYE_Z_POS_HURRICANE = 500\n"
             "EYE_Z_POS_SPITFIRE = 9000\nJQ_INVERT_VIEW_PITCH = ON\nJQ_DEBUG_MAP = ON\n"
             "JQ_NO_KEL_SIGHT = ON\nJQ_COLORED_DIAMOND = ON\nNEW_RADIO_VOICES = ON\n"
             "SKIP_INTRO = ON\nADD_BIN = 4660\nADD_X8 = 17\n");
  SettingsFileHooks hooks;
  hooks.objectAdd = [](const ObjectAddLine& add, SLong kind, SLong) {
    g_last_add = add;
    g_last_kind = kind;
  };
  // Must be set before the reading, since the hook is called while the lines are read.
  SetSettingsFileHooks(hooks);
  LoadTLXValues();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(g_last_add.x, 1000u);
  EXPECT_EQ(g_last_add.shape, 77u);
  EXPECT_EQ(g_last_add.comment, " barn near the field");
  EXPECT_EQ(g_last_kind, -2);

  // Each start clears the values and takes them from the file again, so a key the writer left out
  // would be back at its default by the second start.
  for (int start = 0; start < 3; ++start) Start();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  // Written back in the form the reader has always taken, the values right after the name.
  const std::string written = dir_.Read("tlx.txt");
  EXPECT_NE(written.find("\nOBJECT_ADD 1000,2000,45.500000,77 # barn near the field\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("\nCHAR_ANIM_ADD 1,2,3,90.000000,pilot\n"), std::string::npos);
  const TLXValues& v = TLX_Values;
  EXPECT_FLOAT_EQ(v.NEAR_CLIP_COCKPIT, 12.0f);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_109, -500.0f);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_110, -20000.0f);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_87, -100.0f);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_HURRICANE, 500.0f);
  EXPECT_FLOAT_EQ(v.EYE_Z_POS_SPITFIRE, 9000.0f);
  EXPECT_FLOAT_EQ(v.JQ_DIAMOND_MULT, 2.5f);
  EXPECT_TRUE(v.JQ_INVERT_VIEW_PITCH && v.JQ_DEBUG_MAP && v.JQ_NO_KEL_SIGHT &&
              v.JQ_COLORED_DIAMOND && v.NEW_RADIO_VOICES);
  EXPECT_FALSE(v.INTRO_VIDEO);
  ASSERT_EQ(v.ADD_BIN.count, 1);
  EXPECT_EQ(v.ADD_BIN.numbers[0], 4660u);
  ASSERT_EQ(v.ADD_X8.count, 1);
  EXPECT_EQ(v.ADD_X8.numbers[0], 17u);
  // Still one entry after three rewrites: an add line is neither lost nor doubled.
  ASSERT_EQ(KeptObjectAdds().size(), 1u);
  EXPECT_EQ(KeptObjectAdds()[0].comment, " barn near the field");
  EXPECT_FLOAT_EQ(KeptObjectAdds()[0].heading, 45.5f);
  ASSERT_EQ(KeptCharAnimAdds().size(), 1u);
  EXPECT_EQ(KeptCharAnimAdds()[0].model, "pilot");
  EXPECT_EQ(KeptCharAnimAdds()[0].height, 3u);
}

TEST_F(SettingsFileTest, ExclusiveModesAreCheckedOnceAfterReading) {
  LoadText(
      "OBJECT_PLACEMENT_MODE = ON\n3D_MODELLER_MODE = ON\nCONVERGENCE = 1\n"
      "CONVERGENCE = 2\nCONVERGENCE = 3\n");
  // Three more lines follow the conflict, so a check made after each line would show the box
  // several times.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "");
  EXPECT_EQ(platform::ui::Headless().LastText(),
            "Only enable one of these: Object Placement mode, 3D modeller's mode, Video making "
            "mode.\nAll use the same keys");
  // Sets the count of shown boxes back, so that the 0 below speaks for the second reading alone.
  platform::ui::message_box::ResetForTests();
  platform::ui::Headless().SetEcho(false);
  LoadText("OBJECT_PLACEMENT_MODE = ON\n");
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
}

TEST_F(SettingsFileTest, StartupNoticesAndOpenFailures) {
  LoadText("TLX_OUT_CACHING = OFF\nPERFORMANCE_TEST_MODE = 2\n");
  ShowSettingsStartupNotices();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 2);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "PERFORMANCE_TEST_MODE = 2:");
  EXPECT_EQ(platform::ui::Headless().LastText(), "Choose London mission and press Alt V");

  std::filesystem::remove(dir_.File("tlx.txt"));
  // Without a new run the main file would count as read already, and its absence would go
  // unnoticed.
  NewRun();
  LoadTLXValues();
  ReportSettingsOpenFailure();
  LoadTLXValues(dir_.File("none.txt").c_str(), true);
  // Reports the latest failure, and an additional file gets the "Error:" wording that the main
  // file does not.
  ReportSettingsOpenFailure();
  EXPECT_EQ(dir_.Read("tlx_out.txt"),
            "\nI could not open the file 'tlx.txt'\n\nError: I could not open the file '" +
                dir_.File("none.txt") + "'\n");
}

TEST_F(SettingsFileTest, LabelAlphaCoefficients) {
  LoadText("LABEL_FULL_ALPHA = 2000\nLABEL_HALF_ALPHA = 6000\nLABEL_ZERO_ALPHA = 8000\n");
  // The distances count a hundredfold: 6000 - 2000 becomes 400000, over which alpha falls by 128.
  // The base is 128 + 600000 * 128 / 400000 = 320, so taking off the slope times the distance
  // gives 128 at 600000.
  EXPECT_FLOAT_EQ(TLX_Values.LabelAlphaNearSlope, 128.0f / 400000.0f);
  EXPECT_FLOAT_EQ(TLX_Values.LabelAlphaNearBase, 128.0f + 600000.0f * (128.0f / 400000.0f));
  EXPECT_FLOAT_EQ(TLX_Values.LabelAlphaFarSlope, 127.0f / 200000.0f);
  // LABEL_FULL_ALPHA keeps its default 2000, so the near range runs backwards and the far one is
  // empty. The near slope must then be 0, with fixed bases 255 and 127, instead of coming from a
  // division by zero or a negative range.
  LoadText("LABEL_HALF_ALPHA = 1000\nLABEL_ZERO_ALPHA = 1000\n");
  EXPECT_EQ(TLX_Values.LabelAlphaNearSlope, 0.0f);
  EXPECT_EQ(TLX_Values.LabelAlphaNearBase, 255.0f);
  EXPECT_EQ(TLX_Values.LabelAlphaFarBase, 127.0f);
}

}  // namespace

// Counts calls of the water colour hook. It is global because the hook captures nothing, and so
// the test has to set it to 0 itself.
static int g_water_readings = 0;

TEST_F(SettingsFileTest, ForgettingWhatWasReadReadsTheMainFileAgainAndKeepsTheHooks) {
  NewRun();
  g_water_readings = 0;
  SettingsFileHooks hooks;
  hooks.waterColour = [](const SLong*) { ++g_water_readings; };
  SetSettingsFileHooks(hooks);
  // A complete written file is used because it contains the water colour lines that set off the
  // hook.
  dir_.Write("tlx.txt", WrittenSettings());
  LoadTLXValues();
  // The hook may run more than once per reading, so the later counts are compared with this one
  // and not with a fixed number.
  const int first = g_water_readings;
  ASSERT_GE(first, 1);
  LoadTLXValues();  // the main file is read once per run
  EXPECT_EQ(g_water_readings, first);
  settings_file::ForgetReading();
  // ForgetReading drops the reading but not the hooks, so the same function must still be in place
  // to count the second pass.
  EXPECT_EQ(GetSettingsFileHooks().waterColour, hooks.waterColour);
  SetSettingsFolder(dir_.path());  // the folder is forgotten too
  LoadTLXValues();
  EXPECT_EQ(g_water_readings, 2 * first);
}
