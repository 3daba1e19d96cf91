#include "campaign/snapshot.h"

#include "campaign/packages.h"

void SnapshotForCampaign(Inst3d*) {}

const SnapshotTable* CurrentSnapshot() {
  return nullptr;
}

void FreeSnapshot() {}

void ApplySnapshot(PackageList&) {}

SLong ApplySnapshotEntry(const SnapshotEntry&, InfoAirGrp&, Package&, int, ULong) {
  return 0;
}
