/*
 * Lets an expression class name its operands once, as a braced list of holder pointers or as its
 * entry vector, and get searching, freezing and comparison over them. A search goes depth first,
 * since a holder passes the query on to its own expression, and it stops at the first hit, so the
 * order of the operands decides the answer.
 */
#pragma once
// Helpers shared by the expression classes: the tree queries over a class's holders in field
// order, and 32-bit arithmetic that wraps.

#include <initializer_list>
#include <vector>

#include "world/expr.h"

namespace expr_tree {

inline SLong Add(SLong a, SLong b) {
  // Signed overflow is undefined in C++ while unsigned wraps: 2147483647 + 1 becomes -2147483648
  // here.
  return static_cast<SLong>(static_cast<ULong>(a) + static_cast<ULong>(b));
}
inline SLong Sub(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) - static_cast<ULong>(b));
}
inline SLong Mul(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) * static_cast<ULong>(b));
}

// The first hit in the holders, in order.
inline GlobRefExpr* FindGlobalRef(std::initializer_list<const ExprHolder*> holders, ULong g) {
  for (const ExprHolder* h : holders) {
    if (GlobRefExpr* hit = h->FindGlobalRef(g)) return hit;
  }
  return nullptr;
}
inline const ULong* FirstGlobalIndex(std::initializer_list<const ExprHolder*> holders) {
  for (const ExprHolder* h : holders) {
    const ULong* hit = h->FirstGlobalIndex();
    // Compared by address, so a reference whose index equals the number behind the sentinel still
    // counts as a hit.
    if (hit != expr_cells::NoGlobalIndex()) return hit;
  }
  return expr_cells::NoGlobalIndex();
}
// None of these holders is a UID place.
inline ExprHolder* FindUIDHolder(std::initializer_list<ExprHolder*> holders, SLong u) {
  for (ExprHolder* h : holders) {
    if (ExprHolder* hit = h->FindUIDHolder(u, false)) return hit;
  }
  return nullptr;
}
inline SLong Freeze(std::initializer_list<ExprHolder*> holders) {
  for (ExprHolder* h : holders) h->Freeze();
  // EXPR_UNSET tells the holder that owns the calling node to keep it, since only its operands may
  // have become numbers.
  return EXPR_UNSET;
}
inline bool Equal(std::initializer_list<std::pair<const ExprHolder*, const ExprHolder*>> pairs) {
  for (const auto& [a, b] : pairs) {
    if (!a->Equals(*b)) return false;
  }
  return true;
}

// The same over a list's entries.
inline GlobRefExpr* FindGlobalRef(const std::vector<ExprHolder>& holders, ULong g) {
  for (const ExprHolder& h : holders) {
    if (GlobRefExpr* hit = h.FindGlobalRef(g)) return hit;
  }
  return nullptr;
}
inline const ULong* FirstGlobalIndex(const std::vector<ExprHolder>& holders) {
  for (const ExprHolder& h : holders) {
    const ULong* hit = h.FirstGlobalIndex();
    if (hit != expr_cells::NoGlobalIndex()) return hit;
  }
  return expr_cells::NoGlobalIndex();
}
inline ExprHolder* FindUIDHolder(std::vector<ExprHolder>& holders, SLong u) {
  for (ExprHolder& h : holders) {
    if (ExprHolder* hit = h.FindUIDHolder(u, false)) return hit;
  }
  return nullptr;
}
inline void Freeze(std::vector<ExprHolder>& holders) {
  for (ExprHolder& h : holders) h.Freeze();
}
inline bool Equal(const std::vector<ExprHolder>& a, const std::vector<ExprHolder>& b) {
  // Has to come first, because the loop indexes b by the size of a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].Equals(b[i])) return false;
  }
  return true;
}
inline std::vector<ExprHolder> Clone(const std::vector<ExprHolder>& holders) {
  std::vector<ExprHolder> out;
  out.reserve(holders.size());
  // Each copy is a temporary and is moved in, so the new list owns its expressions apart from the
  // source.
  for (const ExprHolder& h : holders) out.push_back(h.Clone());
  return out;
}

}  // namespace expr_tree
