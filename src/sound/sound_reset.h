#pragma once
// The sound library back to its start-up state (tests).

namespace sound {
void ResetForTests();
}  // namespace sound
