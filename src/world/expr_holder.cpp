/*
 * Answers evaluation, writing and search queries from an owned expression when there is one, else
 * from the stored number or a fixed fallback. Expression nodes keep their operands in such
 * holders, so a query walks down the tree by alternating between holder and node. Freezing works
 * bottom up: a node freezes its own holders, and its result tells the holder above whether to
 * replace it by a number. The Expr defaults serve node classes without a position, angles, globals
 * or editable parameters.
 */
#include "world/bf_stream.h"
#include "world/expr.h"

namespace {
const ULong g_noGlobalIndex = 0xFFFFFFFFu;
}  // namespace

namespace expr_cells {
const ULong* NoGlobalIndex() {
  // Callers compare this address, not the number behind it, so each "no global" answer must be
  // this same pointer.
  return &g_noGlobalIndex;
}
}  // namespace expr_cells

// ---- ExprHolder ----

ExprHolder::ExprHolder(std::unique_ptr<Expr> expr) : expr_(std::move(expr)) {}

ExprHolder::ExprHolder(ExprHolder&& other) noexcept
    : value_(other.value_), expr_(std::move(other.expr_)) {}

ExprHolder& ExprHolder::operator=(ExprHolder&& other) noexcept {
  TakeFrom(other);
  return *this;
}

ExprHolder::~ExprHolder() = default;

void ExprHolder::SetValue(SLong v) {
  expr_.reset();
  value_ = v;
}

void ExprHolder::SetExpr(std::unique_ptr<Expr> e) {
  expr_ = std::move(e);
  // Clears any older number, so a later Release leaves the holder unset.
  value_ = EXPR_UNSET;
}

void ExprHolder::Release() {
  expr_.reset();
}

void ExprHolder::TakeFrom(ExprHolder& other) {
  if (&other == this) return;
  value_ = other.value_;
  expr_ = std::move(other.expr_);
}

void ExprHolder::CloneInto(ExprHolder& out) const {
  if (&out == this) return;
  out.value_ = value_;
  out.expr_ = expr_ ? expr_->Clone() : nullptr;
}

ExprHolder ExprHolder::Clone() const {
  ExprHolder out;
  CloneInto(out);
  return out;
}

bool ExprHolder::Equals(const ExprHolder& other) const {
  if (expr_ && other.expr_) return expr_->kind == other.expr_->kind && expr_->Equals(*other.expr_);
  // The pointers are equal here only when both are null, so a number never equals an expression
  // that would evaluate to it.
  return expr_ == other.expr_ && value_ == other.value_;
}

bool ExprHolder::Freeze() {
  if (!expr_) return false;
  const SLong v = expr_->FreezeGlobals();
  // Nodes that only freeze their operands return EXPR_UNSET and stay; a global that holds
  // EXPR_UNSET stays a reference too.
  if (v == EXPR_UNSET) return false;
  expr_.reset();
  value_ = v;
  return true;
}

void ExprHolder::WriteTokens(BOStream& out) const {
  if (expr_) {
    expr_->WriteTokens(out, 0, 0, -1);
  } else {
    out.WriteInt(value_);
  }
}

SLong ExprHolder::Value() const {
  return expr_ ? expr_->EvalValue(0) : value_;
}

ULong ExprHolder::EvalPosition(Coords3D& out) const {
  return expr_ ? expr_->EvalPosition(out) : EXPR_CANNOT;
}

ULong ExprHolder::EvalAngles(Angles& hdg, Angles& pitch) const {
  return expr_ ? expr_->EvalAngles(hdg, pitch) : EXPR_CANNOT;
}

int ExprHolder::ParamCount() const {
  return expr_ ? expr_->ParamCount() : 0;
}

GlobRefExpr* ExprHolder::FindGlobalRef(ULong index) const {
  return expr_ ? expr_->FindGlobalRef(index) : nullptr;
}

const ULong* ExprHolder::FirstGlobalIndex() const {
  return expr_ ? expr_->FirstGlobalIndex() : expr_cells::NoGlobalIndex();
}

ExprHolder* ExprHolder::FindUIDHolder(SLong uid, bool uidPlace) {
  if (expr_) return expr_->FindUIDHolder(uid);
  // A bare number counts as a UID only where the caller says so; elsewhere an equal number is a
  // coincidence.
  return uidPlace && value_ == uid ? this : nullptr;
}

ULong EvalPointExpr(const ExprHolder& holder, Coords3D& out) {
  return holder.EvalPosition(out);
}

const ULong* ExprOrDefault(const ExprHolder& holder) {
  return holder.FirstGlobalIndex();
}

ULong PendingGlobalCode(const ExprHolder& holder) {
  // Global 5 gives 0x80000005. Without a global the unsigned sum wraps: 0xFFFFFFFF + 0x80000000 is
  // 0x7FFFFFFF.
  return *ExprOrDefault(holder) + 0x80000000u;
}

// ---- Expr defaults ----

ULong Expr::EvalPosition(Coords3D&) const {
  return EXPR_CANNOT;
}

ULong Expr::EvalAngles(Angles&, Angles&) const {
  return EXPR_CANNOT;
}

void Expr::Spare(BOStream&, SLong, SLong, SLong) const {}

GlobRefExpr* Expr::FindGlobalRef(ULong) {
  return nullptr;
}

const ULong* Expr::FirstGlobalIndex() const {
  return expr_cells::NoGlobalIndex();
}

ExprHolder* Expr::FindUIDHolder(SLong) {
  return nullptr;
}

bool Expr::InsertParam(int, ExprHolder&& holder) {
  // Refusing still frees the holder's expression, as the list classes do when they refuse.
  holder.Release();
  return false;
}

bool Expr::DeleteParam(int) {
  return false;
}

bool Expr::CanInsertParam(int) const {
  return false;
}

bool Expr::CanDeleteParam(int) const {
  return false;
}
