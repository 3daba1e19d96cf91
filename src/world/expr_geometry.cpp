// The position expressions: world positions, offsets, rotations and intercepts.

#include <algorithm>

#include "core/math_lib.h"
#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/expr_tree.h"

namespace {

bool SetAndNonZero(SLong v) {
  return v != EXPR_UNSET && v != 0;
}

// Whether the position construct writes a holder. An expression is always written: its value
// now (a random draw, a global not set yet) says nothing about the value it gives when the
// battlefield is loaded. A plain value is written when it is set (for a coordinate: set and not
// 0, which adds nothing).
bool Written(const ExprHolder& h) {
  return h.HasExpr() || h.StoredValue() != EXPR_UNSET;
}
bool CoordWritten(const ExprHolder& h) {
  return h.HasExpr() || SetAndNonZero(h.StoredValue());
}

void AddTo(Coords3D& a, const Coords3D& b) {
  a.X = expr_tree::Add(a.X, b.X);
  a.Y = expr_tree::Add(a.Y, b.Y);
  a.Z = expr_tree::Add(a.Z, b.Z);
}

// One element of a position construct: its code and the holder written after it.
struct PositionElement {
  UByte code = 0;
  const ExprHolder* holder = nullptr;
};

// What the position construct writes of a WorldExpr besides its location: the absolute
// coordinates of the first list, and the relative part (relative coordinates, intercept, range,
// bearing, pitch, in that order).
struct PositionParts {
  bool location = false;
  PositionElement absolute[3];
  int absoluteCount = 0;
  bool hasRelative = false;
  PositionElement relative[7];
  int relativeCount = 0;
};

PositionParts WrittenParts(const WorldExpr& w) {
  PositionParts p;
  p.location = Written(w.location);
  if (const XyzExpr* off = w.Offset()) {
    const PositionElement coords[3] = {{BF_X, &off->X}, {BF_Y, &off->Y}, {BF_Z, &off->Z}};
    for (const PositionElement& e : coords) {
      if (!CoordWritten(*e.holder)) continue;
      if (w.absolute != 0) {
        p.absolute[p.absoluteCount++] = e;
      } else {
        p.relative[p.relativeCount++] = e;
      }
    }
  }
  const RotExpr* rot = w.Rotation();
  if (rot != nullptr) {
    if (rot->use.HasExpr()) p.relative[p.relativeCount++] = {BF_INTERCEPT, &rot->use};
    if (Written(rot->range)) {
      p.relative[p.relativeCount++] = {rot->rangekind == 1 ? BF_PROPORTION : BF_RANGE, &rot->range};
    }
    if (Written(rot->bearing)) p.relative[p.relativeCount++] = {BF_HEADING, &rot->bearing};
    if (Written(rot->pitch)) p.relative[p.relativeCount++] = {BF_PITCH_ALT, &rot->pitch};
  }
  p.hasRelative = rot != nullptr || p.relativeCount > 0;
  return p;
}

// The reader's test, on a level read from these parts, of whether a relative part that starts
// with the code pushes the level down.
bool PushesDown(const PositionParts& level, UByte code) {
  const bool flag = level.absoluteCount > 0;
  bool offset = flag;
  bool rotation = false;
  bool coord[3] = {false, false, false};
  for (int i = 0; i < level.absoluteCount; ++i) coord[level.absolute[i].code - BF_X] = true;
  for (int i = 0; i < level.relativeCount; ++i) {
    const UByte c = level.relative[i].code;
    if (c >= BF_X && c <= BF_Z) {
      offset = true;
      coord[c - BF_X] = true;
    } else {
      rotation = true;
    }
  }
  switch (code) {
    case BF_X:
      return offset && (coord[0] || flag);
    case BF_Y:
      return offset && (coord[1] || flag);
    case BF_Z:
      return flag;
    case BF_INTERCEPT:
    case BF_RANGE:
    case BF_PROPORTION:
      return rotation;
    default:
      return false;
  }
}

void WriteAbsolute(BOStream& out, const PositionParts& parts) {
  for (int i = 0; i < parts.absoluteCount; ++i) {
    out.WriteByte(parts.absolute[i].code);
    parts.absolute[i].holder->WriteTokens(out);
  }
}

void WriteRelative(BOStream& out, const PositionParts& parts) {
  if (!parts.hasRelative) return;
  out.WriteByte(BF_RELATIVE);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(parts.relativeCount));
  for (int i = 0; i < parts.relativeCount; ++i) {
    out.WriteByte(parts.relative[i].code);
    parts.relative[i].holder->WriteTokens(out);
  }
}

// The position of an intercept's end: through its expression, or its plain value as a UID.
ULong EndPosition(const ExprHolder& end, Coords3D& out) {
  if (end.HasExpr()) return end.GetExpr()->EvalPosition(out);
  return UIDExpr::PositionOfUID(end.StoredValue(), end, out);
}

// An intercept's end as the position reader takes it: a UID or a position writes its own code
// (29 or 30); anything else, a plain value or another expression, goes behind the UID code,
// which is where the end's value is taken as a UID.
void WriteEnd(BOStream& out, const ExprHolder& end) {
  const Expr* e = end.GetExpr();
  if (ExprAs<UIDExpr>(e) == nullptr && ExprAs<WorldExpr>(e) == nullptr) out.WriteByte(BF_UID);
  end.WriteTokens(out);
}

}  // namespace

// ---- WorldExpr ----

XyzExpr* WorldExpr::Offset() const {
  return ExprAs<XyzExpr>(offset.GetExpr());
}
RotExpr* WorldExpr::Rotation() const {
  return ExprAs<RotExpr>(rotation.GetExpr());
}
XyzExpr& WorldExpr::MakeOffset() {
  if (Offset() == nullptr) offset.SetExpr(std::make_unique<XyzExpr>());
  return *Offset();
}
RotExpr& WorldExpr::MakeRotation() {
  if (Rotation() == nullptr) rotation.SetExpr(std::make_unique<RotExpr>());
  return *Rotation();
}

int WorldExpr::PresentParams(ExprHolder* out[3]) {
  int n = 0;
  if (location.HasExpr() || location.StoredValue() != EXPR_UNSET) out[n++] = &location;
  if (offset.HasExpr()) out[n++] = &offset;
  if (rotation.HasExpr()) out[n++] = &rotation;
  return n;
}

const char* WorldExpr::Title() const {
  return "COORDS";
}
int WorldExpr::ParamCount() const {
  ExprHolder* present[3];
  return const_cast<WorldExpr*>(this)->PresentParams(present);
}
SLong WorldExpr::EvalValue(SLong) const {
  return location.Value();
}
ULong WorldExpr::EvalPosition(Coords3D& out) const {
  out = Coords3D{};
  Coords3D at;
  if (location.HasExpr()) {
    const ULong code = location.GetExpr()->EvalPosition(at);
    if (code != EXPR_DONE) return code;
  } else if (location.StoredValue() != EXPR_UNSET) {
    const ULong code = UIDExpr::PositionOfUID(location.StoredValue(), location, at);
    if (code != EXPR_DONE) return code;
  }
  const XyzExpr* off = Offset();
  if (absolute != 0 && off != nullptr) {
    // Each set, non-zero coordinate replaces the location's.
    const SLong x = off->X.Value();
    const SLong y = off->Y.Value();
    const SLong z = off->Z.Value();
    if (SetAndNonZero(x)) at.X = x;
    if (SetAndNonZero(y)) at.Y = y;
    if (SetAndNonZero(z)) at.Z = z;
  } else if (offset.HasExpr()) {
    Coords3D delta;
    offset.GetExpr()->EvalPosition(delta);
    AddTo(at, delta);
  }
  if (rotation.HasExpr()) {
    Coords3D delta;
    const ULong code = rotation.GetExpr()->EvalPosition(delta);
    if (code != EXPR_DONE) return code;
    AddTo(at, delta);
  }
  out = at;
  return EXPR_DONE;
}

void WorldExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  PositionParts parts = WrittenParts(*this);
  const WorldExpr* below = ExprAs<WorldExpr>(location.GetExpr());
  if (below != nullptr) {
    // The reader makes a new level only when the first element of a relative part collides with
    // what the level holds: an element that collides with the level below goes first.
    const PositionParts belowParts = WrittenParts(*below);
    PositionElement* rel = parts.relative;
    for (int i = 0; i < parts.relativeCount; ++i) {
      if (PushesDown(belowParts, rel[i].code)) {
        std::rotate(rel, rel + i, rel + i + 1);
        break;
      }
    }
  }

  const int first = (parts.location ? 1 : 0) + parts.absoluteCount + (parts.hasRelative ? 1 : 0);
  out.WriteByte(BF_POSITION);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(first));
  if (parts.location) {
    // A location that is itself a position (a level the reader pushed down) is written as a
    // nested body, which the reader takes in the place of a UID; its own code 30 leads it.
    if (below == nullptr) out.WriteByte(BF_UID);
    location.WriteTokens(out);
  }
  // Over a pushed-down level the relative part comes before the absolute coordinates: the
  // reader makes the new level at the relative part, and the coordinates after it belong to
  // that level instead of replacing those of the level below.
  if (below == nullptr) WriteAbsolute(out, parts);
  WriteRelative(out, parts);
  if (below != nullptr) WriteAbsolute(out, parts);
}

const char* WorldExpr::ParamName(int n) const {
  if (n < 0 || n >= ParamCount()) return "";
  return n == 0 ? "location" : "offset";
}
ExprHolder* WorldExpr::ParamHolder(int n) {
  ExprHolder* present[3];
  const int count = PresentParams(present);
  return n >= 0 && n < count ? present[n] : nullptr;
}
int WorldExpr::ParamKind(int n) const {
  return n == 0 && location.HasExpr() ? 2 : 3;
}
GlobRefExpr* WorldExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&location, &offset, &rotation}, globalIndex);
}
const ULong* WorldExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&location, &offset, &rotation});
}
ExprHolder* WorldExpr::FindUIDHolder(SLong u) {
  if (ExprHolder* hit = location.FindUIDHolder(u, true)) return hit;
  return expr_tree::FindUIDHolder({&offset, &rotation}, u);
}
SLong WorldExpr::FreezeGlobals() {
  return expr_tree::Freeze({&location, &offset, &rotation});
}
std::unique_ptr<Expr> WorldExpr::Clone() const {
  auto e = std::make_unique<WorldExpr>();
  location.CloneInto(e->location);
  offset.CloneInto(e->offset);
  e->absolute = absolute;
  rotation.CloneInto(e->rotation);
  return e;
}
bool WorldExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<WorldExpr>(&other);
  return o != nullptr && absolute == o->absolute &&
         expr_tree::Equal(
             {{&location, &o->location}, {&offset, &o->offset}, {&rotation, &o->rotation}});
}

// ---- XyzExpr ----

const char* XyzExpr::Title() const {
  return "POSITION {X,Y,Z}";
}
int XyzExpr::ParamCount() const {
  return 3;
}
SLong XyzExpr::EvalValue(SLong) const {
  return EXPR_UNSET;
}
ULong XyzExpr::EvalPosition(Coords3D& out) const {
  out.X = X.Value();
  out.Y = Y.Value();
  out.Z = Z.Value();
  return EXPR_DONE;
}
// Written as part of the WorldExpr that holds it.
void XyzExpr::WriteTokens(BOStream&, SLong, SLong, SLong) const {}
const char* XyzExpr::ParamName(int n) const {
  switch (n) {
    case 0:
      return "X (E-W)";
    case 1:
      return "Y (alt)";
    case 2:
      return "Z (N-S)";
    default:
      return nullptr;
  }
}
ExprHolder* XyzExpr::ParamHolder(int n) {
  switch (n) {
    case 0:
      return &X;
    case 1:
      return &Y;
    case 2:
      return &Z;
    default:
      return nullptr;
  }
}
int XyzExpr::ParamKind(int) const {
  return 0;
}
GlobRefExpr* XyzExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&X, &Y, &Z}, globalIndex);
}
const ULong* XyzExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&X, &Y, &Z});
}
ExprHolder* XyzExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder({&X, &Y, &Z}, u);
}
SLong XyzExpr::FreezeGlobals() {
  return expr_tree::Freeze({&X, &Y, &Z});
}
std::unique_ptr<Expr> XyzExpr::Clone() const {
  auto e = std::make_unique<XyzExpr>();
  X.CloneInto(e->X);
  Y.CloneInto(e->Y);
  Z.CloneInto(e->Z);
  return e;
}
bool XyzExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<XyzExpr>(&other);
  return o != nullptr && expr_tree::Equal({{&X, &o->X}, {&Y, &o->Y}, {&Z, &o->Z}});
}

// ---- RotExpr ----

const char* RotExpr::Title() const {
  return "ROTATION {Hdg,Pitch,Range}";
}
int RotExpr::ParamCount() const {
  return use.HasExpr() ? 4 : 3;
}

SLong RotExpr::Range(bool& ok, const SLong* useLength) const {
  ok = true;
  const SLong r = range.Value();
  if (r == EXPR_UNSET) {
    ok = false;
    return r;
  }
  if (rangekind == 0) return r;
  const SLong u = useLength != nullptr ? *useLength : use.Value();
  if (u == EXPR_UNSET) {
    ok = false;
    return u;
  }
  const ULong bits = static_cast<ULong>(r);
  if ((bits & 0x80000000u) != 0 && (bits & 0x40000000u) == 0) {
    // A proportion in 1/65536 in the low 30 bits.
    return MulShift(static_cast<SLong>(bits << 2), u, 18);
  }
  // A percentage.
  return static_cast<SLong>(static_cast<SQuad>(u) * r / 100);
}

SLong RotExpr::EvalValue(SLong) const {
  bool ok;
  return Range(ok);
}

void RotExpr::Turn(Angles useHdg, Angles usePitch, Angles& hdg, Angles& pitchOut) const {
  const SLong b = bearing.Value();
  const SLong p = pitch.Value();
  if (b != EXPR_UNSET) hdg = ANGLES(expr_tree::Add(b, useHdg));
  if (p != EXPR_UNSET) pitchOut = ANGLES(expr_tree::Add(p, usePitch));
}

ULong RotExpr::EvalAngles(Angles& hdg, Angles& pitchOut) const {
  Angles h = ANGLES_0Deg;
  Angles p = ANGLES_0Deg;
  if (use.HasExpr()) {
    const ULong code = use.GetExpr()->EvalAngles(h, p);
    if (code != EXPR_DONE) return code;
  }
  Turn(h, p, hdg, pitchOut);
  return EXPR_DONE;
}

ULong RotExpr::EvalPosition(Coords3D& out) const {
  Angles hdg = ANGLES_0Deg;
  Angles p = ANGLES_0Deg;
  bool ok;
  SLong r;
  if (const IcptExpr* icpt = ExprAs<IcptExpr>(use.GetExpr())) {
    // The intercept is evaluated once for its angles and its length, so that nested intercepts
    // cost time in proportion to their size.
    Coords3D d;
    const ULong code = icpt->EvalPosition(d);
    if (code != EXPR_DONE) return code;
    Angles useHdg, usePitch;
    SLong length;
    Math_Lib.RangeHdgPitch(d.X, d.Y, d.Z, length, useHdg, usePitch);
    Turn(useHdg, usePitch, hdg, p);
    r = Range(ok, &length);
  } else {
    const ULong code = EvalAngles(hdg, p);
    if (code != EXPR_DONE) return code;
    r = Range(ok);
  }
  if (!ok) return EXPR_CANNOT;
  SWord sin, cos;
  Math_Lib.SinCosQ15(p, sin, cos);
  const SLong horizontal = MulShift(r, cos, 15);
  out.Y = MulShift(r, sin, 15);
  Math_Lib.SinCosQ15(hdg, sin, cos);
  out.X = MulShift(horizontal, sin, 15);
  out.Z = MulShift(horizontal, cos, 15);
  return EXPR_DONE;
}

// Written as part of the WorldExpr that holds it.
void RotExpr::WriteTokens(BOStream&, SLong, SLong, SLong) const {}

const char* RotExpr::ParamName(int n) const {
  if (!use.HasExpr()) {
    switch (n) {
      case 0:
        return "range";
      case 1:
        return "bearing";
      case 2:
        return "pitch";
      default:
        return "";
    }
  }
  switch (n) {
    case 0:
      return "use";
    case 1:
      if (range.IsEmpty()) return "ignore range";
      return rangekind == 1 ? "per1000 of range" : "range M";
    case 2:
      return bearing.IsEmpty() ? "ignore bearing" : "add to bearing";
    case 3:
      return pitch.IsEmpty() ? "ignore pitch" : "add to pitch";
    default:
      return "";
  }
}
ExprHolder* RotExpr::ParamHolder(int n) {
  ExprHolder* withUse[] = {&use, &range, &bearing, &pitch};
  const int first = use.HasExpr() ? 0 : 1;
  const int i = n + first;
  return n >= 0 && i < 4 ? withUse[i] : nullptr;
}
int RotExpr::ParamKind(int n) const {
  const int i = use.HasExpr() ? n : n + 1;
  switch (i) {
    case 0:
      return 2;
    case 1:
    case 2:
      return 5;
    case 3:
      return rangekind == 1 ? 4 : 0;
    default:
      return 6;
  }
}
GlobRefExpr* RotExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&use, &range, &bearing, &pitch}, globalIndex);
}
const ULong* RotExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&use, &range, &bearing, &pitch});
}
ExprHolder* RotExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder({&use, &range, &bearing, &pitch}, u);
}
SLong RotExpr::FreezeGlobals() {
  return expr_tree::Freeze({&use, &range, &bearing, &pitch});
}
bool RotExpr::CanInsertParam(int n) const {
  return n == 0 && !use.HasExpr();
}
bool RotExpr::CanDeleteParam(int n) const {
  return n == 0 && use.HasExpr();
}
bool RotExpr::InsertParam(int n, ExprHolder&& holder) {
  if (!CanInsertParam(n)) {
    holder.Release();
    return false;
  }
  use.TakeFrom(holder);
  return true;
}
bool RotExpr::DeleteParam(int n) {
  if (!CanDeleteParam(n)) return false;
  use.SetValue(EXPR_UNSET);
  return true;
}
std::unique_ptr<Expr> RotExpr::Clone() const {
  auto e = std::make_unique<RotExpr>();
  use.CloneInto(e->use);
  range.CloneInto(e->range);
  e->rangekind = rangekind;
  bearing.CloneInto(e->bearing);
  pitch.CloneInto(e->pitch);
  return e;
}
bool RotExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<RotExpr>(&other);
  return o != nullptr && rangekind == o->rangekind &&
         expr_tree::Equal(
             {{&use, &o->use}, {&range, &o->range}, {&bearing, &o->bearing}, {&pitch, &o->pitch}});
}

// ---- IcptExpr ----

const char* IcptExpr::Title() const {
  return "INTERCEPT {A - B}";
}
int IcptExpr::ParamCount() const {
  return 2;
}
ULong IcptExpr::EvalPosition(Coords3D& out) const {
  Coords3D a;
  Coords3D b;
  ULong code = EndPosition(from, a);
  if (code != EXPR_DONE) return code;
  code = EndPosition(to, b);
  if (code != EXPR_DONE) return code;
  out.X = expr_tree::Sub(b.X, a.X);
  out.Y = expr_tree::Sub(b.Y, a.Y);
  out.Z = expr_tree::Sub(b.Z, a.Z);
  return EXPR_DONE;
}
ULong IcptExpr::EvalAngles(Angles& hdg, Angles& pitch) const {
  Coords3D d;
  const ULong code = EvalPosition(d);
  if (code != EXPR_DONE) return code;
  SLong range;
  Math_Lib.RangeHdgPitch(d.X, d.Y, d.Z, range, hdg, pitch);
  return EXPR_DONE;
}
SLong IcptExpr::EvalValue(SLong) const {
  Coords3D d;
  if (EvalPosition(d) != EXPR_DONE) return EXPR_UNSET;
  SLong range;
  Angles hdg, pitch;
  Math_Lib.RangeHdgPitch(d.X, d.Y, d.Z, range, hdg, pitch);
  return range;
}
void IcptExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  WriteEnd(out, from);
  WriteEnd(out, to);
}
const char* IcptExpr::ParamName(int n) const {
  switch (n) {
    case 0:
      return "from";
    case 1:
      return "to";
    default:
      return "";
  }
}
ExprHolder* IcptExpr::ParamHolder(int n) {
  return n == 0 ? &from : &to;
}
int IcptExpr::ParamKind(int) const {
  return 0;
}
GlobRefExpr* IcptExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&from, &to}, globalIndex);
}
const ULong* IcptExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&from, &to});
}
ExprHolder* IcptExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder({&from, &to}, u);
}
SLong IcptExpr::FreezeGlobals() {
  return expr_tree::Freeze({&from, &to});
}
std::unique_ptr<Expr> IcptExpr::Clone() const {
  auto e = std::make_unique<IcptExpr>();
  from.CloneInto(e->from);
  to.CloneInto(e->to);
  return e;
}
bool IcptExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<IcptExpr>(&other);
  return o != nullptr && expr_tree::Equal({{&from, &o->from}, {&to, &o->to}});
}
