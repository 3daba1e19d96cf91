// The position builders the campaign uses, and the turning of an absolute point back into the
// parameters of a position.

#include "core/math_lib.h"
#include "world/expr_classes.h"
#include "world/expr_tree.h"

namespace {

// Two layers: the UIDExpr's holder owns a GlobRefExpr for g, so the tree keeps a reference to the
// global and not its present value.
std::unique_ptr<UIDExpr> UIDOfGlobal(ULong g) {
  auto u = std::make_unique<UIDExpr>();
  u->uid.SetExpr(std::make_unique<GlobRefExpr>(g));
  return u;
}

std::unique_ptr<XyzExpr> OffsetAtHeight(SLong y) {
  auto off = std::make_unique<XyzExpr>();
  off->Y.SetValue(y);
  return off;
}

// 16-bit angle difference, stored as a value of 0 to 65535.
SLong AngleDifference(SLong a, SLong b) {
  // The cast wraps the difference round the circle: 0x1000 less 0xF000 gives 0x2000.
  return static_cast<UWord>(expr_tree::Sub(a, b));
}

}  // namespace

void ExprHolder::MakeUIDPosition(SLong uid) {
  auto w = std::make_unique<WorldExpr>();
  w->location.SetValue(uid);
  w->offset.SetExpr(std::make_unique<XyzExpr>());
  SetExpr(std::move(w));
}

void ExprHolder::MakeGlobRefPosition(ULong g, SLong y) {
  auto w = std::make_unique<WorldExpr>();
  w->location.SetExpr(UIDOfGlobal(g));
  w->offset.SetExpr(OffsetAtHeight(y));
  // SetWorldPosition reads this flag: when set, a height goes into the offset as it is, not
  // relative to the location.
  w->absolute = 1;
  auto rot = std::make_unique<RotExpr>();
  rot->rangekind = 0;
  rot->bearing.SetValue(0);
  rot->pitch.SetValue(0);
  w->rotation.SetExpr(std::move(rot));
  SetExpr(std::move(w));
}

void ExprHolder::MakeXyzPosition(SLong y) {
  auto w = std::make_unique<WorldExpr>();
  w->offset.SetExpr(OffsetAtHeight(y));
  SetExpr(std::move(w));
}

void ExprHolder::MakeInterceptPosition(ULong g1, ULong g2, int rangeKind) {
  auto w = std::make_unique<WorldExpr>();
  w->location.SetExpr(UIDOfGlobal(g1));
  w->offset.SetExpr(std::make_unique<XyzExpr>());
  w->absolute = 1;
  auto icpt = std::make_unique<IcptExpr>();
  // A holder owns its expression, so g1 needs a second tree here; the one in the location can't be
  // shared.
  icpt->from.SetExpr(UIDOfGlobal(g1));
  icpt->to.SetExpr(UIDOfGlobal(g2));
  auto rot = std::make_unique<RotExpr>();
  rot->rangekind = static_cast<UByte>(rangeKind);
  rot->bearing.SetValue(0);
  // Fill both ends before this move, which leaves icpt null.
  rot->use.SetExpr(std::move(icpt));
  w->rotation.SetExpr(std::move(rot));
  SetExpr(std::move(w));
}

bool ExprHolder::SetWorldPosition(SLong x, SLong y, SLong z) {
  WorldExpr* w = ExprAs<WorldExpr>(expr_.get());
  if (w == nullptr) return false;
  XyzExpr* off = w->Offset();
  RotExpr* rot = w->Rotation();
  if (off == nullptr && rot == nullptr) return false;

  // The point becomes relative to the location: its expression's position, or the position of
  // the item a plain location names, as the position's evaluation takes it.
  SLong yb = 0;
  // With no location the point stays absolute and yb stays 0.
  if (w->location.HasExpr() || w->location.StoredValue() != EXPR_UNSET) {
    Coords3D base;
    if (w->location.HasExpr()) {
      w->location.GetExpr()->EvalPosition(base);
    } else {
      UIDExpr::PositionOfUID(w->location.StoredValue(), w->location, base);
    }
    x = expr_tree::Sub(x, base.X);
    z = expr_tree::Sub(z, base.Z);
    yb = expr_tree::Sub(0, base.Y);
  }
  // The offset alone carries the point: (5000, 300, 7000) with a location at (4000, 100, 6000) is
  // stored as (1000, 200, 1000).
  if (rot == nullptr) {
    off->X.SetValue(x);
    off->Y.SetValue(expr_tree::Add(y, yb));
    off->Z.SetValue(z);
    return true;
  }

  Angles baseHdg = ANGLES_0Deg;
  Angles basePitch = ANGLES_0Deg;
  // -1 means the range is stored as a plain distance.
  SLong divisor = -1;
  if (rot->use.HasExpr()) {
    rot->use.GetExpr()->EvalAngles(baseHdg, basePitch);
    if (rot->rangekind == 1) divisor = rot->use.Value();
  }
  const bool pitchUnset = rot->pitch.Value() == EXPR_UNSET;
  if (off != nullptr) {
    const SLong offY = off->Y.Value();
    // The height goes into the offset if one is already there or if no pitch can express it.
    // Clearing y then keeps it from being counted again in the range and pitch.
    if ((offY != EXPR_UNSET && offY != 0) || pitchUnset) {
      off->Y.SetValue(w->absolute != 0 ? y : expr_tree::Add(y, yb));
      y = 0;
    }
  }
  SLong range;
  Angles hdg, pitch;
  Math_Lib.RangeHdgPitchFast(x, pitchUnset ? 0 : y, z, range, hdg, pitch);

  if (divisor == 0) {
    range = 50;
  } else if (divisor != -1) {
    // The quotient test keeps the 16.16 proportion below 2^29, inside the 30-bit mask. The top bit
    // marks it as a proportion: range 3000 over divisor 2000 is 1.5, stored as 0x80018000.
    if (range / divisor < 8192) {
      const SQuad proportion = (static_cast<SQuad>(range) * 65536) / divisor;
      range = static_cast<SLong>((static_cast<ULong>(proportion) & 0x3FFFFFFFu) | 0x80000000u);
    } else {
      // Larger ratios are stored as a percentage without the top bit: 100000 over 10 gives
      // 1000000.
      range = static_cast<SLong>(static_cast<SQuad>(range) * 100 / divisor);
    }
  }
  rot->range.SetValue(range);
  // Bearing and pitch are stored relative to the angles of the use expression, or to zero without
  // one.
  rot->bearing.SetValue(AngleDifference(hdg, baseHdg));
  if (!pitchUnset) {
    const bool offYSet = off != nullptr && off->Y.Value() != EXPR_UNSET && off->Y.Value() != 0;
    rot->pitch.SetValue(offYSet ? 0 : AngleDifference(pitch, basePitch));
  }
  return true;
}
