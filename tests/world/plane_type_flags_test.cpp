/*
 * Checks how a flag value that names a reference type becomes an aircraft code, and what is
 * reported when the value names none. The cases share the global _Error, so the table test clears
 * it before each lookup. The name and documentation tables are compared with each other, and the
 * documentation is also written to a temporary folder and read back line by line.
 */
#include "world/plane_type_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "support/temp_folder.h"

namespace {

class PlaneTypeFlagsTest : public ::testing::Test {};

// The fallback code 25 is also the proper code of both Spitfire rows, so the code alone cannot
// tell a match from a fallback; the warns column does.
struct CodeCase {
  int flag_value;
  int code;
  bool warns;
};

TEST_F(PlaneTypeFlagsTest, QavetTypeGivesTheReferenceCodeOrWarnsAndFallsBack) {
  const CodeCase cases[] = {
      {PT_Spitfire1A, 25, false},
      {PT_Spitfire1B, 25, false},
      {PT_Hurricane1A, 44, false},
      {PT_Hurricane1B, 44, false},
      {PT_Defiant, 17, false},
      {PT_Blenheim, 45, false},
      {PT_Bf109E4, 23, false},
      {PT_Bf110C4, 24, false},
      {PT_Ju87B2, 32, false},
      {PT_Do17, 19, false},
      {PT_Ju88, 22, false},
      {PT_He111, 20, false},
      {PT_He59, 25, true},
      {PT_Truck, 350, false},
      {PT_Tank, 25, true},
      {PT_Troop, 349, false},
      {PT_Train, 25, true},
      {PT_TransportShip, 334, false},
      // A type loaded past the reference list keeps its own index in unset flags.
      {18, 25, true},
      {-1, 25, true},
      {1000, 25, true},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.flag_value);
    // Without the reset, a warning raised by an earlier row could still be set when a row that
    // expects none is checked.
    _Error.ResetForTests();
    EXPECT_EQ(QavetType(c.flag_value, "classtype->qavet_AlwaysGunSight"), c.code);
    EXPECT_EQ(_Error.WarningFlag(), c.warns);
    EXPECT_FALSE(_Error.FatalFlag());
  }
}

TEST_F(PlaneTypeFlagsTest, InvalidFlagWarningNamesTheTestedExpression) {
  QavetType(PT_Tank, "classtype->qavet_HasCANNON");
  const std::string text = _Error.CollectedText();
  EXPECT_NE(text.find("Invalid QAVET. Use only Tirel types."), std::string::npos);
  EXPECT_NE(text.find("following line:\nclasstype->qavet_HasCANNON\n"), std::string::npos);
}

TEST_F(PlaneTypeFlagsTest, ReferenceNamesLookUpWithoutRegardToCase) {
  EXPECT_EQ(ReferenceTypeIndex("Bf109E4"), PT_Bf109E4);
  EXPECT_EQ(ReferenceTypeIndex("he111"), PT_He111);
  EXPECT_EQ(ReferenceTypeIndex("TRANSPORTSHIP"), PT_TransportShip);
  // A near miss gives -1, and so do an empty string and a null pointer, so callers need not check
  // the name first.
  EXPECT_EQ(ReferenceTypeIndex("Spitfire1Asosos"), -1);
  EXPECT_EQ(ReferenceTypeIndex(""), -1);
  EXPECT_EQ(ReferenceTypeIndex(nullptr), -1);
  EXPECT_STREQ(ReferenceTypeName(PT_Ju87B2), "Ju87B2");
  EXPECT_EQ(ReferenceTypeName(18), nullptr);
  EXPECT_EQ(ReferenceTypeName(-1), nullptr);
}

TEST_F(PlaneTypeFlagsTest, FlagNamesAndDocumentationAgree) {
  for (int i = 0; i < QAVET_COUNT; ++i) {
    const std::string name = QavetFlagName(i);
    const std::string doc = QavetFlagDoc(i);
    // A backward search that starts at position 0 can match only there, so this is a prefix test.
    EXPECT_EQ(name.rfind("qavet_", 0), 0u) << name;
    EXPECT_EQ(doc.rfind(name, 0), 0u) << "documentation line of " << name;
  }
  EXPECT_STREQ(QavetFlagName(QAVET_GermanPrimeEscort), "qavet_GermanPrimeEscort");
  EXPECT_EQ(QavetFlagName(QAVET_COUNT), nullptr);
  EXPECT_EQ(QavetFlagDoc(-1), nullptr);
}

TEST_F(PlaneTypeFlagsTest, WriteQavetDocWritesTheHeaderAndOneLinePerFlag) {
  const testsupport::TempFolder folder("zv_qavet");
  const std::string& dir = folder.path();

  ASSERT_TRUE(WriteQavetDoc(dir));
  std::ifstream in(dir + "/qavet_doc.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The header and an empty line come first, so flag i stands on line i + 2.
  ASSERT_EQ(lines.size(), 2u + QAVET_COUNT);
  EXPECT_EQ(lines[0],
            "qavet Documentation. When adding a new A/C type, pick an old Tireld A/C that behaves "
            "and equipped like the your new A/C type");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "qavet_UnfriendlyBuddy -Note:This one not used so any A/C type you choose is OK");
  EXPECT_EQ(lines.back(),
            "qavet_FlyableAirCraft- Old code Spit,Hurr,ME109,ME110,Ju87, KavII flyable Aircraft "
            "todate");

  // The missing parent folders are not created; the failure shows in the return value.
  EXPECT_FALSE(WriteQavetDoc(dir + "/no/such/folder"));
}

}  // namespace
