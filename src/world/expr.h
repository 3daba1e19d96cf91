#pragma once
// Expression holders. Every value a battlefield gives (a position, a heading, a count, a time, a
// UID) is held in an ExprHolder: a plain 32-bit value, or an expression object that computes the
// value, the position or the angles when the thing described is made. The ten expression classes
// are declared in expr_classes.h.
//
// A holder owns its expression. Holders are moved, never shared: moving (TakeFrom) leaves the
// source with its value and no expression.
//
// Evaluations of positions and angles return 0 when done (EXPR_DONE), 0x3FFF when they cannot
// (EXPR_CANNOT), or the key of what they wait for: the UID of an item not loaded yet, or for an
// unset UID the index of the first global variable it references plus 0x80000000.

#include <memory>

#include "core/angles.h"
#include "core/types.h"
#include "world/item.h"

class BOStream;
class Expr;
class GlobRefExpr;

// The value that means "not set".
constexpr SLong EXPR_UNSET = static_cast<SLong>(0x80000000u);
// Results of position and angle evaluations.
constexpr ULong EXPR_DONE = 0;
constexpr ULong EXPR_CANNOT = 0x3FFF;

// The class of an expression (the kind word).
enum ExprKind : SLong {
  EXPR_GLOBREF = 1,
  EXPR_UID = 2,
  EXPR_RND = 3,
  EXPR_SEL = 4,
  EXPR_LIST = 5,
  EXPR_LISTFORM = 6,
  EXPR_WORLD = 7,
  EXPR_XYZ = 8,
  EXPR_ROT = 9,
  EXPR_ICPT = 10,
};

class ExprHolder {
 public:
  ExprHolder() = default;
  explicit ExprHolder(SLong value) : value_(value) {}
  // Holds the expression, value unset.
  explicit ExprHolder(std::unique_ptr<Expr> expr);
  // Takes other's value and expression (TakeFrom).
  ExprHolder(ExprHolder&& other) noexcept;
  ExprHolder& operator=(ExprHolder&& other) noexcept;
  ExprHolder(const ExprHolder&) = delete;
  ExprHolder& operator=(const ExprHolder&) = delete;
  ~ExprHolder();

  // Releases the expression and stores v.
  void SetValue(SLong v);
  // Releases the old expression and takes e; the value becomes unset.
  void SetExpr(std::unique_ptr<Expr> e);
  // Deletes the expression; the value stays.
  void Release();
  // Releases the own expression and takes other's value and expression; other keeps its value
  // and has no expression.
  void TakeFrom(ExprHolder& other);
  // out gets the value and a deep copy of the expression (or none).
  void CloneInto(ExprHolder& out) const;
  ExprHolder Clone() const;
  // Both with expressions: same kind and Expr::Equals. Otherwise: both without one and the
  // same value.
  bool Equals(const ExprHolder& other) const;
  // Replaces every global reference of the expression by the global's value now; when the whole
  // expression gives a value it is deleted and that value stored. Returns whether it was.
  bool Freeze();
  // The expression's tokens, or a plain value as the constant form (code 8 and 32 bits).
  void WriteTokens(BOStream& out) const;

  // The expression's value (context 0), else the stored value.
  SLong Value() const;
  // The stored value word, whatever the expression.
  SLong StoredValue() const { return value_; }
  Expr* GetExpr() const { return expr_.get(); }
  bool HasExpr() const { return expr_ != nullptr; }
  // Neither an expression nor a value.
  bool IsEmpty() const { return expr_ == nullptr && value_ == EXPR_UNSET; }
  // An expression, or a stored value other than 0 (tested while reading, without evaluating).
  bool IsNonZero() const { return expr_ != nullptr || value_ != 0; }

  // The expression's position; EXPR_CANNOT without one.
  ULong EvalPosition(Coords3D& out) const;
  // The expression's angles; EXPR_CANNOT without one.
  ULong EvalAngles(Angles& hdg, Angles& pitch) const;
  int ParamCount() const;
  GlobRefExpr* FindGlobalRef(ULong index) const;
  // The address of the first global index of the expression, or the shared cell holding -1.
  const ULong* FirstGlobalIndex() const;
  // The holder of the tree that holds uid as a constant in a UID place; without an expression
  // this holder itself when it is in such a place and holds uid.
  ExprHolder* FindUIDHolder(SLong uid, bool uidPlace);

  // Builders used by the campaign for positions; each releases what the holder held and leaves
  // the value unset.
  // A WorldExpr on the item uid with a zero offset.
  void MakeUIDPosition(SLong uid);
  // A WorldExpr on the item named by global g, at absolute height y, with a zero rotation.
  void MakeGlobRefPosition(ULong g, SLong y);
  // A WorldExpr with no location and an offset of height y.
  void MakeXyzPosition(SLong y);
  // A WorldExpr on the item of global g1 turned along the line from it to the item of global g2,
  // with a range of the given kind (0 distance, 1 proportion).
  void MakeInterceptPosition(ULong g1, ULong g2, int rangeKind);
  // Turns the absolute point into the parameters of the WorldExpr held; false when the holder
  // holds no WorldExpr or one with neither offset nor rotation.
  bool SetWorldPosition(SLong x, SLong y, SLong z);

 private:
  SLong value_ = EXPR_UNSET;
  std::unique_ptr<Expr> expr_;
};

// The accessors the item builders use: the point of the attached expression (EXPR_CANNOT
// without one), and the first global index of it (the shared -1 cell without one).
ULong EvalPointExpr(const ExprHolder& holder, Coords3D& out);
const ULong* ExprOrDefault(const ExprHolder& holder);

// The pending code of an unset UID held by the holder: its first global index plus 0x80000000
// (0x7FFFFFFF when it references none).
ULong PendingGlobalCode(const ExprHolder& holder);

// The abstract expression. Slots follow the class family's operation table.
class Expr {
 public:
  explicit Expr(ExprKind k) : kind(k) {}
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
  // Releases every holder the object owns.
  virtual ~Expr() = default;

  virtual const char* Title() const = 0;
  virtual int ParamCount() const = 0;
  // The value for the formation context (member index of the aircraft being made); unset when
  // there is none.
  virtual SLong EvalValue(SLong context) const = 0;
  virtual ULong EvalPosition(Coords3D& out) const;
  virtual ULong EvalAngles(Angles& hdg, Angles& pitch) const;
  // The three words are not used (callers pass 0, 0, -1).
  virtual void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const = 0;
  // Does nothing in every class.
  virtual void Spare(BOStream& out, SLong a, SLong b, SLong c) const;
  virtual const char* ParamName(int n) const = 0;
  virtual ExprHolder* ParamHolder(int n) = 0;
  virtual int ParamKind(int n) const = 0;
  virtual GlobRefExpr* FindGlobalRef(ULong index);
  virtual const ULong* FirstGlobalIndex() const;
  virtual ExprHolder* FindUIDHolder(SLong uid);
  // Freezes every holder; a global reference gives its value now, every other class unset.
  virtual SLong FreezeGlobals() = 0;
  // Always takes the holder over; when refused its expression is released.
  virtual bool InsertParam(int n, ExprHolder&& holder);
  virtual bool DeleteParam(int n);
  virtual bool CanInsertParam(int n) const;
  virtual bool CanDeleteParam(int n) const;
  virtual std::unique_ptr<Expr> Clone() const = 0;
  // other is of the same kind.
  virtual bool Equals(const Expr& other) const = 0;

  const SLong kind;
};

// The expression as class T when it is one (T::KIND), else null.
template <class T>
T* ExprAs(Expr* e) {
  return e != nullptr && e->kind == T::KIND ? static_cast<T*>(e) : nullptr;
}
template <class T>
const T* ExprAs(const Expr* e) {
  return e != nullptr && e->kind == T::KIND ? static_cast<const T*>(e) : nullptr;
}

namespace expr_cells {
// The shared cell holding -1 that stands for "no global index" (read only).
const ULong* NoGlobalIndex();
}  // namespace expr_cells
