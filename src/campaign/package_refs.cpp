#include "campaign/package_refs.h"

#include "campaign/packages.h"

void TargetRef::Set(UWord newUID) {
  uid = newUID;
  Encode();
}

void TargetRef::Encode() {
  group = uid;
  band = 0;
  index = 0;
}

void TargetRef::Resolve() {
  if (band == 0) uid = group;
}

bool RenumberGroupUIDs(PackageList&, bool) {
  return true;
}

ULong RenumberedGroupUID(ULong uid) {
  return uid;
}

ULong RenumberedLeaderUID(ULong uid) {
  return uid;
}

void ResolvePackageTargets(Package&) {}

SLong CountGroupItems(UWord, UWord, UWord) {
  return 0;
}

UWord FindGroupItem(UWord, UWord group, SLong) {
  return group;
}

namespace package_refs {
void ResetForTests() {}
}  // namespace package_refs
