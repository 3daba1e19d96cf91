// The value and expression forms of the battlefield token stream: reading values into holders,
// writing every holder and expression class as tokens, and reading them back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bf_test_reader.h"
#include "expr_test_support.h"
#include "world/bf_codes.h"

namespace {

using namespace exprs;

// The tests follow one pattern. Bytes go through a BfCursor into the reader, the result is
// compared as an expression tree with Equals, and the final offset is checked so that reading too
// little or too much shows up. Tokens goes the other way, from expression to bytes. Int gives code
// 8 and a four-byte operand, so it takes five bytes.
class BfTokensTest : public ExprTestBase {
 protected:
  // Reads one value from the bytes; the bytes are copied so that any read past them faults.
  ExprHolder ReadValue(const std::vector<UByte>& bytes, bool perMember = false,
                       size_t* consumed = nullptr) {
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    ExprHolder h = reader_.Evaluate(c, perMember);
    EXPECT_FALSE(c.Failed());
    if (consumed != nullptr) *consumed = c.Offset();
    return h;
  }
  // Reads a position written with its code 30.
  ExprHolder ReadPosition(const std::vector<UByte>& bytes, size_t* consumed = nullptr) {
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    // getposition starts after code 30, so the helper has to take that byte from the cursor first.
    EXPECT_EQ(c.Byte(), BF_POSITION);
    ExprHolder h = reader_.getposition(c);
    EXPECT_FALSE(c.Failed());
    if (consumed != nullptr) *consumed = c.Offset();
    return h;
  }
  // Searches all the text collected so far, so a message from an earlier read matches too. A test
  // that expects the same message twice must reset the error log in between.
  bool Reported(const std::string& text) const {
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }

  // Built without a world, so these reads run with a null World pointer. Its notedRefs grow over
  // all the reads of one test.
  RecordingReader reader_;
};

// ---- Reading the value forms ----

TEST_F(BfTokensTest, ConstantForms) {
  struct Case {
    const char* name;
    std::vector<UByte> bytes;
    SLong value;
  };
  // The code sets the operand's width and sign. Codes 13 to 16 negate what they read: 13 with 500
  // gives -500. The byte of code 14 is unsigned, so 0xFF gives -255, while the two bytes of code
  // 15 are signed, so 0xFF 0xFF is -1 and gives 1. The last entry passes over code 60 and its
  // three zero bytes one by one, then reads the value behind them.
  const Case cases[] = {
      {"8", Int(-123456), -123456},
      {"11", Cat({{11}, Le32(77)}), 77},
      {"9", {9, 200}, 200},
      {"10", {10, 0x34, 0x12}, 0x1234},
      {"13", Cat({{13}, Le32(500)}), -500},
      {"16", Cat({{16}, Le32(static_cast<ULong>(-9))}), 9},
      {"14", {14, 0xFF}, -255},
      {"15", {15, 0xFF, 0xFF}, 1},
      {"15 positive", {15, 0x10, 0x00}, -16},
      // Unknown codes before a value are passed over.
      {"29 before a value", {29, 9, 5}, 5},
      {"12 before a value", Cat({{12}, Int(99)}), 99},
      {"writer's four-byte code", Cat({{60, 0, 0, 0}, Int(3)}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t consumed = 0;
    const ExprHolder h = ReadValue(c.bytes, false, &consumed);
    EXPECT_TRUE(h.Equals(Val(c.value)));
    // Comparing the offset with the full size proves that skipped codes count as consumed and that
    // no operand byte is left for the next read.
    EXPECT_EQ(consumed, c.bytes.size());
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(BfTokensTest, AListPrefixWhereAValueBelongsIsReportedAndPassedOver) {
  size_t consumed = 0;
  const ExprHolder h = ReadValue(Cat({{80, 12}, Int(4)}), false, &consumed);
  EXPECT_TRUE(h.Equals(Val(4)));
  // Two bytes for the prefix and its count of 12, then five for the value. The count is not acted
  // on: one value is read and returned.
  EXPECT_EQ(consumed, 7u);
  EXPECT_TRUE(Reported("Not expecting linklist just here in evaluate!"));
}

// The index behind code 19 may come in any of four widths: a byte (9), two bytes (10) or four
// bytes (8 and 11). Index 206 is accepted and 207 refused, which fixes the upper edge of the
// table.
TEST_F(BfTokensTest, GlobalReferences) {
  EXPECT_TRUE(ReadValue({19, 9, 7}).Equals(Glob(7)));
  EXPECT_TRUE(ReadValue({19, 10, 200, 0}).Equals(Glob(200)));
  EXPECT_TRUE(ReadValue(Cat({{19}, Int(206)})).Equals(Glob(206)));
  EXPECT_TRUE(ReadValue(Cat({{19, 11}, Le32(3)})).Equals(Glob(3)));
  EXPECT_EQ(reader_.notedRefs, (std::vector<ULong>{7, 200, 206, 3}));
  // This has to come before the refused indexes below, because they raise the fatal flag.
  EXPECT_FALSE(_Error.FatalFlag());

  // A number outside the table is refused: the holder stays unset and nothing is noted.
  EXPECT_TRUE(ReadValue({19, 9, 207}).IsEmpty());
  EXPECT_TRUE(Reported("Global variable number 207 out of range"));
  EXPECT_TRUE(ReadValue(Cat({{19}, Int(-1)})).IsEmpty());
  // Still the four good indexes: neither 207 nor -1 may reach NoteGlobalRef.
  EXPECT_EQ(reader_.notedRefs.size(), 4u);
}

TEST_F(BfTokensTest, AGlobalReferenceWithoutAnIndexLeavesTheNextCodeUnread) {
  const std::vector<UByte> bytes = Cat({{19}, {13}, Le32(5)});
  BfCursor c(bytes);
  EXPECT_TRUE(reader_.Evaluate(c, false).IsEmpty());
  EXPECT_TRUE(Reported("Unexpected construct while getting global index"));
  // Only code 19 was consumed. Code 13 is no valid index form, so the cursor stays on it and the
  // next Evaluate reads it as a value of its own, giving -5.
  EXPECT_EQ(c.Offset(), 1u);
  EXPECT_TRUE(reader_.Evaluate(c, false).Equals(Val(-5)));
}

TEST_F(BfTokensTest, RandomAndSelectForms) {
  struct Case {
    const char* name;
    std::vector<UByte> bytes;
    // A lambda without captures converts to this plain function pointer, so each expected tree is
    // built inside the loop when its case runs.
    ExprHolder (*expected)();
  };
  // The stream order differs from the argument order of Rnd and Sel. RND is stored as base, steps,
  // step size, so 10, 4, 25 becomes Rnd(10, 25, 4). A single operand is the number of steps, with
  // base 0 and step size 1. SELECT also has its second and third operands swapped: 10, 5, 3, 2
  // becomes Sel(10, 3, 5, 2). Operands left out default to 1 for the second argument, 0 for the
  // third and unset for the fourth.
  const Case cases[] = {
      {"RND of steps", Cat({{65}, Int(4)}), [] { return Rnd(Val(0), Val(1), Val(4)); }},
      {"RND of base and steps", Cat({{65, 80, 2}, Int(10), Int(4)}),
       [] { return Rnd(Val(10), Val(1), Val(4)); }},
      {"RND of base, steps and step size", Cat({{65, 80, 3}, Int(10), Int(4), Int(25)}),
       [] { return Rnd(Val(10), Val(25), Val(4)); }},
      {"SELECT of a base", Cat({{66}, Int(7)}), [] { return Sel(Val(7), Val(1), Val(0), None()); }},
      {"SELECT of all four", Cat({{66, 80, 4}, Int(10), Int(5), Int(3), Int(2)}),
       [] { return Sel(Val(10), Val(3), Val(5), Val(2)); }},
      {"SELECT of globals", Cat({{66, 80, 2}, {19, 9, 5}, {19, 9, 6}}),
       [] { return Sel(Glob(5), Val(1), Glob(6), None()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t consumed = 0;
    EXPECT_TRUE(ReadValue(c.bytes, false, &consumed).Equals(c.expected()));
    EXPECT_EQ(consumed, c.bytes.size());
  }
  EXPECT_FALSE(_Error.FatalFlag());
  // Values beyond the form's operands are reported and passed over.
  size_t consumed = 0;
  // The count of 5 exceeds the three operands of RND. Base 1, steps 2 and step size 3 are kept; 4
  // and 5 are read and dropped, so the cursor still ends behind the whole construct.
  const std::vector<UByte> extra = Cat({{65, 80, 5}, Int(1), Int(2), Int(3), Int(4), Int(5)});
  EXPECT_TRUE(ReadValue(extra, false, &consumed).Equals(Rnd(Val(1), Val(3), Val(2))));
  EXPECT_EQ(consumed, extra.size());
  EXPECT_TRUE(Reported("Too many values in a battlefield construct"));
}

TEST_F(BfTokensTest, AListIsAFormationListOnlyPerMember) {
  // Code 67 serves both kinds of list, so the bytes alone do not tell them apart; the caller's
  // flag decides. In a plain List the first value chooses among the others, whereas in a formation
  // list it is an entry like the rest.
  const std::vector<UByte> bytes = Cat({{67, 80, 3}, Int(1), Int(20), Int(30)});
  EXPECT_TRUE(ReadValue(bytes, true).Equals(Form(Val(1), Val(20), Val(30))));
  EXPECT_TRUE(ReadValue(bytes, false).Equals(List(Val(1), Val(20), Val(30))));
  // The per-member flag reaches into RND but a SELECT's base is never per member.
  const std::vector<UByte> nested =
      Cat({{66, 80, 2}, {67, 80, 2}, Int(1), Int(2), {67, 80, 2}, Int(3), Int(4)});
  // The same code 67 gives two types in one read: the base becomes a List although the flag is
  // set, and the second operand, which does receive the flag, becomes a Form.
  EXPECT_TRUE(ReadValue(nested, true)
                  .Equals(Sel(List(Val(1), Val(2)), Val(1), Form(Val(3), Val(4)), None())));
  // A count of 0 still yields a list object, with its first operand unset, and not an empty
  // holder.
  EXPECT_TRUE(ReadValue({67, 80, 0}, false).Equals(List(None())));
}

TEST_F(BfTokensTest, ListsKeepTheirCapacity) {
  std::vector<UByte> bytes = {67, 80, 255};
  // Each value equals its position, 0 to 254, so a kept entry shows where in the stream it came
  // from.
  for (int i = 0; i < 255; ++i) bytes.insert(bytes.end(), {9, static_cast<UByte>(i)});
  size_t consumed = 0;
  const ExprHolder form = ReadValue(bytes, true, &consumed);
  // All 255 values are consumed although the list keeps fewer, so whatever follows the list would
  // still be read from the right place.
  EXPECT_EQ(consumed, bytes.size());
  ASSERT_NE(ExprAs<ListFormExpr>(form.GetExpr()), nullptr);
  EXPECT_EQ(ExprAs<ListFormExpr>(form.GetExpr())->Count(), LISTFORM_MAX_ENTRIES);
  EXPECT_TRUE(Reported("Too many values in a battlefield construct"));

  const ExprHolder list = ReadValue(bytes, false, &consumed);
  EXPECT_EQ(consumed, bytes.size());
  ASSERT_NE(ExprAs<ListExpr>(list.GetExpr()), nullptr);
  EXPECT_EQ(ExprAs<ListExpr>(list.GetExpr())->Count(), LIST_MAX_ENTRIES);
  // Value 0 became the list's selector, so the entries start at 1 and the last one kept equals the
  // capacity itself. Had 0 been stored as an entry, the last would be one lower.
  EXPECT_TRUE(ExprAs<ListExpr>(list.GetExpr())->entries.back().Equals(Val(LIST_MAX_ENTRIES)));
}

TEST_F(BfTokensTest, CountsAndSkipping) {
  {
    const std::vector<UByte> bytes = {80, 0, 25};
    BfCursor c(bytes);
    EXPECT_EQ(reader_.ReadCount(c), 0);
    // The next byte is 25 and not 80, so the count defaults to 1 and nothing is consumed. The
    // offset stays at 2, behind the pair 80, 0.
    EXPECT_EQ(reader_.ReadCount(c), 1);
    EXPECT_EQ(c.Offset(), 2u);
  }
  // Every construct is passed over whole: prefix codes, operands, texts and lists.
  const std::vector<UByte> constructs[] = {
      Int(5),
      {9, 1},
      {15, 1, 2},
      {25, 80, 3, 30, 80, 1, 42, 8, 1, 2, 3, 4, 49, 9, 7, 63, 9, 3},
      {23, 80, 2, 99, 3, 'a', 'b', 'c', 27, 80, 1, 33, 80, 1, 60, 0, 0, 0, 9, 1},
      {24, 63, 10, 1, 1},
      Cat({{68, 80, 2, 64, 80, 2, 19, 9, 3}, Int(4), {69, 80, 1, 73, 9, 30}}),
      Tokens(Pos(Uid(Glob(3)), Xyz(Val(1), Val(0), Val(2)), 0,
                 Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(50), 1, Val(3), Val(4)))),
  };
  for (const auto& construct : constructs) {
    // The extra byte gives the cursor something to run into: skipping too far moves the offset
    // past construct.size(), where without it the end of the data could hide the error.
    const std::vector<UByte> bytes = Cat({construct, {0xEE}});
    BfCursor c(bytes);
    reader_.SkipValue(c);
    EXPECT_EQ(c.Offset(), construct.size());
  }
  EXPECT_FALSE(_Error.FatalFlag());

  // Code 255 is reported but does not end the skip. The value 9, 1 behind it is passed over as
  // well, which makes three bytes.
  const std::vector<UByte> undefined = {255, 9, 1};
  BfCursor c(undefined);
  reader_.SkipValue(c);
  EXPECT_EQ(c.Offset(), 3u);
  EXPECT_TRUE(Reported("Encountered -1 in throwtree. This means undefined!"));
}

// ---- Writing tokens ----

TEST_F(BfTokensTest, WrittenForms) {
  struct Case {
    const char* name;
    ExprHolder (*make)();
    std::vector<UByte> bytes;
  };
  // Plain values are written in the four-byte form of code 8, even small ones, and an unset value
  // as 0x80000000. RND and SELECT swap their middle operands back into stream order. An intercept
  // end that is not a position gets a 29 in front. In a position, absolute coordinates are
  // elements of its own list, while relative ones sit behind 32 with a count of their own, and
  // coordinates of 0 are left out. A Uid as location yields 29 twice, a plain value once.
  const Case cases[] = {
      {"plain value", [] { return Val(0x1234); }, Int(0x1234)},
      {"unset value", [] { return None(); }, {8, 0, 0, 0, 0x80}},
      {"global", [] { return Glob(12); }, Cat({{19}, Int(12)})},
      {"uid", [] { return Uid(Val(5)); }, Cat({{29}, Int(5)})},
      {"list", [] { return List(Val(1), Val(7), Val(8)); },
       Cat({{67, 80, 3}, Int(1), Int(7), Int(8)})},
      {"formation list", [] { return Form(Val(7), Val(8)); }, Cat({{67, 80, 2}, Int(7), Int(8)})},
      {"rnd", [] { return Rnd(Val(1), Val(2), Val(3)); },
       Cat({{65, 80, 3}, Int(1), Int(3), Int(2)})},
      {"select", [] { return Sel(Val(1), Val(2), Val(3), Val(4)); },
       Cat({{66, 80, 4}, Int(1), Int(3), Int(2), Int(4)})},
      {"intercept", [] { return Icpt(Uid(Val(1)), Val(2)); },
       Cat({{80, 2, 29}, Int(1), {29}, Int(2)})},
      {"intercept of a global and a position",
       [] { return Icpt(Glob(3), Pos(None(), Xyz(Val(0), Val(7), Val(0)), 1, None())); },
       Cat({{80, 2, 29, 19}, Int(3), {30, 80, 1, 43}, Int(7)})},
      {"offset alone writes nothing", [] { return Xyz(Val(1), Val(2), Val(3)); }, {}},
      {"rotation alone writes nothing", [] { return Rot(None(), Val(1), 0, None(), None()); }, {}},
      {"absolute height over an item",
       [] { return Pos(Uid(Val(0x2A00)), Xyz(Val(0), Val(5000), Val(0)), 1, None()); },
       Cat({{30, 80, 2, 29, 29}, Int(0x2A00), {43}, Int(5000)})},
      {"relative offset", [] { return Pos(Val(0x2A00), Xyz(Val(10), Val(0), None()), 0, None()); },
       Cat({{30, 80, 2, 29}, Int(0x2A00), {32, 80, 1, 42}, Int(10)})},
      {"rotation along an intercept",
       [] {
         // The position has one element, the relative part behind 32, and that part has four: 90
         // for the intercept, 91 for the range, 59 for the bearing and 60 for the pitch. Passing 0
         // instead of 1 as the flag after the range selects code 58.
         return Pos(None(), None(), 0,
                    Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(50), 1, Val(0x100), Val(0x200)));
       },
       Cat({{30, 80, 1, 32, 80, 4, 90, 80, 2, 29},
            Int(1),
            {29},
            Int(2),
            {91},
            Int(50),
            {59},
            Int(0x100),
            {60},
            Int(0x200)})},
      {"empty position", [] { return Pos(None(), None(), 0, None()); }, {30, 80, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c.make()), c.bytes);
  }
}

TEST_F(BfTokensTest, ValuesReadBackEqual) {
  SetGlobal(5, 3);
  struct Case {
    const char* name;
    ExprHolder (*make)();
    // List and Form both write code 67, so the reader must be told which one to build, or the
    // formation case would come back as a List.
    bool perMember;
  };
  const Case cases[] = {
      {"plain", [] { return Val(-77); }, false},
      {"unset", [] { return None(); }, false},
      {"global", [] { return Glob(205); }, false},
      {"rnd", [] { return Rnd(Glob(5), Val(10), Val(6)); }, false},
      {"rnd of unset operands", [] { return Rnd(None(), None(), None()); }, false},
      {"select", [] { return Sel(Val(-4), Glob(9), Val(6), None()); }, false},
      {"list", [] { return List(Glob(5), Val(1), Rnd(Val(0), Val(1), Val(3)), Val(3)); }, false},
      {"list of lists", [] { return List(Val(0), List(Val(1), Val(8), Val(9))); }, false},
      {"formation list", [] { return Form(Val(1), Form(Val(2), Val(3)), Glob(4)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprHolder original = c.make();
    const std::vector<UByte> bytes = Tokens(original);
    size_t consumed = 0;
    const ExprHolder back = ReadValue(bytes, c.perMember, &consumed);
    // Equality alone would miss surplus bytes behind a complete value, so the whole output of the
    // writer must be used up.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_TRUE(back.Equals(original));
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, PositionsReadBackEqual) {
  SetGlobal(3, 0x2A00);
  SetGlobal(7, 500);
  SetGlobal(8, 77);
  struct Case {
    const char* name;
    ExprHolder (*make)();
  };
  // The originals are in the form the reader builds, or Equals would fail. A location is a Uid,
  // because the reader wraps the value behind 29 in one; of the 29, 29 that a Uid writes, the
  // second is passed over as a prefix. Coordinates missing from the stream come back as 0, so the
  // originals use Val(0) for them, whereas missing range, bearing and pitch come back unset.
  const Case cases[] = {
      {"uid location", [] { return Pos(Uid(Val(0x2A00)), None(), 0, None()); }},
      {"global location", [] { return Pos(Uid(Glob(3)), None(), 0, None()); }},
      {"absolute offset",
       [] { return Pos(Uid(Val(0x2A00)), Xyz(Val(5), Val(6), Val(7)), 1, None()); }},
      {"relative offset",
       [] { return Pos(Uid(Val(0x2A00)), Xyz(Val(-5), Val(0), Glob(8)), 0, None()); }},
      {"offset alone", [] { return Pos(None(), Xyz(Val(1), Val(2), Val(3)), 0, None()); }},
      {"distance and bearing",
       [] {
         return Pos(Uid(Val(0x2A00)), None(), 0, Rot(None(), Val(900), 0, Val(0x4000), None()));
       }},
      {"absolute height and a rotation",
       [] {
         return Pos(Uid(Glob(3)), Xyz(Val(0), Val(5000), Val(0)), 1,
                    Rot(None(), Val(900), 0, Val(0), Val(0x100)));
       }},
      {"intercept between items",
       [] {
         return Pos(Uid(Glob(3)), None(), 0,
                    Rot(Icpt(Uid(Glob(3)), Uid(Glob(4))), Val(static_cast<SLong>(0x80008000u)), 1,
                        Val(0), None()));
       }},
      {"intercept between positions",
       [] {
         return Pos(None(), None(), 0,
                    Rot(Icpt(Pos(Uid(Val(1)), Xyz(Val(4), Val(0), Val(0)), 0, None()),
                             Pos(None(), Xyz(Val(0), Val(9), Val(0)), 1, None())),
                        Val(50), 1, None(), Val(3)));
       }},
      {"rotation with everything",
       [] {
         return Pos(Uid(Val(0x2A00)), Xyz(Val(1), Val(2), Val(3)), 0,
                    Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Glob(7), 0, Val(5), Val(6)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprHolder original = c.make();
    const std::vector<UByte> bytes = Tokens(original);
    size_t consumed = 0;
    const ExprHolder back = ReadPosition(bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_TRUE(back.Equals(original));
    // What was read writes the same bytes again.
    EXPECT_EQ(Tokens(back), bytes);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, AnExpressionInAPositionIsWrittenWhateverItGivesNow) {
  // Globals 9 and 10 are unset, and a RND of one step gives its base, 0: a plain value in their
  // place would not be written, an expression always is, and writing evaluates nothing.
  struct Case {
    const char* name;
    ExprHolder (*make)();
  };
  // The cases cover the location, relative and absolute coordinates, and range, bearing and pitch.
  // Were the writer to evaluate an operand to decide whether it is 0 or unset, the element would
  // be lost, and a later change of the global would have no effect on the position read back.
  const Case cases[] = {
      {"location of an unset global", [] { return Pos(Uid(Glob(9)), None(), 0, None()); }},
      {"relative coordinate drawn as 0",
       [] { return Pos(None(), Xyz(Rnd(Val(0), Val(1), Val(1)), Val(0), Val(5)), 0, None()); }},
      {"absolute coordinate of an unset global",
       [] { return Pos(Uid(Val(0x2A00)), Xyz(Val(0), Glob(10), Val(0)), 1, None()); }},
      {"range, bearing and pitch of unset globals",
       [] { return Pos(Uid(Val(0x2A00)), None(), 0, Rot(None(), Glob(9), 0, Glob(10), Glob(9))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprHolder original = c.make();
    const std::vector<UByte> bytes = Tokens(original);
    // Writing the RND must not draw a random number, as that would change the sequence for whoever
    // draws next.
    EXPECT_EQ(Math_Lib.drawCount, 0);
    size_t consumed = 0;
    const ExprHolder back = ReadPosition(bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_TRUE(back.Equals(original));
  }
  // The plain values in the same places are left out.
  EXPECT_EQ(
      Tokens(Pos(None(), Xyz(Val(0), None(), Val(5)), 0, Rot(None(), None(), 0, None(), Val(1)))),
      Cat({{30, 80, 1, 32, 80, 2, 44}, Int(5), {60}, Int(1)}));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, ABuiltPositionReadsBackToTheSamePoint) {
  Place(0x2A00, 1000, 200, 3000);
  ExprHolder built;
  built.MakeUIDPosition(0x2A00);
  // Writes into the offset that MakeUIDPosition must already have created; Offset() is
  // dereferenced without a check.
  ExprAs<WorldExpr>(built.GetExpr())->Offset()->X.SetValue(250);
  const ExprHolder back = ReadPosition(Tokens(built));
  Coords3D a, b;
  ASSERT_EQ(built.EvalPosition(a), EXPR_DONE);
  ASSERT_EQ(back.EvalPosition(b), EXPR_DONE);
  // The two are compared by the point they evaluate to and not with Equals, so the reread tree may
  // differ in form as long as it gives the same place.
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(a.Z, b.Z);
}

// ---- Reading positions and angles ----

TEST_F(BfTokensTest, ARelativePartThatCollidesPushesThePositionDown) {
  // Absolute X, then a relative part starting with X: two levels.
  const ExprHolder two =
      ReadPosition(Cat({{30, 80, 2, 42}, Int(100), {32, 80, 2, 42}, Int(5), {58}, Int(70)}));
  // The position read so far, absolute X 100, becomes the location of a new one. The relative X 5
  // and range 70 then go into the fresh outer level, so neither X overwrites the other.
  EXPECT_TRUE(
      two.Equals(Pos(Pos(None(), Xyz(Val(100), Val(0), Val(0)), 1, None()),
                     Xyz(Val(5), Val(0), Val(0)), 0, Rot(None(), Val(70), 0, None(), None()))));
  // X, Y and Z once each: one level.
  const ExprHolder one = ReadPosition(Cat({{30, 80, 3, 42}, Int(1), {43}, Int(2), {44}, Int(3)}));
  EXPECT_TRUE(one.Equals(Pos(None(), Xyz(Val(1), Val(2), Val(3)), 1, None())));
  // A second range pushes a rotation down.
  const ExprHolder rotated =
      ReadPosition(Cat({{30, 80, 3, 29}, Int(9), {32, 58}, Int(10), {32, 91}, Int(20)}));
  // The inner level keeps the item and range 10, and the outer one takes range 20. Code 58 leaves
  // the flag after the range at 0 and code 91 sets it to 1.
  EXPECT_TRUE(
      rotated.Equals(Pos(Pos(Uid(Val(9)), None(), 0, Rot(None(), Val(10), 0, None(), None())),
                         None(), 0, Rot(None(), Val(20), 1, None(), None()))));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, InterceptEndsOfEveryKindReadBack) {
  Place(0x2A00, 1000, 200, 3000);
  Place(0x2A01, 1000, 200, 4000);
  SetGlobal(3, 0x2A00);
  SetGlobal(4, 0x2A01);
  SetGlobal(5, 1);
  struct Case {
    const char* name;
    // Builds the second end of the intercept. It is called twice for each case, once for the
    // original and once for the comparison after reading.
    ExprHolder (*end)();
    // The end reads back as a UID holding what it held.
    bool asUID;
  };
  // Each end comes out at the place of item 0x2A01, so one expected result serves all cases. The
  // select adds 1 to 0x2A00, the list takes its second entry because global 5 is 1, and the
  // position adds 1000 to the Z of 0x2A00, which gives 4000.
  const Case cases[] = {
      {"plain UID", [] { return Val(0x2A01); }, true},
      {"global", [] { return Glob(4); }, true},
      {"select", [] { return Sel(Val(0x2A00), Val(1), Val(1), None()); }, true},
      {"list", [] { return List(Glob(5), Val(0x2A00), Val(0x2A01)); }, true},
      {"UID of a global", [] { return Uid(Glob(4)); }, false},
      {"position", [] { return Pos(Uid(Val(0x2A00)), Xyz(Val(0), Val(0), Val(1000)), 0, None()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprHolder original = Pos(
        None(), None(), 0,
        Rot(Icpt(Uid(Glob(3)), c.end()), Val(static_cast<SLong>(0x80008000u)), 1, Val(0), None()));
    const std::vector<UByte> bytes = Tokens(original);
    size_t consumed = 0;
    const ExprHolder back = ReadPosition(bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    const auto& icpt =
        *ExprAs<IcptExpr>(ExprAs<WorldExpr>(back.GetExpr())->Rotation()->use.GetExpr());
    if (c.asUID) {
      const UIDExpr* uid = ExprAs<UIDExpr>(icpt.to.GetExpr());
      ASSERT_NE(uid, nullptr);
      // The writer put 29 in front of the bare end, and the reader turned that into a UIDExpr. The
      // original expression must survive unevaluated inside it, so a global stays a global.
      EXPECT_TRUE(uid->uid.Equals(c.end()));
    } else {
      EXPECT_TRUE(back.Equals(original));
    }
    // Half way between the two items.
    Coords3D out;
    ASSERT_EQ(back.EvalPosition(out), EXPR_DONE);
    EXPECT_EQ(out.X, 0);
    // The items are at Z 3000 and 4000. The position has no location of its own, so the result is
    // the offset along the line, about 500, and not the map point 3500.
    EXPECT_NEAR(out.Z, 500, 3);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, APositionPushedDownWritesItsLevelsAndReadsBack) {
  const std::vector<UByte> positions[] = {
      // Absolute X, then a relative part starting with X.
      Cat({{30, 80, 2, 42}, Int(100), {32, 80, 2, 42}, Int(5), {58}, Int(70)}),
      // A second range over an item.
      Cat({{30, 80, 3, 29}, Int(9), {32, 58}, Int(10), {32, 91}, Int(20)}),
      // A second rotation whose range comes first in the file but after X when written.
      Cat({{30, 80, 3, 29},
           Int(9),
           {32, 80, 2, 58},
           Int(1000),
           {56},
           Int(16),
           {32, 80, 2, 58},
           Int(500),
           {42},
           Int(100)}),
      // A relative Y, then a relative part of Y and X: Y goes first again.
      Cat({{30, 80, 2, 32, 43}, Int(7), {32, 80, 2, 43}, Int(8), {42}, Int(9)}),
      // A second rotation, then an absolute height that belongs to the upper level.
      Cat({{30, 80, 4, 29}, Int(9), {32, 58}, Int(1000), {32, 58}, Int(500), {43}, Int(5000)}),
      // Three levels: an absolute height, a relative height, then a second rotation.
      Cat({{30, 80, 4, 29},
           Int(9),
           {43},
           Int(500),
           {32, 80, 2, 43},
           Int(50),
           {58},
           Int(10),
           {32, 80, 2, 90, 80, 2, 29},
           Int(1),
           {29},
           Int(2),
           {91},
           Int(20)}),
  };
  for (const auto& bytes : positions) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const ExprHolder read = ReadPosition(bytes);
    // Guards the samples themselves: the location must be another position, otherwise the case
    // would no longer test a pushed-down level.
    ASSERT_NE(ExprAs<WorldExpr>(ExprAs<WorldExpr>(read.GetExpr())->location.GetExpr()), nullptr);
    const std::vector<UByte> written = Tokens(read);
    size_t consumed = 0;
    const ExprHolder back = ReadPosition(written, &consumed);
    EXPECT_EQ(consumed, written.size());
    // The comparison is with the first read and not with the input bytes, because the writer may
    // order elements differently from the file. What has to survive is the structure of the
    // levels.
    EXPECT_TRUE(back.Equals(read));
    // Writing again must change nothing, so the order the writer chooses is stable after one pass.
    EXPECT_EQ(Tokens(back), written);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(BfTokensTest, PositionMessages) {
  struct Case {
    const char* name;
    std::vector<UByte> bytes;  // after code 30
    const char* message;
    ExprHolder (*expected)();
  };
  // Repeats are settled differently by element. A second X or Y within the same part is dropped
  // and the first value stays, whereas a second base or bearing replaces the first. Only a
  // collision in a new relative part opens another level. After an element of the wrong type the
  // read still returns a position holding what was understood: the intercept with a bad second end
  // keeps its first end, 1, and leaves the other unset.
  const Case cases[] = {
      {"X given twice", Cat({{80, 3, 42}, Int(1), {42}, Int(2), {44}, Int(3)}), "X reused",
       [] { return Pos(None(), Xyz(Val(1), Val(0), Val(3)), 1, None()); }},
      {"Y given twice, relative", Cat({{32, 80, 2, 43}, Int(1), {43}, Int(2)}), "Y reused",
       [] { return Pos(None(), Xyz(Val(0), Val(1), Val(0)), 0, None()); }},
      {"two bases", Cat({{80, 2, 29}, Int(1), {63}, Int(2)}), "Already defined base position",
       [] { return Pos(Uid(Val(2)), None(), 0, None()); }},
      {"bearing twice", Cat({{32, 80, 2, 56}, Int(1), {59}, Int(2)}), "Heading reused",
       [] { return Pos(None(), None(), 0, Rot(None(), None(), 0, Val(2), None())); }},
      {"intercept of three", Cat({{32, 90, 80, 3, 29}, Int(1), {29}, Int(2)}),
       "Expecting 2 parameters to intercept",
       [] {
         return Pos(None(), None(), 0,
                    Rot(Icpt(Uid(Val(1)), Uid(Val(2))), None(), 0, None(), None()));
       }},
      {"bad intercept end", Cat({{32, 90, 80, 2, 29}, Int(1), {42}}),
       "Type of symbol not valid in BattleField getposition intercept(2)",
       [] {
         return Pos(None(), None(), 0, Rot(Icpt(Uid(Val(1)), None()), None(), 0, None(), None()));
       }},
      {"bad relative element",
       {32, 33},
       "Type of symbol not valid in BattleField getposition rel",
       [] { return Pos(None(), None(), 0, None()); }},
      {"bad element",
       {80, 1, 33},
       "Type of symbol not valid in BattleField constructposition",
       [] { return Pos(None(), None(), 0, None()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message left by an earlier case could satisfy Reported for a later one.
    _Error.ResetForTests();
    const std::vector<UByte> bytes = Cat({{30}, c.bytes});
    BfCursor cur(bytes);
    // Takes code 30, as ReadPosition does. That helper is not used here because it also expects
    // the cursor not to have failed.
    cur.Byte();
    const ExprHolder h = reader_.getposition(cur);
    EXPECT_TRUE(Reported(c.message)) << _Error.CollectedText();
    EXPECT_TRUE(h.Equals(c.expected()));
  }
}

TEST_F(BfTokensTest, AngleConstructs) {
  // The writer's angles: pitch and bearing behind four-byte codes.
  const std::vector<UByte> written =
      Cat({{80, 2, 60, 0, 0, 0}, Int(0x100), {56, 0, 0, 0}, Int(0x4000)});
  // getangle takes no leading code: the cursor must stand on the count. The three zero bytes
  // behind 60 and 56 are passed over like unknown codes in front of a value.
  BfCursor c(written);
  EXPECT_TRUE(reader_.getangle(c).Equals(Rot(None(), None(), 0, Val(0x4000), Val(0x100))));
  EXPECT_EQ(c.Offset(), written.size());

  // Uses other codes for the same parts: 57 sets the pitch as 60 does, and 63 introduces an
  // intercept end as 29 does. A roll of 0 is accepted without a message and leaves no trace in the
  // result.
  const std::vector<UByte> full = Cat(
      {{80, 4, 57}, Int(1), {91}, Int(50), {61}, Int(0), {90, 80, 2, 63}, Int(3), {29}, Int(4)});
  BfCursor f(full);
  EXPECT_TRUE(
      reader_.getangle(f).Equals(Rot(Icpt(Uid(Val(3)), Uid(Val(4))), Val(50), 1, None(), Val(1))));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  // Both elements are reported, but with different results: the roll of 5 is dropped, while the
  // value 70 behind 29 is kept as a range with its flag set to 1.
  const std::vector<UByte> roll = Cat({{80, 2, 61}, Int(5), {29}, Int(70)});
  BfCursor r(roll);
  EXPECT_TRUE(reader_.getangle(r).Equals(Rot(None(), Val(70), 1, None(), None())));
  EXPECT_TRUE(Reported("Roll non-zero? Roll no longer supported!"));
  EXPECT_TRUE(Reported("Can't cope with copied angles any more..."));
}

TEST_F(BfTokensTest, DeepNestingIsPassedOverWithoutExhaustingTheStack) {
  // No list has a count, so each holds exactly one value, the next list, giving 5000 levels around
  // a single 1. The reader has to stop descending at a limit of its own, as one recursive call per
  // level could overflow the stack.
  std::vector<UByte> lists(5000, 67);
  lists.insert(lists.end(), {9, 1});
  const std::vector<UByte> copy(lists);
  BfCursor c(copy);
  reader_.Evaluate(c, false);
  EXPECT_TRUE(Reported("Battlefield constructs nested too deeply"));

  std::vector<UByte> positions;
  for (int i = 0; i < 5000; ++i) positions.insert(positions.end(), {30});
  positions.insert(positions.end(), {42, 9, 1});
  BfCursor p(positions);
  reader_.getposition(p);
  // Only the bound is checked: how far the read gets before it gives up is left open, but it must
  // not run past the data.
  EXPECT_LE(p.Offset(), positions.size());

  // Relative parts that each push the position down one more level.
  std::vector<UByte> pushes = {80, 255};
  // Each relative part holds just a range of 1. From the second on, the range is already taken, so
  // each part would wrap everything before it in another level.
  for (int i = 0; i < 255; ++i) pushes.insert(pushes.end(), {32, 58, 9, 1});
  BfCursor q(pushes);
  // The nested lists above already produced the same message, so the log is cleared to show that
  // this read reports it too.
  _Error.ResetForTests();
  const ExprHolder deep = reader_.getposition(q);
  // Parts beyond the depth limit are still consumed, which keeps the cursor in step with the
  // stream.
  EXPECT_EQ(q.Offset(), pushes.size());
  EXPECT_TRUE(Reported("Battlefield constructs nested too deeply"));
  Coords3D out;
  // The limited tree must stay shallow enough to evaluate, since evaluation has to go down through
  // its levels as well.
  EXPECT_EQ(deep.EvalPosition(out), EXPR_DONE);
}

}  // namespace
