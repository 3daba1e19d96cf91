#pragma once
// The Luftwaffe's target lists by directive row: for each of rows 1 to 7 the nodes of the row's
// UID band that the campaign and the loaded world both know, in order of the Luftwaffe's picture
// of their type (a target seen as badly damaged goes later). The automatic directives and the
// directive dialogs share them.
//
// No lock: the campaign's thread.

#include "campaign/directives.h"
#include "core/types.h"

// A row's band: first UID inclusive, end exclusive, and whether the London mark is wanted.
struct LWRowBand {
  UWord first;
  UWord end;
  bool london;
};
// Rows 1 to 7; any other row gives an empty band.
LWRowBand LWRowBandOf(int row);

// The key a node sorts by: its seen type, + 32 when its seen damage is 90..249.
SLong LWTargetKey(SLong seenType, UByte seenDamage);

// One band collected into list (UID 0x3FFF, key 30000 in the empty places).
void CollectLWTargetList(LWTargetList& list, const LWRowBand& band);
// Rows 1 to 7 of lists collected; row 0's list left alone.
void BuildLWTargetLists(std::array<LWTargetList, 8>& lists);
