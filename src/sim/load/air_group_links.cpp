/*
 * Links aircraft into a group one Add at a time, using the previous aircraft and the current
 * element's leader; a countdown decides when the next one opens a new element.
 */
#include "sim/load/air_group_links.h"

#include <algorithm>

#include "world/item_air_struc.h"

AirGroupLinks::AirGroupLinks(SLong elementSize, UWord layout)
    : elementSize_(std::max<SLong>(elementSize, 1)), layout_(layout), countdown_(elementSize_) {}

void AirGroupLinks::Add(AirStruc& ac) {
  // Links only forward: the aircraft joins at the end of the group.
  ac.follower = nullptr;
  ac.fly.nextflight = nullptr;
  ac.leader = nullptr;
  ac.formpos = layout_;
  if (first_ == nullptr) {
    first_ = &ac;
    elementLeader_ = &ac;
    ac.formation = 0;
  } else if (newElement_) {
    elementLeader_->fly.nextflight = &ac;
    // Elements of two number their aircraft 0, 16, 32, 48; the fifth then starts the next flight
    // at 1.
    if (elementSize_ == 2 && (elementLeader_->formation >> 4) == 0) {
      ac.formation = static_cast<UByte>(elementLeader_->formation + 32);
    } else {
      ac.formation = static_cast<UByte>((elementLeader_->formation & 15) + 1);
    }
    elementLeader_ = &ac;
  } else {
    ac.leader = elementLeader_;
    previous_->follower = &ac;
    ac.formation = static_cast<UByte>(previous_->formation + 16);
  }
  if (&ac != first_) ac.fly.leadflight = first_;
  previous_ = &ac;
  // At zero the next Add opens an element.
  newElement_ = --countdown_ == 0;
  if (newElement_) countdown_ = elementSize_;
}
