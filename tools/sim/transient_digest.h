#pragma once
// The digest's "transients" part: how many transients live on the list, and each one's code
// byte and position in list order; and the ground marks the battle has left.

#include "sim/host/world_digest.h"

namespace simtool {

void DigestTransients(const world_digest::Subject& subject, world_digest::Hasher& hash);
// The "marks" part: the ground-mark table slot by slot (intensity, age, kept, position).
void DigestMarks(const world_digest::Subject& subject, world_digest::Hasher& hash);

}  // namespace simtool
