#include "engine3d/view_point.h"

bool ViewPoint::SelectAircraftTarget(SLong, SLong, item*&) {
  return false;  // not built yet
}

bool ViewPoint::SelectGroundTarget(SLong) {
  return false;  // not built yet
}

bool ViewPoint::SelectWaypoint(SLong) {
  return false;  // not built yet
}

bool ViewPoint::SelectMessageSubject() {
  return false;  // not built yet
}

bool ViewPoint::SelectAiEnemy() {
  return false;  // not built yet
}

bool ViewPoint::SelectEscortee() {
  return false;  // not built yet
}

void ViewPoint::CentrePadlock() {}  // not built yet

bool ViewPoint::TargetPasses(const item*) const {
  return false;  // not built yet
}

bool ViewPoint::TargetChosen() {
  return false;  // not built yet
}

bool ViewPoint::TargetLost() {
  return false;  // not built yet
}

void ViewPoint::ResetTarget() {}  // not built yet

void ViewPoint::OtherAircraftView() {}  // not built yet

SLong ViewPoint::EnemySide() const {
  return 0;  // not built yet
}

SLong ViewPoint::FriendlySide() const {
  return 0;  // not built yet
}
