// The position and angle constructs of the battlefield reader.

#include "world/bf_codes.h"
#include "world/expr_classes.h"
#include "world/persons2.h"
#include "world/persons2_internal.h"

// Builds one WorldExpr from the whole construct. When the nesting is too deep the caller still
// gets a WorldExpr, one with nothing read into it.
ExprHolder Persons2::getposition(BfCursor& c) {
  auto w = std::make_unique<WorldExpr>();
  ReadDepth depth(*this);
  if (!depth) {
    Report(__LINE__, persons2_messages::kTooDeep);
    SkipValue(c);
    return ExprHolder(std::move(w));
  }
  PositionLevels levels;
  constructposition(c, *w, levels);
  // Levels taken by TryAdd have no destructor to give them back. Without this line each push-down
  // would leave the reader's depth one higher for good, and later constructs would be refused too
  // early.
  ReadDepth::Remove(*this, levels.pushDowns);
  return ExprHolder(std::move(w));
}

// Fills w in place. Nested bodies work on the same w and the same levels, so getposition can give
// back every pushed-down level with one call.
void Persons2::constructposition(BfCursor& c, WorldExpr& w, PositionLevels& levels) {
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_UID:
      case BF_OWNUID:
        ReadPositionBase(c, w);
        break;
      case BF_POSITION:
      case BF_POSITION_ALT: {
        // A nested body adds to the same position.
        ReadDepth depth(*this);
        if (!depth) {
          Report(__LINE__, persons2_messages::kTooDeep);
          SkipValue(c);
          break;
        }
        constructposition(c, w, levels);
        break;
      }
      case BF_X:
      case BF_Y:
      case BF_Z:
        ReadOffsetCoord(c, w, code, true);
        break;
      case BF_RELATIVE:
        // May move the present contents of w into a new inner expression, but w itself stays the
        // outermost node, so the reference held here remains valid.
        ReadRelativePart(c, w, levels);
        break;
      default:
        Report(__LINE__, "Type of symbol not valid in BattleField constructposition");
        break;
    }
  }
}

// A second base is reported and then replaces the first.
void Persons2::ReadPositionBase(BfCursor& c, WorldExpr& w) {
  if (w.location.HasExpr()) {
    Report(__LINE__, "Already defined base position for item. Now doing UID.");
  }
  w.location.SetExpr(std::make_unique<UIDExpr>(Evaluate(c, false)));
}

void Persons2::ReadOffsetCoord(BfCursor& c, WorldExpr& w, UByte code, bool absolute) {
  XyzExpr& off = w.MakeOffset();
  ExprHolder& coord = code == BF_X ? off.X : code == BF_Y ? off.Y : off.Z;
  // An absolute Y may be given again; every other coordinate only once.
  const bool checked = !absolute || code != BF_Y;
  // The flag belongs to the position as a whole, not to one coordinate, and is set even when the
  // value is then passed over as a repeat. ReadRelativePart tests it to decide on a push-down.
  if (absolute) w.absolute = 1;
  // The test is for a non-zero value, not for one having been given, so a coordinate given as 0
  // may be given again without a report.
  if (checked && coord.IsNonZero()) {
    Report(__LINE__, code == BF_X ? "X reused" : code == BF_Y ? "Y reused" : "Z reused");
    // The repeated value is passed over.
    SkipValue(c);
    return;
  }
  coord = Evaluate(c, false);
}

// Adds one relative part to w. Only the first code of the part decides whether the position built
// so far is pushed down; the elements are then read into whichever offset and rotation w holds.
void Persons2::ReadRelativePart(BfCursor& c, WorldExpr& w, PositionLevels& levels) {
  const int m = ReadCount(c);
  // In an empty part the next byte belongs to whatever follows, so it must not be looked at as
  // this part's first code.
  if (m > 0) {
    // What this level already holds collides with the part: the position built so far moves
    // down one level and becomes the base of a fresh offset and rotation.
    const int next = c.Peek();
    const XyzExpr* off = w.Offset();
    bool collide = false;
    if (off != nullptr) {
      // With an absolute X of 100 already held, a part starting with X 50 collides: the 100 moves
      // to the inner position and the 50 goes into a fresh offset on top of it.
      collide = (next == BF_X && (off->X.IsNonZero() || w.absolute != 0)) ||
                (next == BF_Y && (off->Y.IsNonZero() || w.absolute != 0)) ||
                (next == BF_Z && w.absolute != 0);
    }
    if (w.Rotation() != nullptr) {
      // A bearing, heading or pitch in first place does not collide; it joins the rotation already
      // there.
      collide = collide || next == BF_INTERCEPT || next == BF_RANGE || next == BF_PROPORTION;
    }
    if (collide) {
      // A refused TryAdd leaves the depth unchanged, so nothing has to be given back on this path.
      if (!ReadDepth::TryAdd(*this, 1)) {
        Report(__LINE__, persons2_messages::kTooDeep);
        for (int i = 0; i < m && !c.Failed(); ++i) SkipValue(c);
        return;
      }
      ++levels.pushDowns;
      auto inner = std::make_unique<WorldExpr>();
      // The old contents must leave w before w.location is pointed at inner, or the base would be
      // lost. Afterwards w owns inner, and inner owns the earlier base, offset and rotation.
      inner->location = std::move(w.location);
      inner->offset = std::move(w.offset);
      inner->absolute = w.absolute;
      inner->rotation = std::move(w.rotation);
      w.location.SetExpr(std::move(inner));
      // Offset, rotation and the absolute flag are cleared together, so that the next coordinate
      // or angle starts a new set and is not taken for a repeat.
      w.offset.SetValue(EXPR_UNSET);
      w.rotation.SetValue(EXPR_UNSET);
      w.absolute = 0;
    }
  }
  for (int i = 0; i < m && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_UID:
      case BF_OWNUID:
        ReadPositionBase(c, w);
        break;
      case BF_X:
      case BF_Y:
      case BF_Z:
        ReadOffsetCoord(c, w, code, false);
        break;
      case BF_BEARING:
      case BF_HEADING: {
        RotExpr& rot = w.MakeRotation();
        // Unlike a repeated coordinate, a repeated angle or range is reported and then still
        // replaces the earlier one.
        if (!rot.bearing.IsEmpty()) Report(__LINE__, "Heading reused");
        rot.bearing = Evaluate(c, false);
        break;
      }
      case BF_PITCH:
      case BF_PITCH_ALT: {
        RotExpr& rot = w.MakeRotation();
        if (!rot.pitch.IsEmpty()) Report(__LINE__, "Heading reused");
        rot.pitch = Evaluate(c, false);
        break;
      }
      case BF_RANGE:
      case BF_PROPORTION: {
        RotExpr& rot = w.MakeRotation();
        if (!rot.range.IsEmpty()) Report(__LINE__, "Range reused");
        rot.range = Evaluate(c, false);
        // Set along with each range, so the kind always matches the range read last.
        rot.rangekind = code == BF_PROPORTION ? 1 : 0;
        break;
      }
      case BF_INTERCEPT: {
        RotExpr& rot = w.MakeRotation();
        if (rot.use.HasExpr()) Report(__LINE__, "Heading reused");
        rot.use = ReadIntercept(c, "Type of symbol not valid in BattleField getposition intercept",
                                "Type of symbol not valid in BattleField getposition intercept(2)");
        break;
      }
      default:
        Report(__LINE__, "Type of symbol not valid in BattleField getposition rel");
        break;
    }
  }
}

// Reads the two ends in the order from, to. The caller supplies the messages for the first and
// second end, so a report shows whether a position or an angle was being read.
ExprHolder Persons2::ReadIntercept(BfCursor& c, const char* firstMessage,
                                   const char* secondMessage) {
  auto icpt = std::make_unique<IcptExpr>();
  if (ReadCount(c) != 2) Report(__LINE__, "Expecting 2 parameters to intercept");
  // These point into icpt, which is why it is moved into the result only after the loop.
  ExprHolder* ends[2] = {&icpt->from, &icpt->to};
  for (int k = 0; k < 2 && !c.Failed(); ++k) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_UID:
      case BF_OWNUID:
        ends[k]->SetExpr(std::make_unique<UIDExpr>(Evaluate(c, false)));
        break;
      // getposition takes its own depth guard, so intercepts and positions nested in one another
      // stay within the limit.
      case BF_POSITION:
        *ends[k] = getposition(c);
        break;
      default:
        Report(__LINE__, k == 0 ? firstMessage : secondMessage);
        break;
    }
  }
  return ExprHolder(std::move(icpt));
}

// Builds a bare rotation with no base or offset. The caller gets a RotExpr even for an empty list
// or a failed read, so failure has to be seen from the cursor.
ExprHolder Persons2::getangle(BfCursor& c) {
  auto rot = std::make_unique<RotExpr>();
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_BEARING:
        if (!rot->bearing.IsEmpty()) Report(__LINE__, "Heading reused");
        rot->bearing = Evaluate(c, false);
        break;
      case BF_PITCH:
      case BF_PITCH_ALT:
        if (!rot->pitch.IsEmpty()) Report(__LINE__, "Heading reused");
        rot->pitch = Evaluate(c, false);
        break;
      case BF_RANGE:
      case BF_PROPORTION:
        if (!rot->range.IsEmpty()) Report(__LINE__, "Range reused");
        rot->range = Evaluate(c, false);
        rot->rangekind = code == BF_PROPORTION ? 1 : 0;
        break;
      case BF_ROLL: {
        // Roll is no longer supported: only 0 is taken, and dropped.
        const ExprHolder roll = Evaluate(c, false);
        if (roll.Value() != 0) Report(__LINE__, "Roll non-zero? Roll no longer supported!");
        break;
      }
      case BF_INTERCEPT:
        if (rot->use.HasExpr()) Report(__LINE__, "Heading reused");
        rot->use = ReadIntercept(c, "Type of symbol not valid in BattleField getangle intercept",
                                 "Type of symbol not valid in BattleField getangle intercept(2)");
        break;
      case BF_UID:
      case BF_OWNUID:
        Report(__LINE__, "Can't cope with copied angles any more...");
        rot->range = Evaluate(c, false);
        rot->rangekind = 1;
        break;
      default:
        Report(__LINE__, "Type of symbol not valid in BattleField getangle");
        break;
    }
  }
  return ExprHolder(std::move(rot));
}
