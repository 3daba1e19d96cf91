#pragma once
// The flight model as at start-up, for the tests of whatever links it.

namespace flight {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace flight
