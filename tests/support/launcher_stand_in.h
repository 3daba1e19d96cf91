#pragma once
// The record half of a stand-in for the 3D engine's weapon-launcher lookup, shared by the tests,
// the fuzz targets and the benches that arm items with launcher records and no shapes:
//
//   UByte* Lookup(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
//     info = WeaponLauncherInfo{};
//     UByte* record = testsupport::LauncherRecordOfFamily(it, n, family);
//     if (record != nullptr) info.position = it->World;  // the muzzle at the item
//     return record;
//   }

#include "world/item.h"
#include "world/launcher_types.h"

namespace testsupport {

// Launcher record n of the item when its type is of the family (-1: any); null when the item has
// no such record.
inline UByte* LauncherRecordOfFamily(item* it, SLong n, SLong family) {
  if (it == nullptr || n < 0 || n >= launcher_record::Count(*it)) return nullptr;
  UByte* record = launcher_record::Record(*it, static_cast<int>(n));
  if (record == nullptr) return nullptr;
  if (family != -1 && LauncherFamily(record[launcher_record::TYPE]) != family) return nullptr;
  return record;
}

}  // namespace testsupport
