#pragma once
// The simulation host as at start-up, for the tests of whatever links it.

namespace sim {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace sim
