/*
 * Turns info records into battlefield tokens from the inside out. The elements of each construct
 * gather in a BfList, which counts them as they arrive; once complete, the list is copied into its
 * parent as a single element with its prefix and count in front. A child must therefore be filled
 * before it is nested, as later additions to it do not reach the parent. Overflow is only noted in
 * a flag that climbs with each copy, and the output stream is touched last, when the top-level
 * list is written.
 */
#include "world/bf_level_writer.h"

#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/info_records.h"

namespace {

bool IsSetHolder(const ExprHolder& h) {
  return !h.IsEmpty();
}

// The bytes of one element: the code, then what write puts in a memory stream.
template <class F>
std::vector<UByte> Element(UByte code, F&& write) {
  BOStream out;
  out.WriteByte(code);
  write(out);
  return out.Bytes();
}

}  // namespace

// The count is passed separately because the bytes may hold several elements, as in Append. Going
// from 200 to 256 clears ok_, and nothing sets it again.
void BfList::Add(const std::vector<UByte>& element, int count) {
  if (count_ + count > kMaxElements) ok_ = false;
  count_ += count;
  body_.insert(body_.end(), element.begin(), element.end());
}

void BfList::Value(UByte code, const ExprHolder& holder) {
  if (!IsSetHolder(holder)) return;
  Add(Element(code, [&holder](BOStream& out) { holder.WriteTokens(out); }));
}

void BfList::Int(UByte code, SLong v) {
  Add(Element(code, [v](BOStream& out) { out.WriteInt(v); }));
}

void BfList::Position(const ExprHolder& holder) {
  if (ExprAs<WorldExpr>(holder.GetExpr()) == nullptr) return;
  BOStream out;
  holder.WriteTokens(out);
  Add(out.Bytes());
}

void BfList::Angles(const ExprHolder& holder) {
  const RotExpr* rot = ExprAs<RotExpr>(holder.GetExpr());
  if (rot == nullptr) return;
  BfList parts;
  parts.Value(BF_BEARING, rot->bearing);
  parts.Value(BF_PITCH, rot->pitch);
  if (parts.Count() > 0) Nested(BF_ANGLES, parts);
}

void BfList::Time(UByte code, const ExprHolder& hours, const ExprHolder& mins,
                  const ExprHolder& secs) {
  BfList parts;
  parts.Value(BF_HOURS, hours);
  parts.Value(BF_MINS, mins);
  parts.Value(BF_SECS, secs);
  if (parts.Count() > 0) Nested(code, parts);
}

// However many elements inner holds, the construct counts as one here: an item with 3 fields
// becomes 25, 80, 3 and the fields' bytes, and count_ rises by 1.
void BfList::Nested(UByte code, const BfList& inner) {
  if (!inner.ok_) ok_ = false;
  // The cast would turn a count of 256 into 0, but ok_ is already false by then, so WriteTo
  // refuses the result.
  std::vector<UByte> element{code, BF_LIST_PREFIX, static_cast<UByte>(inner.count_)};
  element.insert(element.end(), inner.body_.begin(), inner.body_.end());
  Add(element);
}

// No code or prefix is added, so the counts sum: lists of 250 and 10 elements each fit alone, but
// together they make 260 and spoil this one.
void BfList::Append(const BfList& other) {
  if (!other.ok_) ok_ = false;
  Add(other.body_, other.count_);
}

bool BfList::WriteTo(BOStream& out) const {
  if (!ok_) return false;
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(count_));
  out.WriteBytes(body_.data(), body_.size());
  return true;
}

namespace bfwriter {

// The item is nested even when no field is set, giving a construct with count 0.
void Item(BfList& parent, const InfoItem& info) {
  BfList l;
  l.Value(BF_OWNUID, info.uid);
  l.Value(BF_BAND, info.band);
  l.Value(BF_SHAPE, info.shape);
  l.Value(BF_HEADING, info.heading);
  l.Position(info.position);
  parent.Nested(BF_ITEM, l);
}

void Waypoint(BfList& parent, const InfoWaypoint& info) {
  BfList l;
  l.Value(BF_OWNUID, info.uid);
  l.Value(BF_SPEED, info.value74);
  l.Time(BF_START_TIME, info.hours, info.mins, info.secs);
  l.Value(BF_UID, info.target);
  l.Position(info.position);
  l.Value(BF_ACTION, info.action);
  // The code alone carries the kind of range; any rangekind other than 1 is written as a plain
  // distance.
  l.Value(info.rangekind == 1 ? BF_PROPORTION : BF_RANGE, info.range);
  l.Value(BF_ROLE, info.role);
  l.Value(BF_WPELEMENT, info.element);
  l.Value(BF_WPSQUAD, info.squad);
  l.Value(BF_WPGROUP, info.group);
  parent.Nested(BF_WAYPOINT, l);
}

// Each waypoint is one element, so a route of more than 255 spoils the group and the lists above
// it.
void Route(BfList& parent, std::span<const InfoWaypoint> waypoints) {
  if (waypoints.empty()) return;
  BfList l;
  for (const InfoWaypoint& wp : waypoints) Waypoint(l, wp);
  parent.Nested(BF_ROUTE, l);
}

void GroundGroup(BfList& parent, const InfoGrndGrp& info, std::span<const InfoWaypoint> route) {
  BfList data;
  data.Angles(info.heading);
  data.Value(BF_LEADER, info.leader);
  data.Value(BF_SETTINGS, info.settings);
  data.Value(BF_BAND, info.band);
  data.Value(BF_NATIONALITY, info.nationality);
  data.Value(BF_SHAPE, info.shape);
  data.Value(BF_TYPE, info.type);
  data.Value(BF_MOVECODE, info.movecode);
  data.Value(BF_OWNUID, info.uid);
  data.Value(BF_SPEED, info.speed);

  BfList l;
  Route(l, route);
  l.Position(info.position);
  l.Value(BF_COUNT, info.count);
  l.Value(BF_FORMATION, info.formation);
  // Group data with nothing set is left out, while the group itself is still written.
  if (data.Count() > 0) l.Nested(BF_GRNDDATA, data);
  parent.Nested(BF_GRNDGRP, l);
}

void AirGroup(BfList& parent, const InfoAirGrp& info, std::span<const InfoWaypoint> route) {
  BfList data;
  data.Value(BF_UID, info.target);
  data.Angles(info.heading);
  data.Value(BF_SETTINGS, info.settings);
  data.Value(BF_SKILL, info.skill);
  data.Value(BF_AIVALUE, info.aivalue);
  data.Value(BF_VALUE41, info.value41);
  data.Value(BF_BAND, info.band);
  data.Value(BF_NATIONALITY, info.nationality);
  data.Value(BF_SHAPE, info.shape);
  data.Value(BF_TYPE, info.type);
  data.Value(BF_MOVECODE, info.movecode);
  data.Value(BF_OWNUID, info.uid);
  data.Value(BF_SPEED, info.speed);
  // At most INFO_SLOT_VALUES entries are read, however large slotcount is; zero or a negative
  // count writes none.
  for (SLong i = 0; i < info.slotcount && i < INFO_SLOT_VALUES; ++i) {
    data.Value(BF_SLOT, info.slots[static_cast<size_t>(i)]);
  }
  data.Value(BF_VALUE76, info.value76);
  data.Value(BF_VALUE77, info.value77);
  data.Value(BF_AIFLAG, info.aiflag);
  data.Value(BF_AIRGRPGROUP, info.diarykey);
  data.Value(BF_HOMEBASE, info.homebase);
  data.Value(BF_FOLLOWER, info.follower);
  data.Value(BF_ATTACKER, info.attacker);
  data.Value(BF_WEAPONS, info.weapons);
  data.Value(BF_ROLE, info.role);

  BfList l;
  Route(l, route);
  // Here the code is followed by a value's tokens, whereas inside a route the same code leads a
  // nested list.
  l.Value(BF_WAYPOINT, info.startwaypoint);
  l.Position(info.position);
  l.Value(BF_LEADER, info.leader);
  l.Value(BF_ELEMENTSIZE, info.elementsize);
  l.Value(BF_COUNT, info.count);
  l.Value(BF_SKILLWORD, info.skillword);
  l.Value(BF_FORMATION, info.formation);
  if (data.Count() > 0) l.Nested(BF_AIRDATA, data);
  parent.Nested(BF_AIRGRP, l);
}

bool Battlefield(BOStream& out, const std::string& title, const BfList& top) {
  // Both checks come before the first byte, so a refusal leaves out unchanged. A zero byte inside
  // the title would end it early, and the rest would be taken for the stream.
  if (!top.Ok() || title.find('\0') != std::string::npos) return false;
  out.WriteBytes(title.data(), title.size());
  out.WriteByte(0);
  out.WriteByte(BFSAVE);
  return top.WriteTo(out);
}

}  // namespace bfwriter
