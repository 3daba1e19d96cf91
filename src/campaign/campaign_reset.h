#pragma once
// The campaign model as at start-up, for the tests of whatever links it.

namespace campaign {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace campaign
