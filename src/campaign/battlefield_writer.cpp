#include "campaign/battlefield_writer.h"

#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "world/bf_stream.h"

bool WriteRoute(ULong, BOStream&) {
  return false;
}

void WriteWaypoint(const InfoWaypoint&, BOStream&) {}

void WriteAirGroup(Package&, PackageSquad&, ULong, BOStream&) {}

bool WritePackage(Package& package, BOStream& out) {
  WritePackageText(package, out);
  return true;
}

bool WritePackageBattlefields(PackageList&) {
  return false;
}
