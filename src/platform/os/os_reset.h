#pragma once
// The files and paths layer as at start-up, for the tests of whatever links it.

namespace platform::os {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace platform::os
