// The value expressions: global references, UIDs, random draws, selections and the two lists.

#include "core/math_lib.h"
#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

SLong OrDefault(SLong v, SLong fallback) {
  return v == EXPR_UNSET ? fallback : v;
}

// Parameter kind of base, step size and steps, shared by RND and SELECT.
int StepParamKind(int n, const ExprHolder& base, SLong mode) {
  switch (n) {
    case 0:
      return base.StoredValue() != 0 ? 1 : 0;
    case 1:
      // Mode decides which of step size and steps reports kind 1: step size when it is 0, steps
      // otherwise, never both.
      return mode == 0 ? 1 : 0;
    case 2:
      return mode != 0 ? 1 : 0;
    default:
      return 6;
  }
}

// A 32-bit kind mask bit; entries past bit 31 read the mask again from bit 0.
int MaskBit(ULong mask, int bit) {
  // Masking keeps the shift below 32, since a wider shift of a 32-bit value is undefined; entry 33
  // reads bit 1.
  return static_cast<int>((mask >> (bit & 31)) & 1u);
}

// A holder's value for a formation context: its expression is asked with the context.
SLong ValueInContext(const ExprHolder& h, SLong context) {
  // Value() would evaluate with context 0 and lose the formation position, so the expression is
  // called directly.
  return h.HasExpr() ? h.GetExpr()->EvalValue(context) : h.StoredValue();
}

}  // namespace

// ---- GlobRefExpr ----

const char* GlobRefExpr::Title() const {
  return "GLOBAL REFERENCE";
}
int GlobRefExpr::ParamCount() const {
  return 0;
}
SLong GlobRefExpr::EvalValue(SLong) const {
  return GlobalVarValue(index);
}
ULong GlobRefExpr::EvalPosition(Coords3D& out) const {
  const SLong v = GlobalVarValue(index);
  // The range is tested before the cast, which could otherwise turn an unfit number into the id of
  // some other item.
  if (v < 1 || v > static_cast<SLong>(UID_NULL)) return EXPR_CANNOT;
  const item* it = ItemFromUID(static_cast<UniqueID>(v));
  // Hands back the UID itself, so the caller can tell a missing item from EXPR_CANNOT, a number
  // that cannot be a UID.
  if (it == nullptr) return static_cast<ULong>(v);
  out = it->World;
  return EXPR_DONE;
}
void GlobRefExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  out.WriteByte(BF_GLOBREF);
  out.WriteInt(static_cast<SLong>(index));
}
const char* GlobRefExpr::ParamName(int) const {
  return "";
}
ExprHolder* GlobRefExpr::ParamHolder(int) {
  return nullptr;
}
int GlobRefExpr::ParamKind(int) const {
  return 6;
}
GlobRefExpr* GlobRefExpr::FindGlobalRef(ULong globalIndex) {
  return index == globalIndex ? this : nullptr;
}
const ULong* GlobRefExpr::FirstGlobalIndex() const {
  // Points into this node, so the result is good only while the node lives. Being its own address,
  // it differs from the no-global pointer whatever the index is.
  return &index;
}
SLong GlobRefExpr::FreezeGlobals() {
  // Any value but EXPR_UNSET makes ExprHolder::Freeze delete this node and keep the number in its
  // place.
  return GlobalVarValue(index);
}
std::unique_ptr<Expr> GlobRefExpr::Clone() const {
  return std::make_unique<GlobRefExpr>(index);
}
bool GlobRefExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<GlobRefExpr>(&other);
  return o != nullptr && o->index == index;
}

// ---- UIDExpr ----

ULong UIDExpr::PositionOfUID(SLong u, const ExprHolder& holder, Coords3D& out) {
  // An unset UID is reported by the global it waits for: an unset global 5 gives 0x80000005. Other
  // negative numbers go back as they are.
  if (u < 0) return u == EXPR_UNSET ? PendingGlobalCode(holder) : static_cast<ULong>(u);
  if (u >= UID_TABLE_SIZE) return static_cast<ULong>(u);
  const item* it = ItemFromUID(static_cast<UniqueID>(u));
  // Bit 30 of Y marks a position that is not known yet.
  if (it == nullptr || (it->World.Y & 0x40000000) != 0) return static_cast<ULong>(u);
  // The sum is built in a copy, so the item's World does not change and out is written only when
  // EXPR_DONE is returned.
  Coords3D at = it->World;
  if (it->Status.size == WAYPOINTSIZE && it->sectorlink != item::NeverInSector()) {
    // A waypoint of the world lies at an offset from its target.
    const item* target = static_cast<const WayPoint*>(it)->target;
    // The offset means nothing until the target is known, so the waypoint counts as unresolved and
    // its UID is returned.
    if (target == WayPoint::PendingTarget()) return static_cast<ULong>(u);
    // Without a target the waypoint's own World is already the position. With one, an offset of
    // 100 in X from a target at 5000 gives 5100.
    if (target != nullptr) {
      at.X = expr_tree::Add(at.X, target->World.X);
      at.Y = expr_tree::Add(at.Y, target->World.Y);
      at.Z = expr_tree::Add(at.Z, target->World.Z);
    }
  }
  out = at;
  return EXPR_DONE;
}

ULong UIDExpr::AnglesOfUID(SLong u, Angles& hdg, Angles& pitch) {
  // Unlike PositionOfUID, this returns an unset UID as the plain number, with no code for the
  // global behind it.
  if (u < 0 || u >= UID_TABLE_SIZE) return static_cast<ULong>(u);
  const item* it = ItemFromUID(static_cast<UniqueID>(u));
  // Battlefield information records (never in a sector) carry no pitch.
  if (it == nullptr || it->Status.size < HPSIZE || it->sectorlink == item::NeverInSector()) {
    return static_cast<ULong>(u);
  }
  // Valid only after the size test above, which turns away items too small to hold a heading and
  // pitch.
  const auto* oriented = static_cast<const HeadingPitchItem*>(it);
  hdg = oriented->hdg;
  pitch = oriented->pitch;
  return EXPR_DONE;
}

const char* UIDExpr::Title() const {
  return "UID";
}
int UIDExpr::ParamCount() const {
  return 1;
}
SLong UIDExpr::EvalValue(SLong) const {
  return uid.Value();
}
ULong UIDExpr::EvalPosition(Coords3D& out) const {
  // The holder goes along with its value because an unset value alone cannot say which global it
  // came from.
  return PositionOfUID(uid.Value(), uid, out);
}
ULong UIDExpr::EvalAngles(Angles& hdg, Angles& pitch) const {
  return AnglesOfUID(uid.Value(), hdg, pitch);
}
void UIDExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  out.WriteByte(BF_UID);
  uid.WriteTokens(out);
}
const char* UIDExpr::ParamName(int) const {
  return "";
}
ExprHolder* UIDExpr::ParamHolder(int) {
  return &uid;
}
int UIDExpr::ParamKind(int) const {
  return 2;
}
GlobRefExpr* UIDExpr::FindGlobalRef(ULong globalIndex) {
  return uid.FindGlobalRef(globalIndex);
}
const ULong* UIDExpr::FirstGlobalIndex() const {
  return uid.FirstGlobalIndex();
}
ExprHolder* UIDExpr::FindUIDHolder(SLong u) {
  // True marks this as a UID place, so a bare number equal to u matches. The operands of RND,
  // SELECT and the lists pass false.
  return uid.FindUIDHolder(u, true);
}
SLong UIDExpr::FreezeGlobals() {
  uid.Freeze();
  // The node stays even when its operand became a number, because the node is what makes that
  // number a UID.
  return EXPR_UNSET;
}
std::unique_ptr<Expr> UIDExpr::Clone() const {
  return std::make_unique<UIDExpr>(uid.Clone());
}
bool UIDExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<UIDExpr>(&other);
  return o != nullptr && uid.Equals(o->uid);
}

// ---- RndExpr ----

const char* RndExpr::Title() const {
  return "RANDOM {Base + stepsize * RND(steps)}";
}
int RndExpr::ParamCount() const {
  return 3;
}
SLong RndExpr::EvalValue(SLong) const {
  // All three are read before the one draw.
  const SLong b = OrDefault(base.Value(), 0);
  const SLong s = OrDefault(stepsize.Value(), 1);
  const SLong n = OrDefault(steps.Value(), 1);
  // With base 100, step size 10 and a scaled draw of 3 the result is 130. Each evaluation draws
  // again, so a caller that needs one stable number must keep it.
  return expr_tree::Add(b, expr_tree::Mul(s, MulShift(Rnd(), n, 16)));
}
void RndExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  // The reader's three-operand form: base, number of steps, step size.
  out.WriteByte(BF_RND);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(3);
  base.WriteTokens(out);
  // Token order differs from slot order, where step size is 1 and steps is 2. Swapping these two
  // writes would trade the operands for the reader.
  steps.WriteTokens(out);
  stepsize.WriteTokens(out);
}
const char* RndExpr::ParamName(int n) const {
  switch (n) {
    case 0:
      return "base val";
    case 1:
      return "step size";
    case 2:
      return "rnd(steps)";
    default:
      return "";
  }
}
// Slot numbers here must agree with ParamName and ParamKind, which answer for the same n.
ExprHolder* RndExpr::ParamHolder(int n) {
  switch (n) {
    case 0:
      return &base;
    case 1:
      return &stepsize;
    case 2:
      return &steps;
    default:
      return nullptr;
  }
}
int RndExpr::ParamKind(int n) const {
  return StepParamKind(n, base, mode);
}
GlobRefExpr* RndExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&base, &stepsize, &steps}, globalIndex);
}
const ULong* RndExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&base, &stepsize, &steps});
}
ExprHolder* RndExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder({&base, &stepsize, &steps}, u);
}
SLong RndExpr::FreezeGlobals() {
  return expr_tree::Freeze({&base, &stepsize, &steps});
}
std::unique_ptr<Expr> RndExpr::Clone() const {
  auto e = std::make_unique<RndExpr>();
  base.CloneInto(e->base);
  stepsize.CloneInto(e->stepsize);
  steps.CloneInto(e->steps);
  // Equals compares mode, so a copy made without it could differ from its source.
  e->mode = mode;
  return e;
}
bool RndExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<RndExpr>(&other);
  return o != nullptr && mode == o->mode &&
         expr_tree::Equal({{&base, &o->base}, {&stepsize, &o->stepsize}, {&steps, &o->steps}});
}

// ---- SelExpr ----

const char* SelExpr::Title() const {
  return "SELECT {Base + (stepsize * steps) / div }";
}
int SelExpr::ParamCount() const {
  return 4;
}
SLong SelExpr::EvalValue(SLong) const {
  const SLong b = OrDefault(base.Value(), 0);
  SLong s = stepsize.Value();
  SLong n = steps.Value();
  SLong d = divisor.Value();
  if (s == EXPR_UNSET) {
    // With neither operand set the step size becomes 0, so the product is 0 whatever number
    // EXPR_UNSET is, and only base remains. Steps of 5 alone count as 5 * 1, a step size of 6
    // alone as 1 * 6.
    s = n != EXPR_UNSET ? 1 : 0;
  } else if (n == EXPR_UNSET) {
    n = 1;
  }
  // A zero divisor would trap in the division below, so it counts as 1, like an unset one.
  if (d == EXPR_UNSET || d == 0) d = 1;
  const SLong product = expr_tree::Mul(n, s);
  // The one quotient that overflows wraps, as 32-bit arithmetic does, instead of trapping.
  const SLong quotient = d == -1 ? expr_tree::Sub(0, product) : product / d;
  // Base 10, step size 3, steps 4 and divisor 5 give 12 / 5 = 2, cut toward zero, and so 12.
  return expr_tree::Add(b, quotient);
}
void SelExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  // The reader's four-operand form: base, number of steps, step size, divisor.
  out.WriteByte(BF_SELECT);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(4);
  base.WriteTokens(out);
  steps.WriteTokens(out);
  stepsize.WriteTokens(out);
  divisor.WriteTokens(out);
}
const char* SelExpr::ParamName(int n) const {
  switch (n) {
    case 0:
      return "base val";
    case 1:
      return "step size";
    case 2:
      return "num steps";
    case 3:
      return "div fact";
    default:
      return "";
  }
}
ExprHolder* SelExpr::ParamHolder(int n) {
  switch (n) {
    case 0:
      return &base;
    case 1:
      return &stepsize;
    case 2:
      return &steps;
    case 3:
      return &divisor;
    default:
      return nullptr;
  }
}
int SelExpr::ParamKind(int n) const {
  // The divisor is slot 3, for which StepParamKind would answer 6.
  return n == 3 ? 0 : StepParamKind(n, base, mode);
}
GlobRefExpr* SelExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef({&base, &stepsize, &steps, &divisor}, globalIndex);
}
const ULong* SelExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex({&base, &stepsize, &steps, &divisor});
}
ExprHolder* SelExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder({&base, &stepsize, &steps, &divisor}, u);
}
SLong SelExpr::FreezeGlobals() {
  return expr_tree::Freeze({&base, &stepsize, &steps, &divisor});
}
std::unique_ptr<Expr> SelExpr::Clone() const {
  auto e = std::make_unique<SelExpr>();
  base.CloneInto(e->base);
  stepsize.CloneInto(e->stepsize);
  steps.CloneInto(e->steps);
  divisor.CloneInto(e->divisor);
  e->mode = mode;
  return e;
}
bool SelExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<SelExpr>(&other);
  return o != nullptr && mode == o->mode &&
         expr_tree::Equal({{&base, &o->base},
                           {&stepsize, &o->stepsize},
                           {&steps, &o->steps},
                           {&divisor, &o->divisor}});
}

// ---- ListExpr ----

const char* ListExpr::Title() const {
  return "LIST {Index, Entries...}";
}
int ListExpr::ParamCount() const {
  // Slot 0 is the index, so entry i sits in slot i + 1; the methods that take a slot number shift
  // by one.
  return Count() + 1;
}
SLong ListExpr::EvalValue(SLong) const {
  const SLong i = index.Value();
  // The index counts entries from 0: with three entries 0 to 2 choose one, and 3 gives EXPR_UNSET.
  if (i < 0 || i >= Count()) return EXPR_UNSET;
  return entries[static_cast<size_t>(i)].Value();
}
void ListExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  out.WriteByte(BF_LIST);
  out.WriteByte(BF_LIST_PREFIX);
  // The index is an operand too, so three entries write 4. The count goes out as one byte, which
  // bounds how far LIST_MAX_ENTRIES can be raised.
  out.WriteByte(static_cast<UByte>(Count() + 1));
  index.WriteTokens(out);
  for (const ExprHolder& e : entries) e.WriteTokens(out);
}
const char* ListExpr::ParamName(int n) const {
  if (n == 0) return "index";
  return n > 0 && n <= Count() ? "option" : "";
}
ExprHolder* ListExpr::ParamHolder(int n) {
  if (n == 0) return &index;
  // The pointer leads into the vector, so do not keep it across an insert or delete.
  return n > 0 && n <= Count() ? &entries[static_cast<size_t>(n - 1)] : nullptr;
}
int ListExpr::ParamKind(int n) const {
  return n > 0 && n <= Count() ? MaskBit(kindmask, n - 1) : 0;
}
GlobRefExpr* ListExpr::FindGlobalRef(ULong globalIndex) {
  if (GlobRefExpr* hit = index.FindGlobalRef(globalIndex)) return hit;
  return expr_tree::FindGlobalRef(entries, globalIndex);
}
const ULong* ListExpr::FirstGlobalIndex() const {
  // The index is asked before the entries, which keeps the first hit in slot order.
  const ULong* hit = index.FirstGlobalIndex();
  return hit != expr_cells::NoGlobalIndex() ? hit : expr_tree::FirstGlobalIndex(entries);
}
ExprHolder* ListExpr::FindUIDHolder(SLong u) {
  if (ExprHolder* hit = index.FindUIDHolder(u, false)) return hit;
  return expr_tree::FindUIDHolder(entries, u);
}
SLong ListExpr::FreezeGlobals() {
  index.Freeze();
  expr_tree::Freeze(entries);
  return EXPR_UNSET;
}
bool ListExpr::CanInsertParam(int n) const {
  // Slot 0 is refused, so nothing can displace the index; slot Count() + 1 is allowed and appends.
  return Count() < LIST_MAX_ENTRIES && n >= 1 && n <= Count() + 1;
}
bool ListExpr::CanDeleteParam(int n) const {
  return n >= 1 && n <= Count();
}
bool ListExpr::InsertParam(int n, ExprHolder&& holder) {
  if (!CanInsertParam(n)) {
    // A refused holder still loses its expression, so the caller cannot retry with it after false.
    holder.Release();
    return false;
  }
  // Slot 2 becomes offset 1, which puts the new entry before the second one.
  entries.insert(entries.begin() + (n - 1), std::move(holder));
  return true;
}
bool ListExpr::DeleteParam(int n) {
  if (!CanDeleteParam(n)) return false;
  entries.erase(entries.begin() + (n - 1));
  return true;
}
bool ListExpr::Append(ExprHolder&& holder) {
  // Going through InsertParam applies the entry limit; on a full list the holder's expression is
  // dropped.
  return InsertParam(Count() + 1, std::move(holder));
}
std::unique_ptr<Expr> ListExpr::Clone() const {
  auto e = std::make_unique<ListExpr>();
  index.CloneInto(e->index);
  e->entries = expr_tree::Clone(entries);
  e->kindmask = kindmask;
  return e;
}
bool ListExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<ListExpr>(&other);
  return o != nullptr && kindmask == o->kindmask && index.Equals(o->index) &&
         expr_tree::Equal(entries, o->entries);
}

// ---- ListFormExpr ----

const char* ListFormExpr::Title() const {
  return "LIST {<FormPos>, Entries...}";
}
int ListFormExpr::ParamCount() const {
  return Count();
}
SLong ListFormExpr::EvalValue(SLong context) const {
  // Has to precede the clamp below, where Count() - 1 would be -1 for an empty list.
  if (entries.empty()) return EXPR_UNSET;
  // The low four bits choose the entry, and positions past the end share the last one. Context
  // 0x12 asks for entry 2 and hands 1 to a nested list; with only two entries it takes entry 1.
  const int p = context & 15;
  const ExprHolder& entry = entries[static_cast<size_t>(p < Count() ? p : Count() - 1)];
  // A list nested in the entry chooses by the member within the element.
  return ValueInContext(entry, context >> 4);
}
void ListFormExpr::WriteTokens(BOStream& out, SLong, SLong, SLong) const {
  out.WriteByte(BF_LIST);
  out.WriteByte(BF_LIST_PREFIX);
  // There is no index operand, so the count is that of the entries alone, unlike in ListExpr.
  out.WriteByte(static_cast<UByte>(Count()));
  for (const ExprHolder& e : entries) e.WriteTokens(out);
}
const char* ListFormExpr::ParamName(int n) const {
  return n >= 0 && n < Count() ? "option" : "";
}
ExprHolder* ListFormExpr::ParamHolder(int n) {
  return n >= 0 && n < Count() ? &entries[static_cast<size_t>(n)] : nullptr;
}
int ListFormExpr::ParamKind(int n) const {
  // Slots outside the list answer 6 here, while ListExpr answers 0 for them.
  return n >= 0 && n < Count() ? MaskBit(kindmask, n) : 6;
}
GlobRefExpr* ListFormExpr::FindGlobalRef(ULong globalIndex) {
  return expr_tree::FindGlobalRef(entries, globalIndex);
}
const ULong* ListFormExpr::FirstGlobalIndex() const {
  return expr_tree::FirstGlobalIndex(entries);
}
ExprHolder* ListFormExpr::FindUIDHolder(SLong u) {
  return expr_tree::FindUIDHolder(entries, u);
}
SLong ListFormExpr::FreezeGlobals() {
  expr_tree::Freeze(entries);
  return EXPR_UNSET;
}
bool ListFormExpr::CanInsertParam(int n) const {
  // Slots are the entry positions themselves: 0 inserts at the front and Count() appends.
  return Count() < LISTFORM_MAX_ENTRIES && n >= 0 && n <= Count();
}
bool ListFormExpr::CanDeleteParam(int n) const {
  return n >= 0 && n < Count();
}
bool ListFormExpr::InsertParam(int n, ExprHolder&& holder) {
  if (!CanInsertParam(n)) {
    // As in ListExpr, the expression is freed even though nothing was inserted.
    holder.Release();
    return false;
  }
  entries.insert(entries.begin() + n, std::move(holder));
  return true;
}
bool ListFormExpr::DeleteParam(int n) {
  if (!CanDeleteParam(n)) return false;
  // Later entries move down by one, so the formation positions from n on get a different entry.
  entries.erase(entries.begin() + n);
  return true;
}
bool ListFormExpr::Append(ExprHolder&& holder) {
  return InsertParam(Count(), std::move(holder));
}
std::unique_ptr<Expr> ListFormExpr::Clone() const {
  auto e = std::make_unique<ListFormExpr>();
  e->entries = expr_tree::Clone(entries);
  e->kindmask = kindmask;
  return e;
}
bool ListFormExpr::Equals(const Expr& other) const {
  const auto* o = ExprAs<ListFormExpr>(&other);
  // The order of entries counts, since the position in the list decides which member gets which
  // value.
  return o != nullptr && kindmask == o->kindmask && expr_tree::Equal(entries, o->entries);
}
