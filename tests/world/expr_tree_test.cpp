// Holders and expression trees: freezing, cloning, equality, parameters, editing and the
// position builders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "expr_test_support.h"

namespace {

using namespace exprs;

// Treats expression trees as data: who owns them, when two are equal, how their parameters are
// numbered and edited, and how positions are built and then moved to a given point. The fixture
// supplies two items 1000 units apart along Z and three globals, so that results can also be
// evaluated. Many checks compare a tree with a freshly built one through Equals, which makes the
// equality and clone tests the ground the others stand on. The SetWorldPosition tests go full
// circle: a point is stored into the tree, and EvalPosition must lead back to it.
class ExprTreeTest : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    Place(0x2A00, 1000, 200, 3000);
    Place(0x2A01, 1000, 200, 4000);
    // Globals 3 and 4 name the two items, so an intercept from 3 to 4 is 1000 units long and
    // points due north.
    SetGlobal(3, 0x2A00);
    SetGlobal(4, 0x2A01);
    SetGlobal(5, 42);
  }
};

// ---- Holders ----

TEST_F(ExprTreeTest, HolderOwnsAndMovesItsExpression) {
  ExprHolder a = Glob(5);
  // A holder with an expression keeps EXPR_UNSET as its stored value. Value goes through the
  // expression instead and reads the global's 42.
  EXPECT_EQ(a.StoredValue(), EXPR_UNSET);
  EXPECT_EQ(a.Value(), 42);

  ExprHolder b(7);
  // Takes its source by plain reference, so a remains usable and can be inspected below. The 7
  // that b held gives way to the expression.
  b.TakeFrom(a);
  EXPECT_TRUE(b.HasExpr());
  EXPECT_EQ(b.Value(), 42);
  // The source keeps its value and loses its expression.
  EXPECT_FALSE(a.HasExpr());
  EXPECT_EQ(a.StoredValue(), EXPR_UNSET);

  // Storing a constant drops the expression, so a holder has one or the other and not both.
  b.SetValue(9);
  EXPECT_FALSE(b.HasExpr());
  EXPECT_EQ(b.Value(), 9);

  b.SetExpr(std::make_unique<GlobRefExpr>(5));
  // The 9 stored before is gone: setting an expression puts the stored value back to EXPR_UNSET.
  EXPECT_EQ(b.StoredValue(), EXPR_UNSET);
  b.Release();
  EXPECT_FALSE(b.HasExpr());
  EXPECT_TRUE(b.IsEmpty());
}

TEST_F(ExprTreeTest, HolderEquality) {
  EXPECT_TRUE(Val(5).Equals(Val(5)));
  EXPECT_FALSE(Val(5).Equals(Val(6)));
  EXPECT_TRUE(None().Equals(None()));
  // A constant and an expression giving the same value differ.
  EXPECT_FALSE(Val(42).Equals(Glob(5)));
  EXPECT_FALSE(Glob(5).Equals(Val(42)));
  // Expressions of different classes differ.
  EXPECT_FALSE(Glob(5).Equals(Uid(Val(5))));
  // Two separate objects count as equal, since the comparison looks at class and contents and not
  // at the address.
  EXPECT_TRUE(Glob(5).Equals(Glob(5)));
  EXPECT_FALSE(Glob(5).Equals(Glob(6)));
}

// ---- Freezing ----

TEST_F(ExprTreeTest, FreezingReplacesEveryGlobalReferenceByItsValue) {
  ExprHolder g = Glob(5);
  // True reports that the holder itself has become a constant. References replaced deeper in a
  // tree do not make it true, as the position below shows.
  EXPECT_TRUE(g.Freeze());
  EXPECT_FALSE(g.HasExpr());
  EXPECT_EQ(g.StoredValue(), 42);

  ExprHolder tree = Pos(Uid(Glob(3)), Xyz(Glob(5), Val(1), Val(2)), 0, None());
  // A position gives no value of its own: it stays, with its references frozen.
  EXPECT_FALSE(tree.Freeze());
  ASSERT_TRUE(tree.HasExpr());
  EXPECT_EQ(tree.FindGlobalRef(3), nullptr);
  EXPECT_EQ(tree.FindGlobalRef(5), nullptr);
  // Global 3 has become 0x2A00 inside the UID, and global 5 has become 42 in the offset's X.
  EXPECT_TRUE(tree.Equals(Pos(Uid(Val(0x2A00)), Xyz(Val(42), Val(1), Val(2)), 0, None())));
  // The global changing afterwards no longer moves the position.
  SetGlobal(3, 0x2A01);
  Coords3D out;
  ASSERT_EQ(tree.EvalPosition(out), EXPR_DONE);
  // Item 0x2A00 lies at Z 3000 and the offset adds 2. Had the reference survived, the changed
  // global would lead to item 0x2A01 and give 4002.
  EXPECT_EQ(out.Z, 3002);
}

TEST_F(ExprTreeTest, FreezingKeepsARandomDrawAndAnUnsetGlobal) {
  ExprHolder rnd = Rnd(Glob(5), Val(1), Val(4));
  // The expression must stay, because a constant in its place would turn a new draw at each
  // evaluation into one fixed number. Only its operand is replaced.
  EXPECT_FALSE(rnd.Freeze());
  ASSERT_NE(ExprAs<RndExpr>(rnd.GetExpr()), nullptr);
  EXPECT_TRUE(ExprAs<RndExpr>(rnd.GetExpr())->base.Equals(Val(42)));
  // Freezing must not use up random numbers, or it would shift the draws that follow.
  EXPECT_EQ(Math_Lib.drawCount, 0);

  ExprHolder unset = Glob(7);
  // An unset global has no value to put in its place, so the reference is kept.
  EXPECT_FALSE(unset.Freeze());
  EXPECT_TRUE(unset.HasExpr());
}

// ---- Clone and equality ----

struct CloneCase {
  const char* name;
  // Runs twice per case, for the original and again for the final check, so it must build an equal
  // tree each time.
  ExprHolder (*make)();
  // Changes one word or holder of the copy.
  void (*change)(Expr& e);
};

TEST_F(ExprTreeTest, ACloneEqualsItsOriginalAndAnyChangeBreaksEquality) {
  // Each change casts to the class its own row builds, so the two lambdas must be edited together.
  // Some changes keep the evaluated value on purpose: the uid row swaps global 5 for its value 42,
  // and equality must still break.
  const CloneCase cases[] = {
      {"global", [] { return Glob(5); }, [](Expr& e) { static_cast<GlobRefExpr&>(e).index = 6; }},
      {"uid", [] { return Uid(Glob(5)); },
       [](Expr& e) { static_cast<UIDExpr&>(e).uid.SetValue(42); }},
      {"rnd", [] { return Rnd(Val(1), Val(2), Val(3)); },
       [](Expr& e) { static_cast<RndExpr&>(e).mode = 0; }},
      {"select keeps its divisor", [] { return Sel(Val(1), Val(2), Val(3), Val(4)); },
       [](Expr& e) { static_cast<SelExpr&>(e).divisor.SetValue(5); }},
      {"list", [] { return List(Val(0), Val(1), Glob(5)); },
       [](Expr& e) { static_cast<ListExpr&>(e).kindmask = 1; }},
      {"list entries", [] { return List(Val(0), Val(1), Glob(5)); },
       [](Expr& e) { static_cast<ListExpr&>(e).entries.pop_back(); }},
      {"formation list", [] { return Form(Val(1), Form(Val(2))); },
       [](Expr& e) { static_cast<ListFormExpr&>(e).entries[1].SetValue(2); }},
      {"position flag", [] { return Pos(Uid(Val(5)), Xyz(Val(1), Val(2), Val(3)), 1, None()); },
       [](Expr& e) { static_cast<WorldExpr&>(e).absolute = 0; }},
      {"position offset", [] { return Pos(Uid(Val(5)), Xyz(Val(1), Val(2), Val(3)), 1, None()); },
       [](Expr& e) { static_cast<WorldExpr&>(e).Offset()->Z.SetValue(4); }},
      {"offset", [] { return Xyz(Val(1), Val(2), Val(3)); },
       [](Expr& e) { static_cast<XyzExpr&>(e).X.SetValue(0); }},
      {"rotation kind",
       [] { return Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(50), 1, Val(3), Val(4)); },
       [](Expr& e) { static_cast<RotExpr&>(e).rangekind = 0; }},
      {"rotation use",
       [] { return Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(50), 1, Val(3), Val(4)); },
       [](Expr& e) { static_cast<RotExpr&>(e).use.SetValue(EXPR_UNSET); }},
      {"intercept", [] { return Icpt(Uid(Val(1)), Uid(Val(2))); },
       [](Expr& e) { static_cast<IcptExpr&>(e).to.SetValue(2); }},
  };
  for (const CloneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprHolder original = c.make();
    ExprHolder copy;
    original.CloneInto(copy);
    ASSERT_TRUE(copy.HasExpr());
    // The copy needs its own root object; with a shared one the change below would reach the
    // original too.
    EXPECT_NE(copy.GetExpr(), original.GetExpr());
    EXPECT_TRUE(copy.Equals(original));
    // Compared from both sides, since equality has to hold whichever holder is asked.
    EXPECT_TRUE(original.Equals(copy));
    c.change(*copy.GetExpr());
    EXPECT_FALSE(copy.Equals(original));
    // The original is untouched by the change of its copy.
    EXPECT_TRUE(original.Equals(c.make()));
  }
}

// ---- Titles ----

TEST_F(ExprTreeTest, EveryClassCarriesItsKindAndTitle) {
  struct Case {
    ExprHolder (*make)();
    ExprKind kind;
    std::string title;
  };
  // Most rows use empty operands, because kind and title belong to the class and do not depend on
  // what it holds.
  const Case cases[] = {
      {[] { return Glob(5); }, EXPR_GLOBREF, "GLOBAL REFERENCE"},
      {[] { return Uid(Val(1)); }, EXPR_UID, "UID"},
      {[] { return Rnd(None(), None(), None()); }, EXPR_RND,
       "RANDOM {Base + stepsize * RND(steps)}"},
      {[] { return Sel(None(), None(), None(), None()); }, EXPR_SEL,
       "SELECT {Base + (stepsize * steps) / div }"},
      {[] { return List(None()); }, EXPR_LIST, "LIST {Index, Entries...}"},
      {[] { return Form(); }, EXPR_LISTFORM, "LIST {<FormPos>, Entries...}"},
      {[] { return Pos(None(), None(), 0, None()); }, EXPR_WORLD, "COORDS"},
      {[] { return Xyz(None(), None(), None()); }, EXPR_XYZ, "POSITION {X,Y,Z}"},
      {[] { return Rot(None(), None(), 0, None(), None()); }, EXPR_ROT,
       "ROTATION {Hdg,Pitch,Range}"},
      {[] { return Icpt(None(), None()); }, EXPR_ICPT, "INTERCEPT {A - B}"},
  };
  for (const Case& c : cases) {
    const ExprHolder h = c.make();
    EXPECT_EQ(h.GetExpr()->kind, c.kind);
    EXPECT_EQ(std::string(h.GetExpr()->Title()), c.title);
  }
}

// ---- Parameters ----

// A name, or "<none>" for a null one.
std::string NameOf(const char* name) {
  return name != nullptr ? name : "<none>";
}

struct ParamCase {
  const char* name;
  ExprHolder (*make)();
  // Its length is also the expected parameter count, so kinds needs exactly as many entries.
  std::vector<std::string> names;  // for parameters 0..count-1
  std::vector<int> kinds;
  // The name expected at index count, the first one past the end. Most classes answer with an
  // empty string there, the offset with null.
  std::string nameBeyond;
  int kindBeyond;
};

TEST_F(ExprTreeTest, ParameterCountsNamesAndKinds) {
  // Names and kinds follow the contents, not just the class. A random expression's base has kind 0
  // when it is 0 and kind 1 when it is 3. A rotation lists its use only when it has one, which
  // moves range, bearing and pitch up by one, and in these rows its pitch has kind 4 with a
  // bearing set and 0 without.
  const ParamCase cases[] = {
      {"global", [] { return Glob(5); }, {}, {}, "", 6},
      {"uid", [] { return Uid(Val(1)); }, {""}, {2}, "", 2},
      {"rnd",
       [] { return Rnd(Val(0), Val(1), Val(2)); },
       {"base val", "step size", "rnd(steps)"},
       {0, 0, 1},
       "",
       6},
      {"rnd with a base",
       [] { return Rnd(Val(3), Val(1), Val(2)); },
       {"base val", "step size", "rnd(steps)"},
       {1, 0, 1},
       "",
       6},
      {"select",
       [] { return Sel(Val(0), Val(1), Val(2), Val(3)); },
       {"base val", "step size", "num steps", "div fact"},
       {0, 0, 1, 0},
       "",
       6},
      {"list",
       [] { return List(Val(0), Val(1), Val(2)); },
       {"index", "option", "option"},
       {0, 1, 1},
       "",
       0},
      {"formation list", [] { return Form(Val(1), Val(2)); }, {"option", "option"}, {1, 1}, "", 6},
      {"position of an expression",
       [] {
         // All three parts are present, so the position counts three parameters. Empty parts drop
         // out of the count, as the next rows show with one.
         return Pos(Uid(Val(1)), Xyz(Val(0), Val(0), Val(0)), 0,
                    Rot(None(), None(), 0, None(), None()));
       },
       {"location", "offset", "offset"},
       {2, 3, 3},
       "",
       3},
      {"position of a plain location",
       [] { return Pos(Val(1), None(), 0, None()); },
       {"location"},
       {3},
       "",
       3},
      {"position without location",
       [] { return Pos(None(), Xyz(Val(0), Val(0), Val(0)), 0, None()); },
       {"location"},
       {3},
       "",
       3},
      {"offset",
       [] { return Xyz(Val(0), Val(0), Val(0)); },
       {"X (E-W)", "Y (alt)", "Z (N-S)"},
       {0, 0, 0},
       "<none>",
       0},
      {"rotation without use",
       [] { return Rot(None(), Val(1), 1, Val(2), Val(3)); },
       {"range", "bearing", "pitch"},
       {5, 5, 4},
       "",
       6},
      {"rotation with use",
       [] { return Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(1), 1, Val(2), None()); },
       {"use", "per1000 of range", "add to bearing", "ignore pitch"},
       {2, 5, 5, 4},
       "",
       6},
      {"rotation with use, distance",
       [] { return Rot(Icpt(Uid(Val(1)), Uid(Val(2))), Val(1), 0, None(), Val(3)); },
       {"use", "range M", "ignore bearing", "add to pitch"},
       {2, 5, 5, 0},
       "",
       6},
      {"rotation with use, no range",
       [] { return Rot(Icpt(Uid(Val(1)), Uid(Val(2))), None(), 0, None(), None()); },
       {"use", "ignore range", "ignore bearing", "ignore pitch"},
       {2, 5, 5, 0},
       "",
       6},
      {"intercept", [] { return Icpt(Uid(Val(1)), Uid(Val(2))); }, {"from", "to"}, {0, 0}, "", 0},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExprHolder h = c.make();
    Expr& e = *h.GetExpr();
    const int count = static_cast<int>(c.names.size());
    // Fatal, because with a different count the loop would compare names and kinds that do not
    // belong together.
    ASSERT_EQ(e.ParamCount(), count);
    EXPECT_EQ(h.ParamCount(), count);
    for (int n = 0; n < count; ++n) {
      EXPECT_EQ(NameOf(e.ParamName(n)), c.names[static_cast<size_t>(n)]) << n;
      EXPECT_EQ(e.ParamKind(n), c.kinds[static_cast<size_t>(n)]) << n;
      EXPECT_NE(e.ParamHolder(n), nullptr) << n;
    }
    EXPECT_EQ(NameOf(e.ParamName(count)), c.nameBeyond);
    EXPECT_EQ(e.ParamKind(count), c.kindBeyond);
  }
}

TEST_F(ExprTreeTest, ParameterHoldersAreTheFields) {
  // Without a use the numbering starts at the range, so the last valid index is 2 and index 3
  // gives null.
  ExprHolder rot = Rot(None(), Val(1), 0, Val(2), Val(3));
  auto& r = *ExprAs<RotExpr>(rot.GetExpr());
  // The pitch of a rotation without intercept is parameter 2, its bearing parameter 1.
  EXPECT_EQ(r.ParamHolder(1), &r.bearing);
  EXPECT_EQ(r.ParamHolder(2), &r.pitch);
  EXPECT_EQ(r.ParamHolder(3), nullptr);

  ExprHolder uid = Uid(Val(1));
  auto& u = *ExprAs<UIDExpr>(uid.GetExpr());
  // A UID has a single holder and returns it even for index 7, so a non-null answer does not prove
  // that the index was in range.
  EXPECT_EQ(u.ParamHolder(7), &u.uid);

  ExprHolder icpt = Icpt(Val(1), Val(2));
  auto& i = *ExprAs<IcptExpr>(icpt.GetExpr());
  EXPECT_EQ(i.ParamHolder(0), &i.from);
  // An intercept likewise gives its second end for an index past its two parameters.
  EXPECT_EQ(i.ParamHolder(5), &i.to);

  ExprHolder xyz = Xyz(Val(0), Val(0), Val(0));
  EXPECT_EQ(xyz.GetExpr()->ParamName(3), nullptr);
  EXPECT_EQ(xyz.GetExpr()->ParamHolder(3), nullptr);

  ExprHolder pos = Pos(None(), None(), 0, Rot(None(), None(), 0, None(), None()));
  auto& w = *ExprAs<WorldExpr>(pos.GetExpr());
  // With location and offset both empty the rotation moves down to parameter 0; the number of a
  // part depends on which parts are there.
  EXPECT_EQ(w.ParamHolder(0), &w.rotation);
}

// ---- Tree queries ----

TEST_F(ExprTreeTest, TreeQueriesFindTheFirstHitInFieldOrder) {
  // Global 11 and the constant 0x2A05 each appear more than once, so the queries below show which
  // occurrence wins. Fields are visited as location, offset, rotation.
  ExprHolder tree =
      Pos(Uid(Val(0x2A05)), Xyz(Glob(12), Val(0), Glob(11)), 0,
          Rot(Icpt(Uid(Glob(11)), Val(0x2A05)), List(Glob(13), Val(0x2A05)), 0, None(), None()));
  GlobRefExpr* first11 = tree.FindGlobalRef(11);
  ASSERT_NE(first11, nullptr);
  // The offset's Z comes before the rotation's intercept.
  EXPECT_EQ(first11,
            ExprAs<GlobRefExpr>(
                ExprAs<XyzExpr>(ExprAs<WorldExpr>(tree.GetExpr())->offset.GetExpr())->Z.GetExpr()));
  EXPECT_EQ(tree.FindGlobalRef(14), nullptr);
  // The location comes first but holds a constant, so the offset's X supplies the first index.
  EXPECT_EQ(*tree.FirstGlobalIndex(), 12u);

  // A constant counts only in a UID place: the location's UID, not the intercept's plain end
  // or the list's entry.
  auto& w = *ExprAs<WorldExpr>(tree.GetExpr());
  // The flag says whether the holder asked is itself in a UID place. The root is not, but the
  // search still finds such places inside the tree.
  ExprHolder* hit = tree.FindUIDHolder(0x2A05, false);
  EXPECT_EQ(hit, &ExprAs<UIDExpr>(w.location.GetExpr())->uid);
  ExprHolder noLocation =
      Pos(None(), None(), 0, Rot(Icpt(Val(0x2A05), Val(0x2A05)), None(), 0, None(), None()));
  // The same constant at both ends of an intercept is not found, because those ends are not UID
  // places when they hold plain numbers.
  EXPECT_EQ(noLocation.FindUIDHolder(0x2A05, false), nullptr);
  ExprHolder plainLocation = Pos(Val(0x2A05), None(), 0, None());
  EXPECT_EQ(plainLocation.FindUIDHolder(0x2A05, false),
            &ExprAs<WorldExpr>(plainLocation.GetExpr())->location);
  // A plain holder is its own hit only in a UID place.
  ExprHolder plain(0x2A05);
  EXPECT_EQ(plain.FindUIDHolder(0x2A05, true), &plain);
  EXPECT_EQ(plain.FindUIDHolder(0x2A05, false), nullptr);
  // Being in a UID place is not enough; the stored number must match too.
  EXPECT_EQ(plain.FindUIDHolder(0x2A06, true), nullptr);
}

// ---- Editing ----

TEST_F(ExprTreeTest, ListsInsertAndDeleteWithinTheirLimits) {
  ExprHolder list = List(Val(0), Val(10), Val(30));
  auto& l = *ExprAs<ListExpr>(list.GetExpr());
  // Parameter 0 is the index, which has to stay in front, so entry n is parameter n + 1.
  EXPECT_FALSE(l.CanInsertParam(0));
  // With two entries, 3 is the place just after the last one, so inserting there appends; 4 would
  // leave a gap.
  EXPECT_TRUE(l.CanInsertParam(3));
  EXPECT_FALSE(l.CanInsertParam(4));
  EXPECT_TRUE(l.InsertParam(2, Val(20)));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_TRUE(l.entries[1].Equals(Val(20)));
  EXPECT_FALSE(l.CanDeleteParam(0));
  // Parameter 1 is the first entry, the 10, so the inserted 20 moves to the front.
  EXPECT_TRUE(l.DeleteParam(1));
  EXPECT_TRUE(l.entries[0].Equals(Val(20)));
  EXPECT_FALSE(l.DeleteParam(3));
  while (l.Count() < LIST_MAX_ENTRIES) ASSERT_TRUE(l.Append(Val(l.Count())));
  // A refused insertion still takes the holder over and releases its expression.
  ExprHolder refused = Glob(5);
  // The limit is what refuses this call: position 1 is valid, but the list already holds
  // LIST_MAX_ENTRIES.
  EXPECT_FALSE(l.InsertParam(1, std::move(refused)));
  EXPECT_FALSE(refused.HasExpr());
  EXPECT_EQ(l.Count(), LIST_MAX_ENTRIES);

  ExprHolder form = Form(Val(1));
  auto& f = *ExprAs<ListFormExpr>(form.GetExpr());
  // A formation list has no index parameter, so parameter n is entry n and inserting at 0 is
  // allowed.
  EXPECT_TRUE(f.InsertParam(0, Val(0)));
  EXPECT_TRUE(f.InsertParam(2, Val(2)));
  EXPECT_FALSE(f.CanInsertParam(4));
  EXPECT_TRUE(f.entries[0].Equals(Val(0)) && f.entries[2].Equals(Val(2)));
  EXPECT_TRUE(f.DeleteParam(0));
  // Two entries remain, at 0 and 1. Position 2 would do for inserting but holds nothing to delete.
  EXPECT_FALSE(f.CanDeleteParam(2));
  while (f.Count() < LISTFORM_MAX_ENTRIES) ASSERT_TRUE(f.Append(Val(0)));
  EXPECT_FALSE(f.CanInsertParam(0));
}

TEST_F(ExprTreeTest, RotationTakesOneUseAndOtherClassesTakeNone) {
  ExprHolder rot = Rot(None(), Val(100), 0, None(), None());
  auto& r = *ExprAs<RotExpr>(rot.GetExpr());
  EXPECT_FALSE(r.CanDeleteParam(0));
  // Only position 0 can take a use; range, bearing and pitch are fixed fields and not insertable
  // parameters.
  EXPECT_FALSE(r.CanInsertParam(1));
  EXPECT_TRUE(r.InsertParam(0, Icpt(Uid(Val(1)), Uid(Val(2)))));
  EXPECT_EQ(r.ParamCount(), 4);
  // The use is taken by now, and a second insertion must not replace it.
  EXPECT_FALSE(r.InsertParam(0, Icpt(Uid(Val(1)), Uid(Val(2)))));
  EXPECT_TRUE(r.DeleteParam(0));
  EXPECT_TRUE(r.use.IsEmpty());
  EXPECT_EQ(r.ParamCount(), 3);

  ExprHolder sel = Sel(Val(1), Val(1), Val(1), Val(1));
  ExprHolder taken = Glob(5);
  EXPECT_FALSE(sel.GetExpr()->CanInsertParam(0));
  EXPECT_FALSE(sel.GetExpr()->InsertParam(0, std::move(taken)));
  // As with a full list, the refused holder is consumed all the same, so callers cannot expect
  // their expression back.
  EXPECT_FALSE(taken.HasExpr());
  EXPECT_FALSE(sel.GetExpr()->DeleteParam(0));
}

// ---- Builders ----

TEST_F(ExprTreeTest, BuildersMakeTheirPositions) {
  ExprHolder h(5);
  h.MakeUIDPosition(0x2A00);
  EXPECT_EQ(h.StoredValue(), EXPR_UNSET);
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.Z, 3000);
  // The location is the bare number, not wrapped in a UID expression, which matters to code that
  // looks at the tree's shape.
  EXPECT_TRUE(h.Equals(Pos(Val(0x2A00), Xyz(Val(0), Val(0), Val(0)), 0, None())));

  // The argument becomes the height, with X at 0.
  h.MakeXyzPosition(700);
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.X, 0);
  EXPECT_EQ(out.Y, 700);

  h.MakeGlobRefPosition(3, 5000);
  // The height 5000 is stored as an absolute offset. The rotation gets bearing and pitch 0 but no
  // range, which SetWorldPosition fills in later.
  EXPECT_TRUE(h.Equals(Pos(Uid(Glob(3)), Xyz(Val(0), Val(5000), Val(0)), 1,
                           Rot(None(), None(), 0, Val(0), Val(0)))));
  // No range yet: the rotation cannot be had.
  EXPECT_EQ(h.EvalPosition(out), EXPR_CANNOT);

  h.MakeInterceptPosition(3, 4, 1);
  // Unlike the builder above, this one leaves the pitch empty; the range is empty too and awaits a
  // point.
  EXPECT_TRUE(h.Equals(Pos(Uid(Glob(3)), Xyz(Val(0), Val(0), Val(0)), 1,
                           Rot(Icpt(Uid(Glob(3)), Uid(Glob(4))), None(), 1, Val(0), None()))));
  EXPECT_EQ(*h.FirstGlobalIndex(), 3u);
}

TEST_F(ExprTreeTest, SetWorldPositionRefusesHoldersWithoutParts) {
  ExprHolder plain(5);
  EXPECT_FALSE(plain.SetWorldPosition(1, 2, 3));
  ExprHolder bare = Pos(Uid(Val(0x2A00)), None(), 0, None());
  // There is a location to measure from but no offset expression to write the result into.
  EXPECT_FALSE(bare.SetWorldPosition(1, 2, 3));
  ExprHolder other = Glob(5);
  EXPECT_FALSE(other.SetWorldPosition(1, 2, 3));
}

TEST_F(ExprTreeTest, SetWorldPositionOffsetsFromTheLocation) {
  ExprHolder h = Pos(Uid(Val(0x2A00)), Xyz(Val(0), Val(0), Val(0)), 0, None());
  ASSERT_TRUE(h.SetWorldPosition(1500, 700, 3600));
  const XyzExpr& off = *ExprAs<WorldExpr>(h.GetExpr())->Offset();
  // Each coordinate is the target minus the item's: 1500 - 1000, 700 - 200 and 3600 - 3000.
  EXPECT_TRUE(off.X.Equals(Val(500)));
  EXPECT_TRUE(off.Y.Equals(Val(500)));
  EXPECT_TRUE(off.Z.Equals(Val(600)));
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.X, 1500);
  EXPECT_EQ(out.Y, 700);
  EXPECT_EQ(out.Z, 3600);
}

TEST_F(ExprTreeTest, SetWorldPositionOffsetsFromAPlainLocation) {
  // The home-airfield position the writer builds names its item by a plain UID.
  ExprHolder h;
  h.MakeUIDPosition(0x2A00);
  ASSERT_TRUE(h.SetWorldPosition(1500, 700, 3600));
  const XyzExpr& off = *ExprAs<WorldExpr>(h.GetExpr())->Offset();
  // The plain number has to be resolved as an item here as well; taken as no location, the offset
  // would come out as the full 1500.
  EXPECT_TRUE(off.X.Equals(Val(500)));
  EXPECT_TRUE(off.Y.Equals(Val(500)));
  EXPECT_TRUE(off.Z.Equals(Val(600)));
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.X, 1500);
  EXPECT_EQ(out.Y, 700);
  EXPECT_EQ(out.Z, 3600);
}

TEST_F(ExprTreeTest, SetWorldPositionTurnsAPointIntoARangeAndBearing) {
  ExprHolder h;
  h.MakeGlobRefPosition(3, 5000);
  // The target lies 3000 east and 4000 north of the item, a distance of 5000, so range and bearing
  // both have to be worked out.
  ASSERT_TRUE(h.SetWorldPosition(1000 + 3000, 6000, 3000 + 4000));
  const WorldExpr& w = *ExprAs<WorldExpr>(h.GetExpr());
  // The absolute height stays in the offset; the rotation keeps pitch 0.
  EXPECT_TRUE(w.Offset()->Y.Equals(Val(6000)));
  EXPECT_TRUE(w.Rotation()->pitch.Equals(Val(0)));
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  // Range and bearing are rounded and the way back uses fixed-point sines, so X and Z may be a few
  // units off. Y comes straight from the absolute offset and must be exact.
  EXPECT_NEAR(out.X, 4000, 3);
  EXPECT_EQ(out.Y, 6000);
  EXPECT_NEAR(out.Z, 7000, 3);
}

TEST_F(ExprTreeTest, SetWorldPositionAlongAnInterceptStoresAProportion) {
  ExprHolder h;
  h.MakeInterceptPosition(3, 4, 1);
  // Half way along the 1000 units from item 3 to item 4.
  ASSERT_TRUE(h.SetWorldPosition(1000, 900, 3500));
  const RotExpr& rot = *ExprAs<WorldExpr>(h.GetExpr())->Rotation();
  // 500 of 1000 units is one half: 0x8000 out of 0x10000, with the top bit marking a proportion
  // rather than a percentage.
  EXPECT_TRUE(rot.range.Equals(Val(static_cast<SLong>(0x80008000u))));
  EXPECT_TRUE(rot.bearing.Equals(Val(0)));
  EXPECT_TRUE(rot.pitch.IsEmpty());
  Coords3D out;
  ASSERT_EQ(h.EvalPosition(out), EXPR_DONE);
  EXPECT_EQ(out.X, 1000);
  EXPECT_EQ(out.Y, 900);
  EXPECT_NEAR(out.Z, 3500, 2);

  // Ends that coincide give the range 50.
  ExprHolder same;
  same.MakeInterceptPosition(3, 3, 1);
  // A zero-length intercept offers nothing to take a proportion of, yet the call still succeeds.
  // Only the stored range is compared here.
  ASSERT_TRUE(same.SetWorldPosition(1000, 900, 3500));
  EXPECT_TRUE(ExprAs<WorldExpr>(same.GetExpr())->Rotation()->range.Equals(Val(50)));

  // Far beyond a short intercept the range becomes a percentage.
  Place(0x2A02, 1000, 200, 3001);
  SetGlobal(6, 0x2A02);
  ExprHolder far;
  far.MakeInterceptPosition(3, 6, 1);
  ASSERT_TRUE(far.SetWorldPosition(1000, 900, 3000 + 10000));
  // 10000 times the length is 1000000 percent, far beyond what a fraction of the intercept could
  // express.
  EXPECT_TRUE(ExprAs<WorldExpr>(far.GetExpr())->Rotation()->range.Equals(Val(1000000)));
  ASSERT_EQ(far.EvalPosition(out), EXPR_DONE);
  EXPECT_NEAR(out.Z, 13000, 3);
}

}  // namespace
