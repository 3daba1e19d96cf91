#pragma once
// The AI library back to its start-up state (tests).

namespace ai {
void ResetForTests();
}  // namespace ai
