#pragma once
// The ten expression classes. Each holds its operands in holders, which it owns; every holder
// of a new expression is unset, except the coordinates of a new XyzExpr, which are 0.
//
//   GlobRefExpr  the value of a battlefield global variable
//   UIDExpr      an item by UID: its value, position and angles
//   RndExpr      base + stepsize * RND(steps), one draw of the shared generator per evaluation
//   SelExpr      base + (stepsize * steps) / div
//   ListExpr     entry number <index>
//   ListFormExpr entry by the member's place in its formation
//   WorldExpr    a position: location, plus an offset (XyzExpr), plus a rotation (RotExpr)
//   XyzExpr      X (east-west), Y (altitude), Z (north-south)
//   RotExpr      heading, pitch and range from an intercept
//   IcptExpr     the line from one item or position to another

#include <memory>
#include <vector>

#include "world/expr.h"

// Capacities of the lists.
constexpr int LIST_MAX_ENTRIES = 250;
constexpr int LISTFORM_MAX_ENTRIES = 32;

class GlobRefExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_GLOBREF;
  explicit GlobRefExpr(ULong globalIndex = 0xFFFFFFFFu) : Expr(KIND), index(globalIndex) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  ULong EvalPosition(Coords3D& out) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  ULong index;  // -1 before it is read
};

class UIDExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_UID;
  UIDExpr() : Expr(KIND) {}
  explicit UIDExpr(ExprHolder holder) : Expr(KIND), uid(std::move(holder)) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  ULong EvalPosition(Coords3D& out) const override;
  ULong EvalAngles(Angles& hdg, Angles& pitch) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  // The position and angles of the item with UID u (also used for a plain value that stands
  // for a UID).
  static ULong PositionOfUID(SLong u, const ExprHolder& holder, Coords3D& out);
  static ULong AnglesOfUID(SLong u, Angles& hdg, Angles& pitch);

  ExprHolder uid;
};

class RndExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_RND;
  RndExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  ExprHolder base;
  ExprHolder stepsize;
  ExprHolder steps;
  SLong mode = 1;
};

class SelExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_SEL;
  SelExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  ExprHolder base;
  ExprHolder stepsize;
  ExprHolder steps;
  ExprHolder divisor;
  SLong mode = 1;
};

// Entries are counted from 0 by the index; as parameters the index is 0 and the entries 1 on.
class ListExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_LIST;
  ListExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  bool InsertParam(int n, ExprHolder&& holder) override;
  bool DeleteParam(int n) override;
  bool CanInsertParam(int n) const override;
  bool CanDeleteParam(int n) const override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  int Count() const { return static_cast<int>(entries.size()); }
  // Appends an entry; false (and the holder released) when the list is full.
  bool Append(ExprHolder&& holder);

  ExprHolder index;
  std::vector<ExprHolder> entries;  // at most LIST_MAX_ENTRIES
  ULong kindmask = 0xFFFFFFFFu;
};

// Chooses its entry by the member index of the aircraft being made: low four bits the element
// number, the next four the member within the element (for a list nested in an entry).
class ListFormExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_LISTFORM;
  ListFormExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  bool InsertParam(int n, ExprHolder&& holder) override;
  bool DeleteParam(int n) override;
  bool CanInsertParam(int n) const override;
  bool CanDeleteParam(int n) const override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  int Count() const { return static_cast<int>(entries.size()); }
  bool Append(ExprHolder&& holder);

  std::vector<ExprHolder> entries;  // at most LISTFORM_MAX_ENTRIES
  ULong kindmask = 0xFFFFFFFFu;
};

class XyzExpr;
class RotExpr;

class WorldExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_WORLD;
  WorldExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  ULong EvalPosition(Coords3D& out) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  XyzExpr* Offset() const;
  RotExpr* Rotation() const;
  // The offset part, made (at 0, 0, 0) when missing; the rotation part likewise.
  XyzExpr& MakeOffset();
  RotExpr& MakeRotation();

  ExprHolder location;
  ExprHolder offset;    // an XyzExpr or nothing
  SLong absolute = 0;   // the offset's set coordinates replace the location's
  ExprHolder rotation;  // a RotExpr or nothing

 private:
  // Location, offset and rotation as far as present, in that order.
  int PresentParams(ExprHolder* out[3]);
};

class XyzExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_XYZ;
  XyzExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  SLong EvalValue(SLong context) const override;
  ULong EvalPosition(Coords3D& out) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  ExprHolder X{0};  // east-west
  ExprHolder Y{0};  // altitude
  ExprHolder Z{0};  // north-south
};

class RotExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_ROT;
  RotExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  // The range.
  SLong EvalValue(SLong context) const override;
  ULong EvalPosition(Coords3D& out) const override;
  ULong EvalAngles(Angles& hdg, Angles& pitch) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  bool InsertParam(int n, ExprHolder&& holder) override;
  bool DeleteParam(int n) override;
  bool CanInsertParam(int n) const override;
  bool CanDeleteParam(int n) const override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  // The range; ok = false when it cannot be had for a position. useLength, when given, is the
  // use's value already known.
  SLong Range(bool& ok, const SLong* useLength = nullptr) const;

  ExprHolder use;  // an intercept
  ExprHolder range;
  UByte rangekind = 0;  // 0 a distance, 1 a proportion of the use's length
  ExprHolder bearing;
  ExprHolder pitch;

 private:
  // The bearing and pitch set, added to the use's angles.
  void Turn(Angles useHdg, Angles usePitch, Angles& hdg, Angles& pitchOut) const;
};

class IcptExpr : public Expr {
 public:
  static constexpr ExprKind KIND = EXPR_ICPT;
  IcptExpr() : Expr(KIND) {}

  const char* Title() const override;
  int ParamCount() const override;
  // The length of the line; unset while an end is pending.
  SLong EvalValue(SLong context) const override;
  // The vector from the from end to the to end.
  ULong EvalPosition(Coords3D& out) const override;
  ULong EvalAngles(Angles& hdg, Angles& pitch) const override;
  void WriteTokens(BOStream& out, SLong a, SLong b, SLong c) const override;
  const char* ParamName(int n) const override;
  ExprHolder* ParamHolder(int n) override;
  int ParamKind(int n) const override;
  GlobRefExpr* FindGlobalRef(ULong globalIndex) override;
  const ULong* FirstGlobalIndex() const override;
  ExprHolder* FindUIDHolder(SLong u) override;
  SLong FreezeGlobals() override;
  std::unique_ptr<Expr> Clone() const override;
  bool Equals(const Expr& other) const override;

  ExprHolder from;
  ExprHolder to;
};
