#pragma once
// Writing battlefields level by level, in the token forms the reader's levels take: blocks,
// items, ground groups, air groups, routes and waypoints, from the same information records the
// reader fills (info_records.h). Each holder that is set is written behind its code; a holder
// left unset is not written, so what is read back holds the same values.
//
//   BfList top;
//   BfList block;
//   block.Int(BF_UID, airfield);                // the block's owner
//   bfwriter::Item(block, marker);
//   top.Nested(BF_BLOCK, block);
//   bfwriter::AirGroup(top, group, route);
//   BOStream out;
//   bfwriter::Battlefield(out, "Sample", top);   // title, 0, BFSAVE, the top level
//
// A list holds at most 255 elements (its count is one byte). A list that would hold more, and
// every list it is put into, goes bad; a bad list is never written whole: the writers that
// produce bytes refuse it.
//
// Not written: events (68) and texts (97 to 99), which no generated battlefield uses yet.

#include <span>
#include <string>
#include <vector>

#include "core/types.h"
#include "world/expr.h"

class BOStream;
class InfoItem;
class InfoGrndGrp;
class InfoAirGrp;
class InfoWaypoint;

// The elements of one list construct, collected so that its count is known before it is
// written.
class BfList {
 public:
  static constexpr int kMaxElements = 255;

  // The code and the holder's tokens (a plain value as the constant form), when the holder is
  // set or holds an expression.
  void Value(UByte code, const ExprHolder& holder);
  // The code and v in the constant form.
  void Int(UByte code, SLong v);
  // A position element: the construct of the WorldExpr the holder holds (led by its own code
  // 30); nothing when it holds none.
  void Position(const ExprHolder& holder);
  // An angles element (code 33) from the RotExpr the holder holds: its bearing (56) and pitch
  // (57) where set; nothing when it holds none or neither is set.
  void Angles(const ExprHolder& holder);
  // A time element (69 or 70): hours (71), minutes (72) and seconds (73) where set; nothing
  // when none is.
  void Time(UByte code, const ExprHolder& hours, const ExprHolder& mins, const ExprHolder& secs);
  // A nested list construct: code, 80, its count, its elements.
  void Nested(UByte code, const BfList& inner);
  // The elements of other, appended as this list's own.
  void Append(const BfList& other);

  int Count() const { return count_; }
  // False once the list, or a list put into it, outgrew 255 elements.
  bool Ok() const { return ok_; }
  // 80, the count, the elements; nothing when the list is bad (false).
  bool WriteTo(BOStream& out) const;
  const std::vector<UByte>& Elements() const { return body_; }

 private:
  void Add(const std::vector<UByte>& element, int count = 1);

  std::vector<UByte> body_;
  int count_ = 0;
  bool ok_ = true;
};

namespace bfwriter {

// An item (25): own UID (63), band (46), shape (49), heading (59), position.
void Item(BfList& parent, const InfoItem& info);
// A waypoint (28): own UID (63), value 74, time (69), target (29), position, action (54),
// range (58, or 91 for a proportion), role marker (104), element (101), squad (102), group
// (103).
void Waypoint(BfList& parent, const InfoWaypoint& info);
// A route (24) of the waypoints in order; nothing when there are none.
void Route(BfList& parent, std::span<const InfoWaypoint> waypoints);
// A ground group (22): its route, position, count (36), formation (52) and the group data
// (26): angles (33), leader, settings, band, nationality, shape, type, movecode, own UID and
// speed.
void GroundGroup(BfList& parent, const InfoGrndGrp& info, std::span<const InfoWaypoint> route);
// An air group (23): its route, start waypoint (28), position, leader (34), element size (35),
// count (36), skill word (51), formation (52) and the air data (27): target, angles, settings,
// skill, AI value, value 41, band, nationality, shape, type, movecode, own UID, speed, the slot
// values in order, values 76 and 77, AI flag, diary key (92), home base, follower, attacker,
// weapon load and role number.
void AirGroup(BfList& parent, const InfoAirGrp& info, std::span<const InfoWaypoint> route);

// A whole battlefield file: the title and its zero byte, BFSAVE and the top-level list. False
// (nothing written) when the title holds a zero byte or the list is bad.
bool Battlefield(BOStream& out, const std::string& title, const BfList& top);

}  // namespace bfwriter
