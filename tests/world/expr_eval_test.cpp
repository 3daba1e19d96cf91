// Evaluation of every expression class: values, positions, angles and the pending codes.

#include <gtest/gtest.h>

#include <optional>

#include "expr_test_support.h"

namespace {

using namespace exprs;

// Builds one expression at a time and compares what its evaluators return with expected values,
// positions, angles or status codes. The table cases run against a small world that the fixture
// rebuilds for each of them: items and waypoints entered under fixed UIDs, and a few global words
// that name them. A case states only the results it cares about, and the test body skips the
// others. Random draws are tested apart, by rewinding the shared generator and replaying its
// numbers. The last tests keep one expression alive while the global and the item it waits for
// arrive.
constexpr UniqueID kBase = 0x2A00;     // at (1000, 200, 3000), heading 0x1000, pitch 0x0200
constexpr UniqueID kNorth = 0x2A01;    // 1000 north of kBase
constexpr UniqueID kUnknown = 0x3000;  // no item
constexpr UniqueID kHidden = 0x2A02;   // position not known yet (bit 30 of Y)
constexpr UniqueID kWaypoint = 0x0100;
constexpr UniqueID kPendingWaypoint = 0x0101;
constexpr UniqueID kHeadingOnly = 0x2A03;  // size class 3: a heading and no pitch
constexpr UniqueID kInfoRecord = 0x2A04;   // a battlefield information record (never in a sector)
constexpr SLong kExprUnset = EXPR_UNSET;

// The Q15 offset of a range turned by heading and pitch, as the rotation gives it.
Coords3D Turned(SLong range, Angles hdg, Angles pitch) {
  SWord s, c;
  Math_Lib.SinCosQ15(pitch, s, c);
  // The horizontal share has to be taken here, because the second SinCosQ15 call overwrites s and
  // c with the heading's sine and cosine.
  const SLong horizontal = MulShift(range, c, 15);
  Coords3D out;
  out.Y = MulShift(range, s, 15);
  Math_Lib.SinCosQ15(hdg, s, c);
  // X takes the sine and Z the cosine, so heading 0 points along +Z (north) and a quarter turn,
  // 0x4000, along +X (east).
  out.X = MulShift(horizontal, s, 15);
  out.Z = MulShift(horizontal, c, 15);
  return out;
}

// The table fills this aggregate by position, so a field inserted in the middle shifts the meaning
// of the cases below. New fields belong at the end, with a default.
struct EvalCase {
  const char* name;
  // A function rather than a ready holder: the tree is built inside the running test, after SetUp,
  // and the case itself stays a plain copyable record. Only lambdas without captures convert to
  // this pointer.
  ExprHolder (*make)();
  SLong context = 0;
  // An empty optional means the result is not compared at all. That differs from expecting
  // kExprUnset, which demands that the evaluation gives no value.
  std::optional<SLong> value = std::nullopt;
  std::optional<ULong> posCode = std::nullopt;
  Coords3D pos = {};  // when posCode is EXPR_DONE
  std::optional<ULong> angCode = std::nullopt;
  Angles hdg = ANGLES_0Deg;  // when angCode is EXPR_DONE
  Angles pitch = ANGLES_0Deg;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter; without it a
// failure would print the raw bytes of the struct.
void PrintTo(const EvalCase& c, std::ostream* os) {
  *os << c.name;
}

class ExprEvalTest : public ExprTestBase, public ::testing::WithParamInterface<EvalCase> {
 protected:
  void SetUp() override {
    // The base must run first: it fills the global words with EXPR_UNSET, which would wipe values
    // set earlier, and it activates the UID table that Place enters items into.
    ExprTestBase::SetUp();
    // The reference stays good while more items are placed, since the fixture's vector holds
    // owning pointers and its growth moves those, not the items.
    HeadingPitchItem& base = Place(kBase, 1000, 200, 3000, ANGLES(0x1000), ANGLES(0x0200));
    Place(kNorth, 1000, 200, 4000);
    // X and Z are ordinary and Y is 7 with bit 30 added, so Y alone accounts for the expected
    // answer, the item's own UID as a pending code.
    Place(kHidden, 5, 0x40000000 | 7, 5);
    // A waypoint's coordinates are an offset from its target: (10, 20, 30) on the base at (1000,
    // 200, 3000) evaluates to (1010, 220, 3030).
    PlaceWaypoint(kWaypoint, 10, 20, 30, &base);
    PlaceWaypoint(kPendingWaypoint, 1, 2, 3, WayPoint::PendingTarget());
    // The size class is changed after the item is entered. Its position still evaluates, but its
    // angles answer with its own UID, although a heading is set.
    Place(kHeadingOnly, 7, 8, 9, ANGLES(0x1000)).Status.size = HEADINGSIZE;
    // The record has both a heading and a pitch, so the sector link is what makes its angles
    // answer with its own UID while its position is still given.
    Place(kInfoRecord, 4, 5, 6, ANGLES(0x1000), ANGLES(0x0200)).sectorlink = item::NeverInSector();
    SetGlobal(3, kBase);
    SetGlobal(4, kNorth);
    SetGlobal(5, 42);
    SetGlobal(6, kUnknown);
    // Past the UID range. A bare global reference holding 70000 answers EXPR_CANNOT for a
    // position, whereas a UID expression around the constant 70000 returns the number itself as
    // the code it waits for.
    SetGlobal(8, 70000);
    // Global 7 stays unset.
  }
};

TEST_P(ExprEvalTest, ValuePositionAndAngles) {
  const EvalCase& c = GetParam();
  const ExprHolder h = c.make();
  if (c.value) {
    // Only an expression takes a context; a plain holder just gives its value. Formation lists use
    // it as one hex digit per nesting level, lowest first: with 0x21 the outer list picks entry 1,
    // itself a list, and that list picks entry 2, giving 9.
    const SLong v = h.HasExpr() ? h.GetExpr()->EvalValue(c.context) : h.Value();
    EXPECT_EQ(v, *c.value);
  }
  if (c.posCode) {
    // Filler that no successful case expects, so an evaluation that reports EXPR_DONE without
    // writing its output fails the comparison.
    Coords3D out{-1, -1, -1};
    // Fatal on purpose: with a wrong code the coordinates mean nothing and comparing them would
    // only add noise.
    ASSERT_EQ(h.EvalPosition(out), *c.posCode);
    if (*c.posCode == EXPR_DONE) {
      EXPECT_EQ(out.X, c.pos.X);
      EXPECT_EQ(out.Y, c.pos.Y);
      EXPECT_EQ(out.Z, c.pos.Z);
    }
  }
  if (c.angCode) {
    // The filler doubles as an expected value: a rotation with an unset pitch must leave its pitch
    // output alone, so that case looks for 0x7777 afterwards.
    Angles hdg = ANGLES(0x7777);
    Angles pitch = ANGLES(0x7777);
    ASSERT_EQ(h.EvalAngles(hdg, pitch), *c.angCode);
    if (*c.angCode == EXPR_DONE) {
      EXPECT_EQ(hdg, c.hdg);
      EXPECT_EQ(pitch, c.pitch);
    }
  }
  // Evaluation draws nothing from the shared generator (the random draws are tested apart).
  EXPECT_EQ(Math_Lib.drawCount, 0);
}

const Coords3D kBasePos{1000, 200, 3000};
// Any code other than these two names what is awaited: a UID, or 0x80000000 plus a global's index,
// so global 7 gives 0x80000007. An unset UID without a global adds the no-index value 0xFFFFFFFF
// instead, which wraps to 0x7FFFFFFF.
constexpr ULong kCannot = EXPR_CANNOT;
constexpr ULong kDone = EXPR_DONE;

// The select rows follow base + step * steps / divisor: 10 + 3 * 5 / 2 gives 17. An unset or zero
// divisor leaves the product whole (25), and a single unset factor counts as 1 (15 and 13), but
// with both unset nothing is added. In the overflowing row 2 * 0x40000000 wraps to 0x80000000,
// dividing by -1 leaves it there, and the base 1 makes 0x80000001.
INSTANTIATE_TEST_SUITE_P(
    Classes, ExprEvalTest,
    ::testing::Values(
        // Plain values.
        EvalCase{"constant", [] { return Val(5); }, 0, 5, kCannot, {}, kCannot},
        EvalCase{"unset constant", [] { return None(); }, 0, kExprUnset, kCannot, {}, kCannot},
        // Global references.
        EvalCase{"global value", [] { return Glob(5); }, 0, 42, 42u, {}, kCannot},
        EvalCase{"global naming an item", [] { return Glob(3); }, 0, kBase, kDone, kBasePos,
                 kCannot},
        EvalCase{"global naming no item", [] { return Glob(6); }, 0, kUnknown, kUnknown, {}},
        EvalCase{"global past the UID range", [] { return Glob(8); }, 0, 70000, kCannot, {}},
        EvalCase{"unset global", [] { return Glob(7); }, 0, kExprUnset, kCannot, {}},
        EvalCase{"global outside the table", [] { return Glob(500); }, 0, kExprUnset, kCannot, {}},
        // UIDs.
        EvalCase{"UID of an item", [] { return Uid(Val(kBase)); }, 0, kBase, kDone, kBasePos,
                 kDone, ANGLES(0x1000), ANGLES(0x0200)},
        EvalCase{"UID not loaded", [] { return Uid(Val(kUnknown)); }, 0, kUnknown, kUnknown, {},
                 kUnknown},
        EvalCase{"UID of an unset global", [] { return Uid(Glob(7)); }, 0, kExprUnset, 0x80000007u,
                 {}},
        EvalCase{"unset UID with no global", [] { return Uid(None()); }, 0, kExprUnset, 0x7FFFFFFFu,
                 {}},
        EvalCase{"UID past the table", [] { return Uid(Val(70000)); }, 0, 70000, 70000u, {},
                 70000u},
        EvalCase{"negative UID", [] { return Uid(Val(-5)); }, 0, -5, 0xFFFFFFFBu, {},
                 0xFFFFFFFBu},
        EvalCase{"UID through a global", [] { return Uid(Glob(3)); }, 0, kBase, kDone, kBasePos},
        EvalCase{"UID whose position is not known", [] { return Uid(Val(kHidden)); }, 0, kHidden,
                 kHidden},
        EvalCase{"waypoint offset from its target", [] { return Uid(Val(kWaypoint)); }, 0,
                 kWaypoint, kDone, Coords3D{1010, 220, 3030}, kWaypoint},
        EvalCase{"waypoint whose target is pending", [] { return Uid(Val(kPendingWaypoint)); }, 0,
                 kPendingWaypoint, kPendingWaypoint},
        EvalCase{"UID of an item without pitch", [] { return Uid(Val(kHeadingOnly)); }, 0,
                 kHeadingOnly, kDone, Coords3D{7, 8, 9}, kHeadingOnly},
        EvalCase{"UID of an information record", [] { return Uid(Val(kInfoRecord)); }, 0,
                 kInfoRecord, kDone, Coords3D{4, 5, 6}, kInfoRecord},
        // SELECT.
        EvalCase{"select", [] { return Sel(Val(10), Val(3), Val(5), Val(2)); }, 0, 17, kCannot},
        EvalCase{"select, divisor unset", [] { return Sel(Val(10), Val(3), Val(5), None()); }, 0,
                 25},
        EvalCase{"select, divisor 0", [] { return Sel(Val(10), Val(3), Val(5), Val(0)); }, 0, 25},
        EvalCase{"select, step size unset", [] { return Sel(Val(10), None(), Val(5), None()); },
                 0, 15},
        EvalCase{"select, steps unset", [] { return Sel(Val(10), Val(3), None(), None()); }, 0,
                 13},
        EvalCase{"select, all unset", [] { return Sel(None(), None(), None(), None()); }, 0, 0},
        EvalCase{"select, truncating toward zero", [] { return Sel(Val(0), Val(-7), Val(1), Val(2)); },
                 0, -3},
        EvalCase{"select, the one overflowing quotient wraps",
                 [] { return Sel(Val(1), Val(2), Val(0x40000000), Val(-1)); }, 0,
                 static_cast<SLong>(0x80000001u)},
        EvalCase{"select of globals", [] { return Sel(Glob(5), Val(1), Glob(5), None()); }, 0, 84},
        // LIST.
        EvalCase{"list", [] { return List(Val(1), Val(10), Val(20), Val(30)); }, 0, 20, kCannot,
                 {}, kCannot},
        EvalCase{"list index past the end", [] { return List(Val(3), Val(10), Val(20), Val(30)); },
                 0, kExprUnset},
        EvalCase{"list index negative", [] { return List(Val(-1), Val(10)); }, 0, kExprUnset},
        EvalCase{"list index unset", [] { return List(None(), Val(10)); }, 0, kExprUnset},
        EvalCase{"nested list",
                 [] { return List(Val(0), List(Val(1), Val(5), Val(6)), Val(9)); }, 0, 6},
        // Formation lists.
        EvalCase{"formation list past its count gives the last",
                 [] { return Form(Val(100), Val(200), Val(300)); }, 5, 300},
        EvalCase{"formation list by element",
                 [] { return Form(Val(100), Val(200), Val(300)); }, 1, 200},
        EvalCase{"nested formation list by member",
                 [] { return Form(Val(100), Form(Val(7), Val(8), Val(9)), Val(300)); }, 0x21,
                 9},
        EvalCase{"empty formation list", [] { return Form(); }, 0, kExprUnset},
        // Offsets.
        EvalCase{"offset", [] { return Xyz(Val(1), Val(2), Val(3)); }, 0, kExprUnset, kDone,
                 Coords3D{1, 2, 3}, kCannot},
        // Intercepts.
        EvalCase{"intercept", [] { return Icpt(Uid(Val(kBase)), Uid(Val(kNorth))); }, 0, 1000,
                 kDone, Coords3D{0, 0, 1000}, kDone, ANGLES_0Deg, ANGLES_0Deg},
        EvalCase{"intercept of plain UIDs", [] { return Icpt(Val(kNorth), Val(kBase)); }, 0, 1000,
                 kDone, Coords3D{0, 0, -1000}, kDone, ANGLES_180Deg, ANGLES_0Deg},
        EvalCase{"intercept waiting for an end", [] { return Icpt(Uid(Val(kBase)), Uid(Val(kUnknown))); },
                 0, kExprUnset, kUnknown, {}, kUnknown},
        EvalCase{"intercept waiting for a global", [] { return Icpt(Uid(Glob(7)), Uid(Val(kBase))); },
                 0, kExprUnset, 0x80000007u, {}, 0x80000007u},
        // Rotations.
        EvalCase{"proportion of an intercept",
                 [] {
                   // With range kind 1 and the top bit set, the low bits are a fraction of
                   // 0x10000: 0x8000 is one half, so the 1000 units between the items give 500.
                   return Rot(Icpt(Uid(Val(kBase)), Uid(Val(kNorth))),
                              Val(static_cast<SLong>(0x80008000u)), 1, None(), None());
                 },
                 0, 500},
        EvalCase{"percentage of an intercept",
                 [] {
                   // Without the top bit the same range kind reads as a percentage: 50 percent of
                   // 1000 is again 500.
                   return Rot(Icpt(Uid(Val(kBase)), Uid(Val(kNorth))), Val(50), 1, None(), None());
                 },
                 0, 500},
        EvalCase{"distance range", [] { return Rot(None(), Val(700), 0, None(), None()); }, 0, 700},
        EvalCase{"unset range", [] { return Rot(None(), None(), 0, Val(0), Val(0)); }, 0, kExprUnset,
                 kCannot, {}, kDone, ANGLES_0Deg, ANGLES_0Deg},
        EvalCase{"proportion of a pending intercept",
                 [] {
                   // Both the range and the angles depend on the intercept, so the UID of its
                   // missing end comes back as the code for position and angles alike.
                   return Rot(Icpt(Uid(Val(kBase)), Uid(Val(kUnknown))), Val(50), 1, Val(0),
                              Val(0));
                 },
                 0, kExprUnset, kUnknown, {}, kUnknown},
        EvalCase{"proportion without an intercept",
                 [] { return Rot(None(), Val(50), 1, Val(0), Val(0)); }, 0, kExprUnset, kCannot},
        EvalCase{"bearing and pitch added to the intercept's",
                 [] {
                   // The intercept runs due north and level, heading 0 and pitch 0, so the sums
                   // equal the added values. The unset range rules out a position but not the
                   // angles.
                   return Rot(Icpt(Uid(Val(kBase)), Uid(Val(kNorth))), None(), 0, Val(0x1000),
                              Val(0x0100));
                 },
                 0, kExprUnset, kCannot, {}, kDone, ANGLES(0x1000), ANGLES(0x0100)},
        EvalCase{"bearing and pitch wrap",
                 [] {
                   // Swapping the ends turns the intercept to heading 0x8000. Adding 0x9000 makes
                   // 0x11000, which wraps to 0x1000 in 16 bits, and pitch 0 plus -1 becomes
                   // 0xFFFF.
                   return Rot(Icpt(Uid(Val(kNorth)), Uid(Val(kBase))), None(), 0, Val(0x9000),
                              Val(-1));
                 },
                 0, kExprUnset, kCannot, {}, kDone, ANGLES(0x1000), ANGLES(0xFFFF)},
        EvalCase{"unset pitch leaves the output",
                 [] { return Rot(None(), None(), 0, Val(0x2000), None()); }, 0, kExprUnset, kCannot,
                 {}, kDone, ANGLES(0x2000), ANGLES(0x7777)},
        EvalCase{"rotation of an item's angles",
                 [] { return Rot(Uid(Val(kBase)), None(), 0, Val(0x0100), Val(0x0010)); }, 0,
                 kExprUnset, kCannot, {}, kDone, ANGLES(0x1100), ANGLES(0x0210)},
        EvalCase{"rotation due north", [] { return Rot(None(), Val(32768), 0, Val(0), Val(0)); },
                 0, 32768, kDone, Turned(32768, ANGLES_0Deg, ANGLES_0Deg)},
        EvalCase{"rotation east and up",
                 [] { return Rot(None(), Val(5000), 0, Val(0x4000), Val(0x1000)); }, 0, 5000,
                 kDone, Turned(5000, ANGLES(0x4000), ANGLES(0x1000))},
        // World positions.
        EvalCase{"position relative to an item",
                 [] { return Pos(Uid(Val(kBase)), Xyz(Val(10), Val(20), Val(30)), 0, None()); },
                 0, kBase, kDone, Coords3D{1010, 220, 3030}, kCannot},
        EvalCase{"absolute height keeps the item's X and Z",
                 [] { return Pos(Uid(Val(kBase)), Xyz(Val(0), Val(5000), Val(0)), 1, None()); },
                 0, kBase, kDone, Coords3D{1000, 5000, 3000}},
        EvalCase{"absolute unset coordinate keeps the item's",
                 [] { return Pos(Uid(Val(kBase)), Xyz(Val(7), None(), Val(9)), 1, None()); }, 0,
                 kBase, kDone, Coords3D{7, 200, 9}},
        EvalCase{"location as a plain UID",
                 [] { return Pos(Val(kBase), Xyz(Val(0), Val(0), Val(0)), 0, None()); }, 0, kBase,
                 kDone, kBasePos},
        EvalCase{"no location", [] { return Pos(None(), Xyz(Val(5), Val(6), Val(7)), 0, None()); },
                 0, kExprUnset, kDone, Coords3D{5, 6, 7}},
        EvalCase{"location not loaded",
                 [] { return Pos(Uid(Val(kUnknown)), Xyz(Val(5), Val(6), Val(7)), 0, None()); },
                 0, kUnknown, kUnknown},
        EvalCase{"location of an unset global",
                 [] { return Pos(Uid(Glob(7)), None(), 0, None()); }, 0, kExprUnset, 0x80000007u},
        EvalCase{"location through a global", [] { return Pos(Uid(Glob(4)), None(), 0, None()); },
                 0, kNorth, kDone, Coords3D{1000, 200, 4000}},
        EvalCase{"rotation along an intercept",
                 [] {
                   // Three parts add up: the item at (1000, 200, 3000), 100 of height from the
                   // offset, and half the intercept, 500 units, turned a quarter to the east.
                   return Pos(Uid(Val(kBase)), Xyz(Val(0), Val(100), Val(0)), 0,
                              Rot(Icpt(Uid(Val(kBase)), Uid(Val(kNorth))),
                                  Val(static_cast<SLong>(0x80008000u)), 1, Val(0x4000), Val(0)));
                 },
                 0, kBase, kDone,
                 Coords3D{1000 + Turned(500, ANGLES(0x4000), ANGLES_0Deg).X,
                          300 + Turned(500, ANGLES(0x4000), ANGLES_0Deg).Y,
                          3000 + Turned(500, ANGLES(0x4000), ANGLES_0Deg).Z}},
        EvalCase{"rotation that cannot be had",
                 [] { return Pos(Uid(Val(kBase)), None(), 0, Rot(None(), None(), 0, Val(0), Val(0))); },
                 0, kBase, kCannot},
        EvalCase{"rotation waiting for an item",
                 [] {
                   // The location is loaded and only the intercept's far end is missing, so the
                   // code must travel up from inside the rotation. The value of the position is
                   // still its location's UID.
                   return Pos(Uid(Val(kBase)), None(), 0,
                              Rot(Icpt(Uid(Val(kBase)), Uid(Val(kUnknown))), Val(10), 1, Val(0),
                                  Val(0)));
                 },
                 0, kBase, kUnknown}),
    [](const ::testing::TestParamInfo<EvalCase>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in a parameter name and requires
      // unique ones, so two case names must not differ in punctuation alone.
      for (const char* p = info.param.name; *p != '\0'; ++p) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

class ExprRandomTest : public ExprTestBase {};

TEST_F(ExprRandomTest, EachEvaluationTakesExactlyOneDrawAfterReadingItsOperands) {
  struct Case {
    // The numbers the operands amount to, not the operands themselves: the row built from three
    // unset holders expects base 0, step 1 and steps 1.
    SLong base, step, steps;
    ExprHolder (*make)();
  };
  const Case cases[] = {
      {0, 1, 4, [] { return Rnd(None(), None(), Val(4)); }},
      {10, 5, 4, [] { return Rnd(Val(10), Val(5), Val(4)); }},
      {-3, 2, 1000, [] { return Rnd(Val(-3), Val(2), Val(1000)); }},
      {0, 1, 1, [] { return Rnd(None(), None(), None()); }},
  };
  for (const Case& c : cases) {
    Math_Lib.ResetForTests();
    // Without arguments Rnd draws from the shared generator; with three holders it builds a random
    // expression.
    const UWord first = Rnd();
    const UWord second = Rnd();
    // Rewinds the generator so the evaluation below meets the number just stored in first.
    Math_Lib.ResetForTests();
    const ExprHolder h = c.make();
    const SLong v = h.Value();
    // The 16-bit draw is scaled to 0..steps-1. With 4 steps a draw of 0x8000 gives 2, so base 10
    // and step 5 make 20.
    EXPECT_EQ(v, c.base + c.step * MulShift(first, c.steps, 16));
    EXPECT_EQ(Math_Lib.drawCount, 1);
    // Shows where the evaluation left the generator. Even the row with a single step, whose result
    // is 0 whatever is drawn, must use up one number.
    EXPECT_EQ(Rnd(), second);
  }

  // A RND of RNDs: the operands' draws come first, in field order, then its own.
  Math_Lib.ResetForTests();
  const UWord d1 = Rnd();
  const UWord d2 = Rnd();
  const UWord d3 = Rnd();
  Math_Lib.ResetForTests();
  const ExprHolder nested =
      Rnd(Rnd(Val(100), Val(1), Val(10)), Val(1), Rnd(Val(5), Val(1), Val(3)));
  // The inner base takes the first draw over 10 steps and the inner step count the second over 3,
  // so steps lies in 5..7. Evaluating the operands in another order would swap the draws and
  // change the result.
  const SLong base = 100 + MulShift(d1, 10, 16);
  const SLong steps = 5 + MulShift(d2, 3, 16);
  EXPECT_EQ(nested.Value(), base + MulShift(d3, steps, 16));
  EXPECT_EQ(Math_Lib.drawCount, 3);
}

TEST_F(ExprRandomTest, ARotationEvaluatesItsInterceptOnce) {
  Place(kBase, 1000, 200, 3000);
  Place(kNorth, 1000, 200, 4000);
  // Positions nested ten deep through intercepts, a random offset at the bottom: one position
  // evaluation draws once, however deep the nesting.
  ExprHolder h = Pos(Uid(Val(kBase)), Xyz(Rnd(Val(1), Val(1), Val(3)), Val(0), Val(0)), 0, None());
  // Each level makes the previous position the start of a new intercept. A rotation needs both
  // length and angles from it; evaluating it once for each would double the draws per level, 1024
  // after ten.
  for (int level = 0; level < 10; ++level) {
    h = Pos(Uid(Val(kBase)), None(), 0,
            Rot(Icpt(std::move(h), Uid(Val(kNorth))), Val(50), 1, Val(0), Val(0)));
  }
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(Math_Lib.drawCount, 1);
}

TEST_F(ExprRandomTest, StepsOfFourGiveBasePlusZeroToThreeSteps) {
  const ExprHolder h = Rnd(Val(7), Val(10), Val(4));
  bool seen[4] = {};
  for (int i = 0; i < 400; ++i) {
    const SLong v = h.Value();
    ASSERT_TRUE(v == 7 || v == 17 || v == 27 || v == 37) << v;
    // The assertion above keeps the index within 0..3; a value of 27, for instance, marks entry 2.
    seen[(v - 7) / 10] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

class ExprPendingTest : public ExprTestBase {};

TEST_F(ExprPendingTest, AWaitedItemAnswersOnceItIsLoaded) {
  const ExprHolder h = Pos(Uid(Glob(10)), Xyz(Val(1), Val(2), Val(3)), 0, None());
  Coords3D out;
  // Global 10 is unset, so the answer is 0x80000000 plus 10.
  EXPECT_EQ(h.EvalPosition(out), 0x8000000Au);
  // The wait now moves on from the global to the item it names, and the code becomes that item's
  // UID.
  SetGlobal(10, 0x2B00);
  EXPECT_EQ(h.EvalPosition(out), 0x2B00u);
  Place(0x2B00, 100, 200, 300);
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.X, 101);
  EXPECT_EQ(out.Y, 202);
  EXPECT_EQ(out.Z, 303);
}

TEST_F(ExprPendingTest, AccessorsOfAHolder) {
  const ExprHolder plain(5);
  Coords3D out{1, 2, 3};
  EXPECT_EQ(EvalPointExpr(plain, out), EXPR_CANNOT);
  // X still holds its starting 1: a refused evaluation leaves the caller's point alone.
  EXPECT_EQ(out.X, 1);
  EXPECT_EQ(ExprOrDefault(plain), expr_cells::NoGlobalIndex());
  EXPECT_EQ(*ExprOrDefault(plain), 0xFFFFFFFFu);

  // The location is a constant UID and holds no global, so the search goes on into the rotation,
  // where the intercept's first end gives 9 before its second gives 4.
  const ExprHolder ref = Pos(Uid(Val(0x2C00)), None(), 0,
                             Rot(Icpt(Uid(Glob(9)), Uid(Glob(4))), None(), 0, None(), None()));
  // The first global of the tree, in field order.
  EXPECT_EQ(*ExprOrDefault(ref), 9u);
  // Global 9 is unset as well, yet the location's missing item is what gets reported.
  EXPECT_EQ(EvalPointExpr(ref, out), 0x2C00u);
}

}  // namespace
