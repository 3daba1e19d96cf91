#pragma once
// The smoke trails until the trail table is built: every call is recorded, so that tests can
// see what the simulation asked for, and answers as if there were no trail (no fade time to
// wait for, no trail started). InitTrailLauncher does mark the launcher record, since that is
// a change to the item's own block.

#include <cstddef>
#include <vector>

#include "core/types.h"

class item;

struct TrailCall {
  enum Kind {
    kStopItemTrails,
    kProcessTrailReleases,
    kClearAllTrails,
    kInitTrailLauncher,
    kStartTrail,
  };
  Kind kind;
  item* owner = nullptr;
  // StopItemTrails: fade, immediate (0/1); InitTrailLauncher: handle, duration, type;
  // StartTrail: a, b, c.
  SLong args[3] = {0, 0, 0};
};

namespace trail_calls {

SLong StopItemTrails(item* it, SLong fade, bool immediate);
void ProcessTrailReleases();
void ClearAllTrails();
// The record becomes a trail launcher of the type: type byte (+5), the duration as initial and
// remaining count (+8, +10), the handle's trail word (+0) and value word (+2) cleared.
void InitTrailLauncher(item* owner, UByte* record, SLong handle, SLong duration, UByte type);
SLong StartTrail(item* owner, UByte* record, SLong a, SLong b, SLong c);

// The latest calls (up to 1024) since the last reset, oldest first.
const std::vector<TrailCall>& Calls();
// How many calls of a kind were made.
size_t CountOf(TrailCall::Kind kind);
void ResetForTests();

}  // namespace trail_calls
