#include "world/info_records.h"

namespace info_records {

void Delete(item* record) {
  if (record == nullptr) return;
  switch (record->Status.size) {
    case WAYPOINTSIZE:
      delete static_cast<InfoWaypoint*>(record);
      break;
    case ITEMSIZE:
      delete static_cast<InfoItem*>(record);
      break;
    case MOBILESIZE:
      delete static_cast<InfoGrndGrp*>(record);
      break;
    case AIRSTRUCSIZE:
      delete static_cast<InfoAirGrp*>(record);
      break;
    default:
      // Not a record kind of the reader; left alone rather than freed as the wrong type.
      break;
  }
}

}  // namespace info_records
