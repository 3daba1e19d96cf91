#pragma once
// A squad of a package as the package services add it, for the diary's tests.

#include "campaign/packages.h"

inline PackageSquad& AddDiarySquad(Package& p, UByte unit, UByte role, SByte target,
                                   ULong aircraft) {
  PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + p.squads.Count()));
  e.squadNum = unit;
  e.role = role;
  e.target = target;
  e.aircraft = aircraft | aircraft << 4;
  return e;
}
