#pragma once
// The snapshot records of a running battle checked in place: every aircraft, mobile and
// grouped-aircraft item written, read back, written again (and the second write walked by a
// scanning read), with one line saying whether the writes agree.

#include <cstdio>

namespace simtool {

// Prints "snapshot tick N: ..." and returns whether the writes agreed.
bool SnapshotCheck(std::FILE* out, long tick);

}  // namespace simtool
