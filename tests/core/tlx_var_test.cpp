/*
 * Checks how text settings are parsed into variables, written back as lines and found by key. The
 * value parsers are called directly first, and then through setting objects that the Add functions
 * enter into one shared table. Warnings gather in the global _Error, whose whole text is compared
 * in places, so it has to be empty before the parse under test. The file version is global too and
 * changes how booleans are read.
 */
#include "core/tlx_var.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "support/temp_folder.h"

namespace {

class TLXVarTest : public ::testing::Test {
 protected:
  // Writes the setting to a memory stream. The buffer and length are valid only once the stream is
  // closed, and the buffer is the caller's to free, so the text is copied in between.
  static std::string Written(BaseTLXVar* var) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    var->Write(f);
    std::fclose(f);
    std::string text(buf, len);
    free(buf);
    return text;
  }
};

// One row per value text: what the field holds afterwards and the warning, if any.
TEST_F(TLXVarTest, ParsersTable) {
  enum Kind { kAngle, kBool, kFloat, kInt, kHex };
  struct Case {
    Kind kind;
    int version;
    const char* value;
    // The angles are table values, not computed ones: 155 degrees gives 28182, where 155 * 65536 /
    // 360 would round to 28217.
    double expected;  // the field after parsing (the previous value is 777 / 0x777)
    const char* warning;
  } cases[] = {
      {kAngle, 3, "25", 4551, nullptr},
      {kAngle, 3, "25.000000", 4551, nullptr},
      {kAngle, 3, "  35", 6372, nullptr},
      {kAngle, 3, "155", 28182, nullptr},
      {kAngle, 3, "200", 36600, nullptr},
      {kAngle, 3, "-5", 777, "Angle '-5' ignored. Only certain angles are allowed.\n"},
      {kAngle, 3, "26", 777, "Angle '26' ignored. Only certain angles are allowed.\n"},
      {kAngle, 3, "wide", 777, "Angle value 'wide' ignored.\n"},
      {kAngle, 3, "", 777, "Angle value '' ignored.\n"},
      {kBool, 3, "On", 1, nullptr},
      {kBool, 3, "oN", 1, nullptr},
      {kBool, 3, "OFF", 0, nullptr},
      {kBool, 3, "yes", 0, "Invalid boolean (yes) in tlx.txt -> set to OFF!\n"},
      {kBool, 1, "off", 0, nullptr},
      {kBool, 0, "OFF", 1, nullptr},
      {kBool, 0, "garbage", 1, nullptr},
      {kFloat, 3, "0.25", 0.25, nullptr},
      {kFloat, 3, "-1.5", -1.5, nullptr},
      {kFloat, 3, "1e3", 1000, nullptr},
      {kFloat, 3, "12.5 # rest", 12.5, nullptr},
      {kFloat, 3, "abc", 777, "Float value 'abc' ignored.\n"},
      {kInt, 3, "12.9", 12, nullptr},
      {kInt, 3, "-1.5", -1, nullptr},
      {kInt, 3, "2.7", 2, nullptr},
      {kInt, 3, "1e3", 1000, nullptr},
      {kInt, 3, "abc", 777, "Float value 'abc' ignored.\n"},
      {kInt, 3, "1e30", 777, "Float value '1e30' ignored.\n"},
      {kInt, 3, "nan", 777, "Float value 'nan' ignored.\n"},
      {kHex, 3, "77aa77", 0x77aa77, nullptr},
      {kHex, 3, "77AA77", 0x77aa77, nullptr},
      {kHex, 3, "ddcc0000", 0xddcc0000u, nullptr},
      {kHex, 3, "0x77aa77", 0x777, "Value '0x77aa77' is not hexadecimal and has been ignored.\n"},
      {kHex, 3, "12 34", 0x777, "Value '12 34' is not hexadecimal and has been ignored.\n"},
      {kHex, 3, "", 0x777, "Hexadecimal value '' ignored.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value '") + c.value + "' version " + std::to_string(c.version));
    // Warnings add up in _Error, and each row compares the whole text, so the previous row's
    // warning has to go.
    _Error.ResetForTests();
    SetTLXFileVersion(c.version);
    double got = 0;
    switch (c.kind) {
      case kAngle: {
        // 777 is a marker: a row that expects it shows that a rejected value leaves the variable
        // alone.
        Angles a = static_cast<Angles>(777);
        ParseTLXAngle(&a, c.value);
        // Read as unsigned, so that an angle over 32767, such as 36600, does not turn negative.
        got = static_cast<UWord>(a);
        break;
      }
      case kBool:
        // There is no previous value to keep here: an unknown word gives false with a warning, and
        // at version 0 any of the listed texts gives true.
        got = ParseTLXBool(c.value) ? 1 : 0;
        break;
      case kFloat: {
        float f = 777;
        ParseTLXFloat(&f, c.value);
        got = f;
        break;
      }
      case kInt: {
        SLong i = 777;
        ParseTLXInt(&i, c.value);
        got = i;
        break;
      }
      case kHex: {
        ULong h = 0x777;
        ParseTLXHex(&h, c.value);
        got = h;
        break;
      }
    }
    EXPECT_DOUBLE_EQ(got, c.expected);
    if (c.warning == nullptr) {
      EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
    } else {
      // Comparing the full text also shows that there was just one warning.
      EXPECT_EQ(_Error.CollectedText(), c.warning);
    }
  }
}

TEST_F(TLXVarTest, AnglesToDegreesIsTheReverseOfTheTable) {
  for (int degrees : {0, 1, 5, 25, 35, 155, 200, 220, 250, 265, 359}) {
    Angles a = static_cast<Angles>(0);
    ParseTLXAngle(&a, std::to_string(degrees).c_str());
    EXPECT_EQ(AnglesToDegrees(a), degrees);
  }
  EXPECT_FALSE(_Error.WarningFlag());
  // 4552 is one above the entry for 25 degrees. Only exact table values convert; others give 0 and
  // a warning.
  EXPECT_EQ(AnglesToDegrees(static_cast<Angles>(4552)), 0.0);
  EXPECT_EQ(_Error.CollectedText(), "Angle '4552' ignored. Only certain angles are allowed.\n");
}

TEST_F(TLXVarTest, ObjectsMatchKeysWithoutCaseAndWriteTheirLines) {
  bool b = false;
  Angles a = static_cast<Angles>(0);
  ULong h = 0;
  SLong i = 0;
  float f = 0;
  float mmult = 0;
  BaseTLXVar* vb = AddBoolTLXVar(&b, "HEAD_BOBBING", true, "");
  BaseTLXVar* va = AddAngleTLXVar(&a, "FOV_TOGGLE_SMALL", static_cast<Angles>(6372), "");
  BaseTLXVar* vh = AddHexTLXVar(&h, "LABELCOLOUR_FRIENDLY", 0x77aa77, "");
  BaseTLXVar* vi = AddIntTLXVar(&i, "CONVERGENCE", 250, " # note\n");
  BaseTLXVar* vf = AddFloatTLXVar(&f, "Weather_SunGlow", 0.25f, "");
  // Six decimals would print this as 0.000001, so the expected line below has seven.
  BaseTLXVar* vm = AddFloatTLXVar(&mmult, "Weather_MMult", 0.0000013f, "");
  EXPECT_EQ(TLXVarCount(), 6);
  // Adding a setting takes the default, and SetDefault puts it into the variable that Written then
  // prints.
  for (int n = 0; n < TLXVarCount(); ++n) TLXVar(n)->SetDefault();

  EXPECT_EQ(Written(vb), "HEAD_BOBBING=ON\n");
  EXPECT_EQ(Written(va), "FOV_TOGGLE_SMALL = 35.000000\n");
  EXPECT_EQ(Written(vh), "LABELCOLOUR_FRIENDLY = 77aa77\n");
  // The note is printed straight after the value and brings its own line end, hence the empty
  // line.
  EXPECT_EQ(Written(vi), "CONVERGENCE = 250 # note\n\n");
  EXPECT_EQ(Written(vf), "Weather_SunGlow = 0.250000\n");
  EXPECT_EQ(Written(vm), "Weather_MMult = 0.0000013\n");

  // A key that merely begins with the setting's name is not taken, and the variable keeps its
  // value.
  EXPECT_FALSE(vi->Parse("CONVERGENCEX", "300"));
  EXPECT_EQ(i, 250);
  EXPECT_TRUE(vi->Parse("convergence", "300"));
  EXPECT_EQ(i, 300);
  // A rejected value still claims the key.
  EXPECT_TRUE(vh->Parse("labelcolour_friendly", "0x12"));
  EXPECT_EQ(h, 0x77aa77u);
  h = 0xab;
  // Hexadecimal values are padded with zeros to six digits.
  EXPECT_EQ(Written(vh), "LABELCOLOUR_FRIENDLY = 0000ab\n");
}

TEST_F(TLXVarTest, FindGivesTheFirstSettingThatTakesTheKey) {
  SLong first = 0, second = 0, other = 0;
  AddIntTLXVar(&first, "Dup_Key", 1, "");
  AddIntTLXVar(&other, "OTHER", 2, "");
  AddIntTLXVar(&second, "DUP_KEY", 3, "");
  // Two settings differ only in case; the one added first wins, whichever spelling is asked for.
  EXPECT_EQ(FindTLXVar("dup_key"), 0);
  EXPECT_EQ(FindTLXVar("DUP_KEY"), 0);
  EXPECT_EQ(FindTLXVar("Other"), 1);
  // A trailing space is not trimmed from the key, so nothing matches.
  EXPECT_EQ(FindTLXVar("OTHER "), -1);
  EXPECT_EQ(FindTLXVar(""), -1);
  EXPECT_EQ(FindTLXVar(nullptr), -1);
  // Keys are folded as the comparison folds them: ASCII letters only.
  SLong accented = 0;
  AddIntTLXVar(&accented, "\xC4RGER", 4, "");
  EXPECT_EQ(FindTLXVar("\xC4rger"), 3);
  // 0xE4 is the small form of 0xC4 in Latin-1, but only A to Z are folded, so the two differ.
  EXPECT_EQ(FindTLXVar("\xE4rger"), -1);

  // A table built again is found again.
  tlx_var::ResetForTests();
  // The lookup must forget the old keys together with the table, and indexes start at 0 again.
  EXPECT_EQ(FindTLXVar("OTHER"), -1);
  AddIntTLXVar(&other, "OTHER", 2, "");
  EXPECT_EQ(FindTLXVar("other"), 0);
}

TEST_F(TLXVarTest, TableRefusesMoreThanItsSize) {
  static SLong values[kMaxTLXVars + 1];
  // The same key fills every place, since duplicates are accepted; only the number of settings is
  // limited.
  for (int n = 0; n < kMaxTLXVars; ++n) ASSERT_NE(AddIntTLXVar(&values[n], "K", 0, ""), nullptr);
  EXPECT_EQ(AddIntTLXVar(&values[kMaxTLXVars], "EXTRA", 0, ""), nullptr);
  EXPECT_EQ(TLXVarCount(), kMaxTLXVars);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_EQ(TLXVar(kMaxTLXVars), nullptr);
  EXPECT_EQ(TLXVar(-1), nullptr);
}

TEST_F(TLXVarTest, WarningsNameTheSettingsSource) {
  testsupport::TempFolder dir;
  platform::os::SetInstallRoot(dir.path());
  TLXWarning("Float value '%s' ignored.\n", "x");
  _Error.FatalError("later");
  // Searches for a part, because the collected text holds the fatal message as well.
  EXPECT_NE(_Error.CollectedText().find("File 'GENERAL\\tlxvalues', line 101:"), std::string::npos);
}

}  // namespace
