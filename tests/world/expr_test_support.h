#pragma once
// Shared by the expression and battlefield tests: a block of global-variable words of the
// test's own (slots 0 to 205 unset, slot 206 without a word), the UID table active, items
// placed by UID, and small builders of expressions. The folder's environment starts the shared
// random generator and every other global afresh.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/bf_stream.h"
#include "world/expr.h"
#include "world/expr_classes.h"
#include "world/global_vars.h"
#include "world/unique_id.h"
#include "world/waypoint.h"
#include "world/world_hooks.h"
#include "world_test_support.h"

class ExprTestBase : public WorldTestBase {
 protected:
  void SetUp() override {
    WorldTestBase::SetUp();
    words_.fill(EXPR_UNSET);
    for (ULong i = 0; i < words_.size(); ++i) SetGlobalVarSlot(i, &words_[i]);
    ActivateUIDTable();
  }
  void TearDown() override {
    // The table and the slots point into this fixture, which goes next.
    for (UniqueID uid : entered_) ClearUIDEntry(uid);
    global_vars::ResetForTests();
    WorldTestBase::TearDown();
  }

  // An oriented item at (x, y, z) entered under uid.
  HeadingPitchItem& Place(UniqueID uid, SLong x, SLong y, SLong z, Angles hdg = ANGLES_0Deg,
                          Angles pitch = ANGLES_0Deg) {
    auto& it = items_.emplace_back(std::make_unique<HeadingPitchItem>());
    it->uniqueID.count = uid;
    it->World = Coords3D{x, y, z};
    it->hdg = hdg;
    it->pitch = pitch;
    EXPECT_TRUE(SetUIDEntry(it.get()));
    entered_.push_back(uid);
    return *it;
  }
  // A waypoint of the world at offset (x, y, z) from its target.
  WayPoint& PlaceWaypoint(UniqueID uid, SLong x, SLong y, SLong z, item* target) {
    auto& wp = waypoints_.emplace_back(std::make_unique<WayPoint>());
    wp->uniqueID.count = uid;
    wp->World = Coords3D{x, y, z};
    wp->target = target;
    EXPECT_TRUE(SetUIDEntry(wp.get()));
    entered_.push_back(uid);
    return *wp;
  }

  void SetGlobal(int g, SLong v) { words_[static_cast<size_t>(g)] = v; }

  std::array<SLong, 206> words_{};
  std::vector<std::unique_ptr<HeadingPitchItem>> items_;
  std::vector<std::unique_ptr<WayPoint>> waypoints_;
  std::vector<UniqueID> entered_;
};

namespace exprs {

inline ExprHolder Val(SLong v) {
  return ExprHolder(v);
}
inline ExprHolder Glob(ULong g) {
  return ExprHolder(std::make_unique<GlobRefExpr>(g));
}
inline ExprHolder Uid(ExprHolder h) {
  return ExprHolder(std::make_unique<UIDExpr>(std::move(h)));
}
inline ExprHolder Rnd(ExprHolder base, ExprHolder step, ExprHolder steps) {
  auto e = std::make_unique<RndExpr>();
  e->base = std::move(base);
  e->stepsize = std::move(step);
  e->steps = std::move(steps);
  return ExprHolder(std::move(e));
}
inline ExprHolder Sel(ExprHolder base, ExprHolder step, ExprHolder steps, ExprHolder div) {
  auto e = std::make_unique<SelExpr>();
  e->base = std::move(base);
  e->stepsize = std::move(step);
  e->steps = std::move(steps);
  e->divisor = std::move(div);
  return ExprHolder(std::move(e));
}
// A LIST of its index and entries.
template <class... Entries>
ExprHolder List(ExprHolder index, Entries&&... entries) {
  auto e = std::make_unique<ListExpr>();
  e->index = std::move(index);
  (e->entries.push_back(std::forward<Entries>(entries)), ...);
  return ExprHolder(std::move(e));
}
// A formation LIST of its entries.
template <class... Entries>
ExprHolder Form(Entries&&... entries) {
  auto e = std::make_unique<ListFormExpr>();
  (e->entries.push_back(std::forward<Entries>(entries)), ...);
  return ExprHolder(std::move(e));
}
inline ExprHolder Xyz(ExprHolder x, ExprHolder y, ExprHolder z) {
  auto e = std::make_unique<XyzExpr>();
  e->X = std::move(x);
  e->Y = std::move(y);
  e->Z = std::move(z);
  return ExprHolder(std::move(e));
}
inline ExprHolder Icpt(ExprHolder from, ExprHolder to) {
  auto e = std::make_unique<IcptExpr>();
  e->from = std::move(from);
  e->to = std::move(to);
  return ExprHolder(std::move(e));
}
inline ExprHolder Rot(ExprHolder use, ExprHolder range, int kind, ExprHolder bearing,
                      ExprHolder pitch) {
  auto e = std::make_unique<RotExpr>();
  e->use = std::move(use);
  e->range = std::move(range);
  e->rangekind = static_cast<UByte>(kind);
  e->bearing = std::move(bearing);
  e->pitch = std::move(pitch);
  return ExprHolder(std::move(e));
}
inline ExprHolder Pos(ExprHolder location, ExprHolder offset, int absolute, ExprHolder rotation) {
  auto e = std::make_unique<WorldExpr>();
  e->location = std::move(location);
  e->offset = std::move(offset);
  e->absolute = absolute;
  e->rotation = std::move(rotation);
  return ExprHolder(std::move(e));
}
inline ExprHolder None() {
  return ExprHolder();
}

// Bytes of a little-endian 32-bit word.
inline std::vector<UByte> Le32(ULong v) {
  return {static_cast<UByte>(v), static_cast<UByte>(v >> 8), static_cast<UByte>(v >> 16),
          static_cast<UByte>(v >> 24)};
}
// The constant form: 8 and the value.
inline std::vector<UByte> Int(SLong v) {
  std::vector<UByte> out{8};
  const std::vector<UByte> w = Le32(static_cast<ULong>(v));
  out.insert(out.end(), w.begin(), w.end());
  return out;
}
// Concatenates byte runs.
inline std::vector<UByte> Cat(std::initializer_list<std::vector<UByte>> parts) {
  std::vector<UByte> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The tokens a holder writes.
inline std::vector<UByte> Tokens(const ExprHolder& h) {
  BOStream out;
  h.WriteTokens(out);
  return out.Bytes();
}

}  // namespace exprs
