// Named curves: evaluation, the registry, and "models/curves.dat".

#include "flight/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/error_reporter.h"
#include "flight/builtin_curves.h"
#include "flight/curves_file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace {

// Base for the tests here. It redirects the installation root before each test body, because
// FindCurve logs a fatal error when it finds nothing and some tests provoke that on purpose.
// CurvesFileTest adds a data root on top of it.
class CurveTest : public ::testing::Test {
 protected:
  // A missing curve is a fatal error, logged in the installation root: a folder of the test's.
  void SetUp() override { platform::os::SetInstallRoot(install_.path()); }
  testsupport::TempFolder install_{"zvcurve"};
  // The curve must already be registered: the pointer is dereferenced whatever EXPECT_NE found, so
  // call AddBuiltInCurves or LoadCurves first.
  static const Curve& Comm(const char* name) {
    const Curve* c = FindCurveExact("COMM", name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
};

struct EvalCase {
  const char* curve;
  float x;
  float want;
  const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EvalCase. Without it PrintToString would dump the struct's bytes.
void PrintTo(const EvalCase& c, std::ostream* os) {
  *os << c.curve << "(" << c.x << "): " << c.why;
}

TEST_F(CurveTest, EvaluatesTheCommonCurvesAsTheirPointsSay) {
  AddBuiltInCurves();
  // The end of the wrap curves' domain exactly as their header writes it (0 to 6.2832). A more
  // precise 2 pi would shift the wrapped x values.
  const float twoPi = 6.2832f;
  // The wrap segment of WingCl runs from its last point (6.0214, -1.1883) over the end of the
  // domain to its first (0.2618, 1.1883), a length of 0.2618 + 0.2618 = 0.5236. At x = 0.1309 the
  // curve is 0.3927 along it, three quarters, so the value is -1.1883 + 0.75 x 2.3766 = 0.59415.
  const EvalCase cases[] = {
      {"Power0", -1.0f, 0.0f, "a limit curve below min gives the value at min"},
      {"Power0", 5.0f, -3.4f, "above max the value at max"},
      {"Power0", 0.5f, -0.05440f, "between points, linear"},
      {"Power1", 1.0f, 1.0f, "on a point"},
      {"Power1", 1.9f, -0.4548f, "from the end of the search"},
      {"WingCl", 0.3491f, 1.4734f, "the stall peak"},
      {"WingCl", 6.0214f, -1.1883f, "the last point"},
      {"WingCl", 0.2618f, 1.1883f, "the first point"},
      {"WingCl", twoPi, 0.0f, "midway across the wrap segment"},
      {"WingCl", 0.0f, 0.0f, "the wrap segment seen from the start"},
      {"WingCl", 0.1309f, 0.5941500f, "a quarter of the way to the first point"},
      {"WingCl", twoPi + 0.3491f, 1.4734f, "beyond max wraps back"},
      {"TailCd", std::numeric_limits<float>::quiet_NaN(), 0.0f, "NaN gives the value at min"},
      {"TailCd", std::numeric_limits<float>::infinity(), 0.0f, "so does infinity"},
      {"TailCd", 3.1416f, 0.0f, "symmetric about pi"},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_NEAR(Comm(c.curve).Evaluate(c.x), c.want, 2e-5f);
  }
  // A wrap curve over 0..2pi gives the same at -0.1 and at 2pi - 0.1.
  const Curve& tail = Comm("TailCd");
  EXPECT_NEAR(tail.Evaluate(-0.1f), tail.Evaluate(twoPi - 0.1f), 1e-6f);
  // Here both arguments fall in the wrap segment: 6.1832 is 0.1618 past the last point, which
  // gives about -0.454.
  EXPECT_NEAR(Comm("WingCl").Evaluate(-0.1f), Comm("WingCl").Evaluate(twoPi - 0.1f), 1e-6f);
  // Far outside the domain a wrap curve answers at once.
  EXPECT_NEAR(tail.Evaluate(1e30f), tail.Evaluate(std::fmod(1e30f, twoPi)), 0.2f);
  // Only a finite result is asked for. Neighbouring floats near 1e38 are about 1e31 apart, so no
  // particular place within the period can be expected.
  EXPECT_TRUE(std::isfinite(tail.Evaluate(-1e38f)));
}

// No curve is registered first, so the final count of 0 shows that a refused curve leaves nothing
// behind in the registry.
TEST_F(CurveTest, RefusesCurvesThatCouldNotBeEvaluated) {
  const CurvePoint two[] = {{0, 1}, {1, 2}};
  const CurvePoint backwards[] = {{0, 1}, {2, 2}, {1, 3}};
  const CurvePoint nan[] = {{0, 1}, {1, std::numeric_limits<float>::quiet_NaN()}};
  struct Case {
    // Passed separately from the array, which must hold at least this many points. A count of 1
    // over the two-point array tests the minimum.
    ULong count;
    float min, max;
    const CurvePoint* points;
    CurveFault fault;
  };
  const Case cases[] = {
      {2, 1.0f, 1.0f, two, CurveFault::EMPTY_DOMAIN},
      {2, 2.0f, 1.0f, two, CurveFault::EMPTY_DOMAIN},
      {1, 0.0f, 1.0f, two, CurveFault::TOO_FEW_POINTS},
      {3, 0.0f, 2.0f, backwards, CurveFault::NOT_ASCENDING},
      {2, 0.0f, 1.0f, nan, CurveFault::NOT_FINITE},
      {2, 0.0f, std::numeric_limits<float>::infinity(), two, CurveFault::NOT_FINITE},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so that a fault left by the previous one cannot satisfy the check.
    CurveFault fault = CurveFault::NONE;
    EXPECT_EQ(CreateCurve("G", "C", c.count, c.min, c.max, Curve::WRAP, c.points, &fault), nullptr);
    EXPECT_EQ(fault, c.fault);
  }
  EXPECT_EQ(CurveCount(), 0);
  // A refusal is a warning and the program goes on, unlike a failed FindCurve, which raises the
  // fatal flag.
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(CurveTest, FindCurveMatchesNamePrefixesInRegistryOrder) {
  AddBuiltInCurves();
  // Both Power0 and Power1 begin with "Power"; the one registered first is returned.
  EXPECT_EQ(FindCurve("COMM", "Power"), &Comm("Power0"));
  // The group is matched by prefix too, so "CO" reaches COMM.
  EXPECT_EQ(FindCurve("CO", "Tail"), &Comm("TailCd"));
  const CurvePoint two[] = {{0, 1}, {1, 2}};
  Curve* longNames = CreateCurve("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Name", 2, 0, 1, 2, two);
  ASSERT_NE(longNames, nullptr);
  // The length is given explicitly, so the check does not depend on a terminator after the 20
  // characters kept from the 26.
  EXPECT_EQ(std::string(longNames->groupName, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(FindCurve("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Name"), longNames) << "20 characters count";
  // Checked before the lookup that must fail, so the fatal flag seen afterwards can only come from
  // that lookup.
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(FindCurve("COMM", "Nothing"), nullptr);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Failed to Find Requested Curve COMM Nothing"),
            std::string::npos);
}

TEST_F(CurveTest, WrittenCurvesReadBackEqual) {
  AddBuiltInCurves();
  // Negative, very small and large values: the text has to carry each of them closely enough to
  // give the same float again.
  const CurvePoint odd[] = {{-1.5f, 1e-5f}, {0.25f, -300.0f}, {7.0f, 12345.0f}};
  ASSERT_NE(CreateCurve("ENGINE", "SixteenCharsLong", 3, -2.0f, 8.0f, Curve::LIMIT, odd), nullptr);
  const std::string text = CurvesText();
  // A header holds group, name, kind, min, max and the number of points.
  EXPECT_EQ(text.substr(0, text.find('\n')), "SPITFIRE Cl wrap 0 6.2832 18");
  const int written = CurveCount();
  // Empties the registry, so the curves found afterwards can only come from the text. The count is
  // taken before this for the same reason.
  curves::ResetForTests();
  EXPECT_EQ(ReadCurvesText(text.data(), text.size(), "curves.dat"), written);
  // Comparing the whole text covers the order of the curves as well as their names, domains and
  // points.
  EXPECT_EQ(CurvesText(), text);
  const Curve& c = *FindCurveExact("ENGINE", "SixteenCharsLong");
  EXPECT_EQ(c.kind, Curve::LIMIT);
  EXPECT_EQ(c.points[2].y, 12345.0f);
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(CurveTest, NamesThatAreNotOneWordAreWrittenQuotedAndReadBack) {
  const CurvePoint two[] = {{0, 1}, {1, 2}};
  struct Case {
    const char* group;
    const char* name;
    const char* header;  // the line written
  };
  // A name is quoted when it is empty, contains a space or tab, or starts with '#'. A quote or
  // semicolon inside a word needs no quoting, as the last case shows. The name of 20 characters
  // including its space is the longest kept, and its quotes do not count towards the limit.
  const Case cases[] = {
      {"ENGINE", "Power One", "ENGINE \"Power One\" limit 0 1 2"},
      {"Merlin III", "Boost", "\"Merlin III\" Boost limit 0 1 2"},
      {"G", "#Hash", "G \"#Hash\" limit 0 1 2"},
      {"G", "Tab\tStop", "G \"Tab\tStop\" limit 0 1 2"},
      {"G", "", "G \"\" limit 0 1 2"},
      {"G", "ABCDEFGHIJ KLMNOPQRS", "G \"ABCDEFGHIJ KLMNOPQRS\" limit 0 1 2"},
      {"G", "Mid\"Quote;", "G Mid\"Quote; limit 0 1 2"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(CreateCurve(c.group, c.name, 2, 0.0f, 1.0f, Curve::LIMIT, two), nullptr) << c.name;
  }
  const std::string text = CurvesText();
  for (const Case& c : cases) {
    // The newline pins the end of the header, so a longer point count such as 20 would not pass
    // for 2.
    EXPECT_NE(text.find(std::string(c.header) + "\n"), std::string::npos) << c.header << "\n"
                                                                          << text;
  }
  curves::ResetForTests();
  EXPECT_EQ(ReadCurvesText(text.data(), text.size(), "curves.dat"),
            static_cast<int>(std::size(cases)));
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  for (const Case& c : cases) EXPECT_NE(FindCurveExact(c.group, c.name), nullptr) << c.name;
  EXPECT_EQ(CurvesText(), text);
}

// In these entries the reader cannot rely on where the next one begins, so it stops there and
// keeps the curves it already has.
TEST_F(CurveTest, ADamagedEntryIsReportedWithItsLineAndEndsTheReading) {
  const std::string good = "G A limit 0 1 2\n0 0\n1 1\n;\n";
  struct Case {
    std::string entry;
    int kept;  // curves created from the text
    int line;  // line the warning names
    const char* what;
  };
  // Without its ';' the first entry still has all its points, so G B is kept as well and the count
  // is 2. Its warning names the header's line, not the later line where the terminator was missed.
  // A good entry follows each damaged one, and the counts show that it adds no curve.
  const Case cases[] = {
      {"G B limit 0 1 2\n0 0\n1 1\n\n# no terminator\n" + good, 2, 5, "';' missing"},
      {"G ABCDEFGHIJKLMNOPQRSTU limit 0 1 2 0 0 1 1 ;\n" + good, 1, 5, "over 20 characters"},
      {"G B sideways 0 1 2 0 0 1 1 ;\n" + good, 1, 5, "neither wrap nor limit"},
      {"G B limit 0 1 2000000000\n0 0 1 1 ;\n" + good, 1, 5, "more points than the file holds"},
      {"G B limit 0 1 -1\n;\n" + good, 1, 5, "more points than the file holds"},
      {"G B limit 0 1 3 0 0 1 1 ;\n" + good, 1, 5, "a point is missing"},
      {"G B limit 0 x 2 0 0 1 1 ;\n" + good, 1, 5, "min, max or count missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    curves::ResetForTests();
    // The collected text has to be emptied too, or a warning from an earlier case could satisfy
    // the searches below.
    _Error.ResetForTests();
    const std::string text = good + c.entry;
    EXPECT_EQ(ReadCurvesText(text.data(), text.size(), "models/curves.dat"), c.kept);
    EXPECT_NE(FindCurveExact("G", "A"), nullptr);
    const std::string warnings = _Error.CollectedText();
    EXPECT_NE(warnings.find("models/curves.dat line " + std::to_string(c.line) + ":"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find(c.what), std::string::npos) << warnings;
  }
}

// These entries are complete up to their ';', so the reader knows where the next one starts and
// can drop one curve alone.
TEST_F(CurveTest, AnEntryWithBadNumbersIsSkippedAndReadingGoesOn) {
  // In order: an empty domain, min above max, a single point, x values running 0, 2, 1, and a y
  // too large for a float.
  const char* bad[] = {"G B wrap 1 1 2 0 0 1 1 ;\n", "G B wrap 2 1 2 0 0 1 1 ;\n",
                       "G B limit 0 1 1 0 0 ;\n", "G B limit 0 2 3 0 0 2 2 1 1 ;\n",
                       "G B limit 0 1 2 0 1e999 1 1 ;\n"};
  for (const char* entry : bad) {
    SCOPED_TRACE(entry);
    curves::ResetForTests();
    _Error.ResetForTests();
    const std::string text = std::string("\n") + entry + "G C limit 0 1 2 0 0 1 1 ;\n";
    EXPECT_EQ(ReadCurvesText(text.data(), text.size(), "curves.dat"), 1);
    EXPECT_EQ(FindCurveExact("G", "B"), nullptr);
    EXPECT_NE(FindCurveExact("G", "C"), nullptr);
    EXPECT_NE(_Error.CollectedText().find("curves.dat line 2: curve G B"), std::string::npos)
        << _Error.CollectedText();
  }
}

// The built-in curves: the models' curve sets and the common curves.
int AllBuiltInCurves() {
  return static_cast<int>(BuiltInCurveTable().size() + builtin_models::TypeCurveTable().size());
}

// Adds a data root with an empty models folder, so LoadCurves reads and writes its file there and
// not in the real data.
class CurvesFileTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    // The run's seed and the fixture's address go into the name to keep folders of different tests
    // apart.
    root_ = std::filesystem::temp_directory_path() /
            ("zvcurves" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(root_ / "models");
    platform::os::SetDataRoot(root_.string());
  }
  void TearDown() override {
    std::filesystem::remove_all(root_);
    CurveTest::TearDown();
  }
  std::filesystem::path root_;
};

TEST_F(CurvesFileTest, AMissingFileIsWrittenFromTheBuiltInCurves) {
  LoadCurves();
  EXPECT_EQ(CurveCount(), AllBuiltInCurves());
  const std::string written = testsupport::ReadFile(root_ / "models" / "curves.dat");
  EXPECT_EQ(written, CurvesText());
  // The next start reads the file and creates nothing more.
  curves::ResetForTests();
  LoadCurves();
  EXPECT_EQ(CurvesText(), written);
  // Nothing reset the reporter in between, so this covers both loads: a missing file is no cause
  // for a warning.
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(CurvesFileTest, ADamagedFileKeepsWhatItReadAndGainsTheBuiltInsItLacks) {
  {
    // The inner block closes the stream, which puts the text on disk before LoadCurves opens the
    // file.
    std::ofstream out(root_ / "models" / "curves.dat");
    // WingCl is complete and constant at 5, which tells it from the built-in curve. Power0
    // promises two points and the file ends after one, so that curve has to come from the
    // built-ins.
    out << "# test\nCOMM WingCl limit 0 1 2 0 5 1 5 ;\nCOMM Power0 limit 0 1 2 0 1\n";
  }
  LoadCurves();
  EXPECT_EQ(Comm("WingCl").Evaluate(0.5f), 5.0f) << "the file's curve is kept";
  EXPECT_NE(FindCurve("COMM", "Power0"), nullptr);
  EXPECT_NE(FindCurve("COMM", "TailCd"), nullptr);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("curves.dat line 3"), std::string::npos)
      << _Error.CollectedText();
}

TEST_F(CurvesFileTest, AFileOver16MBIsNotReadAndTheBuiltInsServe) {
  const std::filesystem::path file = root_ / "models" / "curves.dat";
  {
    std::ofstream out(file);
    // A valid entry at the start, so that reading even the beginning of the file would show up as
    // curve G A.
    out << "G A limit 0 1 2 0 0 1 1 ;\n";
  }
  // The rest of the file is a hole of zeros: large without taking the disk.
  std::filesystem::resize_file(file, 16 * 1024 * 1024 + 1);
  LoadCurves();
  EXPECT_EQ(FindCurveExact("G", "A"), nullptr);
  EXPECT_EQ(CurveCount(), AllBuiltInCurves());
  EXPECT_NE(_Error.CollectedText().find("not read"), std::string::npos) << _Error.CollectedText();
  // One byte over the limit, as it was made. Only a missing file is written anew.
  EXPECT_EQ(std::filesystem::file_size(file), 16u * 1024 * 1024 + 1) << "the file is left alone";
}

}  // namespace
