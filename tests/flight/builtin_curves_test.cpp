// The built-in models' curve sets, their place in "models/curves.dat", and the values of the
// Spitfire, Hurricane, Bf110 and Ju87 tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/error_reporter.h"
#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/curves_file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace {

using builtin_models::AcmValues;
using builtin_models::Num;

// The tables' own rounding of 2 pi, not a closer one: the range test compares a curve's max with
// it exactly, and 6.2831853f would be a different float.
constexpr float TWO_PI = 6.2832f;

// The name field has a fixed size, so strnlen bounds the read: a name that fills the whole field
// without a terminating zero still gives a string of at most NAME_LENGTH characters.
std::string Name(const char (&field)[Curve::NAME_LENGTH]) {
  return std::string(field, strnlen(field, Curve::NAME_LENGTH));
}

// A curve's whole content, to compare registries.
using CurveContent =
    std::tuple<std::string, std::string, SWord, float, float, std::vector<std::pair<float, float>>>;
// Copies the registry, in list order, into values that own their data. The copy outlives
// curves::ResetForTests, which lets a test compare the curves before and after a reload. Since the
// order is part of the result, two registries with the same curves in a different order compare
// unequal.
std::vector<CurveContent> RegistryContent() {
  std::vector<CurveContent> out;
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    std::vector<std::pair<float, float>> points;
    for (ULong i = 0; i < c->count; ++i) points.emplace_back(c->points[i].x, c->points[i].y);
    out.emplace_back(Name(c->groupName), Name(c->curveName), c->kind, c->min, c->max, points);
  }
  return out;
}

// Base of the curve tests, the file tests and the parameterised spot tests. It makes no curves
// itself: a test calls CreateTypeCurves, AddBuiltInCurves or LoadCurves first, and Get finds only
// what that call made.
class TypeCurvesTest : public ::testing::Test {
 protected:
  // A missing curve is a fatal error, logged in the installation root: a folder of the test's.
  void SetUp() override { platform::os::SetInstallRoot(install_.path()); }
  testsupport::TempFolder install_{"zvtypecurves"};

  // Looks a curve up and fails the test if it is missing. ADD_FAILURE is used because the ASSERT
  // macros return void and cannot stand in a function that returns a reference. The empty curve is
  // static so that the returned reference stays valid after the call.
  static const Curve& Get(const char* group, const char* name) {
    const Curve* c = FindCurveExact(group, name);
    if (c == nullptr) {
      ADD_FAILURE() << group << " " << name << " missing";
      static const Curve none;
      return none;
    }
    return *c;
  }
};

// Walks the registry and the wanted table side by side, so a curve in the wrong place fails as
// well as a missing one.
TEST_F(TypeCurvesTest, CreatesTheFiveGroupsInOrderWithTheirKindsRangesAndCounts) {
  builtin_models::CreateTypeCurves();
  struct Want {
    const char* group;
    const char* name;
    ULong count;
  };
  // In registry order, 32 curves in all. HURRICANE and Bf110 have no PowerAlt, and only SPITFIRE
  // and HURRICANE have the Mach factors MCd0 and MK.
  const Want want[] = {
      {"SPITFIRE", "Cl", 18},    {"SPITFIRE", "Cd", 19},      {"SPITFIRE", "Cm", 12},
      {"SPITFIRE", "MCd0", 10},  {"SPITFIRE", "MK", 9},       {"SPITFIRE", "TailCl", 14},
      {"SPITFIRE", "FinCl", 14}, {"SPITFIRE", "PowerAlt", 9}, {"HURRICANE", "Cl", 18},
      {"HURRICANE", "Cd", 19},   {"HURRICANE", "Cm", 12},     {"HURRICANE", "MCd0", 10},
      {"HURRICANE", "MK", 9},    {"HURRICANE", "TailCl", 14}, {"HURRICANE", "FinCl", 14},
      {"Bf109", "Cl", 18},       {"Bf109", "Cd", 19},         {"Bf109", "Cm", 12},
      {"Bf109", "TailCl", 14},   {"Bf109", "FinCl", 14},      {"Bf109", "PowerAlt", 7},
      {"Bf110", "Cl", 18},       {"Bf110", "Cd", 19},         {"Bf110", "Cm", 12},
      {"Bf110", "TailCl", 14},   {"Bf110", "FinCl", 14},      {"JU87B", "Cl", 18},
      {"JU87B", "Cd", 19},       {"JU87B", "Cm", 12},         {"JU87B", "TailCl", 14},
      {"JU87B", "FinCl", 14},    {"JU87B", "PowerAlt", 6},
  };
  // Checked before the walk: the loop runs over the wanted entries, so surplus curves at the end
  // of the registry would otherwise go unseen.
  ASSERT_EQ(CurveCount(), static_cast<int>(std::size(want)));
  const Curve* c = FirstCurve();
  for (const Want& w : want) {
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(std::string(w.group) + " " + w.name);
    EXPECT_EQ(Name(c->groupName), w.group);
    EXPECT_EQ(Name(c->curveName), w.name);
    EXPECT_EQ(c->count, w.count);
    EXPECT_EQ(c->valid, 1);
    EXPECT_EQ(c->min, 0.0f);
    // Altitude curves are held at their end values outside 0 to 20000 rather than wrapped.
    if (std::string_view(w.name) == "PowerAlt") {
      EXPECT_EQ(c->kind, Curve::LIMIT);
      EXPECT_EQ(c->max, 20000.0f);
    } else {
      // The Mach factors come here too: they are wrap curves with the range of an angle, although
      // their points run only from 0 to 2.
      EXPECT_EQ(c->kind, Curve::WRAP);
      EXPECT_EQ(c->max, TWO_PI);
    }
    c = c->next;
  }
  // Creation must also be silent; if a warning was raised, its text is shown with the failure.
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

// The second call has to recognise the curves already present. The count is compared with that of
// the first call; the test above pins the number itself.
TEST_F(TypeCurvesTest, CreatingTwiceAddsNothing) {
  builtin_models::CreateTypeCurves();
  const int count = CurveCount();
  builtin_models::CreateTypeCurves();
  EXPECT_EQ(CurveCount(), count);
}

// The lift curves are mirrored about 2 pi to (2 pi - x, -y), the wing drag symmetric about pi
// to (2 pi - x, y): point i and point count-1-i are each other's mirror images.
TEST_F(TypeCurvesTest, TheAngleCurvesAreMirroredAboutTwoPi) {
  builtin_models::CreateTypeCurves();
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    const std::string name = Name(c->curveName);
    float sign;
    if (name == "Cl" || name == "TailCl" || name == "FinCl") {
      // An odd curve: the Spitfire's first lift point (0.1745, 0.7165) answers to its last,
      // (6.1087, -0.7165).
      sign = -1.0f;
    } else if (name == "Cd") {
      // An even curve with 19 points: point 9, at 3.1416, is its own mirror image, since 6.2832 -
      // 3.1416 gives the same x.
      sign = 1.0f;
    } else {
      // Cm, MCd0, MK and PowerAlt are not held to a mirror rule.
      continue;
    }
    SCOPED_TRACE(Name(c->groupName) + " " + name);
    for (ULong i = 0; i < c->count; ++i) {
      const CurvePoint& p = c->points[i];
      const CurvePoint& m = c->points[c->count - 1 - i];
      // The x values need a tolerance because the subtraction rounds while the table holds four
      // decimals. The y values differ at most in sign, so they must match exactly; a mirrored 0
      // may be -0, which compares equal.
      EXPECT_NEAR(m.x, TWO_PI - p.x, 1e-4f) << "point " << i;
      EXPECT_EQ(m.y, sign * p.y) << "point " << i;
    }
  }
}

// The Spitfire's curve is the reference and the other four groups are compared with it bit for
// value, without a tolerance.
TEST_F(TypeCurvesTest, TheWingPitchingMomentIsTheSameInEveryGroup) {
  builtin_models::CreateTypeCurves();
  const Curve& spitfire = Get("SPITFIRE", "Cm");
  for (const char* group : {"HURRICANE", "Bf109", "Bf110", "JU87B"}) {
    const Curve& cm = Get(group, "Cm");
    // Equal counts come first, since the loop indexes the Spitfire's points with the other curve's
    // count.
    ASSERT_EQ(cm.count, spitfire.count) << group;
    for (ULong i = 0; i < cm.count; ++i) {
      EXPECT_EQ(cm.points[i].x, spitfire.points[i].x) << group << " point " << i;
      EXPECT_EQ(cm.points[i].y, spitfire.points[i].y) << group << " point " << i;
    }
  }
}

// One evaluation: the curve, the x to ask for, the value expected there, and a note that appears
// in the test output to tell what the spot covers.
struct Spot {
  const char* group;
  const char* name;
  float x;
  float want;
  const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Spot.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Spot& s, std::ostream* os) {
  *os << s.group << " " << s.name << "(" << s.x << "): " << s.why;
}

// WithParamInterface rather than TestWithParam: the fixture already derives from testing::Test,
// and TestWithParam would bring in a second Test base.
class TypeCurveSpotTest : public TypeCurvesTest, public ::testing::WithParamInterface<Spot> {};

TEST_P(TypeCurveSpotTest, EvaluatesAsThePointsSay) {
  builtin_models::CreateTypeCurves();
  const Spot& s = GetParam();
  // The tolerance covers the rounding of the interpolation and of the wanted values. For the
  // Bf109's lift at 1.2, between (0.9599, 0.6) and (1.5708, 0), the line gives 0.6 x 0.3708 /
  // 0.6109 = 0.3642.
  EXPECT_NEAR(Get(s.group, s.name).Evaluate(s.x), s.want, 2e-4f);
}

// The spots cover points, segments between points, the wrap and the limits. Across the wrap the
// Bf110's lift runs from (6.1087, -0.766) to (0.1745, 0.766), one segment through 0 at angle 0;
// without it small angles would take an end value. On the limit curves x = 8250 lies halfway
// between 7000 (0.7) and 9500 (0.47), which gives 0.585, while -200 gives the value at 0.
INSTANTIATE_TEST_SUITE_P(
    Groups, TypeCurveSpotTest,
    ::testing::Values(
        // The per-group values a to d of the wing lift, on their points.
        Spot{"SPITFIRE", "Cl", 0.1745f, 0.7165f, "a"},
        Spot{"SPITFIRE", "Cl", 0.2182f, 0.8732f, "b"}, Spot{"SPITFIRE", "Cl", 0.2618f, 0.985f, "c"},
        Spot{"SPITFIRE", "Cl", 0.3054f, 0.8f, "d"}, Spot{"HURRICANE", "Cl", 0.2182f, 0.8811f, "b"},
        Spot{"HURRICANE", "Cl", 0.2618f, 0.966f, "c"}, Spot{"Bf109", "Cl", 0.1745f, 0.7395f, "a"},
        Spot{"Bf109", "Cl", 0.3054f, 0.9f, "d"}, Spot{"Bf110", "Cl", 0.1745f, 0.766f, "a"},
        Spot{"Bf110", "Cl", 0.2182f, 0.9203f, "b"}, Spot{"JU87B", "Cl", 0.1745f, 0.7297f, "a"},
        Spot{"JU87B", "Cl", 0.2182f, 0.8885f, "b"},
        Spot{"JU87B", "Cl", 2.8798f, 0.7297f, "a again past the stall"},
        Spot{"JU87B", "Cl", 3.4034f, -0.7297f, "the mirrored a"},
        // Between points and across the wrap.
        Spot{"SPITFIRE", "Cl", 0.19635f, 0.79485f, "midway between a and b"},
        Spot{"SPITFIRE", "Cl", 0.5f, 0.7f, "the flat top"},
        Spot{"Bf109", "Cl", 1.2f, 0.36419f, "falling to 0 at 90 degrees"},
        Spot{"Bf110", "Cl", 0.0f, 0.0f, "midway across the wrap segment: -a to a"},
        Spot{"Bf110", "Cl", -0.1f, -0.1f * 0.766f / 0.1745f, "a negative angle"},
        Spot{"Bf110", "Cl", TWO_PI - 0.1f, -0.1f * 0.766f / 0.1745f, "the same angle wrapped"},
        Spot{"Bf110", "Cl", 5.4978f, -0.65f, "the mirrored fall"},
        // Drag: a to c, the common middle, the mirror.
        Spot{"SPITFIRE", "Cd", 0.2618f, 0.093f, "c"},
        Spot{"HURRICANE", "Cd", 0.1745f, 0.0601f, "a"},
        Spot{"HURRICANE", "Cd", 6.065f, 0.0787f, "the mirrored b"},
        Spot{"Bf109", "Cd", 0.2182f, 0.0897f, "b"},
        Spot{"Bf109", "Cd", 6.0214f, 0.1162f, "the mirrored c"},
        Spot{"Bf110", "Cd", 0.2618f, 0.1035f, "c"}, Spot{"JU87B", "Cd", 0.1745f, 0.0582f, "a"},
        Spot{"JU87B", "Cd", 3.1416f, 0.1f, "flying backwards"},
        Spot{"Bf110", "Cd", 0.0f, 0.0582f, "across the wrap from a to a"},
        Spot{"SPITFIRE", "Cd", 1.309f, 0.933f, "between 60 and 90 degrees"},
        // Pitching moment.
        Spot{"Bf109", "Cm", 0.26f, -0.04835f, "between -0.01 and -0.09"},
        Spot{"JU87B", "Cm", 1.5f, -0.1f, "the flat low part"},
        Spot{"HURRICANE", "Cm", 4.0f, 0.1f, "the flat high part"},
        // Tailplane and fin: a to c, the Bf110's own, the fin's c = 0.7.
        Spot{"SPITFIRE", "TailCl", 0.1745f, 0.5494f, "a"},
        Spot{"HURRICANE", "TailCl", 0.2618f, 0.7494f, "b"},
        Spot{"JU87B", "TailCl", 0.3491f, 0.8f, "c"}, Spot{"Bf110", "TailCl", 0.1745f, 0.6039f, "a"},
        Spot{"Bf110", "TailCl", 0.2618f, 0.8289f, "b"},
        Spot{"Bf110", "TailCl", 5.9341f, -0.9f, "the mirrored c"},
        Spot{"Bf109", "FinCl", 0.1745f, 0.3801f, "a"},
        Spot{"Bf109", "FinCl", 0.2618f, 0.5551f, "b"}, Spot{"Bf109", "FinCl", 0.3491f, 0.7f, "c"},
        Spot{"Bf110", "FinCl", 0.1745f, 0.3478f, "a"},
        Spot{"Bf110", "FinCl", 6.0214f, -0.5228f, "the mirrored b"},
        Spot{"SPITFIRE", "FinCl", 0.0f, 0.0f, "no side force without sideslip"},
        // The Mach factors.
        Spot{"SPITFIRE", "MCd0", 0.5f, 1.0f, "flat below 0.75"},
        Spot{"SPITFIRE", "MCd0", 0.9f, 1.53f, "the drag rise"},
        Spot{"HURRICANE", "MCd0", 1.1f, 2.25f, "the peak"},
        Spot{"HURRICANE", "MK", 1.125f, 1.34f, "between 1 and 1.25"},
        Spot{"SPITFIRE", "MK", 2.0f, 2.32f, "the last point"},
        // Power over altitude: limit curves.
        Spot{"SPITFIRE", "PowerAlt", 3000.0f, 0.975f, "between points"},
        Spot{"SPITFIRE", "PowerAlt", 5000.0f, 1.0f, "full power height"},
        Spot{"SPITFIRE", "PowerAlt", -200.0f, 0.9f, "below sea level: the value at 0"},
        Spot{"SPITFIRE", "PowerAlt", 11000.0f, 0.25f, "high up"},
        Spot{"Bf109", "PowerAlt", 4000.0f, 1.0f, "full power band"},
        Spot{"Bf109", "PowerAlt", 8250.0f, 0.585f, "between 7000 and 9500"},
        Spot{"Bf109", "PowerAlt", 30000.0f, 0.0f, "above the domain: the value at 20000"},
        Spot{"JU87B", "PowerAlt", 0.0f, 0.95f, "sea level"},
        Spot{"JU87B", "PowerAlt", 2000.0f, 0.94f, "between 1500 and 2500"},
        Spot{"JU87B", "PowerAlt", 7600.0f, 0.465f, "between 4000 and 11200"}));

// Each group's own values a to d sit on the first points of its curves (the mirror test above
// carries them to the other half); the points after them are the same in every group.
TEST_F(TypeCurvesTest, EachGroupsValuesAndTheSharedPointsAreThePartsValues) {
  // Compares the points themselves, exactly, where the spot test allows a tolerance and may
  // interpolate.
  builtin_models::CreateTypeCurves();
  // A group's own values in point order. The fin has two here because its third, 0.7, is the same
  // for the five groups and is added at the call.
  struct Group {
    const char* name;
    float cl[4], cd[3], tailCl[3], finCl[2];
  };
  const Group groups[] = {
      {"SPITFIRE",
       {0.7165f, 0.8732f, 0.985f, 0.8f},
       {0.0534f, 0.0712f, 0.093f},
       {0.5494f, 0.7494f, 0.8f},
       {0.3801f, 0.5551f}},
      {"HURRICANE",
       {0.7309f, 0.8811f, 0.966f, 0.8f},
       {0.0601f, 0.0787f, 0.1013f},
       {0.5494f, 0.7494f, 0.8f},
       {0.3801f, 0.5551f}},
      {"Bf109",
       {0.7395f, 0.8971f, 1.0f, 0.9f},
       {0.0679f, 0.0897f, 0.1162f},
       {0.5494f, 0.7494f, 0.8f},
       {0.3801f, 0.5551f}},
      {"Bf110",
       {0.766f, 0.9203f, 1.0f, 0.8f},
       {0.0582f, 0.0786f, 0.1035f},
       {0.6039f, 0.8289f, 0.9f},
       {0.3478f, 0.5228f}},
      {"JU87B",
       {0.7297f, 0.8885f, 1.0f, 0.8f},
       {0.0582f, 0.0786f, 0.1035f},
       {0.5494f, 0.7494f, 0.8f},
       {0.3801f, 0.5551f}},
  };
  using Points = std::vector<std::pair<float, float>>;
  // The first half of each kind; the values a to d as NaN (checked per group below).
  const float n = std::nanf("");
  // Nine points, half of the curve's 18. The NaN at 2.8798 is not one of the four own values: it
  // marks the place where the curve returns to a.
  const Points clShape = {{0.1745f, n},    {0.2182f, n},    {0.2618f, n},
                          {0.3054f, n},    {0.4363f, 0.7f}, {0.6109f, 0.7f},
                          {0.9599f, 0.6f}, {1.5708f, 0.0f}, {2.8798f, n}};
  // Ten of the 19 points: this half includes the middle point at 3.1416. The own values end at
  // 0.2618, and nothing returns to a later on.
  const Points cdShape = {
      {0.1745f, n},      {0.2182f, n},    {0.2618f, n},      {0.3054f, 0.3007f}, {0.6981f, 0.6428f},
      {1.0472f, 0.866f}, {1.5708f, 1.0f}, {2.0944f, 0.866f}, {2.9671f, 0.1736f}, {3.1416f, 0.1f}};
  // Serves the tailplane and the fin alike; the two curves differ in their own values but not in
  // their x positions or shared points.
  const Points tailShape = {{0.1745f, n},    {0.2618f, n},    {0.3491f, n}, {0.6109f, 0.7f},
                            {0.9599f, 0.6f}, {1.5708f, 0.0f}, {2.8798f, n}};
  // Compares the first half of one curve with a shape, filling the NaN places from the group's own
  // values. A failed ASSERT leaves only this lambda, so the remaining curves are still checked.
  const auto check = [&](const char* group, const char* name, const Points& shape, const float* own,
                         int ownCount) {
    SCOPED_TRACE(std::string(group) + " " + name);
    const Curve& c = Get(group, name);
    // Greater or equal, not equal: the curve also holds the mirrored half, 18 points against the 9
    // of the lift shape.
    ASSERT_GE(c.count, shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
      EXPECT_EQ(c.points[i].x, shape[i].first) << "point " << i;
      // The index is tested before the NaN, because the leading places are NaN as well and would
      // all become a. For the Spitfire's lift, point 1 gives b = 0.8732, point 4 the shared 0.7,
      // and point 8, a NaN beyond the four own values, gives a = 0.7165 again.
      const float want = i < static_cast<std::size_t>(ownCount) ? own[i]
                         : std::isnan(shape[i].second) ? own[0]  // back to a past the stall
                                                       : shape[i].second;
      EXPECT_EQ(c.points[i].y, want) << "point " << i;
    }
  };
  for (const Group& g : groups) {
    check(g.name, "Cl", clShape, g.cl, 4);
    check(g.name, "Cd", cdShape, g.cd, 3);
    check(g.name, "TailCl", tailShape, g.tailCl, 3);
    // Completes the fin's values to the three that the tail shape expects, with the shared c at
    // 0.3491.
    const float fin[3] = {g.finCl[0], g.finCl[1], 0.7f};
    check(g.name, "FinCl", tailShape, fin, 3);
  }
}

TEST_F(TypeCurvesTest, TheMachAndAltitudeCurvesAreThePartsPoints) {
  builtin_models::CreateTypeCurves();
  using Points = std::vector<std::pair<float, float>>;
  // Copies the points into a vector so that one comparison covers the count, the order and both
  // coordinates exactly.
  const auto points = [](const Curve& c) {
    Points out;
    for (ULong i = 0; i < c.count; ++i) out.emplace_back(c.points[i].x, c.points[i].y);
    return out;
  };
  // The drag factor is 1 up to 0.75, peaks with 2.25 at 1.1 and falls back to 1.25, so a swapped
  // pair of points changes its shape.
  const Points mcd0 = {{0, 1},        {0.75f, 1},    {0.8f, 1.06f}, {1, 2},        {1.05f, 2.18f},
                       {1.1f, 2.25f}, {1.4f, 1.68f}, {1.6f, 1.46f}, {1.8f, 1.31f}, {2, 1.25f}};
  const Points mk = {{0, 1},        {0.8f, 1},      {0.9f, 1.04f}, {1, 1.12f}, {1.25f, 1.56f},
                     {1.5f, 1.96f}, {1.65f, 2.13f}, {1.8f, 2.24f}, {2, 2.32f}};
  // The two groups have separate copies of the same points; a change to one table alone fails
  // here.
  for (const char* group : {"SPITFIRE", "HURRICANE"}) {
    EXPECT_EQ(points(Get(group, "MCd0")), mcd0) << group;
    EXPECT_EQ(points(Get(group, "MK")), mk) << group;
  }
  // The extra parentheses around the expected list are needed: the preprocessor would otherwise
  // split the macro's arguments at the commas inside the braces.
  EXPECT_EQ(points(Get("SPITFIRE", "PowerAlt")), (Points{{0, 0.9f},
                                                         {2000, 0.96f},
                                                         {4000, 0.99f},
                                                         {5000, 1},
                                                         {6000, 0.97f},
                                                         {8000, 0.73f},
                                                         {10000, 0.41f},
                                                         {12000, 0.09f},
                                                         {20000, 0}}));
  // Two points of value 1 make a flat top from 3500 to 4500, unlike the Spitfire's single peak at
  // 5000.
  EXPECT_EQ(points(Get("Bf109", "PowerAlt")), (Points{{0, 0.93f},
                                                      {3500, 1},
                                                      {4500, 1},
                                                      {7000, 0.7f},
                                                      {9500, 0.47f},
                                                      {12000, 0.27f},
                                                      {20000, 0}}));
  // Not a single hump: after the peak at 1500 the value dips to 0.88 at 2500 and rises to 0.93 at
  // 4000 before it falls to 0 at 11200.
  EXPECT_EQ(points(Get("JU87B", "PowerAlt")),
            (Points{{0, 0.95f}, {1500, 1}, {2500, 0.88f}, {4000, 0.93f}, {11200, 0}, {20000, 0}}));
}

// Every curve a model names exists once the built-in curves are made: a misspelt group or curve
// name in a table would end a model build without its curve.
TEST_F(TypeCurvesTest, EveryCurveTheModelsNameExists) {
  // The type curves alone would not do: the surfaces take their drag from the COMM group, which
  // this call has to supply too.
  AddBuiltInCurves();
  // The third argument only labels a failure with the part that named the curve.
  const auto check = [](const char* group, const char* name, const char* where) {
    // A null pointer or the word "none" means that the part names no curve in that place, so there
    // is nothing to look up.
    if (group == nullptr || name == nullptr || std::string_view(name) == "none") return;
    EXPECT_NE(FindCurveExact(group, name), nullptr) << where << ": " << group << " " << name;
  };
  for (const AcmValues* m : {&builtin_models::Spitfire(), &builtin_models::Hurricane(),
                             &builtin_models::Bf110(), &builtin_models::Ju87()}) {
    SCOPED_TRACE(m->name);
    for (const auto& e : m->engines) {
      // An engine's six entries are three pairs of group and name, hence the step of 2. An engine
      // can therefore borrow a curve from another group.
      for (int i = 0; i < 6; i += 2) check(e.curves[i], e.curves[i + 1], "engine");
    }
    // The wing is laid out differently: entry 0 is one group for all, and entries 1 to 5 are curve
    // names within it.
    for (int i = 1; i < 6; ++i) check(m->mainPlane.curves[0], m->mainPlane.curves[i], "wing");
    for (const auto& s : m->surfaces) {
      // A surface has a group for its lift and another for its drag, since the two come from
      // different sets.
      check(s.curves[0], s.curves[1], "surface lift");
      check(s.curves[2], s.curves[3], "surface drag");
    }
  }
  // The Hurricane's engine shares the Spitfire's altitude curve, the Bf110's the Bf109's.
  EXPECT_EQ(FindCurveExact("HURRICANE", "PowerAlt"), nullptr);
  EXPECT_EQ(FindCurveExact("Bf110", "PowerAlt"), nullptr);
  // Entry 4 is the group of the third pair, the altitude curve. A HURRICANE or Bf110 group here
  // would name a curve that does not exist, as the two lookups above show.
  EXPECT_STREQ(builtin_models::Hurricane().engines[0].curves[4], "SPITFIRE");
  EXPECT_STREQ(builtin_models::Bf110().engines[1].curves[4], "Bf109");
  // Covers the two deliberate misses as well: asking FindCurveExact for an absent curve returns
  // null and must not raise the fatal flag.
  EXPECT_FALSE(_Error.FatalFlag());
}

// "models/curves.dat" at start-up.
class TypeCurvesFileTest : public TypeCurvesTest {
 protected:
  // The base's SetUp runs first so that the installation root is already the test's folder when
  // something is logged. The placeholder then puts a models folder into the data root, still
  // without a curves.dat, so the first LoadCurves meets the state of a first start.
  void SetUp() override {
    TypeCurvesTest::SetUp();
    data_.Write("models/.keep", "");
    platform::os::SetDataRoot(data_.path());
  }
  // Reads the file afresh on each call, so a test can compare its content before and after a
  // second start.
  std::string CurvesFile() const { return data_.Read("models/curves.dat"); }
  testsupport::TempFolder data_{"zvtypecurvesdata"};
};

// The group of each entry of a curves file, in file order.
std::vector<std::string> FileGroups(const std::string& text) {
  // Walks the text entry by entry: the group is the text up to the next space, and the entry ends
  // at a semicolon followed by an empty line. From "COMM WingCl wrap ..." it takes COMM and jumps
  // to the character after the terminator.
  std::vector<std::string> groups;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(' ', at);
    // No space left means no further header, which also ends the walk on trailing text.
    if (end == std::string::npos) break;
    groups.push_back(text.substr(at, end - at));
    const std::size_t next = text.find(";\n\n", end);
    // An entry without a terminator is the last one; its group has already been counted.
    if (next == std::string::npos) break;
    // Skips the semicolon and the two newlines, so that the next search starts on a group name.
    at = next + 3;
  }
  return groups;
}

TEST_F(TypeCurvesFileTest, AFirstStartWritesTheModelGroupsInOrderThenTheCommonCurves) {
  LoadCurves();
  const std::string text = CurvesFile();
  ASSERT_FALSE(text.empty());
  std::vector<std::string> order;
  // Joins neighbouring entries of the same group. A group whose curves were scattered through the
  // file would turn up twice in the order and fail the comparison below.
  for (const std::string& g : FileGroups(text)) {
    if (order.empty() || order.back() != g) order.push_back(g);
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"SPITFIRE", "HURRICANE", "Bf109", "Bf110", "JU87B", "COMM"}));
  // The joined order hides how many curves a group has, so the entries are counted against the two
  // built-in tables.
  EXPECT_EQ(FileGroups(text).size(),
            builtin_models::TypeCurveTable().size() + BuiltInCurveTable().size());
  // The header fields are group, name, kind, min, max and number of points.
  EXPECT_NE(text.find("Bf109 PowerAlt limit 0 20000 7\n"), std::string::npos);
  // The spaces count: this pins the column width and the precision of a written point as well as
  // its values.
  EXPECT_NE(text.find("SPITFIRE Cl wrap 0 6.2832 18\n      0.1745       0.7165\n"),
            std::string::npos);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(TypeCurvesFileTest, TheNextStartReadsTheSameCurvesAndLeavesTheFileAlone) {
  LoadCurves();
  // Taken before the reset, which empties the registry.
  const std::vector<CurveContent> first = RegistryContent();
  const std::string written = CurvesFile();
  curves::ResetForTests();
  // Guards the comparison below: with the old curves still registered, a load that read nothing
  // would pass.
  ASSERT_EQ(CurveCount(), 0);
  LoadCurves();
  // Exact floats in the same order, so the text form of the numbers has to carry the values
  // without loss.
  EXPECT_EQ(RegistryContent(), first);
  // A start that finds the curves complete must not rewrite the file, not even in another format.
  EXPECT_EQ(CurvesFile(), written);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(TypeCurvesFileTest, AFileWithoutTheModelGroupsGainsThemAndKeepsItsOwnCurves) {
  // A file of common curves only, with its own Bf109 wing lift.
  data_.Write("models/curves.dat",
              "COMM WingCl wrap 0 6.2832 2\n0 0\n3 1\n;\n\n"
              "Bf109 Cl wrap 0 6.2832 2\n0 0.5\n6 0.5\n;\n\n");
  LoadCurves();
  // The file's curve is flat at 0.5. The built-in one would give about 0.561 at 1.0, between
  // (0.9599, 0.6) and (1.5708, 0), so the two cannot be confused.
  EXPECT_EQ(Get("Bf109", "Cl").Evaluate(1.0f), 0.5f) << "the file's curve is kept";
  EXPECT_EQ(Get("COMM", "WingCl").count, 2u);
  // This curve and the next are not in the file, so they show that both the type curves and the
  // common curves are filled in.
  EXPECT_EQ(Get("JU87B", "PowerAlt").count, 6u);
  EXPECT_EQ(Get("COMM", "TailCd").count, 24u);
  // Counted over the whole list because a lookup returns one match and would not reveal a second
  // curve of the same name.
  int bf109Cl = 0;
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    if (Name(c->groupName) == "Bf109" && Name(c->curveName) == "Cl") ++bf109Cl;
  }
  EXPECT_EQ(bf109Cl, 1);
  // The same total as after a first start: the file's two curves take the places of built-in ones
  // and are not added to them.
  EXPECT_EQ(CurveCount(),
            static_cast<int>(builtin_models::TypeCurveTable().size() + BuiltInCurveTable().size()));
}

// The model tables: values where a transcription fault would matter, taken from the models'
// value tables independently of the files the writer makes of them.

std::string T(const Num& n) {
  // The tables are compared as text, so "0.30" and "0.3" differ even though their values agree.
  // The marker for a number not given equals no expected text, so a value left out fails visibly.
  return n.Given() ? n.text : "<absent>";
}

// The expected values of one model, as the exact text that the table should hold.
struct ModelSpot {
  // A function rather than a reference, so the table is fetched when a test or PrintTo runs and
  // not when the parameter list is set up.
  const AcmValues& (*model)();
  const char* cog;
  const char* wing[6];  // area0 chord0 span0 area1 chord1 span1
  const char* inertias[3];
  const char* wheel[3];  // port and stbd stiffness, damping, brake power
  const char* tail[2];   // tail wheel stiffness, damping
  const char* trim[3];
  const char* horsepower;
  const char* thrustZ;
};

// Names the parameter by its model in the test output in place of a dump of pointers.
void PrintTo(const ModelSpot& s, std::ostream* os) {
  *os << s.model().name;
}

// Two parameterised tests use this fixture, so each model listed below runs both: the one for its
// own values and the one for the common values.
class ModelTableTest : public ::testing::TestWithParam<ModelSpot> {};

TEST_P(ModelTableTest, TheSizesMassesAndWheelsAreThePartsValues) {
  const ModelSpot& s = GetParam();
  const AcmValues& m = s.model();
  EXPECT_EQ(T(m.model.cog), s.cog);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(T(m.mainPlane.size[i]), s.wing[i]) << "wing " << i;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(T(m.inertias[i]), s.inertias[i]) << "inertia " << i;
    EXPECT_EQ(T(m.trim[i]), s.trim[i]) << "trim " << i;
  }
  // The loops below index wheels 0 to 2: the two main wheels, then the tail wheel.
  ASSERT_EQ(m.gear.size(), 3u);
  // The main wheels are held to the same values, so a change to one side alone fails.
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(T(m.gear[g].stiffness), s.wheel[0]);
    EXPECT_EQ(T(m.gear[g].damping), s.wheel[1]);
    EXPECT_EQ(T(m.gear[g].brakePower), s.wheel[2]);
  }
  // The tail wheel has its own stiffness and damping; its brake power is checked with the common
  // values, where it has to be 0.
  EXPECT_EQ(T(m.gear[2].stiffness), s.tail[0]);
  EXPECT_EQ(T(m.gear[2].damping), s.tail[1]);
  // Without an engine the loop below would pass without checking anything.
  ASSERT_FALSE(m.engines.empty());
  // With two engines, as on the Bf110, both must have the same power and the same z; their x
  // differs and has its own test.
  for (const auto& e : m.engines) {
    EXPECT_EQ(T(e.horsepower), s.horsepower);
    EXPECT_EQ(T(e.thrust[2]), s.thrustZ);
  }
}

// In these rows a wheel's damping is ten times its stiffness, for example 33333 and 333330, or
// 7000 and 70000 at the tail; keep that in mind when a new row seems to have a digit too many.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelTableTest,
    ::testing::Values(ModelSpot{builtin_models::Spitfire,
                                "-245",
                                {"67200", "242", "280", "44800", "183", "280"},
                                {"14701", "23596", "9943"},
                                {"33333", "333330", "2500"},
                                {"7000", "70000"},
                                {"8100", "0", "4096"},
                                "990",
                                "-40"},
                      ModelSpot{builtin_models::Hurricane,
                                "-270",
                                {"78375", "245", "330", "41738", "166", "265"},
                                {"17656", "29731", "12917"},
                                {"36000", "360000", "3750"},
                                {"9000", "90000"},
                                {"8100", "0", "4096"},
                                "990",
                                "-45"},
                      ModelSpot{builtin_models::Bf110,
                                "-365",
                                {"135375", "302", "475", "56100", "182", "330"},
                                {"57396", "103055", "46481"},
                                {"75000", "750000", "10000"},
                                {"15000", "150000"},
                                {"8100", "4096", "4096"},
                                "1050",
                                "-120"},
                      ModelSpot{builtin_models::Ju87,
                                "-335",
                                {"119000", "293", "425", "40950", "182", "260"},
                                {"30953", "51023", "21874"},
                                {"45000", "450000", "5000"},
                                {"12500", "125000"},
                                {"8100", "0", "0"},
                                "1140",
                                "-45"}));

// What the five full models share: the buffet values, surface kinds and order, engine
// inertias, fuel-cock row 0, the common Data values, the gear's form.
TEST_P(ModelTableTest, SharesTheFullModelsCommonValues) {
  const AcmValues& m = GetParam().model();
  // Taken from the wing and then required of the surfaces' lift curves, so a table copied from
  // another model with one group name left unchanged fails.
  const char* group = m.mainPlane.curves[0];
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(m.full);
  EXPECT_EQ(T(m.mainPlane.buffetAoa0), "10.0");
  EXPECT_EQ(T(m.mainPlane.buffetAoa1), "17.5");
  EXPECT_EQ(T(m.mainPlane.buffetM0), "1");
  EXPECT_EQ(T(m.mainPlane.buffetM1), "1");
  EXPECT_EQ(T(m.mainPlane.acmMaxAoa), "15.0");
  EXPECT_STREQ(m.mainPlane.control.input, "aileron");

  // Tailplane halves first, +x before -x, alike but for the sign of x; then the fins.
  ASSERT_GE(m.surfaces.size(), 3u);
  // The order is fixed because other checks index the surfaces by position.
  const auto& plus = m.surfaces[0];
  const auto& minus = m.surfaces[1];
  EXPECT_EQ(T(plus.description), "8");
  EXPECT_EQ(T(minus.description), "8");
  EXPECT_GT(plus.position[0].value, 0.0);
  // Compared by value, since the texts differ by the minus sign; the y and z positions below are
  // compared as text.
  EXPECT_EQ(minus.position[0].value, -plus.position[0].value);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(T(minus.position[i]), T(plus.position[i]));
  EXPECT_EQ(T(minus.area), T(plus.area));
  EXPECT_EQ(T(minus.span), T(plus.span));
  for (std::size_t i = 0; i < m.surfaces.size(); ++i) {
    const auto& s = m.surfaces[i];
    // From index 2 on a surface is a fin, which takes in the second fin of the Bf110 with its four
    // surfaces.
    const bool fin = i >= 2;
    SCOPED_TRACE(i);
    EXPECT_EQ(T(s.type), "1");
    EXPECT_EQ(T(s.description), fin ? "9" : "8");
    EXPECT_STREQ(s.curves[0], group);
    EXPECT_STREQ(s.curves[1], fin ? "FinCl" : "TailCl");
    EXPECT_STREQ(s.curves[2], "COMM");
    EXPECT_STREQ(s.curves[3], "TailCd");
    EXPECT_STREQ(s.control.input, fin ? "rudder" : "elevator");
    if (fin) {
      // The three angles are joined without a separator: 0, 0 and -90 read "00-90". The last one
      // turns the fin upright.
      EXPECT_EQ(T(s.orientation[0]) + T(s.orientation[1]) + T(s.orientation[2]), "00-90");
      EXPECT_FALSE(s.slipFromVariant) << "the fins' slipstream is printed for every version";
      EXPECT_TRUE(s.slip[0].Given());
    }
  }
  ASSERT_EQ(m.cylinders.size(), 3u);
  for (const auto& c : m.cylinders) {
    for (int i = 6; i < 9; ++i) EXPECT_EQ(T(c.v[i]), "0");
  }
  for (const auto& e : m.engines) {
    EXPECT_EQ(T(e.inertia), "30000000");
    EXPECT_EQ(T(e.propInertia[0]) + " " + T(e.propInertia[1]) + " " + T(e.propInertia[2]),
              "15000000 15000000 30000000");
    EXPECT_STREQ(e.thrustKind, "prop");
    EXPECT_TRUE(e.block);
  }
  // Position 0 of the fuel cock feeds from no tank.
  for (bool feeds : m.fuelCocks[0]) EXPECT_FALSE(feeds);
  // Joins the data entries into one string of key=value pairs, so the two checks below cover the
  // order of the entries as well as their values.
  std::string data;
  for (const auto& d : m.data) data += std::string(d.key) + "=" + T(d.value) + ";";
  // The four values must follow one another directly in this order; an entry put between them
  // fails the test.
  EXPECT_NE(data.find("ControlForce=100;BuffetForce=100;PowerBoost=1.5;ContrailDuration=1.0;"),
            std::string::npos)
      << data;
  // A search with rfind limited to position 0 asks whether the string starts with this key, so
  // FuelCockType has to be the first entry.
  EXPECT_EQ(data.rfind("FuelCockType=", 0), 0u) << data;
  ASSERT_EQ(m.gear.size(), 3u);
  EXPECT_STREQ(m.gear[0].ident, "port");
  EXPECT_STREQ(m.gear[1].ident, "stbd");
  EXPECT_STREQ(m.gear[2].ident, "tail");
  for (const auto& g : m.gear) {
    EXPECT_EQ(T(g.rollres) + " " + T(g.friction) + " " + T(g.min) + " " + T(g.max),
              "0.05 0.4 0 255");
  }
  EXPECT_STREQ(m.gear[2].key, "nullkey");
  EXPECT_STREQ(m.gear[2].gear, "void");
  EXPECT_EQ(T(m.gear[2].brakePower), "0");
  // At least five, because a model may have more: the Bf110 has a sixth for its second engine.
  ASSERT_GE(m.anims.size(), 5u);
  EXPECT_STREQ(m.anims[4].name, "rpm");
}

TEST(SpitfireHurricaneTables, TheVariantsCarryThePropellerAndSlipstreamOfTheirVersion) {
  for (const AcmValues* m : {&builtin_models::Spitfire(), &builtin_models::Hurricane()}) {
    SCOPED_TRACE(m->name);
    // Both variants are indexed below, so a null pointer has to end the test here.
    ASSERT_NE(m->variants, nullptr);
    EXPECT_EQ(m->engines[0].propType.kind, nullptr) << "the propeller comes from the variant";
    EXPECT_FALSE(m->engines[0].propeller.radius.Given());
    // The wing's slipstream is absent from the shared table for the same reason as the propeller:
    // it differs between the variants.
    EXPECT_FALSE(m->mainPlane.slip[0].Given());
    EXPECT_TRUE(m->surfaces[0].slipFromVariant);
    EXPECT_TRUE(m->surfaces[1].slipFromVariant);
    // The fin is the exception among the surfaces: its slipstream is fixed in the shared table and
    // not taken from the variant.
    EXPECT_EQ(T(m->surfaces[2].slip[0]) + " " + T(m->surfaces[2].slip[1]), "1 100");
    // Variant 0 has the two-pitch propeller and variant 1 the larger one of constant speed. Code
    // that picks a variant by index depends on this order.
    const auto& v1 = m->variants[0];
    const auto& v2 = m->variants[1];
    EXPECT_STREQ(v1.propType.kind, "2pitch");
    EXPECT_EQ(T(v1.propType.minPitch) + " " + T(v1.propType.maxPitch), "40 60");
    EXPECT_EQ(T(v1.propeller.radius) + " " + T(v1.propeller.area), "140 9800");
    EXPECT_STREQ(v2.propType.kind, "constspeed");
    EXPECT_EQ(T(v2.propType.minPitch) + " " + T(v2.propType.maxPitch), "30 65");
    EXPECT_EQ(T(v2.propeller.radius) + " " + T(v2.propeller.area), "165 13613");
    // Stays false if the key is missing altogether, so the check after the loop covers both a lost
    // entry and one that is not marked as coming from the variant.
    bool rudderFromVariant = false;
    for (const auto& d : m->data) {
      if (std::string_view(d.key) == "SlipstreamRudder") rudderFromVariant = d.fromVariant;
    }
    EXPECT_TRUE(rudderFromVariant);
  }
  // Joins the slipstream numbers that differ between variants: the third of the wing, the second
  // of the tailplane and the rudder value.
  const auto slip = [](const AcmValues& m, int v) {
    const auto& x = m.variants[v];
    return T(x.mainSlip[2]) + " " + T(x.tailSlip[1]) + " " + T(x.slipstreamRudder);
  };
  EXPECT_EQ(slip(builtin_models::Spitfire(), 0), "25 95 250");
  EXPECT_EQ(slip(builtin_models::Spitfire(), 1), "30 100 950");
  EXPECT_EQ(slip(builtin_models::Hurricane(), 0), "22 85 1750");
  EXPECT_EQ(slip(builtin_models::Hurricane(), 1), "25 100 750");
}

TEST(HurricaneTable, TheBuiltInFlapsAddLessDragThanTheFilesFlaps) {
  const auto& flaps = builtin_models::Hurricane().devices[0];
  EXPECT_STREQ(flaps.animation, "flaps");
  // The flaps have two drag values: 0.30 for the model file and 0.2 for the built-in model.
  // Changing one does not change the other.
  EXPECT_EQ(T(flaps.v[4]), "0.30");
  EXPECT_EQ(T(flaps.builtInDCd), "0.2");
  for (const AcmValues* m :
       {&builtin_models::Spitfire(), &builtin_models::Bf110(), &builtin_models::Ju87()}) {
    // The separate built-in value belongs to the Hurricane; these models must leave it absent.
    for (const auto& d : m->devices) EXPECT_FALSE(d.builtInDCd.Given()) << m->name;
  }
}

TEST(Bf110Table, EachTailHalfAndFinTakesTheSlipstreamOfItsOwnSidesEngine) {
  const AcmValues& m = builtin_models::Bf110();
  ASSERT_EQ(m.engines.size(), 2u);
  EXPECT_EQ(T(m.engines[0].thrust[0]), "-235");
  EXPECT_EQ(T(m.engines[1].thrust[0]), "235");
  ASSERT_EQ(m.surfaces.size(), 4u);
  const char* want[4][2] = {{"107", "1"}, {"-107", "2"}, {"230", "1"}, {"-230", "2"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(T(m.surfaces[i].position[0]), want[i][0]) << i;
    EXPECT_EQ(T(m.surfaces[i].slip[0]), want[i][1]) << i;
  }
  EXPECT_EQ(T(m.mainPlane.slip[0]) + " " + T(m.mainPlane.slip[1]) + " " + T(m.mainPlane.slip[2]),
            "1 2 0");
  EXPECT_STREQ(m.model.comment, "#pitch alt CoG zPos");
  // One more animation than the five common ones, for the second engine's speed.
  ASSERT_EQ(m.anims.size(), 6u);
  EXPECT_STREQ(m.anims[5].name, "rpm1");
  // Finds a gain by key, so the order of the list does not matter. The loop variable is a
  // reference because its address is returned; a copy would be gone after the call. The return
  // type is written out since the two returns have different types.
  const auto gain = [&](std::string_view key) -> const builtin_models::GainValue* {
    for (const auto& g : m.gains) {
      if (key == g.key) return &g;
    }
    return nullptr;
  };
  // The lookup gives null for an unknown key, so this has to come before the two checks that read
  // through the pointer.
  ASSERT_NE(gain("MaxElevatorForTightTurn"), nullptr);
  // Like the Hurricane's flaps, this gain has one value for the file and a lower one for the
  // built-in model.
  EXPECT_EQ(T(gain("MaxElevatorForTightTurn")->file), "32767");
  EXPECT_EQ(T(gain("MaxElevatorForTightTurn")->builtIn), "25500");
}

TEST(Ju87Table, FixedWheelsADiveBrakeControlLossAndNoGains) {
  const AcmValues& m = builtin_models::Ju87();
  // The main wheels are included here: on the other models the common test asks this of the tail
  // wheel alone.
  for (const auto& g : m.gear) {
    EXPECT_STREQ(g.key, "nullkey") << g.ident;
    EXPECT_STREQ(g.gear, "void") << g.ident;
  }
  std::string devices;
  for (const auto& d : m.devices) devices += std::string(d.animation) + " ";
  // Pins both the set and the order of the devices, with the table's own spelling "break"; the
  // dive brake is then taken by its index 2.
  EXPECT_EQ(devices, "flaps canopy break ");
  const auto& brake = m.devices[2];
  EXPECT_EQ(T(brake.v[0]) + " " + T(brake.v[9]) + " " + T(brake.v[10]) + " " + T(brake.v[11]),
            "5 312 312 250");
  EXPECT_TRUE(m.gains.empty());
  EXPECT_TRUE(m.engines[0].propellerFirst);
  EXPECT_STREQ(m.engines[0].propType.kind, "2pitch");
  // The size is unsigned, so with fewer than two entries the subtraction below would wrap round to
  // a huge index.
  ASSERT_GE(m.data.size(), 2u);
  // The two speeds are the last entries, V0 before V1, and are found by counting from the end; an
  // entry appended after them fails this test.
  EXPECT_STREQ(m.data[m.data.size() - 2].key, "ControlLossV0");
  EXPECT_EQ(T(m.data[m.data.size() - 2].value), "175");
  EXPECT_STREQ(m.data[m.data.size() - 1].key, "ControlLossV1");
  EXPECT_EQ(T(m.data[m.data.size() - 1].value), "200");
}

}  // namespace
